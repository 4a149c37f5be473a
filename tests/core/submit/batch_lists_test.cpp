// The sites to submit on the Submit tab and the batch lists: sites/hvxbatch.hvx
// and sites/<name>.hvb, through the Tsavebatch and Tloadbatch windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "submit/batch_list_dialogs.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

using Names = std::vector<std::string>;

namespace {

struct BatchSession : Session {
    MainForm& m = start();

    void add(const std::string& address) {
        m.submit.sitestosubmitcb.setText(address);
        m.submit.addbtn.click();
    }
    void save(const std::string& name) {
        ui.dialogScripts["Tsavebatch"] = [name](Form& f) {
            auto& d = static_cast<BatchSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.submit.savelistbtn.click();
    }
    void load(const std::string& name) {
        ui.dialogScripts["Tloadbatch"] = [name](Form& f) {
            auto& d = static_cast<BatchLoadDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.submit.loadlistbtn.click();
    }
    // Delete with the name typed, or picked from the list when pick is set.
    void remove(const std::string& name, bool pick) {
        ui.dialogScripts["Tloadbatch"] = [name, pick](Form& f) {
            auto& d = static_cast<BatchLoadDialog&>(f);
            if (pick) d.namebox.pick(d.namebox.indexOf(name));
            else d.namebox.setText(name);
            d.deletebtn.click();
            EXPECT_EQ(d.modalResult(), ModalResult::None);
        };
        m.submit.loadlistbtn.click();
    }
};

}  // namespace

TEST(SitesToSubmit, AddRemoveAndEnteringTheSubmitTab) {
    BatchSession s;
    MainForm& m = s.m;
    s.add("http://a.example");
    s.add("http://a.example");
    s.add("");
    s.add("http://A.example");
    EXPECT_EQ(m.submit.ListBox4.items(), (Names{"http://a.example", "http://A.example"}));

    m.submit.removebtn.click();
    EXPECT_EQ(s.ui.messages, (Names{"You must first select an entry."}));
    m.submit.ListBox4.setItemIndex(0);
    m.submit.removebtn.click();
    EXPECT_EQ(m.submit.ListBox4.items(), (Names{"http://A.example"}));

    // Entering the tab adds the current address, but not the bare scheme.
    m.site.url1.setText("http://");
    m.site.url2.setText("");
    m.recomputeUrl();
    m.PageControl1.setActivePage("TabSheet3");
    EXPECT_EQ(m.submit.ListBox4.count(), 1);
    m.PageControl1.setActivePage("TabSheet1");
    m.site.url2.setText("A.example");
    m.recomputeUrl();
    m.PageControl1.setActivePage("TabSheet3");
    EXPECT_EQ(m.submit.ListBox4.items(), (Names{"http://A.example"}));
    m.PageControl1.setActivePage("TabSheet1");
    m.site.url2.setText("b.example");
    m.recomputeUrl();
    m.PageControl1.setActivePage("TabSheet3");
    EXPECT_EQ(m.submit.ListBox4.items(), (Names{"http://A.example", "http://b.example"}));
}

TEST(SitesToSubmit, SavedSiteBoxTakesTheSavedAddressesWhenThereAreAny) {
    BatchSession s;
    MainForm& m = s.m;
    m.submit.sitestosubmitcb.setItems({"kept"});
    m.submit.sitestosubmitcb.enter();
    EXPECT_EQ(m.submit.sitestosubmitcb.items(), (Names{"kept"}));
    s.dir.write("sites/hvxurls.hvx", "http://one.example\r\nhttp://two.example\r\n");
    m.submit.sitestosubmitcb.enter();
    EXPECT_EQ(m.submit.sitestosubmitcb.items(), (Names{"http://one.example", "http://two.example"}));
}

TEST(BatchLists, SaveLoadAndDelete) {
    BatchSession s;
    MainForm& m = s.m;
    s.save("x");
    EXPECT_EQ(s.ui.messages.back(), "Before saving a batch list, you must add items.");
    s.load("x");
    EXPECT_EQ(s.ui.messages.back(), "You cannot load a batch list until you save one.");
    EXPECT_TRUE(s.ui.dialogsShown.empty());
    s.ui.messages.clear();

    s.add("http://b.example");
    s.add("http://a.example");
    s.save("first");
    s.add("http://c.example");
    s.save("first");  // replaces the file, keeps the index
    s.save("second");
    s.save("");       // sites/.hvb, no name
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_EQ(s.dir.read("sites/hvxbatch.hvx"), "first\r\nsecond\r\n");
    EXPECT_EQ(s.dir.read("sites/first.hvb"), "http://b.example\r\nhttp://a.example\r\nhttp://c.example\r\n");
    EXPECT_TRUE(s.dir.exists("sites/.hvb"));

    m.submit.ListBox4.setItems({"http://other.example"});
    s.load("first");
    EXPECT_EQ(m.submit.ListBox4.items(), (Names{"http://b.example", "http://a.example", "http://c.example"}));

    // A list whose file is gone: the file system's message, and an empty list.
    s.load("typed");
    EXPECT_EQ(s.ui.messages, (Names{"Cannot open file " + s.dir.file("sites/typed.hvb")}));
    EXPECT_EQ(m.submit.ListBox4.count(), 0);

    // Delete takes the file of the typed name and the entry selected in the list.
    s.remove("first", false);
    EXPECT_FALSE(s.dir.exists("sites/first.hvb"));
    EXPECT_EQ(s.dir.read("sites/hvxbatch.hvx"), "first\r\nsecond\r\n");
    s.remove("first", true);  // its file is already gone: the name still goes
    EXPECT_EQ(s.dir.read("sites/hvxbatch.hvx"), "second\r\n");
    s.remove("second", true);
    EXPECT_FALSE(s.dir.exists("sites/second.hvb"));
    EXPECT_EQ(s.dir.read("sites/hvxbatch.hvx"), "");
    EXPECT_EQ(s.ui.messages.size(), 1u);
}

TEST(BatchLists, NamesThatWouldLeaveSitesAreRefused) {
    BatchSession s;
    s.dir.write("sites/hvxbatch.hvx", "keep\r\n");
    s.dir.write("victim.hvb", "precious\r\n");
    s.add("http://a.example");
    for (const std::string& name : Names{"../victim", "a/b", "a\\b", ".", "..", std::string("v\0w", 3)}) {
        s.ui.messages.clear();
        s.save(name);
        s.load(name);
        s.remove(name, false);
        EXPECT_EQ(s.ui.messages.size(), 3u) << name;
    }
    EXPECT_EQ(s.dir.read("victim.hvb"), "precious\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxbatch.hvx"), "keep\r\n");
    EXPECT_EQ(s.m.submit.ListBox4.items(), (Names{"http://a.example"}));
    // A batch list may carry the name of one of the program's own files: it
    // is a .hvb file, not theirs.
    s.ui.messages.clear();
    s.save("hvxprofiles");
    EXPECT_TRUE(s.ui.messages.empty());
    EXPECT_TRUE(s.dir.exists("sites/hvxprofiles.hvb"));
}
