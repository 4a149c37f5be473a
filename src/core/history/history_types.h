// What the history records and what its queries return.
//
// Engines are named by a key: the eight engines of the rank check by their
// short names ("is", "yh", "av", "aol", "ly", "ex", "hb", "wc"), any other
// rank engine by a name of its own (a data-file engine's file name). A
// submission names its engine as the run lists it (the catalogue's name).
// Times are seconds since 1970-01-01 UTC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The version of the schema this program writes (history_schema.cpp).
inline constexpr int kHistorySchemaVersion = 3;

// How one engine's part of a rank check ended.
enum class RankOutcome {
    Found,     // the site's position is known
    NotFound,  // not within the depth
    Blocked,   // pages came back, but none had a single result entry: the
               // engine refused the request or changed its page
    Error,     // the engine's pages could not be fetched
};
// "found", "not found", "blocked", "error".
const char* outcomeName(RankOutcome o);
std::optional<RankOutcome> rankOutcomeByName(std::string_view name);

// How a submission run listed one engine for one site.
enum class SubmitOutcome { Submitted, Failed, TimedOut, Skipped, Cancelled };
// "submitted", "failed", "timed out", "skipped", "cancelled".
const char* outcomeName(SubmitOutcome o);
std::optional<SubmitOutcome> submitOutcomeByName(std::string_view name);

// The most of a received page that is kept with a blocked or failed result.
inline constexpr std::size_t kMaxKeptPage = 1024 * 1024;

struct CheckStart {
    std::int64_t time = 0;
    std::string site;    // as typed
    std::string phrase;  // as sent (blanks as "+")
    int depth = 0;
};

struct EngineResult {
    std::string engine;  // the engine's key
    int position = 0;    // 1-based; 0 when not found
    int pages = 0;       // result pages that came back
    RankOutcome outcome = RankOutcome::NotFound;
    std::string detail;  // Error: the error's text; otherwise a note, or empty
    std::string page;    // Blocked, Error: what came back, if anything
};

struct Submission {
    std::int64_t time = 0;
    std::string site;    // the address as the run lists it
    std::string engine;  // the engine's name
    SubmitOutcome outcome = SubmitOutcome::Submitted;
    std::string detail;  // Failed: the error's text
};

struct AlertChange {
    std::string engine;  // key
    std::string before;  // "12", "not found", "blocked", "error"
    std::string now;
};

struct Alert {
    std::int64_t checkId = 0;
    std::int64_t time = 0;
    std::string address;
    int threshold = 0;
    std::vector<AlertChange> changes;
    std::string status;  // "sent", or why it was not
};

// One address of a batch an IndexNow endpoint accepted.
struct AcceptedUrl {
    std::string_view url;
    std::string_view lastmod;  // empty: the sitemap gave none
};

// A batch an IndexNow endpoint accepted.
struct AcceptedBatch {
    std::int64_t id = 0;
    std::string endpoint;
    std::int64_t time = 0;
    int urls = 0;
};

struct SeriesKey {
    std::string site;
    std::string phrase;
    bool operator==(const SeriesKey&) const = default;
};

// One engine of one recorded check.
struct CheckRow {
    std::int64_t checkId = 0;
    std::int64_t time = 0;
    std::string site;
    std::string phrase;
    int depth = 0;
    std::string engine;
    int position = 0;
    int pages = 0;
    RankOutcome outcome = RankOutcome::NotFound;
    std::string detail;
    bool pageKept = false;
};

struct CheckFilter {
    std::optional<std::string> site;    // exact, letters in any case
    std::optional<std::string> phrase;  // exact
    std::optional<std::int64_t> since;  // checks at or after this time
};

struct PreviousResults {
    struct State {
        RankOutcome outcome;
        int position;
    };
    std::optional<State> last;       // whatever the engine's latest result was
    std::optional<State> lastKnown;  // its latest found or not found
};

struct SubmissionRow {
    std::int64_t runId = 0;
    std::int64_t time = 0;
    std::string site;
    std::string engine;
    SubmitOutcome outcome = SubmitOutcome::Submitted;
    std::string detail;
};

struct RunFilter {
    // Runs' sites whose address holds this text, letters in any case.
    std::optional<std::string> siteContains;
};

struct RunRow {
    std::int64_t id = 0;
    std::int64_t started = 0;
    std::optional<std::int64_t> ended;
    std::string ending;  // empty while unknown (the program ended during the run)
};

}  // namespace halvex
