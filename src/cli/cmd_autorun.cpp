// autorun: the Import and AutoRun window from the command line.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "run_watch.h"
#include "submit/autobatch_form.h"

namespace halvex::cli {
namespace {

// Names exactly one of four modes and at least one file.
const char* const kUsage = "usage: halvex-cli autorun (--save | --submit-all | --submit-major | --delete) FILE...";

// Rejects a second mode flag and any other argument starting with "--"; every remaining argument
// is a file name. For example, "--save a --delete" is a usage error.
int runAutorun(Context& ctx, const std::vector<std::string>& args) {
    std::string mode;
    std::vector<std::string> names;
    for (const std::string& a : args) {
        if (a == "--save" || a == "--submit-all" || a == "--submit-major" || a == "--delete") {
            if (!mode.empty()) return usageError(ctx, kUsage);
            mode = a;
        } else if (a.rfind("--", 0) == 0) {
            return usageError(ctx, kUsage);
        } else {
            names.push_back(a);
        }
    }
    if (mode.empty() || names.empty()) return usageError(ctx, kUsage);

    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    // Clicking the menu item opens the window; if no window results, the command fails.
    m.ImportandAutoRun1.click();
    AutoBatchForm* w = m.autoBatchWindow();
    if (!w) return kExitFailed;
    // Selects each named file in the window's list. The first name not found there ends the
    // command before any button is pressed.
    for (const std::string& n : names) {
        const int i = w->files.indexOf(n);
        if (i < 0) {
            *ctx.err << "halvex: there is no file " << n << " in " << m.path("batch/") << "\n";
            return kExitFailed;
        }
        w->files.setSelected(i, true);
    }

    // Saving and deleting count as done only when exactly one new message appears and it has
    // exactly the expected text, spelling included.
    const std::size_t before = ui.messages.size();
    auto saidOnly = [&](const char* text) { return ui.messages.size() == before + 1 && ui.messages.back() == text; };
    if (mode == "--save") {
        w->savebtn.click();
        return saidOnly("Batch Diretcory profiles have been saved as Halvex Profiles.") ? kExitOk : kExitFailed;
    }
    if (mode == "--delete") {
        w->deletebtn.click();
        return saidOnly("Files Deleted") ? kExitOk : kExitFailed;
    }
    // Unattended, a sitemap read only in part is not sent.
    ui.defaultAnswer = ModalResult::No;
    (mode == "--submit-all" ? w->allengines : w->majorengines).setChecked(true);
    // watchRun presses the button and follows the run, which decides the exit status.
    return watchRun(ctx, [w] { w->submitbtn.click(); });
}

// Registers the command with its usage line, help text and handler when the program's statics are
// initialised.
CommandRegistration reg(
    {"autorun", "autorun (--save | --submit-all | --submit-major | --delete) FILE...",
     "Usage: halvex-cli autorun (--save | --submit-all | --submit-major | --delete) FILE...\n"
     "\n"
     "Opens \"Import and AutoRun\", selects the FILEs (names of files in batch/ under\n"
     "the base directory) and presses one button:\n"
     "  --save          \"Save Selected\": each file fills the Site Data tab and is\n"
     "                  stored as the profile its PROFILE key names\n"
     "  --submit-all    \"Submit Selected\" with \"Submit to All Engines\": the files are\n"
     "                  saved as above, their addresses queued, and the run starts\n"
     "  --submit-major  the same with \"Submit to Major Engines Only\"\n"
     "  --delete        \"Delete Selected\": the files are deleted\n"
     "\n"
     "A file of batch/ holds one section, [Halvex Profile], with the keys PROFILE,\n"
     "FORWARD, URL, TITLE, DESC, CATEGORY, KEY1 to KEY18, NAME, COMPANY, CITY,\n"
     "COUNTRY, EMAIL, ADDRESS, STATE, ZIP, PHONE and FAX.\n"
     "A run prints as submit prints it: each engine's outcome on standard error, then\n"
     "\"OK NAME\" and \"FAILED ENTRY\" for the last site on standard output; Ctrl-C\n"
     "cancels it. Exit status 0 when the files were saved or deleted, or the run\n"
     "completed.\n",
     true, runAutorun});

}  // namespace
}  // namespace halvex::cli
