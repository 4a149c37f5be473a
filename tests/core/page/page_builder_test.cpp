// The Page Builder tab: prefill, the checks of "Generate", and the page it
// writes, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "fileio/files.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

namespace {

// Reads an expected page as raw bytes from tests/core/page/fixtures in the source tree, for a
// byte-for-byte comparison.
std::string fixture(const std::string& name) {
    return readFileBytes(std::string(HALVEX_SOURCE_DIR) + "/tests/core/page/fixtures/" + name);
}

// Enters the Page Builder tab, as a click on it does.
PageBuilderTab& enterTab(MainForm& m) {
    // Going through TabSheet1 first means each call enters TabSheet4 from another page, even when
    // TabSheet4 is already active, so repeated calls prefill again.
    m.PageControl1.setActivePage("TabSheet1");
    m.PageControl1.setActivePage("TabSheet4");
    return m.pagebuilder;
}

// Presses "Generate", the save dialog answered with file (nothing: cancelled).
void generate(Session& s, std::optional<std::string> file) {
    // Clears earlier answers so the dialog gets exactly this one; nullopt stands for Cancel.
    s.ui.fileAnswers.clear();
    s.ui.fileAnswers.push_back(std::move(file));
    s.form->pagebuilder.BitBtn7.click();
}

}  // namespace

TEST(PageBuilder, PagesByteForByte) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;  // the site's keywords 1..n
        const char* desc;
        const char* url;
        const char* image;
        bool forward;
        const char* fixture;
    };
    // keys fill site keywords from index 0 onwards. Empty strings leave gaps that still take their
    // place in the keyword list.
    const Case cases[] = {
        {"a link to enter, no image, some keywords empty",
         {"cats", "dogs", "", "birds", "fish food", "", "hamsters"}, "All pets under one roof",
         "http://www.pets.example/", "", false, "link_no_image.htm"},
        {"the forwarding script, an image without description, no keywords", {}, "",
         "http://www.pets.example/home.htm", "logo.gif", true, "forward_image.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        MainForm& m = s.start();
        m.site.title.setText("Pet Shop");
        for (std::size_t i = 0; i < c.keys.size(); ++i) m.site.key(static_cast<int>(i)).setText(c.keys[i]);
        // Index 16 is the seventeenth site keyword. The tab holds only sixteen, so this text must
        // not reach the page.
        m.site.key(16).setText("seventeen is not used");
        PageBuilderTab& t = enterTab(m);
        t.pbdescedit.setText(c.desc);
        t.pburledit.setText(c.url);
        t.pnimage.setText(c.image);
        t.forwardcheck.setChecked(c.forward);
        const std::string file = s.dir.file("out/page.htm");
        // The folder must exist first: a missing folder makes Generate report File not found, as
        // the next test shows.
        std::filesystem::create_directories(s.dir.file("out"));
        generate(s, file);

        EXPECT_EQ(s.dir.read("out/page.htm"), fixture(c.fixture));
        // Exactly one save dialog must appear, with the page's filter, default extension, title
        // and suggested name.
        ASSERT_EQ(s.ui.fileDialogsShown.size(), 1u);
        const FileDialogSpec& d = s.ui.fileDialogsShown[0];
        EXPECT_EQ(d.filter, "HTML files|*.HTM;*.HTML");
        EXPECT_EQ(d.defaultExt, "HTM");
        EXPECT_EQ(d.title, "Save Page to your Web Server");
        EXPECT_EQ(d.fileName, "siteindex.htm");
        EXPECT_EQ(s.ui.messages.back(), "An HTML file named: " + file +
                                            " has been created.  Make sure this is in a directory with your web "
                                            "documents and add it to your site database for submission.");
    }
}

TEST(PageBuilder, GenerateRefusesOrStopsWithoutWriting) {
    struct Case {
        const char* name;
        const char* title;
        const char* url;
        std::optional<std::string> answer;  // the save dialog's answer, "" for the test's default file
        const char* message;                // the last message, "" for none
        bool written;
    };
    const Case cases[] = {
        {"no title", "", "http://x.example/", "", "You Must Enter a Site Title.", false},
        {"the address left at http://", "T", "http://", "", "You Must Enter your home page, or a page this file will link to.",
         false},
        {"the dialog cancelled", "T", "http://x.example/", std::nullopt, "", false},
        {"a folder that does not exist", "T", "http://x.example/", "missing/page.htm", "File not found", false},
        {"an empty address passes", "T", "", "", "An HTML file named: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        MainForm& m = s.start();
        PageBuilderTab& t = enterTab(m);
        t.pbtitleedit.setText(c.title);
        t.pburledit.setText(c.url);
        std::optional<std::string> answer = c.answer;
        // An empty answer becomes the default page.htm in the session directory, and other answers
        // are taken relative to it. nullopt passes through as a cancel.
        if (answer) answer = s.dir.file(answer->empty() ? "page.htm" : *answer);
        const std::size_t before = s.ui.messages.size();
        generate(s, answer);
        // An empty message means no message is expected. Otherwise the last message must begin
        // with it (rfind at 0 is a prefix test), since the success message goes on with the path.
        if (*c.message) {
            ASSERT_EQ(s.ui.messages.size(), before + 1);
            EXPECT_EQ(s.ui.messages.back().rfind(c.message, 0), 0u) << s.ui.messages.back();
        } else {
            EXPECT_EQ(s.ui.messages.size(), before);
        }
        // Every case looks for page.htm. Only the empty address writes it, and the link then has
        // an empty href.
        EXPECT_EQ(s.dir.exists("page.htm"), c.written);
        if (c.written) {
            EXPECT_NE(s.dir.read("page.htm").find("<a href=\"\">Click here</a>"), std::string::npos);
        }
    }
}

TEST(PageBuilder, EnteringTheTabReplacesTitleKeywordsAndDescriptionOnly) {
    Session s;
    MainForm& m = s.start();
    m.site.title.setText("Site Title");
    m.site.desc.setLines({"the site's own description"});
    // Sets 18 site keywords, k1 to k18. The tab holds sixteen, so key(15) shows k16.
    for (int i = 0; i < 18; ++i) m.site.key(i).setText("k" + std::to_string(i + 1));
    PageBuilderTab& t = enterTab(m);
    EXPECT_EQ(t.pburledit.text(), "http://");
    EXPECT_EQ(t.pbtitleedit.text(), "Site Title");
    EXPECT_EQ(t.pbdescedit.text(), "Site Title");  // the title, not the description
    EXPECT_EQ(t.key(0).text(), "k1");
    EXPECT_EQ(t.key(15).text(), "k16");

    // Edits on the tab are lost on the next entry; address, image and switch stay.
    t.pbtitleedit.setText("edited");
    t.key(3).setText("edited");
    t.pbdescedit.setText("edited");
    t.pburledit.setText("http://home.example/");
    t.pnimage.setText("logo.gif");
    t.forwardcheck.setChecked(true);
    // Only the site title changes, yet the second entry must still replace the tab's edited title,
    // description and keyword 4 from the site.
    m.site.title.setText("New Title");
    enterTab(m);
    EXPECT_EQ(t.pbtitleedit.text(), "New Title");
    EXPECT_EQ(t.key(3).text(), "k4");
    EXPECT_EQ(t.pbdescedit.text(), "New Title");
    EXPECT_EQ(t.pburledit.text(), "http://home.example/");
    EXPECT_EQ(t.pnimage.text(), "logo.gif");
    EXPECT_TRUE(t.forwardcheck.checked());
}

TEST(PageBuilder, ValuesCannotBreakOutOfTheMarkupOrTheScript) {
    Session s;
    MainForm& m = s.start();
    PageBuilderTab& t = enterTab(m);
    // Each value carries characters that could end an attribute, an element or a script string.
    t.pbtitleedit.setText("Tom & Jerry's <b>");
    t.key(0).setText("a\"b");
    t.pbdescedit.setText("x\"><script>");
    t.pburledit.setText("http://h.example/?a=1&b=\"</script><script>");
    t.pnimage.setText("i\".gif");
    t.forwardcheck.setChecked(true);
    generate(s, s.dir.file("p.htm"));
    const std::string page = s.dir.read("p.htm");
    // The same value is escaped by context: HTML entities in markup and attributes, backslash and
    // \x3C escapes inside the script string. The sixteen keywords are joined by ", ", so a&quot;b
    // is followed by fifteen empty ones.
    for (const char* line : {
             "<TITLE>Tom &amp; Jerry's &lt;b&gt;</TITLE>\r\n",
             "<META name=\"keywords\" content=\"a&quot;b, , , , , , , , , , , , , , , \">\r\n",
             "<META name=\"description\" content=\"x&quot;&gt;&lt;script&gt;\">\r\n",
             "<input type=\"hidden\" name=\"a&quot;b, , \"value=\", , \">\r\n",
             "<p align=\"center\"><img src=\"i&quot;.gif\" alt=\"x&quot;&gt;&lt;script&gt;\">\r\n",
             "<a href=\"http://h.example/?a=1&amp;b=&quot;&lt;/script&gt;&lt;script&gt;\">Click here</a>",
             // A script string keeps its "&" (no entities there) and cannot end the script.
             "window.location=\"http://h.example/?a=1&b=\\\"\\x3C/script>\\x3Cscript>\";\r\n",
         }) {
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
    // No unescaped end of the script followed by a new script tag may appear anywhere in the page.
    EXPECT_EQ(page.find("</script><script>"), std::string::npos);
}
