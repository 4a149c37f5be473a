#include "rank/find_site.h"

#include <string>

namespace halvex {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

int FindSiteInPage(std::string_view page, std::string_view entryMarker, std::string_view endMarker,
                   std::string_view site) {
    constexpr std::string_view kHttp = "http:";
    if (entryMarker.empty() || site.empty()) return 0;
    std::size_t marker = page.find(entryMarker);
    if (marker == std::string_view::npos) return 0;

    std::string lowerSite(site);
    for (char& c : lowerSite) c = lowerAscii(c);
    std::string address;  // the entry's address, lower-cased; reused
    int count = 0;
    for (;;) {
        std::size_t pos = marker + entryMarker.size();
        std::size_t start = page.find(kHttp, pos);
        if (start == std::string_view::npos) return 0;
        std::size_t end = page.find(endMarker, start);
        if (end == std::string_view::npos) end = page.size();
        address.assign(page.data() + start, end - start);
        for (char& c : address) c = lowerAscii(c);
        ++count;
        if (address.find(lowerSite) != std::string::npos) return count;
        // On past the address; the next entry begins at the next marker.
        pos = end;
        if (pos >= page.size()) return 0;
        marker = page.find(entryMarker, pos);
        if (marker == std::string_view::npos) return 0;
    }
}

}  // namespace halvex
