// Where the program works: the base directory chosen at start.
//
// --base DIR names it outright. Without it, the current directory is the
// base directory when it holds the program's data (data/categories.hvx or
// data/sites.hvx), as when the program is started in its own folder or in a
// clone. Otherwise the program was started from the menu or a shell as an
// installed program: it works in $HALVEX_HOME, or ~/Halvex, and prepares that
// folder from the shipped data at every start, copying only what is missing
// and never touching a file that is already there.
#pragma once

#include <functional>
#include <string>

namespace halvex {

struct BaseDirChoice {
    std::string dir;       // the folder to work in (not necessarily existing yet)
    bool prepare = false;  // true for the per-user folder, which start-up prepares
};

// Reads an environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// given: the --base option (empty when absent); cwd: the current directory.
// HOME missing from env falls back to the user's entry in the password file.
BaseDirChoice chooseBaseDir(const std::string& given, const std::string& cwd, const EnvLookup& env);

// Makes dir a base directory: the folders data/, sites/, reports/, batch/ and
// help/, the files of shipped/data and shipped/help that dir does not have
// yet, and an empty sites/custmsg.hvx when there is none. An empty shipped
// copies nothing. Throws FileError naming the path it could not make.
void prepareBaseDir(const std::string& dir, const std::string& shipped);

// What both programs do at start: the base directory for the --base option
// (empty when absent), prepared when it is the per-user one. Throws FileError
// when the preparation fails.
std::string startBaseDir(const std::string& given);

}  // namespace halvex
