// The engines of data/rank on the headless main window: checked after the
// eight in rows of their own, against the engine simulator's HTML engine
// and JSON API and scripted servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "history/history_db.h"
#include "support/session.h"

using namespace halvex;
using halvex::sim::Behaviour;
using halvex::sim::EngineSimulator;
using halvex::test::Session;
using Outcome = RankCheck::MoreResult::Outcome;

namespace {

// The simulator accepts only this key. Every test searches what is shown and stored for it, to
// prove it never appears there.
const char* const kKey = "s3cret-Key-42";

// Builds a data/rank definition with CRLF lines. The extra keys in more go before FORMAT, and END
// is a double quote, so each address ends at its closing quote.
std::string htmlDefinition(const std::string& url, int pageSize, const std::string& more = "") {
    return "[Engine]\r\nURL=" + url + "\r\nPAGESIZE=" + std::to_string(pageSize) + "\r\n" + more +
           "FORMAT=HTML\r\n[HTML]\r\nENTRY=<li class=\"result\">\r\nEND=\"\r\n";
}

// The {key} in the header template stands for the engine's key, and results are read from
// /web/results by their url field.
std::string jsonDefinition(const std::string& url, int pageSize, const std::string& more = "") {
    return "[Engine]\r\nURL=" + url + "\r\nPAGESIZE=" + std::to_string(pageSize) + "\r\n" + more +
           "FORMAT=JSON\r\nKEY=yes\r\n[JSON]\r\nRESULTS=/web/results\r\nURLFIELD=url\r\n[Headers]\r\n"
           "X-Subscription-Token={key}\r\n";
}

// Each test gets its own simulator, started in SetUp and stopped in TearDown. Each call to start
// replaces the session, so every case runs in a fresh directory.
class MoreEnginesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key is set before start so the simulator checks it from its first request.
        sim.setApiKey(kKey);
        sim.start();
    }
    void TearDown() override { sim.stop(); }

    std::string at() const { return "http://127.0.0.1:" + std::to_string(sim.port()); }

    // A session with these definitions (name to text) and the key for each
    // JSON engine, none of the eight ticked and every data-file engine ticked.
    MainForm& start(const std::map<std::string, std::string>& definitions, const std::string& key = kKey) {
        s = std::make_unique<Session>();
        // The settings file is written even when no key is given. HTTPTimeOut=5 bounds each
        // request.
        std::string init = "HTTPTimeOut=5\n";
        for (const auto& [name, text] : definitions) {
            s->dir.write("data/rank/" + name + ".hvx", text);
            // An empty key writes no RankKey line, which is how the no-key case is made.
            if (!key.empty()) init += "RankKey." + name + "=" + key + "\n";
        }
        s->dir.write("config/init", init);
        // Keys are used only from a settings file its owner alone may read.
        ::chmod(s->dir.file("config/init").c_str(), 0600);
        MainForm& m = s->start();
        // Unticking the eight built-in engines leaves only the data/rank engines to ask, so the
        // simulator sees nothing else.
        for (int i = 0; i < kRankEngines; ++i) m.ranking.check(i).setChecked(false);
        for (auto& row : m.ranking.more) row->check.setChecked(true);
        return m;
    }
    static void rank(MainForm& m, const std::string& depth, const std::string& site = "mysite.example") {
        m.ranking.sitetorankedit.setText(site);
        m.ranking.depthedit.setText(depth);
        m.ranking.keyphraseedit.setText("web tools");
        m.ranking.rankbtn.click();
    }
    // The first result each request of the engine asked for, in order.
    std::vector<int> starts(const char* engine) {
        std::vector<int> r;
        for (const auto& q : sim.requests())
            if (q.engine == engine) r.push_back(sim::resultRequestOf(q.target)->start);
        return r;
    }
    void place(const char* engine, int position, int count = sim::kDefaultResults) {
        auto list = sim::defaultResults(engine, count);
        // Position is 1-based, so position 25 replaces list[24]. The mixed-case host checks that
        // matching ignores case.
        if (position > 0) list[static_cast<std::size_t>(position - 1)] = "http://www.MySite.example/home.html";
        sim.setResults(engine, list);
    }

    EngineSimulator sim;
    std::unique_ptr<Session> s;
};

TEST_F(MoreEnginesTest, EachDefinitionIsPagedAsItSaysAndCountedAsTheEightAre) {
    // {phrase}, {size}, {start}, {offset} and {page} are filled in by the ranker; the cases differ
    // only in which paging placeholder their URL uses.
    const std::string html = at() + "/html/search?q={phrase}&n={size}";
    const std::string json = at() + "/api/v1/web/search?q={phrase}&count={size}";
    // Worked example: for JSON with PAGESIZE=20 and the site at 45, pages start at 0, 20 and 40.
    // The third page holds it, so the panel shows 45 and three pages are counted. With MAXDEPTH=40
    // only 0 and 20 are asked for, and the site is not found.
    struct Case {
        const char* name;
        std::string definition;
        const char* engine;  // the simulator's
        int position;        // of the site in the engine's results (0: absent)
        int results;         // how many the engine lists
        const char* depth;
        std::vector<int> starts;
        int panel;
        // A definition without a paging placeholder asks for the same page twice, giving starts
        // {0, 0}, and stops there as not found instead of walking to depth 500.
        Outcome outcome;
    } cases[] = {
        {"HTML by the first result's number", htmlDefinition(html + "&first={start}", 10), "html", 25, 600, "50",
         {0, 10, 20}, 25, Outcome::Found},
        {"HTML by the first result's index, not within the depth", htmlDefinition(html + "&skip={offset}", 10),
         "html", 45, 600, "30", {0, 10, 20}, 0, Outcome::NotFound},
        {"HTML by page number", htmlDefinition(html + "&p={page}", 10), "html", 5, 600, "100", {0}, 5,
         Outcome::Found},
        {"a JSON API by page number", jsonDefinition(json + "&offset={page}", 20), "json", 45, 600, "100",
         {0, 20, 40}, 45, Outcome::Found},
        {"MAXDEPTH cuts the depth", jsonDefinition(json + "&offset={page}", 20, "MAXDEPTH=40\r\n"), "json", 45, 600,
         "500", {0, 20}, 0, Outcome::NotFound},
        {"a list that ends before the depth", htmlDefinition(html + "&first={start}", 10), "html", 0, 15, "100",
         {0, 10, 20}, 0, Outcome::NotFound},
        {"a first page without entries: blocked", htmlDefinition(html + "&first={start}", 10), "html", 0, 0, "100",
         {0}, 0, Outcome::Blocked},
        {"an API answering the same page for every offset", jsonDefinition(json, 20), "json", 0, 600, "500", {0, 0},
         0, Outcome::NotFound},
        {"depth 0 asks for no page", jsonDefinition(json + "&offset={page}", 20), "json", 3, 600, "0", {}, 0,
         Outcome::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRequests();
        place(c.engine, c.position, c.results);
        MainForm& m = start({{"eng", c.definition}});
        rank(m, c.depth);
        EXPECT_TRUE(m.rankcheck.completed());
        // The exact list of starts proves how many pages were asked for and at which offsets.
        EXPECT_EQ(starts(c.engine), c.starts);
        RankingTab::MoreRow& row = *m.ranking.more.at(0);
        EXPECT_EQ(row.panel.value(), c.panel);
        EXPECT_EQ(row.check.caption(), "Checked eng");
        EXPECT_FALSE(row.lamp.lit());
        ASSERT_EQ(m.rankcheck.moreResults().size(), 1u);
        EXPECT_EQ(m.rankcheck.moreResults()[0].outcome, c.outcome);
        // The number of pages recorded equals the number of requests made, in every case.
        EXPECT_EQ(m.rankcheck.moreResults()[0].pages, static_cast<int>(c.starts.size()));
        // What came back is kept where the engine blocked, for a look later.
        EXPECT_EQ(m.rankcheck.moreResults()[0].page.find("No more documents") != std::string::npos,
                  c.outcome == Outcome::Blocked);
        // The phrase "web tools" is sent form-encoded, with + for the blank.
        for (const auto& q : sim.requests()) EXPECT_NE(q.target.find("?q=web+tools&"), std::string::npos) << q.target;
        EXPECT_TRUE(s->ui.messages.empty());
        // The history has it under the engine's name, as the eight's are.
        const std::vector<CheckRow> rows = HistoryDb(s->dir.file("history.db")).checks({});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].engine, "eng");
        EXPECT_EQ(rows[0].position, c.panel);
        EXPECT_EQ(rows[0].pages, static_cast<int>(c.starts.size()));
        EXPECT_EQ(rows[0].outcome, c.outcome == Outcome::Found     ? RankOutcome::Found
                                   : c.outcome == Outcome::Blocked ? RankOutcome::Blocked
                                                                   : RankOutcome::NotFound);
        // A page is stored in the history only for a blocked engine.
        EXPECT_EQ(rows[0].pageKept, c.outcome == Outcome::Blocked);
    }
}

TEST_F(MoreEnginesTest, RefusedKeysAndRateLimitsEndTheEngineAtOnceAndTheNextFollows) {
    const std::string json = jsonDefinition(at() + "/api/v1/web/search?q={phrase}&offset={page}&count={size}", 20);
    const std::string html = htmlDefinition(at() + "/html/search?q={phrase}&first={start}&n={size}", 10);
    struct Case {
        const char* name;
        std::vector<Behaviour> answers;
        std::string key;
        int requests;        // of the API
        const char* status;  // what the tab says of it
        std::string state;   // of its key
    } cases[] = {
        {"a refused key", {Behaviour::Unauthorized}, kKey, 1,
         "api: the API key was refused (401 Unauthorized); enter it under \"Rank Engines...\".",
         "refused (401 Unauthorized)"},
        {"a wrong key, refused by the API itself", {}, "wrong", 1,
         "api: the API key was refused (401 Unauthorized); enter it under \"Rank Engines...\".",
         "refused (401 Unauthorized)"},
        {"too many requests", {Behaviour::TooManyRequests}, kKey, 1,
         "api: too many requests (429 Too Many Requests) for the API key; try later.",
         "too many requests (429 Too Many Requests)"},
        {"no key at all: not asked", {}, "", 0, "api needs an API key: enter it under \"Rank Engines...\".", ""},
        {"a server error is asked for three times", {Behaviour::Error, Behaviour::Error, Behaviour::Error}, kKey, 3,
         "api: 151: 500 Internal Server Error", ""},
    };
    // Results are placed once, since they persist in the simulator across cases; only the request
    // log is cleared per case.
    place("json", 5);
    place("html", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearRequests();
        // The queued answers replace the next json replies in order, and an empty queue leaves the
        // normal answers.
        sim.queueAnswers("json", c.answers);
        MainForm& m = start({{"api", json}, {"web", html}}, c.key);
        rank(m, "100");
        std::size_t api = 0;
        for (const auto& q : sim.requests())
            if (q.engine == "json") ++api;
        // Only requests to the API count. A refused key, a rate limit or a missing key stop it
        // after one request or none, while a server error is tried three times.
        EXPECT_EQ(api, static_cast<std::size_t>(c.requests));
        RankingTab::MoreRow& row = *m.ranking.more.at(0);
        EXPECT_EQ(row.check.caption(), "Unable to rank - Try Later");
        EXPECT_EQ(row.panel.value(), 0);
        EXPECT_EQ(m.ranking.morestatus.caption(), c.status);
        EXPECT_EQ(m.rankcheck.keyState("api"), c.state);
        EXPECT_EQ(m.rankcheck.moreResults().at(0).outcome, Outcome::Failed);
        // The engine after it is checked all the same.
        EXPECT_EQ(m.ranking.more.at(1)->check.caption(), "Checked web");
        EXPECT_EQ(m.ranking.more.at(1)->panel.value(), 2);
        // The history has the failure with its reason, and the key nowhere.
        const std::vector<CheckRow> rows = HistoryDb(s->dir.file("history.db")).checks({});
        // Rows follow the order of checking: the API first, then the web engine.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].engine, "api");
        EXPECT_EQ(rows[0].outcome, RankOutcome::Error);
        EXPECT_FALSE(rows[0].detail.empty());
        // The reason is kept, but the key is never part of it.
        EXPECT_EQ(rows[0].detail.find(kKey), std::string::npos) << rows[0].detail;
        EXPECT_EQ(rows[1].engine, "web");
        EXPECT_EQ(rows[1].position, 2);
    }
}

TEST_F(MoreEnginesTest, TheKeyGoesInItsHeaderAndIsShownNowhere) {
    place("json", 3);
    MainForm& m = start({{"api", jsonDefinition(at() + "/api/v1/web/search?q={phrase}&offset={page}", 20)}});
    rank(m, "50");
    EXPECT_EQ(m.ranking.more.at(0)->panel.value(), 3);
    ASSERT_EQ(sim.requestCount(), 1u);
    // The key travels in the X-Subscription-Token header with exactly its value, and never in the
    // target URL.
    EXPECT_EQ(sim.requests()[0].header("X-Subscription-Token"), std::optional<std::string>(kKey));
    EXPECT_EQ(sim.requests()[0].target.find(kKey), std::string::npos);
    EXPECT_EQ(m.rankcheck.keyState("api"), "accepted");

    // A server that hands the key back in its status line, a header and
    // the body: the page box, the status and the outcome show it masked.
    const std::string echo = "HTTP/1.0 401 Bad token " + std::string(kKey) + "\r\nX-Echo: " + kKey +
                             "\r\nContent-Type: text/plain\r\n\r\nToken " + kKey + " is not valid.\r\n";
    // ScriptedServer answers every connection with the echo text, which repeats the key in three
    // places.
    test::ScriptedServer server(echo);
    MainForm& again = start({{"api", jsonDefinition("http://127.0.0.1:" + std::to_string(server.port()) +
                                                        "/search?q={phrase}&offset={page}",
                                                    20)}});
    rank(again, "50");
    // The request still carries the real key in its header, so it is masked only in what is shown.
    EXPECT_NE(server.request().find(std::string("\r\nX-Subscription-Token: ") + kKey + "\r\n"), std::string::npos);
    const auto& result = again.rankcheck.moreResults().at(0);
    // The key in the status line comes out as ***, and the 401 ends the engine after a single
    // request.
    EXPECT_EQ(result.error, "151: 401 Bad token ***");  // not asked for again
    // The memo, status caption, error and key state are each searched for the key.
    for (const std::string& shown : {again.ranking.rankmemo.text(), again.ranking.morestatus.caption(), result.error,
                                     again.rankcheck.keyState("api")})
        EXPECT_EQ(shown.find(kKey), std::string::npos) << shown;
    EXPECT_NE(again.ranking.rankmemo.text().find("Token *** is not valid."), std::string::npos);
    EXPECT_TRUE(s->ui.messages.empty());
}

TEST_F(MoreEnginesTest, AHugeAnswerIsReadNoFurtherThanItsLimit) {
    // 100 MB, sent until the reader hangs up.
    auto huge = [](std::string head, std::string first) {
        // Sends the head and the start of the body, then 64 KiB blocks. It stops at 100 MiB or at
        // the first failed send, which happens once the reader closes.
        return [head, first](int fd) {
            if (!test::sendAll(fd, head + first)) return;
            const std::string block(64 * 1024, ' ');
            for (std::size_t sent = 0; sent < 100u * 1024 * 1024; sent += block.size())
                if (!test::sendAll(fd, block)) return;
        };
    };
    struct Case {
        const char* name;
        bool json;
        std::string first;  // what the body begins with
        int panel;
        const char* error;
    } cases[] = {
        {"JSON cannot be read cut off", true, "{\"web\":{\"results\":[{\"url\":\"http://mysite.example/\"}", 0,
         "the answer is larger than 8 MiB"},
        {"an HTML page counts with what came", false,
         "<li class=\"result\"><a href=\"http://a.example/\">A</a><li class=\"result\"><a "
         "href=\"http://mysite.example/\">B</a>",
         2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedServer server(huge("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", c.first));
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/s?q={phrase}&p={page}";
        MainForm& m = start({{"big", c.json ? jsonDefinition(url, 20) : htmlDefinition(url, 10)}});
        rank(m, "10");
        EXPECT_EQ(m.ranking.more.at(0)->panel.value(), c.panel);
        EXPECT_EQ(m.rankcheck.moreResults().at(0).error, c.error);
        // The memo may hold no more than kMaxMoreBodyBytes plus 4096 bytes, whatever the server
        // sends.
        EXPECT_LE(m.ranking.rankmemo.text().size(), RankCheck::kMaxMoreBodyBytes + 4096);
        // Only the failed JSON answer is kept, cut to kMaxKeptPageBytes; the found HTML page keeps
        // nothing.
        EXPECT_EQ(m.rankcheck.moreResults().at(0).page.size(), c.json ? RankCheck::kMaxKeptPageBytes : 0u);
    }
}

}  // namespace
