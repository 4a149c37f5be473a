/*
 * Lays out the history window: two combo boxes for site and phrase, a chart and a result table in
 * a vertical splitter, a row of buttons, and any other control in a generic grid below. The chart
 * and the table are controls the binder has no widget for, so this file builds and binds them
 * itself with Binding, rebuilding each from its control whenever that control changes. The layout
 * also installs the form's saveChartPng callback, so exported pictures take the on-screen chart
 * size. A second function builds the alert options group of the options tab.
 */
#include "history_window.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChartView>

#include "app/main_form.h"
#include "binder.h"
#include "form_view.h"
#include "history/history_form.h"
#include "history_chart_view.h"

namespace halvex {

namespace {

QTableWidget* gridWidget(Grid& grid) {
    auto* table = new QTableWidget;
    table->setObjectName(qs(grid.name()));
    // The table is read-only, and a person's selection reaches the grid control as a single cell.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->verticalHeader()->setVisible(false);
    table->setAlternatingRowColors(true);
    table->setTabKeyNavigation(false);
    auto* follow = new Binding(table, grid, [table, &grid] {
        // Each change rebuilds the whole table from the grid's columns and rows; clear() drops the
        // old items first.
        table->clear();
        table->setColumnCount(static_cast<int>(grid.columns().size()));
        table->setRowCount(static_cast<int>(grid.rows().size()));
        QStringList titles;
        for (const std::string& c : grid.columns()) titles << qs(c);
        table->setHorizontalHeaderLabels(titles);
        for (int r = 0; r < table->rowCount(); ++r) {
            const auto& row = grid.rows()[static_cast<std::size_t>(r)];
            // A row shorter than the column count leaves its last cells empty; values beyond the
            // last column are dropped.
            for (int c = 0; c < table->columnCount() && c < static_cast<int>(row.size()); ++c) {
                auto* item = new QTableWidgetItem(qs(row[static_cast<std::size_t>(c)]));
                // The first column stays left-aligned and the others are centred.
                if (c >= 1) item->setTextAlignment(Qt::AlignCenter);
                table->setItem(r, c, item);
            }
        }
        table->resizeColumnsToContents();
        // A negative row means there is no selection to restore. setCurrentCell emits
        // currentCellChanged, which the handler below ignores because the binding is busy.
        if (grid.row() >= 0) table->setCurrentCell(grid.row(), grid.col());
        table->setEnabled(grid.enabled());
        table->setToolTip(qs(grid.hint()));
    });
    // Fills the table once now; later runs come from the control's notifications.
    follow->run();
    QObject::connect(table, &QTableWidget::currentCellChanged, table, [follow, &grid](int row, int col) {
        // Only a person's cell change reaches the grid; without the busy check, each rebuild would
        // feed its own selection back into select().
        if (!follow->busy()) grid.select(row, col);
    });
    return table;
}

QChartView* chartWidget(ChartBox& box) {
    auto* view = new QChartView;
    view->setObjectName(qs(box.name()));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 300);
    (new Binding(view, box, [view, &box] {
        QChart* old = view->chart();
        view->setChart(buildHistoryChart(box.chart()));
        // The view lets go of the chart it showed without deleting it.
        delete old;
    }))->run();
    return view;
}

}  // namespace

void layoutHistoryWindow(QDialog& dialog, ControlPlacer& p, HistoryForm& f) {
    auto* v = new QVBoxLayout(&dialog);

    auto* choice = new QHBoxLayout;
    auto* site = p.get<QComboBox>(f.sitecb);
    auto* phrase = p.get<QComboBox>(f.phrasecb);
    for (QComboBox* box : {site, phrase}) {
        // Both boxes size to 24 characters rather than to their longest entry, and with stretch 1
        // each they share the row's spare width equally.
        box->setMinimumContentsLength(24);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    qobject_cast<QLabel*>(p.widget(f.sitelabel))->setBuddy(site);
    qobject_cast<QLabel*>(p.widget(f.phraselabel))->setBuddy(phrase);
    choice->addWidget(p.widget(f.sitelabel));
    choice->addWidget(site, 1);
    choice->addSpacing(12);
    choice->addWidget(p.widget(f.phraselabel));
    choice->addWidget(phrase, 1);
    v->addLayout(choice);

    // Controls of the history's own kinds have no widget of the binder's.
    QChartView* chart = chartWidget(f.chart);
    QTableWidget* table = gridWidget(f.checkgrid);
    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(p.widget(f.checkslabel));
    lowerLayout->addWidget(table, 1);
    // With the splitter's children not collapsible, the table pane cannot be dragged below this
    // height.
    table->setMinimumHeight(140);
    auto* split = new QSplitter(Qt::Vertical, &dialog);
    split->setObjectName("historysplitter");
    split->addWidget(chart);
    split->addWidget(lower);
    // Extra height is shared 3:2 between chart and table: 250 extra pixels become 150 and 100.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);
    v->addWidget(split, 1);
    // A double click (or Enter) on a blocked or failed result shows its page.
    auto* pageButton = p.get<QPushButton>(f.pagebtn);
    QObject::connect(table, &QTableWidget::cellActivated, pageButton, [pageButton] {
        // Only an enabled page button is clicked, so activating a row for which the core left it
        // disabled does nothing.
        if (pageButton->isEnabled()) pageButton->click();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pageButton);
    buttons->addWidget(p.widget(f.csvbtn));
    buttons->addWidget(p.widget(f.pngbtn));
    // The stretch pushes Close to the right edge, apart from the three action buttons.
    buttons->addStretch(1);
    buttons->addWidget(p.widget(f.closebtn));
    v->addLayout(buttons);

    if (!p.unplaced().empty()) {
        auto* rest = new QGridLayout;
        p.layoutGeneric(rest, p.unplaced());
        v->addLayout(rest);
    }
    // The picture is the chart as the person sees it, at its size on the screen.
    QPointer<QChartView> shown(chart);
    // QPointer becomes null once the view is deleted, so a save after the window has closed uses
    // kChartWidth × kChartHeight; so does a view smaller than 200 × 150.
    f.saveChartPng = [shown](const HistoryChart& c, const std::string& file) {
        QSize size(kChartWidth, kChartHeight);
        if (shown && shown->width() >= 200 && shown->height() >= 150) size = shown->size();
        saveHistoryChartPng(c, file, size);
    };
    dialog.setMinimumSize(640, 520);
}

QGroupBox* buildAlertOptions(ControlPlacer& p, OptionsTab& o) {
    // The group box is recorded under the label, so the label gets no separate widget.
    QGroupBox* box = p.group(o.alertgroup);
    auto* g = new QGridLayout(box);
    g->setColumnStretch(1, 1);
    auto* places = p.get<QLineEdit>(o.alertplaces);
    // Just wide enough for five digits plus 16 pixels of margin.
    places->setMaximumWidth(places->fontMetrics().horizontalAdvance("00000") + 16);
    auto* row = new QHBoxLayout;
    row->addWidget(p.widget(o.alertplaceslabel));
    row->addWidget(places);
    row->addWidget(p.widget(o.alertplacesunit));
    row->addStretch(1);
    // The places row spans both columns, and its stretch keeps label, field and unit together at
    // the left.
    g->addLayout(row, 0, 0, 1, 2);
    g->addWidget(p.widget(o.alertaddrlabel), 1, 0);
    // Column 1 has the stretch, so the address field takes the spare width.
    g->addWidget(p.widget(o.alertaddr), 1, 1);
    qobject_cast<QLabel*>(p.widget(o.alertplaceslabel))->setBuddy(places);
    qobject_cast<QLabel*>(p.widget(o.alertaddrlabel))->setBuddy(p.widget(o.alertaddr));
    return box;
}

}  // namespace halvex
