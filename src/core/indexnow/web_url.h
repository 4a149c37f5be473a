// The web addresses IndexNow deals in: absolute http:// and https://
// addresses, taken apart far enough to tell which host a page belongs to and
// where the site's key file is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvex {

// Sitemaps keep their addresses under 2,048 characters; a longer <loc> is
// no address we send.
inline constexpr std::size_t kMaxUrlLength = 2048;

struct WebUrl {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // lower case; an IPv6 address keeps its brackets
    std::string port;    // the digits given, empty when none or the scheme's own (80, 443)
    std::string rest;    // from the first "/", "?" or "#" on; may be empty

    // The host as IndexNow names it: with the port when it is not the
    // scheme's own ("www.example.org", "127.0.0.1:8443").
    std::string authority() const { return port.empty() ? host : host + ":" + port; }
};

// The address taken apart; nothing when it is no absolute http:// or
// https:// address, has a user name in it, holds blanks, control bytes or
// bytes that are no UTF-8, or names no host or a port beyond 65535.
std::optional<WebUrl> parseWebUrl(std::string_view url);

// Where a site publishes its key: "https://" + authority + "/" + key + ".txt".
std::string keyFileUrl(const WebUrl& site, std::string_view key);

}  // namespace halvex
