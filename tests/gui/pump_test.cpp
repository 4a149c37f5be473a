// The event pump over the Qt event loop: descriptors, timers and posted
// calls, and a window that stays usable while a handler waits in the pump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "form_view.h"
#include "forms/control.h"
#include "forms/form.h"
#include "forms/scripted_ui.h"
#include "qt_pump.h"

using namespace halvex;

namespace {

class QtPumpTest : public ::testing::Test {
protected:
    QtPumpTest() {
        EXPECT_EQ(pipe(fds), 0);
        EventPump::install(&pump);
    }
    ~QtPumpTest() override {
        EventPump::install(nullptr);
        close(fds[0]);
        close(fds[1]);
    }
    QtPump pump;
    int fds[2] = {-1, -1};
};

TEST_F(QtPumpTest, WaitReturnsForAReadyDescriptorOrTheBound) {
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(pump.waitFds(&p, 1, 20), 0);
    EXPECT_EQ(p.revents, 0);

    // Data written from inside the wait (a posted call) ends it.
    pump.post([this] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
    int ready = 0;
    for (int round = 0; round < 100 && ready == 0; ++round) ready = pump.waitFds(&p, 1, 1000);
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(p.revents & POLLIN);

    // Already readable: no waiting at all, and it stays so until read.
    EXPECT_EQ(pump.waitFds(&p, 1, -1), 1);
    EXPECT_EQ(pump.waitFd(fds[0], POLLIN, -1) & POLLIN, POLLIN);
}

TEST_F(QtPumpTest, TimersFireInsideWaitsAndNeverReenterTheirHandler) {
    Timer t(1);
    int fired = 0, depth = 0, deepest = 0;
    t.onTimer = [&] {
        ++fired;
        ++depth;
        deepest = std::max(deepest, depth);
        // A handler that waits in the pump itself, as a request would.
        for (int i = 0; i < 3; ++i) pump.waitFds(nullptr, 0, 5);
        --depth;
    };
    t.setEnabled(true);
    for (int round = 0; round < 1000 && fired < 3; ++round) pump.waitFds(nullptr, 0, 50);
    t.setEnabled(false);
    EXPECT_GE(fired, 3);
    EXPECT_EQ(deepest, 1);

    int singles = 0;
    TimerId id = pump.startTimer(0, true, [&] { ++singles; });
    for (int round = 0; round < 10; ++round) pump.waitFds(nullptr, 0, 5);
    pump.stopTimer(id);  // already gone: harmless
    EXPECT_EQ(singles, 1);
}

// A window with a long action and a button that stops it.
class RunForm : public Form {
public:
    explicit RunForm(Ui& ui) : Form(ui, "Trun", "Run", 200, 100) {}
    Button startbtn{*this, "startbtn", "Start"};
    Button cancelbtn{*this, "cancelbtn", "Cancel"};
};

TEST_F(QtPumpTest, WindowStaysUsableWhileAHandlerWaitsInThePump) {
    ScriptedUi ui;
    RunForm form(ui);
    bool cancelled = false, finished = false;
    int rounds = 0;
    form.startbtn.onClick = [&] {
        form.startbtn.setEnabled(false);
        // Waits as the HTTP client does: round after round until told to stop.
        while (!cancelled && rounds < 10000) {
            pump.waitFds(nullptr, 0, 100);
            ++rounds;
        }
        form.startbtn.setEnabled(true);
        finished = true;
    };
    form.cancelbtn.onClick = [&] { cancelled = true; };
    FormView view(form);
    view.show();
    auto* start = view.findChild<QPushButton*>("startbtn");
    auto* cancel = view.findChild<QPushButton*>("cancelbtn");
    bool startDisabledMeanwhile = false;
    QTimer::singleShot(0, [&] {
        startDisabledMeanwhile = !start->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(startDisabledMeanwhile);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(finished);
    EXPECT_LT(rounds, 10000);
    EXPECT_TRUE(start->isEnabled());
}

}  // namespace
