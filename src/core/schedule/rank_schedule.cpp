/*
 * Turns a daily rank check into a pair of systemd user units and manages them. add validates every
 * value, writes the service (whose ExecStart runs halvex-cli with the check's options) and the
 * timer into the unit folder, then reloads and enables the timer through systemctl --user. list
 * reads those files back, taking the time from OnCalendar and the options from ExecStart via
 * systemdUnquote, the inverse of systemdQuote. remove disables the timer, deletes the files and
 * any leftover enabling link. Child programs run without a shell, under a timeout, while the event
 * pump keeps running.
 */
#include "schedule/rank_schedule.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fileio/files.h"
#include "install/program_paths.h"
#include "pump/event_pump.h"
#include "util/errors.h"

namespace halvex {

namespace {

constexpr std::string_view kPrefix = "halvex-rank-";
constexpr const char* kHeader =
    "# A scheduled rank check, written by Halvex. Remove it with: halvex-cli schedule remove ";
// How long systemctl may take before it is given up.
constexpr int kSystemctlMs = 30000;
// Cap on kept child output; reading continues past it so the child never stalls on a full pipe,
// and the last read may overshoot by up to one buffer.
constexpr std::size_t kMaxOutput = 64 * 1024;

bool hasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Runs argv without a shell; standard input from nowhere, its output (both
// streams) into output. The exit status, or -1 when it could not be run or
// did not end in time. The event pump keeps running while it waits.
int runProgram(const std::vector<std::string>& argv, std::string& output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        // dup2 gives the new descriptors no close-on-exec flag, so the child keeps the pipe as
        // stdout and stderr while the original pipe ends close at exec.
        dup2(out[1], 1);
        dup2(out[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // An exec failure ends the child with status 127, which callers see as a nonzero result.
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSystemctlMs);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < until) {
        // Each wait lasts at most 100 ms, so the deadline is rechecked regularly even while the
        // child is silent.
        if (!EventPump::instance().waitFd(out[0], POLLIN, 100)) continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0 && output.size() < kMaxOutput) output.append(buf, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) open = false;
    }
    close(out[0]);
    // A child still holding the pipe at the deadline is killed and then reaped, so no zombie is
    // left; the result is then -1.
    if (open) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (open || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The value of "Key=" in a unit file's text, or empty.
std::string unitValue(const std::string& text, std::string_view key) {
    // Matches only at a line's start with "=" directly after the key, so "OnCalendar" does not
    // match "OnCalendarX=..."; the value is taken untrimmed.
    for (const std::string& line : splitLines(text))
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == '=')
            return line.substr(key.size() + 1);
    return {};
}

}  // namespace

std::string scheduleNameProblem(std::string_view name) {
    if (name.empty()) return "Give the scheduled check a name.";
    // Names are limited to letters, digits, ".", "_" and "-", at most 64 of them, because each
    // name becomes part of the unit file names.
    if (name.size() > 64) return "The name of a scheduled check has at most 64 characters.";
    const bool ok = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
    if (!ok || name.front() == '.' || name.front() == '-')
        return "\"" + std::string(name) +
               "\" cannot name a scheduled check: use letters, digits, \".\", \"_\" and \"-\" (no \"/\", no blanks), "
               "starting with a letter or digit.";
    return {};
}

bool parseDailyTime(std::string_view text, int& hour, int& minute) {
    const std::size_t colon = text.find(':');
    // Accepts "H:MM" or "HH:MM": the colon at index 1 or 2 and exactly two characters after it, so
    // "7:05" gives 7 and 5, while "07:5" and "24:00" fail.
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() != colon + 3) return false;
    auto digits = [](std::string_view s, int& v) {
        v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    return digits(text.substr(0, colon), hour) && digits(text.substr(colon + 1), minute) && hour < 24 && minute < 60;
}

std::string nextDailyRun(int hour, int minute, std::time_t now) {
    std::tm t{};
    localtime_r(&now, &t);
    // mktime normalises a day past month end and, with tm_isdst -1, picks daylight time itself. At
    // 14:00 with 09:30 asked, day 0 lies in the past, so tomorrow 09:30 is returned; three days
    // suffice to find a later time.
    for (int day = 0; day < 3; ++day) {
        std::tm at = t;
        at.tm_mday += day;
        at.tm_hour = hour;
        at.tm_min = minute;
        at.tm_sec = 0;
        at.tm_isdst = -1;
        std::time_t when = std::mktime(&at);
        if (when > now) {
            char b[32];
            std::strftime(b, sizeof b, "%Y-%m-%d %H:%M", &at);
            return b;
        }
    }
    return {};
}

std::string systemdUserUnitDir() {
    std::string base;
    // XDG_CONFIG_HOME counts only when absolute; without a usable HOME the path stays relative to
    // the working directory.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = ".config";
    return base + "/systemd/user";
}

std::string rankServiceName(const std::string& name) { return std::string(kPrefix) + name + ".service"; }
std::string rankTimerName(const std::string& name) { return std::string(kPrefix) + name + ".timer"; }

std::string systemdQuote(std::string_view word) {
    std::string q = "\"";
    for (char c : word) {
        switch (c) {
            case '"': q += "\\\""; break;
            case '\\': q += "\\\\"; break;
            // systemd expands "%" specifiers and "$" variables in ExecStart, so both are doubled
            // to stay literal: 50% becomes "50%%".
            case '%': q += "%%"; break;
            case '$': q += "$$"; break;
            default: q += c;
        }
    }
    return q + "\"";
}

// Inverse of systemdQuote: words are split at spaces, a quoted word runs to its closing quote, a
// backslash takes the next character literally, and "%%" and "$$" become one character; "a b" c
// gives the two words a b and c.
std::vector<std::string> systemdUnquote(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        std::string w;
        const bool quoted = line[i] == '"';
        if (quoted) ++i;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted ? c == '"' : c == ' ') {
                if (quoted) ++i;
                break;
            }
            if (c == '\\' && i + 1 < line.size()) w += line[++i];
            else if ((c == '%' || c == '$') && i + 1 < line.size() && line[i + 1] == c) w += line[i++];
            else w += c;
        }
        words.push_back(std::move(w));
    }
    return words;
}

std::string rankServiceUnit(const RankSchedule& s, const std::string& cli, const std::string& baseDir) {
    std::string base = baseDir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::vector<std::string> words = {cli, "--base", base, "rank", "--site", s.site, "--phrase", s.phrase};
    // Optional options are written only when set, so list leaves those fields empty.
    if (!s.depth.empty()) words.insert(words.end(), {"--depth", s.depth});
    if (!s.engines.empty()) words.insert(words.end(), {"--engines", s.engines});
    if (!s.alert.empty()) words.insert(words.end(), {"--alert", s.alert});
    std::string exec;
    for (const std::string& w : words) exec += (exec.empty() ? "" : " ") + systemdQuote(w);
    return std::string(kHeader) + s.name +
           "\n"
           "[Unit]\n"
           "Description=Halvex rank check " +
           s.name +
           "\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           exec + "\n";
}

std::string rankTimerUnit(const RankSchedule& s) {
    int h = 0, m = 0;
    parseDailyTime(s.daily, h, m);
    char at[16];
    // s.daily is assumed valid, as add checks it first; an unparsable time would produce 00:00.
    std::snprintf(at, sizeof at, "%02d:%02d", h, m);
    return std::string(kHeader) + s.name +
           "\n"
           "[Unit]\n"
           "Description=Daily Halvex rank check " +
           s.name +
           "\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=*-*-* " +
           at +
           ":00\n"
           "Persistent=true\n"
           "Unit=" +
           rankServiceName(s.name) +
           "\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

Scheduler::Scheduler(std::string unitDir) : unitDir_(std::move(unitDir)) {
    while (unitDir_.size() > 1 && unitDir_.back() == '/') unitDir_.pop_back();
}

// True only for exit status 0; a program that cannot run gives 127 or -1 and counts as failure.
bool Scheduler::userSystemctl(const std::vector<std::string>& args, std::string& output) {
    std::vector<std::string> argv = {systemctl, "--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, output) == 0;
}

std::string Scheduler::add(const RankSchedule& s, const std::string& cli, const std::string& baseDir) {
    if (std::string p = scheduleNameProblem(s.name); !p.empty()) throw AppError(p);
    int h, m;
    if (!parseDailyTime(s.daily, h, m)) throw AppError("\"" + s.daily + "\" is no time of day (HH:MM, 00:00 to 23:59).");
    if (s.site.empty()) throw AppError("Give the site to check.");
    if (s.phrase.empty()) throw AppError("Give the phrase to check.");
    if (!s.depth.empty() && !std::all_of(s.depth.begin(), s.depth.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw AppError("\"" + s.depth + "\" is no depth (a whole number of results).");
    if (!s.alert.empty() && (s.alert.find('@') == std::string::npos || s.alert.find(' ') != std::string::npos))
        throw AppError("\"" + s.alert + "\" is no e-mail address.");
    // A line break in any of these would end the ExecStart line, and the rest would be read as
    // further lines of the unit file.
    for (const std::string* v : {&s.site, &s.phrase, &s.engines, &s.alert, &cli, &baseDir})
        if (hasControl(*v)) throw AppError("A line break or another control character cannot go into a scheduled check.");

    // The folder of the user's units, as systemd expects it.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(unitDir_, ec);
    // is_directory is tested instead of ec, so a folder that already exists is accepted.
    if (!fs::is_directory(unitDir_)) throw FileError("Cannot create directory " + unitDir_ + ": " + ec.message(), ec.value());
    const std::string service = unitDir_ + "/" + rankServiceName(s.name);
    const std::string timer = unitDir_ + "/" + rankTimerName(s.name);
    // Both files are written before systemctl runs, so daemon-reload finds them.
    writeFileAtomic(service, rankServiceUnit(s, cli, baseDir));
    writeFileAtomic(timer, rankTimerUnit(s));

    char at[8];
    std::snprintf(at, sizeof at, "%02d:%02d", h, m);
    std::string said = "The rank check " + s.name + " runs daily at " + at + ", next on " +
                       nextDailyRun(h, m, std::time(nullptr)) + ".";
    std::string output;
    // Without a working systemctl --user the files stay and the manual commands are returned; a
    // failed enable instead throws, also leaving the files.
    if (!userSystemctl({"daemon-reload"}, output))
        return said + " systemctl --user is not available here; to start it, run:\n  systemctl --user daemon-reload\n"
                      "  systemctl --user enable --now " +
               rankTimerName(s.name);
    output.clear();
    if (!userSystemctl({"enable", "--now", rankTimerName(s.name)}, output))
        throw AppError(said + " But systemctl --user could not enable it: " + trimmed(output));
    return said + " Its timer is enabled.";
}

std::vector<ScheduledCheck> Scheduler::list(std::time_t now) const {
    namespace fs = std::filesystem;
    std::vector<ScheduledCheck> r;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(unitDir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string f = it->path().filename().string();
        // The length test requires at least one character of name between the prefix and ".timer".
        if (f.size() > kPrefix.size() + 6 && f.rfind(kPrefix, 0) == 0 && f.ends_with(".timer"))
            names.push_back(f.substr(kPrefix.size(), f.size() - kPrefix.size() - 6));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        ScheduledCheck c;
        c.schedule.name = name;
        std::string timer, service;
        // An unreadable file leaves its text empty; the check is still listed, with only its name.
        try {
            timer = readFileBytes(unitDir_ + "/" + rankTimerName(name));
            service = readFileBytes(unitDir_ + "/" + rankServiceName(name));
        } catch (const AppError&) {
        }
        // "*-*-* HH:MM:00"
        const std::string cal = unitValue(timer, "OnCalendar");
        // OnCalendar is "*-*-* HH:MM:00"; the six characters "*-*-* " come first, so substr(6, 5)
        // is the HH:MM.
        if (cal.size() >= 13) c.schedule.daily = cal.substr(6, 5);
        int h, m;
        if (parseDailyTime(c.schedule.daily, h, m)) c.nextRun = nextDailyRun(h, m, now);
        const std::vector<std::string> words = systemdUnquote(unitValue(service, "ExecStart"));
        // Stopping one word short skips a trailing option without a value, and ++i consumes each
        // value, so a phrase reading "--site" is never taken for an option.
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            const std::string& w = words[i];
            std::string* into = w == "--site"      ? &c.schedule.site
                                : w == "--phrase"  ? &c.schedule.phrase
                                : w == "--depth"   ? &c.schedule.depth
                                : w == "--engines" ? &c.schedule.engines
                                : w == "--alert"   ? &c.schedule.alert
                                                   : nullptr;
            if (into) *into = words[++i];
        }
        r.push_back(std::move(c));
    }
    return r;
}

std::string Scheduler::remove(const std::string& name) {
    if (std::string p = scheduleNameProblem(name); !p.empty()) throw AppError(p);
    const std::string service = unitDir_ + "/" + rankServiceName(name);
    const std::string timer = unitDir_ + "/" + rankTimerName(name);
    // The check exists if either file remains; a missing file is then tolerated by the ENOENT test
    // below.
    if (!fileExists(service) && !fileExists(timer)) throw AppError("There is no scheduled check named " + name + ".");
    std::string output;
    const bool managed = userSystemctl({"disable", "--now", rankTimerName(name)}, output);
    // An enabling left behind without systemd (a link to our timer).
    const std::string link = unitDir_ + "/timers.target.wants/" + rankTimerName(name);
    struct stat st;
    // Only a symbolic link is removed, as the enabling step creates, never a regular file of that
    // name.
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
    for (const std::string& f : {timer, service})
        if (::unlink(f.c_str()) != 0 && errno != ENOENT)
            throw FileError("Cannot delete file " + f + " (" + ioErrorText(errno) + ")", errno);
    if (managed) {
        output.clear();
        // The reload only runs when systemctl answered the disable.
        userSystemctl({"daemon-reload"}, output);
        return "The rank check " + name + " is disabled and removed.";
    }
    return "The rank check " + name + " is removed.";
}

std::string halvexCliPath() {
    namespace fs = std::filesystem;
    const std::string dir = programDir();
    std::error_code ec;
    auto runnable = [](const std::string& p) { return ::access(p.c_str(), X_OK) == 0; };
    if (!dir.empty()) {
        const std::string self = fs::read_symlink("/proc/self/exe", ec).filename().string();
        // When the running program is itself halvex-cli, its own folder is used.
        if (self == "halvex-cli") return dir + self;
        // The candidate paths are joined directly onto programDir(); the first one that can be run
        // is canonicalised before use.
        for (const std::string& p : {dir + "halvex-cli", dir + "../cli/halvex-cli"})
            if (runnable(p)) return fs::weakly_canonical(p, ec).string();
    }
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string folder(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // Only absolute PATH folders count, so the path written into the unit does not depend
            // on the working directory.
            if (!folder.empty() && folder.front() == '/' && runnable(folder + "/halvex-cli")) return folder + "/halvex-cli";
        }
    }
    // Last resort: the bare name, left for lookup when the unit runs.
    return "halvex-cli";
}

}  // namespace halvex
