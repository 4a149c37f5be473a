// Quoted-printable encoding of body lines, as the mail encoder writes it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace halvex {

// The longest line (bytes) the encoding takes: "Paragraph is too large".
constexpr std::size_t kQuotedPrintableLineMax = 24575;
// Pieces of a line are at most this many characters before escaping.
constexpr std::size_t kQuotedPrintablePiece = 65;

class QuotedPrintable {
public:
    // Encodes one line (without CR or LF) into its output lines, handed to
    // out one by one without their line ending. The line is cut into pieces
    // of at most 65 characters, before the last blank within them when there
    // is one (that blank starts the next piece), else after 65; every piece
    // but the last ends with a soft break "=". In each piece a character
    // below 32, "=" and every character of 128 or above becomes "=" and two
    // upper-case hexadecimal digits. An empty line stays one empty line.
    // Throws EMessageError "Paragraph is too large" for a longer line than
    // kQuotedPrintableLineMax.
    static void encodeLine(std::string_view line, const std::function<void(std::string_view)>& out);
};

}  // namespace halvex
