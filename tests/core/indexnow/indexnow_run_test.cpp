// IndexNow engines in a submission run, and the key file check, against the
// engine simulator over https:// with the test CA.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/indexnow/indexnow_sim.h"
#include "history/history_db.h"
#include "indexnow/history.h"
#include "indexnow/http_exchange.h"
#include "indexnow/sender.h"
#include "net/http_client.h"
#include "support/cwd.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::IndexNowSim;
using halvex::test::ScopedCwd;
using halvex::test::Session;
using Names = std::vector<std::string>;

namespace {

const std::string kSep = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";

class IndexNowRun : public ::testing::Test {
protected:
    void SetUp() override {
        cwd = std::make_unique<ScopedCwd>(s.dir.path());
        std::filesystem::create_directories(s.dir.file("reports"));
    }

    void classic(const std::string& name, const std::string& path) {
        s.dir.write("data/" + name + ".hvx", "[Fields]\r\nURL=url\r\n[SITE]\r\nACTION=" + net.site() + path +
                                                 "\r\nMETHOD=POST\r\nURL=https://" + name + ".example/\r\n");
        add(name);
    }
    void indexNow(const std::string& name, const std::string& endpoint = {}) {
        s.dir.write("data/" + name + ".hvx", "[SITE]\r\nPROTOCOL=IndexNow\r\nACTION=" +
                                                 (endpoint.empty() ? net.endpoint() : endpoint) +
                                                 "\r\nMETHOD=POST\r\nURL=https://" + name + ".example/\r\n");
        add(name);
    }
    void add(const std::string& name) {
        catalogue += name + "\r\n";
        s.dir.write("data/sites.hvx", catalogue);
    }
    // The window with the site on the Site Data tab, the engines selected,
    // the site listed and the error log cleared.
    MainForm& start(const Names& engines, const std::string& timeout = "5") {
        s.dir.write("config/init", "HTTPTimeOut=" + timeout + "\n");
        MainForm& m = s.start();
        m.options.cafile.setText(net.caFile());
        m.site.url1.setText("https://");
        m.site.url2.setText(net.host() + "/");
        m.url2Exit();
        m.site.indexnowkey.setText(IndexNowSim::kKey);
        m.moveEngines(engines);
        m.submit.sitestosubmitcb.setText(m.site.url.text());
        m.submit.addbtn.click();
        m.options.clearlogbtn.click();
        return m;
    }
    // The run; the error log's entries afterwards.
    std::string run(MainForm& m) {
        m.submit.submitbtn.click();
        EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");
        std::string log = s.dir.read("error.log");
        m.options.clearlogbtn.click();
        return log.substr(std::string("Halvex Error Log...\r\n").size());
    }
    std::string failureEntry(const std::string& error, const std::string& engine) {
        return kSep + "Error   : " + error + " Site Name: " + engine + "\r\nURL     : https://" + engine +
               ".example/\r\nMethod  : POST\r\nAction  : " + net.endpoint() + "\r\n";
    }
    std::vector<std::string> targets() {
        std::vector<std::string> r;
        for (const auto& q : net.sim.requests()) r.push_back(q.method + " " + q.target);
        return r;
    }

    IndexNowSim net;
    Session s;
    std::unique_ptr<ScopedCwd> cwd;
    std::string catalogue;
};

}  // namespace

TEST_F(IndexNowRun, OneClassicAndOneIndexNowEngineOverHttps) {
    classic("Classic", "/ok/add");
    indexNow("Mine IndexNow");
    MainForm& m = start({"Classic", "Mine IndexNow"});
    EXPECT_EQ(run(m), "");

    EXPECT_EQ(m.submit.successlist.items(), (Names{"Classic", "Mine IndexNow"}));
    EXPECT_TRUE(m.submit.failedlist.items().empty());
    // The key file checked by the program, then by the endpoint, which took
    // the batch.
    const std::string keyFile = "GET /" + std::string(IndexNowSim::kKey) + ".txt";
    EXPECT_EQ(targets(), (Names{"POST /ok/add", keyFile, "POST /indexnow", keyFile}));
    const auto post = net.sim.requests()[2];
    EXPECT_EQ(post.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(post.body, "{\"host\":\"" + net.host() + "\",\"key\":\"" + IndexNowSim::kKey + "\",\"urlList\":[\"" +
                             net.site() + "/\"]}");
    const auto batches = net.sim.indexNow().batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].status, 202);
    EXPECT_EQ(batches[0].urls, (Names{net.site() + "/"}));
    EXPECT_EQ(m.submit.ledn2.value(), 2);
}

// Checked once per site and run: when it fails, every IndexNow engine of the
// site fails with the same text and nothing is sent to any of them; the
// form posts go on.
TEST_F(IndexNowRun, AKeyFileThatFailsFailsEveryIndexNowEngineOfTheSite) {
    classic("Classic", "/ok/add");
    indexNow("Alpha IndexNow");
    indexNow("Beta IndexNow");
    net.keyFile("<html><body>Page not found</body></html>");
    MainForm& m = start({"Alpha IndexNow", "Beta IndexNow", "Classic"});
    const std::string log = run(m);
    EXPECT_EQ(m.submit.successlist.items(), (Names{"Classic"}));
    EXPECT_EQ(m.submit.failedlist.items(), (Names{"Alpha IndexNow (Key file does not match the key)",
                                                  "Beta IndexNow (Key file does not match the key)"}));
    const std::string keyUrl = net.site() + "/" + IndexNowSim::kKey + ".txt";
    EXPECT_EQ(log, failureEntry("Key file does not match the key (" + keyUrl + ")", "Alpha IndexNow") +
                       failureEntry("Key file does not match the key (" + keyUrl + ")", "Beta IndexNow"));
    EXPECT_EQ(targets(), (Names{"GET /" + std::string(IndexNowSim::kKey) + ".txt", "POST /ok/add"}));

    // No key at all: the same for every IndexNow engine, and nothing fetched.
    net.sim.clearRequests();
    m.site.indexnowkey.setText("");
    run(m);
    EXPECT_EQ(m.submit.failedlist.items(),
              (Names{"Alpha IndexNow (The site has no IndexNow key)", "Beta IndexNow (The site has no IndexNow key)"}));
    EXPECT_EQ(targets(), (Names{"POST /ok/add"}));
}

// Each refusal of an endpoint is the engine's failure, with its code and
// meaning in the log; nothing is tried twice but a 429 whose Retry-After is
// under a minute, and that once.
TEST_F(IndexNowRun, EachRefusalInTheErrorLog) {
    indexNow("Mine IndexNow");
    MainForm& m = start({"Mine IndexNow"});
    struct Case {
        std::vector<std::pair<int, int>> answers;  // status, Retry-After
        std::string error;                         // empty: accepted
        std::vector<int> seen;                     // the statuses the batches were answered
    } cases[] = {
        {{{400, 0}}, "400 Bad request", {400}},
        {{{403, 0}}, "403 Key not valid", {403}},
        {{{422, 0}}, "422 URLs do not belong to the host or the key location", {422}},
        {{{429, 0}}, "429 Too many requests", {429}},
        {{{429, 60}}, "429 Too many requests", {429}},
        {{{429, 1}}, "", {429, 202}},
        {{{429, 1}, {429, 1}}, "429 Too many requests", {429, 429}},
        {{{500, 0}}, "151: 500 Internal Server Error", {500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error + " after " + std::to_string(c.seen.size()));
        net.sim.indexNow().clearBatches();
        for (auto [status, retry] : c.answers) net.sim.indexNow().queueAnswer(status, retry);
        const std::string log = run(m);
        std::vector<int> seen;
        for (const auto& b : net.sim.indexNow().batches()) seen.push_back(b.status);
        EXPECT_EQ(seen, c.seen);
        if (c.error.empty()) {
            EXPECT_EQ(m.submit.successlist.items(), (Names{"Mine IndexNow"}));
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(m.submit.failedlist.items(), (Names{"Mine IndexNow"}));
            EXPECT_EQ(log, failureEntry(c.error, "Mine IndexNow"));
        }
    }
}

// An endpoint that never answers: the time-out ends the engine as it ends a
// form post, and the next IndexNow engine of the site goes on (the key file
// is not fetched again).
TEST_F(IndexNowRun, TheTimeOutEndsAnIndexNowEngine) {
    indexNow("Hanging IndexNow", net.site() + "/hang/indexnow");
    indexNow("Mine IndexNow");
    MainForm& m = start({"Hanging IndexNow", "Mine IndexNow"}, "1");
    EXPECT_EQ(run(m), kSep + "Engine Timed Out: Hanging IndexNow\r\n");
    EXPECT_EQ(m.submit.failedlist.items(), (Names{"Timed Out: Hanging IndexNow"}));
    EXPECT_EQ(m.submit.successlist.items(), (Names{"Mine IndexNow"}));
    const std::string keyFile = "GET /" + std::string(IndexNowSim::kKey) + ".txt";
    EXPECT_EQ(targets(), (Names{keyFile, "POST /hang/indexnow", "POST /indexnow", keyFile}));
}

// "Only new and changed": the second run, in a window started anew, sends
// only the address whose lastmod changed; every accepted batch is in the
// history.
TEST_F(IndexNowRun, OnlyNewAndChangedAfterASecondRun) {
    indexNow("Mine IndexNow");
    MainForm* m = &start({"Mine IndexNow"});
    auto sitemap = [&](const std::string& bLastmod) {
        std::string x = "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">";
        for (const auto& [page, lastmod] : std::vector<std::pair<std::string, std::string>>{
                 {"a", "2024-01-01"}, {"b", bLastmod}, {"c", "2024-01-03"}})
            x += "<url><loc>" + net.site() + "/" + page + "</loc><lastmod>" + lastmod + "</lastmod></url>";
        x += "<url><loc>https://elsewhere.example/x</loc></url></urlset>";
        s.dir.write("sitemap.xml", x);
    };
    auto ready = [&] {
        m->site.sitemap.setText(s.dir.file("sitemap.xml"));
        m->site.changedonly.setChecked(true);
    };
    sitemap("2024-01-02");
    ready();
    EXPECT_EQ(run(*m), "");
    s.close();
    m = &start({"Mine IndexNow"});
    ready();
    sitemap("2024-02-02");
    EXPECT_EQ(run(*m), "");
    const auto batches = net.sim.indexNow().batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].urls, (Names{net.site() + "/a", net.site() + "/b", net.site() + "/c"}));
    EXPECT_EQ(batches[1].urls, (Names{net.site() + "/b"}));

    // Nothing changed: nothing is sent, and the engine has done its part.
    EXPECT_EQ(run(*m), "");
    EXPECT_EQ(net.sim.indexNow().batches().size(), 2u);
    EXPECT_EQ(m->submit.successlist.items(), (Names{"Mine IndexNow"}));
    HistoryDb db(s.dir.file("history.db"));
    const std::vector<AcceptedBatch> recorded = db.acceptedBatches();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].urls, 3);
    EXPECT_EQ(recorded[1].urls, 1);
    EXPECT_EQ(recorded[1].endpoint, net.endpoint());
    for (const std::string& text : s.ui.messages) EXPECT_EQ(text.find("history"), std::string::npos) << text;
}

// A sitemap malformed half way: the person is asked, with the addresses read
// before the fault, and nothing goes unless they say yes.
TEST_F(IndexNowRun, ASitemapReadOnlyInPartIsSentOnlyWhenConfirmed) {
    indexNow("Mine IndexNow");
    MainForm& m = start({"Mine IndexNow"});
    net.sim.indexNow().setSiteFile("/sitemap.xml", "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n"
                                                   "<url><loc>" + net.site() + "/a</loc></url>\n"
                                                   "<url><loc>" + net.site() + "/b</loc></url>\n"
                                                   "<url><loc>" + net.site() + "/c</loc></ur>\n</urlset>\n");
    m.site.sitemap.setText(net.site() + "/sitemap.xml");
    s.ui.messageAnswers = {ModalResult::No};
    const std::string log = run(m);
    std::string question;
    for (const std::string& text : s.ui.messages)
        if (text.rfind("The sitemap could not be read", 0) == 0) question = text;
    EXPECT_NE(question.find("line 4: Opening and ending tag mismatch"), std::string::npos) << question;
    EXPECT_NE(question.find("2 addresses of this site were read before that, the last one " + net.site() + "/b."),
              std::string::npos)
        << question;
    EXPECT_EQ(m.submit.failedlist.items(), (Names{"Mine IndexNow (Sitemap not sent: it could not be read to its end)"}));
    EXPECT_NE(log.find("Error   : Sitemap not sent: it could not be read to its end (" + net.site() + "/sitemap.xml: line 4"),
              std::string::npos)
        << log;
    EXPECT_TRUE(net.sim.indexNow().batches().empty());

    s.ui.messageAnswers = {ModalResult::Yes};
    EXPECT_EQ(run(m), "");
    ASSERT_EQ(net.sim.indexNow().batches().size(), 1u);
    EXPECT_EQ(net.sim.indexNow().batches()[0].urls, (Names{net.site() + "/a", net.site() + "/b"}));
}

// The key file check alone: what counts as found and as matching.
TEST(KeyFileCheck, FoundAndMatchingOrNot) {
    IndexNowSim net;
    const std::string key = IndexNowSim::kKey, other = "abcdef0123456789";
    const std::string refused = "https://127.0.0.1:" + std::to_string(sim::EngineSimulator::unusedPort());
    struct Case {
        const char* name;
        std::string served;   // the site's key file
        std::string site;     // the site's address
        std::string key;      // the key checked
        std::string failure;  // empty: it matches
        std::string reasonHas;
    } cases[] = {
        {"the key and a line end", key + "\r\n", net.site(), key, "", ""},
        {"another key", other, net.site(), key, "Key file does not match the key", key + ".txt"},
        {"a page of HTML answered 200", "<html><body>Not found</body></html>", net.site(), key,
         "Key file does not match the key", key + ".txt"},
        {"ten megabytes", std::string(10 * 1024 * 1024, 'k'), net.site(), key, "Key file does not match the key",
         "larger than 4096 bytes"},
        {"not there", key, net.site(), other, "Key file not found at " + net.site() + "/" + other + ".txt",
         "404 Not Found"},
        {"nothing listening", key, refused, key, "Key file not found at " + refused + "/" + key + ".txt",
         "10061: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net.keyFile(c.served);
        HttpClient http;
        http.setCaFile(net.caFile());
        IndexNowHttp exchange(http);
        MemoryIndexNowHistory history;
        IndexNowSender sender(exchange, history);
        IndexNowSite site;
        site.address = c.site;
        site.key = c.key;
        const PreparedSite p = sender.checkKey(site);
        if (c.failure.empty()) {
            EXPECT_EQ(p.state, PreparedSite::State::Ready) << p.failure << " " << p.reason;
            continue;
        }
        EXPECT_EQ(p.state, PreparedSite::State::Failed);
        EXPECT_EQ(p.failure, c.failure);
        EXPECT_NE(p.reason.find(c.reasonHas), std::string::npos) << p.reason;
    }
}
