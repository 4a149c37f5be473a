// A read-only INI file held as its bytes: answers reads by the same rules as
// IniStore (ini/ini_lines.h), without a string per line. For files that are
// only read, many at a time (the engine definitions of a run).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvex {

class IniView {
public:
    explicit IniView(std::string bytes);
    // It points into its own bytes: neither copied nor moved.
    IniView(const IniView&) = delete;
    IniView& operator=(const IniView&) = delete;

    // The value of key in section (both without regard to case), as
    // IniStore::ReadString gives it; def when either is absent. Of several
    // sections with one name the first counts, of several lines with one key
    // the first.
    std::string_view value(std::string_view section, std::string_view key, std::string_view def = {}) const;

private:
    struct Section {
        std::string_view name;
        std::size_t first = 0;  // index into lines_
        std::size_t count = 0;
    };
    std::string bytes_;
    std::vector<std::string_view> lines_;
    std::vector<Section> sections_;
};

}  // namespace halvex
