// Base64 in the RFC 2045 alphabet with "=" padding (Basic authorization).
#pragma once

#include <string>
#include <string_view>

namespace halvex {

std::string base64Encode(std::string_view bytes);

}  // namespace halvex
