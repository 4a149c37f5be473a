// The engine catalogue: the engine index, the custom engines, the fixed list
// of major engines and where an engine's definition file lives.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The nine major engines, in the order they are added to the selection.
const std::array<const char*, 9>& majorEngines();

// The engine index and the custom engine list, relative to BaseDir.
inline constexpr const char* kEngineIndexFile = "data\\sites.hvx";
inline constexpr const char* kCustomEnginesFile = "data\\custeng.hvx";

// BaseDir + "data/" + name + ".hvx". An engine name is used as the file's
// base name as it stands; a name that would lead out of data/ (a '/' or '\'
// in it, or a NUL byte) has no definition path.
std::optional<std::string> engineDefinitionPath(const std::string& baseDir, std::string_view name);

// The definition path when that file exists; nothing for a missing file and
// for a name without a definition path.
std::optional<std::string> existingDefinition(const std::string& baseDir, std::string_view name);

}  // namespace halvex
