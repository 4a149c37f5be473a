#include "fileio/list_name.h"

#include "util/text.h"

namespace halvex {

std::string listNameProblem(std::string_view name, std::string_view extension) {
    if (name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return "A list name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\".  Please choose another name.";
    if (extension == ".hvx") {
        // Compared without regard to case: on a file system that ignores
        // case these are the same files.
        for (const char* own : {"englist", "hvxbatch", "hvxprofiles", "hvxplist", "hvxurls", "hvxurlsrev", "last",
                                "custmsg"}) {
            if (equalsNoCase(name, own))
                return "The name " + std::string(name) + " belongs to one of Halvex's own files.  Please choose another name.";
        }
    }
    return {};
}

}  // namespace halvex
