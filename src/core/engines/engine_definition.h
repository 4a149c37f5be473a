// One engine definition file, data/<engine name>.hvx: the engine's form-field
// names ("Fields"), its own category values ("Categories"), the fixed extra
// fields it requires ("ExtraFields") and where the submission goes ("SITE").
#pragma once

#include <string>
#include <string_view>

#include "ini/ini_store.h"

namespace halvex {

class EngineDefinition {
public:
    // Reads the file whole. A missing file reads as empty; a file that exists
    // but cannot be read throws FileError.
    explicit EngineDefinition(const std::string& path);

    // A value as text; absent sections and keys read as empty. Keys and
    // sections compare without regard to case.
    std::string value(std::string_view section, std::string_view key);

    // The engine's field name for a profile item ("URL", "TITLE", ...,
    // "KEYWORDS", "category"); empty when it does not take the item.
    std::string field(std::string_view key) { return value("Fields", key); }
    // The engine's own value for a category number.
    std::string category(int number) { return value("Categories", std::to_string(number)); }
    std::string action() { return value("SITE", "ACTION"); }
    std::string method() { return value("SITE", "METHOD"); }
    std::string homeUrl() { return value("SITE", "URL"); }

private:
    IniStoreEx ini_;
};

}  // namespace halvex
