// Where an installed program finds its own files.
//
// An install puts the programs in <prefix>/bin, the shipped data and help
// page in <prefix>/share/halvex, the private libraries in
// <prefix>/lib/<multiarch>/halvex and the helper programs that only other
// programs run in <prefix>/libexec/halvex. The programs find them from the folder of
// their own binary, so an install works wherever its prefix is (an unpacked
// package in a temporary folder as well as /usr). A program run from the
// build tree has no prefix; its libraries lie beside it.
#pragma once

#include <string>
#include <vector>

namespace halvex {

// The folder of the running program's binary, ending with '/'; empty when
// it cannot be read.
std::string programDir();

// The installation prefix (ending with '/') of a program whose binary lies
// in <prefix>/bin/; empty for any other folder.
std::string installPrefix(const std::string& programFolder);

// The shipped data of the installed program (holding data/ and help/),
// ending with '/'; empty when the program is not installed or the folder is
// missing.
std::string shippedDataDir();

// The places a private library is looked for, in order: beside the binary,
// then the install's private library folder.
std::vector<std::string> privateLibrarySearchPath(const std::string& programFolder);

// The first place of the search path that holds fileName; the place beside
// the binary when none does (so a message names a sensible path).
std::string findPrivateLibrary(const std::string& fileName);

// A helper program: beside the binary, else in the install's libexec/halvex
// (the path there when it is in neither place, for a message).
std::string findPrivateProgram(const std::string& fileName);

}  // namespace halvex
