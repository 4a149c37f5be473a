/*
 * Wraps POSIX file calls for the rest of the program: reading whole files, splitting and joining
 * CRLF lines, and replacing a file atomically through a temporary file in the same folder and a
 * rename. Failures become FileError carrying errno, with the message text from ioErrorText, so
 * callers can tell a denied read from a missing file. An optional hook runs before each atomic
 * write. removeStaleTempFiles clears temporaries left behind when a process stopped between
 * mkstemp and rename.
 */
#include "fileio/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "util/errors.h"
#include "util/text.h"

namespace halvex {

// Several errno codes share one text; any code not listed gives "I/O error " followed by the
// number.
std::string ioErrorText(int errnum) {
    switch (errnum) {
    case ENOENT: return "File not found";
    case ENAMETOOLONG:
    case EINVAL: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return "File access denied";
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Disk full";
    default: return "I/O error " + std::to_string(errnum);
    }
}

namespace {

// Only CannotCreate names the path in the message; any other mode gives just the errno text.
[[noreturn]] void throwWrite(const std::string& path, int err, WriteFailure how) {
    if (how == WriteFailure::CannotCreate) throw FileError(format("Cannot create file %s", path), err);
    throw FileError(ioErrorText(err), err);
}

// write may take fewer bytes than asked, so the loop resends the rest and retries on EINTR; false
// means a real error, with errno left set for the caller.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::function<void(const std::string&)>& beforeWriteHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempRandom = 6;  // mkstemp's XXXXXX

// Matches a name ending in ".tmp-" plus six letters or digits, the form writeFileAtomic's template
// takes: "list.hvx.tmp-a1B2c3" matches, while "list.hvx.tmp-" is too short and "x.tmp-ab_cde" has
// a non-alphanumeric tail.
bool isOwnTempName(std::string_view name) {
    if (name.size() <= kTempMark.size() + kTempRandom) return false;
    std::string_view tail = name.substr(name.size() - kTempRandom);
    if (name.substr(name.size() - kTempRandom - kTempMark.size(), kTempMark.size()) != kTempMark) return false;
    for (char c : tail)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

void setBeforeWriteHook(std::function<void(const std::string& path)> hook) { beforeWriteHook() = std::move(hook); }

void writeFileAtomic(const std::string& path, std::string_view bytes, WriteFailure how, int newFileMode) {
    if (beforeWriteHook()) beforeWriteHook()(path);
    // The rename would replace a file the user may not write (it needs only
    // the folder's permission): such a file is refused as writing it in
    // place would be.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        throwWrite(path, errno, how);
    // The temporary file sits in the same folder so the rename cannot cross
    // file systems. Its name starts with the target's so a stray one is easy
    // to recognise.
    std::string tmpl = path + ".tmp-XXXXXX";
    // mkstemp rewrites the X's in place, so it needs a writable, NUL-terminated buffer of its own.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) throwWrite(path, errno, how);
    std::string tmp(name.data());
    // Keep the permissions an existing file had; new files get the usual 0644
    // (or the mode asked for).
    struct stat st;
    mode_t mode = 0644;
    // Only the permission bits of an existing file are kept; its type bits never reach fchmod.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    else if (newFileMode >= 0) mode = static_cast<mode_t>(newFileMode) & 07777;
    else {
        // umask can only be read by setting it, so it is set to 0 and at once put back; with the
        // common mask 022 a new file gets 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    // After mkstemp, every failure unlinks the temporary file before throwing, and the target
    // keeps its old contents.
    if (!writeAll(fd, bytes)) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throwWrite(path, err, how);
    }
    // close can report a deferred write error, so its failure counts as a failed write.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throwWrite(path, err, how);
    }
    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throwWrite(path, err, how);
    }
}

int removeStaleTempFiles(const std::string& folder, std::chrono::seconds maxAge) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const int dfd = ::dirfd(dir);
    // A file last modified before now minus maxAge is stale: with maxAge 3600 s, a temporary
    // touched two hours ago is removed and one touched ten minutes ago is kept.
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(maxAge.count());
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!isOwnTempName(e->d_name)) continue;
        struct stat st;
        // lstat-style checking skips symbolic links and folders that happen to be named like a
        // temporary file.
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_mtime >= cutoff) continue;
        if (::unlinkat(dfd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

// With SIGXFSZ ignored, a write past the file size limit fails with EFBIG, which is reported as
// "Disk full", instead of ending the process.
void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool fileExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a dangling link counts as absent, and any non-directory, a
    // device included, counts as present.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool dirExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ensureDir(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (dirExists(p)) return;
    // EEXIST is accepted so that a folder made by another process between the check and mkdir is
    // not an error.
    if (::mkdir(p.c_str(), 0777) != 0 && errno != EEXIST) {
        int err = errno;
        throw FileError(ioErrorText(err), err);
    }
}

std::string readFileBytes(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(format("Cannot open file %s", path), errno);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(format("Cannot open file %s", path), EISDIR);
    }
    std::string out;
    // The size only presizes the buffer; the loop reads until read returns 0, whatever the file's
    // length is by then.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw FileError(ioErrorText(err), err);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// CR, LF and CRLF each end a line: "a\r\nb\rc\n" gives a, b, c and "\n\n" gives two empty lines. A
// last line without a terminator is kept, a trailing terminator adds no empty line, and empty
// input gives no lines.
std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < bytes.size()) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(bytes.substr(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

std::vector<std::string> readLines(const std::string& path) { return splitLines(readFileBytes(path)); }

std::vector<std::string> readLinesIfExists(const std::string& path) {
    return fileExists(path) ? readLines(path) : std::vector<std::string>{};
}

// Every line, the last included, ends in CRLF, so splitLines(joinLines(v)) gives v back when no
// line holds a line break; a line that does is passed through singleLine first.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    std::size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    out.reserve(total);
    for (const auto& l : lines) {
        if (l.find_first_of("\r\n") != std::string::npos) out += singleLine(l);
        else out += l;
        out += "\r\n";
    }
    return out;
}

void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    writeFileAtomic(path, joinLines(lines), WriteFailure::CannotCreate);
}

// Backslashes in the relative part become slashes, so "data\\hosts.hvx" under "/home/u/" gives
// "/home/u/data/hosts.hvx"; baseDir is joined as it stands and needs its own trailing slash.
std::string dataPath(const std::string& baseDir, std::string_view relative) {
    std::string r(relative);
    for (char& c : r)
        if (c == '\\') c = '/';
    return baseDir + r;
}

// Accepts only a single path component other than "." and "..": a slash, backslash or NUL would
// let the name leave its folder or cut the path short.
bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace halvex
