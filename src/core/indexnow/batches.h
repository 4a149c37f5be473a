// The requests one endpoint gets for a site: its addresses, each once, with
// "only new and changed" without those the endpoint accepted before with
// the lastmod they have now, cut into batches of at most kMaxBatchUrls.
#pragma once

#include <string_view>
#include <vector>

#include "indexnow/history.h"
#include "indexnow/submission.h"

namespace halvex {

struct Batches {
    std::vector<std::vector<SitemapUrl>> batches;
    std::size_t unchanged = 0;   // left out: accepted before with the same lastmod
    std::size_t duplicates = 0;  // left out: listed before

    std::size_t urlCount() const {
        std::size_t n = 0;
        for (const auto& b : batches) n += b.size();
        return n;
    }
};

// changedSince: the record to leave unchanged addresses out by (for the
// endpoint); null sends them all.
Batches prepareBatches(const std::vector<SitemapUrl>& urls, std::string_view endpoint, IndexNowHistory* changedSince);

}  // namespace halvex
