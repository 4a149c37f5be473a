// The IndexNow key of a site: made from the system's random source, checked
// for the form every IndexNow endpoint accepts (8 to 128 letters, digits
// and "-"), and published by the site as the file KEY.txt at its root.
#pragma once

#include <string>
#include <string_view>

namespace halvex {

inline constexpr std::size_t kMinKeyLength = 8;
inline constexpr std::size_t kMaxKeyLength = 128;

// A new key: 32 lower-case hexadecimal characters from getrandom(). Throws
// AppError when the system gives no random bytes.
std::string makeIndexNowKey();

// Why the text cannot be a key, as the message shown; empty when it can.
std::string keyProblem(std::string_view key);

}  // namespace halvex
