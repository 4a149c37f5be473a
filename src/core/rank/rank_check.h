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
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pump/event_pump.h"
#include "rank/rank_engines.h"
#include "rank/ranking_tab.h"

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

private:
    enum class PageEnd { Parsed, Failed, Redirected, Cancelled };
    struct EngineState {
        int engine = 0;
        int offset = 0;
        int base = 0;
        int found = 0;
        bool yahooRedirected = false;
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

    RankingTab& tab_;
    HttpClient& http_;
    Ui& ui_;
    int timeoutMs_ = kDefaultTimeoutMs;
    bool running_ = false;
    bool completed_ = false;
    bool cancelled_ = false;
    bool timedOut_ = false;
    bool pageCut_ = false;
};

}  // namespace halvex
