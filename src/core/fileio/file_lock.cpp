#include "fileio/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {

// The locks this process holds: one open file per lock file, however often
// it is taken.
struct Held {
    unsigned long long dev, ino;
    int fd;
    int depth;
};

std::vector<Held>& heldLocks() {
    static std::vector<Held> held;
    return held;
}

std::chrono::milliseconds& waitSetting() {
    static std::chrono::milliseconds wait{10000};
    return wait;
}

}  // namespace

std::chrono::milliseconds FileLock::defaultWait() { return waitSetting(); }
void FileLock::setDefaultWait(std::chrono::milliseconds wait) { waitSetting() = wait; }

FileLock::FileLock(std::string lockPath) : FileLock(std::move(lockPath), defaultWait()) {}

FileLock::FileLock(std::string lockPath, std::chrono::milliseconds wait) : path_(std::move(lockPath)) {
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // flock() works on a file opened for reading too: a lock file that exists
    // in a folder we may not write still keeps us in step with others.
    if (fd < 0) fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    for (Held& h : heldLocks()) {
        if (h.dev == dev_ && h.ino == ino_) {
            ::close(fd);
            ++h.depth;
            held_ = true;
            return;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // A file system without locks: go on as the program always did.
            ::close(fd);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw FileError(format("Cannot lock file %s", path_) +
                                ": another Halvex is busy with these files.  Nothing was written; please try again.",
                            EWOULDBLOCK);
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
    heldLocks().push_back({dev_, ino_, fd, 1});
    held_ = true;
}

FileLock::~FileLock() {
    if (!held_) return;
    auto& held = heldLocks();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->dev != dev_ || it->ino != ino_) continue;
        if (--it->depth == 0) {
            ::close(it->fd);  // closing the only descriptor releases the lock
            held.erase(it);
        }
        return;
    }
}

std::string folderLockPath(const std::string& folder) {
    if (folder.empty()) return ".halvex.lock";
    return folder.back() == '/' ? folder + ".halvex.lock" : folder + "/.halvex.lock";
}

std::string besideLockPath(const std::string& file) { return file + ".lock"; }

}  // namespace halvex
