// The per-user settings: string values under Tolvane/Halvex/init in the
// user's configuration folder ($XDG_CONFIG_HOME, default ~/.config). Value
// names compare without regard to case; a value keeps the spelling of the
// name it was last written with.
//
// The file holds one "name=value" line per value, with backslash escapes
// (\\, \r, \n) so any text survives. A damaged file never stops the program:
// lines that make no sense are skipped, and the next save writes a good file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

class SettingsStore {
public:
    // The settings file of the current user.
    static std::string defaultPath();

    // Reads the file; a missing or unreadable file gives no values.
    explicit SettingsStore(std::string path = defaultPath());

    std::optional<std::string> value(std::string_view name) const;
    void setValue(std::string_view name, std::string_view value);

    // Writes the file whole (creating its folders). Throws FileError.
    void save() const;

    const std::string& path() const { return path_; }

private:
    struct Entry {
        std::string name;
        std::string value;
    };
    std::string path_;
    std::vector<Entry> entries_;
};

}  // namespace halvex
