// One engine definition file, data/<engine name>.hvx: the engine's form-field
// names ("Fields"), its own category values ("Categories"), the fixed extra
// fields it requires ("ExtraFields") and where the submission goes ("SITE").
#pragma once

#include <string>
#include <string_view>

#include "ini/ini_view.h"

namespace halvex {

class EngineDefinition {
public:
    // The definition from the file's bytes.
    explicit EngineDefinition(std::string bytes) : ini_(std::move(bytes)) {}

    // A value as text; absent sections and keys read as empty. Keys and
    // sections compare without regard to case. Valid while the definition is.
    std::string_view value(std::string_view section, std::string_view key) const { return ini_.value(section, key); }

    // The engine's field name for a profile item ("URL", "TITLE", ...,
    // "KEYWORDS", "category"); empty when it does not take the item.
    std::string_view field(std::string_view key) const { return value("Fields", key); }
    // The engine's own value for a category number.
    std::string_view category(int number) const { return value("Categories", std::to_string(number)); }
    std::string_view action() const { return value("SITE", "ACTION"); }
    std::string_view method() const { return value("SITE", "METHOD"); }
    std::string_view homeUrl() const { return value("SITE", "URL"); }

private:
    IniView ini_;
};

}  // namespace halvex
