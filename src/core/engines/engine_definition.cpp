/*
 * Opens an engine definition from a file path and reads single values, with an empty default for
 * anything absent.
 */
#include "engines/engine_definition.h"

namespace halvex {

EngineDefinition::EngineDefinition(const std::string& path) : ini_(path) {}

std::string EngineDefinition::value(std::string_view section, std::string_view key) {
    return ini_.ReadString(section, key, "");
}

}  // namespace halvex
