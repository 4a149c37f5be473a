/*
 * Keeps secrets only in a regular file owned by the effective user, with no group or other
 * permission bits. ownerOnlyProblem only reports on the file. requireOwnerOnlyFile first creates a
 * missing file (and its folders) with mode 0600, then applies the same check.
 */
#include "settings/owner_only.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio/files.h"
#include "util/errors.h"

namespace halvex {

std::string ownerOnlyProblem(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : "Cannot read " + path + " (" + ioErrorText(errno) + ")";
    if (!S_ISREG(st.st_mode)) return path + " is not a file, so no secret is kept in it";
    if (st.st_uid != ::geteuid()) return path + " belongs to another user, so no secret is kept in it";
    // 077 covers every group and other bit: mode 0640 leaves 040 and is refused, while 0600
    // passes.
    if ((st.st_mode & 077) != 0)
        return path + " may be read by other users, so no secret is kept in it; make it yours alone with: chmod 600 " +
               path;
    return {};
}

void requireOwnerOnlyFile(const std::string& path) {
    struct stat st;
    // Any other stat failure is left to ownerOnlyProblem, which reports it.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // Its folders first, as the settings' own save makes them.
        const std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            const std::string dir = path.substr(0, slash);
            try {
                // For "/a/b/c" this makes "/a", then "/a/b", then "/a/b/c", where npos ends the
                // loop.
                for (std::size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
                    ensureDir(dir.substr(0, pos));
                    if (pos == std::string::npos) break;
                }
            } catch (const FileError& e) {
                throw FileError("Cannot create file " + path, e.errnum());
            }
        }
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means another process made the file meanwhile; it is then checked like any
        // existing file.
        if (fd < 0 && errno != EEXIST) throw FileError("Cannot create file " + path, errno);
        if (fd >= 0) ::close(fd);
    }
    std::string problem = ownerOnlyProblem(path);
    if (!problem.empty()) throw AppError(problem);
}

}  // namespace halvex
