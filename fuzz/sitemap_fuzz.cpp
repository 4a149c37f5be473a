// libFuzzer target: any bytes as a sitemap (plain or gzip) for the sitemap
// reader. It must never crash, hang or read past its bounds: whatever it
// takes is an address of the site's own host of at most kMaxUrlLength
// bytes, and no more of them than its limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "indexnow/sitemap_reader.h"
#include "indexnow/web_url.h"

using namespace halvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SitemapLimits limits;
    limits.maxBytes = 4 * 1024 * 1024;
    limits.maxUrls = 1000;
    limits.maxSitemaps = 4;
    // An index's sitemaps are never fetched here.
    SitemapReader reader("www.example.org", nullptr, limits);
    const SitemapResult r =
        reader.readBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    if (r.urls.size() > limits.maxUrls) std::abort();
    for (const SitemapUrl& u : r.urls) {
        auto url = parseWebUrl(u.loc);
        if (!url || url->authority() != "www.example.org" || u.loc.size() > kMaxUrlLength || u.lastmod.size() > 64)
            std::abort();
    }
    return 0;
}
