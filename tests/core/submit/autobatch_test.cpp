// Import and AutoRun: the batch folder's files stored as profiles, submitted
// at once, or deleted; and the window that the run it starts closes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine_sim/engine_simulator.h"
#include "profiles/profile_store.h"
#include "submit/autobatch_form.h"
#include "support/cwd.h"
#include "support/session.h"

using namespace halvex;
using halvex::sim::EngineSimulator;
using halvex::test::ScopedCwd;
using halvex::test::Session;

namespace {

class AutoBatch : public ::testing::Test {
protected:
    void SetUp() override { cwd = std::make_unique<ScopedCwd>(s.dir.path()); }

    // A profile file in batch/ with the given keys.
    void batchFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
        // Writes the header line, then one KEY=value line per pair in the order given, each ending
        // in CR LF; the pair PROFILE and Min gives the header plus the line PROFILE=Min, and an
        // empty list leaves the header alone.
        std::string text = "[Halvex Profile]\r\n";
        for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
        s.dir.write("batch/" + name, text);
    }
    // Clicks the menu item on every call and returns the window the main form then points to; a
    // second call replaces the first window, as the first test checks.
    AutoBatchForm& open() {
        s.form->ImportandAutoRun1.click();
        EXPECT_NE(s.form->autoBatchWindow(), nullptr);
        return *s.form->autoBatchWindow();
    }
    void select(AutoBatchForm& w, const std::vector<std::string>& names) {
        for (const auto& n : names) {
            // indexOf gives a negative index for a name the list does not hold; the assertion then
            // fails the test and ends this helper, so no later name is selected.
            ASSERT_GE(w.files.indexOf(n), 0) << n;
            w.files.setSelected(w.files.indexOf(n), true);
        }
    }
    // Compares addresses only, so it may be given the pointer of a closed window; a window counts
    // as open while the UI holds it among its modeless windows.
    bool onScreen(const Form* f) const {
        for (const auto& m : s.ui.modeless)
            if (m.get() == f) return true;
        return false;
    }
    // Reads the profile store afresh from the session folder on each call, so it shows what the
    // save wrote to disk rather than what the form holds.
    ProfileStore::Loaded stored(const std::string& name) { return ProfileStore(s.dir.path()).load(name); }

    Session s;
    // Declared after s, so it is destroyed first, while the session's folder still exists.
    std::unique_ptr<ScopedCwd> cwd;
};

}  // namespace

TEST_F(AutoBatch, ListsTheBatchFolderAnewEachTimeAndCancelCloses) {
    MainForm& m = s.start();
    AutoBatchForm& empty = open();  // no batch/ yet: nothing listed, nothing said
    EXPECT_EQ(empty.files.count(), 0);
    EXPECT_TRUE(s.ui.messages.empty());

    s.dir.write("batch/b.hvx", "");
    s.dir.write("batch/A.txt", "");
    s.dir.write("batch/.hidden", "");
    s.dir.write("batch/folder/inside.hvx", "");
    // A named pipe beside a hidden file and a subfolder: none of the three is listed.
    ASSERT_EQ(::mkfifo(s.dir.file("batch/pipe").c_str(), 0600), 0);
    AutoBatchForm& w = open();  // a second opening replaces the first window
    EXPECT_FALSE(onScreen(&empty));
    EXPECT_EQ(w.caption(), "Import and AutoRun");
    // Both extensions are listed, A.txt ahead of b.hvx; only plain files directly inside batch/
    // appear.
    EXPECT_EQ(w.files.items(), (std::vector<std::string>{"A.txt", "b.hvx"}));
    // A new window starts with Major Engines checked and All Engines not.
    EXPECT_TRUE(w.majorengines.checked());
    EXPECT_FALSE(w.allengines.checked());

    w.cancelbtn.click();
    EXPECT_FALSE(onScreen(&w));
    EXPECT_EQ(m.autoBatchWindow(), nullptr);
}

TEST_F(AutoBatch, SaveSelectedStoresEachNamedFileWithTheDefaultsOfAbsentKeys) {
    MainForm& m = s.start();
    batchFile("full.hvx", {{"PROFILE", "Full"}, {"FORWARD", "https://"}, {"URL", "full.example"}, {"TITLE", "Full Site"},
                           {"DESC", "About it"}, {"CATEGORY", "Arts"}, {"KEY1", "one"}, {"KEY18", "eighteen"},
                           {"NAME", "Ann"}, {"EMAIL", "ann@full.example"}, {"ZIP", "12345"}});
    // No PROFILE key: this file is neither stored nor listed, yet as the last file read it still
    // fills the Site Data tab.
    batchFile("nameless.hvx", {{"URL", "nameless.example"}, {"TITLE", "Not stored"}});
    batchFile("min.hvx", {{"PROFILE", "Min"}, {"URL", "min.example"}});
    // Written but not selected, so it must stay out of the profile list.
    batchFile("unselected.hvx", {{"PROFILE", "Unselected"}});
    // A new installation: no address list yet.
    ASSERT_FALSE(s.dir.exists("sites/hvxurls.hvx"));
    AutoBatchForm& w = open();
    select(w, {"full.hvx", "min.hvx", "nameless.hvx"});
    w.savebtn.click();

    // One message for the whole selection, not one per file.
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"Batch Diretcory profiles have been saved as Halvex Profiles."}));
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "Full\r\nMin\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurls.hvx"), "https://full.example\r\nmin.example\r\n");
    auto full = stored("Full").profile;
    EXPECT_EQ(full.title, "Full Site");
    // DESC is stored with one space added at its end.
    EXPECT_EQ(full.desc, "About it ");
    // KEY18 lands at index 17: the file counts keys from 1, the profile from 0.
    EXPECT_EQ(full.keys[17], "eighteen");
    EXPECT_EQ(full.email, "ann@full.example");
    // Absent text fields take None Entered; the checks below give the defaults of the other absent
    // fields.
    EXPECT_EQ(full.city, "None Entered");
    auto min = stored("Min").profile;
    EXPECT_EQ(min.fullAddress(), "min.example");
    for (const std::string* v : {&min.title, &min.company, &min.city, &min.country, &min.street})
        EXPECT_EQ(*v, "None Entered");
    EXPECT_EQ(min.state, "NA");
    EXPECT_EQ(min.zip, "00000");
    EXPECT_EQ(min.phone, "000-000-0000");
    EXPECT_EQ(min.fax, "000-000-0000");
    // An absent CATEGORY becomes Miscellaneous.
    EXPECT_EQ(min.category, "Miscellaneous");
    // The files are imported in list order: the last one fills the Site Data tab.
    EXPECT_EQ(m.site.title.text(), "Not stored");
    EXPECT_EQ(m.site.url.text(), "nameless.example");
    // importedProfile holds the last file's PROFILE value, empty here.
    EXPECT_EQ(w.importedProfile, "");
    EXPECT_TRUE(onScreen(&w));
}

TEST_F(AutoBatch, TheLastFilesEmptyProfileNameQueuesNoAddress) {
    MainForm& m = s.start();
    // a.hvx is stored as First, while b.hvx has no PROFILE line; b.hvx, read last, decides what
    // gets queued.
    batchFile("a.hvx", {{"PROFILE", "First"}, {"FORWARD", "http://"}, {"URL", "first.example"}});
    batchFile("b.hvx", {{"FORWARD", "http://"}, {"URL", "second.example"}});
    AutoBatchForm& w = open();
    select(w, {"a.hvx", "b.hvx"});
    w.submitbtn.click();

    // Only the named file reaches the profile list, just as with Save.
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "First\r\n");
    // Neither address, not even the one the Site Data tab now holds.
    EXPECT_EQ(m.submit.ListBox4.count(), 0);
    EXPECT_EQ(m.PageControl1.pages()[m.PageControl1.activePageIndex()].name, "TabSheet3");
    // The default choice fills the engine list with nine entries.
    EXPECT_EQ(m.engines.ListBox2.count(), 9);  // "Major Engines"
    // So the run refuses; the window stays, and a later run leaves it alone.
    EXPECT_EQ(s.ui.messages.back().rfind("You don't have any websites listed", 0), 0u);
    EXPECT_TRUE(onScreen(&w));
    // The flag is cleared, so no later run will close this window.
    EXPECT_FALSE(m.run.autoBatchOpen);
}

TEST_F(AutoBatch, SubmitSelectedRunsTheImportedSitesAndTheRunClosesTheWindow) {
    EngineSimulator sim;
    sim.start();
    std::string catalogue;
    // Two catalogue engines, E1 and E2, each posting the TITLE field as title to its own /ok/ path
    // on the simulator.
    for (const char* e : {"E1", "E2"}) {
        s.dir.write(std::string("data/") + e + ".hvx", "[Fields]\r\nTITLE=title\r\n[SITE]\r\nACTION=" + sim.baseUrl() +
                                                          "/ok/" + e + "\r\nMETHOD=POST\r\nURL=http://e.example/\r\n");
        catalogue += std::string(e) + "\r\n";
    }
    s.dir.write("data/sites.hvx", catalogue);
    MainForm& m = s.start();
    batchFile("one.hvx", {{"PROFILE", "One"}, {"FORWARD", "http://"}, {"URL", "one.example"}, {"TITLE", "First"}});
    batchFile("two.hvx", {{"PROFILE", "Two"}, {"FORWARD", "http://"}, {"URL", "two.example"}, {"TITLE", "Second"}});
    AutoBatchForm* w = &open();
    select(*w, {"one.hvx", "two.hvx"});
    // All Engines sends both sites to both catalogue engines.
    w->allengines.setChecked(true);

    // When the run asks for the connection, it has closed the window; the
    // window's handler is still on the stack, so its object must still be whole.
    bool closedAtRunStart = false;
    s.ui.onMessage = [&](const std::string& text) {
        if (text != "Make sure you have an internet connection established and then hit OK") return;
        // At that moment the window is off screen, the main form no longer points to it and the
        // flag is cleared, yet its fields can still be read: Two was the last profile imported and
        // both files are still selected.
        closedAtRunStart = !onScreen(w) && m.autoBatchWindow() == nullptr && !m.run.autoBatchOpen &&
                           w->importedProfile == "Two" && w->files.selCount() == 2;
    };
    w->submitbtn.click();
    EXPECT_TRUE(closedAtRunStart);
    EXPECT_EQ(w->importedProfile, "Two");
    // Closed windows are freed only here, after the click has returned; w must not be used after
    // this, which is why the hook that reads it is dropped next.
    s.ui.destroyClosedWindows();
    s.ui.onMessage = nullptr;

    EXPECT_EQ(m.submit.ListBox4.items(), (std::vector<std::string>{"http://one.example", "http://two.example"}));
    // Two sites times two engines gives four requests; request 2 carries the second site's title,
    // so both engines get one site before the next site starts.
    ASSERT_EQ(sim.requestCount(), 4u);
    EXPECT_EQ(sim.requests()[0].body, "title=First&");
    EXPECT_EQ(sim.requests()[2].body, "title=Second&");
    EXPECT_EQ(s.ui.messages.back(), "Submission Complete.");

    // Again with one file and the major engines: its address goes in a
    // second time, and a run that ends early still closes the window.
    AutoBatchForm* again = &open();
    // A new window starts with Major Engines checked again, so this run uses the major engines.
    select(*again, {"one.hvx"});
    again->submitbtn.click();
    // The batch appends the address even though the same address is already queued.
    EXPECT_EQ(m.submit.ListBox4.items(),
              (std::vector<std::string>{"http://one.example", "http://two.example", "http://one.example"}));
    // The run ends at once on a missing engine definition, and even this early end closes the
    // window.
    EXPECT_EQ(s.ui.messages.back(), "Data file for Alta Vista missing.");
    EXPECT_FALSE(onScreen(again));
    EXPECT_EQ(m.autoBatchWindow(), nullptr);
    s.ui.destroyClosedWindows();
    sim.stop();
}

TEST_F(AutoBatch, DeleteSelectedDeletesTheSelectedFilesOnly) {
    s.start();
    // Each file holds only the header line.
    for (const char* n : {"a.hvx", "b.hvx", "c.hvx"}) batchFile(n, {});
    AutoBatchForm& w = open();
    select(w, {"a.hvx", "c.hvx"});
    std::filesystem::remove(s.dir.file("batch/c.hvx"));  // gone meanwhile: nothing to do for it
    w.deletebtn.click();
    // One message for the whole deletion; the vanished file causes none.
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"Files Deleted"}));
    // The list is read again after deleting: a.hvx is deleted and c.hvx is gone, so only b.hvx is
    // left.
    EXPECT_EQ(w.files.items(), (std::vector<std::string>{"b.hvx"}));
    EXPECT_FALSE(s.dir.exists("batch/a.hvx"));
    EXPECT_TRUE(s.dir.exists("batch/b.hvx"));
}

TEST_F(AutoBatch, FilesThatAreNoProfileFilesAreRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Each case gives the bad file's bytes and the reason its refusal must contain; the binary
    // case keeps 40 bytes, zero bytes included, with a header and a PROFILE line after its binary
    // start, and 2 << 20 is 2,097,152 bytes of x.
    const Case cases[] = {
        {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0[Halvex Profile]\r\nPROFILE=x\r\n", 40),
         "is not a Halvex profile file: it holds binary data."},
        {"a profile name with ]", "[Halvex Profile]\r\nPROFILE=Evil]\r\nURL=evil.example\r\n",
         "may not contain \"]\" or a line break."},
        {"a profile name with a line feed", "[Halvex Profile]\r\nPROFILE=Two\nLines\r\nURL=evil.example\r\n",
         "may not contain \"]\" or a line break."},
        {"a file far too large", std::string(2 << 20, 'x'), "is too large to be a Halvex profile file."},
    };
    // Each case runs in a new session and working directory, so nothing one case writes is seen by
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fresh is declared before here, so the working directory is left before the session's
        // folder goes.
        Session fresh;
        ScopedCwd here(fresh.dir.path());
        MainForm& m = fresh.start();
        // A valid profile is selected beside the bad file; the checks below show that it is not
        // imported either.
        fresh.dir.write("batch/good.hvx", "[Halvex Profile]\r\nPROFILE=Good\r\nURL=good.example\r\n");
        fresh.dir.write("batch/zbad", c.bytes);
        // Markers that a refused import must leave untouched.
        m.site.title.setText("Keep me");
        m.submit.ListBox4.setItems({"http://queued.example"});
        m.ImportandAutoRun1.click();
        AutoBatchForm& w = *m.autoBatchWindow();
        w.files.selectAll();
        // Save and Submit refuse alike, each with exactly one message that holds the bad file's
        // full path, its reason and Nothing was imported.
        for (Button* b : {&w.savebtn, &w.submitbtn}) {
            fresh.ui.messages.clear();
            b->click();
            ASSERT_EQ(fresh.ui.messages.size(), 1u);
            const std::string& said = fresh.ui.messages[0];
            EXPECT_NE(said.find(fresh.dir.file("batch/zbad")), std::string::npos) << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            EXPECT_NE(said.find("Nothing was imported."), std::string::npos) << said;
        }
        EXPECT_EQ(m.site.title.text(), "Keep me");
        // The profile store is never created.
        EXPECT_FALSE(fresh.dir.exists("sites/hvxprofiles.hvx"));
        EXPECT_EQ(m.submit.ListBox4.items(), (std::vector<std::string>{"http://queued.example"}));
        // The refused file is left exactly as it was.
        EXPECT_EQ(fresh.dir.read("batch/zbad"), c.bytes);
        // The window stays open and is the same object.
        EXPECT_EQ(m.autoBatchWindow(), &w);
    }
}
