// batch: the Submit tab's sites to submit, saved as batch lists.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "fileio/files.h"
#include "forms/scripted_ui.h"
#include "submit/batch_list_dialogs.h"

namespace halvex::cli {
namespace {

// Drives the Submit tab's batch-list buttons the way a user would, so the results match the
// desktop program's. "list" reads the index file of batch-list names directly. "save" feeds each
// URL through the site box and the Add button, then registers a script that fills and confirms the
// save dialog before clicking Save List. "load" and "delete" script the load dialog in the same
// way. Success is judged by whether the scripted UI recorded a new message since the call began,
// because the form reports its failures there.
int runBatch(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    // This is the message count on entry. Any growth after a button click means the form reported
    // a problem, and the command then fails.
    const std::size_t before = ui.messages.size();
    if (args.size() == 1 && args[0] == "list") {
        const std::string index = m.path(kBatchListIndex);
        // The index file is absent until something is saved. In that case list prints nothing and
        // still succeeds.
        if (fileExists(index))
            for (const auto& n : readLines(index)) *ctx.out << n << "\n";
        return kExitOk;
    }
    const char* usage = "usage: halvex-cli batch save NAME URL..., batch load|delete NAME, or batch list";
    if (args.size() < 2) return usageError(ctx, usage);
    const std::string& name = args[1];
    if (args[0] == "save") {
        // The loop starts at args[2] because args[1] is the list name. "save NAME" with no URLs
        // adds nothing and saves the sites list as it stands.
        for (auto it = args.begin() + 2; it != args.end(); ++it) {
            m.submit.sitestosubmitcb.setText(*it);
            m.submit.addbtn.click();
        }
        bool closed = false;
        // The script is keyed by the dialog's type name and handles the dialog that the Save List
        // click below opens.
        ui.dialogScripts["Tsavebatch"] = [&](Form& f) {
            auto& d = static_cast<BatchSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
            // closed stays false if the dialog never opened or OK left it open. Success therefore
            // needs both no new message and a closed dialog.
            closed = d.modalResult() != ModalResult::None;
        };
        m.submit.savelistbtn.click();
        return ui.messages.size() == before && closed ? kExitOk : kExitFailed;
    }
    // load and delete take exactly the name and nothing after it.
    if (args.size() != 2) return usageError(ctx, usage);
    if (args[0] == "load") {
        ui.dialogScripts["Tloadbatch"] = [&](Form& f) {
            auto& d = static_cast<BatchLoadDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.submit.loadlistbtn.click();
        if (ui.messages.size() != before) return kExitFailed;
        // Prints ListBox4's items, which are the sites to submit as the load left them.
        for (const auto& s : m.submit.ListBox4.items()) *ctx.out << s << "\n";
        return kExitOk;
    }
    if (args[0] == "delete") {
        bool known = false;
        ui.dialogScripts["Tloadbatch"] = [&](Form& f) {
            auto& d = static_cast<BatchLoadDialog&>(f);
            // The name is picked from the list, so that "Delete" removes it there too.
            int i = d.namebox.indexOf(name);
            // known records whether the name existed before Delete, either among the dialog's
            // names or as a file. This lets a delete of an unknown name, which raises no message,
            // still be reported.
            known = i >= 0 || fileExists(batchListPath(m, name));
            if (i >= 0) d.namebox.pick(i);
            else d.namebox.setText(name);
            d.deletebtn.click();
            // Cancel closes the dialog after Delete, so nothing is loaded.
            d.cancelbtn.click();
        };
        m.submit.loadlistbtn.click();
        // No message and an unknown name means nothing was removed without complaint, so the
        // command reports it itself.
        if (ui.messages.size() == before && !known) {
            *ctx.err << "halvex: no batch list named " << name << "\n";
            return kExitFailed;
        }
        return ui.messages.size() == before ? kExitOk : kExitFailed;
    }
    return usageError(ctx, usage);
}

CommandRegistration reg({"batch", "batch save NAME URL... | load NAME | delete NAME | list   batch lists of sites",
                         "Usage: halvex-cli batch save NAME URL...\n"
                         "       halvex-cli batch load NAME\n"
                         "       halvex-cli batch delete NAME\n"
                         "       halvex-cli batch list\n"
                         "\n"
                         "save: adds each URL to the sites to submit (through the saved-site box and \"Add\":\n"
                         "an address already listed is not added again) and saves the list with \"Save List\"\n"
                         "under NAME. load: \"Load List\" with NAME and OK, then prints the sites to submit.\n"
                         "delete: \"Load List\", NAME picked from the names, and \"Delete\". list: the batch list\n"
                         "names in order of first save. A NAME with / or \\ in it, or . or .., is refused.\n",
                         true, runBatch});

}  // namespace
}  // namespace halvex::cli
