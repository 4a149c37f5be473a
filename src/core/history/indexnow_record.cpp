/*
 * Adapts the history database to IndexNowHistory: lookups and records go to the database of the
 * shared HistoryFile, and a HistoryError is never passed on but turned into a kept problem text.
 * takeProblem hands that text out once and leaves it empty for the next run.
 */
#include "history/indexnow_record.h"

#include <utility>

namespace halvex {

std::vector<std::optional<std::string>> IndexNowRecord::lastAccepted(std::string_view endpoint,
                                                                     const std::vector<std::string_view>& urls) {
    try {
        return file_.db().acceptedLastmods(endpoint, urls);
    } catch (const HistoryError& e) {
        failed("What the IndexNow endpoints accepted before could not be read, so every address was sent as new", e);
        // One empty entry per address, so every address counts as never accepted and is sent.
        return std::vector<std::optional<std::string>>(urls.size());
    }
}

void IndexNowRecord::recordAccepted(std::string_view endpoint, const std::vector<SitemapUrl>& batch,
                                    std::time_t when) {
    std::vector<AcceptedUrl> urls;
    urls.reserve(batch.size());
    // The views point into the strings of batch, which stays alive for the whole call.
    for (const SitemapUrl& u : batch) urls.push_back({u.loc, u.lastmod});
    try {
        file_.db().addAcceptedBatch(endpoint, static_cast<std::int64_t>(when), urls);
    } catch (const HistoryError& e) {
        failed("A batch " + std::string(endpoint) + " accepted was not recorded in the history", e);
    }
}

std::string IndexNowRecord::takeProblem() { return std::exchange(problem_, std::string()); }

void IndexNowRecord::failed(const std::string& what, const HistoryError& e) {
    file_.close();  // the next use opens it anew
    // Later failures only close the file; the first one's text stays until takeProblem.
    if (problem_.empty()) problem_ = what + ": " + e.what();
}

}  // namespace halvex
