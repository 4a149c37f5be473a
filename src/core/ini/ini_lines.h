// How an INI file's bytes divide into section headers and lines, shared by
// the store that reads and writes a file (IniStore) and the read-only view
// of one (IniView), so both read a file by the same rules:
//   a line ends at CR (an LF right after it is part of the ending; an LF
//   elsewhere is an ordinary character); code 26 ends the file; a line keeps
//   at most 255 bytes, never cut inside a UTF-8 sequence; empty lines are
//   dropped; "[name]" starts a section; lines before the first section are
//   dropped.
#pragma once

#include <cstring>
#include <string_view>

#include "util/text.h"

namespace halvex {

// Calls onSection(name) for each section header and onLine(line) for each
// line of a section, in file order.
template <class OnSection, class OnLine>
void scanIniLines(std::string_view bytes, OnSection&& onSection, OnLine&& onLine) {
    std::size_t size = bytes.size();
    if (const void* eofMark = std::memchr(bytes.data(), '\x1a', size))
        size = static_cast<std::size_t>(static_cast<const char*>(eofMark) - bytes.data());
    const char* data = bytes.data();
    std::size_t i = 0;
    bool inSection = false;
    while (i < size) {
        const void* cr = std::memchr(data + i, '\r', size - i);
        std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
        std::string_view line(data + i, end - i);
        i = end;
        if (i < size) {
            ++i;
            if (i < size && data[i] == '\n') ++i;
        }
        if (line.size() > kMaxLine) line = line.substr(0, cutText(line).size());
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            onSection(line.substr(1, line.size() - 2));
            inSection = true;
        } else if (inSection) {
            onLine(line);
        }
    }
}

}  // namespace halvex
