/*
 * Turns the Ranking tab's state into a text report and an HTML report. rankingReportData snapshots
 * the tab: the date and time at the call, the site, phrase and depth edits, then one
 * RankingReportEngine per checked engine, the eight built-in ones first by index and then the
 * data-file rows, whose engine is -1 and which carry their own name. The two report builders read
 * only that snapshot; both list engines in its order, print a position above zero as a number and
 * any other as Not Found, and differ in layout, in how names are padded or escaped, and in when
 * the asterisk note appears.
 */
#include "rank/ranking_report.h"

#include <algorithm>

#include "rank/ranking_tab.h"
#include "util/clock.h"
#include "util/text.h"

namespace halvex {

namespace {

// Rule lines of 65 characters frame the text report's sections.
const std::string kEquals(65, '=');
const std::string kDashes(65, '-');
const std::string kCellEnd = "</font></td>";

// Both tables are indexed by RankEngineIndex; the text report and the HTML report spell some names
// differently.
const char* const kTextNames[kRankEngines] = {"Infoseek", "Yahoo*", "Alta Vista", "AOL NetFind",
                                              "Lycos",    "Excite", "HotBot",     "Webcrawler"};
const char* const kHtmlNames[kRankEngines] = {"InfoSeek", "Yahoo*", "Alta Vista", "AOL Net Find",
                                              "Lycos",    "Excite", "Hot Bot",    "Web Crawler"};

}  // namespace

RankingReportData rankingReportData(const RankingTab& tab, std::string nameOnReports, std::string urlOnReports) {
    RankingReportData d;
    d.nameOnReports = std::move(nameOnReports);
    d.urlOnReports = std::move(urlOnReports);
    d.date = shortDateText();
    d.time = longTimeText();
    d.site = tab.sitetorankedit.text();
    d.keywords = tab.keyphraseedit.text();
    d.depth = tab.depthedit.text();
    // Built-in engines come first in index order, then data-file rows in the tab's order;
    // unchecked ones are left out, so with none checked the reports have no engine rows.
    for (int i = 0; i < kRankEngines; ++i)
        if (tab.check(i).checked()) d.engines.push_back({i, tab.panel(i).value(), {}});
    for (const auto& row : tab.more)
        if (row->check.checked()) d.engines.push_back({-1, row->panel.value(), row->engine});
    return d;
}

// Pads to a 22-character column so positions line up after the names; resize would also cut a
// longer name, but all eight are shorter.
std::string rankingTextName(int engine) {
    std::string n = kTextNames[engine];
    n.resize(22, ' ');
    return n;
}

std::string rankingHtmlName(int engine) { return kHtmlNames[engine]; }

// A data-file name is padded to 22 like the built-in ones, but a longer one keeps its full length
// plus one blank, so the position never touches the name: a 25-character name becomes 26
// characters.
std::string rankingTextName(const RankingReportEngine& e) {
    if (e.engine >= 0) return rankingTextName(e.engine);
    std::string n = e.name;
    n.resize(std::max<std::size_t>(22, n.size() + 1), ' ');
    return n;
}

// Built-in names are fixed strings with nothing to escape; a data-file name comes from a file name
// and is escaped before it goes into HTML.
std::string rankingHtmlName(const RankingReportEngine& e) {
    return e.engine >= 0 ? rankingHtmlName(e.engine) : htmlEscape(e.name);
}

// Only the kYahoo row gets the asterisk that points to the note at the report's foot; data-file
// rows have engine -1 and never do.
std::string rankingEngineLine(const RankingReportEngine& e) {
    if (e.position > 0) return rankingTextName(e) + std::to_string(e.position);
    return rankingTextName(e) + (e.engine == kYahoo ? "Not Found*" : "Not Found");
}

std::vector<std::string> rankingTextReport(const RankingReportData& d) {
    std::vector<std::string> r = {
        kEquals,
        d.nameOnReports + " Site Ranking Report",
        kEquals,
        "Date                 : " + d.date,
        "Time                 : " + d.time,
        kEquals,
        "Website Searched For : " + d.site,
        "Using Keywords:      : " + d.keywords,
        "Searched in top      : " + d.depth + " Results",
        kEquals,
        "Results:",
        kDashes,
        "Engine                Position",
        kDashes,
    };
    // The asterisk note below is added to every text report, whether or not the kYahoo row was
    // checked.
    for (const RankingReportEngine& e : d.engines) r.push_back(rankingEngineLine(e));
    r.push_back("");
    r.push_back(kDashes);
    r.push_back("* Yahoo defaults to Alta Vista for some searches.  For this");
    r.push_back("reason, if your entry is not found in Yahoo, the true Yahoo");
    r.push_back("search results may be found in the Alta Vista search results.");
    r.push_back(kEquals);
    return r;
}

std::vector<std::string> rankingHtmlReport(const RankingReportData& d) {
    // Escaped once here and reused in the title, the heading and the footer link.
    const std::string name = htmlEscape(d.nameOnReports);
    const std::string url = htmlEscape(d.urlOnReports);
    const std::string labelCell = "<td bgcolor=\"#400080\" width=\"138\"><font face=\"Arial\" color=\"#FFFFFF\">";
    std::vector<std::string> r = {
        "<html> <head> <title>" + name +
            " Ranking Report</title></head> <body bgcolor=\"#000000\"> <div align=\"center\">",
        "<p align=\"center\"><big><em><strong><big><big><big><font color=\"#0000FF\" face=\"Arial\">- </font><font "
        "color=\"#FF0000\" face=\"Arial\">",
        name + "</font><font color=\"#0000FF\" face=\"Arial\"> -</big></big></big></strong></em></big><br>",
        "<font face=\"Arial\" color=\"#FFFFFF\"><strong>r&nbsp; a&nbsp; n&nbsp; k&nbsp; i",
        "&nbsp; n&nbsp; g&nbsp;&nbsp;&nbsp;&nbsp; r&nbsp; e&nbsp; p&nbsp; o&nbsp; r&nbsp; t</strong></font></p>",
        "<table border=\"4\" width=\"521\" bordercolor=\"#000080\" bordercolorlight=\"#0000FF\"",
        "bordercolordark=\"#000080\" cellspacing=\"0\">",
        "<tr>",
        "<td bgcolor=\"#400080\" width=\"138\"><em><font face=\"Arial\" color=\"#FFFFFF\">Date:</font></em></td>",
        "<td bgcolor=\"#400080\" colspan=\"2\" width=\"375\"><font color=\"#FFFF80\" face=\"Arial\">" +
            htmlEscape(d.date) + kCellEnd,
        "</tr>",
        "<tr>",
        labelCell + "Time:</font></td>",
        "<td bgcolor=\"#400080\" colspan=\"2\" width=\"375\"><font face=\"Arial\" color=\"#FFFF80\">" +
            htmlEscape(d.time),
        kCellEnd,
        "</tr>",
        "<tr>",
        labelCell + "Website searched for:</font></td>",
        "<td bgcolor=\"#400080\" colspan=\"2\" width=\"375\"><font face=\"Arial\" color=\"#FFFF80\">" +
            htmlEscape(d.site) + kCellEnd,
        "</tr>",
        "<tr>",
        labelCell + "using keywords:</font></td>",
        "<td bgcolor=\"#400080\" colspan=\"2\" width=\"375\"><font color=\"#FFFF80\" face=\"Arial\">" +
            htmlEscape(d.keywords),
        kCellEnd,
        "</tr>",
        "<tr>",
        labelCell + "Looked in top</font></td>",
        "<td bgcolor=\"#400080\" width=\"143\"><font color=\"#FFFF80\" face=\"Arial\">" + htmlEscape(d.depth) +
            kCellEnd,
        "<td bgcolor=\"#400080\" width=\"228\"><font face=\"Arial\" color=\"#FFFFFF\">results</font></td>",
        "</tr>",
        "</table>",
        "</center></div>",
        "<p align=\"center\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>r&nbsp; e&nbsp; s&nbsp; u",
        "&nbsp; l&nbsp; t&nbsp; s&nbsp; :</strong></font></p>",
        "<div align=\"center\"><center>",
        "<table border=\"4\" width=\"522\" bordercolor=\"#000080\" bordercolorlight=\"#0000FF\"",
        "bordercolordark=\"#000080\" cellspacing=\"0\">",
        "<tr>",
        "<td bgcolor=\"#000000\" width=\"212\"><font face=\"Arial\" color=\"#FFFF00\"><strong>Engine</strong></font></td>",
        "<td bgcolor=\"#000000\" width=\"235\"><font face=\"Arial\" color=\"#FFFF00\"><strong>Position</strong></font></td>",
        "</tr>",
    };
    // Unlike the text report, the HTML report adds the asterisk note only when a kYahoo row was
    // listed, and its Not Found cells carry no asterisk.
    bool yahoo = false;
    const std::string positionCell = "<td bgcolor=\"#400080\" width=\"235\"><font face=\"Arial\" color=\"#FFFF80\">";
    for (const RankingReportEngine& e : d.engines) {
        yahoo = yahoo || e.engine == kYahoo;
        r.push_back("<tr>");
        r.push_back("<td bgcolor=\"#400080\" width=\"212\"><font face=\"Arial\" color=\"#FFFFFF\">" +
                    rankingHtmlName(e) + kCellEnd);
        r.push_back(positionCell + (e.position > 0 ? std::to_string(e.position) : std::string("Not Found")) + kCellEnd);
        r.push_back("</tr>");
    }
    r.push_back("</table>");
    r.push_back("</center></div></div></div>");
    if (yahoo) {
        r.push_back("<p align=\"center\"><font color=\"#FFFFFF\"><small><font face=\"Arial\"><small>*Yahoo uses Alta Vista "
                    "for some searches.");
        r.push_back("If your site was not found in Yahoo, the actual Yahoo result might be the same as Alta Vista.");
        r.push_back("</small></font>");
    }
    r.push_back("<p align=\"center\"><font color=\"#FFFFFF\"><small><font face=\"Arial\"><small>Report Generated");
    r.push_back("by </small></font><em><font color=\"#FF0000\"><strong>" + name + "</strong></font></em> -<font");
    // The same escaped url serves as both the link target and its visible text.
    r.push_back("color=\"#FFFF00\"> <a href=\"" + url + "\">" + url + "</font></a></p>");
    r.push_back("</font></small>");
    r.push_back("<p align=\"center\"><font face=\"Arial\" color=\"#FFFF00\"><small>&nbsp;</small></font></p>");
    r.push_back("</body>");
    r.push_back("</html>");
    return r;
}

}  // namespace halvex
