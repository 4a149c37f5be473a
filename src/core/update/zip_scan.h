// The archive scan: the entry list of a zip archive read from its local
// headers, as the unzip front end builds it when an archive is named.
//
// The scan looks for the first local header ("PK" 3 4) within the first
// 60000 bytes, then walks from header to header by the sizes they announce
// until the central directory or the end record. It reads nothing but the
// headers and never trusts a size beyond the length of the file.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "util/errors.h"

namespace halvex {

struct ZipEntry {
    std::string name;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;  // unpacked
};

// "Error 2 reading Zip file" ... "Error 5 reading Zip file", "Error reading Zip File".
class ZipScanError : public AppError {
public:
    using AppError::AppError;
};

// How far the search for the first local header goes.
constexpr std::uint64_t kZipScanWindow = 60000;

// Scans the archive in in (fileSize bytes long), appending each entry to
// entries as it is found. Returns false when no local header begins within
// the first kZipScanWindow bytes ("No valid zip entries found"). Throws
// ZipScanError when a header or what it announces runs past the end of the
// file; the entries found before stay in the list.
bool scanZipEntries(std::istream& in, std::uint64_t fileSize, std::vector<ZipEntry>& entries);

}  // namespace halvex
