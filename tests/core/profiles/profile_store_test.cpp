#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "fileio/files.h"
#include "ini/ini_store.h"
#include "profiles/profile_dialogs.h"
#include "support/session.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::Session;

namespace {

// Presses "Save Current Site" and answers the dialog with the name.
void saveAs(Session& s, const std::string& name) {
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

void deleteAs(Session& s, const std::string& name) {
    s.ui.dialogScripts["Tsiteload"] = [name](Form& f) {
        auto& d = static_cast<SiteLoadDialog&>(f);
        d.namebox.setText(name);
        d.deletebtn.click();
        d.cancelbtn.click();
    };
    s.form->site.loaddbb.click();
}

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
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), "Site A\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurls.hvx"), "http://a.example\r\n");
    EXPECT_EQ(s.dir.read("sites/hvxurlsrev.hvx"), "[http://a.example]\r\nprofile=Site A\r\n\r\n");
    std::string expected = "[Site A]\r\nFORWARD=http://\r\nURL=a.example\r\nTITLE=Title of a.example\r\ndesc=first second \r\n"
                           "CATEGORY=Arts\r\nKEY1=one\r\n";
    for (int i = 2; i <= 17; ++i) expected += "KEY" + std::to_string(i) + "=\r\n";
    expected += "KEY18=eighteen\r\nNAME=\r\nCOMPANY=\r\nCITY=\r\nCOUNTRY=\r\nemail=me@site.example\r\naddress=\r\nstate=\r\n"
                "zip=\r\nphone=\r\nfax=\r\n\r\n";
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"), expected);

    m.site.cleardbb.click();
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
    saveAs(s, "site");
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
    m.site.loaddbb.click();
    m.site.savedbb.click();
    EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"You cannot load a site profile until you save one.",
                                                       "You must at least have a web site entered to save."}));
    EXPECT_TRUE(s.ui.dialogsShown.empty());
    fillSite(m, "a.example");
    saveAs(s, "A");
    {
        IniStoreEx ini(s.dir.file("sites/hvxprofiles.hvx"));
        ini.WriteString("A", "LASTRUN", "Last Submission: 1/2/26");
    }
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
    m.site.desc.setLines({std::string(200, 'd'), std::string(200, 'e')});
    m.site.title.setText("two\r\nlines");
    saveAs(s, "long");
    IniStoreEx ini(s.dir.file("sites/hvxprofiles.hvx"));
    EXPECT_EQ(ini.ReadString("long", "desc", "").size(), 250u);  // 255 less "desc="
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
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &tiny);
    saveAs(s, "B");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0], "Cannot create file " + s.dir.file("sites/hvxplist.hvx"));
    EXPECT_EQ(s.dir.read("sites/hvxplist.hvx"), old);
    for (const auto& e : std::filesystem::directory_iterator(s.dir.file("sites")))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}
