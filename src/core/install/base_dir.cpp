/*
 * Decides the working folder and fills in the per-user one. chooseBaseDir tries the --base value,
 * a current directory holding the program's data, HALVEX_HOME, then HOME or the password file plus
 * "Halvex", and falls back to the current directory. startBaseDir feeds it the real environment
 * and, for the per-user folder, calls prepareBaseDir, which makes the folders and copies missing
 * shipped files through copyMissing.
 */
#include "install/base_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fileio/files.h"
#include "install/program_paths.h"
#include "util/errors.h"

namespace fs = std::filesystem;

namespace halvex {

namespace {

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// Any failure, a 16384-byte buffer too small included, gives an empty string.
std::string passwordFileHome() {
    std::vector<char> buf(16384);
    passwd pw;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return {};
    return found->pw_dir;
}

// Anything at path, a dangling link included, counts as there.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

void makeDir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An existing non-directory at dir with no error code from create_directories is reported as
    // EEXIST.
    if (ec || !fs::is_directory(dir))
        throw FileError("Cannot create directory " + dir.string() + ": " + (ec ? ec.message() : std::strerror(EEXIST)),
                        ec ? ec.value() : EEXIST);
}

// Copies every file under from that is missing under to, folders included.
void copyMissing(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return;
    makeDir(to);
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        // Each entry's relative part is rebuilt under to, so from/a/b.txt lands at to/a/b.txt; a
        // dangling link there also counts as present and is skipped.
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory()) {
            if (!present(target)) makeDir(target);
        } else if (it->is_regular_file() && !present(target)) {
            writeFileAtomic(target.string(), readFileBytes(it->path().string()));
        }
    }
    // An iteration error stops the loop; files copied before it remain.
    if (ec) throw FileError("Cannot read directory " + from.string() + ": " + ec.message(), ec.value());
}

}  // namespace

BaseDirChoice chooseBaseDir(const std::string& given, const std::string& cwd, const EnvLookup& env) {
    if (!given.empty()) return {given, false};
    const std::string here = withSlash(cwd);
    if (!cwd.empty() && (fileExists(here + "data/categories.hvx") || fileExists(here + "data/sites.hvx")))
        return {cwd, false};
    if (const char* own = env("HALVEX_HOME"); own && *own) return {own, true};
    std::string home;
    if (const char* h = env("HOME"); h && *h) home = h;
    else home = passwordFileHome();
    // Example: HOME=/home/u gives /home/u/Halvex with prepare set; with no home at all the current
    // directory is used unprepared.
    if (home.empty()) return {cwd, false};
    return {withSlash(home) + "Halvex", true};
}

void prepareBaseDir(const std::string& dir, const std::string& shipped) {
    const fs::path base(dir);
    for (const char* sub : {"data", "sites", "reports", "batch", "help"}) makeDir(base / sub);
    if (!shipped.empty()) {
        copyMissing(fs::path(shipped) / "data", base / "data");
        copyMissing(fs::path(shipped) / "help", base / "help");
    }
    // Start-up expects the custom e-mail message to be there.
    const fs::path custmsg = base / "sites" / "custmsg.hvx";
    if (!present(custmsg)) writeFileAtomic(custmsg.string(), "");
}

std::string startBaseDir(const std::string& given) {
    char buf[PATH_MAX];
    // A getcwd failure gives an empty cwd, which skips the data check in chooseBaseDir.
    const std::string cwd = getcwd(buf, sizeof buf) ? buf : "";
    BaseDirChoice choice = chooseBaseDir(given, cwd, [](const char* name) { return std::getenv(name); });
    if (choice.prepare) prepareBaseDir(choice.dir, shippedDataDir());
    return choice.dir;
}

}  // namespace halvex
