// The unzip front end with the real library (libhvunzip.so beside the test
// program): what is written where, what is refused, and the library loaded
// for each extraction only.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>

#include "core/update/update_test_support.h"
#include "core/update/zip_maker.h"
#include "forms/scripted_ui.h"
#include "support/cwd.h"
#include "support/temp_dir.h"
#include "update/unzipper.h"

using namespace halvex;
using namespace halvex::test;
namespace fs = std::filesystem;

namespace {

// Returns an empty string when getcwd fails.
std::string cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

class UnzipperTest : public ::testing::Test {
protected:
    // Each test extracts into data/ with overwriting on. The two handlers turn every progress
    // event into "type name size" and every message into "code text", so expectations compare
    // plain strings.
    UnzipperTest() : zip(ui) {
        fs::create_directories(dir.file("data"));
        zip.ExtractDir = dir.file("data");
        zip.ExtractOptions.OverwriteExisting = true;
        zip.OnProgress = [this](int type, const std::string& name, int size) {
            progress.push_back(std::to_string(type) + " " + name + " " + std::to_string(size));
        };
        zip.OnMessage = [this](int code, const std::string& m) { messages.push_back(std::to_string(code) + " " + m); };
    }
    // Makes the archive, names it and extracts it.
    void extract(const ZipMaker& m) {
        ASSERT_TRUE(m.write(dir.file("hveng.zip")));
        zip.setArchiveName(dir.file("hveng.zip"));
        zip.Extract();
    }
    // The extracted folder as a map of file name to contents.
    std::map<std::string, std::string> data() { return tree(dir.file("data")); }

    TempDir dir;
    ScriptedUi ui;
    Unzipper zip;
    std::vector<std::string> progress;
    std::vector<std::string> messages;
};

}  // namespace

TEST_F(UnzipperTest, WritesEveryFileByItsBaseNameReplacingOnlyFilesOfTheSameName) {
    dir.write("data/Lycos.hvx", "old lycos");
    dir.write("data/Excite.hvx", "kept");
    const std::string before = cwd();
    // The folder entry more/ is reported and skipped, and more/Yahoo.hvx lands as data/Yahoo.hvx
    // by its base name. Excite.hvx is not in the archive, so it stays.
    extract(ZipMaker().add("Lycos.hvx", "new lycos").addFolder("more/").add("more/Yahoo.hvx", std::string(70000, 'y')));
    EXPECT_EQ(zip.lastResult(), kUnzipResultOk);
    EXPECT_EQ(data(), (std::map<std::string, std::string>{
                          {"Excite.hvx", "kept"}, {"Lycos.hvx", "new lycos"}, {"Yahoo.hvx", std::string(70000, 'y')}}));
    // A good archive shows no dialog.
    EXPECT_EQ(ui.messages, std::vector<std::string>{});
    // In the expected progress, "new lycos" is 9 bytes. The 70000 bytes of Yahoo.hvx cross 32768
    // and 65536, giving two type-1 steps with a blank name and size 0.
    EXPECT_EQ(messages, std::vector<std::string>{"0 Skipped folder more/"});
    // A new file, a step for every 32 KiB written, the end of the batch.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"0 Lycos.hvx 9", "0 more/Yahoo.hvx 70000", "1   0", "1   0", "2   0"}));
    // Three entries, with the skipped folder counted among them.
    EXPECT_EQ(zip.entries().size(), 3u);
    // Extraction leaves the process's current folder as it found it.
    EXPECT_EQ(cwd(), before);
    EXPECT_FALSE(zip.busy());
}

TEST_F(UnzipperTest, EntriesThatCouldLeaveTheFolderAreSkipped) {
    const std::string outside = dir.file("outside/evil.hvx");
    dir.write("outside/.keep", "");
    struct Case {
        const char* name;
        ZipMaker archive;
        std::string message;
    } cases[] = {
        {"a parent folder", ZipMaker().add("../evil.hvx", "x"), "3 Skipped ../evil.hvx: its name contains \"..\""},
        {"a parent folder further in", ZipMaker().add("a/../../outside/evil.hvx", "x"),
         "3 Skipped a/../../outside/evil.hvx: its name contains \"..\""},
        {"an absolute path", ZipMaker().add(outside, "x"), "3 Skipped " + outside + ": its name is an absolute path"},
        {"a backslash", ZipMaker().add("..\\outside\\evil.hvx", "x"),
         "3 Skipped ..\\outside\\evil.hvx: its name contains \"..\""},
        {"a backslash alone", ZipMaker().add("sub\\evil.hvx", "x"),
         "3 Skipped sub\\evil.hvx: its name contains a backslash"},
        {"a name ending in a dot", ZipMaker().add("sub/.", "x"), "3 Skipped sub/.: it names no file"},
        {"a symbolic link", ZipMaker().addLink("evil.hvx", outside), "4 Skipped evil.hvx: it is a symbolic link"},
    };
    // Each case appends a good.hvx, so the bad entry must be skipped alone. The result is Skipped
    // rather than Failed, and the good file is still written.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // data/ is removed each time so nothing from an earlier case counts, and the extraction
        // makes it again.
        fs::remove_all(dir.file("data"));
        extract(c.archive.add("good.hvx", "good"));
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(zip.lastResult(), kUnzipResultSkipped);
        EXPECT_EQ(data(), (std::map<std::string, std::string>{{"good.hvx", "good"}}));
        // Nothing may appear beside the .keep in the folder the bad names point at.
        EXPECT_EQ(tree(dir.file("outside")), (std::map<std::string, std::string>{{".keep", ""}}));
    }
}

TEST_F(UnzipperTest, ZipBombsAreRefused) {
    dir.write("data/good.hvx", "old");
    ZipMaker many;
    // i runs from 0 to 10000 inclusive, giving 10001 entries, one more than the limit. The whole
    // archive is refused before good.hvx is touched.
    for (int i = 0; i <= 10000; ++i) many.add("e" + std::to_string(i) + ".hvx", "");
    extract(many);
    EXPECT_EQ(messages, std::vector<std::string>{"2 Refused " + dir.file("hveng.zip") +
                                                 ": it holds 10001 entries, more than 10000"});
    EXPECT_EQ(zip.lastResult(), kUnzipResultFailed);
    EXPECT_EQ(data(), (std::map<std::string, std::string>{{"good.hvx", "old"}}));

    messages.clear();
    // 64 MiB plus one is 67108865 bytes, one past the limit. Only big.hvx is skipped, and good.hvx
    // is still replaced.
    extract(ZipMaker().add("big.hvx", std::string(64 * 1024 * 1024 + 1, '\0')).add("good.hvx", "new"));
    EXPECT_EQ(messages, std::vector<std::string>{"5 Skipped big.hvx: it unpacks to more than 67108864 bytes"});
    EXPECT_EQ(zip.lastResult(), kUnzipResultSkipped);
    EXPECT_EQ(data(), (std::map<std::string, std::string>{{"good.hvx", "new"}}));
}

TEST_F(UnzipperTest, ADamagedEntryLeavesTheOldFileWhole) {
    dir.write("data/Lycos.hvx", "old lycos");
    // The entry is stored uncompressed, so changing one archive byte changes one data byte.
    ASSERT_TRUE(ZipMaker()
                    .add("Lycos.hvx", std::string(1000, 'L'), /*stored=*/true)
                    .add("Excite.hvx", "new")
                    .write(dir.file("hveng.zip")));
    std::string bytes = dir.read("hveng.zip");
    // A byte in the middle of the stored data of the first entry.
    auto at = [&](std::size_t i) {
        // Reads a little-endian 16-bit value at byte i.
        return static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    };
    // A ZIP local header is 30 bytes, with the name length at offset 26 and the extra-field length
    // at offset 28, so the first entry's data starts right after those. Adding 500 lands inside
    // its 1000 bytes, counting from the start of the file.
    bytes[30 + at(26) + at(28) + 500] = 'X';
    dir.write("hveng.zip", bytes);
    zip.setArchiveName(dir.file("hveng.zip"));
    zip.Extract();
    ASSERT_EQ(messages.size(), 1u);
    // Only the code and entry name are checked; the reason text after them is left open.
    EXPECT_EQ(messages[0].rfind("6 Skipped Lycos.hvx: ", 0), 0u) << messages[0];
    // Excite.hvx still comes in, while Lycos.hvx keeps its old bytes.
    EXPECT_EQ(data(), (std::map<std::string, std::string>{{"Excite.hvx", "new"}, {"Lycos.hvx", "old lycos"}}));
}

TEST_F(UnzipperTest, AnArchiveTheLibraryCannotReadWritesNothing) {
    dir.write("data/Lycos.hvx", "old lycos");
    ASSERT_TRUE(ZipMaker().add("Lycos.hvx", std::string(5000, 'L')).write(dir.file("whole.zip")));
    const std::string whole = dir.read("whole.zip");
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> shown;  // by the scan
    } cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2), {}},
        {"no archive at all", "just text", {"No valid zip entries found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        ui.messages.clear();
        dir.write("hveng.zip", c.bytes);
        // The scan in setArchiveName may throw ZipScanError. It is caught so that Extract still
        // runs and must fail on its own.
        try {
            zip.setArchiveName(dir.file("hveng.zip"));
        } catch (const ZipScanError&) {
        }
        EXPECT_EQ(ui.messages, c.shown);
        zip.Extract();
        ASSERT_EQ(messages.size(), 1u);
        // Extract reports code 1 with its reason after the colon and writes nothing.
        EXPECT_EQ(messages[0].rfind("1 Cannot open zip archive " + dir.file("hveng.zip") + ": ", 0), 0u) << messages[0];
        EXPECT_EQ(zip.lastResult(), kUnzipResultFailed);
        EXPECT_EQ(data(), (std::map<std::string, std::string>{{"Lycos.hvx", "old lycos"}}));
    }
}

TEST_F(UnzipperTest, TheLibraryIsLoadedForEachExtractionAndUnloadedAfter) {
    auto loadedNow = [this] {
        // With RTLD_NOLOAD, dlopen returns a handle only if the library is already loaded, and it
        // loads nothing itself. The dlclose drops the reference that handle added.
        void* h = dlopen(zip.LibraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    };
    ASSERT_FALSE(loadedNow());
    bool loadedDuring = false;
    // This is sampled from inside a progress event, while an extraction is under way.
    zip.OnProgress = [&](int, const std::string&, int) { loadedDuring = loadedNow() && Unzipper::libraryLoaded(); };
    for (const char* folder : {"data", "new"}) {
        SCOPED_TRACE(folder);
        loadedDuring = false;
        zip.ExtractDir = dir.file(folder);  // "new" does not exist yet: it is made
        // Each file's contents are its folder's name, so the two runs' results can be told apart.
        extract(ZipMaker().add("Lycos.hvx", folder));
        EXPECT_TRUE(loadedDuring);
        EXPECT_FALSE(loadedNow());
        EXPECT_FALSE(Unzipper::libraryLoaded());
        EXPECT_EQ(dir.read(std::string(folder) + "/Lycos.hvx"), folder);
    }
}

TEST_F(UnzipperTest, AMissingLibraryOrMissingExportsUnpackNothing) {
    Dl_info libzip{};
    // dladdr finds the file that holds libzip's zip_open, which is a real shared library with
    // neither of the two exports.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zip_open), &libzip), 0);
    struct Case {
        const char* name;
        std::string library;
        std::vector<std::string> shown;
    } cases[] = {
        {"no such file", dir.file("libhvunzip.so"), {"Unzip library not found"}},
        {"neither export", libzip.dli_fname,
         {"UnzipExec function not found in the unzip library", "UnzipVersion function not found in the unzip library"}},
        {"no UnzipVersion", HALVEX_UNZIP_NOVERSION, {"UnzipVersion function not found in the unzip library"}},
    };
    // Kept so it can be restored after the cases.
    const std::string real = zip.LibraryPath;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        zip.LibraryPath = c.library;
        extract(ZipMaker().add("Lycos.hvx", "new"));
        EXPECT_EQ(ui.messages, c.shown);
        // The library never ran, so the result is kNotRun rather than a failure code.
        EXPECT_EQ(zip.lastResult(), Unzipper::kNotRun);
        EXPECT_EQ(data(), (std::map<std::string, std::string>{}));  // not even the fake's "called"
        EXPECT_FALSE(Unzipper::libraryLoaded());
    }
    // Nothing is left busy: the real library unpacks at the next try.
    zip.LibraryPath = real;
    // The archive named by the last case's extraction is reused without naming it again.
    zip.Extract();
    EXPECT_EQ(data(), (std::map<std::string, std::string>{{"Lycos.hvx", "new"}}));
}

TEST_F(UnzipperTest, AnErrorInAHandlerStopsTheLibraryAndReachesTheCaller) {
    zip.OnProgress = [](int type, const std::string& name, int) {
        // Throws at the new-file event for the second entry, after a.hvx is already written.
        if (type == Unzipper::kProgressNewFile && name == "b.hvx") throw std::runtime_error("stop here");
    };
    ASSERT_TRUE(ZipMaker().add("a.hvx", "a").add("b.hvx", "b").add("c.hvx", "c").write(dir.file("hveng.zip")));
    zip.setArchiveName(dir.file("hveng.zip"));
    // The handler's exception comes out of Extract, and the run counts as cancelled. c.hvx is
    // never reached, the library is unloaded, and the unzipper is no longer busy.
    EXPECT_THROW(zip.Extract(), std::runtime_error);
    EXPECT_EQ(zip.lastResult(), kUnzipResultCancelled);
    EXPECT_EQ(data(), (std::map<std::string, std::string>{{"a.hvx", "a"}}));
    EXPECT_FALSE(zip.busy());
    EXPECT_FALSE(Unzipper::libraryLoaded());
}

TEST_F(UnzipperTest, ARelativeArchiveNameCountsFromTheFolderItWasNamedIn) {
    ASSERT_TRUE(ZipMaker().add("Lycos.hvx", "new").write(dir.file("hveng.zip")));
    // The former folder is restored when the test ends.
    ScopedCwd here(dir.path());
    // The relative name counts from the temporary folder that is current now, so the archive is
    // still found although it is not in data/.
    zip.setArchiveName("hveng.zip");
    zip.Extract();  // inside data/
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(data(), (std::map<std::string, std::string>{{"Lycos.hvx", "new"}}));
}
