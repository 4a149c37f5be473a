#include "settings/settings_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "fileio/file_lock.h"
#include "fileio/files.h"
#include "settings/owner_only.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {

constexpr std::string_view kHeader = "# Halvex settings (Tolvane/Halvex/init)";

// Appends s to out with its backslashes and line ends escaped.
void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
}

std::optional<std::string> unescape(std::string_view s) {
    if (s.find('\\') == std::string_view::npos) return std::string(s);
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

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) { readError_ = readFile(); }

SettingsStore::Stamp SettingsStore::stampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec)};
}

std::string SettingsStore::readFile() {
    entries_.clear();
    index_.clear();
    stamp_ = stampOf(path_);
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};  // no file: no values
        return ioErrorText(errno);
    }
    if (S_ISDIR(st.st_mode)) return ioErrorText(EISDIR);
    std::string bytes;
    try {
        bytes = readFileBytes(path_);
    } catch (const FileError& e) {
        if (e.errnum() == ENOENT) return {};
        return ioErrorText(e.errnum());
    }
    // One pass over the bytes: a line ends at CR, LF or CR LF.
    const std::string_view all(bytes);
    const std::size_t lines = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1;
    entries_.reserve(lines);
    std::size_t capacity = 64;
    while (capacity < lines * 2) capacity *= 2;
    rebuildIndex(capacity);
    std::size_t i = 0;
    while (i < all.size()) {
        std::size_t end = i;
        while (end < all.size() && all[end] != '\n' && all[end] != '\r') ++end;
        addParsed(all.substr(i, end - i));
        if (end + 1 < all.size() && all[end] == '\r' && all[end + 1] == '\n') ++end;
        i = end + 1;
    }
    return {};
}

namespace {

std::uint32_t hashNoCase(std::string_view s) {
    std::uint32_t h = 2166136261u;  // FNV-1a over the lower-case bytes
    for (char c : s) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        h = (h ^ b) * 16777619u;
    }
    // Spread the bits, as the table uses the low ones.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h;
}

}  // namespace

void SettingsStore::rebuildIndex(std::size_t capacity) {
    index_.assign(capacity, Slot{});
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t slot = entries_[i].hash & mask;
        while (index_[slot].entry != 0) slot = (slot + 1) & mask;
        index_[slot] = {entries_[i].hash, static_cast<std::uint32_t>(i + 1)};
    }
}

long SettingsStore::find(std::string_view name, std::uint32_t hash) const {
    if (index_.empty()) return -1;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash & mask; index_[slot].entry != 0; slot = (slot + 1) & mask) {
        if (index_[slot].hash != hash) continue;
        const std::size_t i = index_[slot].entry - 1;
        if (equalsNoCase(entries_[i].name, name)) return static_cast<long>(i);
    }
    return -1;
}

void SettingsStore::add(Entry e) {
    // Kept at most half full.
    if ((entries_.size() + 1) * 2 > index_.size()) {
        entries_.push_back(std::move(e));
        rebuildIndex(std::max<std::size_t>(64, index_.size() * 2));
        return;
    }
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = e.hash & mask;
    while (index_[slot].entry != 0) slot = (slot + 1) & mask;
    index_[slot] = {e.hash, static_cast<std::uint32_t>(entries_.size() + 1)};
    entries_.push_back(std::move(e));
}

void SettingsStore::addParsed(std::string_view line) {
    if (line.empty() || line[0] == '#') return;
    std::size_t eq = line.find('=');
    if (eq == 0 || eq == std::string_view::npos) return;
    auto name = unescape(line.substr(0, eq));
    auto val = unescape(line.substr(eq + 1));
    if (!name || !val) return;
    // The first of two spellings wins.
    const std::uint32_t h = hashNoCase(*name);
    if (find(*name, h) >= 0) return;
    add({std::move(*name), std::move(*val), h, false});
}

std::optional<std::string> SettingsStore::value(std::string_view name) const {
    long i = find(name, hashNoCase(name));
    if (i < 0) return std::nullopt;
    return entries_[i].value;
}

void SettingsStore::setValue(std::string_view name, std::string_view value) {
    const std::uint32_t h = hashNoCase(name);
    if (long i = find(name, h); i >= 0) {
        Entry& e = entries_[i];
        e.name = std::string(name);
        e.value = std::string(value);
        e.set = true;
        return;
    }
    add({std::string(name), std::string(value), h, true});
}

void SettingsStore::save() {
    auto unreadable = [&](const std::string& why) {
        return FileError("Cannot read the settings file " + path_ + " (" + why + "), so it was not written", EACCES);
    };
    if (!readError_.empty()) throw unreadable(readError_);
    // Create Tolvane/Halvex below the configuration folder as needed.
    std::string dir = path_.substr(0, path_.rfind('/'));
    try {
        std::size_t pos = 1;
        while (pos != std::string::npos && pos < dir.size()) {
            pos = dir.find('/', pos + 1);
            ensureDir(dir.substr(0, pos));
        }
    } catch (const FileError& e) {
        throw FileError(format("Cannot create file %s", path_), e.errnum());
    }
    FileLock lock = lockBeside(path_);
    // The file as another process may have left it, and our values over it.
    // Every writer replaces the file by a rename, so the same file, size and
    // time mean nobody wrote it since we read it.
    if (stampOf(path_) != stamp_) {
        SettingsStore now(path_);
        if (!now.readError_.empty()) throw unreadable(now.readError_);
        for (const Entry& e : entries_)
            if (e.set) now.setValue(e.name, e.value);
        entries_ = std::move(now.entries_);
        index_ = std::move(now.index_);
    }

    std::string out(kHeader);
    out += '\n';
    for (const auto& e : entries_) {
        // '=' cannot stand in a name on a line; such names are never used.
        if (e.name.find('=') != std::string::npos) continue;
        appendEscaped(out, e.name);
        out += '=';
        appendEscaped(out, e.value);
        out += '\n';
    }
    // A new settings file is its owner's alone, so that secrets may be
    // kept in it; the writer keeps the mode of the file it replaces.
    if (!fileExists(path_)) {
        try {
            requireOwnerOnlyFile(path_);
        } catch (const FileError&) {
            throw;
        } catch (const AppError&) {
            // Not ours alone (made by another process meanwhile): written as it is.
        }
    }
    writeFileAtomic(path_, out, WriteFailure::CannotCreate);
}

}  // namespace halvex
