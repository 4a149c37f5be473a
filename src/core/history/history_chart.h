// The chart of one site and phrase, as data: each engine's results over
// time, and the site's submissions to that engine on the same time axis, so
// the way from "submitted" to "first listed" shows at a glance. The gui and
// halvex-cli draw it alike (src/chart/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/history_db.h"

namespace halvex {

struct ChartPoint {
    std::int64_t time = 0;
    RankOutcome outcome = RankOutcome::NotFound;
    int position = 0;  // when found
};

struct ChartSeries {
    std::string engine;  // key
    std::string label;   // the engine's name
    std::vector<ChartPoint> points;        // oldest first
    std::vector<std::int64_t> submitted;   // times the site was submitted to it
};

struct HistoryChart {
    std::string site;
    std::string phrase;
    int depth = 0;  // the deepest check's depth: the lowest position drawn
    std::int64_t first = 0;  // the time span of the checks and submissions
    std::int64_t last = 0;
    std::vector<ChartSeries> series;  // one per engine checked, in engine order
    bool empty() const { return series.empty(); }
};

// The chart of the checks of one site and phrase, with the submissions whose
// address holds the site (letters in any case) that the runs listed as
// submitted.
HistoryChart historyChart(const SeriesKey& key, const std::vector<CheckRow>& checks,
                          const std::vector<SubmissionRow>& submissions);
// The same, read from the database. Throws HistoryError.
HistoryChart historyChart(HistoryDb& db, const SeriesKey& key);

}  // namespace halvex
