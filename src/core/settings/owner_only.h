// Files that hold secrets (the API keys of rank engines, a mail password):
// a secret is kept only in a file that its owner alone may read.
#pragma once

#include <string>

namespace halvex {

// Empty when path does not exist or is a regular file of the current user
// that no other user may read or write (mode 0600 or narrower); otherwise the
// message to show, naming the file and how to make it private.
std::string ownerOnlyProblem(const std::string& path);

// Before a secret goes into path: creates it empty with mode 0600 (and its
// folders) when it does not exist, then throws AppError with
// ownerOnlyProblem's message when it is not the owner's alone. The atomic
// writer keeps the mode of an existing file, so the file stays private.
void requireOwnerOnlyFile(const std::string& path);

}  // namespace halvex
