// halvex-cli page end to end.
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;

namespace {

using Base = CliBase;

}  // namespace

TEST(PageCli, WritesThePageOfTheCurrentSite) {
    Base b;
    // Stores the current site through the site command; page then takes the title and keywords 1
    // and 16 from it.
    ASSERT_EQ(b.run({"site", "url2=www.site.example", "title=My Site", "key1=alpha", "key16=omega"}).status, 0);
    // --key2 fills only keyword 2, so the list reads alpha, beta, thirteen empty keywords, then
    // omega: sixteen entries joined by ", ".
    CliRun r = b.run({"page", "--key2", "beta", "--url", "http://www.site.example/", "--image", "logo.gif", "--forward",
                      "--out", "out.htm"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The success message goes to standard error with the halvex: prefix.
    EXPECT_EQ(r.err, "halvex: An HTML file named: " + b.dir.file("out.htm") +
                         " has been created.  Make sure this is in a directory with your web documents and add it to "
                         "your site database for submission.\n");
    const std::string page = b.dir.read("out.htm");
    EXPECT_NE(page.find("<TITLE>My Site</TITLE>\r\n"), std::string::npos);
    EXPECT_NE(page.find("content=\"alpha, beta, , , , , , , , , , , , , , omega\""), std::string::npos);
    EXPECT_NE(page.find("window.location=\"http://www.site.example/\";\r\n"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"logo.gif\" alt=\"My Site\">"), std::string::npos);
    // The forwarding switch is a setting: it stays as the command left it.
    EXPECT_EQ(b.run({"option", "PBForward"}).out, "1\n");
}

TEST(PageCli, RefusalsAndUsage) {
    // One CliBase serves every case, and no site is ever stored in it, so the title is empty
    // unless --title gives one.
    Base b;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* err;  // what standard error begins with
    };
    // Status 1 is a refusal after the arguments were accepted. Status 2 is a usage error: a
    // missing --url or --out, or a keyword number above 16.
    const Case cases[] = {
        {"no title", {"page", "--url", "http://x.example/", "--out", "p.htm"}, 1, "halvex: You Must Enter a Site Title.\n"},
        {"the bare scheme", {"page", "--title", "T", "--url", "http://", "--out", "p.htm"}, 1,
         "halvex: You Must Enter your home page, or a page this file will link to.\n"},
        {"no --url", {"page", "--title", "T", "--out", "p.htm"}, 2, "halvex: usage: halvex-cli page"},
        {"no --out", {"page", "--title", "T", "--url", "u"}, 2, "halvex: usage: halvex-cli page"},
        {"keyword 17", {"page", "--key17", "x", "--url", "u", "--out", "p.htm"}, 2, "halvex: usage: halvex-cli page"},
        {"a folder that does not exist", {"page", "--title", "T", "--url", "u", "--out", "no/p.htm"}, 1,
         "halvex: File not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = b.run(c.args);
        EXPECT_EQ(r.status, c.status);
        // A prefix check, because the usage text continues after its first line.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        // No case may leave p.htm behind.
        EXPECT_FALSE(b.dir.exists("p.htm"));
    }
    CliRun help = b.run({"page", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--forward"), std::string::npos);
}
