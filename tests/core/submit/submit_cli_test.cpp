// halvex-cli site, profile, submit and errorlog end to end, against the engine simulator.
#include <gtest/gtest.h>

#include "engine_sim/engine_simulator.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;
using halvex::sim::EngineSimulator;

namespace {

// Adds to CliBase a reports/ folder, held by an empty .keep, and a way to lay out engines that
// post to the simulator.
struct Base : CliBase {
    Base() {
        dir.write("reports/.keep", "");
    }
    // Writes one CRLF engine file per pair: its [Fields] maps URL to the posted field url, and its
    // ACTION is the simulator's base URL plus the given path. It then replaces the empty sites.hvx
    // index with the names, one per CRLF line, in the order given.
    void engines(EngineSimulator& sim, const std::vector<std::pair<std::string, std::string>>& list) {
        std::string index;
        for (const auto& [name, path] : list) {
            dir.write("data/" + name + ".hvx", "[Fields]\r\nURL=url\r\n[SITE]\r\nACTION=" + sim.baseUrl() + path +
                                                   "\r\nMETHOD=POST\r\nURL=http://" + name + ".example/\r\n");
            index += name + "\r\n";
        }
        dir.write("data/sites.hvx", index);
    }
};

}  // namespace

TEST(SubmitCli, RunsAndReportsEveryEngineOfTheLastSite) {
    EngineSimulator sim;
    sim.start();
    Base b;
    b.engines(sim, {{"Taker", "/ok/add"}, {"Broken", "/notfound/add"}, {"Mover", "/found/add"}});
    ASSERT_EQ(b.run({"site", "url2=www.site.example", "title=Mine"}).status, 0);
    // Clearing the error log first means the later view holds only this run's entries.
    ASSERT_EQ(b.run({"errorlog", "clear"}).status, 0);
    CliRun r = b.run({"submit", "--engines", "Taker,Broken,Mover", "--text-report", b.dir.file("r.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Broken sorts first but is printed last, after the OK engines.
    EXPECT_EQ(r.out, "OK Mover\nOK Taker\nFAILED Broken\n");  // the selection is kept sorted
    EXPECT_NE(r.err.find("halvex: Make sure you have an internet connection established and then hit OK\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("http://www.site.example  Broken  FAILED Broken\n"), std::string::npos);
    EXPECT_NE(r.err.find("halvex: Submission Complete.\n"), std::string::npos);
    EXPECT_NE(b.dir.read("r.txt").find("Web Page             : http://www.site.example\r\n"), std::string::npos);
    // One request goes to each selected engine, the failing one included.
    EXPECT_EQ(sim.requestCount(), 3u);
    EXPECT_EQ(sim.requests()[0].body, "url=http%3A%2F%2Fwww.site.example&");

    CliRun log = b.run({"errorlog", "view"});
    EXPECT_EQ(log.status, 0);
    EXPECT_NE(log.out.find("Error   : 151: 404 Not Found Site Name: Broken\n"), std::string::npos);
    sim.stop();
}

// Exit status 1 marks a refusal, such as nothing to submit or nothing to save. Status 2 marks a
// usage error, an unknown option or command. --help succeeds.
TEST(SubmitCli, RefusalsAndUsage) {
    Base b;
    b.dir.write("data/sites.hvx", "");
    CliRun r = b.run({"submit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("halvex: You don't have any websites listed in the Sites To Submit Box."), std::string::npos);
    EXPECT_EQ(b.run({"submit", "--bogus"}).status, 2);
    EXPECT_EQ(b.run({"profile", "save", "x"}).status, 1);  // no address to save
    EXPECT_EQ(b.run({"nonsense"}).status, 2);
    CliRun help = b.run({"submit", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--engines SPEC"), std::string::npos);
}

TEST(SiteCli, FieldsProfilesAndOptionsSurviveTheSession) {
    Base b;
    b.dir.write("data/sites.hvx", "");
    // The argument holds a backslash followed by n, not a line break, and site echoes it as given.
    CliRun r = b.run({"site", "url2=a.example", "desc=one\\ntwo", "key18=last"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("desc=one\\ntwo\n"), std::string::npos);
    EXPECT_NE(r.out.find("key18=last\nname="), std::string::npos);
    EXPECT_NE(r.out.find("url=http://a.example\nlastruntext=Last Submission: Unknown\n"), std::string::npos);
    EXPECT_EQ(b.run({"profile", "save", "A"}).status, 0);
    EXPECT_EQ(b.run({"clear"}).status, 0);
    EXPECT_EQ(b.run({"profile", "load", "A"}).status, 0);
    // After the profile save and load, the escaped break reads back as a space.
    EXPECT_NE(b.run({"site"}).out.find("desc=one two\n"), std::string::npos);
    EXPECT_EQ(b.run({"profile", "list"}).out, "A\n");
    EXPECT_EQ(b.run({"profile", "delete", "A"}).status, 0);
    EXPECT_EQ(b.run({"profile", "list"}).out, "");

    EXPECT_EQ(b.run({"option", "httptimeout", "30"}).status, 0);
    // Option names match without regard to case.
    EXPECT_EQ(b.run({"option", "HTTPTimeOut"}).out, "30\n");
    EXPECT_EQ(b.run({"option", "Proxy", "yes"}).status, 1);
    EXPECT_EQ(b.run({"option", "nosuch"}).status, 2);
    EXPECT_EQ(b.run({"option", "FirstTime"}).out, "1\n");  // the cli leaves it as it found it
}
