// TUrlLauncher: opens a web address in the user's browser.
//
// The browser is started through xdg-open, the desktop's own way to open an
// address, as a child process with the address as its one argument (never
// through a shell, so no character of the address is interpreted). The
// launch has failed when xdg-open cannot be run or ends with an error;
// while it runs the event pump keeps the window alive. xdg-open that is
// still running after kWaitMs is taken to have started the browser.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace halvex {

// How the browser's window is to be shown. xdg-open has no such choice: the
// value is kept for those who set it, and the desktop decides.
enum UrlShowCmd {
    ssHide,
    ssMaximize,
    ssMinimize,
    ssRestore,
    ssShow,
    ssShowDefault,
    ssShowMaximized,
    ssShowMinimized,
    ssShowMinNoActivate,
    ssShowNA,
    ssShowNoActivate,
    ssShowNormal,
};

class UrlLauncher {
public:
    UrlLauncher() = default;
    ~UrlLauncher();
    UrlLauncher(const UrlLauncher&) = delete;
    UrlLauncher& operator=(const UrlLauncher&) = delete;

    std::string Url;
    UrlShowCmd UrlShowCommand = ssShowDefault;
    // The program that opens an address: a name looked up in PATH, or a path.
    std::string program = "xdg-open";

    // Opens Url. Throws AppError "Couldn't launch default browser" when the
    // browser cannot be started.
    void open();

    static constexpr const char* kFailed = "Couldn't launch default browser";
    static constexpr int kWaitMs = 5000;

private:
    void reap();
    std::vector<pid_t> running_;  // launchers still running when open() returned
};

}  // namespace halvex
