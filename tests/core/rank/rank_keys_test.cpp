// API keys of the data-file rank engines: kept in the settings file only
// while it is its owner's alone.
#include "rank/rank_keys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "settings/settings_store.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::TempDir;

namespace {

// Returns the permission bits, or -1 when stat fails, so a missing file never matches an expected
// mode.
int modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

}  // namespace

// Each case gets a fresh directory; an existing file is written and its mode set before
// SettingsStore opens it. setKey either stores the key (refusal empty) or throws AppError, whose
// text holds the refusal and, for an existing file, that file's path. Mode 0620 lets only the
// group write, yet it is refused with the same wording and its own mode.
TEST(RankKeys, AKeyIsKeptOnlyInAFileOfItsOwnerAlone) {
    struct Case {
        const char* name;
        const char* existing;  // the file before, or null
        int mode;
        std::string key;
        const char* refusal;  // empty: kept
    } cases[] = {
        {"no settings file yet: made private", nullptr, 0, "k-1", ""},
        {"a private file", "Proxy=0\n", 0600, "k-2", ""},
        {"a file others may read", "Proxy=0\n", 0644, "k-3", "can be read by other users (mode 0644)"},
        {"a file others may write", "Proxy=0\n", 0620, "k-4", "can be read by other users (mode 0620)"},
        {"a key with a line break", nullptr, 0, "k\r\nX-Evil: 1", "cannot hold a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("config/Tolvane/Halvex/init");
        if (c.existing) {
            dir.write("config/Tolvane/Halvex/init", c.existing);
            ::chmod(path.c_str(), static_cast<mode_t>(c.mode));
        }
        SettingsStore settings(path);
        RankKeys keys(settings);
        try {
            keys.setKey("brave", c.key);
            // This line is reached only when setKey did not throw, so a case that expects a
            // refusal fails here.
            EXPECT_STREQ(c.refusal, "");
        } catch (const AppError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            if (c.existing) EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << "names the file";
        }
        const std::string stored = dir.read("config/Tolvane/Halvex/init");
        // A refusal leaves no RankKey line and keeps the file's mode. Success leaves the line,
        // mode 0600, and a value that a new SettingsStore reads back.
        if (*c.refusal) {
            EXPECT_EQ(stored.find("RankKey"), std::string::npos);
            if (c.existing) EXPECT_EQ(modeOf(path), c.mode);  // left as it was
        } else {
            EXPECT_NE(stored.find("RankKey.brave=" + c.key + "\n"), std::string::npos);
            EXPECT_EQ(modeOf(path), 0600);
            EXPECT_EQ(SettingsStore(path).value("RankKey.brave"), std::optional<std::string>(c.key));
        }
    }
}

// A plain save creates a new file, together with its folder, at mode 0600, and exposure() reports
// nothing for it. An existing 0644 file keeps 0644 on save, whereas setKey refuses such a file.
TEST(RankKeys, ANewSettingsFileIsPrivateAndAnExistingOneKeepsItsMode) {
    TempDir dir;
    SettingsStore fresh(dir.file("a/init"));
    fresh.setValue("Proxy", "1");
    fresh.save();
    EXPECT_EQ(modeOf(dir.file("a/init")), 0600);
    EXPECT_EQ(SettingsStore(dir.file("a/init")).exposure(), "");

    dir.write("b/init", "Proxy=0\n");
    ::chmod(dir.file("b/init").c_str(), 0644);
    SettingsStore old(dir.file("b/init"));
    old.setValue("Proxy", "1");
    old.save();
    EXPECT_EQ(modeOf(dir.file("b/init")), 0644);
}
