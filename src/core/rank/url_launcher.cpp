#include "rank/url_launcher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "pump/event_pump.h"
#include "util/errors.h"

namespace halvex {

UrlLauncher::~UrlLauncher() { reap(); }

void UrlLauncher::reap() {
    std::vector<pid_t> still;
    for (pid_t pid : running_) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == 0) still.push_back(pid);
    }
    running_ = std::move(still);
}

void UrlLauncher::open() {
    reap();
    // Tells the parent why exec failed; closed by a successful exec.
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) throw AppError(kFailed);
    const std::string prog = program;
    const std::string url = Url;
    pid_t pid = fork();
    if (pid < 0) {
        close(execPipe[0]);
        close(execPipe[1]);
        throw AppError(kFailed);
    }
    if (pid == 0) {
        // The child: stdin from nowhere, anything it prints to our error
        // stream (standard output belongs to the program's own results).
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        dup2(2, 1);
        char* argv[] = {const_cast<char*>(prog.c_str()), const_cast<char*>(url.c_str()), nullptr};
        execvp(argv[0], argv);
        int err = errno;
        ssize_t n = write(execPipe[1], &err, sizeof err);
        (void)n;
        _exit(127);
    }
    close(execPipe[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(execPipe[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(execPipe[0]);
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        throw AppError(kFailed);
    }

    // xdg-open hands the address to the desktop and ends; its status tells
    // whether that worked.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
            throw AppError(kFailed);
        }
        if (done < 0 && errno != EINTR) throw AppError(kFailed);
        if (std::chrono::steady_clock::now() >= until) {
            // Still running: a browser started in its place, as xdg-open
            // does without a desktop. Collected later.
            running_.push_back(pid);
            return;
        }
        EventPump::instance().sleepFor(10);
    }
}

}  // namespace halvex
