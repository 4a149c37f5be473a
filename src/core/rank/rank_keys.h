// The API keys of data-file rank engines, kept in the user's settings file
// (one value "RankKey.NAME" per engine). A key goes into the file only while
// the file is its owner's alone (a secret of the settings store, as the SMTP
// password is); it is never shown or written anywhere else.
#pragma once

#include <string>

namespace halvex {

class SettingsStore;

class RankKeys {
public:
    explicit RankKeys(SettingsStore& settings) : settings_(settings) {}

    // The engine's key; empty when none is set.
    std::string key(const std::string& engine) const;
    bool hasKey(const std::string& engine) const { return !key(engine).empty(); }

    // Stores the key (empty: removes it) and writes the settings file at
    // once. Throws AppError, storing nothing, when the key holds a control
    // character; FileError naming the file, storing no key, when the file
    // may be read by others or cannot be written.
    void setKey(const std::string& engine, const std::string& key);

    static std::string valueName(const std::string& engine) { return "RankKey." + engine; }

private:
    SettingsStore& settings_;
};

}  // namespace halvex
