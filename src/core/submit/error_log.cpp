#include "submit/error_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/file_lock.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "util/errors.h"

namespace halvex {

bool ErrorLog::exists() { return fileExists(kFileName); }

// The log lives in the current folder; so does the lock that keeps a clear
// in one process from dropping an entry another appends at that moment.
void ErrorLog::clear() {
    FileLock lock = lockFolder("");
    writeFileAtomic(kFileName, std::string(kFirstLine) + "\r\n", WriteFailure::RuntimeText);
}

std::vector<std::string> ErrorLog::lines() { return readLines(kFileName); }

void ErrorLog::append(const std::vector<std::string>& entryLines) {
    FileLock lock = lockFolder("");
    int fd = ::open(kFileName, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;  // no log: nothing is written
        int err = errno;
        throw FileError(ioErrorText(err), err);
    }
    std::vector<std::string> all;
    all.reserve(entryLines.size() + 1);
    all.emplace_back(kSeparator);
    // A server's answer can be binary junk, and the client's message repeats
    // its status line: control characters become "?" so the log stays text.
    for (std::string line : entryLines) {
        for (char& c : line)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
        all.push_back(std::move(line));
    }
    const std::string bytes = joinLines(all);
    struct stat st;
    off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err != 0 && before >= 0) {
        // Take back a partial entry so the log keeps whole entries only.
        if (::ftruncate(fd, before) != 0) {
        }
    }
    ::close(fd);
    if (err != 0) throw FileError(ioErrorText(err), err);
}

void ErrorLog::appendTimedOut(const std::string& engine) { append({"Engine Timed Out: " + engine}); }

void ErrorLog::appendSkipped(const std::string& engine) { append({"User Skipped Engine: " + engine}); }

void ErrorLog::appendFailure(const std::string& errorMessage, const std::string& engine, const std::string& homeUrl,
                             const std::string& method, const std::string& target) {
    append({"Error   : " + errorMessage + " Site Name: " + engine, "URL     : " + homeUrl, "Method  : " + method,
            "Action  : " + target});
}

LogViewForm::LogViewForm(Ui& ui) : Form(ui, "Tlogview", "Halvex Error Log", 560, 420) {
    ListBox1.setHint("Click the View Error Log Button to see the error log.");
    closebtn.onClick = [this] { setModalResult(ModalResult::Cancel); };
    clearbtn.onClick = [this] {
        if (onClear) onClear();
    };
}

}  // namespace halvex
