/*
 * Holds the fixed list of the nine major engine names and turns an engine name into its definition
 * path under data/. Names containing '/', '\' or NUL get no path, and existingDefinition also
 * requires that the file exists.
 */
#include "engines/catalogue.h"

#include "fileio/files.h"

namespace halvex {

const std::array<const char*, 9>& majorEngines() {
    static const std::array<const char*, 9> names = {"AOL NetFind", "Excite",     "HotBot",     "Infoseek", "Lycos",
                                                     "Halvex Search", "Webcrawler", "Alta Vista", "Yahoo"};
    return names;
}

std::optional<std::string> engineDefinitionPath(const std::string& baseDir, std::string_view name) {
    // The explicit length 3 keeps the NUL in the set; a plain literal would stop before it.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return std::nullopt;
    std::string p = dataPath(baseDir, "data/");
    p.append(name);
    p += ".hvx";
    return p;
}

std::optional<std::string> existingDefinition(const std::string& baseDir, std::string_view name) {
    auto p = engineDefinitionPath(baseDir, name);
    if (!p || !fileExists(*p)) return std::nullopt;
    return p;
}

}  // namespace halvex
