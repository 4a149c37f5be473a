// What one IndexNow request says and what its answer means.
//
// The request is a POST of a JSON object - "host", "key", "keyLocation" when
// the key file is not at the site's root, "urlList" - with the content type
// "application/json; charset=utf-8", at most kMaxBatchUrls addresses in one.
// 200 and 202 mean the addresses were taken; 400, 403, 422 and 429 are the
// endpoints' refusals, each with its meaning.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

inline constexpr std::size_t kMaxBatchUrls = 10000;
inline constexpr const char* kIndexNowContentType = "application/json; charset=utf-8";

// One page address as a sitemap lists it, with its "lastmod" (empty when
// the sitemap gives none).
struct SitemapUrl {
    std::string loc;
    std::string lastmod;
    bool operator==(const SitemapUrl&) const = default;
};

// The JSON body of one request, written by the JSON library. keyLocation is
// left out when empty. Every text must be UTF-8 (the addresses are checked
// when they are read); throws AppError otherwise.
std::string submissionBody(std::string_view host, std::string_view key, std::string_view keyLocation,
                           const std::vector<SitemapUrl>& urls);

// Whether the endpoint took the addresses: 200 and 202.
inline bool answerAccepted(int status) { return status == 200 || status == 202; }

// The meaning of a refusal: 400 "Bad request", 403 "Key not valid", 422
// "URLs do not belong to the host or the key location", 429 "Too many
// requests"; empty for any other code.
std::string_view refusalMeaning(int status);

// How long a Retry-After value asks to wait, in seconds from now: a number
// of seconds or an HTTP date. Nothing when the value is neither.
std::optional<long long> retryAfterSeconds(std::string_view value, std::time_t now);

// A 429 answer is tried once more after its Retry-After time when that is
// under a minute; otherwise, and after the second 429, the engine fails.
inline constexpr long long kMaxRetryAfterSeconds = 59;

}  // namespace halvex
