// A rank check on the real main window against the local engine simulator:
// "Rank Site" pressed with the mouse, InfoSeek's error box answered as it
// comes up, and what the tab shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/main_form.h"
#include "display_widgets.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "qt_pump.h"
#include "qt_ui.h"
#include "settings/settings_store.h"

using namespace halvex;
using halvex::sim::Behaviour;
using halvex::sim::EngineSimulator;

namespace {

class RankingTabTest : public ::testing::Test {
protected:
    RankingTabTest() : settings(base.settingsPath()) {
        sim.start();
        EventPump::install(&pump);
    }
    // The window and form are destroyed before the pump is uninstalled and the simulator stopped,
    // so neither is torn down while they still exist.
    ~RankingTabTest() override {
        window.reset();
        form.reset();
        EventPump::install(nullptr);
        sim.stop();
    }
    void open() {
        std::string hosts = "[Rank]\r\n";
        for (const char* k : sim::kResultEngines) hosts += std::string(k) + "=127.0.0.1:" + std::to_string(sim.port()) + "\r\n";
        base.write("data/hosts.hvx", QByteArray::fromStdString(hosts));
        settings.setValue("FirstTime", "0");
        settings.setValue("HTTPTimeOut", "30");
        form = std::make_unique<MainForm>(ui, base.base(), settings);
        window = std::make_unique<MainWindow>(*form);
        form->FormCreate();
        form->FormShow();
        window->show();
        // The window is made active so that keyboard input and accelerators reach it.
        QApplication::setActiveWindow(window.get());
    }
    template <class W = QWidget>
    W* widget(const char* name) {
        auto* w = window->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Puts the site at a 1-based position in the engine's default list, so place("is", 7) replaces
    // element 6; the position must lie within that list.
    void place(const char* engine, int position) {
        auto list = sim::defaultResults(engine);
        list[static_cast<std::size_t>(position - 1)] = "http://www.mysite.example/";
        sim.setResults(engine, list);
    }

    test::BaseDirFixture base;
    EngineSimulator sim;
    QtPump pump;
    QtUi ui;
    SettingsStore settings;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<MainWindow> window;
};

TEST_F(RankingTabTest, RankSiteShowsEachEnginesPositionAndDebugShowsThePage) {
    place("is", 7);
    place("aol", 53);
    // An empty list gives yh no match at all, and one queued Error makes InfoSeek's first answer a
    // 500.
    sim.setResults("yh", {});
    sim.queueAnswers("is", {Behaviour::Error});
    open();
    widget<QTabWidget>("PageControl1")->setCurrentIndex(5);
    for (const char* off : {"avcb", "lycb", "excb", "hbcb", "wccb"}) {
        auto* box = widget<QCheckBox>(off);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));  // on the box
    }
    QTest::keyClicks(widget<QComboBox>("sitetorankedit")->lineEdit(), "mysite.example");
    QTest::keyClicks(widget<QLineEdit>("keyphraseedit"), "web tools");
    auto* depth = widget<QComboBox>("depthedit");
    // A depth of 100 lets the search reach aol's position 53.
    depth->setCurrentIndex(depth->findText("100"));
    // qWait(0) runs the pending events so the typed text and the depth reach the form before the
    // click.
    QTest::qWait(0);

    test::ModalAnswerer answer;
    bool buttonsWaited = false;
    // Runs as each modal box is looked at; while the check is running it records whether all three
    // run buttons are disabled.
    answer.onLook = [&] {
        if (form->rankcheck.running())
            buttonsWaited = !widget("rankbtn")->isEnabled() && !widget("ranktextbtn")->isEnabled() &&
                            !widget("rankemailbtn")->isEnabled();
    };
    QTest::mouseClick(widget<QPushButton>("rankbtn"), Qt::LeftButton);

    // The error box comes up once, yet InfoSeek still ends with position 7.
    EXPECT_EQ(answer.messages, QStringList({"Error   : 151: 500 Internal Server Error"}));
    EXPECT_TRUE(buttonsWaited);
    EXPECT_EQ(widget<QLineEdit>("keyphraseedit")->text(), "web+tools");
    EXPECT_EQ(widget<QCheckBox>("iscb")->text(), "Checked InfoSeek");
    EXPECT_EQ(widget<QCheckBox>("yhcb")->text(), "No Match - See Alta Vista");
    EXPECT_EQ(widget<QCheckBox>("aolcb")->text(), "Checked AOL Net Find");
    EXPECT_EQ(widget<QCheckBox>("avcb")->text(), "Check Alta Vista");  // not ticked: not checked
    // Positions are right-aligned in three places: 7 shows as "  7", 53 as " 53", and no match
    // shows three blanks.
    EXPECT_EQ(widget<LedNumberWidget>("isdigit")->digits(), "  7");
    EXPECT_EQ(widget<LedNumberWidget>("yhdigit")->digits(), "   ");
    EXPECT_EQ(widget<LedNumberWidget>("aoldigit")->digits(), " 53");
    for (const char* lamp : {"isled", "yhled", "aolled"}) EXPECT_FALSE(widget<LampWidget>(lamp)->lit()) << lamp;
    EXPECT_TRUE(widget("rankbtn")->isEnabled());
    EXPECT_TRUE(widget("rankhtmlbtn")->isEnabled());
    EXPECT_TRUE(widget("rankemailbtn")->isEnabled());

    // Alt+D reaches the button that has no size, and the page box shows the
    // last page fetched.
    auto* memo = widget<QPlainTextEdit>("rankmemo");
    EXPECT_FALSE(memo->isVisible());
    QApplication::setActiveWindow(window.get());  // the error box had it
    // Alt+D goes to the window, since the button it presses has no size to click on.
    QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
    // A button pressed by its accelerator shows itself pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return memo->isVisible(); }, 5000));
    EXPECT_TRUE(memo->toPlainText().contains("Result 53 of the search"));
}

}  // namespace

namespace {

// The engines of data/rank: their rows under the eight, ticked with the
// mouse, checked after them; and the "Rank Engines" window with its key
// typed unseen and "Test".
TEST_F(RankingTabTest, MoreEnginesAreRowsOfTheirOwnAndTheirWindowTestsAKey) {
    // Both engine files point at the simulator's own port, so the HTML and JSON pages come from
    // the same server.
    const std::string at = "http://127.0.0.1:" + std::to_string(sim.port());
    base.write("data/rank/web.hvx",
               QByteArray::fromStdString("[Engine]\r\nURL=" + at +
                                         "/html/search?q={phrase}&first={start}&n={size}\r\nPAGESIZE=10\r\n"
                                         "FORMAT=HTML\r\n[HTML]\r\nENTRY=<li class=\"result\">\r\nEND=\"\r\n"));
    // api.hvx asks for twenty results per page as JSON, takes links from url under /web/results,
    // and sends a key in a header.
    base.write("data/rank/api.hvx",
               QByteArray::fromStdString("[Engine]\r\nURL=" + at +
                                         "/api/v1/web/search?q={phrase}&count={size}&offset={page}\r\nPAGESIZE=20\r\n"
                                         "FORMAT=JSON\r\nKEY=yes\r\n[JSON]\r\nRESULTS=/web/results\r\nURLFIELD=url\r\n"
                                         "[Headers]\r\nX-Subscription-Token={key}\r\n"));
    place("html", 14);
    place("json", 3);
    open();
    widget<QTabWidget>("PageControl1")->setCurrentIndex(5);
    // All eight built-in engines are unticked, so only the two added rows are checked.
    for (int i = 0; i < kRankEngines; ++i) form->ranking.check(i).setChecked(false);
    // api sorts first: morecb1 is api, morecb2 is web.
    EXPECT_TRUE(widget("moreengines")->isVisible());
    EXPECT_EQ(widget<QCheckBox>("morecb1")->text(), "Check api");
    EXPECT_FALSE(widget<QCheckBox>("morecb2")->isChecked());
    for (const char* on : {"morecb1", "morecb2"}) {
        auto* box = widget<QCheckBox>(on);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    QTest::keyClicks(widget<QComboBox>("sitetorankedit")->lineEdit(), "mysite.example");
    QTest::keyClicks(widget<QLineEdit>("keyphraseedit"), "web tools");

    // Without its key the API is not asked at all.
    test::ModalAnswerer answer;
    QTest::mouseClick(widget<QPushButton>("rankbtn"), Qt::LeftButton);
    // With no key stored, api is marked unable and the status says where to enter one, while web
    // still ranks at 14.
    EXPECT_EQ(widget<QCheckBox>("morecb1")->text(), "Unable to rank - Try Later");
    EXPECT_EQ(widget<QLabel>("morestatus")->text(), "api needs an API key: enter it under \"Rank Engines...\".");
    EXPECT_EQ(widget<QCheckBox>("morecb2")->text(), "Checked web");
    EXPECT_EQ(widget<LedNumberWidget>("moredigit2")->digits(), " 14");

    // The key, typed into the window unseen; "Test" reads the first page.
    answer.onWindow = [&](QWidget* w) {
        if (w->objectName() != "Trankengines") return;
        // The handler clears itself first, so a window opened from inside this one is not handled
        // again.
        answer.onWindow = nullptr;
        auto* key = w->findChild<QLineEdit*>("keyedit");
        EXPECT_EQ(key->echoMode(), QLineEdit::Password);
        QTest::keyClicks(key, sim::kDefaultApiKey);
        QTest::mouseClick(w->findChild<QPushButton*>("savekeybtn"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>("testbtn"), Qt::LeftButton);
        // The count of 20 matches PAGESIZE in api.hvx.
        EXPECT_EQ(w->findChild<QLabel*>("testresult")->text(), "api: 20 results on the first page.");
        EXPECT_TRUE(key->text().isEmpty());
        QTest::mouseClick(w->findChild<QPushButton*>("closebtn"), Qt::LeftButton);
    };
    QTest::mouseClick(widget<QPushButton>("rankenginesbtn"), Qt::LeftButton);
    EXPECT_TRUE(answer.messages.isEmpty()) << answer.messages.join("|").toStdString();
    // Saving stores the key in the settings as RankKey.api.
    EXPECT_EQ(settings.value("RankKey.api"), std::optional<std::string>(sim::kDefaultApiKey));

    QTest::mouseClick(widget<QPushButton>("rankbtn"), Qt::LeftButton);
    EXPECT_EQ(widget<QCheckBox>("morecb1")->text(), "Checked api");
    // With the key stored, the second run reaches the API and finds the site at 3.
    EXPECT_EQ(widget<LedNumberWidget>("moredigit1")->digits(), "  3");
    EXPECT_TRUE(widget<QLabel>("morestatus")->text().isEmpty());
}

}  // namespace
