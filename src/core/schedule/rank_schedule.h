// Scheduled rank checks: for each one a systemd user service and timer,
// ~/.config/systemd/user/halvex-rank-NAME.service and .timer (the folder
// follows $XDG_CONFIG_HOME), that run
//   halvex-cli --base BASE rank --site ... --phrase ... [--alert ADDRESS]
// every day at a chosen time; Persistent=true catches up a run the machine
// slept through. When "systemctl --user" works the timer is enabled and
// started at once; otherwise the person is told the two commands to run.
//
// Every word of the command is quoted as systemd reads ExecStart ("\"",
// "\\", "%%", "$$"), so no value can split the command or name a variable;
// a value holding a line break or another control byte is refused.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

struct RankSchedule {
    std::string name;     // letters, digits, ".", "_", "-"
    std::string site;
    std::string phrase;
    std::string depth;    // empty: the command's own default
    std::string engines;  // comma-separated; empty: the command's own default
    std::string daily;    // "HH:MM"
    std::string alert;    // an e-mail address, or empty
};

// Why the text cannot name a schedule ("/" and blanks cannot stand in a
// unit's name), or empty when it can.
std::string scheduleNameProblem(std::string_view name);

// "HH:MM" from 00:00 to 23:59 (one-digit hours too).
bool parseDailyTime(std::string_view text, int& hour, int& minute);

// The local time of the next run of a daily time after now, "YYYY-MM-DD HH:MM".
std::string nextDailyRun(int hour, int minute, std::time_t now);

// The folder of the user's own unit files.
std::string systemdUserUnitDir();

std::string rankServiceName(const std::string& name);  // halvex-rank-NAME.service
std::string rankTimerName(const std::string& name);    // halvex-rank-NAME.timer

// One word of an ExecStart line, quoted; and the words of such a line.
std::string systemdQuote(std::string_view word);
std::vector<std::string> systemdUnquote(std::string_view line);

// The two unit files, byte for byte. cli is the path of halvex-cli, baseDir
// the base directory the check works in.
std::string rankServiceUnit(const RankSchedule& s, const std::string& cli, const std::string& baseDir);
std::string rankTimerUnit(const RankSchedule& s);

struct ScheduledCheck {
    RankSchedule schedule;
    std::string nextRun;  // "YYYY-MM-DD HH:MM"
};

class Scheduler {
public:
    explicit Scheduler(std::string unitDir = systemdUserUnitDir());

    // The program that manages the user's units: a name looked up in PATH,
    // or a path.
    std::string systemctl = "systemctl";

    // Checks the schedule (throws AppError with the reason), writes its two
    // files (replacing a schedule of that name) and enables the timer.
    // Returns what to tell the person: when it runs next, and either that
    // it is enabled or the commands that enable it.
    std::string add(const RankSchedule& s, const std::string& cli, const std::string& baseDir);
    // The schedules whose files are in the folder, by name.
    std::vector<ScheduledCheck> list(std::time_t now) const;
    // Disables the timer and deletes both files. Throws AppError when there
    // is no such schedule or a file cannot be deleted.
    std::string remove(const std::string& name);

    const std::string& unitDir() const { return unitDir_; }

private:
    // Runs systemctl --user with the arguments; true when it ended well.
    // output receives what it printed.
    bool userSystemctl(const std::vector<std::string>& args, std::string& output);
    std::string unitDir_;
};

// The path of halvex-cli for a schedule's command: the running program
// when it is halvex-cli, else the one beside the running program (or in
// the build tree's cli folder), else the first in PATH; "halvex-cli" when
// none is found.
std::string halvexCliPath();

}  // namespace halvex
