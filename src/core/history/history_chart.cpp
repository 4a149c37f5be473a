/*
 * Builds the chart data for one site and phrase. Check rows are grouped into one series per engine
 * in row order, and the series are sorted by engine rank. Each submitted submission is added to
 * every series it matches. first and last span all the times placed, and depth is the largest
 * depth or position seen.
 */
#include "history/history_chart.h"

#include <algorithm>

#include "history/history_engines.h"

namespace halvex {

HistoryChart historyChart(const SeriesKey& key, const std::vector<CheckRow>& checks,
                          const std::vector<SubmissionRow>& submissions) {
    HistoryChart chart;
    chart.site = key.site;
    chart.phrase = key.phrase;
    bool any = false;
    // The first time placed sets both ends; later times only widen them.
    auto span = [&](std::int64_t t) {
        chart.first = any ? std::min(chart.first, t) : t;
        chart.last = any ? std::max(chart.last, t) : t;
        any = true;
    };
    auto seriesOf = [&](const std::string& engine) -> ChartSeries& {
        for (ChartSeries& s : chart.series)
            if (s.engine == engine) return s;
        chart.series.push_back({engine, rankEngineLabel(engine), {}, {}});
        return chart.series.back();
    };
    for (const CheckRow& r : checks) {
        seriesOf(r.engine).points.push_back({r.time, r.outcome, r.position});
        // Position is included, so a found point never lies below the drawn depth.
        chart.depth = std::max({chart.depth, r.depth, r.position});
        span(r.time);
    }
    // The sort is stable, so engines the ranking treats as equal keep the order in which they were
    // first seen.
    std::stable_sort(chart.series.begin(), chart.series.end(),
                     [](const ChartSeries& a, const ChartSeries& b) { return rankEngineBefore(a.engine, b.engine); });
    // Without a site, no submission is drawn and the span comes from the checks alone.
    if (!key.site.empty()) {
        for (const SubmissionRow& s : submissions) {
            if (s.outcome != SubmitOutcome::Submitted) continue;
            for (ChartSeries& series : chart.series) {
                // One submission may mark several series.
                if (!submittedTo(s.engine, series.engine)) continue;
                series.submitted.push_back(s.time);
                span(s.time);
            }
        }
    }
    return chart;
}

HistoryChart historyChart(HistoryDb& db, const SeriesKey& key) {
    CheckFilter f;
    f.site = key.site;
    f.phrase = key.phrase;
    RunFilter runs;
    runs.siteContains = key.site;
    // Submissions are not queried at all when the site is empty.
    return historyChart(key, db.checks(f), key.site.empty() ? std::vector<SubmissionRow>{} : db.submissions(runs));
}

}  // namespace halvex
