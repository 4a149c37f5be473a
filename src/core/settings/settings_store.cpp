#include "settings/settings_store.h"

#include <cstdlib>

#include "fileio/files.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {

constexpr std::string_view kHeader = "# Halvex settings (Tolvane/Halvex/init)";

std::string escape(std::string_view s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\r': r += "\\r"; break;
        case '\n': r += "\\n"; break;
        default: r += c;
        }
    }
    return r;
}

std::optional<std::string> unescape(std::string_view s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            r += s[i];
            continue;
        }
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
        case '\\': r += '\\'; break;
        case 'r': r += '\r'; break;
        case 'n': r += '\n'; break;
        default: return std::nullopt;
        }
    }
    return r;
}

}  // namespace

std::string SettingsStore::defaultPath() {
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = ".config";
    return base + "/Tolvane/Halvex/init";
}

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    std::string bytes;
    try {
        if (!fileExists(path_)) return;
        bytes = readFileBytes(path_);
    } catch (const FileError&) {
        return;
    }
    for (const std::string& line : splitLines(bytes)) {
        if (line.empty() || line[0] == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == 0 || eq == std::string::npos) continue;
        auto name = unescape(std::string_view(line).substr(0, eq));
        auto val = unescape(std::string_view(line).substr(eq + 1));
        if (!name || !val) continue;
        if (value(*name)) continue;  // the first of two spellings wins
        entries_.push_back({*name, *val});
    }
}

std::optional<std::string> SettingsStore::value(std::string_view name) const {
    for (const auto& e : entries_)
        if (equalsNoCase(e.name, name)) return e.value;
    return std::nullopt;
}

void SettingsStore::setValue(std::string_view name, std::string_view value) {
    for (auto& e : entries_) {
        if (equalsNoCase(e.name, name)) {
            e.name = std::string(name);
            e.value = std::string(value);
            return;
        }
    }
    entries_.push_back({std::string(name), std::string(value)});
}

void SettingsStore::save() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& e : entries_) {
        std::string n = escape(e.name);
        // '=' cannot stand in a name on a line; such names are never used.
        if (n.find('=') != std::string::npos) continue;
        out += n;
        out += '=';
        out += escape(e.value);
        out += '\n';
    }
    // Create Tolvane/Halvex below the configuration folder as needed.
    std::string dir = path_.substr(0, path_.rfind('/'));
    std::size_t pos = 1;
    while (pos != std::string::npos && pos < dir.size()) {
        pos = dir.find('/', pos + 1);
        ensureDir(dir.substr(0, pos));
    }
    writeFileAtomic(path_, out, WriteFailure::CannotCreate);
}

}  // namespace halvex
