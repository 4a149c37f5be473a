/*
 * Encodes one body line as quoted-printable. encodeLine cuts an over-long line into pieces and
 * escapeInto escapes each one. Each resulting output line goes to the caller's callback before the
 * next is built.
 */
#include "mail/quoted_printable.h"

#include <string>

#include "mail/mail_errors.h"

namespace halvex {

namespace {

void escapeInto(std::string& to, std::string_view piece) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : piece) {
        auto c = static_cast<unsigned char>(ch);
        // The high nibble comes before the low one: byte 0xE9 gives "=E9", "=" gives "=3D" and a
        // tab gives "=09", while a blank (32) is kept.
        if (c < 32 || c == '=' || c >= 128) {
            to += '=';
            to += kHex[c >> 4];
            to += kHex[c & 15];
        } else {
            to += ch;
        }
    }
}

}  // namespace

void QuotedPrintable::encodeLine(std::string_view line, const std::function<void(std::string_view)>& out) {
    if (line.size() > kQuotedPrintableLineMax) throw EMessageError("Paragraph is too large");
    std::string encoded;
    while (line.size() > kQuotedPrintablePiece) {
        // A blank in first place would give an empty piece: only a later one counts.
        std::size_t blank = line.substr(0, kQuotedPrintablePiece).rfind(' ');
        std::size_t cut = blank != std::string_view::npos && blank > 0 ? blank : kQuotedPrintablePiece;
        encoded.clear();
        escapeInto(encoded, line.substr(0, cut));
        encoded += '=';
        out(encoded);
        line.remove_prefix(cut);
    }
    encoded.clear();
    escapeInto(encoded, line);
    out(encoded);
}

}  // namespace halvex
