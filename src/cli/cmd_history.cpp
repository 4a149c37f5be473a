// history: the recorded rank checks and submission runs, as lines or CSV,
// and the chart of one site and phrase drawn into a PNG file. The chart is
// drawn by halvex-chart (src/chart/), which this command starts, so that
// halvex-cli itself never loads Qt.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "fileio/files.h"
#include "history/history_db.h"
#include "history/history_text.h"
#include "install/program_paths.h"

// Lists the recorded rank checks and submission runs from the history database, as lines or CSV,
// and draws one site's chart by starting a separate helper program. runHistory picks the mode from
// the first argument, reads the shared options and rejects any option the mode does not take. It
// then either hands off to drawChart or opens the database and calls listChecks or listRuns. A
// history file that does not exist yet gives empty output and is not created. The helper is
// started with posix_spawn and this process's environment, and its exit status is mapped onto the
// command's.
extern char** environ;

namespace halvex::cli {
namespace {

const char* const kUsage =
    "usage: halvex-cli history [--site SITE] [--phrase TEXT] [--since YYYY-MM-DD] [--csv]\n"
    "       halvex-cli history runs [--site URL] [--csv]\n"
    "       halvex-cli history chart --site SITE --phrase TEXT --out FILE.png";

// The phrase as a check sends it and the history keeps it: blanks as "+".
std::string sentPhrase(std::string phrase) {
    for (char& c : phrase)
        if (c == ' ') c = '+';
    return phrase;
}

// Every option is optional here, so runHistory can check afterwards which ones a given mode may or
// must have.
struct Options {
    std::optional<std::string> site, phrase, since, out;
    bool csv = false;
};

// Reads the options; false on anything else.
bool readOptions(const std::vector<std::string>& args, std::size_t from, Options& o) {
    for (std::size_t i = from; i < args.size(); ++i) {
        // Takes the next argument as the value and moves i past it. A valued option given last has
        // no value, so the read fails.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        // --csv is the only option without a value. A repeated valued option keeps its last value.
        if (args[i] == "--csv") o.csv = true;
        else if (args[i] == "--site" ? value(o.site) : args[i] == "--phrase" ? value(o.phrase)
                 : args[i] == "--since" ? value(o.since) : args[i] == "--out" ? value(o.out) : false) {
        } else return false;
    }
    return true;
}

int listChecks(Context& ctx, HistoryDb* db, const Options& o) {
    CheckFilter f;
    f.site = o.site;
    // The phrase is converted the way it is stored, so "--phrase red shoes" matches entries
    // recorded as "red+shoes".
    if (o.phrase) f.phrase = sentPhrase(*o.phrase);
    if (o.since) {
        // An empty result means the text is not a valid day, and the command answers with a usage
        // error quoting it.
        f.since = parseHistoryDate(*o.since);
        if (!f.since) return usageError(ctx, "--since takes a day as YYYY-MM-DD, not '" + *o.since + "'");
    }
    // A null db means there is no history file yet, so the query is skipped and an empty row list
    // is formatted.
    const std::vector<CheckRow> rows = db ? db->checks(f) : std::vector<CheckRow>{};
    if (o.csv) {
        *ctx.out << checksCsv(rows);
    } else {
        for (const CheckRow& r : rows) *ctx.out << checkLine(r) << "\n";
    }
    return kExitOk;
}

int listRuns(Context& ctx, HistoryDb* db, const Options& o) {
    RunFilter f;
    // For runs, --site is a containment filter on the address, not an exact site match.
    f.siteContains = o.site;
    const std::vector<SubmissionRow> rows = db ? db->submissions(f) : std::vector<SubmissionRow>{};
    if (o.csv) {
        *ctx.out << submissionsCsv(rows);
    } else {
        for (const SubmissionRow& r : rows) *ctx.out << submissionLine(r) << "\n";
    }
    return kExitOk;
}

int drawChart(Context& ctx, const std::string& file, const Options& o) {
    const std::string helper = findPrivateProgram("halvex-chart");
    // Checks that the helper exists and is executable before spawning it, so a missing helper gets
    // its own message.
    if (::access(helper.c_str(), X_OK) != 0) {
        *ctx.err << "halvex: the chart cannot be drawn: " << helper
                 << " is missing (it comes with the desktop program)\n";
        return kExitFailed;
    }
    // The helper path is passed as argv[0]. site, phrase and out are known to be set because
    // runHistory required them for the chart mode.
    std::vector<std::string> args = {helper,   "--db",  file, "--site", *o.site, "--phrase", sentPhrase(*o.phrase),
                                     "--out", *o.out};
    std::vector<char*> argv;
    // posix_spawn needs a null-terminated array of char*. a.data() on a non-const string gives
    // pointers that stay valid as long as args lives.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // All three streams are flushed so earlier output appears before anything the child writes to
    // the same streams.
    ctx.out->flush();
    std::cout.flush();
    std::cerr.flush();
    pid_t pid = 0;
    if (int rc = posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ); rc != 0) {
        *ctx.err << "halvex: Cannot start " << helper << ": " << std::strerror(rc) << "\n";
        return kExitFailed;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error abandons the wait.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            *ctx.err << "halvex: " << helper << " was lost: " << std::strerror(errno) << "\n";
            return kExitFailed;
        }
    }
    if (!WIFEXITED(status)) {
        *ctx.err << "halvex: " << helper << " ended abnormally\n";
        return kExitFailed;
    }
    // Status 0 maps to success and 2 to a usage error; any other status counts as a failure.
    return WEXITSTATUS(status) == 0 ? kExitOk : WEXITSTATUS(status) == 2 ? kExitUsage : kExitFailed;
}

int runHistory(Context& ctx, const std::vector<std::string>& args) {
    enum class What { Checks, Runs, Chart } what = What::Checks;
    std::size_t from = 0;
    // The comma operator sets both the mode and the index of the first option.
    if (!args.empty() && args[0] == "runs") what = What::Runs, from = 1;
    else if (!args.empty() && args[0] == "chart") what = What::Chart, from = 1;
    Options o;
    if (!readOptions(args, from, o)) return usageError(ctx, kUsage);
    switch (what) {
        case What::Checks:
            // Checks take every filter but --out. Runs take only --site and --csv. The chart needs
            // site, phrase and out and refuses since and csv.
            if (o.out) return usageError(ctx, kUsage);
            break;
        case What::Runs:
            if (o.phrase || o.since || o.out) return usageError(ctx, kUsage);
            break;
        case What::Chart:
            if (!o.site || !o.phrase || !o.out || o.since || o.csv) return usageError(ctx, kUsage);
            break;
    }

    const std::string file = ctx.form->historyFile();
    // The chart is handled before the existence check, so the helper receives the path whether or
    // not the file exists.
    if (what == What::Chart) return drawChart(ctx, file, o);
    // Nothing recorded yet: nothing to list (and no file is made for it).
    std::unique_ptr<HistoryDb> db;
    if (fileExists(file)) {
        try {
            // Opening the database may throw, and so may the queries below, which is why there are
            // two try blocks.
            db = std::make_unique<HistoryDb>(file);
        } catch (const HistoryError& e) {
            *ctx.err << "halvex: Cannot read the history: " << e.what() << "\n";
            return kExitFailed;
        }
    }
    try {
        return what == What::Runs ? listRuns(ctx, db.get(), o) : listChecks(ctx, db.get(), o);
    } catch (const HistoryError& e) {
        *ctx.err << "halvex: Cannot read the history: " << e.what() << "\n";
        return kExitFailed;
    }
}

CommandRegistration reg(
    {"history",
     "history [runs|chart] [OPTIONS]  the recorded rank checks and runs, and their chart",
     "Usage: halvex-cli history [--site SITE] [--phrase TEXT] [--since YYYY-MM-DD] [--csv]\n"
     "       halvex-cli history runs [--site URL] [--csv]\n"
     "       halvex-cli history chart --site SITE --phrase TEXT --out FILE.png\n"
     "\n"
     "Every rank check and submission run is recorded in history.db in the base\n"
     "directory as it happens.\n"
     "\n"
     "history: the recorded rank checks, oldest first, one line per engine and check:\n"
     "the time, site, phrase, engine (is, yh, av, aol, ly, ex, hb, wc) and the\n"
     "position, or \"not found\", \"blocked\" (pages came back without a single result\n"
     "entry) or \"error: TEXT\", separated by tabs.\n"
     "  --site SITE         only the checks of this site (letters in any case)\n"
     "  --phrase TEXT       only the checks of this phrase (blanks count as \"+\")\n"
     "  --since YYYY-MM-DD  only the checks from this day (local time) on\n"
     "  --csv               CSV with a header row instead: time, site, phrase, depth,\n"
     "                      engine, position (0: none), outcome, pages, detail\n"
     "\n"
     "history runs: each engine's outcome per site as the submission runs listed it:\n"
     "the time, the run's number, the site's address, the engine and the outcome\n"
     "(submitted, failed: TEXT, timed out, skipped, cancelled).\n"
     "  --site URL          only the sites whose address holds URL (letters in any case)\n"
     "  --csv               CSV with a header row: run, time, site, engine, outcome, detail\n"
     "\n"
     "history chart: draws the chart of the History window for SITE and TEXT into\n"
     "FILE.png, offscreen: each engine's position over time, and the site's\n"
     "submissions to the engine as marks. Prints the file, its size and the engines\n"
     "drawn. A relative FILE.png is in the base directory.\n"
     "\n"
     "CSV fields holding a comma, a double quote or a line break are quoted (RFC\n"
     "4180). Exit status 0 when listed or drawn.\n",
     true, runHistory});

}  // namespace
}  // namespace halvex::cli
