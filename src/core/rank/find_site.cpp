/*
 * Looks for a site's address in result-page text. scan walks from entry marker to entry marker and
 * takes each entry's address from its first "http:" up to the end marker. It lower-cases that
 * address and the site in ASCII and returns the entry's 1-based number on a substring hit. Both
 * FindSiteInPage overloads use scan; one also reports how many entries it passed. AddressHoldsSite
 * applies the same case-blind containment test to one address.
 */
#include "rank/find_site.h"

#include <string>

namespace halvex {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The scan; entries (when given) counts every entry passed.
int scan(std::string_view page, std::string_view entryMarker, std::string_view endMarker, std::string_view site,
         int* entries) {
    constexpr std::string_view kHttp = "http:";
    // With no site and no counter there is nothing to find or count. An empty marker is refused
    // outright.
    if (entryMarker.empty() || (site.empty() && !entries)) return 0;
    std::size_t marker = page.find(entryMarker);
    if (marker == std::string_view::npos) return 0;

    std::string lowerSite(site);
    for (char& c : lowerSite) c = lowerAscii(c);
    std::string address;  // the entry's address, lower-cased; reused
    int count = 0;
    for (;;) {
        std::size_t pos = marker + entryMarker.size();
        std::size_t start = page.find(kHttp, pos);
        // An entry with no "http:" after its marker ends the scan with 0. That entry is not
        // counted, and entries keeps the count reached so far.
        if (start == std::string_view::npos) return 0;
        std::size_t end = page.find(endMarker, start);
        if (end == std::string_view::npos) end = page.size();
        ++count;
        if (entries) *entries = count;
        // An empty site only counts entries, so the scan runs on until the page or its markers run
        // out.
        if (!lowerSite.empty()) {
            address.assign(page.data() + start, end - start);
            for (char& c : address) c = lowerAscii(c);
            if (address.find(lowerSite) != std::string::npos) return count;
        }
        // On past the address; the next entry begins at the next marker.
        pos = end;
        // The next marker is looked for only after the address, so a marker inside an address does
        // not start a new entry.
        if (pos >= page.size()) return 0;
        marker = page.find(entryMarker, pos);
        if (marker == std::string_view::npos) return 0;
    }
}

}  // namespace

int FindSiteInPage(std::string_view page, std::string_view entryMarker, std::string_view endMarker,
                   std::string_view site) {
    return scan(page, entryMarker, endMarker, site, nullptr);
}

int FindSiteInPage(std::string_view page, std::string_view entryMarker, std::string_view endMarker,
                   std::string_view site, int& entries) {
    entries = 0;
    return scan(page, entryMarker, endMarker, site, &entries);
}

bool AddressHoldsSite(std::string_view address, std::string_view site) {
    if (site.empty() || site.size() > address.size()) return false;
    for (std::size_t i = 0; i + site.size() <= address.size(); ++i) {
        std::size_t k = 0;
        while (k < site.size() && lowerAscii(address[i + k]) == lowerAscii(site[k])) ++k;
        if (k == site.size()) return true;
    }
    return false;
}

}  // namespace halvex
