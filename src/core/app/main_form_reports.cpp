// The submission reports: the "Text" and "HTML" buttons and the automatic
// reports a run writes after each site.
#include "app/main_form.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "util/clock.h"
#include "util/errors.h"

namespace halvex {

// Gathers a snapshot for both report formats. The description comes from run.descText rather than
// from the memo. The 18 keyword fields are joined with single spaces, empty ones included, so "a",
// "" and "b" followed by empty fields give "a  b" and trailing spaces.
SubmissionReportData MainForm::reportData() const {
    SubmissionReportData d;
    d.nameOnReports = options.goldname.text();
    d.urlOnReports = options.goldurl.text();
    d.date = shortDateText();
    d.startText = run.startText;
    d.completeText = run.completeText;
    d.webPage = site.url.text();
    d.title = site.title.text();
    d.category = site.category.text();
    d.description = run.descText;
    for (int i = 0; i < 18; ++i) {
        if (i) d.keywords += ' ';
        d.keywords += site.keys[i]->text();
    }
    d.successes = submit.successlist.items();
    d.failures = submit.failedlist.items();
    return d;
}

void MainForm::savetext(const std::string& fileName) {
    writeFileAtomic(fileName, joinLines(submissionTextReport(reportData())), WriteFailure::RuntimeText);
}

void MainForm::savehtm(const std::string& fileName) {
    writeFileAtomic(fileName, joinLines(submissionHtmlReport(reportData())), WriteFailure::RuntimeText);
}

// The file name comes from the site title, in the reports folder; autoReportPath gives the exact
// naming.
void MainForm::autoSaveText() { savetext(autoReportPath(path("reports/"), site.title.text(), ".txt")); }

void MainForm::autoSaveHtm() { savehtm(autoReportPath(path("reports/"), site.title.text(), ".htm")); }

namespace {

// Clears run.autoReport before the dialog opens, so cancelling still clears it. The multiple-site
// warning follows only a successful save.
template <class Save>
void reportButton(MainForm& m, const FileDialogSpec& spec, const char* savedMessage, Save save) {
    m.run.autoReport = false;
    auto chosen = m.ui().saveFileDialog(spec);
    if (!chosen) return;
    try {
        save(*chosen);
    } catch (const AppError& e) {
        m.ui().showMessage(e.what());
        return;
    }
    m.ui().showMessage(savedMessage);
    if (m.submit.ListBox4.count() >= 2)
        m.ui().showMessage(
            "If you submitted multiple websites the report will only show the last submitted site.  To have multiple "
            "submission reports, use the auto-report feature on the options tab.");
}

}  // namespace

void MainForm::textbtnClick() {
    FileDialogSpec spec;
    spec.filter = "Text files|*.TXT";
    spec.defaultExt = "TXT";
    spec.title = "Save Halvex Report as TEXT";
    spec.fileName = "report.txt";
    reportButton(*this, spec, "Your Text report has been saved", [this](const std::string& f) { savetext(f); });
}

void MainForm::htmlbtnClick() {
    FileDialogSpec spec;
    spec.filter = "HTML files|*.HTM;*.HTML";
    spec.defaultExt = "HTM";
    spec.title = "Save Halvex Report as HTML";
    spec.fileName = "report.htm";
    reportButton(*this, spec, "Your HTML report has been saved", [this](const std::string& f) { savehtm(f); });
}

}  // namespace halvex
