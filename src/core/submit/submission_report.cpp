/*
 * Turns a SubmissionReportData into the lines of a plain text report and of an HTML page, and
 * builds the path of an automatic report file. Both reports give the same blocks in one order:
 * times and counts, site data, successes with a note, then failures with a note. The HTML builder
 * first escapes a copy of every field and entry, then assembles rows from shared prefixes closed
 * by kRowEnd.
 */
#include "submit/submission_report.h"

#include <utility>

#include "util/text.h"

namespace halvex {

namespace {
// Rule lines of 65 characters: equals signs frame the text report's header blocks and its end, and
// dashes frame each list's heading and close each list.
const std::string kEquals(65, '=');
const std::string kDashes(65, '-');
// Closes the font, the cell and the row that a valueRow or siteRow prefix, or a list entry's
// opening tags, leave open.
const std::string kRowEnd = "</font></td> </tr>";
}  // namespace

std::vector<std::string> submissionTextReport(const SubmissionReportData& d) {
    // Counts are the list sizes and the total is their sum: 3 successes and 2 failures give Engine
    // Total 5.
    const std::string successCount = std::to_string(d.successes.size());
    const std::string failureCount = std::to_string(d.failures.size());
    const std::string total = std::to_string(d.successes.size() + d.failures.size());
    // Fixed head of the report: the title, the run block and the site block between equals lines,
    // then the successes' heading. Category comes before Description here, and after it in the
    // HTML report.
    std::vector<std::string> r = {
        kEquals,
        d.nameOnReports + " Submission Report",
        kEquals,
        "Date                 : " + d.date,
        "Submission Started   : " + d.startText,
        "Submission Completed : " + d.completeText,
        "Engine Total         : " + total,
        "Success Count        : " + successCount,
        "Faliure Count        : " + failureCount,
        kEquals,
        "Web Page             : " + d.webPage,
        "Title                : " + d.title,
        "Category             : " + d.category,
        "Description          : " + d.description,
        "Keywords             : " + d.keywords,
        kEquals,
        "",
        "",
        kDashes,
        successCount + " Successful Submissions...",
        kDashes,
        "",
    };
    // Entries go in as they are, one line each; an empty list leaves only the blank lines around
    // it.
    r.insert(r.end(), d.successes.begin(), d.successes.end());
    r.push_back("");
    r.push_back(kDashes);
    r.push_back("*Many directories and engines take weeks to add your submission.");
    r.push_back("*Many directories have limited capacity and may be full.");
    r.push_back(kEquals);
    r.push_back("");
    r.push_back("");
    r.push_back(kDashes);
    r.push_back(failureCount + " Unsuccessful Submissions...");
    r.push_back(kDashes);
    r.push_back("");
    r.insert(r.end(), d.failures.begin(), d.failures.end());
    r.push_back("");
    r.push_back(kDashes);
    r.push_back("Submission failures can be the result of many variables,");
    r.push_back("including a down site, heavy traffic, poor connections,");
    r.push_back("sites being moved, etc.");
    r.push_back(kEquals);
    return r;
}

std::vector<std::string> submissionHtmlReport(const SubmissionReportData& data) {
    // Every value goes into the page escaped.
    SubmissionReportData d;
    // Each pair maps one of the ten string fields of the copy to the same field of the input, so
    // every field is escaped once; a field left out of this list would reach the page empty.
    for (auto [to, from] : {std::pair{&d.nameOnReports, &data.nameOnReports}, {&d.urlOnReports, &data.urlOnReports},
                            {&d.date, &data.date}, {&d.startText, &data.startText}, {&d.completeText, &data.completeText},
                            {&d.webPage, &data.webPage}, {&d.title, &data.title}, {&d.category, &data.category},
                            {&d.description, &data.description}, {&d.keywords, &data.keywords}})
        *to = htmlEscape(*from);
    // The lists are escaped entry by entry, keeping their order and size, so the counts below
    // match the input's.
    for (const auto& s : data.successes) d.successes.push_back(htmlEscape(s));
    for (const auto& f : data.failures) d.failures.push_back(htmlEscape(f));
    const std::string successCount = std::to_string(d.successes.size());
    const std::string failureCount = std::to_string(d.failures.size());
    const std::string total = std::to_string(d.successes.size() + d.failures.size());
    // Opens a row with the label in italics in the first cell and opens the second cell's font,
    // which the value and kRowEnd then close.
    auto valueRow = [](const char* label) {
        return std::string("<tr> <td bgcolor=\"#400080\"><em><font face=\"Arial\" color=\"#FFFFFF\">") + label +
               "</font></em></td> <td bgcolor=\"#400080\"><font face=\"Arial\" color=\"#FFFF80\">";
    };
    auto siteRow = [](const char* label) {
        return std::string("<tr> <td bgcolor=\"#400080\"><font face=\"Arial\" color=\"#FFFFFF\">") + label +
               "</font></td> <td bgcolor=\"#400080\"><font color=\"#FFFF80\" face=\"Arial\">";
    };
    std::vector<std::string> r;
    r.push_back("<html> <head> <title>" + d.nameOnReports +
                " Submission Report</title></head> <body bgcolor=\"#FFFDF2\"> <div align=\"center\"> <hr>");
    r.push_back("<p align=\"center\"><big><em><strong><big><big><big><font color=\"#0000FF\" face=\"Arial\">- </font><font "
                "color=\"#FF0000\" face=\"Arial\">");
    r.push_back(d.nameOnReports + "</font><font color=\"#0000FF\" face=\"Arial\"> -</big></big></big></strong></em></big><br>");
    // The subtitle is spelled out letter by letter with non-breaking spaces.
    r.push_back("</font><font color=\"#400080\" face=\"Arial\"><strong>s&nbsp; u&nbsp; b&nbsp; m&nbsp; i&nbsp;");
    r.push_back("s&nbsp; s&nbsp; i &nbsp; o&nbsp; n&nbsp;&nbsp;&nbsp;&nbsp;&nbsp; r&nbsp;e&nbsp; p&nbsp; o&nbsp; r&nbsp; "
                "t</strong></font></p> <hr> <div align=\"center\"><center>");
    r.push_back("<table border=\"4\" width=\"450\" bordercolor=\"#000080\" bordercolorlight=\"#0000FF\" "
                "bordercolordark=\"#000080\" cellspacing=\"0\">");
    r.push_back("<tr> <td colspan=\"2\" bgcolor=\"#000000\"><font face=\"Arial\" color=\"#FFFF00\">c u r r e n t&nbsp;&nbsp;&nbsp; "
                "s u b m i s s i o n . . .</font></td> </tr>");
    r.push_back(valueRow("Date:") + d.date + kRowEnd);
    r.push_back(valueRow("Submission Started:") + d.startText + kRowEnd);
    r.push_back(valueRow("Submission Completed:") + d.completeText + kRowEnd);
    r.push_back(valueRow("Engine Total:") + total + kRowEnd);
    r.push_back(valueRow("Success Count:") + successCount + kRowEnd);
    r.push_back(valueRow("Faliure Count:") + failureCount + kRowEnd);
    r.push_back("<tr> <td colspan=\"2\" bgcolor=\"#000000\"><font face=\"Arial\" color=\"#FFFF00\">s i t e&nbsp;&nbsp;&nbsp; d a "
                "t a . . .</font></td> </tr>");
    r.push_back(siteRow("Web Page:") + d.webPage + kRowEnd);
    // The title row lacks its "</td>", as it always has.
    r.push_back("<tr> <td bgcolor=\"#400080\"><font face=\"Arial\" color=\"#FFFFFF\">Title:</font><td bgcolor=\"#400080\"><font "
                "color=\"#FFFF80\" face=\"Arial\">" +
                d.title + kRowEnd);
    r.push_back(siteRow("Description:") + d.description + kRowEnd);
    r.push_back(siteRow("Category:") + d.category + kRowEnd);
    r.push_back(siteRow("Keywords:") + d.keywords + kRowEnd);
    r.push_back("<tr> <td colspan=\"2\" bgcolor=\"#000000\"><font face=\"Arial\" color=\"#FFFF00\">");
    // The count and the heading share the cell opened on the previous line; browsers show the five
    // blanks after the count as one.
    r.push_back(successCount +
                "     s u c c e s s f u l&nbsp;&nbsp;&nbsp; s u b m i s s i o n s . . . </font></td> </tr>");
    // Each success takes two lines of the page, the opening tags and then the entry with kRowEnd;
    // each failure below takes one.
    for (const auto& s : d.successes) {
        r.push_back("<tr> <td bgcolor=\"#400080\" colspan=\"2\"><font face=\"Arial\" color=\"#FFFFFF\">");
        r.push_back(s + kRowEnd);
    }
    r.push_back("<tr> <td bgcolor=\"#400080\" colspan=\"2\"><small><small><font face=\"Arial\" color=\"#FF0000\">*Many "
                "directories and engines take weeks to add your submission.<br>");
    r.push_back("*Many directories have limited capacity and may be full.</font></small></small></td> </tr>");
    r.push_back("<tr> <td colspan=\"2\" bgcolor=\"#400080\">&nbsp;</td> </tr>");
    r.push_back("<tr> <td colspan=\"2\" bgcolor=\"#000000\"><font face=\"Arial\" color=\"#FFFF00\">" + failureCount +
                "     f a i l e d&nbsp;&nbsp;&nbsp; s u b m i s s i o n s . . .</font></td> </tr>");
    for (const auto& f : d.failures)
        r.push_back("<tr> <td bgcolor=\"#400080\" colspan=\"2\"><font face=\"Arial\" color=\"#FFFFFF\">" + f + kRowEnd);
    r.push_back("<tr> <td colspan=\"2\" bgcolor=\"#400080\"><font face=\"Arial\" color=\"#FF0000\"><small><small>Submission "
                "failures can be the result of many variables, ");
    r.push_back("including a down site, heavy traffic, poor connections, sites being moved, "
                "etc.</small></small></font></td> </tr>");
    r.push_back("</table> </center></div></div> <hr> <p align=\"center\"><small><font face=\"Arial\"><small>Report Generated by "
                "</small><em><font color=\"#FF0000\"><strong>" +
                d.nameOnReports + "</strong></font></em> - <a");
    // The anchor tag opens at the end of the previous line, so the line break written between the
    // two lines is what separates "<a" from its href attribute.
    r.push_back("href=\"" + d.urlOnReports + "\"><font color=\"#0000FF\">" + d.urlOnReports +
                "</font></a></p> <hr> </body> </html>");
    return r;
}

// reportsDir is joined without a separator, so it must already end with one: "reports/", title
// "A/B" and ".htm" give "reports/A_B.htm". An empty title leaves only the extension as the file
// name.
std::string autoReportPath(const std::string& reportsDir, const std::string& title, const std::string& extension) {
    std::string name = title;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return reportsDir + name + extension;
}

}  // namespace halvex
