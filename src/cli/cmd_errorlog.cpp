// errorlog view | clear: the Options tab's error log buttons.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "submit/error_log.h"

namespace halvex::cli {
namespace {

// Clicks the Options tab's error log buttons and turns the outcome into an exit status. Clearing
// counts as success only when exactly one new message appears and it is the confirmation text.
// Viewing succeeds when the click opens a new modeless viewer window; the command then prints that
// window's list lines.
int runErrorLog(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "view" && args[0] != "clear"))
        return usageError(ctx, "usage: halvex-cli errorlog view|clear");
    ScriptedUi& ui = *ctx.ui;
    const std::size_t before = ui.messages.size();
    if (args[0] == "clear") {
        ctx.form->options.clearlogbtn.click();
        // Any other message, or more than one, means the clear did not go through as expected.
        return ui.messages.size() == before + 1 && ui.messages.back() == "Error Log Cleared" ? kExitOk : kExitFailed;
    }
    const std::size_t viewers = ui.modeless.size();
    ctx.form->options.viewlogbtn.click();
    // An unchanged count of modeless forms means the button opened no viewer.
    if (ui.modeless.size() == viewers) return kExitFailed;
    // The cast relies on the newest modeless form being the viewer this click just opened.
    auto& viewer = static_cast<LogViewForm&>(*ui.modeless.back());
    for (const auto& line : viewer.ListBox1.items()) *ctx.out << line << "\n";
    return kExitOk;
}

CommandRegistration reg({"errorlog", "errorlog view|clear      show or clear the error log",
                         "Usage: halvex-cli errorlog view\n"
                         "       halvex-cli errorlog clear\n"
                         "\n"
                         "view: \"View Error Log\" - prints the lines of error.log (in the base directory), or\n"
                         "the message that there is none. clear: \"Clear Error Log\" - creates or empties the\n"
                         "log; a submission run writes its failures only into an existing log.\n",
                         true, runErrorLog});

}  // namespace
}  // namespace halvex::cli
