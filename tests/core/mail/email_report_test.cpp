// The e-mail reports on the headless main window: the text the window
// composes, the refusals of "E-Mail", "Send" and the automatic report, the
// status line while sending, and a run that mails each site's report.
#include "mail/email_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/mail/smtp_test_server.h"
#include "support/cwd.h"
#include "support/session.h"
#include "util/clock.h"

using namespace halvex;
using namespace halvex::test;

namespace {

// Each test gets a fresh Session; start() fills the mail settings the reports need, and status and
// progress collect what watch() records.
class EmailReportTest : public ::testing::Test {
protected:
    // The SMTP server is a port from freePort, which the tests treat as one nobody listens on;
    // tests that need a server replace it. The name and URL set here appear in the report header
    // and the footer.
    MainForm& start() {
        MainForm& m = s.start();
        m.options.smtpserv.setText("127.0.0.1:" + std::to_string(freePort()));
        m.options.fromaddr.setText("reports@example.com");
        m.options.goldname.setText("Acme");
        m.options.goldurl.setText("http://acme.example/");
        return m;
    }
    // A window over the main window's state, filled as when it is shown.
    std::unique_ptr<EmailReportForm> filled(MainForm& m) {
        // loaddata composes the text as when the window is shown, so tests can inspect the body
        // without showing the window.
        auto w = m.newEmailReport();
        w->loaddata();
        return w;
    }
    // Records the status line and the progress bar as they change.
    void watch(EmailReportForm& w) {
        // Each change of the status caption and the progress bar is appended in order, so a whole
        // send can be checked as one sequence.
        w.mailprog.subscribe([this, &w] { status.push_back(w.mailprog.caption()); });
        w.ProgressBar1.subscribe([this, &w] { progress.push_back(w.ProgressBar1.progress()); });
    }
    Session s;
    std::vector<std::string> status;
    std::vector<int> progress;
};

// The 65-character rules of '=' and '-' that separate the blocks of the expected report text.
const std::string E(65, '=');
const std::string D(65, '-');

}  // namespace

// The custom message comes first, then two empty lines, the header block, the site block and the
// success and failure lists. Engine Total is successes plus failures, 2 + 1 = 3. The date is
// whatever shortDateText gives, so the expected text matches on any day.
TEST_F(EmailReportTest, SubmissionReportIsComposedLineForLine) {
    MainForm& m = start();
    m.options.custmemo.setLines({"Dear webmaster,", "your site was announced."});
    m.options.emailsubj.setText("Your report");
    m.site.url.setText("http://www.example.org/");
    m.site.title.setText("Example");
    m.site.category.setText("Business");
    m.site.key(0).setText("one");
    m.site.key(1).setText("two");
    m.run.startText = "10:00:00";
    m.run.completeText = "10:05:00";
    m.run.descText = "A site. ";
    m.submit.successlist.setItems({"Alpha", "Beta"});
    m.submit.failedlist.setItems({"Timed Out: Gamma"});
    auto w = filled(m);

    std::vector<std::string> expected = {
        "Dear webmaster,", "your site was announced.", "", "",
        "Acme Site Submission Report", E,
        "Date                 : " + shortDateText(),
        "Submission Started   : 10:00:00",
        "Submission Completed : 10:05:00",
        "Engine Total         : 3",
        "Success Count        : 2",
        "Faliure Count        : 1", E,
        "Web Page             : http://www.example.org/",
        "Title                : Example",
        "Category             : Business",
        "Description          : A site. ",
        "Keywords             : one two" + std::string(16, ' '), E, "", "", D,
        "2 Successful Submissions...", D, "", "Alpha", "Beta", "", D,
        "*Many directories and engines take weeks to add your submission.",
        "*Many directories have limited capacity and may be full.", E, "", "", D,
        "1 Unsuccessful Submissions...", D, "", "Timed Out: Gamma", "", D,
        "Submission failures can be the result of many variables,",
        "inclduding a down site, heavy traffic, poor connections,",
        "sites being moved, etc.", E, "", "", "",
        "Site Submissions by Acme", "http://acme.example/"};
    // The body is editable, and the recipient starts empty.
    EXPECT_EQ(w->body.lines(), expected);
    EXPECT_EQ(w->subject.text(), "Your report");
    EXPECT_EQ(w->mailto.text(), "");
    EXPECT_FALSE(w->body.readOnly());

    // Without a custom message the two empty lines still come first.
    m.options.custmemo.clear();
    // Refilled after clearing the custom message, so only the opening of the text changes.
    w = filled(m);
    ASSERT_GE(w->body.lines().size(), 3u);
    EXPECT_EQ(w->body.lines()[0], "");
    EXPECT_EQ(w->body.lines()[1], "");
    EXPECT_EQ(w->body.lines()[2], "Acme Site Submission Report");
}

// Engine names are padded to 22 characters before the position ("Infoseek" is 8 letters plus 14
// spaces); 0 and -1 both print as Not Found, and the Yahoo row carries the asterisk that points to
// the footnote.
TEST(RankingMailReport, LineForLine) {
    RankingReportData d;
    d.nameOnReports = "Acme";
    d.date = "1/2/99";
    d.time = "10:11:12 AM";
    d.site = "www.mysite.example";
    d.keywords = "web+tools";
    d.depth = "100";
    d.engines = {{kInfoSeek, 7}, {kYahoo, 0}, {kLycos, -1}, {kWebCrawler, 53}};
    const std::vector<std::string> expected = {
        "Acme Website Ranking Report", E,
        "Date                 : 1/2/99",
        "Time                 : 10:11:12 AM", E,
        "Website Searched For : www.mysite.example",
        "Using Keywords       : web+tools",
        "Searched in top      : 100 Results", E,
        "Results:", D,
        "Engine                Position", D,
        "Infoseek              7",
        "Yahoo*                Not Found*",
        "Lycos                 Not Found",
        "Webcrawler            53",
        "", D,
        "* Yahoo defaults to Alta Vista for some searches.  For this",
        "reason, if your entry is not found in Yahoo, the true Yahoo",
        "search results may be found in the Alta Vista search results.", E, "", "", ""};
    EXPECT_EQ(rankingMailReport(d), expected);
}

// "EMAIL Report" on the Ranking tab: the checks of "E-Mail", no notice about
// several sites, and the window with the custom message, the ranking report
// of the tab as it stands, and the footer.
TEST_F(EmailReportTest, RankingButtonChecksTheSettingsThenComposesTheTab) {
    // The SMTP check runs first: with no server, only the message appears and no window opens.
    MainForm& m = start();
    m.options.smtpserv.setText("");
    m.ranking.rankemailbtn.click();
    EXPECT_EQ(s.ui.messages,
              std::vector<std::string>{"You must specify an SMTP server on the options tab before you can use EMAIL reports"});
    EXPECT_TRUE(s.ui.dialogsShown.empty());
    m.options.smtpserv.setText("127.0.0.1:25");

    m.options.custmemo.setLines({"Hello,"});
    m.submit.ListBox4.setItems({"http://a.example/", "http://b.example/"});
    // Only InfoSeek and Yahoo are ticked, so the report has two engine rows; isdigit's value 12
    // becomes InfoSeek's position and the depth edit's 150 the search depth.
    for (int i = 0; i < kRankEngines; ++i) m.ranking.check(i).setChecked(i == kInfoSeek || i == kYahoo);
    m.ranking.isdigit.setValue(12);
    m.ranking.sitetorankedit.setText("www.mysite.example");
    m.ranking.keyphraseedit.setText("web+tools");
    m.ranking.depthedit.setText("150");
    std::vector<std::string> body;
    // dialogScripts runs when the named dialog is shown, which is the only moment the test can
    // reach that window to copy out its body.
    s.ui.dialogScripts["Temailreport"] = [&](Form& f) { body = static_cast<EmailReportForm&>(f).body.lines(); };
    s.ui.messages.clear();
    m.ranking.rankemailbtn.click();
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.ui.dialogsShown, std::vector<std::string>{"Temailreport"});
    EXPECT_EQ(m.emailReportKind, EmailReportKind::ranking);
    // 29 lines: 3 for the custom message and its two empty lines, 24 for the ranking report with
    // two engine rows, and 2 for the footer; so body[16] is the first engine row.
    ASSERT_EQ(body.size(), 29u);
    EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 5),
              (std::vector<std::string>{"Hello,", "", "", "Acme Website Ranking Report", E}));
    EXPECT_EQ(body[8], "Website Searched For : www.mysite.example");
    EXPECT_EQ(body[10], "Searched in top      : 150 Results");
    EXPECT_EQ(body[16], "Infoseek              12");
    EXPECT_EQ(body[17], "Yahoo*                Not Found*");
    EXPECT_EQ(std::vector<std::string>(body.end() - 2, body.end()),
              (std::vector<std::string>{"Site Submissions by Acme", "http://acme.example/"}));
}

// The settings are checked in order (server, then from name, then return address), and only the
// first one missing is reported, with no window opened.
TEST_F(EmailReportTest, EmailButtonChecksTheSettingsInOrder) {
    MainForm& m = start();
    struct Case {
        const char* name;
        std::vector<Edit*> cleared;
        std::string message;
    } cases[] = {
        {"no server, no name, no address", {&m.options.smtpserv, &m.options.emailfrom, &m.options.fromaddr},
         "You must specify an SMTP server on the options tab before you can use EMAIL reports"},
        {"no name, no address", {&m.options.emailfrom, &m.options.fromaddr},
         "You must specify a FROM NAME on the options tab before you can use EMAIL reports"},
        {"no address", {&m.options.fromaddr},
         "You must specify a return address on the options tab before you can use EMAIL reports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three settings are saved and restored so that each case clears only its own from a
        // filled state.
        const std::vector<std::string> saved = {m.options.smtpserv.text(), m.options.emailfrom.text(),
                                                m.options.fromaddr.text()};
        for (Edit* e : c.cleared) e->setText("");
        s.ui.messages.clear();
        s.ui.dialogsShown.clear();
        m.emailbtnClick();
        EXPECT_EQ(s.ui.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(s.ui.dialogsShown.empty());
        m.options.smtpserv.setText(saved[0]);
        m.options.emailfrom.setText(saved[1]);
        m.options.fromaddr.setText(saved[2]);
    }

    // Filled in: the window opens with the report; with two sites listed a
    // notice says the report is of the last one. An empty subject is fine.
    m.options.emailsubj.setText("");
    m.submit.ListBox4.setItems({"http://a.example/", "http://b.example/"});
    // Set to ranking beforehand so the test shows that "E-Mail" switches the kind back to
    // submission.
    m.emailReportKind = EmailReportKind::ranking;
    std::string firstLine, subject;
    s.ui.dialogScripts["Temailreport"] = [&](Form& f) {
        auto& w = static_cast<EmailReportForm&>(f);
        // Index 2 skips the two empty lines that stand in front of the report when the custom
        // message is empty.
        firstLine = w.body.lines().at(2);
        subject = w.subject.text();
    };
    s.ui.messages.clear();
    m.emailbtnClick();
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{
                                 "If you submitted multiple websites the report will only show the last submitted site.  "
                                 "To have multiple submission reports, use the auto-report feature on the options tab."});
    EXPECT_EQ(s.ui.dialogsShown, std::vector<std::string>{"Temailreport"});
    EXPECT_EQ(firstLine, "Acme Site Submission Report");
    EXPECT_EQ(subject, "");
    EXPECT_EQ(m.emailReportKind, EmailReportKind::submission);
}

// Send refuses, without closing the window or touching its text, while the recipient or the server
// is missing; with both set, the report is mailed and the window closes with Ok.
TEST_F(EmailReportTest, SendChecksKeepTheWindowOpenThenTheReportIsMailed) {
    MainForm& m = start();
    SmtpScriptServer server;
    m.options.smtpserv.setText(server.server());
    m.options.emailsubj.setText("Halvex Report");
    auto w = filled(m);
    watch(*w);
    const std::vector<std::string> text = w->body.lines();

    // No recipient: the window stays open with its text, ready for one.
    w->BitBtn1.click();
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{"You must specify an E-Mail Address to mail this report to."});
    EXPECT_EQ(w->modalResult(), ModalResult::None);
    EXPECT_EQ(w->body.lines(), text);
    EXPECT_FALSE(w->sendAttempted());

    // No server (cleared meanwhile): the same.
    m.options.smtpserv.setText("");
    w->mailto.setText("owner@example.org");
    w->BitBtn1.click();
    EXPECT_EQ(s.ui.messages.back(), "You have not defined an SMTP Server on the Options tab of the main form.");
    EXPECT_EQ(w->modalResult(), ModalResult::None);

    m.options.smtpserv.setText(server.server());
    s.ui.messages.clear();
    w->BitBtn1.click();
    EXPECT_TRUE(s.ui.messages.empty()) << s.ui.messages.front();
    EXPECT_EQ(w->modalResult(), ModalResult::Ok);
    EXPECT_TRUE(w->sendAttempted());
    EXPECT_EQ(w->sendFailure(), "");
    // Progress goes 10, 20, 30, 100 while sending, drops to 0, then goes 40 and 100 while the
    // connection closes.
    EXPECT_EQ(status, (std::vector<std::string>{"Opening Connection", "Preparing Message", "Sending Mail", "Mail Sent",
                                                 "Closing Connection", "Connection Closed"}));
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 100, 0, 40, 100}));
    // One beep marks the successful send.
    EXPECT_EQ(s.ui.beeps, 1);
    // The third command, after HELO and MAIL, names the recipient.
    EXPECT_EQ(server.commands().at(2), "RCPT TO:<owner@example.org>");
    const std::string& mail = server.message();
    EXPECT_EQ(mail.rfind("From:     Halvex by Tolvane <reports@example.com>\r\nTo:        <owner@example.org>\r\n"
                         "Subject:  Halvex Report\r\n",
                         0),
              0u)
        << mail;
    // Four CR LF in a row: the end of the Subject line, the blank line that ends the headers, and
    // the two empty lines that open the body when there is no custom message.
    EXPECT_NE(mail.find("\r\n\r\n\r\n\r\nAcme Site Submission Report\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nSite Submissions by Acme\r\nhttp://acme.example/\r\n"), std::string::npos) << mail;
}

// The server answers RCPT with 550: its text is shown once and kept as sendFailure. The window
// still closes with Ok, and the session ends with QUIT after four commands in all, with no DATA.
TEST_F(EmailReportTest, AFailedSendIsShownOnceAndTheWindowCloses) {
    MainForm& m = start();
    SmtpScriptServer server(SmtpScriptServer::Script{.answer = [](const std::string& c) -> std::optional<std::string> {
        if (c.rfind("RCPT", 0) == 0) return "550 no such user here\r\n";
        return std::nullopt;
    }});
    m.options.smtpserv.setText(server.server());
    auto w = filled(m);
    watch(*w);
    w->mailto.setText("nobody@example.org");
    w->BitBtn1.click();
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{"550 no such user here"});
    EXPECT_EQ(w->sendFailure(), "550 no such user here");
    EXPECT_EQ(w->modalResult(), ModalResult::Ok);
    EXPECT_EQ(status, (std::vector<std::string>{"Opening Connection", "Preparing Message", "Sending Mail",
                                                 "Address Rejected", "Closing Connection", "Connection Closed"}));
    EXPECT_EQ(server.commands().size(), 4u);  // HELO, MAIL, RCPT, QUIT: nothing twice, no DATA
    EXPECT_EQ(server.message(), "");
}

TEST_F(EmailReportTest, CloseDuringASendCancelsIt) {
    MainForm& m = start();
    // An empty greeting means the server says nothing on connect, so the client keeps waiting
    // until the timer presses Close.
    SmtpScriptServer server(SmtpScriptServer::Script{.greeting = ""});
    m.options.smtpserv.setText(server.server());
    auto w = filled(m);
    watch(*w);
    w->mailto.setText("owner@example.org");
    // "Close" pressed from a nested handler while the client waits.
    Timer press(100);
    // The handler disables its own timer first, so Close is pressed once only.
    press.onTimer = [&] {
        press.setEnabled(false);
        w->BitBtn2.click();
    };
    press.setEnabled(true);
    w->BitBtn1.click();
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{"Operation has been canceled"});
    // Cancelling shows one message, ends the status on "Error Sending Mail", empties the body and
    // drops the connection.
    EXPECT_EQ(status.back(), "Error Sending Mail");
    EXPECT_TRUE(w->body.lines().empty());
    EXPECT_FALSE(w->smtp1.connected());
}

// With the server, return address, from name or subject empty, sendmail makes no attempt and shows
// no message; it only sets the label's caption and turns it red.
TEST_F(EmailReportTest, SendmailWithoutItsSettingsOnlyTurnsTheLabelRed) {
    MainForm& m = start();
    m.site.email.setText("owner@example.org");
    for (Edit* e : {&m.options.smtpserv, &m.options.fromaddr, &m.options.emailfrom, &m.options.emailsubj}) {
        SCOPED_TRACE(e->name());
        const std::string kept = e->text();
        e->setText("");
        m.submit.sitestosubmitl.setCaption("Sites to submit:");
        m.submit.sitestosubmitl.setColor(0x000000);
        // The server is a port nobody listens on: an attempt would throw.
        EXPECT_NO_THROW(m.sendmail());
        EXPECT_EQ(m.submit.sitestosubmitl.caption(), "Cannot Auto-Mail - Settings not filled in");
        EXPECT_EQ(m.submit.sitestosubmitl.color(), 0xff0000u);
        EXPECT_TRUE(s.ui.messages.empty());
        e->setText(kept);
    }
}

// A run with "E-Mail" ticked mails each site's report to the site's address;
// a failed mail ends the run with the failure's message.
TEST_F(EmailReportTest, RunMailsEachSitesReport) {
    // A real receiving server; the current directory moves to the session folder so the run's
    // reports folder is created there.
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << sink.error();
    ScopedCwd cwd(s.dir.path());
    std::filesystem::create_directories(s.dir.file("reports"));
    MainForm& m = start();
    m.options.smtpserv.setText(sink.server());
    m.options.emailcheck.setChecked(true);
    m.site.email.setText("owner@example.org");
    for (const char* site : {"http://one.example/", "http://two.example/"}) {
        m.submit.sitestosubmitcb.setText(site);
        m.submit.addbtn.click();
    }
    // A run always mails submission reports and leaves the kind at submission, whatever it was set
    // to before.
    m.emailReportKind = EmailReportKind::ranking;  // the run mails its own kind
    m.submit.submitbtn.click();
    EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        // Each of the two messages carries the envelope of the configured sender and the site's
        // address.
        EXPECT_EQ(sink.envelope(n), "MAIL FROM:reports@example.com\nRCPT TO:owner@example.org\n");
        EXPECT_NE(sink.message(n).find("\r\nAcme Site Submission Report\r\n"), std::string::npos);
    }
    EXPECT_EQ(m.emailReportKind, EmailReportKind::submission);

    // Pointed at a port nobody listens on, the mail fails, its message ends the run without
    // "Submission Complete.", and the submit and e-mail buttons are enabled again.
    m.options.smtpserv.setText("127.0.0.1:" + std::to_string(freePort()));
    s.ui.messages.clear();
    m.submit.submitbtn.click();
    EXPECT_EQ(s.ui.messages.back(), "[10061] Connection refused.");
    for (const std::string& message : s.ui.messages) EXPECT_NE(message, "Submission Complete.");
    EXPECT_TRUE(m.submit.submitbtn.enabled());
    EXPECT_TRUE(m.submit.emailbtn.enabled());
}
