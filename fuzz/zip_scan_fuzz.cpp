// libFuzzer target: any bytes as an archive for the archive scan. The scan
// must never crash or read past the end: it either lists entries whose
// headers and names fit in the bytes, or fails with one of its own errors.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "update/zip_scan.h"

using namespace halvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ZipEntry> entries;
    try {
        scanZipEntries(in, size, entries);
    } catch (const ZipScanError&) {
        // One of the scan's own errors: the entries found before it stay.
    }
    // Every listed entry's header (30 bytes) and name came out of the input.
    std::uint64_t seen = 0;
    for (const ZipEntry& e : entries) seen += 30 + e.name.size();
    if (seen > size) std::abort();
    return 0;
}
