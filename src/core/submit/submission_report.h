// The text and HTML reports of a submission run's last site.
#pragma once

#include <string>
#include <vector>

namespace halvex {

// Everything a report shows, as read from the window when it is written.
struct SubmissionReportData {
    std::string nameOnReports;  // goldname
    std::string urlOnReports;   // goldurl
    std::string date;
    std::string startText;
    std::string completeText;
    std::string webPage;
    std::string title;
    std::string category;
    std::string description;  // as the run last built it
    std::string keywords;     // the 18 keyword fields joined with one blank each
    std::vector<std::string> successes;
    std::vector<std::string> failures;
};

// The report's lines (each written with CR LF). The HTML report escapes
// every value ("&", "<", ">", '"'); the text report shows them as they are.
std::vector<std::string> submissionTextReport(const SubmissionReportData& d);
std::vector<std::string> submissionHtmlReport(const SubmissionReportData& d);

// The file name of an automatic report: the folder, the title and the
// extension. A path separator in the title becomes "_", so the report always
// lands in the folder.
std::string autoReportPath(const std::string& reportsDir, const std::string& title, const std::string& extension);

}  // namespace halvex
