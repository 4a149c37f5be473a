// Where the programs work when started, and how the per-user base directory
// is prepared from the shipped data.
#include "install/base_dir.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "install/program_paths.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::TempDir;

// The order of choice: a given directory wins; next the current directory, when it holds
// data/categories.hvx or data/sites.hvx; next a non-empty HALVEX_HOME; last HOME plus "Halvex",
// joined with one slash even when HOME ends in one. Only the per-user choices ask for preparation.
TEST(BaseDir, IsTheGivenOneTheCurrentOneWithDataOrThePerUserOne) {
    struct Case {
        const char* name;
        const char* given;
        const char* cwdFile;  // a file laid into the current directory, or null
        std::map<std::string, std::string> env;
        std::string expected;  // "CWD/" stands for the current directory
        bool prepare;
    } cases[] = {
        {"--base wins over a current directory with data", "/elsewhere", "data/categories.hvx",
         {{"HOME", "/home/u"}}, "/elsewhere", false},
        {"the current directory holding the categories", "", "data/categories.hvx", {{"HOME", "/home/u"}}, "CWD/", false},
        {"the current directory holding the engine index", "", "data/sites.hvx",
         {{"HALVEX_HOME", "/h"}}, "CWD/", false},
        {"a data/ folder of something else is no base directory", "", "data/notes.txt", {{"HOME", "/home/u"}},
         "/home/u/Halvex", true},
        {"no data at all: ~/Halvex", "", nullptr, {{"HOME", "/home/u/"}}, "/home/u/Halvex", true},
        {"HALVEX_HOME before HOME", "", nullptr, {{"HOME", "/home/u"}, {"HALVEX_HOME", "/srv/hx"}}, "/srv/hx", true},
        {"an empty HALVEX_HOME counts as unset", "", nullptr, {{"HOME", "/home/u"}, {"HALVEX_HOME", ""}},
         "/home/u/Halvex", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cwd;
        if (c.cwdFile) cwd.write(c.cwdFile, "x");
        // The lambda stands in for getenv, so the cases never touch the process environment; a
        // name not in the map yields null.
        auto env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        BaseDirChoice choice = chooseBaseDir(c.given, cwd.path(), env);
        // "CWD/" in a case is replaced by the temporary directory passed as the current one.
        EXPECT_EQ(choice.dir, c.expected == "CWD/" ? cwd.path() : c.expected);
        EXPECT_EQ(choice.prepare, c.prepare);
    }
}

// With no variable set at all, the home folder comes from the password entry of the current user;
// the expected path adds a slash only when pw_dir lacks one.
TEST(BaseDir, WithoutHomeInTheEnvironmentTheUsersHomeFolderIsUsed) {
    TempDir cwd;
    passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    BaseDirChoice choice = chooseBaseDir("", cwd.path(), [](const char*) -> const char* { return nullptr; });
    EXPECT_EQ(choice.dir, std::string(pw->pw_dir) + (std::string(pw->pw_dir).back() == '/' ? "" : "/") + "Halvex");
    EXPECT_TRUE(choice.prepare);
}

// The first preparation builds the folder tree, copies the shipped data and help files, and
// creates an empty sites/custmsg.hvx. A later run copies back only what is missing and leaves user
// edits alone.
TEST(BaseDir, PreparationCopiesWhatIsMissingAndNeverTouchesWhatIsThere) {
    TempDir shipped, home;
    shipped.write("data/sites.hvx", "Lycos\r\nYahoo\r\n");
    shipped.write("data/Yahoo.hvx", "[SITE]\r\n");
    shipped.write("data/more/extra.hvx", "extra");
    shipped.write("help/index.html", "<p>help</p>");
    const std::string base = home.file("Halvex");

    // The first start: everything, in a folder that did not exist.
    prepareBaseDir(base, shipped.path());
    for (const char* dir : {"data", "sites", "reports", "batch", "help", "data/more"})
        EXPECT_TRUE(std::filesystem::is_directory(base + "/" + dir)) << dir;
    EXPECT_EQ(home.read("Halvex/data/sites.hvx"), "Lycos\r\nYahoo\r\n");
    EXPECT_EQ(home.read("Halvex/data/more/extra.hvx"), "extra");
    EXPECT_EQ(home.read("Halvex/help/index.html"), "<p>help</p>");
    EXPECT_TRUE(home.exists("Halvex/sites/custmsg.hvx"));
    EXPECT_EQ(home.read("Halvex/sites/custmsg.hvx"), "");

    // Later starts: the user's files stay as they are, deleted shipped files
    // come back.
    home.write("Halvex/data/sites.hvx", "My Engine\r\n");
    home.write("Halvex/sites/custmsg.hvx", "Regards");
    std::filesystem::remove(home.file("Halvex/data/Yahoo.hvx"));
    // The symlink is made under a new name and renamed over index.html, so the path ends up a
    // dangling link to "nowhere"; the second preparation must keep it as a link, not replace it
    // with the shipped file.
    std::filesystem::create_symlink("nowhere", home.file("Halvex/help/index.html.new"));
    std::filesystem::remove(home.file("Halvex/help/index.html"));
    std::filesystem::rename(home.file("Halvex/help/index.html.new"), home.file("Halvex/help/index.html"));
    prepareBaseDir(base, shipped.path());
    EXPECT_EQ(home.read("Halvex/data/sites.hvx"), "My Engine\r\n");
    EXPECT_EQ(home.read("Halvex/sites/custmsg.hvx"), "Regards");
    EXPECT_EQ(home.read("Halvex/data/Yahoo.hvx"), "[SITE]\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(home.file("Halvex/help/index.html")));
    // No entry in the tree may keep a ".tmp-" name, so any temporary file used while copying must
    // be gone afterwards.
    for (const auto& e : std::filesystem::recursive_directory_iterator(base))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// An empty shipped path still yields the folders and the empty custmsg.hvx, but no data files.
TEST(BaseDir, WithoutShippedDataOnlyTheFoldersAreMade) {
    TempDir home;
    prepareBaseDir(home.file("Halvex"), "");
    EXPECT_TRUE(std::filesystem::is_directory(home.file("Halvex/reports")));
    EXPECT_TRUE(home.exists("Halvex/sites/custmsg.hvx"));
    EXPECT_FALSE(home.exists("Halvex/data/sites.hvx"));
}

// A plain file sits where the base folder should go, so the folder cannot be made; the FileError
// text must contain that path.
TEST(BaseDir, AFolderThatCannotBeMadeIsNamed) {
    TempDir home, shipped;
    home.write("Halvex", "a file where the folder should be");
    try {
        prepareBaseDir(home.file("Halvex"), shipped.path());
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(home.file("Halvex")), std::string::npos) << e.what();
    }
}

// A folder named exactly bin, with or without a trailing slash, gives its parent with a slash as
// the prefix; sbin, binaries, a build tree or an empty string give "".
TEST(ProgramPaths, TheInstallPrefixIsTheFolderAboveBin) {
    struct Case {
        const char* folder;
        const char* prefix;
    } cases[] = {
        {"/usr/bin/", "/usr/"},
        {"/tmp/root/usr/bin", "/tmp/root/usr/"},
        {"/bin/", "/"},
        {"/work/halvex/build/src/cli/", ""},
        {"/opt/sbin/", ""},
        {"/usr/binaries/", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(installPrefix(c.folder), c.prefix);
    }
    // A build tree looks beside the program only; an install in its private
    // library folder too.
    EXPECT_EQ(privateLibrarySearchPath("/w/build/src/cli/"), std::vector<std::string>{"/w/build/src/cli/"});
    // An installed program gets two folders: its own, then one under the prefix's lib/ that ends
    // in /halvex/; what lies between those two parts is not checked.
    auto installed = privateLibrarySearchPath("/tmp/root/usr/bin/");
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0], "/tmp/root/usr/bin/");
    EXPECT_EQ(installed[1].rfind("/tmp/root/usr/lib/", 0), 0u) << installed[1];
    EXPECT_EQ(installed[1].substr(installed[1].size() - 8), "/halvex/") << installed[1];
}
