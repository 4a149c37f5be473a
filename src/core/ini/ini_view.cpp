/*
 * Keeps a file's bytes and views into them: the constructor scans them once, storing each line as
 * a view and each section as its name plus the index and count of its run of lines, which lie
 * together in file order. value walks sections in that order.
 */
#include "ini/ini_view.h"

#include "ini/ini_lines.h"
#include "util/text.h"

namespace halvex {

IniView::IniView(std::string bytes) : bytes_(std::move(bytes)) {
    scanIniLines(
        bytes_, [&](std::string_view name) { sections_.push_back({name, lines_.size(), 0}); },
        [&](std::string_view line) {
            lines_.push_back(line);
            ++sections_.back().count;
        });
}

std::string_view IniView::value(std::string_view section, std::string_view key, std::string_view def) const {
    for (const Section& s : sections_) {
        if (!equalsNoCase(s.name, section)) continue;
        for (std::size_t i = s.first; i < s.first + s.count; ++i) {
            std::string_view l = lines_[i];
            std::size_t eq = l.find('=');
            if (eq != std::string_view::npos && equalsNoCase(l.substr(0, eq), key)) return l.substr(eq + 1);
        }
        return def;  // only the first section of a name is read
    }
    return def;
}

}  // namespace halvex
