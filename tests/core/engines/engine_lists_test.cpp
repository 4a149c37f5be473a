// Saved engine lists: sites/englist.hvx and one file per list, through the
// Tsaveeng and Tloadeng dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engines/engine_list_dialogs.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

using Names = std::vector<std::string>;

namespace {

// The member m is initialised before the constructor body, so start() runs first and the sites
// folder is created afterwards; each helper registers a script that the UI runs when the named
// dialog opens, then clicks the engines page button that opens it.
struct ListSession : Session {
    MainForm& m = start();
    ListSession() { std::filesystem::create_directories(dir.file("sites")); }

    void save(const std::string& name) {
        // The name is captured by value because the script runs later, inside the click below.
        ui.dialogScripts["Tsaveeng"] = [name](Form& f) {
            auto& d = static_cast<EngineSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.engines.FlatButton4.click();
    }
    void load(const std::string& name) {
        ui.dialogScripts["Tloadeng"] = [name](Form& f) {
            auto& d = static_cast<EngineLoadDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.engines.FlatButton3.click();
    }
    void remove(const std::string& name) {
        ui.dialogScripts["Tloadeng"] = [name](Form& f) {
            auto& d = static_cast<EngineLoadDialog&>(f);
            d.namebox.setText(name);
            d.deletebtn.click();
            // Delete does not close the dialog, so the script checks it while it is still open.
            EXPECT_EQ(d.modalResult(), ModalResult::None);  // the dialog stays open
        };
        m.engines.FlatButton3.click();
    }
};

}  // namespace

TEST(EngineLists, SaveLoadAndDelete) {
    ListSession s;
    MainForm& m = s.m;
    // Nothing has been moved to the submit list yet, so saving only shows a message, and loading
    // with no englist.hvx shows another.
    s.save("nothing");
    EXPECT_EQ(s.ui.messages.back(),
              "You must select engines and move them to the engines to submit list before saving.  Whichever engines "
              "are in the Engines to Submit list will be saved.");
    s.load("x");
    EXPECT_EQ(s.ui.messages.back(), "You cannot load an Engine List until you save one.");
    EXPECT_FALSE(s.dir.exists("sites/nothing.hvx"));
    s.ui.messages.clear();

    // The saved file holds the names sorted without regard to case, and "Gone Engine", which the
    // catalogue lacks, is kept.
    m.moveEngines({"Yahoo", "Gone Engine", "alpha"});
    s.save("mine");
    s.save("mine");  // again: the file is replaced, the name not repeated
    m.moveEngines({"beta"});
    s.save("two");
    s.save("");      // an empty name writes sites/.hvx and adds no name
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.dir.read("sites/englist.hvx"), "mine\r\ntwo\r\n");
    EXPECT_EQ(s.dir.read("sites/mine.hvx"), "alpha\r\nGone Engine\r\nYahoo\r\n");
    EXPECT_EQ(s.dir.read("sites/.hvx"), "alpha\r\nbeta\r\nGone Engine\r\nYahoo\r\n");

    m.engines.Button3.click();
    s.load("mine");
    // Names the catalogue does not hold are selected anyway.
    EXPECT_EQ(m.engines.ListBox2.items(), (Names{"alpha", "Gone Engine", "Yahoo"}));
    EXPECT_EQ(m.submit.ListBox3.items(), m.engines.ListBox2.items());
    EXPECT_EQ(m.engines.Label3.caption(), "3 Engines to be submitted");

    // An unknown name leaves the three loaded engines selected; this message is the only one the
    // test expects to the end.
    s.load("unknown");
    EXPECT_EQ(s.ui.messages, (Names{"There is no engine list by that name"}));
    EXPECT_EQ(m.engines.ListBox2.count(), 3);

    // Delete removes the file and the last occurrence of the name.
    s.dir.write("sites/englist.hvx", "mine\r\ntwo\r\nmine\r\n");
    s.remove("mine");
    EXPECT_FALSE(s.dir.exists("sites/mine.hvx"));
    EXPECT_EQ(s.dir.read("sites/englist.hvx"), "mine\r\ntwo\r\n");
    s.remove("two");
    EXPECT_EQ(s.dir.read("sites/englist.hvx"), "mine\r\n");
    // The single message is still the one from the unknown load, so the deletions showed none.
    EXPECT_EQ(s.ui.messages.size(), 1u);
}

TEST(EngineLists, AListThatCannotBeWrittenLeavesTheNamesAlone) {
    ListSession s;
    s.dir.write("sites/englist.hvx", "old\r\n");
    s.m.moveEngines({"A"});
    // A folder occupies the list's path, so the write fails; englist.hvx must then keep its old
    // content.
    std::filesystem::create_directories(s.dir.file("sites/dirname.hvx"));
    s.save("dirname");
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0], "Cannot create file " + s.dir.file("sites/dirname.hvx"));
    EXPECT_EQ(s.dir.read("sites/englist.hvx"), "old\r\n");
}

TEST(EngineLists, NamesThatWouldWriteOutsideSitesOrOverOwnFilesAreRefused) {
    ListSession s;
    s.dir.write("sites/englist.hvx", "keep\r\n");
    s.dir.write("sites/hvxprofiles.hvx", "[p]\r\nURL=x\r\n");
    s.dir.write("victim.hvx", "precious\r\n");
    s.m.moveEngines({"A"});
    // The bad names cover path separators of both kinds, the dot names, a NUL hidden after
    // "hvxprofiles.hvx" and names the program's own files in sites use.
    const Names bad{"../victim", "a/b", "a\\b", ".", "..", std::string("hvxprofiles.hvx\0x", 17), "hvxprofiles",
                    "Last", "englist"};
    for (const auto& name : bad) {
        s.ui.messages.clear();
        s.save(name);
        // Each save must give exactly one message, and remove and load with the same name must
        // change nothing.
        EXPECT_EQ(s.ui.messages.size(), 1u) << name;
        s.remove(name);
        s.load(name);
    }
    EXPECT_EQ(s.dir.read("victim.hvx"), "precious\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"), "[p]\r\nURL=x\r\n");
    EXPECT_EQ(s.dir.read("sites/englist.hvx"), "keep\r\n");
    EXPECT_EQ(s.m.engines.ListBox2.items(), (Names{"A"}));
    // Only the three files already present remain, so no bad name produced a list file.
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(s.dir.file("sites"))) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);  // englist, hvxprofiles, custmsg
}
