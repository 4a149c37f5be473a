// The text and HTML reports of a rank check, and what they show.
#pragma once

#include <string>
#include <vector>

namespace halvex {

struct RankingTab;

// One engine of a report: the engine (RankEngineIndex) and the position its
// panel shows (1 or more: found there; 0 or less: not found). An engine of
// data/rank has the engine -1 and its name.
struct RankingReportEngine {
    RankingReportEngine() = default;
    RankingReportEngine(int engine, int position, std::string name = {})
        : engine(engine), position(position), name(std::move(name)) {}
    int engine = 0;
    int position = 0;
    std::string name;  // a data-file engine's
};

// Everything a ranking report shows, read from the window when it is written.
struct RankingReportData {
    std::string nameOnReports;  // goldname
    std::string urlOnReports;   // goldurl
    std::string date;
    std::string time;   // of writing the report, not of the check
    std::string site;   // sitetorankedit
    std::string keywords;  // keyphraseedit
    std::string depth;  // depthedit, as typed
    // The ticked engines, in table order, then the ticked engines of
    // data/rank in the order of their rows.
    std::vector<RankingReportEngine> engines;
};

// The report data from the tab now: its site, phrase and depth, the ticked
// engines with their panels, today's date and the time.
RankingReportData rankingReportData(const RankingTab& tab, std::string nameOnReports, std::string urlOnReports);

// The engine's name as the text report writes it, padded to 22 characters
// ("Infoseek              "), and as the HTML report writes it ("InfoSeek").
// A data-file engine's name is padded alike, and followed by at least one
// blank when it is longer.
std::string rankingTextName(int engine);
std::string rankingHtmlName(int engine);
std::string rankingTextName(const RankingReportEngine& e);
std::string rankingHtmlName(const RankingReportEngine& e);

// The text report's line for one engine: its padded name and the position,
// or its "Not Found" line (Yahoo's ends with "*").
std::string rankingEngineLine(const RankingReportEngine& e);

// The report's lines (each written with CR LF). Values put into the HTML
// report are HTML-escaped.
std::vector<std::string> rankingTextReport(const RankingReportData& d);
std::vector<std::string> rankingHtmlReport(const RankingReportData& d);

}  // namespace halvex
