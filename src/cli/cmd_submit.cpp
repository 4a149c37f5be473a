// submit: a whole submission run from the command line.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "mail/email_report.h"
#include "run_watch.h"
#include "submit/batch_list_dialogs.h"

namespace halvex::cli {
namespace {

// Printed for an unknown argument, a flag with no value, or an empty --email-report.
const char* const kUsage =
    "usage: halvex-cli submit [--site URL]... [--batch NAME] [--engines SPEC] [--text-report FILE] "
    "[--html-report FILE] [--email-report ADDRESS] [--partial]";

// Splits on every comma without trimming: "a,,b" gives a, an empty name and b, and an empty string
// gives one empty name.
std::vector<std::string> splitCommas(const std::string& s) {
    std::vector<std::string> r;
    std::size_t start = 0;
    for (std::size_t p; (p = s.find(',', start)) != std::string::npos; start = p + 1) r.push_back(s.substr(start, p - start));
    r.push_back(s.substr(start));
    return r;
}

// "E-Mail" after the run (see mailReport).
bool mailSubmitReport(Context& ctx, const std::string& address) {
    MainForm& m = *ctx.form;
    // A disabled E-Mail button is taken to mean there is no run to report, and the command fails
    // without trying to send.
    if (!m.submit.emailbtn.enabled()) {
        *ctx.err << "halvex: \"E-Mail\" reports a run: there is none to report" << std::endl;
        return false;
    }
    return mailReport(ctx, m.submit.emailbtn, address);
}

// Order of work: all options are parsed first, then the engines are selected, then the sites, then
// the run is watched, and finally the reports are saved or mailed. A parse error stops before
// MainForm is touched.
int runSubmit(Context& ctx, const std::vector<std::string>& args) {
    std::vector<std::string> sites;
    std::string batch, spec, textReport, htmlReport, emailReport;
    bool haveBatch = false, partial = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // value moves the next argument into its target and advances i. A flag in last place fails
        // the match and falls through to the usage error.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        // --site may repeat, each one adding an address. Any other repeated flag keeps its last
        // value.
        if (args[i] == "--site" && value(v)) sites.push_back(v);
        else if (args[i] == "--batch" && value(batch)) haveBatch = true;
        else if (args[i] == "--engines" && value(spec)) {
        } else if (args[i] == "--text-report" && value(textReport)) {
        } else if (args[i] == "--html-report" && value(htmlReport)) {
        } else if (args[i] == "--email-report" && value(emailReport) && !emailReport.empty()) {
        } else if (args[i] == "--partial") {
            partial = true;
        } else return usageError(ctx, kUsage);
    }
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    // This baseline is used to detect a failed batch load before the run starts.
    const std::size_t before = ui.messages.size();
    // A sitemap read only in part is not sent unless --partial says so.
    ui.defaultAnswer = partial ? ModalResult::Yes : ModalResult::No;

    // The engines to submit to.
    if (spec == "major") {
        // major and all press the Engines tab buttons BitBtn5 and Button2.
        m.engines.BitBtn5.click();
    } else if (spec == "all") {
        m.engines.Button2.click();
    } else if (spec.rfind("list:", 0) == 0) {
        // "list:NAME" passes whatever follows the five-character prefix to loadEngineList. When
        // that returns false, the command fails before a run.
        if (!loadEngineList(ctx, spec.substr(5))) return kExitFailed;
    } else if (!spec.empty()) {
        // Any other non-empty spec is treated as a comma list of engine names and handed to
        // moveEngines.
        m.moveEngines(splitCommas(spec));
    }

    // The sites to submit: entering the Submit tab adds the current address;
    // --site and --batch fill the list through its own buttons.
    if (!sites.empty()) {
        // --site takes priority: when both --site and --batch are given, the batch is ignored.
        for (const auto& s : sites) {
            m.submit.sitestosubmitcb.setText(s);
            m.submit.addbtn.click();
        }
    } else if (haveBatch) {
        // The script fills the batch dialog when loadlistbtn opens it. Any message raised during
        // the load fails the command before any submission.
        ui.dialogScripts["Tloadbatch"] = [&](Form& f) {
            auto& d = static_cast<BatchLoadDialog&>(f);
            d.namebox.setText(batch);
            d.okbtn.click();
        };
        m.submit.loadlistbtn.click();
        if (ui.messages.size() != before) return kExitFailed;
    } else {
        m.PageControl1.setActivePage("TabSheet3");
    }

    // watchRun presses Submit and returns the run's exit code. The report steps below can only
    // change it to failure.
    int rc = watchRun(ctx, [&m] { m.submit.submitbtn.click(); });
    // report queues the file name as the answer to the save dialog and clears the queue
    // afterwards, so no later question takes it. A save counts only when the first new message
    // contains "report has been saved".
    auto report = [&](Button& button, const std::string& file) {
        if (file.empty()) return;
        const std::size_t n = ui.messages.size();
        ui.fileAnswers.push_back(file);
        button.click();
        ui.fileAnswers.clear();
        bool saved = ui.messages.size() > n && ui.messages[n].find("report has been saved") != std::string::npos;
        if (!saved) rc = kExitFailed;
    };
    // The text report is saved before the HTML report, and mailing comes last; each failure sets
    // the exit code without stopping the later steps.
    report(m.submit.textbtn, textReport);
    report(m.submit.htmlbtn, htmlReport);
    if (!emailReport.empty() && !mailSubmitReport(ctx, emailReport)) rc = kExitFailed;
    return rc;
}

CommandRegistration reg({"submit", "submit [--site URL]... [--batch NAME] [--engines SPEC] [--text-report FILE] [--html-report FILE] [--email-report ADDRESS] [--partial]",
                         "Usage: halvex-cli submit [--site URL]... [--batch NAME] [--engines SPEC]\n"
                         "                         [--text-report FILE] [--html-report FILE]\n"
                         "                         [--email-report ADDRESS] [--partial]\n"
                         "\n"
                         "Runs a submission: every site to submit, to every selected engine.\n"
                         "  --site URL          add the address to the sites to submit (\"Add\"); repeatable\n"
                         "  --batch NAME        load the saved batch list NAME (\"Load List\")\n"
                         "                      Without either, the current Site Data address is used.\n"
                         "  --engines SPEC      major (\"Major Engines\"), all (\"Select All Engines\"),\n"
                         "                      list:NAME (a saved engine list) or NAME,NAME,... (engines\n"
                         "                      moved into the selection); without it, the current selection\n"
                         "  --text-report FILE  afterwards, save the text report of the last site to FILE\n"
                         "  --html-report FILE  afterwards, save the HTML report of the last site to FILE\n"
                         "  --email-report ADDRESS\n"
                         "                      afterwards, mail the report of the last site to ADDRESS\n"
                         "                      (\"E-Mail\", \"To:\", \"Send\"); the mail window's status texts\n"
                         "                      go to standard error; a failed send exits with status 1\n"
                         "  --partial           when a site's sitemap cannot be read to its end, send its\n"
                         "                      IndexNow engines the addresses read before the fault (the\n"
                         "                      screen asks; without --partial nothing is sent for it)\n"
                         "\n"
                         "Each engine's outcome goes to standard error as it happens. Afterwards standard\n"
                         "output lists \"OK NAME\" for each engine that took the last site and \"FAILED ENTRY\"\n"
                         "for each that did not. Ctrl-C cancels the run (a second Ctrl-C ends at once).\n"
                         "The time-out, automatic reports, sounds and proxy are the stored settings: set\n"
                         "them with halvex-cli option (with AutoMail 1 each site's report is mailed to the\n"
                         "site's e-mail address). Exit status 0 when the run completed.\n",
                         true, runSubmit});

}  // namespace
}  // namespace halvex::cli
