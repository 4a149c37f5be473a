// The lookup on the Search tab and the launcher that opens the browser,
// with a stand-in for xdg-open that records how it was called.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "fileio/files.h"
#include "rank/url_launcher.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::Session;
using halvex::test::TempDir;

namespace {

// A program that writes each of its arguments on a line of its own into
// args.txt beside it, then exits with the status.
std::string fakeBrowser(const TempDir& dir, int status) {
    // Each status gets its own script, so several can sit in one directory, but all of them write
    // the same args.txt.
    const std::string path = dir.file("browser-" + std::to_string(status));
    // Printing each argument on its own line makes an address that was split into several
    // arguments show as several lines.
    dir.write("browser-" + std::to_string(status),
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir.file("args.txt") + "'\nexit " +
                  std::to_string(status) + "\n");
    // Without the execute bits the launcher could not run the script.
    chmod(path.c_str(), 0755);
    return path;
}

}  // namespace

TEST(UrlLauncher, TheAddressIsOneArgumentAndFailuresAreReported) {
    TempDir dir;
    dir.write("not-a-program", "just text\n");
    struct Case {
        const char* name;
        std::string program;
        bool opens;
    } cases[] = {
        {"the browser takes it", fakeBrowser(dir, 0), true},
        {"xdg-open finds no way to open it", fakeBrowser(dir, 3), false},
        {"no such program", dir.file("missing"), false},
        {"a file that is no program", dir.file("not-a-program"), false},
    };
    // The blank, quotes, semicolon, $(...) and single quotes would split the address or run a
    // command if it went through a shell. The check below expects it back as one line.
    const std::string url = "http://h/search?p=a b&c=\"d\";$(touch x)'e'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing args.txt keeps a file left by an earlier case from being compared.
        std::remove(dir.file("args.txt").c_str());
        UrlLauncher gourl;
        gourl.program = c.program;
        gourl.Url = url;
        if (c.opens) {
            EXPECT_NO_THROW(gourl.open());
        } else {
            try {
                gourl.open();
                ADD_FAILURE() << "opened";
            } catch (const AppError& e) {
                EXPECT_STREQ(e.what(), "Couldn't launch default browser");
            }
        }
        // A missing program or a plain text file never runs, so args.txt is compared only when
        // something wrote it.
        if (dir.exists("args.txt")) {
            EXPECT_EQ(dir.read("args.txt"), url + "\n");
        }
    }
}

TEST(Lookup, CheckSiteOpensTheSelectedEnginesSearchForTheTextAsTyped) {
    Session s;
    s.dir.write("data/hosts.hvx", "[Lookup]\r\nhb=127.0.0.1:9\r\n");
    MainForm& m = s.start();
    m.gourl.program = fakeBrowser(s.dir, 0);
    EXPECT_TRUE(m.searchtab.isradio.checked());

    m.searchtab.hbradio.setChecked(true);
    m.searchtab.search.setText("www.x.com a b");
    m.searchtab.BitBtn11.click();
    // The typed text appears unescaped, blanks included, between MT= and the fixed parameters.
    EXPECT_EQ(s.dir.read("args.txt"),
              "http://127.0.0.1:9/hResult.html/?SM=MC&MT=www.x.com a b&DV=7&RG=.com&DC=10&DE=2&OPs=MDRTP&_v=2&DU=days"
              "&SW=web&search.x=20&search.y=9\n");
    EXPECT_TRUE(s.ui.messages.empty());

    m.searchtab.lycosradio.setChecked(true);  // Lycos's lookup host is not its rank host
    m.searchtab.search.setText("");
    m.searchtab.BitBtn11.click();
    // Empty search text still opens the engine, with an empty query= at the end.
    EXPECT_EQ(s.dir.read("args.txt"),
              "http://www.lycos.com/cgi-bin/pursuit?etemp=error_nojava&mtemp=nojava&adv=1&cat=lycos"
              "&npl=matchmode%3Dand%26adv%3D1&query=\n");

    // Exit status 4 makes the launch fail, and the failure reaches the user as a message rather
    // than an exception.
    m.gourl.program = fakeBrowser(s.dir, 4);
    m.searchtab.BitBtn11.click();
    EXPECT_EQ(s.ui.messages, std::vector<std::string>{"Couldn't launch default browser"});
    EXPECT_TRUE(m.searchtab.lycosradio.checked());  // the tab stays as it was
}

TEST(Lookup, StoredSitesFillTheListsWhenTheyAreWanted) {
    Session s;
    MainForm& m = s.start();
    m.searchtab.search.setItems({"kept"});
    m.ranking.sitetorankedit.setItems({"kept"});
    // With no stored sites file, entering the tab and dropping down the list both leave the items
    // as they were.
    m.TabSheet6Enter();  // no stored sites: the lists stay
    m.ranking.sitetorankedit.dropDown();
    EXPECT_EQ(m.searchtab.search.items(), std::vector<std::string>{"kept"});
    EXPECT_EQ(m.ranking.sitetorankedit.items(), std::vector<std::string>{"kept"});

    s.dir.write("sites/hvxurls.hvx", "http://www.b.example\r\nhttp://A.example\r\n");
    m.searchtab.search.setText("typed");
    m.PageControl1.setActivePage("TabSheet6");
    m.ranking.sitetorankedit.dropDown();
    // The Search list comes back sorted, while the rank list keeps file order; the text typed in
    // the search box survives the refill.
    EXPECT_EQ(m.searchtab.search.items(), (std::vector<std::string>{"http://A.example", "http://www.b.example"}));
    EXPECT_EQ(m.searchtab.search.text(), "typed");
    EXPECT_EQ(m.ranking.sitetorankedit.items(), (std::vector<std::string>{"http://www.b.example", "http://A.example"}));
}
