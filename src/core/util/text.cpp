/*
 * Byte-level text helpers: cutting at UTF-8 boundaries, ASCII-only case folding, integer parsing
 * in decimal and hex forms, escaping for HTML and form posts, and replacing bytes that belong to
 * no UTF-8 character. The functions keep no shared state; strToInt builds on parseInteger and
 * format.
 */
#include "util/text.h"

#include <climits>

#include "util/errors.h"

namespace halvex {

std::string cutText(std::string_view s, std::size_t max) {
    if (s.size() <= max) return std::string(s);
    // Example with max 2 on "aé" (61 C3 A9): s[2] is a continuation byte, so k steps back to 1,
    // finds the lead byte C3 one byte before the cut, and n becomes 1, giving "a". The cut moves
    // only when a lead byte sits at most three bytes before it and not at position 0.
    std::size_t n = max;
    // Step back over continuation bytes so a multi-byte character is not cut;
    // only when the cut really lands inside a sequence.
    std::size_t k = n;
    while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    if (k < n && k > 0 && n - k < 4) {
        unsigned char lead = static_cast<unsigned char>(s[k]);
        if (lead >= 0xC0) n = k;
    }
    return std::string(s.substr(0, n));
}

// Only A–Z fold; bytes above 0x7F, such as those of UTF-8 letters, compare unchanged.
static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Bytes compare unsigned after folding, so non-ASCII bytes sort after ASCII; on an equal prefix
// the shorter text sorts first ("abc" against "ABCD" gives -1).
int compareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(lowerAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string toLower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lowerAscii(c);
    return r;
}

std::string singleLine(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

bool parseInteger(std::string_view s, long long& out) {
    // Blanks may only lead; nothing may trail, so "12 " fails. A sign comes before the "$" or "0x"
    // prefix, and a sign or prefix with no digits after it ("-", "0x") fails.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Stops as soon as the value passes 2^32, which keeps v far from long long overflow; the
        // exact range is decided after the loop.
        if (v > (1LL << 32)) return false;
    }
    v = neg ? -v : v;
    if (base == 10 && (v > INT_MAX || v < INT_MIN)) return false;
    if (base == 16 && v > 0xFFFFFFFFLL) return false;
    // Example: "$FFFFFFFF" reads 4294967295, which is above INT_MAX, and becomes -1; the decimal
    // text "4294967295" fails the check two lines up instead.
    if (base == 16 && v > INT_MAX) v -= (1LL << 32);  // hex wraps into the 32-bit range
    out = v;
    return true;
}

int strToInt(std::string_view s) {
    long long v;
    if (!parseInteger(s, v)) throw AppError(format("'%s' is not a valid integer value", s));
    return static_cast<int>(v);
}

std::string htmlEscape(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
}

std::string formEncode(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(s.size() + s.size() / 2);
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            r += ch;
        } else if (c == ' ') {
            r += '+';
        } else {
            // Example: "é" (C3 A9) becomes "%C3%A9", high nibble first.
            r += '%';
            r += kHex[c >> 4];
            r += kHex[c & 15];
        }
    }
    return r;
}

std::string readableText(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned char c = b(i);
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;       // no overlong forms
            else if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        }
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const unsigned char t = b(i + k);
            ok = k == 1 ? (t >= lo && t <= hi) : (t >= 0x80 && t <= 0xBF);
        }
        if (ok) {
            r.append(s.substr(i, len));
            i += len;
        } else {
            r += '?';
            ++i;
        }
    }
    return r;
}

// Only the first %s is replaced; without one, fmt comes back unchanged, and "%%" has no special
// meaning.
std::string format(std::string_view fmt, std::string_view a) {
    std::string r;
    std::size_t p = fmt.find("%s");
    if (p == std::string_view::npos) return std::string(fmt);
    r.append(fmt.substr(0, p));
    r.append(a);
    r.append(fmt.substr(p + 2));
    return r;
}

}  // namespace halvex
