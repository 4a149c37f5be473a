/*
 * Starts and closes the main window over a throwaway session directory and checks what it reads
 * and writes: the settings file, the last-site file, the version notice, the first-use window and
 * the messages shown when data is missing or broken. Session::start builds a window over the
 * session's files and close writes them back. Most tests therefore write inputs into s.dir, start,
 * change controls, close and read the files again; a second start on the same session stands for
 * the next run of the program.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "settings/settings_store.h"
#include "support/ordinary_user.h"
#include "support/session.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::OrdinaryUser;
using halvex::test::Session;

TEST(Startup, FirstStartThenCloseWritesEverySettingAndTheSiteData) {
    Session s;
    // An older version in the data file causes the one-time notice; the first start replaces it
    // with the program's own.
    s.dir.write("data/hvversion.hvx", "[VERSION]\r\nversion=2.30\r\n");
    bool firstUseOpened = false;
    s.settings = std::make_unique<SettingsStore>(s.dir.file("config/init"));
    // Settings and window are built by hand here, not by start, so onFirstUse can be hooked before
    // FormCreate runs.
    s.form = std::make_unique<MainForm>(s.ui, s.dir.path(), *s.settings);
    s.form->onFirstUse = [&] { firstUseOpened = true; };
    s.form->FormCreate();
    s.form->FormShow();
    MainForm& m = *s.form;
    EXPECT_TRUE(firstUseOpened);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0],
              "You are running an outdated version of Halvex.  Please visit Tolvane at http://www.tolvane.example/ to get "
              "version 2.30.  This message will display only once.");
    // The notice shows only once because the stored version is rewritten, followed by a blank
    // line.
    EXPECT_EQ(s.dir.read("data/hvversion.hvx"), "[VERSION]\r\nversion=2.35\r\n\r\n");
    EXPECT_EQ(m.caption(), "Halvex(tm) 2.35");
    EXPECT_EQ(m.site.url1.text(), "http://");
    EXPECT_EQ(m.engines.ListBox1.items(), (std::vector<std::string>{"engine a", "Engine B"}));
    EXPECT_TRUE(m.searchtab.isradio.checked());
    m.site.url2.setText("www.site.example");
    m.site.desc.setLines({"abc", "def"});
    s.close();

    const std::string init = s.settingsFile();
    // Each setting must appear as a whole line, so the search puts a newline on both sides; a
    // setting on the file's very first line would not be found this way.
    for (const char* name : {"GoldName=Halvex", "GoldURL=http://www.tolvane.example/", "Proxy=0", "ProxyServer=",
                             "ProxyPort=80", "HTTPTimeOut=60", "AutoMail=0", "AutoHTML=0", "AutoText=0", "PBForward=0",
                             "FirstTime=0", "SMTPServer=", "EMAILaddr=", "EMAILFrom=Halvex by Tolvane",
                             "EMAILSubject=Halvex Report", "WAVSubmission=0", "WAVSiteRun=0", "WAVComplete=0",
                             "WAVFailure=0", "SubmissionWAV=", "SiteRunWAV=", "CompleteWAV=", "FailureWAV="})
        EXPECT_NE(init.find(std::string("\n") + name + "\n"), std::string::npos) << name;
    const std::string last = s.dir.read("sites/last.hvx");
    // rfind at position 0 checks that the file starts with this text; the two description lines
    // are joined with a space after each, giving "abc def ".
    EXPECT_EQ(last.rfind("[LastSaved]\r\nFORWARD=http://\r\nURL=www.site.example\r\nTITLE=\r\ndesc=abc def \r\nCATEGORY=\r\n", 0), 0u)
        << last;

    // The second start: no notice, no first-use window, the description as one line.
    Session& again = s;
    again.ui.messages.clear();
    // Starting again on the same session reads what the close has just written.
    MainForm& m2 = again.start();
    EXPECT_TRUE(again.ui.messages.empty());
    EXPECT_FALSE(m2.firstUseDue());
    // The stored "abc def " comes back as one line without its trailing space.
    EXPECT_EQ(m2.site.desc.lines(), (std::vector<std::string>{"abc def"}));
    // The combined URL is the stored FORWARD followed by the stored URL.
    EXPECT_EQ(m2.site.url.text(), "http://www.site.example");
}

// Two start and close cycles must reproduce the file exactly: CRLF endings, an '=' inside TITLE, a
// space in URL and the closing blank line.
TEST(Startup, CloseAfterStartRewritesLastSiteByteForByte) {
    Session s;
    std::string last = "[LastSaved]\r\nFORWARD=https://\r\nURL=a.example/x y\r\nTITLE=T=1\r\ndesc=one two \r\nCATEGORY=Arts\r\n";
    // KEY1 to KEY18, each on its own line.
    for (int i = 1; i <= 18; ++i) last += "KEY" + std::to_string(i) + "=k" + std::to_string(i) + "\r\n";
    last += "NAME=n\r\nCOMPANY=c\r\nCITY=ci\r\nCOUNTRY=co\r\nemail=e@x.example\r\naddress=a\r\nstate=s\r\nzip=z\r\n"
            "phone=p\r\nfax=f\r\n\r\n";
    s.dir.write("sites/last.hvx", last);
    s.start();
    s.close();
    EXPECT_EQ(s.dir.read("sites/last.hvx"), last);
    s.start();
    s.close();
    EXPECT_EQ(s.dir.read("sites/last.hvx"), last);
}

TEST(Startup, EmptyDescriptionStaysEmpty) {
    Session s;
    s.start();
    s.close();
    // An empty description is written as a bare desc= and read back as no lines, not as one empty
    // line.
    EXPECT_NE(s.dir.read("sites/last.hvx").find("\r\ndesc=\r\n"), std::string::npos);
    MainForm& m = s.start();
    EXPECT_TRUE(m.site.desc.lines().empty());
}

TEST(Startup, SwitchValuesAsStored) {
    struct Case {
        const char* stored;
        bool checked;
        const char* written;
    };
    // Only values that parse as the integer 1 check the box: "0x1" counts, "2" and "yes" do not,
    // and the close writes back a plain 1 or 0; HTTPTimeOut=7 checks that the next setting is
    // still read.
    for (const Case& c : {Case{"1", true, "1"}, Case{"0x1", true, "1"}, Case{"2", false, "0"}, Case{"0", false, "0"},
                          Case{"yes", false, "0"}}) {
        Session s;
        s.dir.write("config/init", std::string("AutoHTML=") + c.stored + "\nHTTPTimeOut=7\n");
        MainForm& m = s.start();
        EXPECT_EQ(m.options.htmlcheck.checked(), c.checked) << c.stored;
        EXPECT_EQ(m.options.timeoutcb.text(), "7");
        s.close();
        EXPECT_NE(s.settingsFile().find(std::string("\nAutoHTML=") + c.written + "\n"), std::string::npos) << c.stored;
    }
}

// Each block uses a fresh session, breaks one input and expects exactly the message the start
// stops with.
TEST(Startup, MissingOrBrokenDataStopsTheSequenceWithItsMessage) {
    {
        Session s;
        s.dir.write("sites/last.hvx", "[LastSaved]\r\nURL=kept.example\r\n");
        std::remove(s.dir.file("data/sites.hvx").c_str());
        MainForm& m = s.start();
        EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"Search Engine Index Missing - Please Re-Install or update datafiles."}));
        // With the engine index gone the start stops before the last site is loaded, so url2 stays
        // empty although last.hvx names a URL.
        EXPECT_EQ(m.site.url2.text(), "");
    }
    {
        Session s;
        std::remove(s.dir.file("data/categories.hvx").c_str());
        s.start();
        EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"Category Data Missing - Please Re-Install Halvex"}));
    }
    {
        Session s;
        s.dir.write("config/init", "HTTPTimeOut=soon\n");
        MainForm& m = s.start();
        EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"'soon' is not a valid integer value"}));
        // A time-out that is no number stops the start before the categories are filled, yet the
        // close stores the text as it was.
        EXPECT_TRUE(m.site.category.items().empty());
        s.close();
        EXPECT_NE(s.settingsFile().find("\nHTTPTimeOut=soon\n"), std::string::npos);  // stored as typed
    }
    {
        Session s;
        std::remove(s.dir.file("sites/custmsg.hvx").c_str());
        s.dir.write("data/custeng.hvx", "Custom One\r\n");
        MainForm& m = s.start();
        ASSERT_EQ(s.ui.messages.size(), 1u);
        EXPECT_EQ(s.ui.messages[0], "Cannot open file " + s.dir.file("sites/custmsg.hvx"));
        // The missing custom message stops the start before the engine from custeng.hvx is added
        // to the list.
        EXPECT_EQ(m.engines.ListBox1.indexOf("Custom One"), -1);  // the step after it is skipped
    }
}

TEST(Startup, CorruptSettingsFileGivesDefaultsAndTheCloseWritesAGoodOne) {
    Session s;
    // Control bytes, lines with no key or no value, a stray backslash and a 100000-character line:
    // none of it yields a setting, and the start must fall back on defaults.
    std::string junk = "\x01\x02\xff=\\q\n=\nGoldName\n\\";
    junk += std::string(100000, 'x');
    s.dir.write("config/init", junk);
    MainForm& m = s.start();
    EXPECT_EQ(m.options.goldname.text(), "Halvex");
    s.close();
    SettingsStore again(s.dir.file("config/init"));
    // A new store reads the file the close wrote, so that file parses; the key is looked up as
    // goldname although the file writes GoldName.
    EXPECT_EQ(again.value("goldname").value_or("?"), "Halvex");
}

TEST(Startup, ProxyFieldsFollowTheCheckBoxButStayInUse) {
    Session s;
    s.dir.write("config/init", "Proxy=1\nProxyServer=proxy.example\nProxyPort=3128\n");
    MainForm& m = s.start();
    EXPECT_TRUE(m.options.proxyserver.enabled());
    EXPECT_EQ(m.HTTP1.ProxyServer(), "proxy.example");
    EXPECT_EQ(m.HTTP2.ProxyPort(), 3128);
    // Unchecking the box disables the server field but keeps its text, and the HTTP client keeps
    // the server it had.
    m.options.proxycheck.setChecked(false);
    EXPECT_FALSE(m.options.proxyserver.enabled());
    EXPECT_EQ(m.options.proxyserver.text(), "proxy.example");
    EXPECT_EQ(m.HTTP1.ProxyServer(), "proxy.example");
    m.options.proxycheck.setChecked(true);
    // A port that is no number shows the integer message and leaves the client on its previous
    // port.
    m.options.proxyport.setText("80a");
    EXPECT_EQ(s.ui.messages.back(), "'80a' is not a valid integer value");
    EXPECT_EQ(m.HTTP1.ProxyPort(), 3128);  // keeps its previous port
}

TEST(Startup, TabChangeFillsTheSubmitAndSearchTabs) {
    Session s;
    s.dir.write("sites/hvxurls.hvx", "http://b.example\r\nhttp://a.example\r\n");
    MainForm& m = s.start();
    m.site.url2.setText("c.example");
    m.site.url2.exit();
    m.submit.ListBox3.setItems({"x", "y"});
    m.PageControl1.setActivePageIndex(2);
    EXPECT_EQ(m.submit.sitestosubmitcb.text(), "http://c.example");
    EXPECT_EQ(m.submit.ledn1.value(), 2);
    EXPECT_EQ(m.searchtab.search.items(), (std::vector<std::string>{"http://a.example", "http://b.example"}));
    // The engine count label is filled when the page control is entered.
    m.PageControl1.enter();
    EXPECT_EQ(m.engines.label1.caption(), "2 Search Engines Available");
}

TEST(Startup, CloseNamesEveryFileItCouldNotWriteAndKeepsTheOldOnes) {
    Session s;
    s.dir.write("sites/last.hvx", "[LastSaved]\r\nURL=old.example\r\n");
    MainForm& m = s.start();
    m.site.url2.setText("new.example");
    // A file where a folder should be stops every write below it, even for
    // root: sites/ and the settings folder become plain files.
    std::filesystem::rename(s.dir.file("sites"), s.dir.file("sites.saved"));
    s.dir.write("sites", "not a folder");
    s.dir.write("config", "not a folder");
    // The close throws a single AppError naming, in this order, every file it could not create, so
    // one failure does not hide the others.
    try {
        s.close();
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + s.dir.file("sites/custmsg.hvx") + "\n" +
                                             "Cannot create file " + s.dir.file("config/init") + "\n" +
                                             "Cannot create file " + s.dir.file("sites/last.hvx"));
    }
    // The renamed folder still holds the old last.hvx, untouched by the failed close.
    EXPECT_EQ(s.dir.read("sites.saved/last.hvx"), "[LastSaved]\r\nURL=old.example\r\n");
}

// In each case the start stops with a message before it reads last.hvx and custmsg.hvx; the close
// must leave both as they were instead of writing the empty fields over them.
TEST(Startup, AStartThatStopsEarlyLeavesTheFilesItDidNotRead) {
    const std::string last = "[LastSaved]\r\nURL=kept.example\r\nTITLE=Kept\r\n\r\n";
    struct Case {
        const char* name;
        std::function<void(Session&)> breakIt;
        const char* message;
    };
    const Case cases[] = {
        {"data folder missing", [](Session& s) { std::filesystem::remove_all(s.dir.file("data")); },
         "Category Data Missing - Please Re-Install Halvex"},
        {"engine index missing", [](Session& s) { std::filesystem::remove(s.dir.file("data/sites.hvx")); },
         "Search Engine Index Missing - Please Re-Install or update datafiles."},
        {"time-out no number", [](Session& s) { s.dir.write("config/init", "HTTPTimeOut=abc\n"); },
         "'abc' is not a valid integer value"},
        {"proxy port no number", [](Session& s) { s.dir.write("config/init", "ProxyPort=x\n"); },
         "'x' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.dir.write("sites/last.hvx", last);
        s.dir.write("sites/custmsg.hvx", "my message\r\n");
        c.breakIt(s);
        MainForm& m = s.start();
        ASSERT_FALSE(s.ui.messages.empty());
        EXPECT_EQ(s.ui.messages.back(), c.message);
        EXPECT_EQ(m.site.url2.text(), "");
        s.close();
        EXPECT_EQ(s.dir.read("sites/last.hvx"), last);
        EXPECT_EQ(s.dir.read("sites/custmsg.hvx"), "my message\r\n");
        EXPECT_NE(s.settingsFile().find("FirstTime=0"), std::string::npos);  // the settings were read: written back
    }
    // A custom message that is missing is made again by the close.
    Session s;
    std::remove(s.dir.file("sites/custmsg.hvx").c_str());
    s.start();
    s.close();
    EXPECT_TRUE(s.dir.exists("sites/custmsg.hvx"));
}

TEST(Startup, AnUnreadableSettingsFileIsNeverWritten) {
    Session s;
    const std::string init = s.dir.file("config/init");
    s.dir.write("config/init", "GoldName=Mine\n");
    ::chmod(init.c_str(), 0);
    std::string closeError;
    {
        // The file is mode 0 and the window runs as an ordinary user, because root reads files
        // whatever their mode; without such a user the test is skipped.
        OrdinaryUser user(s.dir.path());
        if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
        MainForm& m = s.start();
        EXPECT_EQ(s.ui.messages, (std::vector<std::string>{"Cannot read the settings file " + init +
                                                           " (File access denied).  Halvex uses its default settings "
                                                           "this time and leaves the file as it is."}));
        EXPECT_EQ(m.options.goldname.text(), "Halvex");
        EXPECT_NO_THROW(s.close());  // nothing changed: nothing to tell
        // A changed setting makes the close refuse with an error instead of overwriting the file
        // it could not read.
        s.start().options.goldname.setText("Changed");
        try {
            s.close();
        } catch (const AppError& e) {
            closeError = e.what();
        }
    }
    EXPECT_EQ(closeError, "The settings were not saved: " + init + " could not be read at the start (File access denied)");
    EXPECT_EQ(s.dir.read("config/init"), "GoldName=Mine\n");
    struct stat st;
    ASSERT_EQ(::stat(init.c_str(), &st), 0);
    // The mode stays 0: the close neither rewrote the file nor changed its permissions.
    EXPECT_EQ(st.st_mode & 0777, 0u);
}

TEST(Startup, TemporaryFilesLeftByAKilledWriteAreRemoved) {
    Session s;
    const char* stale[] = {"sites/hvxprofiles.hvx.tmp-Ab12Cd", "data/sites.hvx.tmp-Qq11Rr", "error.log.tmp-aB3dE5",
                           "reports/r.html.tmp-abcdef", "config/init.tmp-Zz99Yy"};
    const char* kept[] = {
        "sites/hvxplist.hvx.tmp-Xy34Zw",  // a minute old at most: a write in progress elsewhere
        "sites/notes.tmp-1234567",        // not a name the writer makes
        "sites/draft.tmp-abc",
        "batch/import.hvx.tmp-abcdef",    // a folder the program never writes
    };
    // Stale files are dated two minutes back, past the age of one minute under which a temporary
    // file counts as a write in progress.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const char* f : stale) {
        s.dir.write(f, "half");
        std::filesystem::last_write_time(s.dir.file(f), old);
    }
    // All kept files are written new, then three of them are made old too, so those are kept for
    // their name or folder, not their age.
    for (const char* f : kept) s.dir.write(f, "half");
    for (const char* f : {"sites/notes.tmp-1234567", "sites/draft.tmp-abc", "batch/import.hvx.tmp-abcdef"})
        std::filesystem::last_write_time(s.dir.file(f), old);
    // A folder with a temporary-looking name and an old date is also kept: only files are removed.
    std::filesystem::create_directory(s.dir.file("sites/folder.tmp-abcdef"));
    std::filesystem::last_write_time(s.dir.file("sites/folder.tmp-abcdef"), old);
    s.start();
    for (const char* f : stale) EXPECT_FALSE(s.dir.exists(f)) << f;
    for (const char* f : kept) EXPECT_TRUE(s.dir.exists(f)) << f;
    EXPECT_TRUE(s.dir.exists("sites/folder.tmp-abcdef"));
}

// "CA File" is read at start into its control and both clients, follows the
// control (typed or browsed), and is written at close.
TEST(Startup, CaFileReachesBothClientsAndIsWrittenAtClose) {
    Session s;
    s.dir.write("config/init", "CAFile=/etc/ssl/mine.pem\n");
    MainForm& m = s.start();
    EXPECT_EQ(m.options.cafile.text(), "/etc/ssl/mine.pem");
    EXPECT_EQ(m.HTTP1.CaFile(), "/etc/ssl/mine.pem");
    EXPECT_EQ(m.HTTP2.CaFile(), "/etc/ssl/mine.pem");

    // The file dialog is answered in advance; it opens on the current value, and the chosen path
    // reaches both clients.
    s.ui.fileAnswers.push_back(std::string("/home/me/ca.pem"));
    m.options.cafilebtn.click();
    EXPECT_EQ(s.ui.fileDialogsShown.back().fileName, "/etc/ssl/mine.pem");
    EXPECT_EQ(m.HTTP1.CaFile(), "/home/me/ca.pem");
    EXPECT_EQ(m.HTTP2.CaFile(), "/home/me/ca.pem");
    m.options.cafile.setText("");  // the system's trusted certificates
    EXPECT_EQ(m.HTTP2.CaFile(), "");
    // setOptionValue returns an empty string when it accepts the value, which then reaches the
    // clients just as typing does.
    EXPECT_EQ(m.setOptionValue("cafile", "/srv/ca.pem"), "");
    EXPECT_EQ(m.HTTP1.CaFile(), "/srv/ca.pem");
    s.close();
    EXPECT_NE(s.settingsFile().find("\nCAFile=/srv/ca.pem\n"), std::string::npos) << s.settingsFile();
}

// The SMTP account on the Options tab: the user name as any setting, the
// password only in a settings file that its owner alone may read (a new one
// is made so); a file open to others neither hands it out nor takes it, and
// the person is told which file it is.
TEST(Startup, TheSmtpPasswordIsKeptOnlyInAFileItsOwnerAloneReads) {
    // Each case sets the file's mode and content before the start and what is typed, then gives
    // the expected password shown, messages, password line and final mode.
    struct Case {
        const char* name;
        int mode;            // of the settings file before the start; -1: none
        std::string before;  // its content
        std::string typed;   // the password typed in the session; "-": none typed
        std::string shown;   // the password the Options tab shows after the start
        bool startMessage;   // the start says the password is not used
        bool closeError;     // the close says it was not saved
        std::string after;   // the password line of the file after the close; "" when none
        int modeAfter;
    } cases[] = {
        {"no file yet: made for its owner alone", -1, "", "pass word", "", false, false, "SMTPPassword=pass word", 0600},
        {"a private file is read and written", 0600, "SMTPUser=me\nSMTPPassword=old\n", "new", "old", false, false,
         "SMTPPassword=new", 0600},
        {"a file open to others: its password is not used, and stays", 0644, "SMTPUser=me\nSMTPPassword=old\n", "-", "",
         true, false, "SMTPPassword=old", 0644},
        {"a file open to others takes no new password", 0640, "SMTPUser=me\n", "typed", "", false, true, "", 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        const std::string init = s.dir.file("config/init");
        // With mode -1 no file exists before the start, so the close creates one, which the first
        // case expects at 0600.
        if (c.mode >= 0) {
            s.dir.write("config/init", c.before);
            ::chmod(init.c_str(), static_cast<mode_t>(c.mode));
        }
        MainForm& m = s.start();
        EXPECT_EQ(m.options.smtppass.text(), c.shown);
        EXPECT_EQ(m.options.smtpuser.text(), c.mode >= 0 ? "me" : "");
        // The mode is spelled as three octal digits: 0644 is 420, and 420/64=6, 420/8%8=4, 420%8=4
        // give "0644".
        const std::string exposed = init + " can be read by other users (mode 0" + std::to_string(c.mode / 64) +
                                    std::to_string(c.mode / 8 % 8) + std::to_string(c.mode % 8) + ")";
        if (c.startMessage)
            EXPECT_EQ(s.ui.messages, std::vector<std::string>{"The SMTP password in the settings is not used: " + exposed +
                                                              ".  Make the file readable by you alone (chmod 600 " + init +
                                                              ") and start Halvex again."});
        else
            EXPECT_TRUE(s.ui.messages.empty()) << s.ui.messages.front();
        // "-" leaves the password as the start showed it, so in the third case the old line must
        // survive unchanged.
        if (c.typed != "-") m.options.smtppass.setText(c.typed);
        m.options.smtpuser.setText("me");
        // Changing GoldName gives the close something to write in every case.
        m.options.goldname.setText("Changed");
        std::string closeError;
        try {
            s.close();
        } catch (const AppError& e) {
            closeError = e.what();
        }
        if (c.closeError)
            EXPECT_EQ(closeError, "SMTPPassword was not saved: " + exposed +
                                      ".  Make the file readable by its owner alone (chmod 600 " + init +
                                      ") and set SMTPPassword again.");
        else
            EXPECT_EQ(closeError, "");
        // Everything else is written either way.
        const std::string file = s.settingsFile();
        EXPECT_NE(file.find("\nGoldName=Changed\n"), std::string::npos);
        EXPECT_NE(file.find("\nSMTPUser=me\n"), std::string::npos);
        // When no password line is expected, the word SMTPPassword must not appear anywhere in the
        // file.
        if (c.after.empty()) EXPECT_EQ(file.find("SMTPPassword"), std::string::npos) << file;
        else EXPECT_NE(file.find("\n" + c.after + "\n"), std::string::npos) << file;
        struct stat st;
        ASSERT_EQ(::stat(init.c_str(), &st), 0);
        // The close never changes an existing file's mode: 0644 and 0640 stay, and only a newly
        // created file gets 0600.
        EXPECT_EQ(st.st_mode & 0777, static_cast<unsigned>(c.modeAfter));
    }
}
