#include "indexnow/batches.h"

#include <unordered_set>

namespace halvex {

Batches prepareBatches(const std::vector<SitemapUrl>& urls, std::string_view endpoint, IndexNowHistory* changedSince) {
    Batches b;
    // The first listing of an address counts, with its lastmod.
    std::vector<const SitemapUrl*> unique;
    unique.reserve(urls.size());
    {
        std::unordered_set<std::string_view> seen;
        seen.reserve(urls.size());
        for (const SitemapUrl& u : urls) {
            if (seen.insert(u.loc).second) unique.push_back(&u);
            else ++b.duplicates;
        }
    }
    std::vector<std::optional<std::string>> last;
    if (changedSince) {
        std::vector<std::string_view> locs;
        locs.reserve(unique.size());
        for (const SitemapUrl* u : unique) locs.push_back(u->loc);
        last = changedSince->lastAccepted(endpoint, locs);
    }
    for (std::size_t i = 0; i < unique.size(); ++i) {
        // Without a lastmod, an address accepted before cannot have changed
        // as far as anyone can tell.
        if (changedSince && last[i] && *last[i] == unique[i]->lastmod) {
            ++b.unchanged;
            continue;
        }
        if (b.batches.empty() || b.batches.back().size() >= kMaxBatchUrls) {
            b.batches.emplace_back();
            b.batches.back().reserve(std::min(kMaxBatchUrls, unique.size() - i));
        }
        b.batches.back().push_back(*unique[i]);
    }
    return b;
}

}  // namespace halvex
