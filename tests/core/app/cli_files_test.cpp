// halvex-cli processes on one base directory: at the same time, under a
// file-size limit, and with option values that cannot work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;

namespace {

// The base directory gets a data/sites.hvx of two lines, X and Y; the engine-list saves below use
// these names.
struct Base : CliBase {
    Base() {
        dir.write("data/sites.hvx", "X\r\nY\r\n");
    }
    std::vector<std::string> env() const { return {"XDG_CONFIG_HOME=" + dir.file("config")}; }
    // Runs the command through CliBase with an empty second argument, optionally after a shell
    // prefix such as a ulimit.
    CliRun run(const std::vector<std::string>& args, const std::string& shellPrefix = {}) const {
        return CliBase::run(args, {}, shellPrefix);
    }
};

// Takes its vector by value, so the caller's copy is untouched; comparing sorted copies ignores
// the order in which racing processes appended.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(CliFiles, ProcessesSavingAtOnceLoseNothing) {
    Base b;
    // A site URL is stored first, so every profile saved later carries it, as the store check at
    // the end expects.
    ASSERT_EQ(b.run({"site", "url2=race.example"}).status, 0);
    // Each round starts four processes together: two profile saves and two
    // engine-list saves, each adding a name to a shared list.
    const int rounds = 50;
    // Each process appends its standard error to err, and wait counts every non-zero exit in
    // failed, which the script writes to a file because its own exit status does not report it.
    std::string script = "cli=" + shellQuote(HALVEX_CLI_PATH) + "; base=" + shellQuote(b.dir.path()) +
                         "; XDG_CONFIG_HOME=" + shellQuote(b.dir.file("config")) +
                         "; export XDG_CONFIG_HOME; failed=0\n"
                         "r=1; while [ $r -le " + std::to_string(rounds) + " ]; do\n"
                         "  \"$cli\" --base \"$base\" profile save A$r 2>>\"$base/err\" & a=$!\n"
                         "  \"$cli\" --base \"$base\" profile save B$r 2>>\"$base/err\" & b=$!\n"
                         "  \"$cli\" --base \"$base\" englist save L$r X 2>>\"$base/err\" & c=$!\n"
                         "  \"$cli\" --base \"$base\" englist save M$r Y 2>>\"$base/err\" & d=$!\n"
                         "  for p in $a $b $c $d; do wait $p || failed=$((failed+1)); done\n"
                         "  r=$((r+1))\n"
                         "done\n"
                         "echo $failed > \"$base/failed\"\n";
    b.dir.write("race.sh", script);
    // The script's status is 0 even when processes fail; the failures are read from the failed
    // file next.
    ASSERT_EQ(std::system(("sh " + shellQuote(b.dir.file("race.sh"))).c_str()), 0);
    EXPECT_EQ(b.dir.read("failed"), "0\n");
    EXPECT_EQ(b.dir.read("err"), "");

    std::vector<std::string> profiles, lists;
    for (int r = 1; r <= rounds; ++r) {
        for (const char* p : {"A", "B"}) profiles.push_back(p + std::to_string(r));
        for (const char* l : {"L", "M"}) lists.push_back(l + std::to_string(r));
    }
    // Both lists must hold all 100 names exactly once: a save lost to another process would drop a
    // name, and a doubled write would repeat one.
    EXPECT_EQ(sorted(halvex::readLines(b.dir.file("sites/hvxplist.hvx"))), sorted(profiles));
    EXPECT_EQ(sorted(halvex::readLines(b.dir.file("sites/englist.hvx"))), sorted(lists));
    const std::string store = b.dir.read("sites/hvxprofiles.hvx");
    // Each profile section must appear whole, with the URL stored at the start, so no concurrent
    // save cut another's section.
    for (const auto& p : profiles) EXPECT_NE(store.find("[" + p + "]\r\nFORWARD=http://\r\nURL=race.example\r\n"), std::string::npos) << p;
    for (const auto& l : lists) EXPECT_TRUE(b.dir.exists("sites/" + l + ".hvx")) << l;
}

TEST(CliFiles, TheFileSizeLimitFailsTheWriteLikeAFullDisk) {
    Base b;
    ASSERT_EQ(b.run({"site", "url2=big.example"}).status, 0);
    std::string store;
    // 200 sections of about 217 bytes each make a store of some 43 KB, far above the at most 8 KiB
    // that "ulimit -f 8" allows.
    for (int i = 0; i < 200; ++i) store += "[P" + std::to_string(i) + "]\r\nTITLE=" + std::string(200, 't') + "\r\n\r\n";
    b.dir.write("sites/hvxprofiles.hvx", store);
    // A few kilobytes (the shell counts blocks of 512 or 1024 bytes): the
    // store no longer fits, the small files of the close still do.
    CliRun r = b.run({"profile", "save", "New"}, "ulimit -f 8;");
    // Exceeding the file-size limit raises SIGXFSZ; status 1 shows the program turned the failed
    // write into its own error instead of dying.
    EXPECT_EQ(r.status, 1) << "not ended by a signal";
    EXPECT_NE(r.err.find("halvex: Disk full\n"), std::string::npos) << r.err;
    // The old store is unchanged byte for byte and no profile list was made, so the failed save
    // left nothing half-written.
    EXPECT_EQ(b.dir.read("sites/hvxprofiles.hvx"), store);
    EXPECT_FALSE(b.dir.exists("sites/hvxplist.hvx"));
}

TEST(CliFiles, OptionValuesThatCannotWorkAreRefusedAndNothingStored) {
    struct Case {
        const char* name;
        const char* value;
        const char* message;
        const char* kept;
    };
    // Each case is a value that must be refused, the exact message expected, and the value still
    // stored afterwards; the ranges in the messages are part of that expected text.
    const Case cases[] = {
        {"HTTPTimeOut", "abc", "'abc' is not a valid integer value", "60"},
        {"HTTPTimeOut", "0", "'0' is not a valid time-out in seconds: give a whole number from 1 to 2147483", "60"},
        {"HTTPTimeOut", "-1", "'-1' is not a valid time-out in seconds: give a whole number from 1 to 2147483", "60"},
        {"ProxyPort", "abc", "'abc' is not a valid integer value", "80"},
        {"ProxyPort", "70000", "'70000' is not a valid port: give a whole number from 1 to 65535", "80"},
    };
    Base b;
    ASSERT_EQ(b.run({"option", "Proxy", "1"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        CliRun r = b.run({"option", c.name, c.value});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("halvex: ") + c.message + "\n");
        // Reading the option back shows the refused value was not stored: the earlier value
        // remains.
        EXPECT_EQ(b.run({"option", c.name}).out, std::string(c.kept) + "\n");
    }
    // Valid values are still accepted after the refusals, and 3128 is read back.
    EXPECT_EQ(b.run({"option", "HTTPTimeOut", "7"}).status, 0);
    EXPECT_EQ(b.run({"option", "ProxyPort", "3128"}).status, 0);
    EXPECT_EQ(b.run({"option", "ProxyPort"}).out, "3128\n");
}
