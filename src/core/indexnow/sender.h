// Sending a site's addresses to IndexNow engines: what the submission run
// and halvex-cli indexnow share.
//
// prepare() makes a site ready once (per site and run): its key is checked,
// the key file fetched from https://HOST/KEY.txt and compared with it, and
// the addresses gathered (the site's address, or every address of its
// sitemap of its own host). A site that fails here fails every IndexNow
// engine with the same text, and nothing is sent for it. send() then gives
// one engine the addresses in batches of at most kMaxBatchUrls, with "only
// new and changed" without what that endpoint accepted before unchanged,
// and records every accepted batch.
//
// A 429 answer is tried once more after its Retry-After time when that is
// under a minute; the first other refusal ends the engine, and its later
// batches are not sent.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "indexnow/sitemap_reader.h"
#include "indexnow/submission.h"

namespace halvex {

class EngineDefinition;
class IndexNowHttp;
class IndexNowHistory;

// An engine whose definition file says PROTOCOL=IndexNow in its "SITE"
// section: "ACTION" is its endpoint, "URL" its home address (error log).
struct IndexNowEngine {
    std::string name;
    std::string endpoint;
    std::string homeUrl;
};

inline constexpr const char* kIndexNowProtocol = "IndexNow";

// The engine when data/NAME.hvx says PROTOCOL=IndexNow (exactly); nothing
// for any other value, none, or a file that cannot be read (the form post
// reports those as it always does).
std::optional<IndexNowEngine> readIndexNowEngine(const std::string& baseDir, const std::string& name);
// The same for a definition already read.
std::optional<IndexNowEngine> indexNowEngine(const std::string& name, const EngineDefinition& def);

struct IndexNowSite {
    std::string address;  // the web page address, scheme included
    std::string key;
    std::string sitemap;            // a sitemap's address or local file; empty: the address alone
    std::vector<std::string> urls;  // when not empty: these instead of the two above
    SitemapLimits limits;
};

struct PreparedSite {
    enum class State {
        Ready,
        Failed,   // every IndexNow engine of the site fails with `failure`
        Stopped,  // Skip, Cancel or the time-out cut it short: nothing is known
    };
    State state = State::Failed;
    std::string failure;  // the failed list's text, "Key file does not match the key"
    std::string reason;   // what lies behind it, for the error log; may be empty
    std::string host;     // the host as the requests name it
    std::string key;
    std::vector<SitemapUrl> urls;
    // What the sitemap (or the addresses given) held besides: its counts
    // and, when it could not be read to its end, the error (urls are here,
    // not in it).
    SitemapResult sitemap;
    bool fromSitemap = false;
};

struct BatchOutcome {
    std::size_t urls = 0;
    int status = 0;         // the answer's code; 0 when there was none
    std::string text;       // the answer ("202 Accepted") or the error
    bool accepted = false;
};

struct EngineOutcome {
    enum class State { Accepted, Failed, Stopped };
    State state = State::Failed;
    std::string message;             // Failed: the error log's text
    std::vector<BatchOutcome> batches;
    std::size_t unchanged = 0;       // left out as accepted before
    std::size_t unsent = 0;          // addresses of batches not sent after a refusal
};

class IndexNowSender {
public:
    IndexNowSender(IndexNowHttp& http, IndexNowHistory& history);

    // Asked when a sitemap could be read only in part (the result holds
    // what was read and why it stopped): true sends what was read. Without
    // it, nothing is sent.
    std::function<bool(const SitemapResult& partial)> confirmPartial;
    // Whether the person asked the engine to stop (Skip, Cancel): looked at
    // between requests and while waiting for a Retry-After time.
    std::function<bool()> stopRequested;
    // What is being done, for the status line.
    std::function<void(const std::string&)> onStatus;
    // Each batch's outcome as it comes.
    std::function<void(const BatchOutcome&)> onBatch;

    // The key and the key file alone (Ready when they pass; no addresses).
    PreparedSite checkKey(const IndexNowSite& site);
    PreparedSite prepare(const IndexNowSite& site);
    EngineOutcome send(const PreparedSite& site, const IndexNowEngine& engine, bool changedOnly);

private:
    void status(const std::string& text) {
        if (onStatus) onStatus(text);
    }
    bool stopped() const { return stopRequested && stopRequested(); }
    // Waits the seconds with the events running; false when stopped.
    bool waitSeconds(long long seconds);

    IndexNowHttp& http_;
    IndexNowHistory& history_;
};

// "1,234": a count with thousands separators, for the texts shown.
std::string countText(std::size_t n);

}  // namespace halvex
