// The splash window of the program start, on Qt's offscreen platform: it
// stays up through the main window's start-up, whose messages come up above
// it, and at least its 1.8 seconds from its creation.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

#include "app/main_form.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "qt_ui.h"
#include "settings/settings_store.h"
#include "splash.h"

using namespace halvex;

namespace {

TEST(Splash, StaysUpThroughAStartUpMessageAndForItsTime) {
    test::BaseDirFixture base;
    base.write("data/hvversion.hvx", "[VERSION]\r\nversion=2.30\r\n");  // the version notice comes up
    SettingsStore settings(base.settingsPath());
    settings.setValue("FirstTime", "0");
    QtUi ui;
    MainForm form(ui, base.base(), settings);

    QElapsedTimer clock;
    clock.start();
    SplashWindow splash;
    splash.showNow();
    MainWindow window(form);
    bool upDuringTheMessage = false;
    QWidget* messageOwner = nullptr;
    QString message;
    test::whenModal([&](QWidget* box) {
        upDuringTheMessage = splash.isVisible();
        messageOwner = box->parentWidget();
        if (auto* mb = qobject_cast<QMessageBox*>(box)) message = mb->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    splash.during(ui, [&] { form.FormCreate(); });

    EXPECT_TRUE(message.startsWith("You are running an outdated version of Halvex."));
    EXPECT_TRUE(upDuringTheMessage);
    EXPECT_EQ(messageOwner, &splash);  // so the message sits above it
    EXPECT_TRUE(splash.isVisible());   // still up after the message
    EXPECT_EQ(ui.startupOwner, nullptr);
    splash.waitUntilDone();
    EXPECT_GE(clock.elapsed(), 1800);
    EXPECT_TRUE(splash.isVisible());  // the start closes it next
}

}  // namespace
