// Windows shown modally through the gui's Ui: the profile dialogs (laid out
// generically), the about window and the first-use window, driven by the
// keyboard and the mouse as a person would.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "app/about_form.h"
#include "app/main_form.h"
#include "binder.h"
#include "form_view.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "qt_ui.h"
#include "settings/settings_store.h"

using namespace halvex;

namespace {

// Works on the real main window with QtUi, so dialogs come up as real modal widgets; each test
// queues its handling with whenModal before the press that opens the window.
class DialogsTest : public test::MainWindowFixture<QtUi> {
protected:
    // Clicks a main-window button found by its object name; a click that opens a modal window
    // returns only after that window closes, which is why the whenModal callback is queued first.
    void press(const char* button) {
        auto* b = window->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(DialogsTest, SaveDialogTakesANameAndEnterSaves) {
    form.site.url2.setText("www.example.com");
    QString title, text;
    test::whenModal([&](QWidget* dlg) {
        title = dlg->windowTitle();
        // If the label is missing, text stays empty and the expectation below fails instead of
        // crashing.
        if (auto* l = dlg->findChild<QLabel*>("textlabel")) text = l->text();
        auto* box = dlg->findChild<SimpleComboWidget*>("namebox");
        ASSERT_NE(box, nullptr);
        // The save dialog shows only the name box; its URL list stays hidden.
        EXPECT_TRUE(dlg->findChild<QWidget*>("urllist")->isHidden());
        box->edit()->setFocus();
        QTest::keyClicks(box->edit(), "My Site");
        // Return in the edit both saves and closes, as the empty active modal widget after the
        // press shows.
        QTest::keyClick(box->edit(), Qt::Key_Return);
    });
    press("savedbb");
    EXPECT_EQ(title, "Save Site Profile");
    EXPECT_EQ(text, "Enter a name for this site profile");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The name and its URL go to two separate files, each entry ending in CRLF, and the URL gains
    // its scheme prefix.
    EXPECT_EQ(base.read("sites/hvxplist.hvx"), "My Site\r\n");
    EXPECT_EQ(base.read("sites/hvxurls.hvx"), "http://www.example.com\r\n");
}

TEST_F(DialogsTest, LoadDialogPicksDeletesAndEscapeCancels) {
    // Each profile is saved in turn through the OK button, so the name list holds both in save
    // order.
    for (const char* name : {"First", "Second"}) {
        form.site.url2.setText(std::string(name) + ".example");
        test::whenModal([name](QWidget* dlg) {
            auto* box = dlg->findChild<SimpleComboWidget*>("namebox");
            QTest::keyClicks(box->edit(), name);
            QTest::mouseClick(dlg->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
        });
        press("savedbb");
    }
    ASSERT_EQ(base.read("sites/hvxplist.hvx"), "First\r\nSecond\r\n");

    // Picking a name in the list puts it into the box; Delete removes it and
    // leaves the window open; Escape then closes it.
    bool stillOpenAfterDelete = false;
    QStringList namesLeft;
    test::whenModal([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Load Site Profile");
        auto* box = dlg->findChild<SimpleComboWidget*>("namebox");
        QListWidget* list = box->list();
        ASSERT_EQ(list->count(), 2);
        // Clicking the first item copies its name into the edit.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(box->edit()->text(), "First");
        QTest::mouseClick(dlg->findChild<QPushButton*>("deletebtn"), Qt::LeftButton);
        stillOpenAfterDelete = dlg->isVisible();
        // Gathered while the window is still open, after the delete.
        for (int i = 0; i < list->count(); ++i) namesLeft << list->item(i)->text();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    press("loaddbb");
    EXPECT_TRUE(stillOpenAfterDelete);
    EXPECT_EQ(namesLeft, QStringList({"Second"}));
    // Delete writes the file at once: Escape cancels the window afterwards, yet the first name
    // stays gone.
    EXPECT_EQ(base.read("sites/hvxplist.hvx"), "Second\r\n");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A double click in the list loads that profile and closes the window.
    form.cleardbbClick();
    test::whenModal([](QWidget* dlg) {
        QListWidget* list = dlg->findChild<SimpleComboWidget*>("namebox")->list();
        QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // If the double click left the window up, the failure is recorded and the window closed by
        // hand so that press returns instead of hanging.
        if (dlg->isVisible()) {
            ADD_FAILURE() << "a double click left the window open";
            dlg->close();
        }
    });
    press("loaddbb");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form.site.url2.text(), "Second.example");
    EXPECT_EQ(form.site.url.text(), "http://Second.example");
}

TEST_F(DialogsTest, EngineListLoadDialogIgnoresADoubleClickAndOkLoads) {
    // The list file names the saved engine lists, and each name has a file of its own holding its
    // engines one per line.
    base.write("sites/englist.hvx", "Mine\r\n");
    base.write("sites/Mine.hvx", "Excite\r\nLycos\r\n");
    bool openAfterDoubleClick = false;
    std::vector<std::string> selectedAfterDoubleClick;
    test::whenModal([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Load Engine List");
        auto* box = dlg->findChild<SimpleComboWidget*>("namebox");
        QListWidget* list = box->list();
        ASSERT_EQ(list->count(), 1);
        QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        openAfterDoubleClick = dlg->isVisible();
        // Read inside the callback, while the window is still open, to show that the double click
        // loaded nothing.
        selectedAfterDoubleClick = form.engines.ListBox2.items();
        EXPECT_EQ(box->edit()->text(), "Mine");  // the double click picked the name
        QTest::mouseClick(dlg->findChild<QPushButton*>("okbtn"), Qt::LeftButton);
    });
    press("FlatButton3");
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_TRUE(selectedAfterDoubleClick.empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Only OK loads the list, filling it in file order.
    EXPECT_EQ(form.engines.ListBox2.items(), (std::vector<std::string>{"Excite", "Lycos"}));
}

TEST_F(DialogsTest, RemoveWithoutASelectionAsksUnderItsOwnTitle) {
    window->findChild<QTabWidget*>()->setCurrentIndex(2);
    QString title, text;
    test::whenModal([&](QWidget* box) {
        title = box->windowTitle();
        // The cast guards against a modal window that is not a message box, leaving text empty.
        if (auto* mb = qobject_cast<QMessageBox*>(box)) text = mb->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    press("removebtn");
    EXPECT_EQ(title, "Attention!");
    EXPECT_EQ(text, "You must first select an entry.");
}

TEST_F(DialogsTest, ErrorLogViewerAlignsItsLinesAndShowsJunkAsQuestionMarks) {
    base.write("error.log", "Halvex Error Log...\r\nError   : 151: 200 \xff\xfe ok \xc3\xa9 Site Name: X\r\nURL     : http://x/\r\n");
    const QString cwd = QDir::currentPath();
    // The working folder changes only around the click and is restored at once, so the viewer has
    // to read the log during the click itself and later tests keep their folder.
    QDir::setCurrent(base.dir.path());  // the log is opened by its bare name
    form.options.viewlogbtn.click();
    QDir::setCurrent(cwd);
    auto* viewer = window->findChild<FormView*>("Tlogview");
    ASSERT_NE(viewer, nullptr);
    auto* list = viewer->findChild<QListWidget*>("ListBox1");
    ASSERT_NE(list, nullptr);
    // Three lines (header, error, URL) with their CRLF ends removed.
    ASSERT_EQ(list->count(), 3);
    // Each unreadable byte becomes one question mark, and the rest of the line is kept as written.
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("Error   : 151: 200 ?? ok \xc3\xa9 Site Name: X"));
    // Every character as wide as the next, so the blanks line the labels up.
    const QFontMetrics metrics(list->font());
    EXPECT_EQ(metrics.horizontalAdvance("i"), metrics.horizontalAdvance("W"));
    EXPECT_EQ(metrics.horizontalAdvance(" "), metrics.horizontalAdvance(":"));
    viewer->close();
}

TEST_F(DialogsTest, AListShowsTheKeyboardFocusByItsFrame) {
    window->findChild<QTabWidget*>()->setCurrentIndex(2);
    auto* list = window->findChild<QListWidget*>("successlist");  // empty: no item can show it
    ASSERT_NE(list, nullptr);
    // Sampled at the left edge, mid-height, where a focus frame would show on an empty list.
    const QPoint leftEdge(0, list->height() / 2);
    // grab paints the widget off screen, so pixel checks work on the offscreen platform.
    const QColor before = list->grab().toImage().pixelColor(leftEdge);
    list->setFocus(Qt::TabFocusReason);
    // Focus arrives through the event loop, so the test polls for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    const QColor after = list->grab().toImage().pixelColor(leftEdge);
    // Focused, the edge takes the palette's highlight colour, and the second check shows it was
    // not that colour before.
    EXPECT_EQ(after, list->palette().color(QPalette::Highlight));
    EXPECT_NE(before, after);
}

TEST_F(DialogsTest, AboutWindowsDebugSwitchAnswersOnlyItsAccelerator) {
    // Closed with Escape: the viewer stays off.
    test::whenModal([](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    window->findChild<QAction*>("About1")->trigger();
    EXPECT_FALSE(form.responseViewerOn);

    QString title;
    // Minus one in each dimension marks a size not yet read.
    QSize debugSize(-1, -1);
    test::whenModal([&](QWidget* dlg) {
        title = dlg->windowTitle();
        auto* debug = dlg->findChild<QPushButton*>("debugb");
        ASSERT_NE(debug, nullptr);
        debugSize = debug->size();
        EXPECT_EQ(debug->text(), "&Debug");
        // Both calls make the dialog the active window so that Alt+D reaches it as a shortcut.
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg);
        // Alt+D matches the ampersand mnemonic in the button text.
        QTest::keyClick(dlg, Qt::Key_D, Qt::AltModifier);
        // A button pressed by its accelerator shows itself pressed for a moment.
        auto& about = dynamic_cast<AboutForm&>(static_cast<FormView*>(dlg)->form());
        // The pressed state shows some time after the key, so it is polled for up to five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return about.debugPressed(); }, 5000));
        EXPECT_TRUE(dlg->isVisible());  // the switch does not close the window
        // Return goes to the focus widget when there is one, else to the dialog, and closes it.
        QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_Return);
    });
    window->findChild<QAction*>("About1")->trigger();
    EXPECT_EQ(title, "About Halvex");
    // The debug button has no area, so its accelerator is the only way to reach it.
    EXPECT_EQ(debugSize, QSize(0, 0));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The viewer flag was still off after the Escape run and is turned on only by the switch.
    EXPECT_TRUE(form.responseViewerOn);
}

TEST_F(DialogsTest, ResponseViewerShowsEachAnswerAndOutlivesItsCloseBox) {
    test::whenModal([](QWidget* dlg) {
        // The same switch as above, then the title bar's close; the viewer should exist once the
        // about window is gone.
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(dlg, Qt::Key_D, Qt::AltModifier);
        auto& about = dynamic_cast<AboutForm&>(static_cast<FormView*>(dlg)->form());
        EXPECT_TRUE(QTest::qWaitFor([&] { return about.debugPressed(); }, 5000));
        dlg->close();
    });
    window->findChild<QAction*>("About1")->trigger();
    ASSERT_NE(form.responseViewer(), nullptr);

    // Modeless, beside the main window: the answer's text above, the page below.
    auto* viewer = window->findChild<FormView*>("Tdebugfrm");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->windowTitle(), "HTTP Responses");
    auto* split = viewer->findChild<QSplitter*>();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->orientation(), Qt::Vertical);
    auto* memo = qobject_cast<QPlainTextEdit*>(split->widget(0));
    auto* page = qobject_cast<QTextBrowser*>(split->widget(1));
    ASSERT_TRUE(memo && page);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_GT(viewer->height(), 300);

    // One answer arrives: the caption names the engine, the text gathers in
    // the memo, and at its end the page shows what was saved to temp.htm.
    auto answer = [&](const char* html) {
        // One transfer in order: start, the status line (alone in the memo at first), the body,
        // then end.
        form.HTTP1.OnStartTransfer();
        form.HTTP1.OnTransfer(0, "HTTP/1.0 200 OK");
        EXPECT_EQ(memo->toPlainText(), "HTTP/1.0 200 OK");
        form.HTTP1.OnTransfer(0, html);
        form.HTTP1.OnEndTransfer();
    };
    form.submit.currentenginel.setCaption("Alpha");
    answer("<p>Thanks from Alpha</p>");
    EXPECT_EQ(viewer->windowTitle(), "Alpha");
    EXPECT_TRUE(base.exists("temp.htm"));
    EXPECT_TRUE(page->toPlainText().contains("Thanks from Alpha"));
    // At the end of a transfer the memo is emptied, once the page has been shown.
    EXPECT_TRUE(memo->toPlainText().isEmpty());

    // Its close box hides it; it keeps showing the answers of the session.
    viewer->close();
    // Deferred deletes are flushed so that a deleteLater on close would already have taken effect;
    // finding the same widget afterwards shows it was only hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->findChild<FormView*>("Tdebugfrm"), viewer);
    EXPECT_FALSE(viewer->isVisible());
    // The hidden viewer still takes each new answer.
    answer("<p>Thanks from Beta</p>");
    EXPECT_TRUE(page->toPlainText().contains("Thanks from Beta"));
}

TEST_F(DialogsTest, FirstUseWindowSendsNothingWhenLeft) {
    FirstUseForm welcome(ui);
    int sent = 0;
    // Counts calls in place of sending and returns an empty string, so the test sees whether a
    // sign-up went out.
    welcome.sendSignUp = [&](const std::string&) {
        ++sent;
        return std::string();
    };
    test::whenModal([](QWidget* dlg) {
        auto* name = dlg->findChild<QLineEdit*>("username");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, "Pat");
        QTest::mouseClick(dlg->findChild<QPushButton*>("laterbtn"), Qt::LeftButton);
    });
    // Leaving with Later gives Cancel, and the name typed so far stays in the control.
    EXPECT_EQ(ui.showModal(welcome), ModalResult::Cancel);
    EXPECT_EQ(welcome.username.text(), "Pat");

    // The title bar's close button cancels as well.
    test::whenModal([](QWidget* dlg) { dlg->close(); });
    // The close box also gives Cancel, and still nothing is sent.
    EXPECT_EQ(ui.showModal(welcome), ModalResult::Cancel);

    // Register, the default button, answers to Enter and sends the sign-up.
    test::whenModal([](QWidget* dlg) {
        auto* mail = dlg->findChild<QLineEdit*>("useremail");
        QTest::keyClicks(mail, "pat@example.org");
        // The thank-you message box comes up next.
        test::whenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        // The inner callback for the thank-you box was queued before this Return, because Return
        // blocks until that box closes.
        QTest::keyClick(mail, Qt::Key_Return);
    });
    EXPECT_EQ(ui.showModal(welcome), ModalResult::Ok);
    // Only the Register run sent anything: one call in all.
    EXPECT_EQ(sent, 1);
}

TEST(QtUiTest, MessageBoxEscapeAnswersTheSafeChoice) {
    QtUi ui;
    QString title, text;
    test::whenModal([&](QWidget* box) {
        title = box->windowTitle();
        if (auto* mb = qobject_cast<QMessageBox*>(box)) text = mb->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // For a Yes/No box Escape answers No; the title is the program's own.
    EXPECT_EQ(ui.messageBox("Delete it?", MsgButtons::YesNo), ModalResult::No);
    EXPECT_EQ(title, "Halvex");
    EXPECT_EQ(text, "Delete it?");
    test::whenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    // For an OK/Cancel box Return answers OK.
    EXPECT_EQ(ui.messageBox("Go on?", MsgButtons::OkCancel), ModalResult::Ok);
}

TEST(QtUiTest, FileDialogFiltersTakeBothCases) {
    // A filter string alternates descriptions and patterns separated by bars, and each pair
    // becomes one Qt filter; a pattern with capitals gains a lower-case twin, so *.WAV also
    // matches *.wav, while *.txt and *.* stay single.
    EXPECT_EQ(QtUi::nameFilters("WAV files|*.WAV"), QStringList({"WAV files (*.WAV *.wav)"}));
    EXPECT_EQ(QtUi::nameFilters("Text|*.txt|All|*.*"), QStringList({"Text (*.txt)", "All (*.*)"}));
}

}  // namespace
