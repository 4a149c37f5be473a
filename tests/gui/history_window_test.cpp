// The History window on the screen (Qt offscreen): opened from the Ranking
// tab's button on the site and phrase of the tab, its chart with one line per
// engine, its table of checks, the page of a blocked result, and its
// pictures and CSV files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "app/main_form.h"
#include "form_view.h"
#include "forms/scripted_ui.h"
#include "gui_test_support.h"
#include "history/history_db.h"
#include "history/history_form.h"

using namespace halvex;

namespace {

class HistoryWindowTest : public test::MainWindowFixture<ScriptedUi> {
protected:
    HistoryWindowTest() {
        HistoryDb db(form.historyFile());
        auto check = [&](std::int64_t time, const std::string& site, const std::string& phrase,
                         std::vector<EngineResult> results) {
            const std::int64_t id = db.addCheck({time, site, phrase, 50});
            for (const EngineResult& r : results) db.addEngineResult(id, r);
        };
        check(1772000000, "mysite.example", "web+tools",
              {{"is", 9, 1, RankOutcome::Found, "", ""}, {"av", 0, 5, RankOutcome::NotFound, "", ""},
               {"shop.hvx", 3, 1, RankOutcome::Found, "", ""}});
        check(1772086400, "mysite.example", "web+tools",
              {{"is", 4, 1, RankOutcome::Found, "", ""},
               {"av", 0, 5, RankOutcome::Blocked, "", "<html><body>Are you a robot?</body></html>"},
               {"shop.hvx", 2, 1, RankOutcome::Found, "", ""}});
        check(1772086500, "other.example", "tools", {{"yh", 0, 1, RankOutcome::NotFound, "", ""}});
    }
};

int lineSeries(QChartView* view) {
    int n = 0;
    for (QAbstractSeries* s : view->chart()->series())
        if (qobject_cast<QLineSeries*>(s)) ++n;
    return n;
}

}  // namespace

TEST_F(HistoryWindowTest, ShowsTheTabsSiteAndPhraseOnAChartAndInATable) {
    form.ranking.sitetorankedit.setText("MySite.example");
    form.ranking.keyphraseedit.setText("web tools");
    const std::string png = base.base() + "chart.png";
    const std::string csv = base.base() + "checks.csv";
    bool shown = false;
    ui.dialogScripts["historyform"] = [&](Form& f) {
        shown = true;
        auto& h = static_cast<HistoryForm&>(f);
        FormView view(h);
        view.show();
        auto* site = view.findChild<QComboBox*>("sitecb");
        auto* phrase = view.findChild<QComboBox*>("phrasecb");
        auto* chart = view.findChild<QChartView*>("chart");
        auto* table = view.findChild<QTableWidget*>("checkgrid");
        ASSERT_TRUE(site && phrase && chart && table);
        EXPECT_EQ(site->currentText(), "mysite.example");
        EXPECT_EQ(phrase->currentText(), "web+tools");

        // One line per engine; the newest check first in the table.
        EXPECT_EQ(lineSeries(chart), 3);
        ASSERT_EQ(table->rowCount(), 2);
        QStringList titles;
        for (int c = 0; c < table->columnCount(); ++c) titles << table->horizontalHeaderItem(c)->text();
        EXPECT_EQ(titles, QStringList({"Time", "Depth", "InfoSeek", "Alta Vista", "shop.hvx"}));
        EXPECT_EQ(table->item(0, 2)->text(), "4");
        EXPECT_EQ(table->item(0, 3)->text(), "blocked");
        EXPECT_EQ(table->item(1, 3)->text(), "not found");

        // The blocked result's page, by a double click on its cell.
        auto* page = view.findChild<QPushButton*>("pagebtn");
        table->setCurrentCell(1, 3);
        EXPECT_FALSE(page->isEnabled());
        table->setCurrentCell(0, 3);
        EXPECT_TRUE(page->isEnabled());
        std::string pageText;
        ui.dialogScripts["receivedpage"] = [&](Form& p) { pageText = static_cast<ReceivedPageForm&>(p).pagememo.text(); };
        emit table->cellActivated(0, 3);
        EXPECT_EQ(pageText, "<html><body>Are you a robot?</body></html>");

        // The picture is the chart at its size on the screen; the CSV has
        // every engine row of the series.
        ui.fileAnswers.push_back(png);
        QTest::mouseClick(view.findChild<QPushButton*>("pngbtn"), Qt::LeftButton);
        QImage picture(QString::fromStdString(png));
        EXPECT_EQ(picture.size(), chart->size());
        ui.fileAnswers.push_back(csv);
        QTest::mouseClick(view.findChild<QPushButton*>("csvbtn"), Qt::LeftButton);
        EXPECT_EQ(base.read("checks.csv").count("\r\n"), 7);  // the header and six rows

        // Another site: its phrase and its one engine.
        site->setFocus();
        QTest::keyClick(site, Qt::Key_Down);
        EXPECT_EQ(phrase->currentText(), "tools");
        EXPECT_EQ(lineSeries(chart), 1);
        EXPECT_EQ(table->rowCount(), 1);
        QTest::mouseClick(view.findChild<QPushButton*>("closebtn"), Qt::LeftButton);
        EXPECT_EQ(h.modalResult(), ModalResult::Ok);
    };
    window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(5);
    auto* button = window->findChild<QPushButton*>("historybtn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "History...");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
}
