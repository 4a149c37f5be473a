// The rank check: where a site stands in the result lists of up to eight
// search engines for one phrase, looking no deeper than a chosen depth.
//
// The whole check runs inside the "Rank Site" handler. For each ticked engine
// in turn it fetches result pages one after another with the HTTP client,
// collects each page in the tab's hidden page box through the client's
// header and transfer events, and counts result entries until one's address
// holds the site. While the client waits it runs the event pump, so the
// page's time-out timer and a close of the window run as nested handlers
// that abort the request through httpIdle.
//
// The outcome is shown on the tab only: per engine the check box's caption
// (its status line), the lamp and the position panel.
//
// After the eight come the engines of data/rank ("More engines"), each in
// its row, with the same captions, time-out and three tries. Their pages are
// addressed, and read, as their definitions say (rank/rank_definition.h);
// an API key goes out in its request header only. A key the engine refuses
// (401, 403) or an engine that says "too many requests" (429) ends that
// engine's check at once, and the key's state is shown; so does an answer
// that cannot be read. A first page without any result entry is "blocked";
// a later one ends the list. The same page answered again for a further
// offset ends the check too, as does the depth.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pump/event_pump.h"
#include "rank/rank_definition.h"
#include "rank/rank_engines.h"
#include "rank/ranking_tab.h"
#include "rank/result_scan.h"

namespace halvex {

class HttpClient;
class Ui;

class RankCheck {
public:
    // Takes over the client's header and transfer events.
    RankCheck(RankingTab& tab, HttpClient& http, Ui& ui);
    ~RankCheck();
    RankCheck(const RankCheck&) = delete;
    RankCheck& operator=(const RankCheck&) = delete;

    // "Rank Site": the depth, site and phrase from the tab, then each ticked
    // engine's check. Each page request may take timeoutMs at most (a value
    // below 1 takes kDefaultTimeoutMs); hosts are the search hosts.
    void run(int timeoutMs, const std::array<std::string, kRankEngines>& hosts);

    bool running() const { return running_; }
    // Whether the last check went through every ticked engine.
    bool completed() const { return completed_; }
    // Ends a running check now: the page being fetched is abandoned and no
    // further engine is checked (the window is closing).
    void cancel();

    // The client's events: each header's value becomes a line of the page
    // box, the body follows as it came.
    void HTTP2Header(const std::string& field, const std::string& value);
    void HTTP2Transfer(std::int64_t bytesTransferred, std::string_view text);

    // The depth "Rank Site" takes from the depth box's text.
    static int depthOf(std::string_view text);

    // The most of one page that is kept: a result page is a few dozen KB, a
    // larger answer is cut here and the rest of it is not read.
    static constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;
    // How often a page is requested before the engine's check gives up.
    static constexpr int kAttempts = 3;
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr const char* kUnable = "Unable to rank - Try Later";
    static constexpr const char* kYahooRedirected = "No Match - See Alta Vista";

    // The time-out of the page being fetched.
    Timer pageTimer;

    // ---- the data-file engines ("More engines")

    // Adds a data-file engine and its row on the tab.
    void addDefinition(RankDefinition d);
    // In row order.
    const std::vector<RankDefinition>& definitions() const { return defs_; }
    // The engine of that name, or null.
    const RankDefinition* definition(std::string_view name) const;
    // The API key of an engine, asked when its check starts.
    std::function<std::string(const std::string& engine)> keyOf;

    // The most of a data-file engine's answer body that is read; a JSON
    // answer beyond it cannot be read, an HTML page counts with what came.
    static constexpr std::size_t kMaxMoreBodyBytes = 8 * 1024 * 1024;

    // What the last check found for each ticked data-file engine.
    struct MoreResult {
        enum class Outcome { Found, NotFound, Blocked, Failed };
        std::string engine;
        Outcome outcome = Outcome::NotFound;
        int position = 0;  // Found: where
        int pages = 0;     // pages that came back
        std::string error;  // Failed: why (never holding the key)
        // Blocked or Failed after an answer came: the page box then, at most
        // kMaxKeptPageBytes, so what came back can be seen later.
        std::string page;
    };
    static constexpr std::size_t kMaxKeptPageBytes = 1024 * 1024;
    const std::vector<MoreResult>& moreResults() const { return moreResults_; }

    // What this session knows of an engine's key: empty, or why it was not
    // taken at the last request ("refused (401 Unauthorized)", ...), or
    // "accepted" once an answer came.
    std::string keyState(const std::string& engine) const;

    // "Test" of the Rank Engines window: the engine's first page for the
    // phrase, with the key. Not while a check runs.
    struct PageTest {
        bool ok = false;
        int entries = 0;
        std::string message;  // what to tell the person
    };
    PageTest testPage(const RankDefinition& d, const std::string& key, const std::string& phrase, int timeoutMs);

    // What one engine's check came to, told to whoever keeps track of
    // checks (the history) once the engine's check has ended; an engine
    // whose check a cancel cut short is not told.
    struct EngineOutcome {
        int engine = 0;            // RankEngineIndex
        std::string key;           // the engine's key ("is", ...)
        int position = 0;          // what the panel shows; 0: not found
        int pages = 0;             // result pages that came back
        bool markersSeen = false;  // one of them held the engine's entry marker
        bool failed = false;       // a page failed every time it was asked for
        bool redirected = false;   // Yahoo passed the search on
        std::string error;         // failed: the last failure's text
        // failed: the page box as the failure left it; otherwise the first
        // page that came back without an entry marker, if any.
        std::string page;
    };
    // The check starts: its depth, the site and the phrase as sent.
    std::function<void(int depth, const std::string& site, const std::string& phrase)> onCheckStarted;
    std::function<void(const EngineOutcome& outcome)> onEngineChecked;
    // The same for a data-file engine, once its check has ended.
    std::function<void(const MoreResult& result)> onMoreChecked;

private:
    enum class PageEnd { Parsed, Failed, Redirected, Cancelled };
    struct EngineState {
        int engine = 0;
        int offset = 0;
        int base = 0;
        int found = 0;
        bool yahooRedirected = false;
        EngineOutcome told;  // what onEngineChecked hears
    };

    void checkEngine(int engine, int depth, const std::string& site, const std::string& host);
    // Fetches the page at the state's offset, asking again after a failure
    // up to kAttempts times in all; Failed means given up.
    PageEnd page(EngineState& s, bool firstForm, const std::string& site, const std::string& host);
    PageEnd fetchOnce(EngineState& s, bool firstForm, const std::string& site, const std::string& host,
                      std::string& error);
    void pageTimerTimer();
    void setButtons(bool idle);
    // Appends to the page box (a header's value as a line of its own).
    void keep(std::string_view piece, bool line);
    // One request into the page box: Parsed when the answer came (or was cut
    // at the limit with a success status), else Failed with the error's
    // text, or Cancelled. bodyLimit 0: the built-in engines' limit; a key is
    // taken out of whatever the page box and the error show.
    PageEnd request(const std::string& url, const std::vector<std::string>& headers, std::size_t bodyLimit,
                    const std::string& key, std::string& error);

    void checkMore(std::size_t row, int depth, const std::string& site);
    PageEnd morePage(std::size_t row, int offset, const std::string& site, const std::string& key,
                     ResultScan& scan, std::string& error);
    // The key's state after an answer with this error (empty: a success);
    // whether the error ends the engine's check without asking again.
    bool noteAnswer(const RankDefinition& d, const std::string& error);
    void noteMore(const std::string& text);
    // Keeps a data-file engine's result and tells it.
    void moreChecked(MoreResult result);

    RankingTab& tab_;
    HttpClient& http_;
    Ui& ui_;
    int timeoutMs_ = kDefaultTimeoutMs;
    bool running_ = false;
    bool completed_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
    bool pageCut_ = false;
    bool inBody_ = false;
    std::size_t bodyStart_ = 0;   // where the body starts in the page box
    std::size_t bodyLimit_ = 0;   // 0: none of its own

    std::vector<RankDefinition> defs_;  // parallel to tab_.more
    std::vector<MoreResult> moreResults_;
    std::map<std::string, std::string> keyStates_;
};

}  // namespace halvex
