/*
 * Holds an INI file in memory as a list of named sections, each a vector of raw lines, loaded once
 * by load and written back whole by Flush through writtenForm. Single-key reads and writes go
 * through lookupSection, which resumes at current_, and findKey. ReadSection, ReadSectionValues
 * and EraseSection use SectionList::find and its own last-hit index instead. Each edit that adds,
 * alters or removes something sets changed_, and Flush writes only when changed_ is set.
 */
#include "ini/ini_store.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "fileio/files.h"
#include "ini/ini_lines.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

// Searches round the list from the last hit, so repeated lookups of one section find it at once;
// with 4 sections and lastHit_ 2 the order tried is 2, 3, 0, 1. An out-of-range lastHit_ starts at
// 0.
int SectionList::find(std::string_view name) {
    int n = static_cast<int>(sections_.size());
    if (n == 0) return -1;
    int start = (lastHit_ >= 0 && lastHit_ < n) ? lastHit_ : 0;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        if (equalsNoCase(sections_[i].name, name)) {
            lastHit_ = i;
            return i;
        }
    }
    return -1;
}

// The path goes through cutText with a limit of 255 * 16 = 4080; a FileError from load leaves the
// constructor, so no instance exists for an unreadable file.
IniStore::IniStore(std::string path) : path_(cutText(path, 255 * 16)) { load(); }

IniStore::~IniStore() {
    try {
        Flush();
    } catch (...) {
        // A destructor must not throw; callers that must see the error close() first.
    }
}

void IniStore::load() {
    sections_.clear();
    current_ = 0;
    changed_ = false;
    if (path_.empty() || !fileExists(path_)) return;
    std::string bytes;
    try {
        bytes = readFileBytes(path_);
    } catch (const FileError& e) {
        // Rethrows with the text ioErrorText gives for the same error number, so the message is
        // the runtime's.
        throw FileError(ioErrorText(e.errnum()), e.errnum());
    }
    auto& secs = sections_.sections();
    scanIniLines(
        bytes, [&](std::string_view name) { secs.push_back({std::string(name), {}}); },
        [&](std::string_view line) { secs.back().lines.emplace_back(line); });
    // Keep only the first of several sections with the same name. This alone
    // does not mark the file changed.
    if (secs.size() > 1) {
        // Sorts indices rather than sections; stable_sort keeps equal names in file order, so the
        // first of each group is the file's first. Example: names A, b, a give order 0, 2, 1, and
        // only index 2 is dropped, leaving A, b.
        std::vector<int> order(secs.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return compareNoCase(secs[a].name, secs[b].name) < 0; });
        std::vector<bool> drop(secs.size(), false);
        for (std::size_t k = 1; k < order.size(); ++k)
            if (equalsNoCase(secs[order[k]].name, secs[order[k - 1]].name)) drop[order[k]] = true;
        if (std::find(drop.begin(), drop.end(), true) != drop.end()) {
            std::vector<SectionList::Section> kept;
            kept.reserve(secs.size());
            for (std::size_t k = 0; k < secs.size(); ++k)
                if (!drop[k]) kept.push_back(std::move(secs[k]));
            secs = std::move(kept);
        }
    }
    changed_ = false;
}

// The same wrapping search as SectionList::find, but on current_, a cursor separate from the
// list's last hit; a created section goes at the end and becomes current.
int IniStore::lookupSection(std::string_view name, bool create) {
    auto& secs = sections_.sections();
    int n = static_cast<int>(secs.size());
    int start = (current_ >= 0 && current_ < n) ? current_ : 0;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        if (equalsNoCase(secs[i].name, name)) {
            current_ = i;
            return i;
        }
    }
    if (!create) return -1;
    secs.push_back({std::string(name), {}});
    current_ = static_cast<int>(secs.size()) - 1;
    return current_;
}

// Lines without '=' are skipped; the key is all text before the first '=', untrimmed and compared
// without regard to case, so "Port=1" matches "port". The lowest index wins.
int IniStore::findKey(const std::vector<std::string>& lines, std::string_view key) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        std::size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        if (equalsNoCase(std::string_view(l).substr(0, eq), key)) return static_cast<int>(i);
    }
    return -1;
}

std::string IniStore::ReadString(std::string_view section, std::string_view key, std::string_view def) {
    int s = lookupSection(section, false);
    if (s < 0) return cutText(def);
    const auto& lines = sections_.sections()[s].lines;
    int k = findKey(lines, key);
    if (k < 0) return cutText(def);
    const std::string& l = lines[k];
    // Everything after the first '=' is the value: "a=b=c" read with key "a" gives "b=c".
    return l.substr(l.find('=') + 1);
}

void IniStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // An empty key with a section or value erases that section; with neither it only flushes.
    if (key.empty()) {
        if (!section.empty() || !value.empty()) EraseSection(section);
        else Flush();
        return;
    }
    // A carriage return would end the line on the next read: it becomes a blank.
    std::string line = cutText(std::string(key) + "=" + std::string(value));
    for (char& c : line)
        if (c == '\r') c = ' ';
    // A missing section is created, but changed_ is set only when a line is added or differs, so
    // rewriting the same value leaves the file alone; a key in different case counts as a change,
    // since whole lines are compared.
    int s = lookupSection(section, true);
    auto& lines = sections_.sections()[s].lines;
    int k = findKey(lines, key);
    if (k < 0) {
        lines.push_back(std::move(line));
        changed_ = true;
    } else if (lines[k] != line) {
        lines[k] = std::move(line);
        changed_ = true;
    }
}

int IniStore::ReadInteger(std::string_view section, std::string_view key, int def) {
    std::string v = ReadString(section, key, "");
    long long r;
    if (!parseInteger(v, r)) return def;
    return static_cast<int>(r);
}

void IniStore::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

bool IniStore::ReadBool(std::string_view section, std::string_view key, bool def) {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniStore::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Appends without clearing list; a line without '=' gives an empty name.
void IniStore::ReadSection(std::string_view section, std::vector<std::string>& list) {
    int s = sections_.find(section);
    if (s < 0) return;
    for (const auto& l : sections_.sections()[s].lines) {
        std::size_t eq = l.find('=');
        list.push_back(eq == std::string::npos ? std::string() : l.substr(0, eq));
    }
}

void IniStore::ReadSections(std::vector<std::string>& list) {
    list.clear();
    for (const auto& s : sections_.sections()) list.push_back(s.name);
}

void IniStore::ReadSectionValues(std::string_view section, std::vector<std::string>& list) {
    int s = sections_.find(section);
    if (s < 0) return;
    for (const auto& l : sections_.sections()[s].lines) list.push_back(l);
}

// Erasing shifts later indices down, so both cursors return to 0.
void IniStore::EraseSection(std::string_view section) {
    int s = sections_.find(section);
    if (s < 0) return;
    sections_.sections().erase(sections_.sections().begin() + s);
    sections_.setLastHit(0);
    current_ = 0;
    changed_ = true;
}

void IniStore::DeleteKey(std::string_view section, std::string_view key) {
    int s = lookupSection(section, false);
    if (s < 0) return;
    auto& lines = sections_.sections()[s].lines;
    int k = findKey(lines, key);
    if (k < 0) return;
    lines.erase(lines.begin() + k);
    changed_ = true;
}

// Each section reserves its name plus 6 bytes for '[', ']' and two CR LF pairs, each line its
// length plus 2. Sections with no lines are not written, so an empty section read from the file
// disappears on the next write.
std::string IniStore::writtenForm() const {
    std::size_t total = 0;
    for (const auto& s : sections_.sections()) {
        total += s.name.size() + 6;
        for (const auto& l : s.lines) total += l.size() + 2;
    }
    std::string out;
    out.reserve(total);
    for (const auto& s : sections_.sections()) {
        if (s.lines.empty()) continue;
        out += '[';
        out += s.name;
        out += "]\r\n";
        for (const auto& l : s.lines) {
            out += l;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void IniStore::WriteToStrings(std::vector<std::string>& list) {
    for (const auto& s : sections_.sections()) {
        if (s.lines.empty()) continue;
        list.push_back("[" + s.name + "]");
        for (const auto& l : s.lines) list.push_back(l);
        list.emplace_back();
    }
}

void IniStore::Flush() {
    // When writeFileAtomic throws, changed_ stays set and the destructor tries again; an empty
    // path drops the mark without writing.
    if (changed_ && !path_.empty()) writeFileAtomic(path_, writtenForm(), WriteFailure::RuntimeText);
    changed_ = false;
}

}  // namespace halvex
