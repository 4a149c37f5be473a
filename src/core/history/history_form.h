// The "History" window: choose a site and a phrase, see each engine's
// position over time on a chart (with the site's submissions to the engine
// as markers) and the recorded checks in a table, look at the page an engine
// sent back when it was blocked or failed, export the checks as CSV and save
// the chart as a PNG picture.
//
// The window reads the database it is given whenever a choice changes; it
// never writes to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "history/history_chart.h"
#include "history/history_db.h"

namespace halvex {

// A table of texts: column titles, rows of cells, and the cell chosen.
class Grid : public Control {
public:
    Grid(Form& owner, std::string name);
    const std::vector<std::string>& columns() const { return columns_; }
    const std::vector<std::vector<std::string>>& rows() const { return rows_; }
    void setTable(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows);
    // The chosen cell; -1 when none.
    int row() const { return row_; }
    int col() const { return col_; }
    // Chooses a cell (-1, -1: none); runs onSelect when the choice changes.
    void select(int row, int col);
    std::function<void()> onSelect;

private:
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    int row_ = -1;
    int col_ = -1;
};

// A chart of the history; the view draws it.
class ChartBox : public Control {
public:
    ChartBox(Form& owner, std::string name);
    const HistoryChart& chart() const { return chart_; }
    void setChart(HistoryChart chart);

private:
    HistoryChart chart_;
};

class HistoryForm : public Form {
public:
    // db: the open history; it must outlive the window.
    HistoryForm(Ui& ui, HistoryDb& db);

    Label sitelabel{*this, "sitelabel", "Site:"};
    ComboBox sitecb{*this, "sitecb"};
    Label phraselabel{*this, "phraselabel", "Phrase:"};
    ComboBox phrasecb{*this, "phrasecb"};
    ChartBox chart{*this, "chart"};
    Label checkslabel{*this, "checkslabel"};
    Grid checkgrid{*this, "checkgrid"};  // newest check first
    Button closebtn{*this, "closebtn", "Close"};  // first: the default button
    Button pagebtn{*this, "pagebtn", "Received Page..."};
    Button csvbtn{*this, "csvbtn", "Export CSV..."};
    Button pngbtn{*this, "pngbtn", "Save Chart as PNG..."};

    // Chooses the site and phrase, when the history has checks of them.
    void choose(const std::string& site, const std::string& phrase);

    void sitecbChange();
    void phrasecbChange();
    void checkgridSelect();
    void pagebtnClick();
    void csvbtnClick();
    void pngbtnClick();
    // Asks where to save (title, filter, default extension, file name) and
    // writes there; a failure is shown.
    void saveAs(const char* title, const char* filter, const char* ext, const char* name,
                const std::function<void(const std::string&)>& write);
    void closebtnClick();

    // Writes the chart as a PNG picture to the file (throws AppError); set
    // by the gui, which draws the chart. Without it the chart is not saved.
    std::function<void(const HistoryChart& chart, const std::string& file)> saveChartPng;

    // The checks shown, oldest first.
    const std::vector<CheckRow>& shownChecks() const { return rows_; }

private:
    // Each action of the window reads the database; a failure is shown.
    template <class Action>
    void reading(Action&& action);
    void fillPhrases();
    void load();
    // The recorded row of a cell of the table; null for a cell without one.
    const CheckRow* rowAt(int row, int col) const;

    HistoryDb& db_;
    std::vector<SeriesKey> series_;
    std::vector<CheckRow> rows_;
    // Per table row (newest first), the engine rows of its check by column.
    std::vector<std::vector<const CheckRow*>> cells_;
    std::vector<std::string> engines_;  // the engine of each column after the first two
};

// The page an engine sent back, to read.
class ReceivedPageForm : public Form {
public:
    ReceivedPageForm(Ui& ui, const std::string& caption, const std::string& page);
    Memo pagememo{*this, "pagememo"};
};

}  // namespace halvex
