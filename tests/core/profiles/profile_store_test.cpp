/*
 * Drives the site profile store through the main form's Save, Load, Clear and Delete buttons,
 * answering each dialog with a script registered under the dialog's class name before the click.
 * It checks four files under sites/ byte for byte. These are the name list hvxplist.hvx, the
 * address list hvxurls.hvx, the reverse index hvxurlsrev.hvx that maps an address to its profile,
 * and hvxprofiles.hvx with one INI section per profile. Other tests cover defaults, letter case,
 * length limits, and that a failed write, a kill between writes or an unwritable list leaves the
 * files consistent.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "fileio/files.h"
#include "ini/ini_store.h"
#include "profiles/profile_dialogs.h"
#include "support/ordinary_user.h"
#include "support/session.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::OrdinaryUser;
using halvex::test::Session;

namespace {

// Presses "Save Current Site" and answers the dialog with the name.
void saveAs(Session& s, const std::string& name) {
    // The session runs this script when the dialog class Tsitesave is shown, so it must be
    // registered before the click. name is captured by value because the stored script outlives
    // this call.
    s.ui.dialogScripts["Tsitesave"] = [name](Form& f) {
        auto& d = static_cast<SiteSaveDialog&>(f);
        d.namebox.setText(name);
        d.okbtn.click();
    };
    s.form->site.savedbb.click();
}

void loadAs(Session& s, const std::string& name) {
    s.ui.dialogScripts["Tsiteload"] = [name](Form& f) {
        auto& d = static_cast<SiteLoadDialog&>(f);
        d.namebox.setText(name);
        d.okbtn.click();
    };
    s.form->site.loaddbb.click();
}

// Delete is followed by Cancel, which closes the dialog without loading a profile.
void deleteAs(Session& s, const std::string& name) {
    s.ui.dialogScripts["Tsiteload"] = [name](Form& f) {
        auto& d = static_cast<SiteLoadDialog&>(f);
        d.namebox.setText(name);
        d.deletebtn.click();
        d.cancelbtn.click();
    };
    s.form->site.loaddbb.click();
}

// The address is split into the scheme (url1) and the rest (url2). Only the first and last of the
// 18 keywords are set.
void fillSite(MainForm& m, const std::string& address) {
    m.site.url1.setText("http://");
    m.site.url2.setText(address);
    m.site.title.setText("Title of " + address);
    m.site.desc.setLines({"first", "second"});
    m.site.category.setText("Arts");
    m.site.key(0).setText("one");
    m.site.key(17).setText("eighteen");
    m.site.email.setText("me@site.example");
}

}  // namespace

TEST(ProfileStore, SaveLoadRoundTripAndTheFourFiles) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    saveAs(s, "Site A");
    EXPECT_TRUE(s.ui.messages.empty());
    // Each list line ends in CRLF, and the address list stores the scheme and the address joined.
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "Site A\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurls.hvx"), "http://a.example\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurlsrev.hvx"), "[http://a.example]\r\nprofile=Site A\r\n\r\n");
    // Each description line is followed by a space, giving first second with a trailing space; it
    // loads back as a single line.
    std::string expected = "[Site A]\r\nFORWARD=http://\r\nURL=a.example\r\nTITLE=Title of a.example\r\ndesc=first second \r\n"
                           "CATEGORY=Arts\r\nKEY1=one\r\n";
    // Empty keywords KEY2 to KEY17 are still written.
    for (int i = 2; i <= 17; ++i) expected += "KEY" + std::to_string(i) + "=\r\n";
    expected += "KEY18=eighteen\r\nNAME=\r\nCOMPANY=\r\nCITY=\r\nCOUNTRY=\r\nemail=me@site.example\r\naddress=\r\nstate=\r\n"
                "zip=\r\nphone=\r\nfax=\r\n\r\n";
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"), expected);

    m.site.cleardbb.click();
    // Clear resets the category to its prompt and empties the combined address.
    EXPECT_EQ(m.site.category.text(), "SELECT A CATEGORY");
    EXPECT_EQ(m.site.url.text(), "");
    loadAs(s, "Site A");
    EXPECT_EQ(m.site.url.text(), "http://a.example");
    EXPECT_EQ(m.site.desc.lines(), (std::vector<std::string>{"first second"}));
    EXPECT_EQ(m.site.key(17).text(), "eighteen");

    // Saving the same data again leaves the INI files untouched.
    auto before = std::filesystem::last_write_time(s.dir.file("sites/hvxprofiles.hvx"));
    std::string beforeBytes = s.dir.read("sites/hvxprofiles.hvx");
    saveAs(s, "Site A");
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"), beforeBytes);
    EXPECT_EQ(std::filesystem::last_write_time(s.dir.file("sites/hvxprofiles.hvx")), before);
}

TEST(ProfileStore, UnknownNameLoadsTheDefaults) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    saveAs(s, "A");
    loadAs(s, "nobody");
    // A name with no section reads every field's default, including the placeholder mail, phone
    // and fax values.
    EXPECT_EQ(m.site.title.text(), "None Entered");
    EXPECT_EQ(m.site.desc.lines(), (std::vector<std::string>{"None Entered"}));
    EXPECT_EQ(m.site.category.text(), "Miscellaneous");
    EXPECT_EQ(m.site.email.text(), "none@none.example");
    EXPECT_EQ(m.site.state.text(), "NA");
    EXPECT_EQ(m.site.zip.text(), "00000");
    EXPECT_EQ(m.site.phone.text(), "000-000-0000");
    EXPECT_EQ(m.site.fax.text(), "000-000-0000");
    EXPECT_EQ(m.site.name.text(), "");
    EXPECT_EQ(m.site.url.text(), "");
    EXPECT_EQ(m.site.lastruntext.caption(), "Last Submission: Unknown");
}

TEST(ProfileStore, NamesCaseAndEmptyName) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    saveAs(s, "Site");
    m.site.title.setText("changed");
    // The section lookup ignores letter case: saving site replaces the values in the Site section
    // instead of adding a section, though both names go into the list.
    saveAs(s, "site");
    // An empty name is saved as section [] but is not listed. The reverse index then points the
    // address at the empty name, which was the last save for it.
    saveAs(s, "");
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "Site\r\nsite\r\n");
    const std::string profiles = s.dir.read("sites/hvxprofiles.hvx");
    EXPECT_EQ(profiles.rfind("[Site]\r\n", 0), 0u);
    EXPECT_EQ(profiles.find("[site]"), std::string::npos);
    EXPECT_NE(profiles.find("TITLE=changed"), std::string::npos);
    EXPECT_NE(profiles.find("\r\n[]\r\n"), std::string::npos);
    EXPECT_EQ(s.dir.read("sites/hvxurlsrev.hvx"), "[http://a.example]\r\nprofile=\r\n\r\n");
}

TEST(ProfileStore, RefusalsAndLastRunKept) {
    Session s;
    MainForm& m = s.start();
    // Before any profile exists, Load refuses; without an address, Save refuses. Neither shows a
    // dialog.
    m.site.loaddbb.click();
    m.site.savedbb.click();
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"You cannot load a site profile until you save one.",
                                                       "You must at least have a web site entered to save."}));
    EXPECT_TRUE(s.ui.dialogsShown.empty());
    fillSite(m, "a.example");
    saveAs(s, "A");
    {
        // The braces end this store before the app saves again.
        IniStoreEx ini(s.dir.file("sites/hvxprofiles.hvx"));
        ini.WriteString("A", "LASTRUN", "Last Submission: 1/2/26");
    }
    // Re-saving must keep the LASTRUN value, which the form does not edit.
    saveAs(s, "A");
    loadAs(s, "A");
    EXPECT_EQ(m.site.lastruntext.caption(), "Last Submission: 1/2/26");
    // Cleared scheme: the address is stored without one.
    m.site.cleardbb.click();
    m.site.url2.setText("bare.example");
    saveAs(s, "bare");
    EXPECT_EQ(s.dir.read("sites/hvxurls.hvx"), "http://a.example\r\nbare.example\r\n");
}

TEST(ProfileStore, DeleteRemovesFromAllFourFilesEvenForASharedAddress) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "shared.example");
    saveAs(s, "one");
    saveAs(s, "two");
    fillSite(m, "other.example");
    saveAs(s, "three");
    // one and two share an address. Deleting one drops that address from the address list and the
    // reverse index even though two is still listed, while two's section stays.
    deleteAs(s, "one");
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "two\r\nthree\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurls.hvx"), "http://other.example\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurlsrev.hvx"), "[http://other.example]\r\nprofile=three\r\n\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx").find("[one]"), std::string::npos);
    EXPECT_NE(s.dir.read("sites/hvxprofiles.hvx").find("[two]"), std::string::npos);
}

TEST(ProfileStore, LongDescriptionIsCutAndControlCharactersNeverBreakLines) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    // Two 200-byte lines joined would go past the line limit.
    m.site.desc.setLines({std::string(200, 'd'), std::string(200, 'e')});
    m.site.title.setText("two\r\nlines");
    saveAs(s, "long");
    IniStoreEx ini(s.dir.file("sites/hvxprofiles.hvx"));
    EXPECT_EQ(ini.ReadString("long", "desc", "").size(), 250u);  // 255 less "desc="
    // Each of CR and LF becomes a space, so the title stays on one line as two  lines with two
    // spaces.
    EXPECT_EQ(ini.ReadString("long", "TITLE", ""), "two  lines");
}

TEST(ProfileStore, FailedWriteKeepsTheOldFileWholeAndShowsTheMessage) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    saveAs(s, "A");
    const std::string old = s.dir.read("sites/hvxplist.hvx");
    // A file size limit makes every write of more than a few bytes fail, as
    // a full disk would, even for root.
    struct rlimit saved;
    // SIGXFSZ is ignored so that a write over the limit fails with an error instead of killing the
    // test process. Both the limit and the handler are restored right after the save.
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &tiny);
    // Saving B needs writes of more than 4 bytes, so every one of them fails.
    saveAs(s, "B");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0], "Disk full");  // the profile is written first, by the INI writer
    // The old list stays whole, no [B] section appears, and no file whose name contains .tmp- is
    // left in sites/.
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), old);
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx").find("[B]"), std::string::npos);
    for (const auto& e : std::filesystem::directory_iterator(s.dir.file("sites")))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST(ProfileStore, NamesAndAddressesThatWouldNotReadBackWholeAreRefused) {
    struct Case {
        const char* name;
        std::string profileName;
        std::string message;  // empty: saved
    };
    // 247 bytes is the longest name; at 248 bytes or more the dialog refuses it.
    const std::string tooLong =
        "This profile name is too long to be stored whole: at most 247 characters (fewer with letters outside A "
        "to Z).  Please choose a shorter name.";
    const Case cases[] = {
        {"the longest name", std::string(247, 'n'), ""},
        {"one byte more", std::string(248, 'n'), tooLong},
        {"a header beyond the line", std::string(254, 'n'), tooLong},
        {"accented letters count as bytes", std::string(123, 'n') + std::string(62, 'x') + "\xc3\xa9" +
                                                std::string(61, 'x'), tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        MainForm& m = s.start();
        fillSite(m, "a.example");
        saveAs(s, "before");
        bool closedByOk = false;
        // Registered here rather than through saveAs so the dialog's modal result can be read
        // after OK. closedByOk is captured by reference for that.
        s.ui.dialogScripts["Tsitesave"] = [&](Form& f) {
            auto& d = static_cast<SiteSaveDialog&>(f);
            d.namebox.setText(c.profileName);
            d.okbtn.click();
            closedByOk = d.modalResult() == ModalResult::Ok;
        };
        m.site.savedbb.click();
        if (c.message.empty()) {
            EXPECT_TRUE(s.ui.messages.empty());
            EXPECT_TRUE(closedByOk);
            m.site.cleardbb.click();
            loadAs(s, c.profileName);
            EXPECT_EQ(m.site.title.text(), "Title of a.example");
            // A fresh ProfileStore on the session directory reads the reverse index from disk.
            EXPECT_EQ(ProfileStore(s.dir.path()).profileForUrl("http://a.example"), c.profileName);
        } else {
            EXPECT_EQ(s.ui.messages, (std::vector<std::string>{c.message}));
            EXPECT_FALSE(closedByOk) << "a refused name keeps the dialog open";
            EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "before\r\n");
            EXPECT_EQ(ProfileStore(s.dir.path()).profileForUrl("http://a.example"), "before");
        }
    }
    // The address is the reverse index's section name: it must fit too.
    Session s;
    MainForm& m = s.start();
    // 247 characters after the scheme is one more than the 246 allowed, since the address becomes
    // the reverse index's section name. The refusal comes before the save dialog opens.
    fillSite(m, std::string(247, 'a'));
    m.site.savedbb.click();
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"This web page address is too long to be stored whole: at most 246 "
                                                       "characters after the scheme.  Please shorten it before saving."}));
    EXPECT_TRUE(s.ui.dialogsShown.empty());
}

TEST(ProfileStore, AKillBetweenTheWritesNeverLeavesAListedProfileMissing) {
    // The child process saves or deletes, and ends itself when the first
    // list is about to be written: what a kill at that moment leaves.
    auto killedAt = [](Session& s, const std::string& file, const std::function<void()>& action) {
        // fork gives the child its own copy of the session, so the hook and the action run there
        // and the parent inspects the files afterwards.
        pid_t pid = fork();
        if (pid == 0) {
            setBeforeWriteHook([&](const std::string& path) {
                // Exit status 0 means the child reached the write of that file; exit status 1
                // below means the action finished without writing it.
                if (path == s.dir.file(file)) _exit(0);
            });
            action();
            _exit(1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // True only when the child stopped at the chosen write.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    saveAs(s, "first");
    // A save killed before the name list is written has already written the profile section.
    ASSERT_TRUE(killedAt(s, "sites/hvxplist.hvx", [&] { saveAs(s, "K"); }));
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "first\r\n");
    EXPECT_NE(s.dir.read("sites/hvxprofiles.hvx").find("[K]"), std::string::npos);  // unlisted, not lost
    // Saving K again lists it and reuses its existing section.
    saveAs(s, "K");
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "first\r\nK\r\n");
    const std::string profiles = s.dir.read("sites/hvxprofiles.hvx");
    EXPECT_EQ(profiles.find("[K]"), profiles.rfind("[K]"));  // the section is taken over, not doubled

    // A delete killed before the reverse index is written has already removed K from the name
    // list, so the list never names a missing profile.
    ASSERT_TRUE(killedAt(s, "sites/hvxurlsrev.hvx", [&] { deleteAs(s, "K"); }));
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "first\r\n");  // unlisted before it is removed
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST(ProfileStore, AListTheUserMayNotWriteIsKept) {
    Session s;
    MainForm& m = s.start();
    fillSite(m, "a.example");
    saveAs(s, "A");
    ::chmod(s.dir.file("sites/hvxplist.hvx").c_str(), 0444);
    {
        // The save runs as an ordinary user because root would ignore the 0444 mode; when that
        // cannot be arranged, the test is skipped.
        OrdinaryUser user(s.dir.path());
        if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
        saveAs(s, "B");
    }
    // The refusal names the list file, and the list keeps its old content.
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"Cannot create file " + s.dir.file("sites/hvxplist.hvx")}));
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "A\r\n");
}
