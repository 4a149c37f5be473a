// The Import and AutoRun window on the real main window: opened from the
// File menu beside the main window, and gone without a trace after the run
// it starts has closed it from under its own button.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTest>

#include "app/main_form.h"
#include "form_view.h"
#include "gui_test_support.h"
#include "qt_pump.h"
#include "qt_ui.h"
#include "submit/autobatch_form.h"

using namespace halvex;

namespace {

class AutoBatchWindowTest : public test::MainWindowFixture<QtUi> {
protected:
    AutoBatchWindowTest() { EventPump::install(&pump); }
    ~AutoBatchWindowTest() override {
        window.reset();
        EventPump::install(nullptr);
    }
    FormView* openWindow() {
        window->findChild<QAction*>("ImportandAutoRun1")->trigger();
        return window->findChild<FormView*>("Tautobatch");
    }
    QtPump pump;
};

}  // namespace

TEST_F(AutoBatchWindowTest, OpensBesideTheMainWindowAndTheRunItStartsClosesIt) {
    base.write("batch/one.hvx", "[Halvex Profile]\r\nPROFILE=One\r\nFORWARD=http://\r\nURL=one.example\r\n");
    base.write("batch/two.hvx", "[Halvex Profile]\r\nPROFILE=Two\r\nFORWARD=http://\r\nURL=two.example\r\n");
    QPointer<FormView> view = openWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isModal());
    EXPECT_EQ(view->windowTitle(), "Import and AutoRun");
    auto* files = view->findChild<QListWidget*>("files");
    ASSERT_EQ(files->count(), 2);
    EXPECT_TRUE(view->findChild<QRadioButton*>("majorengines")->isChecked());
    EXPECT_EQ(files->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Both files chosen with the mouse and the keyboard.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
    QTest::mouseClick(files->viewport(), Qt::LeftButton, Qt::ShiftModifier, files->visualItemRect(files->item(1)).center());
    ASSERT_EQ(form.autoBatchWindow()->files.selCount(), 2);

    // The run starts at once and ends early: the major engines have no data.
    // The press comes through the event loop, as a person's does; when it
    // returns, the window is off the screen but not yet deleted.
    test::ModalAnswerer answerer;
    auto* submit = view->findChild<QPushButton*>("submitbtn");
    bool pressed = false, aliveAfterPress = false;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(submit, Qt::LeftButton);
        aliveAfterPress = !view.isNull() && !view->isVisible();
        pressed = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed && view.isNull(); }, 10000));
    EXPECT_TRUE(aliveAfterPress);
    EXPECT_EQ(answerer.messages, QStringList({"Make sure you have an internet connection established and then hit OK",
                                              "Data file for Alta Vista missing."}));
    EXPECT_EQ(form.submit.ListBox4.items(), (std::vector<std::string>{"http://one.example", "http://two.example"}));
    EXPECT_EQ(form.autoBatchWindow(), nullptr);

    // Its close box closes it for good too; the menu opens a new one.
    QPointer<FormView> next = openWindow();
    ASSERT_NE(next, nullptr);
    next->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(next.isNull());
    EXPECT_EQ(form.autoBatchWindow(), nullptr);
}
