// The reader and writer of every INI-style data file.
//
// An instance is opened on one path, reads the whole file at once, answers
// reads and takes writes in memory, and writes the whole file back when it is
// closed (destroyed) or flushed, if anything changed.
//
// The file's rules: a line ends at CR (an LF right after it is skipped; an LF
// elsewhere is an ordinary character); code 26 ends the file; each line keeps
// at most 255 bytes; empty lines are dropped; "[name]" starts a section (the
// name as it stands, not trimmed); lines before the first section are
// dropped; "key=value" lines match by key without regard to case, nothing
// trimmed; of several sections with one name only the first is kept; of
// several lines with one key the first is the one read and written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The section names in file order, each with its lines, and the index of the
// section found by the last name search, where the next one starts.
class SectionList {
public:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };

    std::vector<Section>& sections() { return sections_; }
    const std::vector<Section>& sections() const { return sections_; }
    // The index of the named section (without regard to case), searching
    // from the last hit and wrapping around; -1 when there is none.
    int find(std::string_view name);
    int lastHit() const { return lastHit_; }
    void setLastHit(int i) { lastHit_ = i; }
    void clear() {
        sections_.clear();
        lastHit_ = 0;
    }

private:
    std::vector<Section> sections_;
    int lastHit_ = 0;
};

class IniStore {
public:
    // Opens the file and reads it whole; a missing file gives an empty
    // instance. A file that exists but cannot be read throws FileError with
    // the runtime's text.
    explicit IniStore(std::string path);
    // Flushes; a failure to write is swallowed here, so close explicitly
    // with close() where the error must be shown.
    virtual ~IniStore();
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;

    virtual std::string ReadString(std::string_view section, std::string_view key, std::string_view def);
    virtual void WriteString(std::string_view section, std::string_view key, std::string_view value);
    virtual int ReadInteger(std::string_view section, std::string_view key, int def);
    virtual void WriteInteger(std::string_view section, std::string_view key, int value);
    virtual bool ReadBool(std::string_view section, std::string_view key, bool def);
    virtual void WriteBool(std::string_view section, std::string_view key, bool value);
    virtual void ReadSection(std::string_view section, std::vector<std::string>& list);
    virtual void ReadSections(std::vector<std::string>& list);
    virtual void ReadSectionValues(std::string_view section, std::vector<std::string>& list);
    virtual void EraseSection(std::string_view section);
    virtual void DeleteKey(std::string_view section, std::string_view key);
    virtual void WriteToStrings(std::vector<std::string>& list);
    // Writes the file if it is marked changed, then clears the mark. Throws
    // FileError with the runtime's text when the file cannot be written; the
    // file on disk then stays as it was.
    virtual void Flush();

    // Flushes now, so that a write error reaches the caller; the destructor
    // then has nothing left to write.
    void close() { Flush(); }

    bool changed() const { return changed_; }
    const std::string& path() const { return path_; }

private:
    void load();
    // Section lookup for ReadString/WriteString/DeleteKey: resumes at the
    // current section index. create: append a new section when missing.
    int lookupSection(std::string_view name, bool create);
    static int findKey(const std::vector<std::string>& lines, std::string_view key);
    std::string writtenForm() const;

    std::string path_;
    bool changed_ = false;
    SectionList sections_;
    int current_ = 0;
};

// The program creates every INI instance as this kind; it adds nothing.
class IniStoreEx : public IniStore {
public:
    using IniStore::IniStore;
};

}  // namespace halvex
