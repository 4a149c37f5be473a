// Advisory locks between Halvex processes that share files.
//
// The window and a halvex-cli started by a schedule may work on one base
// directory at the same moment. Every read-modify-write of the base
// directory's shared files (the profile store and its lists, engine lists,
// batch lists, last.hvx, the error log) holds the lock of that folder, and
// the settings file is rewritten holding the lock beside it. A lock is an
// flock() on a small lock file, held for the shortest span that keeps one
// sequence of reads and writes whole. A second process waits for it, up to a
// bound, and then gets a message naming the lock file; it never writes over
// what the first one wrote.
//
// Within one process a lock is re-entrant: an action that holds it may call
// another that takes it again (one thread, so a count is enough).
//
//     FileLock lock = lockFolder(baseDir);    // base directory's shared files
//     FileLock lock = lockBeside(settingsFile);
#pragma once

#include <chrono>
#include <string>

namespace halvex {

class FileLock {
public:
    // Takes the lock on lockPath, creating the file when it is missing.
    // Throws FileError when another process holds it for longer than wait.
    // A lock file that can be neither created nor opened (a folder the user
    // cannot write, a folder that does not exist) gives no lock and no error:
    // nothing can be written there by this user either.
    explicit FileLock(std::string lockPath);
    FileLock(std::string lockPath, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Whether the lock is really held (false in the cases above).
    bool held() const { return held_; }
    const std::string& path() const { return path_; }

    // How long a lock waits for another process by default (10 seconds);
    // tests shorten it.
    static std::chrono::milliseconds defaultWait();
    static void setDefaultWait(std::chrono::milliseconds wait);

private:
    std::string path_;
    bool held_ = false;
    unsigned long long dev_ = 0, ino_ = 0;
};

// The lock file of a folder's shared files: folder + ".halvex.lock" (the
// folder ends with '/'; an empty folder is the current directory).
std::string folderLockPath(const std::string& folder);
// The lock file beside a file: file + ".lock".
std::string besideLockPath(const std::string& file);

inline FileLock lockFolder(const std::string& folder) { return FileLock(folderLockPath(folder)); }
inline FileLock lockBeside(const std::string& file) { return FileLock(besideLockPath(file)); }

}  // namespace halvex
