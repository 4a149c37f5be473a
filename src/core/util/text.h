// Small text helpers shared by the data files and the forms.
#pragma once

#include <string>
#include <string_view>

namespace halvex {

// The longest text a data file line, key or value may have, in bytes.
constexpr std::size_t kMaxLine = 255;

// Cuts s to at most max bytes, never in the middle of a UTF-8 sequence.
std::string cutText(std::string_view s, std::size_t max = kMaxLine);

// ASCII case-insensitive comparison, as section and key names compare.
bool equalsNoCase(std::string_view a, std::string_view b);
int compareNoCase(std::string_view a, std::string_view b);
std::string toLower(std::string_view s);

// A single-line value: carriage returns and line feeds become blanks, so a
// value can never break the line of a data file it is written into.
std::string singleLine(std::string_view s);

// Parses a whole integer the way the runtime does: optional blanks, sign,
// decimal digits, or "0x"/"$" followed by hex digits. false for anything else.
bool parseInteger(std::string_view s, long long& out);

// The runtime's conversion of a text to an integer: throws AppError with
// "'%s' is not a valid integer value" when the text is no whole number.
int strToInt(std::string_view s);

// Text put into an HTML page: "&", "<", ">" and '"' become entities, so a
// value can never open a tag or end an attribute.
std::string htmlEscape(std::string_view s);

// A value as application/x-www-form-urlencoded sends it: A-Z, a-z, 0-9,
// "-", ".", "_" and "~" kept, a blank as "+", every other byte as "%XX"
// with upper-case hexadecimal digits.
std::string formEncode(std::string_view s);

// Text to show that may hold bytes of no character (a server's binary junk
// in the error log): the UTF-8 sequences are kept, every other byte becomes
// "?".
std::string readableText(std::string_view s);

// Replaces each %s of fmt in turn by the arguments.
std::string format(std::string_view fmt, std::string_view a);

}  // namespace halvex
