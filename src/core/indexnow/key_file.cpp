/*
 * Compares a fetched key file with the key and builds the two texts shown when that check fails.
 */
#include "indexnow/key_file.h"

namespace halvex {

bool keyFileMatches(std::string_view content, std::string_view key) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!content.empty() && space(content.front())) content.remove_prefix(1);
    while (!content.empty() && space(content.back())) content.remove_suffix(1);
    // An empty key never matches, not even a file of white space only.
    return !key.empty() && content == key;
}

std::string keyFileNotFoundText(std::string_view url) { return "Key file not found at " + std::string(url); }

std::string keyFileMismatchText() { return "Key file does not match the key"; }

}  // namespace halvex
