// halvex-cli indexnow key, check and submit, and submit with an IndexNow
// engine, end to end against the engine simulator over https://.
#include <gtest/gtest.h>

#include "core/indexnow/indexnow_sim.h"
#include "support/cli_run.h"

using namespace halvex::test;

namespace {

// Each run works on one base folder that lists a single engine, IndexNow. Only when a simulator is
// given does its definition point ACTION at the simulator's endpoint.
struct Base : CliBase {
    IndexNowSim* net = nullptr;
    explicit Base(IndexNowSim* sim = nullptr) : net(sim) {
        // Writing a placeholder file creates the reports folder.
        dir.write("reports/.keep", "");
        dir.write("data/sites.hvx", "IndexNow\r\n");
        if (net) {
            dir.write("data/IndexNow.hvx", "[SITE]\r\nPROTOCOL=IndexNow\r\nACTION=" + net->endpoint() +
                                               "\r\nURL=https://www.indexnow.org/\r\n");
        }
    }
    // The default tail closes the sitemap. Passing another tail leaves it unclosed, which makes a
    // file malformed part way through.
    std::string urlset(const std::vector<std::string>& pages, const std::string& tail = "</urlset>") {
        std::string x = "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        for (const auto& p : pages) x += "<url><loc>" + p + "</loc></url>\n";
        return x + tail;
    }
};

}  // namespace

TEST(IndexNowCli, KeyMadeKeptAndSaved) {
    Base b;
    CliRun r = b.run({"indexnow", "key"});
    // No key has been made yet, so key alone fails.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("has no IndexNow key"), std::string::npos) << r.err;
    r = b.run({"indexnow", "key", "--new"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output is 33 bytes: a 32-character key plus its newline.
    ASSERT_EQ(r.out.size(), 33u) << r.out;
    const std::string key = r.out.substr(0, 32);
    EXPECT_EQ(b.run({"indexnow", "key"}).out, key + "\n");
    r = b.run({"indexnow", "key", "--save-file", b.dir.file("site")});
    // The target folder must already exist.
    EXPECT_EQ(r.status, 1);  // no such folder
    b.dir.write("site/.keep", "");
    r = b.run({"indexnow", "key", "--save-file", b.dir.file("site")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The file is named after the key and holds exactly the key, with no line end.
    EXPECT_EQ(b.dir.read("site/" + key + ".txt"), key);
    EXPECT_NE(b.run({"site"}).out.find("\nindexnowkey=" + key + "\n"), std::string::npos);
    // Status 2 marks a usage error: an unknown option or no subcommand.
    EXPECT_EQ(b.run({"indexnow", "key", "--bogus"}).status, 2);
    EXPECT_EQ(b.run({"indexnow"}).status, 2);
}

TEST(IndexNowCli, CheckAndSubmit) {
    IndexNowSim net;
    Base b(&net);
    // The CA file lets the CLI verify the simulator's https certificate.
    ASSERT_EQ(b.run({"option", "CAFile", net.caFile()}).status, 0);
    ASSERT_EQ(b.run({"site", "url1=https://", "url2=" + net.host() + "/", "indexnowkey=" + std::string(IndexNowSim::kKey)})
                  .status,
              0);
    CliRun r = b.run({"indexnow", "check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The key file matches the key\n");
    // Serving other content makes the check fail with status 1. The key file is restored
    // afterwards for the steps that follow.
    net.keyFile("someone else's key");
    r = b.run({"indexnow", "check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("halvex: Key file does not match the key (" + net.site() + "/"), std::string::npos) << r.err;
    net.keyFile(IndexNowSim::kKey);

    // A sitemap file: the addresses of the site's host, one line per batch.
    b.dir.write("sitemap.xml", b.urlset({net.site() + "/a", "https://elsewhere.example/", net.site() + "/b"}));
    // Only addresses on the site's host are kept. The output line holds the engine, the answer
    // status and the count sent.
    r = b.run({"indexnow", "submit", "--sitemap", b.dir.file("sitemap.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "IndexNow\t202\t2\n");
    EXPECT_NE(r.err.find("halvex: 2 addresses of " + net.host() + "; 1 of other hosts left out\n"), std::string::npos)
        << r.err;
    ASSERT_EQ(net.sim.indexNow().batches().size(), 1u);
    EXPECT_EQ(net.sim.indexNow().batches()[0].urls, (std::vector<std::string>{net.site() + "/a", net.site() + "/b"}));

    // Malformed half way: nothing unless --partial.
    b.dir.write("bad.xml", b.urlset({net.site() + "/c"}, "<url><loc>" + net.site() + "/d</loc>"));
    r = b.run({"indexnow", "submit", "--sitemap", b.dir.file("bad.xml")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("nothing is sent (--partial sends what was read)"), std::string::npos) << r.err;
    // A refused partial file sends no batch.
    EXPECT_EQ(net.sim.indexNow().batches().size(), 1u);
    r = b.run({"indexnow", "submit", "--sitemap", b.dir.file("bad.xml"), "--partial"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "IndexNow\t202\t1\n");

    // A refusal: its code on the line, its meaning on standard error.
    net.sim.indexNow().queueAnswer(403);
    r = b.run({"indexnow", "submit", "--url", net.site() + "/e"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "IndexNow\t403\t1\n");
    EXPECT_NE(r.err.find("halvex: IndexNow: 403 Key not valid\n"), std::string::npos) << r.err;
    EXPECT_EQ(b.run({"indexnow", "submit", "--engine", "Nope"}).status, 1);
    // --url and --sitemap together are a usage error, status 2.
    EXPECT_EQ(b.run({"indexnow", "submit", "--url", "x", "--sitemap", "y"}).status, 2);

    // submit, as on the screen: the question is answered no.
    const std::size_t before = net.sim.indexNow().batches().size();
    ASSERT_EQ(b.run({"site", "sitemap=" + b.dir.file("bad.xml")}).status, 0);
    // Plain submit answers the partial-sitemap question with no. The engine fails on its own line,
    // while the exit status stays 0.
    r = b.run({"submit", "--engines", "IndexNow"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "FAILED IndexNow (Sitemap not sent: it could not be read to its end)\n");
    EXPECT_EQ(net.sim.indexNow().batches().size(), before);
    r = b.run({"submit", "--engines", "IndexNow", "--partial"});
    EXPECT_EQ(r.out, "OK IndexNow\n") << r.err;
    EXPECT_EQ(net.sim.indexNow().batches().size(), before + 1);
}
