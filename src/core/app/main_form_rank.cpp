// The Ranking and Search tabs on the main window: the rank check, its
// reports and information window, the engines of data/rank with their keys,
// scheduled checks, and the lookup in the browser. The work is done in
// rank/ and schedule/; here it meets the Options tab, the settings and the
// base directory.
#include <algorithm>

#include "app/main_form.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "rank/rank_engines_form.h"
#include "rank/rank_info_form.h"
#include "rank/rank_keys.h"
#include "schedule/rank_schedule.h"
#include "schedule/schedule_form.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

// Connects the tab's handlers and loads the data/rank definitions once. Their problems are kept,
// not shown, until showRankDefinitionProblems is called.
void MainForm::wireRanking() {
    ranking.rankbtn.onClick = [this] { rankbtnClick(); };
    ranking.ranktextbtn.onClick = [this] { ranktextbtnClick(); };
    ranking.rankhtmlbtn.onClick = [this] { rankhtmlbtnClick(); };
    ranking.rankemailbtn.onClick = [this] { rankemailbtnClick(); };
    ranking.debugb.onClick = [this] { debugbClick(); };
    ranking.FlatButton5.onClick = [this] { FlatButton5Click(); };
    ranking.sitetorankedit.onDropDown = [this] { sitetorankeditDropDown(); };
    searchtab.BitBtn11.onClick = [this] { BitBtn11Click(); };
    ranking.rankenginesbtn.onClick = [this] { rankenginesbtnClick(); };
    ranking.schedulebtn.onClick = [this] { schedulebtnClick(); };

    // The engines of data/rank: a row each on the tab from the start.
    RankDefinitions defs = loadRankDefinitions(BaseDir());
    for (RankDefinition& d : defs.engines) rankcheck.addDefinition(std::move(d));
    rankDefinitionProblems = std::move(defs.problems);
    // A new RankKeys is built from settings() on every lookup rather than held between checks.
    rankcheck.keyOf = [this](const std::string& engine) { return RankKeys(settings()).key(engine); };
}

void MainForm::showRankDefinitionProblems() {
    for (const std::string& p : rankDefinitionProblems) ui().showMessage(p);
}

// Converts seconds to milliseconds. For example, "30" gives 30000, while zero or a negative number
// gives 0. Input above 86400 is clamped, so the largest result is 86400000 and fits in an int.
// Callers wrap this in a catch of AppError.
int MainForm::rankTimeoutMs() const {
    // The time-out of each page, in seconds on the Options tab.
    const int seconds = strToInt(options.timeoutcb.text());
    return seconds <= 0 ? 0 : std::min(seconds, 86400) * 1000;
}

// Refuses while a check runs or while rankCheckEnded is still working out an alert (alerting_). If
// the time-out or the host file fails, a message is shown and no check starts.
void MainForm::rankbtnClick() {
    if (rankcheck.running() || alerting_) return;
    int timeoutMs;
    RankHosts hosts;
    try {
        timeoutMs = rankTimeoutMs();
        hosts = RankHosts::load(BaseDir());
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return;
    }
    rankcheck.run(timeoutMs, hosts.rank);
    // Called as soon as run returns, to record the check in the history and raise any alert.
    rankCheckEnded();
}

void MainForm::debugbClick() { ranking.rankmemo.setVisible(true); }

// Only a running check blocks this window; alerting_ is not consulted here.
void MainForm::rankenginesbtnClick() {
    if (rankcheck.running()) return;
    int timeoutMs;
    try {
        timeoutMs = rankTimeoutMs();
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return;
    }
    RankKeys keys(settings());
    RankEnginesForm form(ui(), rankcheck, keys, timeoutMs, ranking.keyphraseedit.text());
    ui().showModal(form);
}

// The form is given rankEngineListProblem to validate the engine list typed into it.
void MainForm::schedulebtnClick() {
    Scheduler scheduler;
    ScheduleForm form(ui(), scheduler, halvexCliPath(), BaseDir(), [this](const std::string& list) {
        return rankEngineListProblem(list);
    });
    // What the tab holds now: the site, the phrase, the depth and the
    // engines ticked.
    form.nameedit.setText(ScheduleForm::nameFor(ranking.sitetorankedit.text()));
    form.siteedit.setText(ranking.sitetorankedit.text());
    form.phraseedit.setText(ranking.keyphraseedit.text());
    // A negative depth from depthOf is shown as 0.
    form.depthedit.setText(std::to_string(std::max(0, RankCheck::depthOf(ranking.depthedit.text()))));
    form.enginesedit.setText(rankEngineList());
    ui().showModal(form);
}

// Builds a comma-separated list: the fixed engines ticked, in index order, then the ticked extra
// rows. For example, ticking engines 0 and 2 and row "X" gives "key0,key2,X". Nothing ticked gives
// an empty string.
std::string MainForm::rankEngineList() const {
    std::string list;
    auto add = [&](const std::string& n) { list += (list.empty() ? "" : ",") + n; };
    for (int i = 0; i < kRankEngines; ++i)
        if (ranking.check(i).checked()) add(rankEngines()[i].key);
    for (const auto& row : ranking.more)
        if (row->check.checked()) add(row->engine);
    return list;
}

// Splits on commas without trimming, so " A" is a different name from "A". The first name that is
// neither a fixed engine key nor a loaded definition produces the error text. An empty return
// means every name is known.
std::string MainForm::rankEngineListProblem(const std::string& list) const {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (rankEngineByKey(name) < 0 && !rankcheck.definition(name)) {
            std::vector<std::string> known;
            for (const RankEngineInfo& e : rankEngines()) known.push_back(e.key);
            for (const RankDefinition& d : rankcheck.definitions()) known.push_back(d.name);
            std::string give;
            for (std::size_t i = 0; i < known.size(); ++i)
                give += (i == 0 ? "" : i + 1 == known.size() ? " or " : ", ") + known[i];
            return "unknown engine '" + name + "' (give " + give + ")";
        }
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
}

// Clears every tick first, so only the names in the list end up ticked. Names that match neither a
// fixed engine nor an extra row are ignored.
void MainForm::tickRankEngines(const std::string& list) {
    for (int i = 0; i < kRankEngines; ++i) ranking.check(i).setChecked(false);
    for (const auto& row : ranking.more) row->check.setChecked(false);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (int e = rankEngineByKey(name); e >= 0) ranking.check(e).setChecked(true);
        else if (auto* row = ranking.moreRow(name)) row->check.setChecked(true);
        if (comma == std::string::npos) return;
        start = comma + 1;
    }
}

void MainForm::FlatButton5Click() {
    RankHosts hosts;
    try {
        hosts = RankHosts::load(BaseDir());
    } catch (const AppError&) {
        // The window names the compiled-in host then.
    }
    // Shows the kLycos entry of the host table, whether the table was loaded or left
    // default-constructed.
    RankInfoForm info(ui(), hosts.rank[kLycos]);
    ui().showModal(info);
}

// Re-reads the saved site list each time the drop-down opens. Without the file, the items stay as
// they were.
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

// The write is atomic, and a failure arrives as an AppError that rankReportButton shows.
void MainForm::ranktxt(const std::string& fileName) {
    writeFileAtomic(fileName, joinLines(rankingTextReport(rankReportData())), WriteFailure::RuntimeText);
}

void MainForm::wrhtm(const std::string& fileName) {
    writeFileAtomic(fileName, joinLines(rankingHtmlReport(rankReportData())), WriteFailure::RuntimeText);
}

namespace {

// A cancelled dialog does nothing. A failed save shows its error and skips the success message.
// Unlike reportButton for submissions, this does not clear run.autoReport.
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
    // Refused while a check runs. alerting_ is not consulted.
    if (rankcheck.running()) return;
    if (!emailSettingsFilled()) return;
    emailReportKind = EmailReportKind::ranking;
    std::unique_ptr<EmailReportForm> window = newEmailReport();
    ui().showModal(*window);
}

// ---------------------------------------------------------------- Search tab

void MainForm::TabSheet6Enter() {
    // Loads the same saved site list as the Ranking tab's drop-down, here each time the Search tab
    // is entered.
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
    // The qualified name reaches the namespace-level function; unqualified, it would resolve to
    // this member. A failing RankHosts::load is not caught here; BitBtn11Click catches it.
    return halvex::lookupAddress(engine, RankHosts::load(BaseDir()).lookup[engine], searchtab.search.text());
}

void MainForm::BitBtn11Click() {
    try {
        const std::string address = lookupAddress();
        // No engine selected gives an empty address, and no browser is opened.
        if (address.empty()) return;
        gourl.Url = address;
        gourl.open();
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

}  // namespace halvex
