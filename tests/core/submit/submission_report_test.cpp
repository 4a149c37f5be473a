/*
 * Tests the submission reports: fillAfterRun puts the main form in the state a finished run
 * leaves, reportData gathers that state into a SubmissionReportData, and submissionHtmlReport and
 * submissionTextReport turn the data into lines. The Submit tab's text and HTML buttons ask for a
 * file through the scripted UI's queued answers. autoSaveText and autoSaveHtm write into reports/
 * under a name made from the site title.
 */
#include <gtest/gtest.h>

#include "fileio/files.h"
#include "util/errors.h"
#include "support/cwd.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

namespace {

// A window as a run leaves it: one success and one time-out for the last
// site. The names hold what HTML would take for its own.
void fillAfterRun(MainForm& m) {
    // Ampersands, quotes and angle brackets, each of which the HTML report must escape.
    m.options.goldname.setText("Acme & \"Reports\"");
    m.options.goldurl.setText("http://acme.example/?a=1&b=\"2\"");
    m.site.url1.setText("http://");
    m.site.url2.setText("www.site.example");
    // url2Exit builds the site address from the two URL fields.
    m.url2Exit();
    m.site.title.setText("My <Site>");
    m.site.category.setText("Arts");
    m.site.key(0).setText("one");
    m.site.key(17).setText("eighteen");
    m.run.startText = "10:00:00";
    m.run.completeText = "10:05:00";
    m.run.descText = "Two lines ";
    m.submit.successlist.setItems({"Good <b>Engine"});
    m.submit.failedlist.setItems({"Timed Out: Slow Engine"});
}

std::string fixture(const std::string& name) {
    // Fixtures are read from the source tree, located through HALVEX_SOURCE_DIR.
    return readFileBytes(std::string(HALVEX_SOURCE_DIR) + "/tests/core/submit/fixtures/" + name);
}

}  // namespace

// Every value is escaped in the HTML report: a title or name never opens a
// tag or ends an attribute.
TEST(SubmissionReport, HtmlByteForByte) {
    Session s;
    MainForm& m = s.start();
    fillAfterRun(m);
    SubmissionReportData d = m.reportData();
    // A fixed date keeps the output the same whatever day the test runs.
    d.date = "12/12/26";
    // The joined lines must equal the fixture file byte for byte.
    EXPECT_EQ(joinLines(submissionHtmlReport(d)), fixture("report_one_each.htm"));
}

TEST(SubmissionReport, TextWithEmptyListsAndEmptyKeywords) {
    SubmissionReportData d;
    d.nameOnReports = "Halvex";
    d.date = "1/2/26";
    d.startText = "9:00:00 AM";
    d.completeText = "9:01:00 AM";
    d.webPage = "http://a.example";
    d.title = "T";
    d.category = "Arts";
    d.description = "No Description Entered";
    // Keywords made only of spaces are printed as they stand.
    d.keywords = std::string(17, ' ');
    // Rule lines are 65 characters long: = for the outer rules, - for the section rules.
    const std::string E(65, '='), D(65, '-');
    const std::vector<std::string> expected = {
        E, "Halvex Submission Report", E,
        "Date                 : 1/2/26",
        "Submission Started   : 9:00:00 AM",
        "Submission Completed : 9:01:00 AM",
        "Engine Total         : 0",
        "Success Count        : 0",
        "Faliure Count        : 0",
        E,
        "Web Page             : http://a.example",
        "Title                : T",
        "Category             : Arts",
        "Description          : No Description Entered",
        "Keywords             : " + std::string(17, ' '),
        E, "", "", D, "0 Successful Submissions...", D, "", "", D,
        "*Many directories and engines take weeks to add your submission.",
        "*Many directories have limited capacity and may be full.",
        E, "", "", D, "0 Unsuccessful Submissions...", D, "", "", D,
        "Submission failures can be the result of many variables,",
        "including a down site, heavy traffic, poor connections,",
        "sites being moved, etc.",
        E};
    // Empty lists still print both sections, each with a count of 0.
    EXPECT_EQ(submissionTextReport(d), expected);
}

TEST(SubmissionReport, ButtonsAskForAFileAndWarnAboutSeveralSites) {
    Session s;
    MainForm& m = s.start();
    fillAfterRun(m);
    m.submit.ListBox4.setItems({"http://a.example", "http://b.example", "http://c.example"});
    // Enabled by hand, as a finished run would leave it.
    m.submit.textbtn.setEnabled(true);
    // The save dialog will answer with this path.
    s.ui.fileAnswers.push_back(s.dir.file("out.txt"));
    m.submit.textbtn.click();
    ASSERT_EQ(s.ui.fileDialogsShown.size(), 1u);
    EXPECT_EQ(s.ui.fileDialogsShown[0].title, "Save Halvex Report as TEXT");
    EXPECT_EQ(s.ui.fileDialogsShown[0].fileName, "report.txt");
    // Three sites are queued, so a second message warns that the report shows only the last one.
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{
                                 "Your Text report has been saved",
                                 "If you submitted multiple websites the report will only show the last submitted site.  "
                                 "To have multiple submission reports, use the auto-report feature on the options tab."}));
    const std::string text = s.dir.read("out.txt");
    EXPECT_NE(text.find("\r\nTimed Out: Slow Engine\r\n"), std::string::npos);
    // Engine Total is 2: one success plus one failure.
    EXPECT_NE(text.find("Engine Total         : 2\r\n"), std::string::npos);

    // Cancelling writes and shows nothing.
    s.ui.messages.clear();
    m.submit.htmlbtn.setEnabled(true);
    // No answer is left in the queue, so this dialog is cancelled.
    m.submit.htmlbtn.click();
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST(SubmissionReport, AutomaticReportsStayInTheReportsFolder) {
    Session s;
    MainForm& m = s.start();
    fillAfterRun(m);
    std::filesystem::create_directories(s.dir.file("reports"));
    m.site.title.setText("../../escape/attempt");
    m.autoSaveText();
    m.autoSaveHtm();
    // Each / in the title becomes _, so ../../escape/attempt gives .._.._escape_attempt and the
    // file stays inside reports/.
    EXPECT_TRUE(s.dir.exists("reports/.._.._escape_attempt.txt"));
    EXPECT_TRUE(s.dir.exists("reports/.._.._escape_attempt.htm"));
    // Nothing was written two levels above the session folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(s.dir.path()).parent_path().parent_path() / "escape"));
    // A missing reports folder is an error for the caller, and nothing is left behind.
    std::filesystem::remove_all(s.dir.file("reports"));
    EXPECT_THROW(m.autoSaveText(), AppError);
}
