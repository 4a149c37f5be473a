// The rank check on the headless main window, against the engine simulator
// (and scripted servers) on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "core/net/tls_test_support.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "engine_sim/tls_front.h"
#include "support/session.h"

using namespace halvex;
using halvex::sim::Behaviour;
using halvex::sim::EngineSimulator;
using halvex::test::Session;

namespace {

using PerEngine = std::array<int, kRankEngines>;

class RankCheckTest : public ::testing::Test {
protected:
    void SetUp() override { sim.start(); }
    void TearDown() override { sim.stop(); }

    // Every engine searched at the simulator, unless a port is given for it.
    MainForm& start(const std::string& timeout = "5", int engine = -1, std::uint16_t port = 0) {
        std::string hosts = "[Rank]\r\n";
        for (int i = 0; i < kRankEngines; ++i)
            hosts += std::string(rankEngines()[i].key) + "=127.0.0.1:" + std::to_string(i == engine ? port : sim.port()) +
                     "\r\n";
        s.dir.write("data/hosts.hvx", hosts);
        s.dir.write("config/init", "HTTPTimeOut=" + timeout + "\n");
        return s.start();
    }
    // Ticks just these engines.
    static void only(MainForm& m, std::vector<int> engines) {
        for (int i = 0; i < kRankEngines; ++i) m.ranking.check(i).setChecked(false);
        for (int e : engines) m.ranking.check(e).setChecked(true);
    }
    static void rank(MainForm& m, const std::string& site, const std::string& depth, const std::string& phrase = "halvex demo") {
        m.ranking.sitetorankedit.setText(site);
        m.ranking.depthedit.setText(depth);
        m.ranking.keyphraseedit.setText(phrase);
        m.ranking.rankbtn.click();
    }
    // The first result each request of the engine asked for, in order.
    std::vector<int> starts(int engine) {
        std::vector<int> r;
        for (const auto& q : sim.requests())
            if (q.engine == rankEngines()[engine].key) r.push_back(sim::resultRequestOf(q.target)->start);
        return r;
    }
    std::vector<std::string> targets(int engine) {
        std::vector<std::string> r;
        for (const auto& q : sim.requests())
            if (q.engine == rankEngines()[engine].key) r.push_back(q.target);
        return r;
    }
    // The engine's results with the address at the 1-based position.
    void place(int engine, int position, const std::string& address) {
        auto list = sim::defaultResults(rankEngines()[engine].key);
        list[static_cast<std::size_t>(position - 1)] = address;
        sim.setResults(rankEngines()[engine].key, list);
    }

    Session s;
    EngineSimulator sim;
};

TEST_F(RankCheckTest, TheDepthDecidesHowManyPagesEachEngineFetches) {
    MainForm& m = start();
    struct Case {
        const char* depth;
        const char* site;
        PerEngine pages;  // is yh av aol ly ex hb wc
    } cases[] = {
        {"50", "absent.example", {2, 1, 5, 1, 1, 1, 1, 1}},
        {"60", "absent.example", {3, 2, 6, 2, 2, 2, 2, 2}},
        {"0", "absent.example", {0, 0, 0, 1, 0, 1, 1, 0}},
        {"-5", "absent.example", {0, 0, 0, 1, 0, 1, 1, 0}},
        {"abc", "absent.example", {4, 2, 10, 2, 2, 2, 2, 2}},
        {"99999", "absent.example", {20, 10, 50, 10, 10, 10, 10, 10}},
        {"50", "", {2, 1, 5, 1, 1, 1, 1, 1}},  // an empty site is looked for down to the depth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("depth \"") + c.depth + "\", site \"" + c.site + "\"");
        sim.clearRequests();
        rank(m, c.site, c.depth);
        EXPECT_TRUE(m.rankcheck.completed());
        for (int e = 0; e < kRankEngines; ++e) {
            SCOPED_TRACE(rankEngines()[e].key);
            // Pages at offsets 0, page size, 2 x page size, ...
            std::vector<int> expected;
            for (int p = 0; p < c.pages[e]; ++p) expected.push_back(p * rankEngines()[e].pageSize);
            EXPECT_EQ(starts(e), expected);
            EXPECT_EQ(m.ranking.panel(e).value(), 0);
            EXPECT_EQ(m.ranking.check(e).caption(), rankEngines()[e].checked);
            EXPECT_FALSE(m.ranking.lamp(e).lit());
        }
    }
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST_F(RankCheckTest, ThePositionCountsTheEntriesOfEarlierPages) {
    MainForm& m = start();
    struct Row {
        int position;  // where the simulator lists the site
        int panel;     // what the check shows at depth 100
        int pages;     // pages fetched: the check ends at the find
    } rows[kRankEngines] = {
        {7, 7, 1},     // InfoSeek, first page
        {53, 53, 2},   // Yahoo: third entry of the second page
        {23, 23, 3},   // Alta Vista, pages of ten
        {53, 53, 2},   // AOL NetFind
        {120, 0, 2},   // Lycos: deeper than the depth
        {3, 3, 1},     // Excite
        {100, 100, 2}, // HotBot: last entry within the depth
        {51, 51, 2},   // WebCrawler
    };
    for (int e = 0; e < kRankEngines; ++e) place(e, rows[e].position, "http://WWW.MySite.Example/home.html");
    rank(m, "mysite.EXAMPLE", "100");
    for (int e = 0; e < kRankEngines; ++e) {
        SCOPED_TRACE(rankEngines()[e].key);
        EXPECT_EQ(m.ranking.panel(e).value(), rows[e].panel);
        EXPECT_EQ(static_cast<int>(starts(e).size()), rows[e].pages);
        EXPECT_EQ(m.ranking.check(e).caption(), rankEngines()[e].checked);
    }
    // The page box holds the last page fetched, Web Crawler's second: the
    // headers' values a line each, then the body.
    const std::string& page = m.ranking.rankmemo.text();
    EXPECT_EQ(page.rfind("Halvex-Engine-Simulator/1.0\r\ntext/html\r\n", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find("\r\n<html><head><title>WebCrawler"), std::string::npos);
    EXPECT_NE(page.find("Result 51 of the search"), std::string::npos);
}

TEST_F(RankCheckTest, BlanksOfThePhraseAreSentAsPlusAndStaySo) {
    MainForm& m = start();
    only(m, {kInfoSeek});
    rank(m, "absent.example", "25", "halvex demo  site");
    EXPECT_EQ(m.ranking.keyphraseedit.text(), "halvex+demo++site");
    m.ranking.rankbtn.click();  // a second check sends it unchanged
    ASSERT_EQ(targets(kInfoSeek).size(), 2u);
    for (const auto& t : targets(kInfoSeek)) EXPECT_NE(t.find("qt=halvex+demo++site&"), std::string::npos) << t;
}

TEST_F(RankCheckTest, YahooRedirectingEndsItsCheckAndTheCheckGoesOn) {
    MainForm& m = start();
    struct Case {
        const char* name;
        std::vector<Behaviour> answers;  // none: Yahoo has no results and redirects itself
    } cases[] = {
        {"302 Found", {}},
        {"302 Moved Temporarily", {Behaviour::Moved}},
        {"302 Document Found", {Behaviour::DocFound}},
    };
    place(kInfoSeek, 7, "http://www.mysite.example/");
    place(kAltaVista, 4, "http://www.mysite.example/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRequests();
        sim.setResults("yh", c.answers.empty() ? std::vector<std::string>{} : sim::defaultResults("yh"));
        sim.queueAnswers("yh", c.answers);
        m.ranking.panel(kYahoo).setValue(12);  // from an earlier check
        rank(m, "mysite.example", "200");
        EXPECT_EQ(starts(kYahoo).size(), 1u);
        EXPECT_EQ(m.ranking.check(kYahoo).caption(), "No Match - See Alta Vista");
        EXPECT_EQ(m.ranking.panel(kYahoo).value(), 0);  // InfoSeek's 7 does not carry over
        EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 7);
        EXPECT_EQ(m.ranking.panel(kAltaVista).value(), 4);
        EXPECT_EQ(m.ranking.check(kAltaVista).caption(), "Checked Alta Vista");
    }
    // For any other engine a redirect is a failure like any other.
    sim.clearRequests();
    only(m, {kAltaVista});
    sim.queueAnswers("av", {Behaviour::Found, Behaviour::Found, Behaviour::Found});
    rank(m, "mysite.example", "10");
    EXPECT_EQ(starts(kAltaVista).size(), 3u);
    EXPECT_EQ(m.ranking.check(kAltaVista).caption(), "Unable to rank - Try Later");
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST_F(RankCheckTest, AFailingPageIsAskedForThreeTimesAtMost) {
    MainForm& m = start();
    struct Case {
        const char* name;
        int engine;
        std::vector<Behaviour> answers;
        int position;  // of the site
        std::vector<int> starts;
        const char* caption;
        int panel;
        std::vector<std::string> messages;
    } cases[] = {
        {"a server error every time: given up", kWebCrawler,
         {Behaviour::Error, Behaviour::Error, Behaviour::Error}, 5, {0, 0, 0}, "Unable to rank - Try Later", 0, {}},
        {"an error once, then the page", kLycos, {Behaviour::Error}, 5, {0, 0}, "Checked Lycos", 5, {}},
        {"junk once, then the page", kAltaVista, {Behaviour::Garbage}, 5, {0, 0}, "Checked Alta Vista", 5, {}},
        {"reset twice, then the page", kExcite, {Behaviour::Reset, Behaviour::Reset}, 5, {0, 0, 0}, "Checked Excite", 5, {}},
        {"a later page fails for good after a page without the site", kYahoo,
         {Behaviour::ResultPage, Behaviour::Error, Behaviour::Error, Behaviour::Error}, 80, {0, 50, 50, 50},
         "Unable to rank - Try Later", 0, {}},
        {"HotBot's first page asked again in its own form", kHotBot, {Behaviour::Error}, 60, {0, 0, 50},
         "Checked Hot Bot", 60, {}},
        {"InfoSeek shows each failure", kInfoSeek, {Behaviour::NotFound, Behaviour::Error}, 2, {0, 0, 0},
         "Checked InfoSeek", 2, {"Error   : 151: 404 Not Found", "Error   : 151: 500 Internal Server Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRequests();
        s.ui.messages.clear();
        only(m, {c.engine});
        place(c.engine, c.position, "http://www.mysite.example/");
        sim.queueAnswers(rankEngines()[c.engine].key, c.answers);
        rank(m, "mysite.example", "100");
        EXPECT_EQ(starts(c.engine), c.starts);
        EXPECT_EQ(m.ranking.check(c.engine).caption(), c.caption);
        EXPECT_EQ(m.ranking.panel(c.engine).value(), c.panel);
        EXPECT_FALSE(m.ranking.lamp(c.engine).lit());
        EXPECT_EQ(s.ui.messages, c.messages);
        EXPECT_TRUE(m.rankcheck.completed());
        // A page asked for again goes out at the same address (HotBot's
        // first page in its first-page form).
        auto sent = targets(c.engine);
        for (std::size_t i = 1; i < sent.size(); ++i) {
            if (c.starts[i] == c.starts[i - 1]) {
                EXPECT_EQ(sent[i], sent[i - 1]);
            }
        }
    }
}

TEST_F(RankCheckTest, APageThatNeverAnswersEndsAtTheTimeOut) {
    MainForm& m = start("1");
    only(m, {kInfoSeek});
    place(kInfoSeek, 3, "http://www.mysite.example/");
    sim.queueAnswers("is", {Behaviour::Hang});
    rank(m, "mysite.example", "25");
    EXPECT_EQ(starts(kInfoSeek), (std::vector<int>{0, 0}));
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{"Error   : Timed Out"});
    EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 3);
}

TEST_F(RankCheckTest, AHugePageIsCutAtTheLimitAndReadNoFurther) {
    // 50 MB of result page, the site as its first entry.
    test::ScriptedServer huge([](int fd) {
        std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                           "<b>99%</b> <a href=\"http://www.mysite.example/\">Mine it is</a>\r\n";
        if (!test::sendAll(fd, head)) return;
        const std::string filler(64 * 1024, 'x');
        for (int i = 0; i < 800; ++i)
            if (!test::sendAll(fd, filler)) return;  // the client has gone
    });
    MainForm& m = start("30", kInfoSeek, huge.port());
    only(m, {kInfoSeek});
    rank(m, "mysite.example", "25");
    EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 1);
    EXPECT_EQ(m.ranking.check(kInfoSeek).caption(), "Checked InfoSeek");
    EXPECT_TRUE(m.ranking.rankmemo.truncated());
    EXPECT_EQ(m.ranking.rankmemo.text().size(), RankCheck::kMaxPageBytes);
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST_F(RankCheckTest, AnEntryArrivingInPiecesIsReadWhole) {
    // The marker and the address each cut in two by the network.
    test::ScriptedServer split([](int fd) {
        for (const char* part : {"HTTP/1.0 200 OK\r\n\r\n<b>91%</b> <a href=\"http://one.example/\">x y</a>\r\n<b>90%</",
                                 "b> <a href=\"http://www.mys", "ite.example/\">x y</a>\r\n"}) {
            if (!test::sendAll(fd, part)) return;
            usleep(50 * 1000);
        }
    });
    MainForm& m = start("30", kInfoSeek, split.port());
    only(m, {kInfoSeek});
    rank(m, "mysite.example", "25");
    EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 2);
    EXPECT_NE(m.ranking.rankmemo.text().find("<b>90%</b> <a href=\"http://www.mysite.example/"), std::string::npos);
}

TEST_F(RankCheckTest, ButtonsWaitWhileACheckRunsAndACloseEndsIt) {
    MainForm& m = start();
    std::vector<bool> enabled;
    int connects = 0;
    m.HTTP2.OnConnected = [&](int, const std::string&) {
        for (Button* b : {&m.ranking.rankbtn, &m.ranking.ranktextbtn, &m.ranking.rankhtmlbtn, &m.ranking.rankemailbtn})
            enabled.push_back(b->enabled());
        if (++connects == 3) m.stopRankForClose();  // the window is closing
    };
    rank(m, "absent.example", "50");
    EXPECT_EQ(enabled, std::vector<bool>(12, false));
    EXPECT_FALSE(m.rankcheck.completed());
    // InfoSeek's two pages; Yahoo's first is abandoned as it connects.
    EXPECT_EQ(sim.requestCount(), 2u);
    EXPECT_EQ(m.ranking.check(kInfoSeek).caption(), "Checked InfoSeek");
    EXPECT_EQ(m.ranking.check(kYahoo).caption(), "Checking Yahoo results 1 to 50");
    EXPECT_FALSE(m.ranking.lamp(kYahoo).lit());
    EXPECT_EQ(m.ranking.check(kAltaVista).caption(), "Check Alta Vista");
    for (Button* b : {&m.ranking.rankbtn, &m.ranking.ranktextbtn, &m.ranking.rankhtmlbtn, &m.ranking.rankemailbtn})
        EXPECT_TRUE(b->enabled());
}

// A host entry written with https:// makes that engine's pages https,
// verified against the CA file: with the test CA the page reads as over
// http; without it the certificate is not trusted and the page not asked for.
TEST_F(RankCheckTest, AnHttpsHostEntryFetchesItsPagesOverTls) {
    halvex::test::TempDir ca;
    ASSERT_EQ(halvex::test::makeTestCa(ca.path()), "");
    sim::TlsFront front;
    front.start(sim.port(), ca.file("valid.pem"), ca.file("valid.key"));
    s.dir.write("data/hosts.hvx", "[Rank]\r\nis=https://127.0.0.1:" + std::to_string(front.port()) + "/\r\n");
    s.dir.write("config/init", "HTTPTimeOut=5\nCAFile=" + ca.file("ca.pem") + "\n");
    MainForm& m = s.start();
    place(kInfoSeek, 3, "http://www.mysite.example/");
    only(m, {kInfoSeek});
    rank(m, "mysite.example", "25");
    EXPECT_TRUE(s.ui.messages.empty()) << s.ui.messages.front();
    EXPECT_EQ(m.ranking.check(kInfoSeek).caption(), "Checked InfoSeek");
    EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 3);
    EXPECT_EQ(starts(kInfoSeek), std::vector<int>{0});

    m.options.cafile.setText("");  // the system's trusted certificates
    rank(m, "mysite.example", "25");
    EXPECT_EQ(m.ranking.check(kInfoSeek).caption(), "Unable to rank - Try Later");
    EXPECT_EQ(m.ranking.panel(kInfoSeek).value(), 0);
    ASSERT_EQ(s.ui.messages.size(), 3u);  // each of the three attempts
    for (const std::string& message : s.ui.messages)
        EXPECT_EQ(message.rfind("Error   : 161: The certificate of 127.0.0.1 is not trusted (", 0), 0u) << message;
    EXPECT_EQ(starts(kInfoSeek), std::vector<int>{0});
    front.stop();
}

TEST_F(RankCheckTest, SearchInformationNamesTheLycosProHostInUse) {
    MainForm& m = start();
    std::vector<std::string> text;
    s.ui.dialogScripts["Trankinf"] = [&](Form& f) {
        EXPECT_EQ(f.caption(), "Ranking Information");
        text = f.findAs<Memo>("Memo1")->lines();
    };
    m.ranking.FlatButton5.click();
    ASSERT_EQ(s.ui.dialogsShown, std::vector<std::string>{"Trankinf"});
    ASSERT_EQ(text.size(), 25u);  // nine paragraphs, eight headings, an empty line before each heading
    EXPECT_EQ(text[14], "Lycos:");
    EXPECT_EQ(text[15], "Halvex uses Lycos Pro.  If you are not using Lycos Pro, type in 127.0.0.1:" +
                            std::to_string(sim.port()) + ".");
}

TEST_F(RankCheckTest, ATimeOutThatIsNoNumberRefusesTheCheck) {
    MainForm& m = start("soon");
    s.ui.messages.clear();  // the start-up has said so too
    rank(m, "mysite.example", "50");
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{"'soon' is not a valid integer value"});
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_FALSE(m.rankcheck.completed());
    EXPECT_EQ(m.ranking.keyphraseedit.text(), "halvex demo");  // nothing began
}

}  // namespace
