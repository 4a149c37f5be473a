// The Site Data tab's IndexNow fields: "New Key", "Save Key File...", and
// the keys the profile store and the last state keep them under.
#include <gtest/gtest.h>

#include "profiles/profile_dialogs.h"
#include "submit/autobatch_form.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

TEST(SiteKey, NewKeyAndSaveKeyFile) {
    Session s;
    MainForm& m = s.start();
    m.site.newkeybtn.click();
    const std::string first = m.site.indexnowkey.text();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_TRUE(s.ui.messages.empty());
    // Replacing a key asks first.
    s.ui.messageAnswers = {ModalResult::No};
    m.site.newkeybtn.click();
    EXPECT_EQ(m.site.indexnowkey.text(), first);
    EXPECT_EQ(s.ui.messages.back().rfind("Replace the IndexNow key?", 0), 0u);
    m.site.newkeybtn.click();
    EXPECT_NE(m.site.indexnowkey.text(), first);

    // The file holds the key alone, under the name the site must serve.
    const std::string key = m.site.indexnowkey.text();
    m.site.url2.setText("www.example.org/shop");
    m.url2Exit();
    s.ui.fileAnswers = {s.dir.file(key + ".txt")};
    m.site.savekeybtn.click();
    EXPECT_EQ(s.ui.fileDialogsShown.back().fileName, key + ".txt");
    EXPECT_EQ(s.dir.read(key + ".txt"), key);
    EXPECT_EQ(s.ui.messages.back(), "The key file has been saved.  Put it on the site so that it is found at "
                                    "https://www.example.org/" + key + ".txt.");

    // Refused: no key, a key of the wrong form, a file that cannot be written.
    struct Case {
        const char* key;
        std::string message;
    } refusals[] = {
        {"", "There is no IndexNow key to save.  Press \"New Key\" first."},
        {"short", "An IndexNow key is 8 to 128 characters long and holds only the letters A to Z and a to z, the "
                  "digits and \"-\"."},
        {"abcdefgh", "Cannot create file " + s.dir.file("no/such/folder.txt")},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.key);
        m.site.indexnowkey.setText(c.key);
        s.ui.fileAnswers = {s.dir.file("no/such/folder.txt")};
        m.site.savekeybtn.click();
        EXPECT_EQ(s.ui.messages.back(), c.message);
    }
}

// Profiles and the last state without IndexNow keys keep their bytes; with
// them, the keys come back; emptied, they go.
TEST(SiteKey, StoredOnlyWhenSet) {
    Session s;
    MainForm& m = s.start();
    m.site.url2.setText("www.example.org");
    auto save = [&](const std::string& name) {
        s.ui.dialogScripts["Tsitesave"] = [name](Form& f) {
            auto& d = static_cast<SiteSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.site.savedbb.click();
    };
    save("Mine");
    const std::string before = s.dir.read("sites/hvxprofiles.hvx");
    EXPECT_EQ(before.find("INDEXNOW"), std::string::npos);
    save("Mine");
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"), before);

    m.site.indexnowkey.setText("abcd-1234-efgh");
    m.site.sitemap.setText("https://www.example.org/sitemap.xml");
    m.site.changedonly.setChecked(true);
    save("Mine");
    // At the end of the section, before the blank line that ends it.
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"),
              before.substr(0, before.size() - 2) +
                  "INDEXNOWKEY=abcd-1234-efgh\r\nINDEXNOWSITEMAP=https://www.example.org/sitemap.xml\r\n"
                  "INDEXNOWCHANGED=1\r\n\r\n");
    m.site.cleardbb.click();
    EXPECT_EQ(m.site.indexnowkey.text(), "");
    EXPECT_FALSE(m.site.changedonly.checked());
    s.ui.dialogScripts["Tsiteload"] = [](Form& f) {
        auto& d = static_cast<SiteLoadDialog&>(f);
        d.namebox.setText("Mine");
        d.okbtn.click();
    };
    m.site.loaddbb.click();
    EXPECT_EQ(m.site.indexnowkey.text(), "abcd-1234-efgh");
    EXPECT_EQ(m.site.sitemap.text(), "https://www.example.org/sitemap.xml");
    EXPECT_TRUE(m.site.changedonly.checked());

    // The next start finds them on the Site Data tab.
    s.close();
    MainForm& again = s.start();
    EXPECT_EQ(again.site.indexnowkey.text(), "abcd-1234-efgh");
    EXPECT_TRUE(again.site.changedonly.checked());
    again.site.indexnowkey.setText("");
    again.site.sitemap.setText("");
    again.site.changedonly.setChecked(false);
    s.ui.dialogScripts["Tsitesave"] = [](Form& f) {
        auto& d = static_cast<SiteSaveDialog&>(f);
        d.namebox.setText("Mine");
        d.okbtn.click();
    };
    again.site.savedbb.click();
    EXPECT_EQ(s.dir.read("sites/hvxprofiles.hvx"), before);
    s.close();
    EXPECT_EQ(s.dir.read("sites/last.hvx").find("INDEXNOW"), std::string::npos);
}

// Import and AutoRun: a file that says nothing of IndexNow keeps the stored
// profile's key; one that does replaces it.
TEST(SiteKey, ImportKeepsAKeyTheFileDoesNotGive) {
    Session s;
    s.dir.write("sites/hvxprofiles.hvx", "[Mine]\r\nFORWARD=http://\r\nURL=www.example.org\r\nINDEXNOWKEY=abcd1234\r\n");
    s.dir.write("sites/hvxplist.hvx", "Mine\r\n");
    s.dir.write("batch/a.hvx", "[Halvex Profile]\r\nPROFILE=Mine\r\nFORWARD=http://\r\nURL=www.example.org\r\n");
    s.dir.write("batch/b.hvx", "[Halvex Profile]\r\nPROFILE=Other\r\nURL=other.example\r\nINDEXNOWKEY=efgh5678\r\n");
    MainForm& m = s.start();
    m.ImportandAutoRun1.click();
    AutoBatchForm& w = *m.autoBatchWindow();
    for (int i = 0; i < w.files.count(); ++i) w.files.setSelected(i, true);
    w.savebtn.click();
    const std::string profiles = s.dir.read("sites/hvxprofiles.hvx");
    EXPECT_NE(profiles.find("[Mine]\r\nFORWARD=http://\r\nURL=www.example.org\r\nINDEXNOWKEY=abcd1234\r\n"),
              std::string::npos)
        << profiles;
    EXPECT_NE(profiles.find("INDEXNOWKEY=efgh5678"), std::string::npos) << profiles;
}
