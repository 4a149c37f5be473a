// The archive scan: the entry list from the local headers, the search
// window of 60000 bytes, and the errors of headers that run past the end.
#include <gtest/gtest.h>

#include <sstream>

#include "core/update/zip_maker.h"
#include "support/temp_dir.h"
#include "update/zip_scan.h"

using namespace halvex;
using namespace halvex::test;

namespace {

// Little-endian: le16(0x0102) gives the byte 0x02, then 0x01; le32 is the low half followed by the
// high half.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
std::string le32(unsigned v) { return le16(v & 0xffff) + le16(v >> 16); }

// A local header and its data, stored; csize overrides the announced size.
std::string local(const std::string& name, const std::string& data, long csize = -1, unsigned usize = 0) {
    // The announced compressed size; a value larger than data makes the data run past the end of
    // the bytes.
    unsigned announced = csize < 0 ? static_cast<unsigned>(data.size()) : static_cast<unsigned>(csize);
    // The fixed part is 30 bytes: signature, version, flags, method 0 (stored), time and date,
    // CRC, the two sizes, name length and an empty extra field; the uncompressed size defaults to
    // the data size.
    return std::string("PK\3\4") + le16(20) + le16(0) + le16(0) + le32(0) + le32(0) + le32(announced) +
           le32(usize ? usize : static_cast<unsigned>(data.size())) + le16(static_cast<unsigned>(name.size())) +
           le16(0) + name + data;
}
const std::string kCentral = std::string("PK\1\2") + std::string(42, '\0');
const std::string kEnd = std::string("PK\5\6") + std::string(18, '\0');

// found stays false when the scan throws, so the test compares it only when no error is expected.
struct Scan {
    bool found = false;
    std::string error;
    std::vector<std::string> names;
};

Scan scan(const std::string& bytes) {
    std::istringstream in(bytes);
    std::vector<ZipEntry> entries;
    Scan s;
    try {
        // Entries read before an error stay in the vector, so a fault after a good header still
        // lists that header.
        s.found = scanZipEntries(in, bytes.size(), entries);
    } catch (const ZipScanError& e) {
        s.error = e.what();
    }
    // Each entry becomes "name:size", the size being the uncompressed size from the header: 5000
    // announced with 3 bytes of data lists as "a.hvx:3".
    for (const ZipEntry& e : entries) s.names.push_back(e.name + ":" + std::to_string(e.size));
    return s;
}

}  // namespace

TEST(ZipScan, ListsTheEntriesOrNamesTheFault) {
    // With 59996 filler bytes the first signature fills bytes 59996 to 59999 and ends at 60000,
    // which is found; one more filler byte pushes it past. A name cut short: the 30-byte header
    // plus a 15-byte name, cut to 36, keeps 6 bytes of the name.
    const std::string two = local("a.hvx", "abc") + local("b.hvx", "hello") + kCentral + kEnd;
    struct Case {
        const char* name;
        std::string bytes;
        bool found;
        std::string error;
        std::vector<std::string> entries;
    } cases[] = {
        {"two entries, then the central directory", two, true, "", {"a.hvx:3", "b.hvx:5"}},
        {"a header ending at byte 60000 is found", std::string(59996, 'x') + two, true, "", {"a.hvx:3", "b.hvx:5"}},
        {"a header ending at byte 60001 is not", std::string(59997, 'x') + two, false, "", {}},
        {"no header at all", "this is no archive", false, "", {}},
        {"an empty file", "", false, "", {}},
        {"other signatures are stepped over",
         local("a.hvx", "abc") + "PK\7\10" + le32(0) + le32(3) + le32(3) + local("b.hvx", "hello") + kEnd, true, "",
         {"a.hvx:3", "b.hvx:5"}},
        {"a header cut short", std::string("PK\3\4") + std::string(10, '\0'), false, "Error 2 reading Zip file", {}},
        {"a name cut short", local("a-long-name.hvx", "").substr(0, 36), false, "Error 2 reading Zip file", {}},
        {"data running past the end", local("a.hvx", "abc", 5000) + kEnd, false, "Error 3 reading Zip file",
         {"a.hvx:3"}},
        {"no room for the end record after the data", local("a.hvx", "abc") + "PK\5\6", false,
         "Error 3 reading Zip file", {"a.hvx:3"}},
        {"no known signature up to the end", local("a.hvx", "abc") + std::string(24, 'z'), false,
         "Error reading Zip File", {"a.hvx:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s = scan(c.bytes);
        EXPECT_EQ(s.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(s.found, c.found);
        }
        EXPECT_EQ(s.names, c.entries);
    }
}

// libzip compresses by default, yet big.hvx lists as 100000, its uncompressed size; the folder
// entry lists with size 0.
TEST(ZipScan, ReadsAnArchiveMadeByLibzip) {
    TempDir dir;
    std::string big(100000, 'e');
    ASSERT_TRUE(
        ZipMaker().add("Alta Vista.hvx", "[SITE]\r\n").addFolder("more/").add("more/big.hvx", big).write(dir.file("a.zip")));
    Scan s = scan(dir.read("a.zip"));
    EXPECT_EQ(s.error, "");
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.names, (std::vector<std::string>{"Alta Vista.hvx:8", "more/:0", "more/big.hvx:100000"}));
}
