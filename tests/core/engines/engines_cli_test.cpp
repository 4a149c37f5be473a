// halvex-cli engines, englist and batch end to end, on a copy of the shipped data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/temp_dir.h"

using halvex::test::CliRun;
using halvex::test::runCli;
using halvex::test::TempDir;

namespace {

// Base copies the shipped data folder into a temporary directory, and run passes that directory as
// --base with the config home inside it, so each run reads only the copy.
struct Base {
    TempDir dir;
    Base() {
        std::filesystem::copy(std::string(HALVEX_SOURCE_DIR) + "/data", dir.file("data"),
                              std::filesystem::copy_options::recursive);
        dir.write("sites/custmsg.hvx", "");
    }
    CliRun run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--base", dir.path()};
        all.insert(all.end(), args.begin(), args.end());
        return runCli(all, {"XDG_CONFIG_HOME=" + dir.file("config")});
    }
};

}  // namespace

TEST(EnginesCli, RequestBuildsFromTheSiteDataAndTheCloseKeepsTheDefaults) {
    Base b;
    // Lycos has a built-in address, so the target is that address with the encoded site address
    // and the default email, and a body is built as well.
    ASSERT_EQ(b.run({"site", "url2=www.site.example", "category=Travel => Agents", "desc=one\\ntwo"}).status, 0);
    CliRun r = b.run({"engines", "request", "Lycos"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "METHOD GET\n"
              "TARGET http://www.lycos.com/cgi-bin/spider_now.pl?query=http%3A%2F%2Fwww.site.example&email=none%40none.example\n"
              "BODY query=http%3A%2F%2Fwww.site.example&email=none%40none.example&\n");
    // Building the request writes the defaults back into the stored site: the title becomes None
    // Entered and the first keyword the address.
    r = b.run({"site"});
    EXPECT_NE(r.out.find("\ntitle=None Entered\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nkey1=http://www.site.example\n"), std::string::npos) << r.out;

    // An unknown engine exits with status 1 and reports on stderr.
    r = b.run({"engines", "request", "No Such Engine"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "halvex: Data file for No Such Engine missing.\n");

    // The listing is sorted without regard to case, so "AOL NetFind" follows "Anzwers".
    r = b.run({"engines"});
    EXPECT_EQ(r.out.rfind("Alta Vista\nAnzwers\nAOL NetFind\nAriana\n", 0), 0u) << r.out;
}

TEST(EnginesCli, EngineAndBatchLists) {
    Base b;
    // The saved list drops the second Yahoo, sorts the names and keeps "Not Listed".
    CliRun r = b.run({"englist", "save", "mine", "Yahoo", "Not Listed", "Excite", "Yahoo"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = b.run({"englist", "load", "mine"});
    EXPECT_EQ(r.out, "Excite\nNot Listed\nYahoo\n");
    EXPECT_EQ(b.run({"englist", "list"}).out, "mine\n");
    // A name that leaves the sites folder fails with status 1 and writes nothing outside it.
    r = b.run({"englist", "save", "../escape", "Yahoo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(b.dir.exists("escape.hvx"));
    EXPECT_EQ(b.run({"englist", "delete", "mine"}).status, 0);
    EXPECT_EQ(b.run({"englist", "list"}).out, "");
    EXPECT_EQ(b.run({"englist", "load", "mine"}).err, "halvex: There is no engine list by that name\n");

    // A batch keeps the order given but drops the repeated address.
    r = b.run({"batch", "save", "week", "http://b.example", "http://a.example", "http://b.example"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(b.run({"batch", "load", "week"}).out, "http://b.example\nhttp://a.example\n");
    EXPECT_EQ(b.run({"batch", "list"}).out, "week\n");
    EXPECT_EQ(b.run({"batch", "delete", "week"}).status, 0);
    EXPECT_EQ(b.run({"batch", "list"}).out, "");
    EXPECT_FALSE(b.dir.exists("sites/week.hvb"));
    // A second delete of the same batch fails with status 1.
    EXPECT_EQ(b.run({"batch", "delete", "week"}).status, 1);
}
