// What a rank check and a submission run on the headless main window leave
// in the history, against the engine simulator on 127.0.0.1; and that a
// history that cannot be written changes nothing of either.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>

#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "history/history_db.h"
#include "support/cwd.h"
#include "support/ordinary_user.h"
#include "support/session.h"

using namespace halvex;
using halvex::sim::Behaviour;
using halvex::sim::EngineSimulator;
using halvex::test::OrdinaryUser;
using halvex::test::ScopedCwd;
using halvex::test::Session;

namespace {

// Starts the engine simulator before each test and stops it after. start points every result
// engine at the simulator's port under [Rank] and sets the HTTP time-out before starting the
// session.
class HistoryRecordingTest : public ::testing::Test {
protected:
    void SetUp() override { sim.start(); }
    void TearDown() override { sim.stop(); }

    // The default of "5" seconds applies unless a test passes its own value; the run test passes
    // "1" so that hanging engines time out quickly.
    MainForm& start(const std::string& timeout = "5") {
        std::string hosts = "[Rank]\r\n";
        for (const char* k : sim::kResultEngines) hosts += std::string(k) + "=127.0.0.1:" + std::to_string(sim.port()) + "\r\n";
        s.dir.write("data/hosts.hvx", hosts);
        s.dir.write("config/init", "HTTPTimeOut=" + timeout + "\n");
        return s.start();
    }
    // Replaces one entry of the engine's default results, counted from 1: position 30 writes index
    // 29.
    void place(const char* engine, int position, const std::string& address) {
        auto list = sim::defaultResults(engine);
        list[static_cast<std::size_t>(position - 1)] = address;
        sim.setResults(engine, list);
    }
    // Unchecks every rank engine first, so only the listed ones run. The phrase "web tools" is
    // recorded as "web+tools", as the checks below expect.
    static void rank(MainForm& m, std::vector<int> engines, const std::string& depth) {
        for (int i = 0; i < kRankEngines; ++i) m.ranking.check(i).setChecked(false);
        for (int e : engines) m.ranking.check(e).setChecked(true);
        m.ranking.sitetorankedit.setText("mysite.example");
        m.ranking.keyphraseedit.setText("web tools");
        m.ranking.depthedit.setText(depth);
        m.ranking.rankbtn.click();
    }
    std::string file() const { return s.dir.file("history.db"); }

    // Each test gets a fresh session and simulator, since the fixture is constructed anew for
    // every test.
    Session s;
    EngineSimulator sim;
};

}  // namespace

TEST_F(HistoryRecordingTest, EachEnginesOutcomeIsRecordedWhileTheTabShowsWhatItAlwaysShowed) {
    MainForm& m = start();
    // The address sits at position 30, which the check records as found on its second page (pages
    // 2).
    place("is", 30, "http://www.MySite.example/");                              // second page
    // An empty result list produces a not-found outcome whose detail is the same text the tab
    // shows as its caption.
    sim.setResults("yh", {});                                                   // redirects
    // Ten plain answers that never hold a result entry are recorded as blocked after 10 pages, and
    // that page is kept.
    sim.queueAnswers("av", std::vector<Behaviour>(10, Behaviour::Ok));          // never a result entry
    // Three errors in a row are recorded as an error with the HTTP status as its detail. The kept
    // page holds the simulator's server text.
    sim.queueAnswers("aol", {Behaviour::Error, Behaviour::Error, Behaviour::Error});  // fails every time
    sim.queueAnswers("hb", {Behaviour::ResultPage, Behaviour::Ok});             // the results run out
    rank(m, {kInfoSeek, kYahoo, kAltaVista, kAolNetFind, kLycos, kHotBot}, "100");
    ASSERT_TRUE(m.rankcheck.completed());
    EXPECT_TRUE(s.ui.messages.empty()) << s.ui.messages.front();

    struct Row {
        const char* engine;
        RankOutcome outcome;
        int position;
        int pages;
        const char* detail;
        const char* pageHolds;  // nullptr: no page kept
        const char* caption;    // what the tab shows, as without a history
    } expected[] = {
        {"is", RankOutcome::Found, 30, 2, "", nullptr, "Checked InfoSeek"},
        {"yh", RankOutcome::NotFound, 0, 0, "No Match - See Alta Vista", nullptr, "No Match - See Alta Vista"},
        {"av", RankOutcome::Blocked, 0, 10, "", "Your site has been received.", "Checked Alta Vista"},
        {"aol", RankOutcome::Error, 0, 0, "151: 500 Internal Server Error", "Halvex-Engine-Simulator/1.0",
         "Unable to rank - Try Later"},
        {"ly", RankOutcome::NotFound, 0, 2, "", nullptr, "Checked Lycos"},
        {"hb", RankOutcome::NotFound, 0, 2, "", nullptr, "Checked Hot Bot"},
    };
    HistoryDb db(file());
    const std::vector<CheckRow> rows = db.checks({});
    // Rows are compared with the expected table by index, in the order the engines were checked.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& want = expected[i];
        const CheckRow& got = rows[i];
        SCOPED_TRACE(want.engine);
        EXPECT_EQ(got.engine, want.engine);
        EXPECT_EQ(got.site, "mysite.example");
        EXPECT_EQ(got.phrase, "web+tools");
        EXPECT_EQ(got.depth, 100);
        EXPECT_EQ(got.outcome, want.outcome);
        EXPECT_EQ(got.position, want.position);
        EXPECT_EQ(got.pages, want.pages);
        EXPECT_EQ(got.detail, want.detail);
        EXPECT_EQ(got.pageKept, want.pageHolds != nullptr);
        if (want.pageHolds) EXPECT_NE(db.keptPage(got.checkId, got.engine)->find(want.pageHolds), std::string::npos);
        // The tab's caption and panel value must match what the program showed before histories
        // existed; the panel holds the position, or 0 when the address was not found.
        const int e = rankEngineByKey(want.engine);
        EXPECT_EQ(m.ranking.check(e).caption(), want.caption);
        EXPECT_EQ(m.ranking.panel(e).value(), want.position);
    }
}

TEST_F(HistoryRecordingTest, AHistoryThatCannotBeWrittenLeavesTheCheckAsItWasAndSaysSoOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> spoil;
        bool asOrdinaryUser;
        const char* reason;
    } cases[] = {
        {"random bytes",
         [](const std::string& f) {
             // A fixed seed makes the garbage bytes identical on every run.
             std::mt19937 random(13);
             std::string bytes(8192, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             std::ofstream(f, std::ios::binary) << bytes;
         },
         false, "file is not a database"},
        {"read-only",
         [](const std::string& f) {
             { HistoryDb db(f); }
             ::chmod(f.c_str(), 0444);
         },
         true, "readonly database"},
        {"locked by another program past the time-out", nullptr, false, "database is locked"},
    };
    // The simulator is shared by all cases, so the placement is made once; each case builds its
    // own Session.
    place("is", 7, "http://mysite.example/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        // The hosts file is written by hand because the fixture's start prepares s and not this
        // session. No config/init is written here.
        std::string hosts = "[Rank]\r\n";
        for (const char* k : sim::kResultEngines) hosts += std::string(k) + "=127.0.0.1:" + std::to_string(sim.port()) + "\r\n";
        session.dir.write("data/hosts.hvx", hosts);
        const std::string f = session.dir.file("history.db");
        sqlite3* holder = nullptr;
        if (c.spoil) {
            c.spoil(f);
        } else {
            { HistoryDb db(f); }
            // A separate connection opens an exclusive transaction and holds the lock for the
            // whole check, so recording waits past its time-out and fails with "database is
            // locked".
            ASSERT_EQ(sqlite3_open(f.c_str(), &holder), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // The content is captured after spoiling, so the comparison at the end checks only what
        // the rank check itself did.
        const std::string before = session.dir.read("history.db");
        MainForm& m = session.start();
        {
            std::unique_ptr<OrdinaryUser> user;
            if (c.asOrdinaryUser) {
                user = std::make_unique<OrdinaryUser>(session.dir.path());
                // GTEST_SKIP returns from the test itself, so any cases after this one are not run
                // either.
                if (!user->ok()) GTEST_SKIP() << "cannot act as an ordinary user";
            }
            // Only the rank check runs as the ordinary user, because the user object is destroyed
            // at the end of the block.
            rank(m, {kInfoSeek, kLycos}, "25");
        }
        EXPECT_TRUE(m.rankcheck.completed());
        EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 7);
        EXPECT_EQ(m.ranking.check(kInfoSeek).caption(), "Checked InfoSeek");
        EXPECT_EQ(m.ranking.check(kLycos).caption(), "Checked Lycos");
        // Exactly one message must appear for the whole check, although two engines were checked.
        ASSERT_EQ(session.ui.messages.size(), 1u);
        EXPECT_EQ(session.ui.messages[0].rfind("This rank check was not recorded in the history: " + f + ": ", 0), 0u)
            << session.ui.messages[0];
        EXPECT_NE(session.ui.messages[0].find(c.reason), std::string::npos) << session.ui.messages[0];
        // The locked case ends its transaction to release the file. The other two cases must leave
        // the file byte for byte as it was.
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        } else {
            EXPECT_EQ(session.dir.read("history.db"), before);
        }
    }
}

TEST_F(HistoryRecordingTest, EachEngineOfARunIsRecordedAsTheRunListedIt) {
    ScopedCwd cwd(s.dir.path());
    std::string catalogue;
    // Writes an engine definition whose ACTION points at a simulator path, then rewrites sites.hvx
    // with the catalogue so far. The first part of the path (ok, found, notfound, hang) sets how
    // the simulator answers.
    auto engine = [&](const std::string& name, const std::string& path) {
        s.dir.write("data/" + name + ".hvx", "[Fields]\r\nURL=url\r\n[SITE]\r\nACTION=" + sim.baseUrl() + path +
                                                 "\r\nMETHOD=POST\r\nURL=http://" + name + ".example/\r\n");
        catalogue += name + "\r\n";
        s.dir.write("data/sites.hvx", catalogue);
    };
    engine("Fine", "/ok/a");
    engine("Moved", "/found/b");
    engine("Missing", "/notfound/c");
    engine("Hanging", "/hang/d");
    engine("Skipped", "/hang/e");
    engine("Zlast", "/ok/f");
    // A one-second time-out lets Hanging time out quickly instead of holding the run.
    MainForm& m = start("1");
    m.site.url1.setText("http://");
    m.site.url2.setText("www.mysite.example/");
    m.recomputeUrl();
    m.submit.sitestosubmitcb.setText("http://www.mysite.example/");
    m.submit.addbtn.click();
    m.moveEngines({"Fine", "Moved", "Missing", "Hanging", "Skipped", "Zlast"});
    // The engines go in the order of their list: Fine, Hanging, Missing,
    // Moved, Skipped, Zlast. Skip the fifth once its request is in; the
    // second run is cancelled during its second engine.
    Timer presser(10);
    // toPress and after are captured by reference, so the same timer serves both runs with a new
    // target and threshold. It disables itself before clicking, so it presses only once per run.
    Button* toPress = &m.submit.skipbtn;
    std::size_t after = 5;
    presser.onTimer = [&] {
        if (sim.requestCount() < after) return;
        presser.setEnabled(false);
        toPress->click();
    };
    presser.setEnabled(true);
    m.submit.submitbtn.click();
    // Clearing the request count makes the threshold of 2 count from the second run: Fine's
    // request, then Hanging's, and the cancel lands during Hanging.
    sim.clearRequests();
    toPress = &m.submit.cancelbtn;
    after = 2;
    presser.setEnabled(true);
    m.submit.submitbtn.click();

    HistoryDb db(file());
    struct Row {
        std::int64_t run;
        const char* engine;
        SubmitOutcome outcome;
        const char* detail;
    } expected[] = {
        {1, "Fine", SubmitOutcome::Submitted, ""},
        {1, "Hanging", SubmitOutcome::TimedOut, ""},
        {1, "Missing", SubmitOutcome::Failed, "151: 404 Not Found"},
        {1, "Moved", SubmitOutcome::Submitted, ""},  // a 302 counts as submitted
        {1, "Skipped", SubmitOutcome::Skipped, ""},
        {1, "Zlast", SubmitOutcome::Submitted, ""},
        {2, "Fine", SubmitOutcome::Submitted, ""},
        {2, "Hanging", SubmitOutcome::Cancelled, ""},
    };
    // Submissions come back in run order, and within a run in the order the engines were sent.
    const std::vector<SubmissionRow> rows = db.submissions({});
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].engine);
        EXPECT_EQ(rows[i].runId, expected[i].run);
        EXPECT_EQ(rows[i].site, "http://www.mysite.example/");
        EXPECT_EQ(rows[i].engine, expected[i].engine);
        EXPECT_EQ(rows[i].outcome, expected[i].outcome);
        EXPECT_EQ(rows[i].detail, expected[i].detail);
    }
    const std::vector<RunRow> runs = db.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].ending, "complete");
    EXPECT_EQ(runs[1].ending, "cancelled");
    // A cancelled run still records the time it ended.
    EXPECT_TRUE(runs[1].ended.has_value());
}
