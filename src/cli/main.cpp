// halvex-cli: the program's windows without a screen.
//
// A session command runs the start-up sequence of the main window, performs
// the command through the same controls, handlers and dialogs as the gui,
// then runs the close sequence, so files and settings end up as after the
// same actions on the screen. Message boxes print as "halvex: TEXT".
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "command.h"
#include "fileio/files.h"
#include "forms/scripted_ui.h"
#include "install/base_dir.h"
#include "settings/settings_store.h"
#include "util/errors.h"
#include "wav_player.h"

using namespace halvex;
using namespace halvex::cli;

namespace {

void printOverview(std::ostream& out) {
    out << "Usage: halvex-cli [--base DIR] COMMAND [ARGS...]\n"
           "\n"
           "Drives Halvex's windows without a screen. DIR is the base directory that holds\n"
           "data/, sites/, reports/ and batch/. Without --base: the current directory when\n"
           "its data/ holds Halvex's engine data, otherwise $HALVEX_HOME or ~/Halvex,\n"
           "prepared from the shipped data at every start.\n"
           "Message boxes print on standard error as \"halvex: TEXT\".\n"
           "Exit status: 0 done, 1 refused by a message or ended by an error, 2 usage error.\n"
           "\n"
           "Commands:\n";
    for (const Command& c : commands()) out << "  " << c.synopsis << "\n";
    out << "\nRun 'halvex-cli COMMAND --help' for a command's details.\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Beyond the file-size limit a write fails with its error instead of
    // ending the program.
    ignoreFileSizeSignal();
    // Dates and times in reports follow the user's locale.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string base;
    std::size_t i = 0;
    Context ctx;
    ctx.out = &std::cout;
    ctx.err = &std::cerr;
    while (i < args.size()) {
        if (args[i] == "--help" || args[i] == "-h") {
            printOverview(std::cout);
            return kExitOk;
        }
        // For the man page and the shell's completion: the command names,
        // and the words that may follow one command.
        if (args[i] == "--commands") {
            for (const Command& c : commands()) std::cout << c.name << "\n";
            return kExitOk;
        }
        if (args[i] == "--complete") {
            if (i + 1 >= args.size()) return usageError(ctx, "--complete needs a command");
            for (const Command& c : commands())
                if (args[i + 1] == c.name)
                    for (const std::string& w : completionWords(c)) std::cout << w << "\n";
            return kExitOk;
        }
        if (args[i] == "--base") {
            if (i + 1 >= args.size()) return usageError(ctx, "--base needs a directory");
            base = args[i + 1];
            i += 2;
            continue;
        }
        if (args[i].rfind("--base=", 0) == 0) {
            base = args[i].substr(7);
            ++i;
            continue;
        }
        break;
    }
    if (i >= args.size()) {
        printOverview(std::cerr);
        return kExitUsage;
    }
    const std::string name = args[i];
    std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
    const Command* cmd = nullptr;
    for (const Command& c : commands())
        if (name == c.name) cmd = &c;
    if (!cmd) return usageError(ctx, "unknown command '" + name + "' (see halvex-cli --help)");
    for (const auto& a : rest) {
        if (a == "--help" || a == "-h") {
            std::cout << cmd->help;
            return kExitOk;
        }
    }

    // A session works in the base directory the programs choose alike; a
    // command without one stays where it was started unless told otherwise.
    if (cmd->needsSession) {
        try {
            base = startBaseDir(base);
        } catch (const std::exception& e) {
            std::cerr << "halvex: " << e.what() << "\n";
            return kExitFailed;
        }
    }
    // The base directory becomes the current one, as when the program is
    // started in its own folder: data paths and the error log live there.
    if (!base.empty() && chdir(base.c_str()) != 0) {
        std::cerr << "halvex: Cannot open directory " << base << ": " << std::strerror(errno) << "\n";
        return kExitFailed;
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
        std::cerr << "halvex: Cannot read the current directory\n";
        return kExitFailed;
    }
    ctx.baseDir = std::string(cwd) + "/";

    if (!cmd->needsSession) {
        try {
            return cmd->run(ctx, rest);
        } catch (const std::exception& e) {
            std::cerr << "halvex: " << e.what() << "\n";
            return kExitFailed;
        }
    }

    ScriptedUi ui;
    ui.onMessage = [](const std::string& text) { std::cerr << "halvex: " << text << std::endl; };
    SettingsStore settings;
    PollPump pump;
    EventPump::install(&pump);
    MainForm form(ui, ctx.baseDir, settings);
    form.keepFirstTime = true;  // the cli never opens the first-use window
    // A password for this command alone, without storing it anywhere.
    if (const char* password = std::getenv("HALVEX_SMTP_PASSWORD"); password && *password)
        form.smtpPasswordOverride = password;
    form.playSound = [](const std::string& path) { playWavFile(path); };
    form.FormCreate();
    form.FormShow();
    ctx.form = &form;
    ctx.ui = &ui;
    int rc;
    try {
        rc = cmd->run(ctx, rest);
    } catch (const std::exception& e) {
        std::cerr << "halvex: " << e.what() << "\n";
        rc = kExitFailed;
    }
    try {
        form.FormClose();
    } catch (const AppError& e) {
        std::cerr << "halvex: " << e.what() << "\n";
        rc = kExitFailed;
    }
    std::cout.flush();
    return rc;
}
