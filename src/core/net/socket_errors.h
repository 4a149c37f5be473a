// The socket layer's error codes and their texts.
//
// Errors are reported with the Windows Sockets numbers the rest of the
// program knows ("10061: Interrupted.", "11001: [11001] Host not found."),
// so the system's errno and resolver codes are mapped onto them here.
#pragma once

#include <string>

namespace halvex {

// Well-known codes of the table.
constexpr int kSockWouldBlock = 10035;
constexpr int kSockNetUnreachable = 10051;
constexpr int kSockConnReset = 10054;
constexpr int kSockTimedOut = 10060;
constexpr int kSockConnRefused = 10061;
constexpr int kSockHostUnreachable = 10065;
constexpr int kSockHostNotFound = 11001;
constexpr int kSockTryAgain = 11002;
constexpr int kSockNoRecovery = 11003;
constexpr int kSockNoData = 11004;

// "[10061] Connection refused." for a code of the table,
// "[N] (no description available)." for any other code, "Ok" for 0.
std::string socketErrorText(int code);

// The description alone ("Connection refused"), empty when the code is not
// in the table.
const char* socketErrorDescription(int code);

// The code for an errno value of a socket call (ECONNREFUSED gives 10061).
// An errno without a counterpart gives 10000 + errno.
int socketErrorFromErrno(int err);

// The code for a getaddrinfo() result (EAI_NONAME gives 11001); errnoValue
// is consulted for EAI_SYSTEM.
int socketErrorFromResolver(int gaiError, int errnoValue);

}  // namespace halvex
