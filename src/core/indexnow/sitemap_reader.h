// Reading the page addresses of a site from its sitemap.
//
// A sitemap ("urlset"), a sitemap index ("sitemapindex", whose sitemaps are
// then read in turn) or either of them gzipped, from a URL or a local file.
// The bytes go through libxml2's streaming (SAX2 push) parser a piece at a
// time, so a document is never held in memory, not even as a tree; gzip is
// unpacked with zlib on the way, and no sitemap may unpack to more than
// SitemapLimits::maxBytes. The parser loads no DTD, expands no entity and
// never touches the network; a document with a DOCTYPE is refused outright.
// Only addresses of the site's own host are taken; the others are counted.
//
// Malformed XML ends the reading where it is: the addresses read before it
// stay in the result, and the error says where it stopped, so that the
// caller can ask whether to send them.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "indexnow/submission.h"

namespace halvex {

struct SitemapLimits {
    std::uint64_t maxBytes = 100ull * 1024 * 1024;  // one sitemap as the parser sees it, unpacked
    std::size_t maxUrls = 500000;                   // addresses taken, all sitemaps together
    std::size_t maxSitemaps = 1000;                 // sitemap files read, an index included
};

struct SitemapResult {
    std::vector<SitemapUrl> urls;      // of the site's host, in the order read
    std::size_t foreign = 0;           // addresses of other hosts, not taken
    std::size_t invalid = 0;           // <loc> values that are no http:// or https:// address
    std::size_t foreignSitemaps = 0;   // sitemaps an index lists on other hosts, not read
    std::size_t nestedIndexes = 0;     // indexes an index lists, not read
    std::size_t sitemaps = 0;          // sitemap files read, the index included
    std::string error;                 // what ended the reading early; empty when it was read to its end

    bool complete() const { return error.empty(); }
};

// Thrown by a fetch that the person stopped (Skip, Cancel, the time-out):
// it passes through the reader, and nothing read counts.
class FetchStopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

class SitemapReader {
public:
    // Fetches the document at url into the file (which the reader removes
    // afterwards). Throws AppError with the reason when it cannot.
    using Fetch = std::function<void(const std::string& url, const std::string& file)>;

    // siteAuthority: the host the addresses must have (WebUrl::authority()).
    SitemapReader(std::string siteAuthority, Fetch fetch, SitemapLimits limits = {});
    ~SitemapReader();
    SitemapReader(const SitemapReader&) = delete;
    SitemapReader& operator=(const SitemapReader&) = delete;

    // Reads the sitemap at source: an http:// or https:// address (fetched)
    // or the path of a local file.
    SitemapResult read(const std::string& source);
    // Reads a sitemap held in memory, named name in the errors (the
    // sitemaps of an index are fetched as above).
    SitemapResult readBytes(std::string_view bytes, const std::string& name);

    // Told the number of addresses taken so far, every thousand of them, so
    // that a long read can keep the window alive.
    std::function<void(std::size_t taken)> onProgress;

private:
    struct Parse;
    void readSource(const std::string& source, SitemapResult& r, std::vector<std::string>* children);
    void readChildren(const std::vector<std::string>& children, SitemapResult& r);
    std::string tempFile();

    std::string site_;
    Fetch fetch_;
    SitemapLimits limits_;
    std::string tempDir_;
    int tempCount_ = 0;
};

}  // namespace halvex
