// Scheduled rank checks: the systemd user units, byte for byte, enabled
// through a stand-in for systemctl, and halvex-cli schedule end to end.
#include "schedule/rank_schedule.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::CliRun;
using halvex::test::TempDir;

namespace {

// A systemctl that notes its arguments, a line per call, and ends with the
// given status.
std::string fakeSystemctl(const TempDir& dir, const std::string& folder, int status) {
    // The script appends its arguments to systemctl.log in the temp root, whatever folder it sits
    // in, so every call from any fake lands in one log that the tests compare line by line. It
    // also writes a bus error to stderr and exits with the given status, and 0 counts as success.
    const std::string path = dir.file(folder + "/systemctl");
    dir.write(folder + "/systemctl", "#!/bin/sh\necho \"$*\" >> '" + dir.file("systemctl.log") +
                                         "'\necho 'Failed to connect to bus' >&2\nexit " + std::to_string(status) + "\n");
    // The script must be executable before the scheduler can run it as a program.
    chmod(path.c_str(), 0755);
    return path;
}

RankSchedule sample() {
    RankSchedule s;
    s.name = "my-site.daily";
    s.site = "www.mysite.example";
    // The phrase holds a double quote, a percent sign, a dollar sign and a backslash, and each
    // needs escaping on a systemd ExecStart line. The daily time "7:05" has no leading zero, so
    // the test can see it padded to "07:05" in the timer and in list().
    s.phrase = "web \"tools\" 100% $HOME \\x";
    s.depth = "100";
    s.engines = "is,av,brave";
    s.daily = "7:05";
    s.alert = "me@mysite.example";
    return s;
}

// Each argument is double-quoted, with inner quotes and backslashes escaped by a backslash, %
// doubled and $ doubled. For example, `web "tools" 100% $HOME \x` becomes `"web \"tools\" 100%%
// $$HOME \\x"`. The base is given as "/home/me/Halvex/" and appears without its trailing slash.
const char* const kService =
    "# A scheduled rank check, written by Halvex. Remove it with: halvex-cli schedule remove my-site.daily\n"
    "[Unit]\n"
    "Description=Halvex rank check my-site.daily\n"
    "\n"
    "[Service]\n"
    "Type=oneshot\n"
    "ExecStart=\"/opt/halvex/bin/halvex-cli\" \"--base\" \"/home/me/Halvex\" \"rank\" \"--site\" \"www.mysite.example\" "
    "\"--phrase\" \"web \\\"tools\\\" 100%% $$HOME \\\\x\" \"--depth\" \"100\" \"--engines\" \"is,av,brave\" "
    "\"--alert\" \"me@mysite.example\"\n";

// The hour is zero-padded and seconds are added to OnCalendar. Unit= names the service as
// "halvex-rank-" plus the check's name plus ".service".
const char* const kTimer =
    "# A scheduled rank check, written by Halvex. Remove it with: halvex-cli schedule remove my-site.daily\n"
    "[Unit]\n"
    "Description=Daily Halvex rank check my-site.daily\n"
    "\n"
    "[Timer]\n"
    "OnCalendar=*-*-* 07:05:00\n"
    "Persistent=true\n"
    "Unit=halvex-rank-my-site.daily.service\n"
    "\n"
    "[Install]\n"
    "WantedBy=timers.target\n";

}  // namespace

TEST(RankSchedule, TheUnitsAreWrittenByteForByteEnabledListedAndRemoved) {
    EXPECT_EQ(rankServiceUnit(sample(), "/opt/halvex/bin/halvex-cli", "/home/me/Halvex/"), kService);
    EXPECT_EQ(rankTimerUnit(sample()), kTimer);

    TempDir dir;
    // The units folder does not exist yet, so add() must create it. The refusal test relies on
    // this to show that nothing was written.
    Scheduler scheduler(dir.file("units"));
    scheduler.systemctl = fakeSystemctl(dir, "bin", 0);
    const std::string said = scheduler.add(sample(), "/opt/halvex/bin/halvex-cli", "/home/me/Halvex/");
    // The next date depends on the clock, so only the sentence around it is checked.
    EXPECT_NE(said.find("The rank check my-site.daily runs daily at 07:05, next on "), std::string::npos) << said;
    EXPECT_NE(said.find("Its timer is enabled."), std::string::npos) << said;
    EXPECT_EQ(dir.read("units/halvex-rank-my-site.daily.service"), kService);
    EXPECT_EQ(dir.read("units/halvex-rank-my-site.daily.timer"), kTimer);

    // Read back: every value as it was given, however it was quoted.
    const std::vector<ScheduledCheck> listed = scheduler.list(std::time(nullptr));
    ASSERT_EQ(listed.size(), 1u);
    const RankSchedule& back = listed[0].schedule;
    EXPECT_EQ(back.name, "my-site.daily");
    EXPECT_EQ(back.site, sample().site);
    EXPECT_EQ(back.phrase, sample().phrase);
    EXPECT_EQ(back.engines, sample().engines);
    EXPECT_EQ(back.alert, sample().alert);
    // The time comes back zero-padded even though it was given as "7:05".
    EXPECT_EQ(back.daily, "07:05");
    // nextRun has the form "YYYY-MM-DD HH:MM", which is 16 characters, and its time starts at
    // index 11.
    EXPECT_EQ(listed[0].nextRun.size(), 16u);
    EXPECT_EQ(listed[0].nextRun.substr(11), "07:05");

    // An enabling made outside (a link in timers.target.wants) goes too.
    dir.write("units/timers.target.wants/.keep", "");
    // The fake systemctl makes no enable link, so this relative link stands in for one made
    // outside. lstat checks the link itself, because once the timer file is gone the link would
    // dangle and stat would fail even if the link were still there.
    ASSERT_EQ(symlink("../halvex-rank-my-site.daily.timer",
                      dir.file("units/timers.target.wants/halvex-rank-my-site.daily.timer").c_str()),
              0);
    EXPECT_EQ(scheduler.remove("my-site.daily"), "The rank check my-site.daily is disabled and removed.");
    EXPECT_FALSE(dir.exists("units/halvex-rank-my-site.daily.service"));
    EXPECT_FALSE(dir.exists("units/halvex-rank-my-site.daily.timer"));
    struct stat st;
    EXPECT_NE(lstat(dir.file("units/timers.target.wants/halvex-rank-my-site.daily.timer").c_str(), &st), 0);
    // In add, daemon-reload comes before enable. In remove, disable comes before daemon-reload.
    EXPECT_EQ(dir.read("systemctl.log"),
              "--user daemon-reload\n"
              "--user enable --now halvex-rank-my-site.daily.timer\n"
              "--user disable --now halvex-rank-my-site.daily.timer\n"
              "--user daemon-reload\n");
    EXPECT_TRUE(scheduler.list(std::time(nullptr)).empty());
}

TEST(RankSchedule, WithoutAUserManagerTheTwoCommandsAreSaid) {
    TempDir dir;
    Scheduler scheduler(dir.file("units"));
    // Status 1 makes systemctl count as unavailable. add() still writes both units and returns the
    // two commands for the user to run by hand.
    scheduler.systemctl = fakeSystemctl(dir, "bin", 1);
    const std::string said = scheduler.add(sample(), "/usr/bin/halvex-cli", "/b");
    EXPECT_NE(said.find("systemctl --user is not available here; to start it, run:\n"
                        "  systemctl --user daemon-reload\n"
                        "  systemctl --user enable --now halvex-rank-my-site.daily.timer"),
              std::string::npos)
        << said;
    EXPECT_TRUE(dir.exists("units/halvex-rank-my-site.daily.timer"));
    // No systemctl at all is the same.
    scheduler.systemctl = dir.file("no-such-program");
    EXPECT_EQ(scheduler.remove("my-site.daily"), "The rank check my-site.daily is removed.");
    // A second remove finds nothing left and throws.
    EXPECT_THROW(scheduler.remove("my-site.daily"), AppError);
}

TEST(RankSchedule, BadSchedulesAreRefusedBeforeAnythingIsWritten) {
    // Each case has a label for the trace, a function that spoils one field of sample(), and a
    // fragment the refusal message must contain.
    struct Case {
        const char* name;
        void (*change)(RankSchedule&);
        const char* refusal;
    } cases[] = {
        {"a slash in the name", [](RankSchedule& s) { s.name = "../../evil"; }, "cannot name a scheduled check"},
        {"a blank in the name", [](RankSchedule& s) { s.name = "my site"; }, "(no \"/\", no blanks)"},
        {"a name starting with a dash", [](RankSchedule& s) { s.name = "-x"; }, "cannot name a scheduled check"},
        {"no name", [](RankSchedule& s) { s.name = ""; }, "Give the scheduled check a name."},
        {"hour 24", [](RankSchedule& s) { s.daily = "24:00"; }, "\"24:00\" is no time of day"},
        {"minute 60", [](RankSchedule& s) { s.daily = "07:60"; }, "is no time of day"},
        {"no minutes", [](RankSchedule& s) { s.daily = "7"; }, "is no time of day"},
        {"a line break in the phrase", [](RankSchedule& s) { s.phrase = "a\nExecStartPre=/bin/evil"; },
         "A line break or another control character cannot go into a scheduled check."},
        {"a depth that is no number", [](RankSchedule& s) { s.depth = "1; rm"; }, "is no depth"},
        {"an alert that is no address", [](RankSchedule& s) { s.alert = "nobody"; }, "\"nobody\" is no e-mail address."},
        {"no site", [](RankSchedule& s) { s.site = ""; }, "Give the site to check."},
    };
    TempDir dir;
    Scheduler scheduler(dir.file("units"));
    // One scheduler serves every case, so a file written by an earlier case would make a later
    // check fail.
    scheduler.systemctl = fakeSystemctl(dir, "bin", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankSchedule s = sample();
        c.change(s);
        try {
            scheduler.add(s, "/usr/bin/halvex-cli", "/b");
            ADD_FAILURE() << "not refused";
        } catch (const AppError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        // The units folder must still be missing after every refusal, which shows the checks run
        // before any folder is created. evil.timer checks that the path-like name left no stray
        // file in the temp root.
        EXPECT_FALSE(dir.exists("units")) << "nothing written";
        EXPECT_FALSE(dir.exists("evil.timer"));
    }
    // No refused case may reach systemctl.
    EXPECT_FALSE(dir.exists("systemctl.log"));
}

TEST(RankSchedule, TheNextRunIsTodayOrTomorrowAtThatTime) {
    const char* tz = std::getenv("TZ");
    const std::string saved = tz ? tz : "";
    // UTC fixes what local time "now" is. The original TZ is restored at the end, with tzset()
    // called again so later tests see their own zone.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t now = 1710053940;  // 2024-03-10 06:59:00 UTC
    EXPECT_EQ(nextDailyRun(7, 0, now), "2024-03-10 07:00");
    // A time equal to the current minute counts as already past, so the next run is tomorrow.
    EXPECT_EQ(nextDailyRun(6, 59, now), "2024-03-11 06:59");  // that minute has come
    EXPECT_EQ(nextDailyRun(0, 0, now), "2024-03-11 00:00");
    if (tz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(ScheduleCli, AddListRemoveAndTheUnitsPassSystemdsOwnCheck) {
    TempDir dir;
    // These are the base data files the CLI reads. web.hvx gives a rank engine named web, which
    // "--engines is,web" relies on.
    dir.write("base/data/categories.hvx", "Arts\r\n");
    dir.write("base/data/sites.hvx", "");
    dir.write("base/data/hvversion.hvx", "[VERSION]\r\nversion=2.35\r\n");
    dir.write("base/sites/custmsg.hvx", "");
    dir.write("base/data/rank/web.hvx",
              "[Engine]\r\nURL=http://h/?q={phrase}\r\nPAGESIZE=10\r\nFORMAT=HTML\r\n[HTML]\r\nENTRY=<li>\r\nEND=\"\r\n");
    fakeSystemctl(dir, "bin", 0);
    // bin is put first on PATH so the CLI finds the fake systemctl by name.
    const std::string path = dir.file("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--base", dir.file("base")});
        // Every run gets the temp base, and XDG_CONFIG_HOME sends the units to config/systemd/user
        // under the temp dir.
        return halvex::test::runCli(args, {"XDG_CONFIG_HOME=" + dir.file("config"), "PATH=" + path});
    };
    CliRun add = run({"schedule", "add", "mysite", "--site", "www.mysite.example", "--phrase", "web tools",
                      "--engines", "is,web", "--depth", "150", "--daily", "06:30", "--alert", "me@mysite.example"});
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_NE(add.out.find("The rank check mysite runs daily at 06:30, next on "), std::string::npos) << add.out;
    const std::string service = dir.file("config/systemd/user/halvex-rank-mysite.service");
    const std::string unit = dir.read("config/systemd/user/halvex-rank-mysite.service");
    EXPECT_NE(unit.find("ExecStart=\"" + std::string(HALVEX_CLI_PATH) + "\" \"--base\" \"" + dir.file("base") +
                        "\" \"rank\" \"--site\" \"www.mysite.example\" \"--phrase\" \"web tools\" \"--depth\" \"150\" "
                        "\"--engines\" \"is,web\" \"--alert\" \"me@mysite.example\"\n"),
              std::string::npos)
        << unit;

    // systemd's own reading of both files, where it is installed.
    if (access("/usr/bin/systemd-analyze", X_OK) == 0) {
        const std::string cmd = "/usr/bin/systemd-analyze verify '" + service + "' '" +
                                dir.file("config/systemd/user/halvex-rank-mysite.timer") + "' >'" +
                                dir.file("verify.log") + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << dir.read("verify.log");
        EXPECT_EQ(dir.read("verify.log"), "");
    }

    CliRun list = run({"schedule", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.substr(0, 7), "mysite\t");
    // "mysite\t" is 7 characters and the next run is 16, so index 23 is the tab before the
    // schedule.
    EXPECT_EQ(list.out.substr(23), "\tdaily at 06:30\twww.mysite.example\tweb tools\n") << list.out;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // A bad value exits with status 1. A missing --daily is a usage error and exits with 2.
        const char* err;
    } refused[] = {
        {"a slash in the name",
         {"schedule", "add", "a/b", "--site", "s", "--phrase", "p", "--daily", "07:00"}, 1,
         "\"a/b\" cannot name a scheduled check"},
        {"an engine that is not there",
         {"schedule", "add", "x", "--site", "s", "--phrase", "p", "--daily", "07:00", "--engines", "is,nope"}, 1,
         "unknown engine 'nope'"},
        {"no time of day", {"schedule", "add", "x", "--site", "s", "--phrase", "p"}, 2, "usage: halvex-cli schedule"},
        {"removing what is not there", {"schedule", "remove", "other"}, 1,
         "halvex: There is no scheduled check named other.\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // None of the refused adds may leave a timer behind.
    EXPECT_FALSE(dir.exists("config/systemd/user/halvex-rank-x.timer"));

    CliRun remove = run({"schedule", "remove", "mysite"});
    EXPECT_EQ(remove.status, 0) << remove.err;
    EXPECT_EQ(remove.out, "The rank check mysite is disabled and removed.\n");
    EXPECT_FALSE(dir.exists("config/systemd/user/halvex-rank-mysite.service"));
    EXPECT_EQ(run({"schedule", "list"}).out, "");
}
