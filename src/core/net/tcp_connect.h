// Finding a host and connecting to it without blocking: the part of the
// socket layer that the HTTP client and the mail client share.
//
// Failures are the socket layer's codes (socket_errors.h), so each client
// reports them with the same texts. Waiting for a pending connection is the
// caller's, through the event pump.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace halvex {

// The IPv4 address of host: a dotted address as it stands, otherwise the
// first address the resolver gives. 0, or the socket code of the failure
// (11001 when the host is not found).
int resolveIPv4(const std::string& host, in_addr& address);

// Opens a non-blocking TCP socket (close-on-exec) into fd. 0, or the socket
// code of the failure with fd at -1.
int openTcpSocket(int& fd);

// Starts connecting the socket to address and port. 0 with pending telling
// whether the connection is still being made (wait until fd is writable,
// then ask connectResult), or the socket code of the failure.
int startConnect(int fd, in_addr address, std::uint16_t port, bool& pending);

// The outcome of a pending connection once its socket is writable: 0, or the
// socket code of the failure (10061 when refused).
int connectResult(int fd);

}  // namespace halvex
