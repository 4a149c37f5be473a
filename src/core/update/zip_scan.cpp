#include "update/zip_scan.h"

namespace halvex {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034B50;      // "PK" 3 4
constexpr std::uint32_t kCentralDirectory = 0x02014B50;  // "PK" 1 2
constexpr std::uint32_t kEndOfArchive = 0x06054B50;      // "PK" 5 6
// The shortest end record that must still follow the data of an entry.
constexpr std::uint64_t kEndRecordSize = 22;

std::uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool readExactly(std::istream& in, void* into, std::size_t n) {
    in.read(static_cast<char*>(into), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

// Moves from position from to position to; a short way is read through
// (the stream's buffer usually holds it), a long way is a seek.
bool skipTo(std::istream& in, std::uint64_t from, std::uint64_t to, std::uint64_t fileSize) {
    if (to > fileSize || to < from) return false;
    if (to - from <= 64 * 1024) {
        in.ignore(static_cast<std::streamsize>(to - from));
        return static_cast<std::uint64_t>(in.gcount()) == to - from;
    }
    in.seekg(static_cast<std::streamoff>(to));
    return static_cast<bool>(in);
}

}  // namespace

bool scanZipEntries(std::istream& in, std::uint64_t fileSize, std::vector<ZipEntry>& entries) {
    // The first local header, byte by byte.
    std::uint32_t window = 0;
    std::uint64_t pos = 0;
    for (;;) {
        if (pos >= kZipScanWindow) return false;
        int c = in.get();
        if (c == std::istream::traits_type::eof()) return false;
        ++pos;
        window = (window >> 8) | (static_cast<std::uint32_t>(c) << 24);
        if (pos >= 4 && window == kLocalHeader) break;
    }

    std::uint32_t signature = kLocalHeader;
    for (;;) {
        if (signature == kCentralDirectory || signature == kEndOfArchive) return true;
        if (signature == kLocalHeader) {
            unsigned char header[26];
            if (!readExactly(in, header, sizeof header)) throw ZipScanError("Error 2 reading Zip file");
            const std::uint32_t nameLength = le16(header + 22);
            const std::uint32_t extraLength = le16(header + 24);
            ZipEntry e;
            e.compressedSize = le32(header + 14);
            e.size = le32(header + 18);
            e.name.resize(nameLength);
            if (!readExactly(in, e.name.data(), nameLength)) throw ZipScanError("Error 2 reading Zip file");
            entries.push_back(std::move(e));
            pos += sizeof header + nameLength;
            const std::uint64_t dataEnd = pos + extraLength + entries.back().compressedSize;
            if (fileSize < dataEnd + kEndRecordSize) throw ZipScanError("Error 3 reading Zip file");
            if (!skipTo(in, pos, pos + extraLength, fileSize)) throw ZipScanError("Error 4 reading Zip file");
            if (!skipTo(in, pos + extraLength, dataEnd, fileSize)) throw ZipScanError("Error 5 reading Zip file");
            pos = dataEnd;
        }
        // Any other signature is stepped over four bytes at a time.
        unsigned char next[4];
        if (!readExactly(in, next, sizeof next)) throw ZipScanError("Error reading Zip File");
        pos += sizeof next;
        signature = le32(next);
    }
}

}  // namespace halvex
