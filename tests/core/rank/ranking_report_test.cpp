// The text and HTML ranking reports, byte for byte, and their buttons.
#include "rank/ranking_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fileio/files.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

namespace {

// Positions 0 and -3 both print as not found, and a positive number prints as itself; the engines
// come in index order.
RankingReportData sample() {
    RankingReportData d;
    d.nameOnReports = "Halvex";
    d.urlOnReports = "http://www.tolvane.example/";
    d.date = "1/2/99";
    d.time = "10:11:12 AM";
    d.site = "www.mysite.example";
    d.keywords = "web+tools";
    d.depth = "100";
    d.engines = {{kInfoSeek, 7}, {kYahoo, 0}, {kAltaVista, 1}, {kAolNetFind, -3},
                 {kLycos, 0},    {kExcite, 53}, {kHotBot, 0},  {kWebCrawler, 999}};
    return d;
}

}  // namespace

// E and D are the 65-character rules. The heading labels are padded to 21 columns before ": ", and
// the engine names to 22 columns.
TEST(RankingReport, TextLineByLine) {
    const std::string E(65, '='), D(65, '-');
    const std::vector<std::string> expected = {
        E,
        "Halvex Site Ranking Report",
        E,
        "Date                 : 1/2/99",
        "Time                 : 10:11:12 AM",
        E,
        "Website Searched For : www.mysite.example",
        "Using Keywords:      : web+tools",
        "Searched in top      : 100 Results",
        E,
        "Results:",
        D,
        "Engine                Position",
        D,
        "Infoseek              7",
        "Yahoo*                Not Found*",
        "Alta Vista            1",
        "AOL NetFind           Not Found",
        "Lycos                 Not Found",
        "Excite                53",
        "HotBot                Not Found",
        "Webcrawler            999",
        "",
        D,
        "* Yahoo defaults to Alta Vista for some searches.  For this",
        "reason, if your entry is not found in Yahoo, the true Yahoo",
        "search results may be found in the Alta Vista search results.",
        E,
    };
    // With eight engines the report has 28 lines: 14 of heading, one per engine, a blank line, a
    // rule, three lines of note and a closing rule.
    EXPECT_EQ(rankingTextReport(sample()), expected);

    // No engine ticked: the heading, the empty table and the Yahoo note stay.
    RankingReportData none = sample();
    // Clearing the engines drops 8 rows and leaves 20 lines; the text report keeps the kYahoo note
    // even with no engines.
    none.engines.clear();
    auto lines = rankingTextReport(none);
    ASSERT_EQ(lines.size(), expected.size() - 8);
    EXPECT_EQ(lines[12], "Engine                Position");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[16], "* Yahoo defaults to Alta Vista for some searches.  For this");
    // The other not-found lines, one engine at a time.
    const char* notFound[kRankEngines] = {"Infoseek              Not Found", "Yahoo*                Not Found*",
                                          "Alta Vista            Not Found", "AOL NetFind           Not Found",
                                          "Lycos                 Not Found", "Excite                Not Found",
                                          "HotBot                Not Found", "Webcrawler            Not Found"};
    // Only kYahoo's row marks both its name and its Not Found with an asterisk.
    for (int e = 0; e < kRankEngines; ++e) EXPECT_EQ(rankingEngineLine({e, 0}), notFound[e]);
}

// HTML rows follow d.engines in order; kYahoo's name keeps its asterisk, but its Not Found cell
// has none.
TEST(RankingReport, HtmlLineByLine) {
    RankingReportData d = sample();
    d.engines = {{kYahoo, 0}, {kAltaVista, 12}};
    const std::string expected =
        R"(<html> <head> <title>Halvex Ranking Report</title></head> <body bgcolor="#000000"> <div align="center">
<p align="center"><big><em><strong><big><big><big><font color="#0000FF" face="Arial">- </font><font color="#FF0000" face="Arial">
Halvex</font><font color="#0000FF" face="Arial"> -</big></big></big></strong></em></big><br>
<font face="Arial" color="#FFFFFF"><strong>r&nbsp; a&nbsp; n&nbsp; k&nbsp; i
&nbsp; n&nbsp; g&nbsp;&nbsp;&nbsp;&nbsp; r&nbsp; e&nbsp; p&nbsp; o&nbsp; r&nbsp; t</strong></font></p>
<table border="4" width="521" bordercolor="#000080" bordercolorlight="#0000FF"
bordercolordark="#000080" cellspacing="0">
<tr>
<td bgcolor="#400080" width="138"><em><font face="Arial" color="#FFFFFF">Date:</font></em></td>
<td bgcolor="#400080" colspan="2" width="375"><font color="#FFFF80" face="Arial">1/2/99</font></td>
</tr>
<tr>
<td bgcolor="#400080" width="138"><font face="Arial" color="#FFFFFF">Time:</font></td>
<td bgcolor="#400080" colspan="2" width="375"><font face="Arial" color="#FFFF80">10:11:12 AM
</font></td>
</tr>
<tr>
<td bgcolor="#400080" width="138"><font face="Arial" color="#FFFFFF">Website searched for:</font></td>
<td bgcolor="#400080" colspan="2" width="375"><font face="Arial" color="#FFFF80">www.mysite.example</font></td>
</tr>
<tr>
<td bgcolor="#400080" width="138"><font face="Arial" color="#FFFFFF">using keywords:</font></td>
<td bgcolor="#400080" colspan="2" width="375"><font color="#FFFF80" face="Arial">web+tools
</font></td>
</tr>
<tr>
<td bgcolor="#400080" width="138"><font face="Arial" color="#FFFFFF">Looked in top</font></td>
<td bgcolor="#400080" width="143"><font color="#FFFF80" face="Arial">100</font></td>
<td bgcolor="#400080" width="228"><font face="Arial" color="#FFFFFF">results</font></td>
</tr>
</table>
</center></div>
<p align="center"><font face="Arial" color="#FFFFFF"><strong>r&nbsp; e&nbsp; s&nbsp; u
&nbsp; l&nbsp; t&nbsp; s&nbsp; :</strong></font></p>
<div align="center"><center>
<table border="4" width="522" bordercolor="#000080" bordercolorlight="#0000FF"
bordercolordark="#000080" cellspacing="0">
<tr>
<td bgcolor="#000000" width="212"><font face="Arial" color="#FFFF00"><strong>Engine</strong></font></td>
<td bgcolor="#000000" width="235"><font face="Arial" color="#FFFF00"><strong>Position</strong></font></td>
</tr>
<tr>
<td bgcolor="#400080" width="212"><font face="Arial" color="#FFFFFF">Yahoo*</font></td>
<td bgcolor="#400080" width="235"><font face="Arial" color="#FFFF80">Not Found</font></td>
</tr>
<tr>
<td bgcolor="#400080" width="212"><font face="Arial" color="#FFFFFF">Alta Vista</font></td>
<td bgcolor="#400080" width="235"><font face="Arial" color="#FFFF80">12</font></td>
</tr>
</table>
</center></div></div></div>
<p align="center"><font color="#FFFFFF"><small><font face="Arial"><small>*Yahoo uses Alta Vista for some searches.
If your site was not found in Yahoo, the actual Yahoo result might be the same as Alta Vista.
</small></font>
<p align="center"><font color="#FFFFFF"><small><font face="Arial"><small>Report Generated
by </small></font><em><font color="#FF0000"><strong>Halvex</strong></font></em> -<font
color="#FFFF00"> <a href="http://www.tolvane.example/">http://www.tolvane.example/</font></a></p>
</font></small>
<p align="center"><font face="Arial" color="#FFFF00"><small>&nbsp;</small></font></p>
</body>
</html>
)";
    // The expected text is written with \n, and each \n becomes \r\n, because the joined report
    // has CRLF after every line, including the last.
    std::string crlf;
    for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(joinLines(rankingHtmlReport(d)), crlf);

    // The HTML engine names, and no Yahoo note without Yahoo.
    const char* names[kRankEngines] = {"InfoSeek", "Yahoo*", "Alta Vista", "AOL Net Find",
                                       "Lycos",    "Excite", "Hot Bot",    "Web Crawler"};
    // Every engine but kYahoo is ticked, so each of them gets its row, kYahoo gets none, and the
    // note at the foot disappears with it.
    d.engines.clear();
    for (int e = 0; e < kRankEngines; ++e)
        if (e != kYahoo) d.engines.push_back({e, 0});
    const std::string html = joinLines(rankingHtmlReport(d));
    for (int e = 0; e < kRankEngines; ++e) {
        const std::string row = std::string("<td bgcolor=\"#400080\" width=\"212\"><font face=\"Arial\" color=\"#FFFFFF\">") +
                                names[e] + "</font></td>\r\n";
        EXPECT_EQ(html.find(row) != std::string::npos, e != kYahoo) << names[e];
    }
    EXPECT_EQ(html.find("*Yahoo uses Alta Vista"), std::string::npos);
}

// Values from the settings and the tab have &, <, > and " escaped wherever they appear: in the
// title, the link and the table cells.
TEST(RankingReport, HtmlValuesCannotOpenATagOrEndAnAttribute) {
    RankingReportData d = sample();
    d.nameOnReports = "Tom & Jerry <b>";
    d.urlOnReports = "http://x.example/?a=1&b=\"2\"";
    d.site = "<script>";
    d.keywords = "a\"b";
    d.depth = "<50>";
    const std::string html = joinLines(rankingHtmlReport(d));
    EXPECT_NE(html.find("<title>Tom &amp; Jerry &lt;b&gt; Ranking Report</title>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"http://x.example/?a=1&amp;b=&quot;2&quot;\">"), std::string::npos);
    EXPECT_NE(html.find(">&lt;script&gt;</font>"), std::string::npos);
    // The keywords cell keeps a line break after its value, as in the template above.
    EXPECT_NE(html.find(">a&quot;b\r\n"), std::string::npos);
    EXPECT_NE(html.find(">&lt;50&gt;</font>"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // The text report takes the values as they are.
    EXPECT_EQ(rankingTextReport(d)[6], "Website Searched For : <script>");
}

// The session starts the main form, and the gold name becomes the report's name. Each button is
// clicked twice: first with no queued answer, so the dialog is cancelled, then with a path in
// fileAnswers, which gets written. The file holds the field values at the moment of the click.
TEST(RankingReport, ButtonsAskForAFileAndReadTheTabAtThatMoment) {
    Session s;
    MainForm& m = s.start();
    m.options.goldname.setText("Mine");
    m.ranking.sitetorankedit.setText("www.mysite.example");
    m.ranking.keyphraseedit.setText("a+b");
    m.ranking.depthedit.setText("100");
    m.ranking.yhcb.setChecked(false);
    m.ranking.isdigit.setValue(7);

    struct Case {
        Button* button;
        const char* title;
        const char* filter;
        const char* ext;
        const char* proposed;
        const char* saved;
        const char* file;
    } cases[] = {
        {&m.ranking.ranktextbtn, "Save Halvex Report as TEXT", "Text files|*.TXT", "TXT", "quorvel.txt",
         "Your Text report has been saved", "r.txt"},
        {&m.ranking.rankhtmlbtn, "Save Quorvel Report as HTML", "HTML files|*.HTM;*.HTML", "HTM", "quorvel.htm",
         "Your HTML report has been saved", "r.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Cancelled: nothing written, nothing said.
        s.ui.messages.clear();
        s.ui.fileDialogsShown.clear();
        c.button->click();
        // Each click shows exactly one dialog, with this title, filter, default extension and
        // proposed name.
        ASSERT_EQ(s.ui.fileDialogsShown.size(), 1u);
        EXPECT_EQ(s.ui.fileDialogsShown[0].title, c.title);
        EXPECT_EQ(s.ui.fileDialogsShown[0].filter, c.filter);
        EXPECT_EQ(s.ui.fileDialogsShown[0].defaultExt, c.ext);
        EXPECT_EQ(s.ui.fileDialogsShown[0].fileName, c.proposed);
        EXPECT_TRUE(s.ui.messages.empty());
        EXPECT_FALSE(s.dir.exists(c.file));

        s.ui.fileAnswers.push_back(s.dir.file(c.file));
        c.button->click();
        EXPECT_EQ(s.ui.messages, std::vector<std::string>{c.saved});
        const std::string written = s.dir.read(c.file);
        EXPECT_NE(written.find("www.mysite.example"), std::string::npos);
        EXPECT_NE(written.find("Mine"), std::string::npos);
    }
    const std::vector<std::string> text = splitLines(s.dir.read("r.txt"));
    // 28 lines, less one row for the unticked kYahoo.
    ASSERT_EQ(text.size(), 27u);  // seven engines
    EXPECT_EQ(text[1], "Mine Site Ranking Report");
    EXPECT_EQ(text[8], "Searched in top      : 100 Results");
    EXPECT_EQ(text[14], "Infoseek              7");
    // Row 15 is kAltaVista, since kYahoo has no row.
    EXPECT_EQ(text[15], "Alta Vista            Not Found");  // Yahoo unticked: left out

    // A file that cannot be written: its error, and no "saved".
    s.ui.messages.clear();
    // The folder does not exist, so the write fails, and the one message is the error rather than
    // the saved notice.
    s.ui.fileAnswers.push_back(s.dir.file("no-such-folder/r.txt"));
    m.ranking.ranktextbtn.click();
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0], "File not found");
}

// Each data-file engine becomes a row in m.ranking.more, labelled with its file name without .hvx.
// Unticking the built-in engines 1 to 7 leaves only index 0, which is set to 7.
TEST(RankingReport, EnginesOfDataFilesFollowTheEightInTheSameRowForm) {
    Session s;
    const std::string definition =
        "[Engine]\r\nURL=http://h/?q={phrase}\r\nPAGESIZE=10\r\nFORMAT=HTML\r\n[HTML]\r\nENTRY=<li>\r\nEND=\"\r\n";
    s.dir.write("data/rank/brave.hvx", definition);
    s.dir.write("data/rank/a-very-long-engine-name-indeed.hvx", definition);
    s.dir.write("data/rank/web <b>.hvx", definition);
    MainForm& m = s.start();
    for (int i = 1; i < kRankEngines; ++i) m.ranking.check(i).setChecked(false);
    m.ranking.isdigit.setValue(7);
    ASSERT_EQ(m.ranking.more.size(), 3u);  // by name: a-very..., brave, web <b>
    for (auto& row : m.ranking.more) row->check.setChecked(true);
    // brave is unticked and left out of the report; a-very-long-engine-name-indeed gets 12, and
    // "web <b>" stays at 0.
    m.ranking.more[1]->check.setChecked(false);
    m.ranking.more[0]->panel.setValue(12);

    RankingReportData d = m.rankReportData();
    const std::vector<std::string> text = rankingTextReport(d);
    // 28 - 8 + 3 = 23 lines, for three rows.
    ASSERT_EQ(text.size(), 23u);
    EXPECT_EQ(text[14], "Infoseek              7");
    // A name longer than the 22-column pad is followed by a single space.
    EXPECT_EQ(text[15], "a-very-long-engine-name-indeed 12");
    // The text report writes the name unescaped.
    EXPECT_EQ(text[16], "web <b>               Not Found");
    EXPECT_EQ(text[17], "");

    const std::vector<std::string> html = rankingHtmlReport(d);
    const std::string cell = "<td bgcolor=\"#400080\" width=\"212\"><font face=\"Arial\" color=\"#FFFFFF\">";
    // In HTML the name is escaped, and its row has the built-in rows' form; at-3 is the previous
    // row's position cell (12), so the data-file rows follow each other directly.
    auto at = std::find(html.begin(), html.end(), cell + "web &lt;b&gt;</font></td>");
    ASSERT_NE(at, html.end());
    EXPECT_EQ(*(at - 1), "<tr>");
    EXPECT_EQ(*(at + 1), "<td bgcolor=\"#400080\" width=\"235\"><font face=\"Arial\" color=\"#FFFF80\">Not Found</font></td>");
    EXPECT_EQ(*(at - 3), "<td bgcolor=\"#400080\" width=\"235\"><font face=\"Arial\" color=\"#FFFF80\">12</font></td>");
}
