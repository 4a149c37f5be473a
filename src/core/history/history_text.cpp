/*
 * Turns recorded times and history rows into text: a local-time stamp for a time, a local midnight
 * parsed from "YYYY-MM-DD", CSV exports and tab-separated lines for halvex-cli. The two CSV
 * exports build a header record and then one record per row through csvRecord, which quotes
 * through csvField. The two line builders pass every free-text value through field, so that a row
 * always stays one line with its columns split by tabs. Check results are worded by resultText,
 * the same wording the rank alerts use.
 */
#include "history/history_text.h"

#include <ctime>

#include "history/rank_alert.h"

namespace halvex {

std::string historyTimeText(std::int64_t time) {
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    // localtime_r returns null for a time it cannot convert; the raw seconds are shown then
    // instead of an empty or undefined text.
    if (!localtime_r(&t, &tm)) return std::to_string(time);
    char buf[32];
    // The format yields 19 characters for a four-digit year, well inside the 32-byte buffer with
    // its terminator.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::optional<std::int64_t> parseHistoryDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Returns -1 at the first non-digit, so for example "20x6-03-01" is turned away by the range
    // check below, since -1 is under every lower bound there.
    auto number = [&](std::size_t from, std::size_t n) -> int {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    // Only a coarse range; a day 31 in a shorter month passes here and is caught after mktime.
    if (y < 1970 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    // A value of -1 lets mktime decide whether daylight saving is in force at that midnight, so
    // the result is local midnight in summer and winter alike.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime moves 31 April to 1 May: such a day does not exist.
    if (t == static_cast<std::time_t>(-1) || tm.tm_mday != d || tm.tm_mon != m - 1) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::string csvField(std::string_view value) {
    // A value with no comma, quote, CR or LF is written bare; otherwise it is enclosed, e.g. ab"c
    // becomes "ab""c".
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string q = "\"";
    for (char c : value) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

std::string csvRecord(const std::vector<std::string>& fields) {
    std::string r;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A comma goes before every field but the first, so an empty list gives only CR LF.
        if (i) r += ',';
        r += csvField(fields[i]);
    }
    return r + "\r\n";
}

std::string checksCsv(const std::vector<CheckRow>& rows) {
    std::string out = csvRecord({"time", "site", "phrase", "depth", "engine", "position", "outcome", "pages", "detail"});
    for (const CheckRow& r : rows)
        out += csvRecord({historyTimeText(r.time), r.site, r.phrase, std::to_string(r.depth), r.engine,
                          std::to_string(r.position), outcomeName(r.outcome), std::to_string(r.pages), r.detail});
    return out;
}

std::string submissionsCsv(const std::vector<SubmissionRow>& rows) {
    std::string out = csvRecord({"run", "time", "site", "engine", "outcome", "detail"});
    for (const SubmissionRow& r : rows)
        out += csvRecord({std::to_string(r.runId), historyTimeText(r.time), r.site, r.engine, outcomeName(r.outcome),
                          r.detail});
    return out;
}

namespace {

// A value in a line of fields: a tab or a line break inside becomes a blank.
std::string field(std::string_view v) {
    std::string s(v);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

std::string checkLine(const CheckRow& r) {
    // A found result shows its position and any other its outcome name; only an error adds its
    // detail, so a note on a not-found result is not printed.
    std::string result = resultText(r.outcome, r.position);
    if (r.outcome == RankOutcome::Error && !r.detail.empty()) result += ": " + r.detail;
    return historyTimeText(r.time) + "\t" + field(r.site) + "\t" + field(r.phrase) + "\t" + field(r.engine) + "\t" +
           field(result);
}

std::string submissionLine(const SubmissionRow& r) {
    std::string outcome = outcomeName(r.outcome);
    // Unlike checkLine, any non-empty detail is added, whatever the outcome.
    if (!r.detail.empty()) outcome += ": " + r.detail;
    return historyTimeText(r.time) + "\t" + std::to_string(r.runId) + "\t" + field(r.site) + "\t" + field(r.engine) +
           "\t" + field(outcome);
}

}  // namespace halvex
