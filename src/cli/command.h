// halvex-cli's commands. Each command lives in its own cmd_*.cpp file and
// registers itself with a static CommandRegistration object.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace halvex {
class Button;
class MainForm;
class ScriptedUi;
}

namespace halvex::cli {

struct Context {
    std::string baseDir;          // the folder given by --base, or the current one
    MainForm* form = nullptr;     // the headless main window; null for commands without a session
    ScriptedUi* ui = nullptr;     // answers the window's dialogs; null without a session
    std::ostream* out = nullptr;  // standard output
    std::ostream* err = nullptr;  // standard error
};

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a message refused the action or an error ended it
constexpr int kExitUsage = 2;

struct Command {
    const char* name;
    const char* synopsis;  // one line for the overview of --help
    const char* help;      // the full text of COMMAND --help
    // true: the command runs inside a headless session of the main window
    // (start-up before, close after); false: it stands alone.
    bool needsSession;
    int (*run)(Context& ctx, const std::vector<std::string>& args);
};

struct CommandRegistration {
    explicit CommandRegistration(const Command& c);
};

const std::vector<Command>& commands();

// The words that may follow the command, for the shell's completion, read
// from its help text: the literal words of its usage lines ("save", "list",
// "request"), then every option the text names, then --help.
std::vector<std::string> completionWords(const Command& c);

// "Load" on the Engines tab, answered with the saved engine list NAME and
// OK. false when a message refused it.
bool loadEngineList(Context& ctx, const std::string& name);

// An e-mail report button ("E-Mail", "EMAIL Report") pressed, "To:" of the
// window it opens filled with address, and "Send" pressed; the window's
// status texts go to standard error as they change. false when nothing was
// sent (a refusal or a failure, printed as its message).
bool mailReport(Context& ctx, Button& button, const std::string& address);

// Writes "halvex: TEXT" on standard error and returns kExitUsage.
int usageError(Context& ctx, const std::string& text);

}  // namespace halvex::cli
