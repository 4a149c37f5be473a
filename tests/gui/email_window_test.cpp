// The e-mail report window on the real main window: opened with "E-Mail",
// driven with the mouse and the keyboard, sending through a scripted SMTP
// server on 127.0.0.1 while the window stays live.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/main_form.h"
#include "core/mail/smtp_test_server.h"
#include "form_view.h"
#include "gui_test_support.h"
#include "qt_pump.h"
#include "qt_ui.h"

using namespace halvex;

namespace {

class EmailWindowTest : public test::MainWindowFixture<QtUi> {
protected:
    EmailWindowTest() { EventPump::install(&pump); }
    ~EmailWindowTest() override { EventPump::install(nullptr); }
    QtPump pump;
};

}  // namespace

TEST_F(EmailWindowTest, SendsTheReportTypedIntoTheWindow) {
    test::SmtpScriptServer server;
    form.options.smtpserv.setText(server.server());
    form.options.fromaddr.setText("reports@example.com");
    form.options.goldname.setText("Acme");
    form.submit.emailbtn.setEnabled(true);  // as after a run

    test::ModalAnswerer answer;
    QString title, firstReportLine, statusAfterRefusal;
    int step = 0;
    answer.onWindow = [&](QWidget* dlg) {
        auto* view = qobject_cast<FormView*>(dlg);
        if (!view || view->form().name() != "Temailreport") return;
        auto* to = dlg->findChild<QLineEdit*>("mailto");
        auto* send = dlg->findChild<QPushButton*>("BitBtn1");
        ASSERT_NE(to, nullptr);
        ASSERT_NE(send, nullptr);
        if (step == 0) {
            step = 1;
            title = dlg->windowTitle();
            auto* body = dlg->findChild<QPlainTextEdit*>("body");
            ASSERT_NE(body, nullptr);
            firstReportLine = body->toPlainText().split('\n').value(2);
            EXPECT_TRUE(send->isDefault());
            // Send without a recipient: a message, and the window stays.
            test::ModalAnswerer::press(send);
        } else if (step == 1 && answer.messages.size() == 1) {
            step = 2;
            statusAfterRefusal = dlg->isVisible() ? "open" : "closed";
            to->setFocus();
            QTest::keyClicks(to, "owner@example.org");
            // Enter presses the default button, "Send".
            QTimer::singleShot(0, to, [to] { QTest::keyClick(to, Qt::Key_Return); });
        }
    };
    QTest::mouseClick(window->findChild<QPushButton*>("emailbtn"), Qt::LeftButton);

    EXPECT_EQ(title, "Halvex E-Mail Report");
    EXPECT_EQ(firstReportLine, "Acme Site Submission Report");
    EXPECT_EQ(statusAfterRefusal, "open");
    EXPECT_EQ(answer.messages, QStringList({"You must specify an E-Mail Address to mail this report to."}));
    EXPECT_EQ(step, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // closed after the send
    EXPECT_EQ(server.commands().at(2), "RCPT TO:<owner@example.org>");
    EXPECT_NE(server.message().find("\r\nAcme Site Submission Report\r\n"), std::string::npos);
}
