/*
 * Implements the History window and its two controls. The constructor reads the list of series
 * once and fills the site box. Picking a site fills the phrase box, and picking a phrase calls
 * load, which reads the chart and check rows for that pair and rebuilds the table newest first.
 * cells_ points each table cell back into rows_, so the page button and the page view work from
 * the rows last loaded. Every database read goes through reading, which shows a HistoryError
 * instead of letting it escape.
 */
#include "history/history_form.h"

#include <algorithm>

#include "fileio/files.h"
#include "forms/ui.h"
#include "history/history_engines.h"
#include "history/history_text.h"
#include "history/rank_alert.h"
#include "util/text.h"

namespace halvex {

// ---------------------------------------------------------------- controls

Grid::Grid(Form& owner, std::string name) : Control(owner, std::move(name)) {}

// Replacing the table clears the chosen cell without running onSelect, so the caller must update
// whatever depended on the old choice itself.
void Grid::setTable(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows) {
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    row_ = col_ = -1;
    notify();
}

// A cell out of range becomes no choice, so select(5, 9) on a 3-row table clears it. onSelect runs
// only when the stored pair actually changes.
void Grid::select(int row, int col) {
    if (row < 0 || col < 0 || row >= static_cast<int>(rows_.size()) || col >= static_cast<int>(columns_.size()))
        row = col = -1;
    if (row == row_ && col == col_) return;
    row_ = row;
    col_ = col;
    notify();
    if (onSelect) onSelect();
}

ChartBox::ChartBox(Form& owner, std::string name) : Control(owner, std::move(name)) {}

void ChartBox::setChart(HistoryChart chart) {
    chart_ = std::move(chart);
    notify();
}

ReceivedPageForm::ReceivedPageForm(Ui& ui, const std::string& caption, const std::string& page)
    : Form(ui, "receivedpage", caption, 720, 520) {
    pagememo.setReadOnly(true);
    // A server's bytes: whatever is no character shows as "?".
    pagememo.setText(readableText(page));
}

// ---------------------------------------------------------------- window

HistoryForm::HistoryForm(Ui& ui, HistoryDb& db) : Form(ui, "historyform", "History", 960, 680), db_(db) {
    sitecb.setEditable(false);
    phrasecb.setEditable(false);
    sitecb.onChange = [this] { sitecbChange(); };
    phrasecb.onChange = [this] { phrasecbChange(); };
    checkgrid.onSelect = [this] { checkgridSelect(); };
    pagebtn.onClick = [this] { pagebtnClick(); };
    csvbtn.onClick = [this] { csvbtnClick(); };
    pngbtn.onClick = [this] { pngbtnClick(); };
    closebtn.onClick = [this] { closebtnClick(); };
    sitecb.setHint("The site of the rank checks to show.");
    phrasecb.setHint("The phrase the site was checked for.");
    pagebtn.setHint("Show the page the chosen engine sent back when it was blocked or failed.");
    pagebtn.setEnabled(false);
    reading([&] { series_ = db_.series(); });
    std::vector<std::string> sites;
    // series() gives sites in case-insensitive order, so comparing with the last item is enough to
    // merge sites that differ only in case into one entry.
    for (const SeriesKey& k : series_)
        if (sites.empty() || !equalsNoCase(sites.back(), k.site)) sites.push_back(k.site);
    sitecb.setItems(sites);
    // With no sites, no pick fires a change, so load is called directly to show the empty state.
    if (!sites.empty()) sitecb.pick(0);
    else load();
}

template <class Action>
void HistoryForm::reading(Action&& action) {
    try {
        action();
    } catch (const HistoryError& e) {
        ui().showMessage(std::string("Cannot read the history: ") + e.what());
    }
}

void HistoryForm::choose(const std::string& site, const std::string& phrase) {
    for (int i = 0; i < sitecb.count(); ++i) {
        // Sites match without regard to case. The phrase is looked up only after the site pick has
        // had its chance to refill the phrase list.
        if (!equalsNoCase(sitecb.items()[static_cast<std::size_t>(i)], site)) continue;
        if (sitecb.itemIndex() != i) sitecb.pick(i);
        const int p = phrasecb.indexOf(phrase);
        if (p >= 0 && phrasecb.itemIndex() != p) phrasecb.pick(p);
        return;
    }
}

void HistoryForm::sitecbChange() { fillPhrases(); }

void HistoryForm::fillPhrases() {
    std::vector<std::string> phrases;
    for (const SeriesKey& k : series_)
        if (equalsNoCase(k.site, sitecb.text())) phrases.push_back(k.phrase);
    phrasecb.setItems(phrases);
    if (phrases.empty()) {
        phrasecb.setText("");
        load();
        return;
    }
    // Picking the phrase shown already changes no text: load it all the same.
    const bool same = phrasecb.text() == phrases.front();
    phrasecb.pick(0);
    if (same) load();
}

void HistoryForm::phrasecbChange() { load(); }

void HistoryForm::load() {
    rows_.clear();
    cells_.clear();
    engines_.clear();
    HistoryChart drawn;
    // A phrase box with no choice means nothing is read, and the grid and chart are emptied.
    if (!sitecb.text().empty() && phrasecb.itemIndex() >= 0) {
        const SeriesKey key{sitecb.text(), phrasecb.text()};
        reading([&] {
            drawn = historyChart(db_, key);
            CheckFilter f;
            f.site = key.site;
            f.phrase = key.phrase;
            rows_ = db_.checks(f);
        });
    }
    // Columns follow the chart's series, so the table lists engines in the chart's order.
    for (const ChartSeries& s : drawn.series) engines_.push_back(s.engine);

    std::vector<std::string> columns = {"Time", "Depth"};
    for (const std::string& e : engines_) columns.push_back(rankEngineLabel(e));
    std::vector<std::vector<std::string>> table;
    // Newest first: the rows of a check follow one another.
    int checks = 0;
    // rows_ holds the oldest check first, with each check's rows next to one another. Walking back
    // from the end and moving begin down while checkId matches gives one block per check, newest
    // first; ids 1,1,2,2,2 give block [2,5) and then [0,2).
    for (std::size_t end = rows_.size(); end > 0;) {
        std::size_t begin = end;
        while (begin > 0 && rows_[begin - 1].checkId == rows_[end - 1].checkId) --begin;
        std::vector<std::string> line(columns.size());
        std::vector<const CheckRow*> cells(columns.size(), nullptr);
        line[0] = historyTimeText(rows_[begin].time);
        line[1] = std::to_string(rows_[begin].depth);
        for (std::size_t i = begin; i < end; ++i) {
            const auto it = std::find(engines_.begin(), engines_.end(), rows_[i].engine);
            // The column is 2 plus the engine's place in engines_, after Time and Depth.
            const std::size_t col = 2 + static_cast<std::size_t>(it - engines_.begin());
            line[col] = resultText(rows_[i].outcome, rows_[i].position);
            // The pointer into rows_ stays valid until the next load clears both rows_ and cells_.
            cells[col] = &rows_[i];
        }
        table.push_back(std::move(line));
        cells_.push_back(std::move(cells));
        ++checks;
        end = begin;
    }
    checkgrid.setTable(std::move(columns), std::move(table));
    chart.setChart(std::move(drawn));
    if (series_.empty()) checkslabel.setCaption("No rank checks are recorded yet.");
    else if (checks == 1) checkslabel.setCaption("1 check");
    else checkslabel.setCaption(std::to_string(checks) + " checks");
    // The page button stays off until checkgridSelect finds a cell with a kept page.
    csvbtn.setEnabled(!rows_.empty());
    pngbtn.setEnabled(!rows_.empty());
    pagebtn.setEnabled(false);
}

const CheckRow* HistoryForm::rowAt(int row, int col) const {
    if (row < 0 || col < 0 || row >= static_cast<int>(cells_.size())) return nullptr;
    const auto& cells = cells_[static_cast<std::size_t>(row)];
    return col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(col)] : nullptr;
}

void HistoryForm::checkgridSelect() {
    const CheckRow* r = rowAt(checkgrid.row(), checkgrid.col());
    // Time and Depth cells map to null, so only an engine row with pageKept enables the button.
    pagebtn.setEnabled(r && r->pageKept);
}

void HistoryForm::pagebtnClick() {
    const CheckRow* r = rowAt(checkgrid.row(), checkgrid.col());
    if (!r || !r->pageKept) return;
    std::optional<std::string> page;
    reading([&] { page = db_.keptPage(r->checkId, r->engine); });
    // keptPage may return nothing, and a failed read has already shown its message; in both cases
    // no view opens.
    if (!page) return;
    ReceivedPageForm view(ui(),
                          "Received Page - " + rankEngineLabel(r->engine) + ", " + historyTimeText(r->time) + " (" +
                              outcomeName(r->outcome) + (r->detail.empty() ? "" : ": " + r->detail) + ")",
                          *page);
    ui().showModal(view);
}

void HistoryForm::saveAs(const char* title, const char* filter, const char* ext, const char* name,
                         const std::function<void(const std::string&)>& write) {
    FileDialogSpec spec;
    spec.title = title;
    spec.filter = filter;
    spec.defaultExt = ext;
    spec.fileName = name;
    auto chosen = ui().saveFileDialog(spec);
    if (!chosen) return;
    // A cancelled dialog writes nothing; only an AppError from the write is caught and shown.
    try {
        write(*chosen);
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

void HistoryForm::csvbtnClick() {
    if (rows_.empty()) return;
    saveAs("Export History as CSV", "CSV files|*.CSV", "CSV", "history.csv",
           [this](const std::string& file) { writeFileAtomic(file, checksCsv(rows_)); });
}

void HistoryForm::pngbtnClick() {
    if (rows_.empty() || !saveChartPng) return;
    saveAs("Save Chart as PNG", "PNG pictures|*.PNG", "PNG", "history.png",
           [this](const std::string& file) { saveChartPng(chart.chart(), file); });
}

void HistoryForm::closebtnClick() { setModalResult(ModalResult::Ok); }

}  // namespace halvex
