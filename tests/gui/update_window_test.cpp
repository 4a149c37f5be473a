// The update window on the screen: opened from the File menu, laid out with
// its hidden controls out of sight, a failed download shown while the
// window stays open, and the available engines counted again when it closes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "display_widgets.h"
#include "gui_test_support.h"
#include "qt_ui.h"

using namespace halvex;

namespace {

// A port of 127.0.0.1 nothing listens on.
int closedPort() {
    // Binds a socket to port 0 on the loopback address so the system picks a free port, reads that
    // port back and closes the socket without ever listening, so a connection to the port is
    // refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// The fixture supplies the base directory, the form and the window that the test uses, built on
// the Qt user interface.
class UpdateWindowTest : public test::MainWindowFixture<QtUi> {};

}  // namespace

TEST_F(UpdateWindowTest, AFailedDownloadKeepsTheWindowOpenAndClosingCountsTheEngines) {
    // Points the update host at the refused port, so the download started below fails.
    base.write("data/hosts.hvx", QByteArray("[Update]\r\nhost=127.0.0.1:") + QByteArray::number(closedPort()) + "\r\n");
    test::ModalAnswerer answerer;
    int step = 0;
    QString title, statusAfter, ledBefore;
    bool hiddenHidden = false, startShown = false;
    // Runs for each window that comes up. Step 0 checks the update window and presses Start
    // Update. Step 1 waits until a message has been answered, then reads the status label and
    // closes the window with Escape.
    answerer.onWindow = [&](QWidget* w) {
        if (step == 0) {
            step = 1;
            title = w->windowTitle();
            auto* start = w->findChild<QPushButton*>("Button1");
            startShown = start && start->isVisible() && start->text() == "Start Update";
            hiddenHidden = true;
            for (const char* name : {"tURL", "tDiskfile", "lTrack", "Button2"}) {
                auto* c = w->findChild<QWidget*>(name);
                hiddenHidden = hiddenHidden && c && !c->isVisible();
            }
            if (auto* led = w->findChild<LedNumberWidget*>("percent")) ledBefore = led->digits();
            if (start) test::ModalAnswerer::press(start);
        } else if (step == 1 && !answerer.messages.isEmpty()) {
            step = 2;
            statusAfter = w->findChild<QLabel*>("Label4")->text();
            QTest::keyClick(w, Qt::Key_Escape);
        }
    };
    // The checks below run after trigger returns, once the update window has closed.
    window->findChild<QAction*>("updatefiles")->trigger();

    EXPECT_EQ(title, "Update Data Files");
    EXPECT_TRUE(startShown);
    EXPECT_TRUE(hiddenHidden);
    // Three blanks: the percentage display is empty before any download.
    EXPECT_EQ(ledBefore, "   ");
    EXPECT_EQ(answerer.messages, QStringList{"10061: Interrupted."});
    EXPECT_EQ(statusAfter, "Logging in to Tolvane Server");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form.engines.label1.caption(), "3 Search Engines Available");
}
