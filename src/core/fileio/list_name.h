// Names of saved lists (engine lists, batch lists) are used as file names in
// sites/: "sites/" + name + extension.
#pragma once

#include <string>
#include <string_view>

namespace halvex {

// Why name cannot name a list file with the given extension (".hvx" or
// ".hvb"), as the message shown to the user; empty when it can. Refused: a
// '/' or '\' or NUL byte in the name, "." and "..", and for ".hvx" the names
// of the program's own files in sites/ (the profile store, the list indexes,
// the last Site Data, the custom message), which a list would overwrite.
// The empty name is allowed: it names the file sites/ + extension.
std::string listNameProblem(std::string_view name, std::string_view extension);

}  // namespace halvex
