// The engine-data update end to end: "Update Engine Data" on a headless main
// window, "Start Update" in the window it opens, the download from a real
// server (nginx, or a scripted one for the exact faults), the unpacking with
// the real library, and the catalogue read again; and halvex-cli update.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "core/net/net_test_support.h"
#include "core/update/update_test_support.h"
#include "core/update/zip_maker.h"
#include "support/cli_run.h"
#include "support/session.h"
#include "update/httpgetf.h"

using namespace halvex;
using namespace halvex::test;

namespace {

using Outcome = GetengForm::Outcome;

// What one press of "Start Update" showed and left.
struct UpdateRun {
    std::vector<std::string> statuses;  // runs of "Received ..." kept as their last
    std::vector<std::string> trace;
    int maxLed = 0;
    Outcome outcome = Outcome::NotRun;
    int libraryErrors = 0;
    bool stillOpen = false;
    bool startEnabled = false;
};

// Presses "Update Engine Data" (or the File menu's item), then "Start
// Update" in the window, after prepare has had its say.
UpdateRun update(Session& s, const std::function<void(GetengForm&)>& prepare = {}, bool fromMenu = false) {
    // The script fills r by reference, so r must outlive every call of it; the script is erased
    // before this function returns.
    UpdateRun r;
    // The script is keyed by the window's form name and receives the generic Form, cast here to
    // the update window.
    s.ui.dialogScripts["Tgeteng"] = [&](Form& f) {
        auto& w = static_cast<GetengForm&>(f);
        if (prepare) prepare(w);
        // Example: captions "Logging in to Tolvane Server", "Received 1K of 39K", "Received 39K of
        // 39K" are kept as two entries, the second Received replacing the first.
        int status = w.Label4.subscribe([&] {
            const std::string& now = w.Label4.caption();
            bool received = now.rfind("Received ", 0) == 0;
            // Only a Received caption that follows a Received entry replaces it; a Received after
            // any other status is appended.
            if (!r.statuses.empty() && received && r.statuses.back().rfind("Received ", 0) == 0) r.statuses.pop_back();
            // The same caption set twice in a row is kept once.
            if (r.statuses.empty() || r.statuses.back() != now) r.statuses.push_back(now);
        });
        int led = w.percent.subscribe([&] { r.maxLed = std::max(r.maxLed, w.percent.value()); });
        // Every field of r is read right after click returns, so the whole download and unpacking
        // are expected to run inside this call.
        w.Button1.click();
        // Unsubscribing here stops later caption or percent changes from writing into r, which
        // lives only until update returns.
        w.Label4.unsubscribe(status);
        w.percent.unsubscribe(led);
        r.trace = w.lTrack.items();
        r.outcome = w.outcome();
        r.libraryErrors = w.libraryErrors();
        // True when the window did not close itself, its modalResult still being None.
        r.stillOpen = w.modalResult() == ModalResult::None;
        r.startEnabled = w.Button1.enabled();
    };
    // Both entry points are expected to open the same window, so the script set above serves
    // either.
    if (fromMenu) s.form->updatefiles.click();
    else s.form->options.Updatebtn.click();
    // Erased so a later opening of the window does not run a script that refers to this call's r
    // and prepare.
    s.ui.dialogScripts.erase("Tgeteng");
    return r;
}

// The archive goes through a temporary folder and is read back as bytes to serve; a libzip refusal
// is reported through EXPECT_TRUE, not thrown.
std::string zipBytes(const ZipMaker& m) {
    TempDir d;
    EXPECT_TRUE(m.write(d.file("a.zip")));
    return d.read("a.zip");
}

// Files of the base directory that an update must not leave behind.
std::vector<std::string> leftovers(const TempDir& dir) {
    std::vector<std::string> r;
    // Only the top level of the base directory is listed; any name beginning with hveng.zip
    // counts, so the archive and any file named after it with a suffix are caught.
    for (const std::string& n : listDir(dir.path()))
        if (n.rfind("hveng.zip", 0) == 0) r.push_back(n);
    return r;
}

// A session whose base directory holds two engine definitions.
struct Base {
    // The two names differ in case, so the listing order checked later can show that case is
    // ignored: "engine a" before "Engine B".
    Base() {
        s.dir.write("data/Engine B.hvx", "[SITE]\r\nACTION=old\r\n");
        s.dir.write("data/engine a.hvx", "[SITE]\r\nACTION=a\r\n");
    }
    MainForm& start() { return s.start(); }
    // Relative path to contents for everything under data/, for before-and-after comparisons.
    std::map<std::string, std::string> data() const { return tree(s.dir.file("data")); }
    Session s;
};

const std::string kNewSites = "Engine B\r\nengine a\r\nEngine C\r\n";

// Engine B.hvx replaces the existing file, Engine C.hvx is new and sits in a folder inside the
// archive, and engine a is absent, so the update must leave it in place.
ZipMaker newEngineData() {
    return ZipMaker()
        .add("sites.hvx", kNewSites)
        .add("Engine B.hvx", "[SITE]\r\nACTION=new\r\n")
        .add("engines/Engine C.hvx", std::string(40000, 'c'));
}

}  // namespace

// Each case writes data/hosts.hvx, or nothing, into a fresh folder and compares the address built
// from it.
TEST(UpdateAddress, ComesFromHostsFileOrTheMaker) {
    struct Case {
        const char* name;
        std::optional<std::string> hosts;
        std::string address;
    } cases[] = {
        {"no hosts file", std::nullopt, "http://www.tolvane.example/halvex/engines/hveng.zip"},
        {"no [Update] section", "[Rank]\r\nhost=rank.example\r\n",
         "http://www.tolvane.example/halvex/engines/hveng.zip"},
        {"an empty host", "[Update]\r\nhost=\r\n", "http://www.tolvane.example/halvex/engines/hveng.zip"},
        {"a host and port", "[update]\r\nHOST=127.0.0.1:8080\r\n", "http://127.0.0.1:8080/halvex/engines/hveng.zip"},
        {"a host written as an address", "[Update]\r\nhost= http://mirror.example/ \r\n",
         "http://mirror.example/halvex/engines/hveng.zip"},
    };
    // The cases show that section and key match regardless of case, that an empty host keeps the
    // default, and that a host given with a scheme, spaces and a trailing slash still yields
    // scheme, host and the fixed path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.hosts) dir.write("data/hosts.hvx", *c.hosts);
        EXPECT_EQ(updateAddress(dir.path()), c.address);
    }
}

class UpdateAgainstNginx : public ::testing::Test {
protected:
    // Runs once for the suite; a start failure is stored rather than asserted, since each test's
    // SetUp turns it into that test's failure.
    static void SetUpTestSuite() {
        const std::string d = www_.path();
        // nginx's temp paths point into this folder, so everything it writes stays inside the
        // suite's temporary folder.
        mkdir((d + "tmp").c_str(), 0755);
        // The archive is served from the www root under the same path the update asks for by
        // default.
        www_.write("www/halvex/engines/hveng.zip", zipBytes(newEngineData()));
        nginx_ = std::make_unique<ChildProcess>();
        // startOnFreePorts calls the lambda to pick a port and write a config for it; the Launch
        // it returns holds the command line and that port.
        const bool up = nginx_->startOnFreePorts(
            [&] {
                port_ = freePort();
                // daemon off and master_process off keep nginx in the foreground as one process,
                // so the child started here is the server itself.
                writeFile(d + "nginx.conf",
                          "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + d + "nginx.pid;\nerror_log " + d +
                              "error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
                              "  default_type application/octet-stream;\n  client_body_temp_path " + d + "tmp;\n"
                              "  proxy_temp_path " + d + "tmp;\n  fastcgi_temp_path " + d + "tmp;\n"
                              "  uwsgi_temp_path " + d + "tmp;\n  scgi_temp_path " + d + "tmp;\n"
                              "  server { listen 127.0.0.1:" + std::to_string(port_) + "; root " + d + "www; }\n}\n");
                // -p sets the prefix and -e the error log, so nginx uses this folder and not its
                // built-in paths.
                return ChildProcess::Launch{{"/usr/sbin/nginx", "-p", d, "-e", d + "error.log", "-c", d + "nginx.conf"},
                                            port_};
            },
            d + "nginx.out");
        if (!up) failure_ = nginx_->error();
    }
    static void TearDownTestSuite() { nginx_.reset(); }
    // Every test stops here with the stored message when nginx did not come up.
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

    // Builds a URL on the suite's port; a test passes another path to ask for a file the server
    // lacks.
    static std::string address(const std::string& path = "/halvex/engines/hveng.zip") {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Static inline members live for the whole suite, so the served folder and nginx are shared by
    // every test.
    static inline TempDir www_;
    static inline std::uint16_t port_ = 0;
    static inline std::unique_ptr<ChildProcess> nginx_;
    static inline std::string failure_;
};

TEST_F(UpdateAgainstNginx, DownloadsUnpacksAndReadsTheCatalogueAgain) {
    Base b;
    // The port reaches the update only through the hosts file, so this test also covers resolving
    // the address from it.
    b.s.dir.write("data/hosts.hvx", "[Update]\r\nhost=127.0.0.1:" + std::to_string(port_) + "\r\n");
    MainForm& m = b.start();
    // Size of the served archive, used to predict the status and trace lines.
    const std::size_t size = www_.read("www/halvex/engines/hveng.zip").size();
    UpdateRun r = update(b.s, {}, /*fromMenu=*/true);

    EXPECT_EQ(b.s.ui.dialogsShown, std::vector<std::string>{"Tgeteng"});
    // Sizes show in whole kilobytes by integer division: a 2500-byte archive would give "Received
    // 2K of 2K".
    EXPECT_EQ(r.statuses, (std::vector<std::string>{"Logging in to Tolvane Server",
                                                    "Received " + std::to_string(size / 1024) + "K of " +
                                                        std::to_string(size / 1024) + "K",
                                                    "Unzipping Data Files...",
                                                    "Deleting Archive...", "Data Update Complete"}));
    EXPECT_EQ(b.s.ui.messages, std::vector<std::string>{"Data File Update Complete"});
    EXPECT_EQ(r.outcome, Outcome::Complete);
    EXPECT_FALSE(r.stillOpen);
    EXPECT_EQ(r.maxLed, 100);
    // At least four lines: connected, the length header, bytes written and disconnected.
    ASSERT_GE(r.trace.size(), 4u);
    EXPECT_EQ(r.trace.front(), "Connected: OK");
    const std::string lengthLine = "Header: Content-Length:" + std::to_string(size);
    EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), lengthLine), r.trace.end());
    // The count of bytes written must equal the served size.
    EXPECT_EQ(r.trace[r.trace.size() - 2], std::to_string(size) + " bytes written");
    EXPECT_EQ(r.trace.back(), "Disconnected: OK");

    auto data = b.data();
    EXPECT_EQ(data["Engine B.hvx"], "[SITE]\r\nACTION=new\r\n");
    EXPECT_EQ(data["engine a.hvx"], "[SITE]\r\nACTION=a\r\n");  // not in the archive: left alone
    EXPECT_EQ(data["Engine C.hvx"], std::string(40000, 'c'));
    EXPECT_EQ(data["sites.hvx"], kNewSites);
    EXPECT_EQ(leftovers(b.s.dir), std::vector<std::string>{});
    // Label and list show the catalogue was read again after unpacking.
    EXPECT_EQ(m.engines.label1.caption(), "3 Search Engines Available");
    // The list ignores case in its order, and Engine C, which came from a folder inside the
    // archive, appears as an engine.
    EXPECT_EQ(m.engines.ListBox1.items(), (std::vector<std::string>{"engine a", "Engine B", "Engine C"}));
}

TEST_F(UpdateAgainstNginx, HalvexCliUpdate) {
    Base b;
    // Runs halvex-cli with the session's folder as base and XDG_CONFIG_HOME inside it, so the
    // command reads no configuration outside the test.
    auto cli = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--base", b.s.dir.path(), "update"};
        all.insert(all.end(), args.begin(), args.end());
        return runCli(all, {"XDG_CONFIG_HOME=" + b.s.dir.file("config")});
    };
    const auto before = b.data();
    // A path the server does not have: the run must end with status 1 and leave data/ as it was.
    CliRun missing = cli({"--url", address("/halvex/engines/missing.zip")});
    EXPECT_EQ(missing.status, 1);
    // The server's error page arrives before the error.
    EXPECT_EQ(missing.err, "Logging in to Tolvane Server\nReceived 0K of 0K\nhalvex: 151: 404 Not Found\n");
    EXPECT_EQ(b.data(), before);

    // stdout carries only the engine count; statuses and the final message go to stderr.
    CliRun ok = cli({"--url", address()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "3 Search Engines Available\n");
    const std::string err = ok.err;
    // Each line is searched for from where the previous one was found, so they must appear in this
    // order; a missing line leaves the start in place so the rest are still checked.
    std::size_t at = 0;
    for (const char* line : {"Logging in to Tolvane Server\n", "Unzipping Data Files...\n", "Deleting Archive...\n",
                             "Data Update Complete\n", "halvex: Data File Update Complete\n"}) {
        std::size_t found = err.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in:\n" << err;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(b.data()["Engine B.hvx"], "[SITE]\r\nACTION=new\r\n");
    EXPECT_EQ(leftovers(b.s.dir), std::vector<std::string>{});
}

TEST(UpdateDownload, FailuresLeaveTheEngineDataAsTheyWere) {
    struct Case {
        const char* name;
        ScriptedServer::Script server;  // none: nothing listens
        std::string message;            // BASE/ stands for the base directory
        const char* diskfile = nullptr;  // instead of hveng.zip in the base directory
    } cases[] = {
        {"not found", [](int fd) { sendAll(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"); },
         "151: 404 Not Found"},
        {"cut off half way",
         [](int fd) { sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'z')); },
         "The download from 127.0.0.1 ended after 500 of 1000 bytes; the engine data are unchanged."},
        {"larger than an update may be",
         [](int fd) { sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 300000000\r\n\r\n" + std::string(5000, 'z')); },
         "The download from 127.0.0.1 stopped: its archive of 300000000 bytes is larger than 268435456 bytes."},
        {"a length that is no number", [](int fd) { sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: lots\r\n\r\nzz"); },
         "'lots' is not a valid integer value"},
        {"silence after the head",
         [](int fd) {
             sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
             holdUntilPeerCloses(fd, 10000);
         },
         "The download from 127.0.0.1 stopped: nothing arrived for 1 seconds."},
        {"refused", nullptr, "10061: Interrupted."},
        {"no folder for the archive",
         [](int fd) { sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nzz"); },
         "Cannot create file BASE/nofolder/hveng.zip", "nofolder/hveng.zip"},
    };
    // One session serves every case, so each case also checks that the ones before it left nothing
    // behind.
    Base b;
    b.start();
    const auto before = b.data();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.s.ui.messages.clear();
        std::unique_ptr<ScriptedServer> server;
        // With no script nothing listens on this free port, which gives the refused case.
        std::uint16_t port = freePort();
        if (c.server) {
            server = std::make_unique<ScriptedServer>(c.server);
            port = server->port();
        }
        UpdateRun r = update(b.s, [&](GetengForm& w) {
            w.tURL.setText("http://127.0.0.1:" + std::to_string(port) + "/halvex/engines/hveng.zip");
            // One second without data ends the download, so the silent case finishes while the
            // server still holds the connection open.
            w.idleTimeoutSeconds = 1;
            // Points the archive at a folder that does not exist, so the file cannot be created.
            if (c.diskfile) w.tDiskfile.setText(b.s.dir.file(c.diskfile));
        });
        std::string message = c.message;
        // Only the first BASE/ is replaced; dir.path() ends in a separator, as the d + "tmp" in
        // the nginx setup also relies on.
        if (auto at = message.find("BASE/"); at != std::string::npos) message.replace(at, 5, b.s.dir.path());
        EXPECT_EQ(b.s.ui.messages, std::vector<std::string>{message});
        EXPECT_EQ(r.outcome, Outcome::DownloadFailed);
        // A failed download keeps the window open with Start Update enabled, so it can be tried
        // again.
        EXPECT_TRUE(r.stillOpen);
        EXPECT_TRUE(r.startEnabled);
        // Unpacking must not start after a failed download.
        EXPECT_EQ(std::count(r.statuses.begin(), r.statuses.end(), "Unzipping Data Files..."), 0);
        EXPECT_EQ(b.data(), before);
        EXPECT_EQ(leftovers(b.s.dir), std::vector<std::string>{});
    }
}

TEST(UpdateDownload, ClosingTheWindowStopsTheDownloadQuietly) {
    // The head announces 100000 bytes but only 3000 follow before the server waits, so the
    // download is still running when the window is closed.
    ScriptedServer server([](int fd) {
        sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(3000, 'z'));
        holdUntilPeerCloses(fd, 10000);
    });
    Base b;
    b.start();
    const auto before = b.data();
    UpdateRun r = update(b.s, [&](GetengForm& w) {
        w.tURL.setText("http://127.0.0.1:" + std::to_string(server.port()) + "/halvex/engines/hveng.zip");
        w.Label4.subscribe([&w] {
            if (w.Label4.caption().rfind("Received ", 0) == 0) w.setModalResult(ModalResult::Cancel);
        });
    });
    EXPECT_EQ(b.s.ui.messages, std::vector<std::string>{});
    EXPECT_EQ(r.outcome, Outcome::DownloadFailed);
    EXPECT_EQ(b.data(), before);
    EXPECT_EQ(leftovers(b.s.dir), std::vector<std::string>{});
}

TEST(UpdateDownload, WithoutALengthTheLedStaysAtZero) {
    const std::string archive = zipBytes(newEngineData());
    // No Content-Length, so the HTTP/1.0 body ends when the server closes.
    ScriptedServer server("HTTP/1.0 200 OK\r\n\r\n" + archive);
    Base b;
    b.start();
    UpdateRun r = update(b.s, [&](GetengForm& w) {
        w.tURL.setText("http://127.0.0.1:" + std::to_string(server.port()) + "/halvex/engines/hveng.zip");
    });
    // Without a length the percent stays at 0 for the whole run.
    EXPECT_EQ(r.maxLed, 0);
    EXPECT_NE(std::find(r.statuses.begin(), r.statuses.end(),
                        "Received " + std::to_string(archive.size() / 1024) + "K of 2097151K"),
              r.statuses.end());
    // The body is still taken in full and unpacked.
    EXPECT_EQ(r.outcome, Outcome::Complete);
    EXPECT_EQ(b.data()["sites.hvx"], kNewSites);
}

TEST(UpdateUnzip, WhatTheUnpackingMakesOfBadArchives) {
    const std::string good = zipBytes(newEngineData());
    // Stored, not compressed, so the header announces 1000 bytes that the cut leaves running past
    // the end, which the scan reports as Error 3.
    std::string overlong = zipBytes(ZipMaker().add("Engine B.hvx", std::string(1000, 'n'), true));
    overlong.resize(500);  // the header, its name and half the data
    struct Case {
        const char* name;
        std::string archive;
        std::string library;  // empty: the real one
        std::vector<std::string> messages;
        Outcome outcome;
        std::string lastStatus;
        bool changed;
        int libraryErrors = 0;
    } cases[] = {
        {"no archive at all", "this is no archive", "",
         {"No valid zip entries found",
          "Error message from unzip library: Cannot open zip archive BASE/hveng.zip: Not a zip archive"},
         Outcome::UnzipFailed, "Data Update Failed", false, 1},
        {"a header running past the end", overlong, "", {"Error 3 reading Zip file"}, Outcome::ArchiveError,
         "Unzipping Data Files...", false},
        {"no unzip library", good, "/nonexistent/libhvunzip.so", {"Unzip library not found"}, Outcome::UnzipFailed,
         "Data Update Failed", false},
        {"an entry that would leave the folder", zipBytes(newEngineData().add("../../evil.hvx", "x")), "",
         {"Error message from unzip library: Skipped ../../evil.hvx: its name contains \"..\"",
          "Data File Update Complete"},
         Outcome::Complete, "Data Update Complete", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and base, so a failed case leaves nothing for the next.
        ScriptedServer server("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(c.archive.size()) + "\r\n\r\n" +
                              c.archive);
        Base b;
        b.start();
        const auto before = b.data();
        UpdateRun r = update(b.s, [&](GetengForm& w) {
            w.tURL.setText("http://127.0.0.1:" + std::to_string(server.port()) + "/halvex/engines/hveng.zip");
            // An empty library leaves the window's own library path in place.
            if (!c.library.empty()) w.zip.LibraryPath = c.library;
        });
        std::vector<std::string> expected = c.messages;
        for (std::string& m : expected)
            if (auto at = m.find("BASE/"); at != std::string::npos) m.replace(at, 5, b.s.dir.path());
        EXPECT_EQ(b.s.ui.messages, expected);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.libraryErrors, c.libraryErrors);
        // After a scan error the status stays at "Unzipping Data Files...", while a failure in the
        // library ends on "Data Update Failed".
        EXPECT_EQ(r.statuses.back(), c.lastStatus);
        // Only a complete update closes the window.
        EXPECT_EQ(r.stillOpen, c.outcome != Outcome::Complete);
        // The ".." case still changes data/: the other entries are unpacked, while that one is
        // skipped and counted in libraryErrors.
        EXPECT_EQ(b.data() != before, c.changed);
        // Checked in every case: nothing is written one level above the base directory.
        EXPECT_FALSE(test::fileExists(b.s.dir.file("../evil.hvx")));
    }
}
