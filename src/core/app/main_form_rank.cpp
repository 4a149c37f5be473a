// The Ranking and Search tabs on the main window: the rank check, its
// reports and information window, and the lookup in the browser. The work
// is done in rank/; here it meets the Options tab and the base directory.
#include <algorithm>

#include "app/main_form.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "rank/rank_info_form.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

void MainForm::wireRanking() {
    ranking.rankbtn.onClick = [this] { rankbtnClick(); };
    ranking.ranktextbtn.onClick = [this] { ranktextbtnClick(); };
    ranking.rankhtmlbtn.onClick = [this] { rankhtmlbtnClick(); };
    ranking.rankemailbtn.onClick = [this] { rankemailbtnClick(); };
    ranking.debugb.onClick = [this] { debugbClick(); };
    ranking.FlatButton5.onClick = [this] { FlatButton5Click(); };
    ranking.sitetorankedit.onDropDown = [this] { sitetorankeditDropDown(); };
    searchtab.BitBtn11.onClick = [this] { BitBtn11Click(); };
}

void MainForm::rankbtnClick() {
    if (rankcheck.running()) return;
    int timeoutMs;
    RankHosts hosts;
    try {
        // The time-out of each page, in seconds on the Options tab.
        timeoutMs = strToInt(options.timeoutcb.text());
        timeoutMs = timeoutMs <= 0 ? 0 : std::min(timeoutMs, 86400) * 1000;
        hosts = RankHosts::load(BaseDir());
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return;
    }
    rankcheck.run(timeoutMs, hosts.rank);
}

void MainForm::debugbClick() { ranking.rankmemo.setVisible(true); }

void MainForm::FlatButton5Click() {
    RankHosts hosts;
    try {
        hosts = RankHosts::load(BaseDir());
    } catch (const AppError&) {
        // The window names the compiled-in host then.
    }
    RankInfoForm info(ui(), hosts.rank[kLycos]);
    ui().showModal(info);
}

void MainForm::sitetorankeditDropDown() {
    const std::string file = path("sites\\hvxurls.hvx");
    try {
        if (fileExists(file)) ranking.sitetorankedit.setItems(readLines(file));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

// ---------------------------------------------------------------- reports

RankingReportData MainForm::rankReportData() const {
    return rankingReportData(ranking, options.goldname.text(), options.goldurl.text());
}

void MainForm::ranktxt(const std::string& fileName) {
    writeFileAtomic(fileName, joinLines(rankingTextReport(rankReportData())), WriteFailure::RuntimeText);
}

void MainForm::wrhtm(const std::string& fileName) {
    writeFileAtomic(fileName, joinLines(rankingHtmlReport(rankReportData())), WriteFailure::RuntimeText);
}

namespace {

template <class Save>
void rankReportButton(Ui& ui, const FileDialogSpec& spec, const char* savedMessage, Save save) {
    auto chosen = ui.saveFileDialog(spec);
    if (!chosen) return;
    try {
        save(*chosen);
    } catch (const AppError& e) {
        ui.showMessage(e.what());
        return;
    }
    ui.showMessage(savedMessage);
}

}  // namespace

void MainForm::ranktextbtnClick() {
    FileDialogSpec spec;
    spec.filter = "Text files|*.TXT";
    spec.defaultExt = "TXT";
    spec.title = "Save Halvex Report as TEXT";
    spec.fileName = "quorvel.txt";
    rankReportButton(ui(), spec, "Your Text report has been saved", [this](const std::string& f) { ranktxt(f); });
}

void MainForm::rankhtmlbtnClick() {
    FileDialogSpec spec;
    spec.filter = "HTML files|*.HTM;*.HTML";
    spec.defaultExt = "HTM";
    spec.title = "Save Quorvel Report as HTML";
    spec.fileName = "quorvel.htm";
    rankReportButton(ui(), spec, "Your HTML report has been saved", [this](const std::string& f) { wrhtm(f); });
}

// "EMAIL Report": the e-mail report window with the ranking report; the same
// checks as the Submit tab's "E-Mail".
void MainForm::rankemailbtnClick() {
    if (rankcheck.running()) return;
    if (!emailSettingsFilled()) return;
    emailReportKind = EmailReportKind::ranking;
    std::unique_ptr<EmailReportForm> window = newEmailReport();
    ui().showModal(*window);
}

// ---------------------------------------------------------------- Search tab

void MainForm::TabSheet6Enter() {
    const std::string file = path("sites\\hvxurls.hvx");
    try {
        if (fileExists(file)) searchtab.search.setItems(readLines(file));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

std::string MainForm::lookupAddress() const {
    const int engine = searchtab.selectedEngine();
    if (engine < 0) return {};
    return halvex::lookupAddress(engine, RankHosts::load(BaseDir()).lookup[engine], searchtab.search.text());
}

void MainForm::BitBtn11Click() {
    try {
        const std::string address = lookupAddress();
        if (address.empty()) return;
        gourl.Url = address;
        gourl.open();
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

}  // namespace halvex
