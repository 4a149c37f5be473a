// halvex-cli rank with engines of data/rank, and rank-engines, end to end
// against the engine simulator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;
using halvex::sim::EngineSimulator;

namespace {

// The key the simulator expects from the api engine; the first test searches every run's output
// and error streams for it, so no CLI message may otherwise contain this string.
const char* const kKey = "cli-Key-0815";

// Each test builds its own fixture: a started simulator, a hosts file that sends every engine in
// kResultEngines to it, and two data-file engines: web (HTML, no key) and api (JSON, key sent in a
// header).
struct Base : CliBase {
    EngineSimulator sim;
    Base() {
        sim.setApiKey(kKey);
        sim.start();
        const std::string at = "http://127.0.0.1:" + std::to_string(sim.port());
        std::string hosts = "[Rank]\r\n";
        // Each line ends in CRLF under the one [Rank] section, and maps an engine key to the
        // simulator's host and port.
        for (const char* k : halvex::sim::kResultEngines) hosts += std::string(k) + "=127.0.0.1:" + std::to_string(sim.port()) + "\r\n";
        dir.write("data/hosts.hvx", hosts);
        // web pages 10 results at a time and passes the first result's offset as {start}; its
        // entries are found from the ENTRY marker up to END.
        dir.write("data/rank/web.hvx", "[Engine]\r\nURL=" + at +
                                           "/html/search?q={phrase}&first={start}&n={size}\r\nPAGESIZE=10\r\n"
                                           "FORMAT=HTML\r\n[HTML]\r\nENTRY=<li class=\"result\">\r\nEND=\"\r\n");
        // api pages 20 results at a time and, with KEY=yes, needs a stored key; {key} is filled
        // into the X-Subscription-Token header, and this URL template has no {key} in it.
        dir.write("data/rank/api.hvx", "[Engine]\r\nURL=" + at +
                                           "/api/v1/web/search?q={phrase}&count={size}&offset={page}\r\nPAGESIZE=20\r\n"
                                           "FORMAT=JSON\r\nKEY=yes\r\n[JSON]\r\nRESULTS=/web/results\r\nURLFIELD=url\r\n"
                                           "[Headers]\r\nX-Subscription-Token={key}\r\n");
        // Puts the site at a 1-based position in the engine's default list, so position 4
        // overwrites index 3.
        auto place = [&](const char* engine, int position) {
            auto list = halvex::sim::defaultResults(engine);
            list[static_cast<std::size_t>(position - 1)] = "http://www.mysite.example/";
            sim.setResults(engine, list);
        };
        // These are the positions the rank runs print: json feeds api at 27, html feeds web at 4,
        // and wc feeds the crawler at 60.
        place("json", 27);
        place("html", 4);
        place("wc", 60);
    }
    // Passes input to CliBase::run as standard input and leaves the two arguments in between
    // empty.
    CliRun run(const std::vector<std::string>& args, const std::string& input = {}) const {
        return CliBase::run(args, {}, {}, input);
    }
    // The settings file below the temp dir, where "rank-engines key" stores keys.
    std::string settings() const { return dir.read("config/Tolvane/Halvex/init"); }
};

}  // namespace

// The steps share one fixture and must run in this order, because each depends on the key state
// the step before left: no key at first, then a stored key.
TEST(RankEnginesCli, AKeyFromStandardInputThenTheEnginesAfterTheEight) {
    Base b;
    CliRun list = b.run({"rank-engines"});
    EXPECT_EQ(list.status, 0) << list.err;
    // Data-file engines are listed by name, each with its format and whether it needs a key and
    // has one.
    EXPECT_EQ(list.out, "api\tJSON, needs an API key: none set\nweb\tHTML, needs no key\n");

    // Without its key the API is not asked; the check goes on.
    CliRun nokey = b.run({"rank", "--site", "mysite.example", "--phrase", "web tools", "--depth", "100", "--engines",
                          "api,wc,web"});
    // A missing key makes api report 0 and print a warning, but the exit status is still 0.
    EXPECT_EQ(nokey.status, 0) << nokey.err;
    // The rows come in the same order here, where --engines is api,wc,web, as below, where it is
    // web,api,wc: the crawler first, then the data-file engines by name.
    EXPECT_EQ(nokey.out, "Checked Web Crawler\t60\napi\t0\nweb\t4\n");
    EXPECT_NE(nokey.err.find("api needs an API key: enter it under \"Rank Engines...\".\n"), std::string::npos);

    // "-" reads the key from standard input; the trailing newline is dropped, because the stored
    // value equals kKey exactly.
    CliRun key = b.run({"rank-engines", "key", "api", "-"}, std::string(kKey) + "\n");
    EXPECT_EQ(key.status, 0) << key.err;
    EXPECT_NE(b.settings().find(std::string("RankKey.api=") + kKey + "\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(b.dir.file("config/Tolvane/Halvex/init").c_str(), &st), 0);
    // Only the owner may read or write the file that now holds the key.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CliRun test = b.run({"rank-engines", "test", "api", "--phrase", "web tools"});
    EXPECT_EQ(test.status, 0) << test.err;
    // 20 is api's PAGESIZE, so the test page came back full.
    EXPECT_EQ(test.out, "api: 20 results on the first page.\n");

    CliRun rank = b.run({"rank", "--site", "mysite.example", "--phrase", "web tools", "--depth", "100", "--engines",
                         "web,api,wc", "--text-report", b.dir.file("r.txt")});
    EXPECT_EQ(rank.status, 0) << rank.err;
    EXPECT_EQ(rank.out, "Checked Web Crawler\t60\napi\t27\nweb\t4\n");
    // Position 27 lies on api's second page of 20, which holds results 21 to 40, so this line
    // shows that paging went past the first page.
    EXPECT_NE(rank.err.find("Checking api results 21 to 40\n"), std::string::npos) << rank.err;
    // The text report pads each engine name to 22 columns and ends its lines in CRLF.
    EXPECT_NE(b.dir.read("r.txt").find("Webcrawler            60\r\napi                   27\r\nweb                   4\r\n"),
              std::string::npos);
    // The key went in its header, and nowhere a person or a log sees.
    bool sent = false;
    // At least one request to the simulator must have carried the key in its header.
    for (const auto& q : b.sim.requests()) sent = sent || q.header("X-Subscription-Token") == kKey;
    EXPECT_TRUE(sent);
    // No run shows the key on either stream, including the run that stored it.
    for (const CliRun* r : {&list, &nokey, &key, &test, &rank}) {
        EXPECT_EQ(r->out.find(kKey), std::string::npos);
        EXPECT_EQ(r->err.find(kKey), std::string::npos);
    }
    EXPECT_FALSE(b.dir.exists("error.log"));
}

TEST(RankEnginesCli, RefusalsAndUsage) {
    Base b;
    // {query} is not a placeholder the loader knows, so odd.hvx is reported and skipped while the
    // other definitions still load.
    b.dir.write("data/rank/odd.hvx", "[Engine]\r\nURL=http://h/?q={query}\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* err;
    } cases[] = {
        {"a damaged definition is named at start", {"rank-engines"}, "", 0,
         "data/rank/odd.hvx is damaged and was skipped: unknown placeholder {query} in URL\n"},
        {"an engine that is not there", {"rank", "--site", "s", "--phrase", "p", "--engines", "is,nope"}, "", 2,
         "unknown engine 'nope' (give is, yh, av, aol, ly, ex, hb, wc, api or web)"},
        {"the key on the command line", {"rank-engines", "key", "api", "abc"}, "", 2,
         "never from the command line"},
        {"a key for an engine that needs none", {"rank-engines", "key", "web", "-"}, "x\n", 1,
         "halvex: web needs no API key.\n"},
        {"a test without a phrase", {"rank-engines", "test", "web"}, "", 2, "usage: halvex-cli rank-engines"},
        {"a test of an engine whose key is missing", {"rank-engines", "test", "api", "--phrase", "x"}, "", 1, "api needs an API key.\n"},
    };
    // Each case checks the exit status and that standard error contains the fragment. Usage errors
    // exit 2 and refusals exit 1. The unknown-engine message lists api and web but not the skipped
    // odd.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = b.run(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}
