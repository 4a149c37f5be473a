/*
 * Tests the INI store against the rules of the format it reads and writes. Each parameterized case
 * lays a file down, opens an IniStoreEx on it and runs an operation. It then compares what was
 * read, and the exact bytes on disk once the store has gone out of scope. Further tests cover a
 * missing file, section and key listings, random binary input and a failed write. A last test
 * checks that the read-only IniView answers each read the same way the store does.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "ini/ini_store.h"
#include "ini/ini_view.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::TempDir;

namespace {

// One row of the rule table: name becomes the gtest case name, before and after are exact file
// bytes with their CR LF endings, and op returns a string so that several reads can be joined with
// "|" and checked in one comparison.
struct IniCase {
    const char* name;
    std::string before;                        // file content before opening
    std::function<std::string(IniStore&)> op;  // reads and writes; returns what was read
    std::string read;                          // expected result of op
    std::string after;                         // file content after closing
};

class IniRules : public ::testing::TestWithParam<IniCase> {};

// The inner block matters: the store is destroyed at its closing brace, and only after that is the
// file read back, so after holds what the store wrote on the way out, or the untouched original
// when nothing changed.
TEST_P(IniRules, ReadWriteAndWrittenForm) {
    const IniCase& c = GetParam();
    TempDir dir;
    dir.write("f.ini", c.before);
    std::string got;
    {
        IniStoreEx ini(dir.file("f.ini"));
        got = c.op(ini);
    }
    EXPECT_EQ(got, c.read);
    EXPECT_EQ(dir.read("f.ini"), c.after);
}

// 300 characters, well past the 255 limit on a line; the limit counts the whole line, so "key="
// takes 4 of the 255 and the written value keeps 251 x's, just as a 300-character "k=..." line
// reads back as 255 - 2 = 253 characters.
const std::string k300(300, 'x');

// In every case that writes, each section comes out followed by a blank CR LF line, lines before
// the first section are lost, and duplicate sections whose names differ only in case fold into the
// first; cases that only read leave the bytes as they were. The last lambda hands each case's name
// to gtest.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRules,
    ::testing::Values(
        IniCase{"LinesBeforeAnySectionAreDroppedOnWrite", "stray\r\n[A]\r\nk=1\r\n",
                [](IniStore& i) { i.WriteString("A", "j", "2"); return i.ReadString("A", "k", "?"); },
                "1", "[A]\r\nk=1\r\nj=2\r\n\r\n"},
        IniCase{"DuplicateSectionUnreadAndKeptUntilAWrite", "[Site]\r\nk=1\r\n[SITE]\r\nk=2\r\n",
                [](IniStore& i) { return i.ReadString("site", "K", "?"); }, "1",
                "[Site]\r\nk=1\r\n[SITE]\r\nk=2\r\n"},
        IniCase{"DuplicateSectionGoneAfterAWrite", "[Site]\r\nk=1\r\n[SITE]\r\nk=2\r\n",
                [](IniStore& i) { i.WriteString("SITE", "n", "x"); return i.ReadString("Site", "n", "?"); },
                "x", "[Site]\r\nk=1\r\nn=x\r\n\r\n"},
        IniCase{"BracketWithTrailingBlankIsAnOrdinaryLine", "[A]\r\n[B] \r\nk=1\r\n",
                [](IniStore& i) { return i.ReadString("B", "k", "none") + "|" + i.ReadString("A", "k", "?"); },
                "none|1", "[A]\r\n[B] \r\nk=1\r\n"},
        IniCase{"KeySpellingChangeRewritesTheLine", "[S]\r\ndesc=old\r\n",
                [](IniStore& i) { i.WriteString("S", "DESC", "old"); return std::string(i.changed() ? "changed" : "same"); },
                "changed", "[S]\r\nDESC=old\r\n\r\n"},
        IniCase{"IdenticalLineLeavesTheFileUntouched", "[S]\r\ndesc=old\r\n",
                [](IniStore& i) { i.WriteString("s", "desc", "old"); return std::string(i.changed() ? "changed" : "same"); },
                "same", "[S]\r\ndesc=old\r\n"},
        IniCase{"WrittenLineIsCutTo255", "",
                [](IniStore& i) { i.WriteString("S", "key", k300); return std::to_string(i.ReadString("S", "key", "").size()); },
                "251", "[S]\r\nkey=" + std::string(251, 'x') + "\r\n\r\n"},
        IniCase{"EmptyKeyErasesTheSection", "[A]\r\nk=1\r\n[B]\r\nk=2\r\n",
                [](IniStore& i) { i.WriteString("A", "", ""); return i.ReadString("A", "k", "gone"); },
                "gone", "[B]\r\nk=2\r\n\r\n"},
        IniCase{"ErasingTheOnlySectionWritesAnEmptyFile", "[A]\r\nk=1\r\n",
                [](IniStore& i) { i.EraseSection("a"); return std::string(); }, "", ""},
        IniCase{"SectionWithoutLinesIsNotWritten", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n",
                [](IniStore& i) { i.DeleteKey("A", "K"); return std::string(); }, "", "[B]\r\nj=2\r\n\r\n"},
        IniCase{"LongLineReadAs255AndCutOnTheNextWrite", "[A]\r\nk=" + std::string(298, 'y') + "\r\n",
                [](IniStore& i) { auto v = i.ReadString("A", "k", ""); i.WriteString("A", "z", "1"); return std::to_string(v.size()); },
                "253", "[A]\r\nk=" + std::string(253, 'y') + "\r\nz=1\r\n\r\n"},
        IniCase{"LineFeedAloneDoesNotEndALine", "[A]\nk=1\nj=2\n",
                [](IniStore& i) { return i.ReadString("A]\nk=1\nj=2\n", "x", "def") + "|" + i.ReadString("A", "k", "none"); },
                "def|none", "[A]\nk=1\nj=2\n"},
        IniCase{"NothingIsTrimmedAndLaterEqualsBelongToTheValue", "[A]\r\nKEY1 = x=y\r\n",
                [](IniStore& i) { return i.ReadString("A", "KEY1 ", "?") + "|" + i.ReadString("A", "KEY1", "none"); },
                " x=y|none", "[A]\r\nKEY1 = x=y\r\n"},
        IniCase{"FirstOfTwoEqualKeysIsReadAndWritten", "[A]\r\nk=1\r\nK=2\r\n",
                [](IniStore& i) { auto v = i.ReadString("A", "k", ""); i.WriteString("A", "k", "3"); return v; },
                "1", "[A]\r\nk=3\r\nK=2\r\n\r\n"},
        IniCase{"EndOfFileMarkEndsReading", "[A]\r\nk=1\x1a\r\nj=2\r\n",
                [](IniStore& i) { return i.ReadString("A", "k", "") + "|" + i.ReadString("A", "j", "none"); },
                "1|none", "[A]\r\nk=1\x1a\r\nj=2\r\n"},
        IniCase{"EmptySectionNameAndSemicolonLines", "[]\r\n;c=1\r\n",
                [](IniStore& i) { return i.ReadString("", ";C", "?"); }, "1", "[]\r\n;c=1\r\n"},
        IniCase{"NewSectionsFollowInCreationOrder", "[B]\r\nk=1\r\n",
                [](IniStore& i) { i.WriteString("Z", "a", "1"); i.WriteString("C", "a", "2"); i.WriteString("b", "n", "v"); return std::string(); },
                "", "[B]\r\nk=1\r\nn=v\r\n\r\n[Z]\r\na=1\r\n\r\n[C]\r\na=2\r\n\r\n"},
        IniCase{"IntegersAndHex", "[A]\r\nh=0X1f\r\nbad=12a\r\nneg=-7\r\n",
                [](IniStore& i) {
                    // "0X1f" reads as 31 despite the upper-case prefix; "12a" is not a whole
                    // number, so its default 5 comes back; ReadBool on a missing key returns its
                    // default true, which to_string prints as 1.
                    return std::to_string(i.ReadInteger("A", "h", 0)) + "," + std::to_string(i.ReadInteger("A", "bad", 5)) +
                           "," + std::to_string(i.ReadInteger("A", "neg", 0)) + "," + std::to_string(i.ReadBool("A", "none", true));
                },
                "31,5,-7,1", "[A]\r\nh=0X1f\r\nbad=12a\r\nneg=-7\r\n"},
        IniCase{"CarriageReturnInAValueNeverSplitsTheLine", "",
                [](IniStore& i) { i.WriteString("A", "k", "one\rtwo"); return std::string(); }, "",
                "[A]\r\nk=one two\r\n\r\n"}),
    [](const ::testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

// A store opened on a file that does not exist reads defaults, reports no change, and without a
// write leaves no file behind after it is destroyed.
TEST(IniStore, MissingFileIsEmptyAndNotCreatedWithoutAWrite) {
    TempDir dir;
    {
        IniStoreEx ini(dir.file("none.ini"));
        EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
        EXPECT_FALSE(ini.changed());
    }
    EXPECT_FALSE(dir.exists("none.ini"));
}

// keys and names start with "pre" to show that ReadSection and ReadSections append instead of
// replacing; "a" finds [A] because section names match regardless of case, a line without '='
// lists as an empty key, and ReadSectionValues returns the raw lines.
TEST(IniStore, SectionListsAndValues) {
    TempDir dir;
    dir.write("f.ini", "[A]\r\nx=1\r\nplain\r\ny=2\r\n[B]\r\nz=3\r\n");
    IniStoreEx ini(dir.file("f.ini"));
    std::vector<std::string> keys{"pre"}, names{"pre"}, values;
    ini.ReadSection("a", keys);
    ini.ReadSections(names);
    ini.ReadSectionValues("A", values);
    EXPECT_EQ(keys, (std::vector<std::string>{"pre", "x", "", "y"}));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(values, (std::vector<std::string>{"x=1", "plain", "y=2"}));
}

// Random bytes must neither throw on reading nor stop a write, and the written key must be
// readable by a fresh store opened on the result.
TEST(IniStore, BinaryGarbageNeverCrashes) {
    TempDir dir;
    std::string junk;
    unsigned v = 12345;
    // 200000 bytes from a fixed-seed linear congruential generator, so the same junk appears on
    // every run and a failure can be repeated; each step keeps bits 16 to 23 of the state as one
    // byte.
    for (int i = 0; i < 200000; ++i) {
        v = v * 1103515245 + 12345;
        junk += static_cast<char>((v >> 16) & 0xff);
    }
    dir.write("junk.ini", junk);
    IniStoreEx ini(dir.file("junk.ini"));
    ini.ReadString("A", "k", "");
    ini.WriteString("A", "k", "v");
    // close() writes the file now, so the second store below reads what was written; "a" and "K"
    // find "A" and "k" because lookups ignore case.
    EXPECT_NO_THROW(ini.close());
    IniStoreEx again(dir.file("junk.ini"));
    EXPECT_EQ(again.ReadString("a", "K", ""), "v");
}

// A failed write must throw FileError and leave the old file alone. As root, permissions stop
// nothing, so a parent folder that does not exist provokes the failure instead, and the message
// text of the error is checked.
TEST(IniStore, FailedWriteKeepsTheOldFileAndReportsTheRuntimeText) {
    if (geteuid() == 0) {
        // root writes anywhere: use a missing folder instead of permissions.
        TempDir dir;
        IniStoreEx ini(dir.file("missing/f.ini"));
        ini.WriteString("A", "k", "v");
        try {
            ini.close();
            FAIL() << "no error";
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), "File not found");
        }
        return;
    }
    TempDir dir;
    dir.write("ro/f.ini", "[A]\r\nk=old\r\n");
    // 0555 takes away write permission on the folder, so the store cannot replace f.ini there.
    chmod(dir.file("ro").c_str(), 0555);
    IniStoreEx ini(dir.file("ro/f.ini"));
    ini.WriteString("A", "k", "new");
    EXPECT_THROW(ini.close(), FileError);
    chmod(dir.file("ro").c_str(), 0755);
    EXPECT_EQ(dir.read("ro/f.ini"), "[A]\r\nk=old\r\n");
}

// The read-only view answers every read as the store does.
TEST(IniView, ReadsAsTheStoreDoes) {
    // Junk drawn from a small alphabet of brackets, 'A', CR, LF, '=', 'k' and 'K', so random text
    // often forms headers and key lines; sizeof minus 1 leaves out the terminating NUL, giving 8
    // characters to pick from, and the text starts with a real [A] section holding k=1.
    const std::string junk = [] {
        std::string j = "[A]\r\nk=1\r\n";
        const char alphabet[] = "[A]\r\n=kK";
        unsigned v = 777;
        for (int i = 0; i < 20000; ++i) {
            v = v * 1103515245 + 12345;
            j += alphabet[(v >> 16) % (sizeof alphabet - 1)];
        }
        return j;
    }();
    // Each case lists section and key pairs that are read through both the view and the store.
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<const char*, const char*>> reads;  // section, key
    } cases[] = {
        {"FirstOfDuplicateSectionsAndKeys", "[Site]\r\nk=1\r\n[SITE]\r\nk=2\r\nj=3\r\n[a]\r\nK=x\r\nk=y\r\n",
         {{"site", "K"}, {"SITE", "j"}, {"A", "k"}, {"none", "k"}}},
        {"LineEndsAndTheEndMark", "[A]\rk=1\n\r\nj=2\nx=3\r\x1a[B]\r\nk=4\r\n", {{"A", "k"}, {"A", "j"}, {"B", "k"}}},
        {"NothingTrimmedAndLongLinesCut", "stray=0\r\n[ A ]\r\n k = v=w\r\nlong=" + std::string(300, 'z') + "\r\n",
         {{" A ", " k "}, {"A", "k"}, {" a ", "LONG"}, {"", "stray"}}},
        {"NoSectionAtAll", "k=1\r\n", {{"", "k"}}},
        {"Junk", junk, {{"A", "k"}, {"A", ""}, {"", "k"}, {"[A]", "k"}}},
    };
    // The view is built from the same text the store reads from disk, and each read must agree;
    // "(none)" is the default on both sides, so a miss on only one side shows up as a mismatch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("f.ini", c.file);
        IniStoreEx store(dir.file("f.ini"));
        IniView view(c.file);
        for (const auto& [section, key] : c.reads)
            EXPECT_EQ(view.value(section, key, "(none)"), store.ReadString(section, key, "(none)")) << section << "/" << key;
    }
}

}  // namespace
