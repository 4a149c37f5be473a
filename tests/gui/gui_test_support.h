// Shared helpers of the gui tests: a prepared base directory, a settings
// file of the test's own, and a way to act on a modal window once it is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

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

}  // namespace halvex::test
