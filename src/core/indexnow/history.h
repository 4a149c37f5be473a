// What the IndexNow endpoints have accepted: per endpoint and address, the
// "lastmod" the address had when it was last accepted. "Only new and
// changed" sends an address again only when its lastmod differs from that
// (or it was never accepted); every accepted batch is recorded.
//
// The program keeps the record in the history database
// (history/indexnow_record.h); MemoryIndexNowHistory keeps it in memory, for
// a sender whose record need not outlive it.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "indexnow/submission.h"

namespace halvex {

class IndexNowHistory {
public:
    virtual ~IndexNowHistory() = default;
    // For each address, in order: the lastmod it had when the endpoint last
    // accepted it, or nothing when the endpoint never did.
    virtual std::vector<std::optional<std::string>> lastAccepted(std::string_view endpoint,
                                                                 const std::vector<std::string_view>& urls) = 0;
    // Records a batch the endpoint accepted at the time given.
    virtual void recordAccepted(std::string_view endpoint, const std::vector<SitemapUrl>& batch, std::time_t when) = 0;
    // What went wrong with the record since this was last asked, as one
    // message to show; empty when nothing did. A failing record never stops
    // a submission.
    virtual std::string takeProblem() { return {}; }
};

// The record in memory, gone with the object.
class MemoryIndexNowHistory : public IndexNowHistory {
public:
    std::vector<std::optional<std::string>> lastAccepted(std::string_view endpoint,
                                                         const std::vector<std::string_view>& urls) override;
    void recordAccepted(std::string_view endpoint, const std::vector<SitemapUrl>& batch, std::time_t when) override;

private:
    // endpoint -> address -> lastmod
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> accepted_;
};

}  // namespace halvex
