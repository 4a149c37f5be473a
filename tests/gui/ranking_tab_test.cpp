// A rank check on the real main window against the local engine simulator:
// "Rank Site" pressed with the mouse, InfoSeek's error box answered as it
// comes up, and what the tab shows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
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
        QApplication::setActiveWindow(window.get());
    }
    template <class W = QWidget>
    W* widget(const char* name) {
        auto* w = window->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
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
    depth->setCurrentIndex(depth->findText("100"));
    QTest::qWait(0);

    test::ModalAnswerer answer;
    bool buttonsWaited = false;
    answer.onLook = [&] {
        if (form->rankcheck.running())
            buttonsWaited = !widget("rankbtn")->isEnabled() && !widget("ranktextbtn")->isEnabled() &&
                            !widget("rankemailbtn")->isEnabled();
    };
    QTest::mouseClick(widget<QPushButton>("rankbtn"), Qt::LeftButton);

    EXPECT_EQ(answer.messages, QStringList({"Error   : 151: 500 Internal Server Error"}));
    EXPECT_TRUE(buttonsWaited);
    EXPECT_EQ(widget<QLineEdit>("keyphraseedit")->text(), "web+tools");
    EXPECT_EQ(widget<QCheckBox>("iscb")->text(), "Checked InfoSeek");
    EXPECT_EQ(widget<QCheckBox>("yhcb")->text(), "No Match - See Alta Vista");
    EXPECT_EQ(widget<QCheckBox>("aolcb")->text(), "Checked AOL Net Find");
    EXPECT_EQ(widget<QCheckBox>("avcb")->text(), "Check Alta Vista");  // not ticked: not checked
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
    QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
    // A button pressed by its accelerator shows itself pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return memo->isVisible(); }, 5000));
    EXPECT_TRUE(memo->toPlainText().contains("Result 53 of the search"));
}

}  // namespace
