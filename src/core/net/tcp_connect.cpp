/*
 * Helpers that open an IPv4 TCP connection without blocking, each returning 0 on success or a
 * socket-layer error code. A caller resolves the host with resolveIPv4, opens a non-blocking
 * socket with openTcpSocket, then calls startConnect. When that reports pending, it reads the
 * outcome with connectResult once the connect has finished.
 */
#include "net/tcp_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>

#include "net/socket_errors.h"

namespace halvex {

int resolveIPv4(const std::string& host, in_addr& address) {
    // A dotted-decimal host is taken as is, skipping the resolver.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Cleared so that an EAI_SYSTEM result maps the errno of this call, not a stale one.
    errno = 0;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (found) freeaddrinfo(found);
        // A success that yields no entries is reported as host not found.
        return rc ? socketErrorFromResolver(rc, errno) : kSockHostNotFound;
    }
    // Only the first entry is used; the AF_INET hint makes the sockaddr_in cast valid.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

int openTcpSocket(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd < 0 ? socketErrorFromErrno(errno) : 0;
}

int startConnect(int fd, in_addr address, std::uint16_t port, bool& pending) {
    pending = false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr = address;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return 0;
    int err = errno;
    // On a non-blocking socket these mean the connect continues in the background, so it is not an
    // error yet.
    if (err == EINPROGRESS || err == EINTR) {
        pending = true;
        return 0;
    }
    return socketErrorFromErrno(err);
}

int connectResult(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    // SO_ERROR holds the finished connect's outcome; if getsockopt itself fails, its errno is
    // reported instead.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    return err ? socketErrorFromErrno(err) : 0;
}

}  // namespace halvex
