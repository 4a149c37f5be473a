/*
 * Locates the program's own files from the path of its running binary: programDir reads that path,
 * installPrefix strips a trailing bin folder to get the prefix, and the other functions append the
 * install folders, whose defaults the build can replace through the HALVEX_INSTALL_ macros.
 */
#include "install/program_paths.h"

#include <limits.h>
#include <unistd.h>

#include "fileio/files.h"

// The install's folders relative to its prefix, given by the build.
#ifndef HALVEX_INSTALL_BINDIR
#define HALVEX_INSTALL_BINDIR "bin"
#endif
#ifndef HALVEX_INSTALL_DATADIR
#define HALVEX_INSTALL_DATADIR "share/halvex"
#endif
#ifndef HALVEX_INSTALL_PKGLIBDIR
#define HALVEX_INSTALL_PKGLIBDIR "lib/halvex"
#endif
#ifndef HALVEX_INSTALL_LIBEXECDIR
#define HALVEX_INSTALL_LIBEXECDIR "libexec/halvex"
#endif

namespace halvex {

std::string programDir() {
    char buf[PATH_MAX];
    // readlink adds no terminating NUL, so n sets the length; keeping up to and including the last
    // '/' drops the file name.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::string installPrefix(const std::string& programFolder) {
    std::string folder = programFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string tail = std::string("/") + HALVEX_INSTALL_BINDIR;
    // The tail includes its '/', so /usr/local/sbin does not match while /usr/bin/ gives /usr/
    // after trailing slashes are stripped.
    if (folder.size() < tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0) return {};
    return folder.substr(0, folder.size() - tail.size()) + "/";
}

std::string shippedDataDir() {
    std::string prefix = installPrefix(programDir());
    if (prefix.empty()) return {};
    std::string dir = prefix + HALVEX_INSTALL_DATADIR + "/";
    return dirExists(dir) ? dir : std::string();
}

std::vector<std::string> privateLibrarySearchPath(const std::string& programFolder) {
    std::vector<std::string> path{programFolder};
    std::string prefix = installPrefix(programFolder);
    if (!prefix.empty()) path.push_back(prefix + HALVEX_INSTALL_PKGLIBDIR + "/");
    return path;
}

std::string findPrivateLibrary(const std::string& fileName) {
    const std::vector<std::string> path = privateLibrarySearchPath(programDir());
    for (const std::string& dir : path)
        if (fileExists(dir + fileName)) return dir + fileName;
    // With no match the place beside the binary is returned; findPrivateProgram instead returns
    // its last place, the libexec one when installed.
    return path.front() + fileName;
}

std::string findPrivateProgram(const std::string& fileName) {
    const std::string here = programDir();
    std::vector<std::string> path{here};
    const std::string prefix = installPrefix(here);
    if (!prefix.empty()) path.push_back(prefix + HALVEX_INSTALL_LIBEXECDIR + "/");
    for (const std::string& dir : path)
        if (::access((dir + fileName).c_str(), X_OK) == 0) return dir + fileName;
    return path.back() + fileName;
}

}  // namespace halvex
