/*
 * Makes a new IndexNow key from 16 random bytes and says why a given text cannot be a key.
 */
#include "indexnow/key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "util/errors.h"

namespace halvex {

std::string makeIndexNowKey() {
    unsigned char bytes[16];
    std::size_t got = 0;
    // getrandom() may return fewer bytes than asked. The loop asks again for the rest and repeats
    // a call cut short by a signal.
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AppError(std::string("No random bytes for a new key: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    // Each byte gives two characters, high half first, so 0xa5 gives "a5" and 16 bytes make 32.
    for (unsigned char b : bytes) {
        key += kHex[b >> 4];
        key += kHex[b & 15];
    }
    return key;
}

std::string keyProblem(std::string_view key) {
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    };
    // Once ok is false it stays false. An empty text fails on its length alone.
    bool ok = key.size() >= kMinKeyLength && key.size() <= kMaxKeyLength;
    for (char c : key) ok = ok && allowed(c);
    if (ok) return {};
    return "An IndexNow key is 8 to 128 characters long and holds only the letters A to Z and a to z, the digits "
           "and \"-\".";
}

}  // namespace halvex
