// The Engines tab: moving engines into the selection, the major engines,
// select all, clear, and the mirror into the Submit tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

using Names = std::vector<std::string>;

namespace {

// Writes a six-name catalogue in mixed case and unsorted order, then starts the session. The base
// Session is built before m is initialized, so dir is ready when startWithSixEngines writes to it.
struct EnginesSession : Session {
    MainForm& m = startWithSixEngines();
    MainForm& startWithSixEngines() {
        dir.write("data/sites.hvx", "Delta\r\nalpha\r\nEcho\r\nbravo\r\nCharlie\r\nfoxtrot\r\n");
        return start();
    }
    // Adds each named entry to the available list's selection without clearing what is already
    // selected, so repeated calls accumulate.
    void select(std::initializer_list<const char*> names) {
        for (const char* n : names) m.engines.ListBox1.setSelected(m.engines.ListBox1.indexOf(n), true);
    }
};

}  // namespace

TEST(Selection, MoveSelectedAddsOnlyNewNamesAndMirrors) {
    EnginesSession s;
    MainForm& m = s.m;
    s.select({"Echo", "bravo"});
    m.engines.Button1.click();
    // The chosen list sorts without regard to case, so "bravo" comes before "Echo" even though "E"
    // sorts before "b" in plain byte order.
    EXPECT_EQ(m.engines.ListBox2.items(), (Names{"bravo", "Echo"}));
    EXPECT_EQ(m.engines.Label3.caption(), "2 Engines to be submitted");

    // Five selected, two of them already chosen: three more.
    s.select({"alpha", "Charlie", "Delta"});
    // The count reads 5 because Echo and bravo are still selected from the first step and three
    // more are added to them.
    m.ListBox1Click();
    EXPECT_EQ(m.engines.label1.caption(), "5 of 6 items are selected");
    // The double click moves the whole selection, just as Button1 did. The three new names are
    // added, and bravo and Echo are not added a second time.
    m.engines.ListBox1.doubleClick(0);
    EXPECT_EQ(m.engines.ListBox2.items(), (Names{"alpha", "bravo", "Charlie", "Delta", "Echo"}));
    EXPECT_EQ(m.engines.Label3.caption(), "5 Engines to be submitted");
    EXPECT_EQ(m.submit.ListBox3.items(), m.engines.ListBox2.items());
    EXPECT_EQ(m.engines.ListBox1.selCount(), 5);  // the available selection stays

    // A double click in the engines to submit removes the one under the focus.
    m.engines.ListBox2.doubleClick(1);
    EXPECT_EQ(m.submit.ListBox3.items(), (Names{"alpha", "Charlie", "Delta", "Echo"}));
    EXPECT_EQ(m.engines.Label3.caption(), "4 Engines to be submitted");

    // Button3 empties the chosen list, and the Submit tab's list and the count label follow it.
    m.engines.Button3.click();
    EXPECT_EQ(m.engines.ListBox2.count(), 0);
    EXPECT_EQ(m.submit.ListBox3.count(), 0);
    EXPECT_EQ(m.engines.Label3.caption(), "0 Engines to be submitted");
    // An index of -1 has no entry under it, so nothing changes and the count stays at 0.
    m.engines.ListBox2.doubleClick(-1);  // nothing to remove
    EXPECT_EQ(m.engines.Label3.caption(), "0 Engines to be submitted");
}

// The major engines replace "alpha" as well, and several of them are not in the six-name catalogue
// at all.
TEST(Selection, MajorEnginesReplaceTheSelectionWhetherOrNotListed) {
    EnginesSession s;
    MainForm& m = s.m;
    s.select({"alpha"});
    m.engines.Button1.click();
    m.PageControl1.setActivePage("TabSheet2");
    m.engines.BitBtn5.click();
    const Names major{"Alta Vista", "AOL NetFind", "Excite", "Halvex Search", "HotBot",
                      "Infoseek", "Lycos", "Webcrawler", "Yahoo"};
    EXPECT_EQ(m.engines.ListBox2.items(), major);
    EXPECT_EQ(m.submit.ListBox3.items(), major);
    EXPECT_EQ(m.submit.Label2.caption(), "Engines to Submit:");
    // ledn1 on the Submit tab carries the same count as the Engines tab label.
    EXPECT_EQ(m.submit.ledn1.value(), 9);
    EXPECT_EQ(m.engines.Label3.caption(), "9 Engines to be submitted");
    EXPECT_EQ(m.PageControl1.activePageIndex(), 1);
}

// Select all takes the names from custeng.hvx as well as from sites.hvx. Duplicates are kept, so
// "One" appears twice in sorted order.
TEST(Selection, SelectAllCopiesTheCatalogueAndGoesToTheSubmitTab) {
    Session s;
    s.dir.write("data/sites.hvx", "One\r\nTwo\r\n");
    s.dir.write("data/custeng.hvx", "One\r\n");
    MainForm& m = s.start();
    m.site.url2.setText("www.site.example");
    m.recomputeUrl();
    m.engines.Button2.click();
    EXPECT_EQ(m.engines.ListBox2.items(), (Names{"One", "One", "Two"}));
    EXPECT_EQ(m.submit.ListBox3.items(), (Names{"One", "One", "Two"}));
    EXPECT_EQ(m.submit.ledn1.value(), 3);
    EXPECT_EQ(m.PageControl1.pages()[m.PageControl1.activePageIndex()].caption, "Submit");
    // Entering the Submit tab lists the current address.
    EXPECT_EQ(m.submit.ListBox4.items(), (Names{"http://www.site.example"}));
}
