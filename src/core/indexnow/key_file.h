// The check that a site publishes its key: the key file fetched from the
// site and compared with the key, before anything is sent to an IndexNow
// engine for that site.
#pragma once

#include <string>
#include <string_view>

namespace halvex {

// A key file holds the key and perhaps white space; anything longer than
// this is no key file, and the rest of it is not read.
inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// Whether the file's content, white space at its ends left aside, is the key.
bool keyFileMatches(std::string_view content, std::string_view key);

// The texts the failed list and the error log show for every IndexNow
// engine of a site whose key file failed the check.
std::string keyFileNotFoundText(std::string_view url);  // "Key file not found at URL"
std::string keyFileMismatchText();                      // "Key file does not match the key"

}  // namespace halvex
