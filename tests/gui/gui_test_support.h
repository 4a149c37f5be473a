// Shared helpers of the gui tests: a prepared base directory, a settings
// file of the test's own, and a way to act on a modal window once it is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/main_form.h"
#include "main_window.h"
#include "settings/settings_store.h"

// Readable failures for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace halvex::test {

// A base directory holding what the start-up reads, so it opens no message box.
class BaseDirFixture {
public:
    BaseDirFixture() {
        write("data/categories.hvx", "Arts\r\nBusiness\r\nComputers\r\n");
        write("data/sites.hvx", "AltaVista\r\nExcite\r\nLycos\r\n");
        write("data/hvversion.hvx", "[VERSION]\r\nversion=2.35\r\n");
        write("sites/custmsg.hvx", "");
        QDir(dir.path()).mkpath("reports");
    }
    std::string base() const { return dir.path().toStdString() + "/"; }
    std::string settingsPath() const { return dir.path().toStdString() + "/config/init"; }
    void write(const QString& rel, const QByteArray& content) {
        QDir(dir.path()).mkpath(QFileInfo(rel).path());
        QFile f(dir.filePath(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray read(const QString& rel) const {
        QFile f(dir.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& rel) const { return QFile::exists(dir.filePath(rel)); }

    QTemporaryDir dir;
};

// Runs fn on the modal window once it is shown (the caller then enters the
// call that opens it). If no modal window comes up, every window is closed
// so the test fails instead of hanging.
inline void whenModal(std::function<void(QWidget*)> fn, int tries = 500) {
    QTimer::singleShot(10, [fn, tries] {
        if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
            fn(w);
        } else if (tries > 0) {
            whenModal(fn, tries - 1);
        } else {
            ADD_FAILURE() << "no modal window appeared";
            QApplication::closeAllWindows();
        }
    });
}

// While it lives, answers every message box that comes up with OK (or its
// default button) and keeps its text, as a person reading them would; other
// modal windows are handed to onWindow, again at every look while they stay
// up. onLook runs at every look, for acting on a long action midway.
//
// It looks every few milliseconds from a timer of its own, so it also
// answers boxes opened deep inside nested event loops. What it does must not
// itself open a modal window (a timer is not re-entered while its handler
// waits): post such presses with press().
class ModalAnswerer {
public:
    ModalAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    QStringList messages;
    std::function<void(QWidget*)> onWindow;
    std::function<void()> onLook;

    // Clicks the button with the mouse from a fresh event, so a modal window
    // it opens is answered too.
    static void press(QPushButton* b) {
        QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    }

private:
    void look() {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            messages << box->text();
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
            else if (QAbstractButton* def = box->defaultButton()) def->click();
            else box->accept();
        } else if (w && w->isVisible() && onWindow) {
            onWindow(w);
        }
        if (onLook) onLook();
    }
    QTimer timer_;
};

// A main window on a prepared base directory, started and shown, with the
// first-use window already behind it. UiT answers the window's questions.
template <class UiT>
class MainWindowFixture : public ::testing::Test {
protected:
    MainWindowFixture() : settings(base.settingsPath()), form(ui, base.base(), settings) {
        settings.setValue("FirstTime", "0");
        window = std::make_unique<MainWindow>(form);
        form.FormCreate();
        form.FormShow();
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~MainWindowFixture() override { window.reset(); }

    BaseDirFixture base;
    UiT ui;
    SettingsStore settings;
    MainForm form;
    std::unique_ptr<MainWindow> window;
};

}  // namespace halvex::test
