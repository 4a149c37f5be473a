/*
 * Keeps the accepted record in two nested hash maps, endpoint then address to lastmod, which live
 * and die with the object.
 */
#include "indexnow/history.h"

namespace halvex {

std::vector<std::optional<std::string>> MemoryIndexNowHistory::lastAccepted(std::string_view endpoint,
                                                                            const std::vector<std::string_view>& urls) {
    std::vector<std::optional<std::string>> r(urls.size());
    auto e = accepted_.find(std::string(endpoint));
    // An endpoint never recorded leaves every entry empty.
    if (e == accepted_.end()) return r;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        auto u = e->second.find(std::string(urls[i]));
        if (u != e->second.end()) r[i] = u->second;
    }
    return r;
}

void MemoryIndexNowHistory::recordAccepted(std::string_view endpoint, const std::vector<SitemapUrl>& batch,
                                           std::time_t) {
    auto& m = accepted_[std::string(endpoint)];
    // A later batch overwrites an address's lastmod; the time passed in is not kept.
    for (const SitemapUrl& u : batch) m[u.loc] = u.lastmod;
}

}  // namespace halvex
