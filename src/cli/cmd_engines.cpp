// The commands of the Engines tab: engines, engines request, englist.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "engines/engine_list_dialogs.h"
#include "engines/request.h"
#include "fileio/files.h"
#include "forms/scripted_ui.h"

namespace halvex::cli {

// Implements the Engines tab commands: listing the available engines, showing the request one
// engine would receive, and saving, loading, deleting and listing named engine lists. As in the
// other tab commands, each action clicks the form's buttons and answers its dialogs through
// scripts keyed by dialog type name. Success is then judged by whether the scripted UI's message
// list grew. loadEngineList has external linkage and returns true when loading raised no message.
// The request path calls the same builder a submission run uses and only prints what it returns;
// nothing is sent.
bool loadEngineList(Context& ctx, const std::string& name) {
    const std::size_t before = ctx.ui->messages.size();
    ctx.ui->dialogScripts["Tloadeng"] = [&](Form& f) {
        auto& d = static_cast<EngineLoadDialog&>(f);
        d.namebox.setText(name);
        d.okbtn.click();
    };
    // FlatButton3 opens the engine load dialog that the script above answers. The delete path
    // opens it through the same button.
    ctx.form->engines.FlatButton3.click();
    return ctx.ui->messages.size() == before;
}

namespace {

int runEngines(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    // With no arguments, prints ListBox1's items, which are the available engines in tab order.
    if (args.empty()) {
        for (const auto& e : m.engines.ListBox1.items()) *ctx.out << e << "\n";
        return kExitOk;
    }
    if (args.size() != 2 || args[0] != "request") return usageError(ctx, "usage: halvex-cli engines [request NAME]");
    // As the run builds it: the category number starts at 0.
    int categoryNumber = 0;
    EngineRequest r;
    try {
        // The builder reads the current Site Data and may advance categoryNumber through the
        // reference. Any failure comes back as an AppError.
        r = buildEngineRequest(m.BaseDir(), m.site, args[1], categoryNumber);
    } catch (const AppError& e) {
        // The error goes through the UI's message path, the same way the form itself shows it.
        ctx.ui->showMessage(e.what());
        return kExitFailed;
    }
    // A run stops on an empty address without saying why, so the command prints its own
    // explanation and fails.
    if (r.noAddress) {
        *ctx.err << "halvex: the web page address is empty: a submission run ends here without a message\n";
        return kExitFailed;
    }
    *ctx.out << "METHOD " << r.method << "\n"
             << "TARGET " << r.target << "\n"
             << "BODY " << r.body << "\n";
    return kExitOk;
}

int runEngList(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    const std::size_t before = ui.messages.size();
    if (args.size() == 1 && args[0] == "list") {
        const std::string index = m.path(kEngineListIndex);
        if (fileExists(index))
            for (const auto& n : readLines(index)) *ctx.out << n << "\n";
        return kExitOk;
    }
    const char* usage = "usage: halvex-cli englist save NAME ENGINE..., englist load|delete NAME, or englist list";
    if (args.size() < 2) return usageError(ctx, usage);
    const std::string& name = args[1];
    if (args[0] == "save") {
        // Everything after the name is an engine. The names are handed over as given, without
        // checking them against the catalogue.
        std::vector<std::string> engines(args.begin() + 2, args.end());
        m.moveEngines(engines);
        bool closed = false;
        ui.dialogScripts["Tsaveeng"] = [&](Form& f) {
            auto& d = static_cast<EngineSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
            // As in batch save, closed is false when the dialog stayed open or never opened.
            closed = d.modalResult() != ModalResult::None;
        };
        // FlatButton4 opens the save dialog scripted above.
        m.engines.FlatButton4.click();
        return ui.messages.size() == before && closed ? kExitOk : kExitFailed;
    }
    if (args.size() != 2) return usageError(ctx, usage);
    if (args[0] == "load") {
        // Reuses loadEngineList, then prints ListBox2's items, which are the engines to submit
        // after the load.
        if (!loadEngineList(ctx, name)) return kExitFailed;
        for (const auto& e : m.engines.ListBox2.items()) *ctx.out << e << "\n";
        return kExitOk;
    }
    if (args[0] == "delete") {
        bool known = false;
        ui.dialogScripts["Tloadeng"] = [&](Form& f) {
            auto& d = static_cast<EngineLoadDialog&>(f);
            // The name is checked before Delete runs, either among the dialog's names or as a
            // file. Unlike batch delete, the name is typed into the box rather than picked from
            // the list.
            known = d.namebox.indexOf(name) >= 0 || fileExists(engineListPath(m, name));
            d.namebox.setText(name);
            d.deletebtn.click();
            d.cancelbtn.click();
        };
        m.engines.FlatButton3.click();
        // An unknown name that raised no message would otherwise pass silently, so it is reported
        // here as a failure.
        if (ui.messages.size() == before && !known) {
            *ctx.err << "halvex: no engine list named " << name << "\n";
            return kExitFailed;
        }
        // With a known name, success means Delete added no message.
        return ui.messages.size() == before ? kExitOk : kExitFailed;
    }
    return usageError(ctx, usage);
}

CommandRegistration regEngines({"engines", "engines [request NAME]   the available engines, or one engine's request",
                                "Usage: halvex-cli engines\n"
                                "       halvex-cli engines request NAME\n"
                                "\n"
                                "Without arguments prints the available engines, one a line, in the order of the\n"
                                "Engines tab. request NAME builds the request engine NAME receives for the current\n"
                                "Site Data, exactly as a submission run does (empty fields get their defaults,\n"
                                "which the close then stores), and prints three lines: METHOD and the method,\n"
                                "TARGET and the address, BODY and the form body. Nothing is sent.\n",
                                true, runEngines});
CommandRegistration regEngList({"englist", "englist save NAME ENGINE... | load NAME | delete NAME | list   saved engine lists",
                                "Usage: halvex-cli englist save NAME ENGINE...\n"
                                "       halvex-cli englist load NAME\n"
                                "       halvex-cli englist delete NAME\n"
                                "       halvex-cli englist list\n"
                                "\n"
                                "save: puts the ENGINEs (exact names, whether or not the catalogue has them) into\n"
                                "the engines to submit, as \"Move Selected\" does, and saves them with \"Save\" under\n"
                                "NAME. load: \"Load\" with NAME and OK, then prints the engines to submit. delete:\n"
                                "\"Load\", NAME and \"Delete\". list: the saved list names in order of first save.\n"
                                "A NAME with / or \\ in it, or . or .., is refused.\n",
                                true, runEngList});

}  // namespace
}  // namespace halvex::cli
