// halvex: the desktop program.
//
//   halvex [--base DIR] [--help]
//
// Shows the splash window, creates the main window (its start-up reads the
// settings and the data files under the base directory), waits until the
// splash has been up 1.8 seconds, then shows the main window and runs until
// it is closed; closing writes the settings and the Site Data tab back.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "app/about_form.h"
#include "app/main_form.h"
#include "app/maker.h"
#include "fileio/files.h"
#include "install/base_dir.h"
#include "main_window.h"
#include "net/http_client.h"
#include "qt_pump.h"
#include "qt_ui.h"
#include "settings/settings_store.h"
#include "splash.h"
#include "wav_player.h"

using namespace halvex;

namespace {

const char* kUsage =
    "Usage: halvex [--base DIR] [--help]\n"
    "\n"
    "Halvex announces web sites to search engines and checks where they are listed.\n"
    "DIR is the base directory that holds data/, sites/, reports/ and batch/.\n"
    "Without --base: the current directory when its data/ holds Halvex's engine\n"
    "data, otherwise $HALVEX_HOME or ~/Halvex, prepared from the shipped data at\n"
    "every start. Qt's own options (-platform, ...) are accepted.\n";

// Sends the first-use sign-up to the maker; the error text, or empty.
std::string sendSignUp(MainForm& form, const std::string& body) {
    try {
        HttpClient http;
        http.setProxyServer(form.HTTP1.ProxyServer());
        http.setProxyPort(form.HTTP1.ProxyPort());
        http.setCaFile(form.HTTP1.CaFile());
        http.setURL(kSignUpUrl);
        http.setContentType("application/x-www-form-urlencoded");
        http.setPostData(body);
        http.setAction(httpPost);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Every handler runs inside Qt's event delivery. The handlers report their
// own errors; anything that still escapes one is shown here, so that a fault
// ends the action and never the program.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, QString::fromUtf8(kAppTitle), QString::fromUtf8(e.what()));
        } catch (...) {
            QMessageBox::critical(nullptr, QString::fromUtf8(kAppTitle), QStringLiteral("Unexpected error"));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Beyond the file-size limit a write fails with its error instead of
    // ending the program.
    ignoreFileSizeSignal();
    // Our options first; whatever else is given is Qt's to judge.
    std::string base;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--base") {
            if (i + 1 >= argc) {
                std::cerr << "halvex: --base needs a directory\n" << kUsage;
                return 2;
            }
            base = argv[++i];
        } else if (a.rfind("--base=", 0) == 0) {
            base = a.substr(7);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int qtArgc = static_cast<int>(rest.size());
    rest.push_back(nullptr);

    GuardedApplication app(qtArgc, rest.data());
    for (const QString& a : app.arguments().mid(1)) {
        std::cerr << "halvex: unknown option '" << a.toStdString() << "'\n" << kUsage;
        return 2;
    }
    QApplication::setApplicationName(kAppTitle);
    QApplication::setOrganizationName("Tolvane");
    QGuiApplication::setDesktopFileName("example.tolvane.Halvex");

    try {
        base = startBaseDir(base);
    } catch (const std::exception& e) {
        std::cerr << "halvex: " << e.what() << "\n";
        QMessageBox::critical(nullptr, QString::fromUtf8(kAppTitle), QString::fromUtf8(e.what()));
        return 1;
    }

    // The base directory becomes the current one: BaseDir is the current
    // directory when the main window is created.
    if (!base.empty() && chdir(base.c_str()) != 0) {
        std::cerr << "halvex: Cannot open directory " << base << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    QtPump pump;
    EventPump::install(&pump);
    QtUi ui;
    SettingsStore settings;

    auto splash = std::make_unique<SplashWindow>();
    splash->showNow();

    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
        std::cerr << "halvex: Cannot read the current directory\n";
        return 1;
    }
    MainForm form(ui, std::string(cwd) + "/", settings);
    form.playSound = [](const std::string& p) { halvex::playWavFile(p); };
    form.onFirstUse = [&] {
        FirstUseForm welcome(ui);
        welcome.sendSignUp = [&](const std::string& body) { return sendSignUp(form, body); };
        ui.showModal(welcome);
    };
    int rc;
    {
        MainWindow window(form);
        // A message or window of the start-up comes up above the splash,
        // which stays up and keeps counting its time meanwhile.
        splash->during(ui, [&] { form.FormCreate(); });
        splash->waitUntilDone();
        splash.reset();
        form.FormShow();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect free = screen->availableGeometry();
            window.resize(window.size().boundedTo(free.size()));
            window.move(free.center() - window.rect().center());
        }
        window.show();
        rc = app.exec();
    }
    return rc;
}
