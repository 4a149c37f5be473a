// rank-engines: the engines of data/rank, their API keys, and a test of one,
// through the "Rank Engines" window.
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "rank/rank_engines_form.h"
#include "rank/rank_keys.h"
#include "util/errors.h"

namespace halvex::cli {
namespace {

// Printed by usageError for a wrong verb, a missing engine name or a stray argument after test;
// the key and unknown-engine cases give their own text instead.
const char* const kUsage =
    "usage: halvex-cli rank-engines | rank-engines key NAME - | rank-engines test NAME --phrase TEXT";

// The first line of standard input, without its line end; with no echo
// when a person types it.
std::string readKey(Context& ctx, const std::string& engine) {
    // Whether descriptor 0 is a terminal decides two things: whether echo is turned off and the
    // prompt shown before reading, and whether the settings are put back and a line end written
    // after it. A piped key gets neither.
    const bool tty = isatty(0);
    termios old{};
    if (tty && tcgetattr(0, &old) == 0) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(0, TCSANOW, &quiet);
        *ctx.err << "API key of " << engine << ": " << std::flush;
    }
    std::string line;
    // Only one line is read, and the loop below strips every trailing CR or LF, so "abc\r\n" gives
    // "abc". With no input at all the line stays empty, which the key verb treats as removing the
    // key.
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(0, TCSANOW, &old);
        *ctx.err << "\n";
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Drives RankEnginesForm as a person would. The engine is picked in englist and englistClick is
// run before either verb, so the key box, the buttons and the test act on that engine. Failures
// are judged by what the form shows through ui.
int runRankEngines(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    int timeoutMs;
    try {
        // When rankTimeoutMs throws AppError, its text is shown as a message and the command fails
        // before any form is built.
        timeoutMs = m.rankTimeoutMs();
    } catch (const AppError& e) {
        ui.showMessage(e.what());
        return kExitFailed;
    }
    RankKeys keys(m.settings());
    RankEnginesForm form(ui, m.rankcheck, keys, timeoutMs, "");
    // With no arguments each definition prints as its name, a tab and describe's text. The form is
    // built but none of its controls is touched.
    if (args.empty()) {
        for (const RankDefinition& d : m.rankcheck.definitions())
            *ctx.out << d.name << "\t" << RankEnginesForm::describe(m.rankcheck, keys, d.name) << "\n";
        return kExitOk;
    }
    if (args.size() < 2 || (args[0] != "key" && args[0] != "test")) return usageError(ctx, kUsage);
    const std::string& name = args[1];
    // indexOf gives a negative index for a name that is not in the list, which becomes a usage
    // error naming the engine.
    const int index = form.englist.indexOf(name);
    if (index < 0) return usageError(ctx, "no engine '" + name + "' in data/rank (see halvex-cli rank-engines)");
    form.englist.setItemIndex(index);
    form.englistClick();

    if (args[0] == "key") {
        // Only the exact form "key NAME -" is accepted. Any other third argument, or a fourth one,
        // is refused, so a key never comes from the argument list.
        if (args.size() != 3 || args[2] != "-")
            return usageError(ctx, "the key is read from standard input, never from the command line: "
                                   "halvex-cli rank-engines key NAME -");
        // The definition is looked up by a name that englist has already accepted. An engine that
        // takes no key fails here, before standard input is read.
        if (!m.rankcheck.definition(name)->needsKey) {
            ui.showMessage(name + " needs no API key.");
            return kExitFailed;
        }
        const std::string key = readKey(ctx, name);
        // The message count is taken before the click, so any message that the clear or save
        // button shows makes the command fail.
        const std::size_t messages = ui.messages.size();
        if (key.empty()) {
            form.clearkeybtn.click();
        } else {
            form.keyedit.setText(key);
            form.savekeybtn.click();
        }
        // Success also needs RankKeys to give back exactly what was entered. After a clear, that
        // means the stored key must read back as empty.
        if (ui.messages.size() > messages || keys.key(name) != key) return kExitFailed;
        *ctx.err << (key.empty() ? "The API key of " + name + " is removed." : "The API key of " + name + " is saved.")
                 << "\n";
        return kExitOk;
    }

    // After the name, only "--phrase TEXT" pairs are accepted. A repeated --phrase keeps the last
    // one, and a --phrase with no value or any other word is a usage error.
    std::string phrase;
    bool havePhrase = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--phrase" && i + 1 < args.size()) {
            phrase = args[++i];
            havePhrase = true;
        } else {
            return usageError(ctx, kUsage);
        }
    }
    if (!havePhrase) return usageError(ctx, kUsage);
    // The test button runs the fetch. lastTest.ok then picks standard output and exit 0; otherwise
    // the result caption goes to standard error and the exit status is 1.
    form.phraseedit.setText(phrase);
    form.testbtn.click();
    (form.lastTest.ok ? *ctx.out : *ctx.err) << form.testresult.caption() << "\n";
    return form.lastTest.ok ? kExitOk : kExitFailed;
}

// Registers the command under "rank-engines" during static initialisation, with its one-line
// synopsis and full help text.
CommandRegistration reg({"rank-engines",
                         "rank-engines [key NAME - | test NAME --phrase TEXT]",
                         "Usage: halvex-cli rank-engines\n"
                         "       halvex-cli rank-engines key NAME -\n"
                         "       halvex-cli rank-engines test NAME --phrase TEXT\n"
                         "\n"
                         "The rank engines defined by the files of data/rank (NAME.hvx), as the \"Rank\n"
                         "Engines\" window shows them.\n"
                         "  (no arguments)     one line per engine: its name, a tab, its format (HTML or\n"
                         "                     JSON) and whether it needs an API key and has one\n"
                         "  key NAME -         reads NAME's API key from the first line of standard input\n"
                         "                     (an empty line removes it) and keeps it in the settings\n"
                         "                     file, which must be readable by you alone\n"
                         "  test NAME          fetches NAME's first result page for the phrase and prints\n"
                         "  --phrase TEXT      how many results it read\n"
                         "\n"
                         "Each request's time-out is the stored HTTPTimeOut setting. The key is sent in\n"
                         "its request header only; it is never printed. Exit status 1 when the key\n"
                         "could not be kept or the test found no readable page.\n",
                         true, runRankEngines});

}  // namespace
}  // namespace halvex::cli
