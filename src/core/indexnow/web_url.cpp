/*
 * Parses an http or https address into its scheme, lowercase host, port and the remainder, and
 * builds the address where a site's key file is expected. The whole text must first be well-formed
 * UTF-8 with no blanks or control bytes. The authority is then split into a bracketed IPv6 literal
 * or a name, plus an optional port that is dropped when it is the scheme's default.
 */
#include "indexnow/web_url.h"

#include "util/text.h"

namespace halvex {

namespace {

// Whole UTF-8 sequences only, and no blanks or control bytes.
bool cleanText(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // Every byte from 0x00 to space, and DEL, fails, so an address with a blank inside it is
        // refused.
        if (c <= 0x20 || c == 0x7f) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // more is the number of continuation bytes the lead byte needs; a stray continuation byte
        // or 0xc0/0xc1 gives -1 and fails.
        int more = c >= 0xf0 && c <= 0xf4 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;
        // The last continuation byte must lie inside s, so a sequence cut off at the end fails.
        if (more < 0 || i + static_cast<std::size_t>(more) >= s.size()) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        // No overlong forms, surrogates or code points beyond U+10FFFF.
        auto c1 = static_cast<unsigned char>(s[i + 1]);
        // Second-byte ranges that rule out overlong three- and four-byte forms, surrogates (after
        // 0xed) and code points past U+10FFFF (after 0xf4).
        if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 >= 0xa0) || (c == 0xf0 && c1 < 0x90) ||
            (c == 0xf4 && c1 >= 0x90))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

std::optional<WebUrl> parseWebUrl(std::string_view url) {
    if (!cleanText(url)) return std::nullopt;
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    WebUrl u;
    u.scheme = toLower(url.substr(0, colon));
    if (u.scheme != "http" && u.scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    u.rest = end == std::string_view::npos ? std::string() : std::string(rest.substr(end));
    // An authority with user information before "@" is refused outright.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host = authority, port;
    if (authority.starts_with("[")) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            port = after.substr(1);
        }
        // Inside the brackets only hex digits, colons and dots are allowed.
        for (char c : host.substr(1, host.size() - 2))
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return std::nullopt;
        // "[]" with nothing between the brackets is refused.
        if (host.size() <= 2) return std::nullopt;
    } else {
        std::size_t c = authority.find(':');
        if (c != std::string_view::npos) {
            host = authority.substr(0, c);
            port = authority.substr(c + 1);
        }
        if (host.empty()) return std::nullopt;
        // Bytes 0x80 and above pass, so a UTF-8 host name is kept as written, apart from
        // lowercasing its ASCII letters.
        for (char ch : host)
            if (!hostChar(ch) && static_cast<unsigned char>(ch) < 0x80) return std::nullopt;
    }
    // A trailing colon with no digits is refused, e.g. "example.com:" fails.
    if (!port.empty() || authority.ends_with(":")) {
        if (port.empty() || port.size() > 5) return std::nullopt;
        unsigned long n = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<unsigned long>(c - '0');
        }
        // e.g. https with ":443" leaves port empty, so the authority matches the plain host, while
        // ":8443" is kept.
        if (n == 0 || n > 65535) return std::nullopt;
        const unsigned long own = u.scheme == "https" ? 443 : 80;
        if (n != own) u.port = std::to_string(n);
    }
    u.host = toLower(host);
    return u;
}

std::string keyFileUrl(const WebUrl& site, std::string_view key) {
    // Always https, whatever the site's own scheme is.
    return "https://" + site.authority() + "/" + std::string(key) + ".txt";
}

}  // namespace halvex
