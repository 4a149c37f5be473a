// Submission runs against the local engine simulator on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/net/tls_test_support.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/tls_front.h"
#include "app/about_form.h"
#include "core/net/net_test_support.h"
#include "profiles/profile_dialogs.h"
#include "submit/run_windows.h"
#include "support/cwd.h"
#include "support/session.h"

using namespace halvex;
using halvex::sim::EngineSimulator;
using halvex::test::ScopedCwd;
using halvex::test::Session;

namespace {

// Each test gets a started simulator, the session folder as its working directory and an empty
// reports/ folder.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim.start();
        cwd = std::make_unique<ScopedCwd>(s.dir.path());
        // Created at once, since an automatic report with no reports/ folder throws.
        std::filesystem::create_directories(s.dir.file("reports"));
    }
    void TearDown() override { sim.stop(); }

    // An engine whose form posts to the simulator path.
    void engine(const std::string& name, const std::string& path, const std::string& method = "POST") {
        s.dir.write("data/" + name + ".hvx", "[Fields]\r\nURL=url\r\nTITLE=title\r\n[SITE]\r\nACTION=" + sim.baseUrl() + path +
                                                 "\r\nMETHOD=" + method + "\r\nURL=http://" + name + ".example/\r\n");
        // sites.hvx is rewritten with every name so far; calling again with the same name rewrites
        // its definition and lists the name once more.
        catalogue += name + "\r\n";
        s.dir.write("data/sites.hvx", catalogue);
    }
    MainForm& start(const std::string& timeout = "5") {
        // HTTPTimeOut defaults to 5; tests pass 1 so a hanging engine times out quickly, and 30 so
        // it hangs until a button is pressed.
        s.dir.write("config/init", "HTTPTimeOut=" + timeout + "\n");
        MainForm& m = s.start();
        // Sounds are recorded by file name instead of being played.
        m.playSound = [this](const std::string& p) { sounds.push_back(std::filesystem::path(p).filename().string()); };
        return m;
    }
    // Puts the named engines on the list the run submits to.
    void select(MainForm& m, const std::vector<std::string>& names) { m.moveEngines(names); }
    // Saves the Site Data fields as a profile for the address.
    void profile(MainForm& m, const std::string& name, const std::string& address, const std::string& title) {
        m.site.url1.setText("http://");
        m.site.url2.setText(address);
        m.site.title.setText(title);
        // The save dialog is scripted to take the profile name and press OK.
        s.ui.dialogScripts["Tsitesave"] = [name](Form& f) {
            auto& d = static_cast<SiteSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.site.savedbb.click();
    }
    void addSite(MainForm& m, const std::string& url) {
        m.submit.sitestosubmitcb.setText(url);
        m.submit.addbtn.click();
    }
    // Runs action from inside the run once the simulator has seen n requests.
    void whenRequests(std::size_t n, std::function<void()> action) {
        // Replacing presser drops any earlier timer.
        presser = std::make_unique<Timer>(10);
        // The timer fires while the run waits on a request, so action runs inside the run;
        // switching the timer off first makes action run only once.
        presser->onTimer = [this, n, action] {
            if (sim.requestCount() >= n) {
                presser->setEnabled(false);
                action();
            }
        };
        presser->setEnabled(true);
    }
    void pressWhenRequests(Button& b, std::size_t n) {
        // b is captured by reference and must outlive the run.
        whenRequests(n, [&b] { b.click(); });
    }
    // The request targets, in the order the simulator received them.
    std::vector<std::string> paths() {
        std::vector<std::string> r;
        for (const auto& q : sim.requests()) r.push_back(q.target);
        return r;
    }

    Session s;
    EngineSimulator sim;
    std::unique_ptr<ScopedCwd> cwd;
    std::string catalogue;
    std::vector<std::string> sounds;
    std::unique_ptr<Timer> presser;
};

// The line the error log writes before every entry.
const std::string kSep = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";

// While it lives the process acts as an ordinary user, so that a file
// without permissions cannot be read even when the tests run as root. The
// folder is opened to that user.
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const std::string& dir) {
        // Only a root process drops anything; otherwise ok() holds as it is. For root, the folder
        // is then opened with mode 0755 so the ordinary user can reach it.
        if (geteuid() != 0) return;
        ::chmod(dir.c_str(), 0755);
        // The group id goes first, because once the user id is dropped the process may no longer
        // set its group to another user's.
        dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsOrdinaryUser() {
        if (geteuid() != 0 && ::seteuid(0) == 0 && ::setegid(0) == 0) {
        }
    }
    // True once the drop has worked, or when the process was never root.
    bool ok() const { return dropped_ || geteuid() != 0; }

private:
    bool dropped_ = false;
};

}  // namespace

TEST_F(RunFixture, TwoSitesThreeEnginesInOrderWithReportsBetweenSites) {
    engine("E1", "/ok/e1");
    engine("E2", "/found/e2");
    engine("E3", "/ok/e3", "GET");
    MainForm& m = start();
    // Writes a text report after each site.
    m.options.textcheck.setChecked(true);
    m.options.sitewavchk.setChecked(true);
    m.options.sitewav.setText(s.dir.file("site.wav"));
    // Played once per site, so two sites give two entries.
    s.dir.write("site.wav", "RIFF");
    profile(m, "one", "one.example", "First");
    profile(m, "two", "two.example", "Second");
    select(m, {"E1", "E2", "E3"});
    addSite(m, "http://one.example");
    addSite(m, "http://two.example");
    // When site 2's first request connects, site 1's report is there already.
    int reportsSeenBySite2 = -1;
    // Records only the first connection made while the tab holds the second site: 1 if the first
    // site's report exists by then, 0 if not.
    m.HTTP1.OnConnected = [&](int, const std::string&) {
        if (m.site.title.text() == "Second" && reportsSeenBySite2 < 0)
            reportsSeenBySite2 = std::filesystem::exists(s.dir.file("reports/First.txt")) ? 1 : 0;
    };
    m.submit.submitbtn.click();

    // A GET engine receives its address alone, without the site's data.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/ok/e1", "/found/e2", "/ok/e3", "/ok/e1", "/found/e2", "/ok/e3"}));
    EXPECT_EQ(sim.requests()[0].body, "url=http%3A%2F%2Fone.example&title=First&");
    EXPECT_EQ(sim.requests()[4].body, "url=http%3A%2F%2Ftwo.example&title=Second&");
    EXPECT_EQ(reportsSeenBySite2, 1);
    EXPECT_TRUE(s.dir.exists("reports/Second.txt"));
    EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");
    // /found/ counts as a success too; the lists hold the last site's results, not both sites'.
    EXPECT_EQ(m.submit.successlist.items(), (std::vector<std::string>{"E1", "E2", "E3"}));
    EXPECT_TRUE(m.submit.failedlist.items().empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"site.wav", "site.wav"}));
    // ledn2 matches the three entries of the success list.
    EXPECT_EQ(m.submit.ledn2.value(), 3);
    // When the run is over, Submit is enabled again and Cancel is disabled.
    EXPECT_TRUE(m.submit.submitbtn.enabled());
    EXPECT_FALSE(m.submit.cancelbtn.enabled());
    EXPECT_TRUE(m.submit.textbtn.enabled());
    EXPECT_EQ(m.submit.statusl.caption(), "Complete");
    // Both profiles carry the date of the run; the window shows the last site.
    EXPECT_NE(s.dir.read("sites/hvxprofiles.hvx").find("LASTRUN=Last Submission: "), std::string::npos);
    EXPECT_EQ(m.site.title.text(), "Second");
}

TEST_F(RunFixture, FailuresTimeOutsAndALowerCaseMethod) {
    engine("Broken", "/notfound/add");
    engine("Hanging", "/hang/add");
    engine("Lazy", "/ok/lazy", "post");
    engine("Refusing", "/ok/x");
    // The refusing engine points at a port nothing listens on.
    s.dir.write("data/Refusing.hvx", "[SITE]\r\nACTION=http://127.0.0.1:" + std::to_string(EngineSimulator::unusedPort()) +
                                         "/add\r\nMETHOD=POST\r\nURL=http://refusing.example/\r\n");
    // A time-out of 1, so Hanging is timed out soon.
    MainForm& m = start("1");
    // Clearing creates the log, so failures are written to it.
    m.options.clearlogbtn.click();
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Broken", "Hanging", "Lazy", "Refusing"});
    addSite(m, "http://mine.example");
    m.submit.submitbtn.click();

    EXPECT_EQ(m.submit.successlist.items(), (std::vector<std::string>{"Lazy"}));
    // A refused connection lists the bare name; a time-out lists the name after Timed Out:.
    EXPECT_EQ(m.submit.failedlist.items(), (std::vector<std::string>{"Broken", "Timed Out: Hanging", "Refusing"}));
    // Only Broken and Hanging reached the simulator, because Refusing's port is elsewhere.
    EXPECT_EQ(sim.requestCount(), 2u);  // the lower-case method sent nothing
    const std::string log = s.dir.read("error.log");
    // Compares the log up to Refusing's entry, whose text is checked only in part below.
    EXPECT_EQ(log.substr(0, log.find("Error   : 10061")),
              "Halvex Error Log...\r\n" + kSep + "Error   : 151: 404 Not Found Site Name: Broken\r\n" +
                  "URL     : http://Broken.example/\r\nMethod  : POST\r\nAction  : " + sim.baseUrl() + "/notfound/add\r\n" +
                  kSep + "Engine Timed Out: Hanging\r\n" + kSep);
    EXPECT_NE(log.find("Error   : 10061: Interrupted. Site Name: Refusing\r\n"), std::string::npos);
    EXPECT_EQ(m.submit.ledn3.value(), 3);
    EXPECT_EQ(m.submit.ledn5.value(), 3);
}

// The log is never cleared here, so no error.log exists and none is created.
TEST_F(RunFixture, WithoutALogFailuresLeaveNoFile) {
    engine("Broken", "/error/add");
    MainForm& m = start();
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Broken"});
    addSite(m, "http://mine.example");
    m.submit.submitbtn.click();
    EXPECT_EQ(m.submit.failedlist.items(), (std::vector<std::string>{"Broken"}));
    EXPECT_FALSE(s.dir.exists("error.log"));
}

TEST_F(RunFixture, SkipTheThirdOfFive) {
    for (const char* e : {"A", "B", "D", "E"}) engine(e, std::string("/ok/") + e);
    engine("C", "/hang/c");
    // A long time-out keeps C hanging until Skip is pressed.
    MainForm& m = start("30");
    m.options.clearlogbtn.click();
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"A", "B", "C", "D", "E"});
    addSite(m, "http://mine.example");
    // Skip is pressed once the simulator has seen A, B and C, while C's request hangs.
    pressWhenRequests(m.submit.skipbtn, 3);
    m.submit.submitbtn.click();
    // D and E still run after the skip.
    EXPECT_EQ(m.submit.successlist.items(), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_EQ(m.submit.failedlist.items(), (std::vector<std::string>{"Skipped: C"}));
    EXPECT_NE(s.dir.read("error.log").find("User Skipped Engine: C\r\n"), std::string::npos);
    EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");
}

TEST_F(RunFixture, CancelInTheSecondEngineOfTheFirstSite) {
    engine("First", "/ok/1");
    engine("Second", "/hang/2");
    engine("Third", "/ok/3");
    // A time-out of 30 keeps Second hanging until Cancel is pressed.
    MainForm& m = start("30");
    m.options.clearlogbtn.click();
    m.options.textcheck.setChecked(true);
    m.site.url2.setText("mine.example");
    m.site.title.setText("Mine");
    m.url2Exit();
    select(m, {"First", "Second", "Third"});
    addSite(m, "http://a.example");
    addSite(m, "http://b.example");
    // Cancel is pressed while Second, the second request, hangs.
    pressWhenRequests(m.submit.cancelbtn, 2);
    m.submit.submitbtn.click();
    // Neither Third nor the second site is ever sent.
    EXPECT_EQ(sim.requestCount(), 2u);
    EXPECT_EQ(m.submit.successlist.items(), (std::vector<std::string>{"First"}));
    EXPECT_TRUE(m.submit.failedlist.items().empty());
    EXPECT_EQ(m.submit.statusl.caption(), "Cancelled");
    EXPECT_EQ(s.ui.messages.back(), "Current submission run is being cancelled.  This may take a moment.");
    // A cancelled run writes no text report, even though the option is on.
    EXPECT_FALSE(s.dir.exists("reports/Mine.txt"));
    const std::string log = s.dir.read("error.log");
    // 29 characters is the length of User Skipped Engine: Second with its CR LF, so the cancelled
    // engine is logged as skipped, in the last entry.
    EXPECT_EQ(log.substr(log.size() - 29), "User Skipped Engine: Second\r\n");
    // ListBox3 keeps Third, the engine the cancel kept from running.
    EXPECT_EQ(m.submit.ListBox3.items(), (std::vector<std::string>{"Third"}));
    EXPECT_TRUE(m.submit.submitbtn.enabled());
}

TEST_F(RunFixture, ATimeOutDuringAPauseEndsTheEngineAsTimedOut) {
    engine("Slow", "/slow/3000/add");
    MainForm& m = start("1");
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Slow"});
    addSite(m, "http://mine.example");
    std::string statusWhilePaused;
    // Runs while the pause dialog is open: it records the status shown, then sleeps and resumes.
    s.ui.dialogScripts["TPause"] = [&](Form& f) {
        statusWhilePaused = m.submit.statusl.caption();
        EventPump::instance().sleepFor(1500);  // longer than the time-out
        static_cast<PauseForm&>(f).resumebtn.click();
    };
    // Pause is pressed once Slow's request has gone out, while the /slow/ path holds back its
    // answer.
    pressWhenRequests(m.submit.pausebtn, 1);
    m.submit.submitbtn.click();
    EXPECT_EQ(statusWhilePaused, "Paused");
    // The time-out that ran out during the pause ends the engine as timed out.
    EXPECT_EQ(m.submit.failedlist.items(), (std::vector<std::string>{"Timed Out: Slow"}));
}

TEST_F(RunFixture, NoEngineSelectedStillWalksTheSites) {
    MainForm& m = start();
    // Writes an HTML report after each site.
    m.options.htmlcheck.setChecked(true);
    profile(m, "p", "p.example", "Only");
    addSite(m, "http://p.example");
    m.submit.submitbtn.click();
    EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");
    EXPECT_TRUE(s.dir.exists("reports/Only.htm"));
    // The report shows a success count of 0, with its heading letters spaced out.
    EXPECT_NE(s.dir.read("reports/Only.htm").find("0     s u c c e s s f u l"), std::string::npos);
    EXPECT_NE(s.dir.read("sites/hvxprofiles.hvx").find("LASTRUN="), std::string::npos);
}

TEST_F(RunFixture, RefusalsBeforeARun) {
    engine("Ghost", "/ok/g");
    MainForm& m = start();
    // No site is queued, so the run refuses.
    m.submit.submitbtn.click();
    EXPECT_EQ(s.ui.messages.back(),
              "You don't have any websites listed in the Sites To Submit Box.  Select a saved site to submit and try "
              "again.");
    // Ghost stays in the catalogue, but its definition is removed.
    std::filesystem::remove(s.dir.file("data/Ghost.hvx"));
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Ghost"});
    addSite(m, "http://mine.example");
    m.submit.submitbtn.click();
    // The missing file stops the run before any request, and Submit is enabled again.
    EXPECT_EQ(s.ui.messages.back(), "Data file for Ghost missing.");
    EXPECT_TRUE(m.submit.submitbtn.enabled());
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(RunFixture, CancelWhileThePauseWindowIsOpen) {
    engine("Slow", "/slow/2000/add");
    engine("Next", "/ok/next");
    MainForm& m = start("30");
    m.site.url2.setText("mine.example");
    m.url2Exit();
    // Next runs first, so two requests mean Slow's request is in flight.
    select(m, {"Next", "Slow"});
    addSite(m, "http://mine.example");
    // Cancel is pressed from inside the pause dialog, then Resume.
    s.ui.dialogScripts["TPause"] = [&](Form& f) {
        m.submit.cancelbtn.click();
        static_cast<PauseForm&>(f).resumebtn.click();
    };
    pressWhenRequests(m.submit.pausebtn, 2);
    m.submit.submitbtn.click();
    EXPECT_EQ(m.submit.statusl.caption(), "Cancelled");
    EXPECT_EQ(m.submit.successlist.items(), (std::vector<std::string>{"Next"}));
    // Slow, cut off by the cancel, is neither a success nor a failure.
    EXPECT_TRUE(m.submit.failedlist.items().empty());
    EXPECT_TRUE(m.submit.submitbtn.enabled());
}

TEST_F(RunFixture, TheResponseViewerShowsEachAnswer) {
    engine("Taker", "/ok/add");
    MainForm& m = start();
    // After the About box's debugb is clicked, the main form has a response viewer.
    s.ui.dialogScripts["TAboutBox"] = [](Form& f) {
        static_cast<AboutForm&>(f).debugb.click();
        static_cast<AboutForm&>(f).OKButton.click();
    };
    m.About1.click();
    ASSERT_NE(m.responseViewer(), nullptr);
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Taker"});
    addSite(m, "http://mine.example");
    m.submit.submitbtn.click();
    // The viewer takes the engine's name as its caption and shows the answer saved to temp.htm.
    EXPECT_EQ(m.responseViewer()->caption(), "Taker");
    EXPECT_EQ(m.responseViewer()->WebBrowser1.url(), "file://" + s.dir.file("temp.htm"));  // three slashes in all
    EXPECT_NE(s.dir.read("temp.htm").find("<html"), std::string::npos);
    // Its text box is empty again once the run is over.
    EXPECT_TRUE(m.responseViewer()->Memo1.lines().empty());
}

TEST_F(RunFixture, ClosingTheWindowStopsARun) {
    engine("Hanging", "/hang/h");
    engine("Later", "/ok/later");
    MainForm& m = start("30");
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Hanging", "Later"});
    addSite(m, "http://mine.example");
    // stopRunForClose is called from inside the run while Hanging's request hangs.
    whenRequests(1, [&] { m.stopRunForClose(); });
    m.submit.submitbtn.click();
    EXPECT_EQ(sim.requestCount(), 1u);  // "Later" was never sent
    EXPECT_EQ(m.submit.statusl.caption(), "Cancelled");
    // The run is over, not just marked cancelled.
    EXPECT_FALSE(m.run.running);
}

// https:// engines run as http:// ones do, time-out included; an engine whose
// certificate fails is a failure that never received the request.
TEST_F(RunFixture, HttpAndHttpsEnginesInOneRun) {
    halvex::test::TempDir ca;
    // makeTestCa returns an empty string when it has written the certificates.
    ASSERT_EQ(halvex::test::makeTestCa(ca.path()), "");
    // Two TLS fronts for the same simulator: one with a certificate from the test CA, one
    // self-signed.
    halvex::sim::TlsFront secure, untrusted;
    secure.start(sim.port(), ca.file("valid.pem"), ca.file("valid.key"));
    untrusted.start(sim.port(), ca.file("selfsigned.pem"), ca.file("selfsigned.key"));
    engine("Plain", "/ok/plain");
    auto secureEngine = [&](const std::string& name, const std::string& action) {
        // Adding the engine first puts its name in the catalogue; its definition is then replaced
        // with an https action that posts only the url field.
        engine(name, "/unused");
        s.dir.write("data/" + name + ".hvx", "[Fields]\r\nURL=url\r\n[SITE]\r\nACTION=" + action +
                                                 "\r\nMETHOD=POST\r\nURL=https://" + name + ".example/\r\n");
    };
    secureEngine("Secure", secure.baseUrl() + "/ok/secure");
    secureEngine("Moved", secure.baseUrl() + "/found/moved");
    secureEngine("Broken", secure.baseUrl() + "/notfound/broken");
    secureEngine("Hanging", secure.baseUrl() + "/hang/hanging");
    secureEngine("Untrusted", untrusted.baseUrl() + "/ok/untrusted");
    MainForm& m = start("1");
    // The test CA is given as the trusted authority, so only the self-signed front fails.
    m.options.cafile.setText(ca.file("ca.pem"));
    m.options.clearlogbtn.click();
    m.site.url1.setText("https://");
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Plain", "Secure", "Moved", "Broken", "Hanging", "Untrusted"});
    addSite(m, "https://mine.example");
    m.submit.submitbtn.click();

    // Both lists and the requests follow name order, not the order given to select: Broken,
    // Hanging, Moved, Plain, Secure, then Untrusted.
    EXPECT_EQ(m.submit.successlist.items(), (std::vector<std::string>{"Moved", "Plain", "Secure"}));
    EXPECT_EQ(m.submit.failedlist.items(), (std::vector<std::string>{"Broken", "Timed Out: Hanging", "Untrusted"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"/notfound/broken", "/hang/hanging", "/found/moved", "/ok/plain",
                                                 "/ok/secure"}));
    // Secure's body holds only url, with the https address percent-encoded.
    EXPECT_EQ(sim.requests()[4].body, "url=https%3A%2F%2Fmine.example&");
    const std::string log = s.dir.read("error.log");
    EXPECT_NE(log.find("Error   : 161: The certificate of 127.0.0.1 is not trusted (self-signed certificate). "
                       "Site Name: Untrusted\r\nURL     : https://Untrusted.example/\r\nMethod  : POST\r\n"
                       "Action  : " + untrusted.baseUrl() + "/ok/untrusted\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");
}

TEST_F(RunFixture, AProfileThatCannotBeLoadedEndsTheRunBeforeAnyRequest) {
    engine("E1", "/ok/e1");
    MainForm& m = start();
    profile(m, "one", "one.example", "First");
    profile(m, "two", "two.example", "Second");  // the Site Data tab holds the second site
    select(m, {"E1"});
    addSite(m, "http://one.example");
    // The profile store is made unreadable; to root that would not stop reading, hence the
    // ordinary user below.
    ASSERT_EQ(::chmod(s.dir.file("sites/hvxprofiles.hvx").c_str(), 0), 0);
    {
        // The block ends the ordinary user before the checks below.
        AsOrdinaryUser user(s.dir.path());
        ASSERT_TRUE(user.ok());
        m.submit.submitbtn.click();
    }
    // The second site's data went nowhere: no request, the run over.
    EXPECT_EQ(sim.requestCount(), 0u);
    // The run's own message; the history, which this user cannot write
    // either, says so after it.
    ASSERT_GE(s.ui.messages.size(), 2u);
    // The failed load gives File access denied, and the history message follows it.
    EXPECT_EQ(s.ui.messages[s.ui.messages.size() - 2], "File access denied");
    EXPECT_EQ(s.ui.messages.back().rfind("This submission run was not recorded in the history: ", 0), 0u)
        << s.ui.messages.back();
    EXPECT_TRUE(m.submit.submitbtn.enabled());
    EXPECT_FALSE(m.submit.cancelbtn.enabled());
    EXPECT_FALSE(m.run.running);
}

TEST_F(RunFixture, TheStatusAndCountersTheRunLeaves) {
    struct Case {
        const char* name;
        const char* firstPath;
        const char* secondPath;  // nullptr: the second engine's definition is missing
        const char* status;
        bool blinking;
        int enginesToSubmit;  // ledn1
    } cases[] = {
        {"LastEngineFailedCompleteBlinksOn", "/ok/a", "/notfound/b", "Complete", true, 0},
        {"LastEnginePostedCompleteIsSteady", "/notfound/a", "/ok/b", "Complete", false, 0},
        {"AnEarlyEndingLeavesTheLabelAsItWas", "/notfound/a", nullptr, "Site Failed", true, 1},
    };
    // All cases share one session and one queued site.
    MainForm& m = start();
    m.site.url2.setText("mine.example");
    m.url2Exit();
    addSite(m, "http://mine.example");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass rewrites A and B and adds their names to the catalogue again.
        engine("A", c.firstPath);
        engine("B", c.secondPath ? c.secondPath : "/ok/b");
        // A missing definition for B ends the run early.
        if (!c.secondPath) std::filesystem::remove(s.dir.file("data/B.hvx"));
        m.engines.Button3.click();
        select(m, {"A", "B"});
        m.submit.submitbtn.click();
        EXPECT_EQ(m.submit.statusl.caption(), c.status);
        EXPECT_EQ(m.submit.statusl.blinking(), c.blinking);
        // ledn1 keeps 1 when B was never reached, and 0 after a complete run.
        EXPECT_EQ(m.submit.ledn1.value(), c.enginesToSubmit);
        EXPECT_TRUE(m.submit.submitbtn.enabled());
    }
}

TEST_F(RunFixture, TheResponseViewerKeepsThePagesOwnLineBreaks) {
    // The page mixes LF, CR LF, a tab and a lone CR.
    const std::string page =
        "<html><body><pre>one\n  two\r\n\tthree</pre>\n"
        "<script>// a comment\nvar shown = 1;\r</script></body></html>\n";
    // ScriptedServer answers with this fixed response.
    test::ScriptedServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page);
    s.dir.write("data/Taker.hvx", "[SITE]\r\nACTION=http://127.0.0.1:" + std::to_string(server.port()) +
                                      "/add\r\nMETHOD=POST\r\n");
    MainForm& m = start();
    s.ui.dialogScripts["TAboutBox"] = [](Form& f) {
        static_cast<AboutForm&>(f).debugb.click();
        static_cast<AboutForm&>(f).OKButton.click();
    };
    m.About1.click();
    ASSERT_NE(m.responseViewer(), nullptr);
    std::vector<std::string> shown;
    // Keeps the last non-empty text the memo held, since the run empties the memo at the end.
    m.responseViewer()->Memo1.onChange = [&] {
        if (!m.responseViewer()->Memo1.lines().empty()) shown = m.responseViewer()->Memo1.lines();
    };
    m.site.url2.setText("mine.example");
    m.url2Exit();
    select(m, {"Taker"});
    addSite(m, "http://mine.example");
    m.submit.submitbtn.click();
    // The piece is one line of the text box; its own breaks stay breaks.
    EXPECT_EQ(s.dir.read("temp.htm"), page + "\r\n");
    // The lines split at LF, at CR LF and at the lone CR, and the final LF leaves an empty last
    // line; one, two and three come out as three lines.
    EXPECT_EQ(shown, (std::vector<std::string>{"<html><body><pre>one", "  two", "\tthree</pre>", "<script>// a comment",
                                               "var shown = 1;", "</script></body></html>", ""}));
    EXPECT_TRUE(m.responseViewer()->Memo1.lines().empty());
}
