// The history on the main window: what a rank check and a submission run
// record as they go, the rank-change alert once a check's result is shown,
// and the History window from the Ranking tab and the File menu. The work is
// done in history/; here it meets the tabs, the Options and the base
// directory.
#include <algorithm>

#include "app/main_form.h"
#include "forms/ui.h"
#include "history/history_form.h"
#include "history/rank_outcome.h"
#include "indexnow/run_state.h"
#include "util/text.h"

namespace halvex {

void MainForm::wireHistory() {
    ranking.historybtn.onClick = [this] { historybtnClick(); };
    ranking.historybtn.setHint("Every recorded check of this site and phrase, on a chart and in a table.");
    History1.onClick = [this] { History1Click(); };
    rankcheck.onCheckStarted = [this](int depth, const std::string& site, const std::string& phrase) {
        CheckStart c;
        c.time = historyNow();
        c.site = site;
        c.phrase = phrase;
        c.depth = depth;
        checkHistory_.started(historyDatabase(), c);
    };
    rankcheck.onEngineChecked = [this](const RankCheck::EngineOutcome& o) {
        checkHistory_.engineChecked(engineResult(o));
    };
    rankcheck.onMoreChecked = [this](const RankCheck::MoreResult& r) {
        checkHistory_.engineChecked(engineResult(r));
    };
}

HistoryFile& MainForm::historyDatabase() {
    if (!historyFile_) historyFile_ = std::make_unique<HistoryFile>(historyFile());
    return *historyFile_;
}

// ---------------------------------------------------------------- a check

AlertSettings MainForm::alertSettings() {
    AlertSettings s;
    s.address = alertAddressGiven ? *alertAddressGiven : options.alertaddr.text();
    if (alertThresholdGiven) {
        s.threshold = *alertThresholdGiven;
    } else {
        long long n = 0;
        if (!parseInteger(options.alertplaces.text(), n) || n < 0) {
            if (!s.address.empty()) throw AppError(format("'%s' is not a valid integer value", options.alertplaces.text()));
            n = 0;
        }
        s.threshold = static_cast<int>(std::min<long long>(n, 1000000));
    }
    s.account = mailAccount();
    s.fromAddress = options.fromaddr.text();
    s.fromName = options.emailfrom.text();
    return s;
}

void MainForm::rankCheckEnded() {
    lastAlert = AlertOutcome{};
    if (!checkHistory_.active()) return;
    // The check's own result is on the tab now; the alert follows it, and
    // "Rank Site" waits for the alert rather than start a check under it.
    if (rankcheck.completed()) {
        alerting_ = true;
        try {
            lastAlert = rankAlert(checkHistory_, alertSettings());
        } catch (const AppError& e) {
            lastAlert.failed = true;
            lastAlert.messages.push_back(std::string("No rank alert was worked out: ") + e.what());
        }
        alerting_ = false;
    }
    const std::string problem = checkHistory_.finish();
    if (!problem.empty()) ui().showMessage(problem);
    for (const std::string& m : lastAlert.messages) ui().showMessage(m);
}

// ---------------------------------------------------------------- a run

void MainForm::runListed(const std::string& site, const std::string& engine, SubmitOutcome outcome,
                         const std::string& detail) {
    Submission s;
    s.site = site;
    s.engine = engine;
    s.outcome = outcome;
    s.detail = readableText(detail);
    runHistory_.listed(std::move(s));
}

void MainForm::runEnded(const char* ending) {
    const std::string problem = runHistory_.ended(ending);
    if (!problem.empty()) ui().showMessage(problem);
    if (indexNow_)
        if (const std::string p = indexNow_->history->takeProblem(); !p.empty()) ui().showMessage(p);
}

// ---------------------------------------------------------------- the window

void MainForm::historybtnClick() {
    HistoryDb* db = nullptr;
    try {
        db = &historyDatabase().db();
    } catch (const HistoryError& e) {
        historyDatabase().close();
        ui().showMessage(std::string("Cannot open the history: ") + e.what());
        return;
    }
    HistoryForm window(ui(), *db);
    // The site and phrase on the Ranking tab, when they have been checked;
    // the phrase as a check sends it.
    std::string phrase = ranking.keyphraseedit.text();
    for (char& c : phrase)
        if (c == ' ') c = '+';
    window.choose(ranking.sitetorankedit.text(), phrase);
    ui().showModal(window);
}

void MainForm::History1Click() { historybtnClick(); }

}  // namespace halvex
