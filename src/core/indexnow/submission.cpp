/*
 * Builds the JSON body of one IndexNow request, gives the meaning of each refusal status, and
 * turns a Retry-After header value into a wait in seconds.
 */
#include "indexnow/submission.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstring>

#include "util/errors.h"

namespace halvex {

std::string submissionBody(std::string_view host, std::string_view key, std::string_view keyLocation,
                           const std::vector<SitemapUrl>& urls) {
    // ordered_json keeps the keys in insertion order, so the body reads host, key, keyLocation,
    // urlList.
    nlohmann::ordered_json body;
    body["host"] = host;
    body["key"] = key;
    if (!keyLocation.empty()) body["keyLocation"] = keyLocation;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Only each address goes into urlList; lastmod is not sent.
    for (const SitemapUrl& u : urls) list.push_back(u.loc);
    body["urlList"] = std::move(list);
    try {
        // dump throws for a string that is not valid UTF-8; the throw is passed on as an AppError.
        return body.dump();
    } catch (const nlohmann::json::exception& e) {
        throw AppError(std::string("The IndexNow request cannot be written: ") + e.what());
    }
}

std::string_view refusalMeaning(int status) {
    switch (status) {
    case 400: return "Bad request";
    case 403: return "Key not valid";
    case 422: return "URLs do not belong to the host or the key location";
    case 429: return "Too many requests";
    default: return {};
    }
}

std::optional<long long> retryAfterSeconds(std::string_view value, std::time_t now) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    // At most ten digits, so stoll cannot overflow: 9999999999 fits in a long long.
    bool digits = value.size() <= 10;
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    if (digits) return std::stoll(std::string(value));
    // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
    std::tm tm{};
    const std::string text(value);
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end) return std::nullopt;
    const std::time_t when = timegm(&tm);
    // A date already passed gives 0 rather than a negative wait.
    return when <= now ? 0 : static_cast<long long>(when - now);
}

}  // namespace halvex
