// Submission runs on the real main window against the local engine
// simulator on 127.0.0.1: the Submit tab's buttons pressed with the mouse,
// the message boxes answered as they come up, and what the window shows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/main_form.h"
#include "display_widgets.h"
#include "engine_sim/engine_simulator.h"
#include "form_view.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "qt_pump.h"
#include "qt_ui.h"
#include "settings/settings_store.h"

using namespace halvex;
using halvex::sim::EngineSimulator;

namespace {

QStringList texts(QListWidget* l) {
    QStringList r;
    for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
    return r;
}

class SubmitTabTest : public ::testing::Test {
protected:
    SubmitTabTest() : settings(base.settingsPath()) {
        sim.start();
        EventPump::install(&pump);
        // The error log is opened by its bare name: keep it in the base directory.
        oldCwd = QDir::currentPath();
        QDir::setCurrent(base.dir.path());
    }
    ~SubmitTabTest() override {
        window.reset();
        form.reset();
        EventPump::install(nullptr);
        QDir::setCurrent(oldCwd);
        sim.stop();
    }

    // An engine whose form posts to the simulator path.
    void engine(const std::string& name, const std::string& path) {
        base.write(QString::fromStdString("data/" + name + ".hvx"),
                   QByteArray::fromStdString("[Fields]\r\nURL=url\r\nTITLE=title\r\n[SITE]\r\nACTION=" + sim.baseUrl() + path +
                                             "\r\nMETHOD=POST\r\nURL=http://" + name + ".example/\r\n"));
        catalogue += name + "\r\n";
        base.write("data/sites.hvx", QByteArray::fromStdString(catalogue));
    }
    // Opens the window as the program does, with the time-out in seconds.
    void open(const char* timeout) {
        settings.setValue("FirstTime", "0");
        settings.setValue("HTTPTimeOut", timeout);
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
    void click(const char* button) {
        auto* b = widget<QPushButton>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The site's address typed on the Site Data tab, every engine selected
    // with "Select All Engines", which goes on to the Submit tab: entering it
    // lists the address as the site to submit.
    void prepareRun() {
        auto* url2 = widget<QLineEdit>("url2");
        url2->setFocus();
        QTest::keyClicks(url2, "www.mine.example");
        widget("title")->setFocus(Qt::TabFocusReason);
        click("Button2");
        EXPECT_EQ(widget<QTabWidget>("PageControl1")->currentIndex(), 2);
        EXPECT_EQ(texts(widget<QListWidget>("ListBox4")), QStringList({"http://www.mine.example"}));
    }
    // Whether the simulator has received a request for the path.
    bool received(const std::string& path) {
        for (const auto& r : sim.requests())
            if (r.target == path) return true;
        return false;
    }

    test::BaseDirFixture base;
    EngineSimulator sim;
    QtPump pump;
    QtUi ui;
    SettingsStore settings;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<MainWindow> window;
    std::string catalogue;
    QString oldCwd;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

TEST_F(SubmitTabTest, SubmitShowsTheOutcomesAndSkipWorksWhileARequestWaits) {
    engine("Alpha", "/ok/add");
    engine("Beta", "/found/add");
    engine("Gamma", "/notfound/add");
    engine("Delta", "/hang/add");
    engine("Omega", "/ok/last");
    open("60");
    prepareRun();
    EXPECT_EQ(widget<LedNumberWidget>("ledn1")->value(), 5);

    // While Delta's request hangs, the window keeps painting (the status
    // blinks) and Skip is pressed with the mouse.
    test::ModalAnswerer answer;
    PaintCounter statusPaints(widget("statusl"));
    int paintsAtHang = -1;
    bool runButtonsWhileWaiting = false;
    answer.onLook = [&] {
        if (paintsAtHang < 0 && received("/hang/add")) {
            paintsAtHang = statusPaints.paints;
            runButtonsWhileWaiting = widget("skipbtn")->isEnabled() && widget("cancelbtn")->isEnabled() &&
                                     widget("pausebtn")->isEnabled() && !widget("submitbtn")->isEnabled() &&
                                     !widget("Button2")->isEnabled();
        } else if (paintsAtHang >= 0 && statusPaints.paints > paintsAtHang && form->run.running &&
                   form->submit.currentenginel.caption() == "Delta" && !form->run.skipRequested) {
            test::ModalAnswerer::press(widget<QPushButton>("skipbtn"));
            answer.onLook = nullptr;
        }
    };
    click("submitbtn");

    EXPECT_EQ(answer.messages, QStringList({"Make sure you have an internet connection established and then hit OK",
                                            "Submission Complete."}));
    EXPECT_TRUE(runButtonsWhileWaiting);
    EXPECT_TRUE(received("/ok/last"));  // the run went on after the skip
    EXPECT_EQ(texts(widget<QListWidget>("successlist")), QStringList({"Alpha", "Beta", "Omega"}));
    EXPECT_EQ(texts(widget<QListWidget>("failedlist")), QStringList({"Skipped: Delta", "Gamma"}));
    for (const char* led : {"ledn2", "ledn4"}) EXPECT_EQ(widget<LedNumberWidget>(led)->value(), 3) << led;
    for (const char* led : {"ledn3", "ledn5"}) EXPECT_EQ(widget<LedNumberWidget>(led)->value(), 2) << led;
    EXPECT_EQ(widget<LedNumberWidget>("ledn6")->value(), 5);
    EXPECT_EQ(widget<LedNumberWidget>("ledn7")->value(), 0);
    EXPECT_EQ(widget<QLabel>("statusl")->text(), "Complete");
    EXPECT_EQ(widget<QLabel>("currentenginel")->text(), QString(50, '.'));
    EXPECT_FALSE(widget<LampWidget>("Led")->showsLight());
    EXPECT_EQ(widget<LampWidget>("Led")->faceColor(), QColor(0, 68, 0));
    // Idle again: a new run and the reports may start, the run's own buttons wait.
    EXPECT_TRUE(widget("submitbtn")->isEnabled());
    EXPECT_TRUE(widget("textbtn")->isEnabled());
    EXPECT_FALSE(widget("skipbtn")->isEnabled());
    EXPECT_FALSE(widget("pausebtn")->isEnabled());
}

TEST_F(SubmitTabTest, PauseWindowKeepsTheTimeOutRunningAndItsCloseBoxResumes) {
    engine("Sleepy", "/hang/add");
    engine("Quick", "/ok/add");
    open("1");
    prepareRun();

    test::ModalAnswerer answer;
    bool pressed = false;
    QString title, text, statusWhilePaused;
    QColor lampWhilePaused;
    answer.onLook = [&] {
        if (!pressed && received("/hang/add") && form->submit.statusl.caption() == "Attempting to Post Site") {
            pressed = true;
            test::ModalAnswerer::press(widget<QPushButton>("pausebtn"));
        }
    };
    answer.onWindow = [&](QWidget* dlg) {
        auto* view = qobject_cast<FormView*>(dlg);
        if (!view || view->form().name() != "TPause") return;
        if (title.isEmpty()) {
            title = dlg->windowTitle();
            if (auto* l = dlg->findChild<QLabel*>("message")) text = l->text();
            statusWhilePaused = widget<QLabel>("statusl")->text();
            lampWhilePaused = widget<LampWidget>("Led")->color();
        }
        // The time-out fires behind the pause window; then its close box resumes.
        if (form->run.timedOut) dlg->close();
    };
    click("submitbtn");

    EXPECT_EQ(title, "Halvex Paused");
    EXPECT_EQ(text, "The current submission run is paused.  Press 'Resume' to continue.");
    EXPECT_EQ(statusWhilePaused, "Paused");
    EXPECT_EQ(lampWhilePaused, QColor(255, 128, 64));
    EXPECT_EQ(texts(widget<QListWidget>("failedlist")), QStringList({"Timed Out: Sleepy"}));
    EXPECT_EQ(texts(widget<QListWidget>("successlist")), QStringList({"Quick"}));
    ASSERT_FALSE(answer.messages.isEmpty());
    EXPECT_EQ(answer.messages.back(), "Submission Complete.");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SubmitTabTest, CancelDuringARequestEndsTheRunWithoutCompletion) {
    engine("First", "/ok/add");
    engine("Stuck", "/hang/add");
    engine("Zulu", "/ok/never");  // after Stuck: the engines go in sorted order
    open("60");
    prepareRun();

    test::ModalAnswerer answer;
    answer.onLook = [&] {
        if (received("/hang/add") && form->submit.statusl.caption() == "Attempting to Post Site") {
            test::ModalAnswerer::press(widget<QPushButton>("cancelbtn"));
            answer.onLook = nullptr;
        }
    };
    click("submitbtn");

    EXPECT_EQ(answer.messages, QStringList({"Make sure you have an internet connection established and then hit OK",
                                            "Current submission run is being cancelled.  This may take a moment."}));
    EXPECT_FALSE(received("/ok/never"));
    EXPECT_EQ(widget<QLabel>("statusl")->text(), "Cancelled");
    EXPECT_EQ(texts(widget<QListWidget>("successlist")), QStringList({"First"}));
    EXPECT_TRUE(texts(widget<QListWidget>("failedlist")).isEmpty());
    EXPECT_TRUE(widget("submitbtn")->isEnabled());
    EXPECT_FALSE(widget("cancelbtn")->isEnabled());
    EXPECT_FALSE(widget<LampWidget>("Led")->showsLight());
}

}  // namespace
