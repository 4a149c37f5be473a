// The per-user settings: string values under Tolvane/Halvex/init in the
// user's configuration folder ($XDG_CONFIG_HOME, default ~/.config). Value
// names compare without regard to case; a value keeps the spelling of the
// name it was last written with.
//
// The file holds one "name=value" line per value, with backslash escapes
// (\\, \r, \n) so any text survives. A damaged file never stops the program:
// lines that make no sense are skipped, and the next save writes a good file.
// A file that exists but cannot be read (no permission) is another matter:
// the program goes on with the defaults and never writes over it.
//
// A secret (the SMTP password) is kept only in a file that its owner alone
// may read: the file is created with mode 0600, exposure() tells when the
// file read may be read by others (its secrets are then not to be used), and
// a secret set in this session is not written into such a file (save() says
// so, naming the file).
//
// Another Halvex process may close between our start and our close. The save
// therefore reads the file again under the lock beside it and puts in only
// the values set in this session, so values another process wrote and we
// never touched survive.
#pragma once

#include <cstdint>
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

    // Empty when the file was read or does not exist; otherwise the
    // runtime's text for why it could not be read ("File access denied").
    const std::string& readError() const { return readError_; }

    std::optional<std::string> value(std::string_view name) const;
    // Sets a value for this session; save() writes it.
    void setValue(std::string_view name, std::string_view value);

    // Sets a secret for this session; save() writes it into a file that its
    // owner alone may read.
    void setSecretValue(std::string_view name, std::string_view value);
    // Why the file as read is no place for secrets ("/path can be read by
    // other users (mode 0644)"); empty when only its owner may read it or
    // there is none.
    const std::string& exposure() const { return exposure_; }

    // Writes the file whole (creating its folders, a new file with mode
    // 0600), under the lock beside it: the file as it is now, with the values
    // set in this session put in. Throws FileError, and writes nothing, when
    // the file exists and cannot be read (now or at the start). When a secret
    // set in this session cannot be kept because others may read the file,
    // everything else is written and FileError then names the file.
    void save();

    const std::string& path() const { return path_; }

private:
    struct Entry {
        std::string name;
        std::string value;
        std::uint32_t hash = 0;  // of the name without regard to case
        bool set = false;        // set in this session
        bool secret = false;     // set as a secret
        std::optional<std::string> stored;  // the value in the file as read
    };
    // The exposure of the file at path now (empty: private or absent).
    static std::string exposureOf(const std::string& path);
    // Reads the file into entries_ (replacing them); the runtime's text
    // when it exists and cannot be read.
    std::string readFile();
    // Adds a line's entry unless an entry of that name (any case) exists.
    void addParsed(std::string_view line);
    // The entry's index, or -1. The index is an open-addressing table of
    // (hash, entry number plus one; 0 is a free slot), so that a file of a
    // million lines reads in one pass.
    long find(std::string_view name, std::uint32_t hash) const;
    void add(Entry e);
    void rebuildIndex(std::size_t capacity);

    // The file as read: folder entry, size and time (all zero when absent).
    struct Stamp {
        unsigned long long dev = 0, ino = 0;
        long long size = 0, sec = 0, nsec = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::string& path);

    std::string path_;
    std::string readError_;
    std::string exposure_;
    Stamp stamp_;
    std::vector<Entry> entries_;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;
    };
    std::vector<Slot> index_;
};

}  // namespace halvex
