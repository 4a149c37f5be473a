// halvex-cli autorun end to end, against the engine simulator.
#include <gtest/gtest.h>

#include "engine_sim/engine_simulator.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;
using halvex::sim::EngineSimulator;

namespace {

struct Base : CliBase {
    Base() {
        dir.write("batch/one.hvx", "[Halvex Profile]\r\nPROFILE=One\r\nFORWARD=http://\r\nURL=one.example\r\nTITLE=First\r\n");
        dir.write("batch/two.hvx", "[Halvex Profile]\r\nPROFILE=Two\r\nFORWARD=http://\r\nURL=two.example\r\nTITLE=Second\r\n");
    }
};

}  // namespace

TEST(AutorunCli, SavesSubmitsAndDeletes) {
    EngineSimulator sim;
    sim.start();
    Base b;
    b.dir.write("data/Taker.hvx", "[Fields]\r\nTITLE=title\r\n[SITE]\r\nACTION=" + sim.baseUrl() +
                                      "/ok/add\r\nMETHOD=POST\r\nURL=http://taker.example/\r\n");
    b.dir.write("data/Broken.hvx", "[Fields]\r\nTITLE=title\r\n[SITE]\r\nACTION=" + sim.baseUrl() +
                                       "/notfound/add\r\nMETHOD=POST\r\nURL=http://broken.example/\r\n");
    b.dir.write("data/sites.hvx", "Taker\r\nBroken\r\n");

    // The files are named two first, yet the list prints One before Two.
    CliRun save = b.run({"autorun", "--save", "two.hvx", "one.hvx"});
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_EQ(save.err, "halvex: Batch Diretcory profiles have been saved as Halvex Profiles.\n");
    EXPECT_EQ(b.run({"profile", "list"}).out, "One\nTwo\n");

    // --submit-all sends both sites to both catalogue engines; Broken's /notfound/ action fails.
    CliRun submit = b.run({"autorun", "--submit-all", "one.hvx", "two.hvx"});
    EXPECT_EQ(submit.status, 0) << submit.err;
    // One line per engine: OK and the name for a success, FAILED and the name for a failure.
    EXPECT_EQ(submit.out, "OK Taker\nFAILED Broken\n");  // the last site's results
    // Standard error carries lines that give the site's address, an engine name and its result, as
    // here for each of the two sites.
    EXPECT_NE(submit.err.find("http://one.example  Broken  FAILED Broken\n"), std::string::npos);
    EXPECT_NE(submit.err.find("http://two.example  Taker  OK\n"), std::string::npos);
    // Two sites times two engines; the fourth request belongs to the second site, so it carries
    // title=Second.
    EXPECT_EQ(sim.requestCount(), 4u);
    EXPECT_EQ(sim.requests()[3].body, "title=Second&");

    CliRun del = b.run({"autorun", "--delete", "one.hvx"});
    EXPECT_EQ(del.status, 0);
    EXPECT_EQ(del.err, "halvex: Files Deleted\n");
    // Only the named file is deleted.
    EXPECT_FALSE(b.dir.exists("batch/one.hvx"));
    EXPECT_TRUE(b.dir.exists("batch/two.hvx"));
    sim.stop();
}

TEST(AutorunCli, RefusalsAndUsage) {
    Base b;
    b.dir.write("batch/junk.bin", std::string("\0\1\2\3", 4));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* err;  // a part of standard error
    };
    // Refused files end with status 1, and usage errors end with status 2: no action flag, two
    // flags, or no file.
    const Case cases[] = {
        {"a file that is not in batch/", {"autorun", "--save", "three.hvx"}, 1, "there is no file three.hvx in "},
        {"binary junk", {"autorun", "--submit-major", "one.hvx", "junk.bin"}, 1, "it holds binary data.  Nothing was imported."},
        {"no button", {"autorun", "one.hvx"}, 2, "usage: halvex-cli autorun"},
        {"two buttons", {"autorun", "--save", "--delete", "one.hvx"}, 2, "usage: halvex-cli autorun"},
        {"no file", {"autorun", "--delete"}, 2, "usage: halvex-cli autorun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = b.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // No case creates the profile store.
        EXPECT_FALSE(b.dir.exists("sites/hvxprofiles.hvx"));
    }
    // No refusal removes a batch file.
    EXPECT_TRUE(b.dir.exists("batch/one.hvx"));
}
