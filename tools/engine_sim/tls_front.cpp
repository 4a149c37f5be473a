/*
 * Terminates TLS on a loopback port and relays the decrypted bytes to a backend port on 127.0.0.1.
 * start() builds the SSL context, binds, opens a non-blocking wake pipe and launches the accept
 * thread. stop() writes one byte to that pipe, joins the thread and closes the descriptors. The
 * accept thread gives each accepted socket a thread running relay(), which shuttles bytes both
 * ways until one side ends or the pipe wakes it. The pipe is never read, so after that one byte
 * every poll on it returns at once, and this is how all threads end.
 */
#include "tls_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace halvex::sim {

namespace {

// Sockets accepted while this many workers are still listed are closed at once, unserved.
constexpr std::size_t kMaxConnections = 256;
constexpr int kIoTimeoutSeconds = 10;  // the handshake, and any one read or write
constexpr auto kDrainTime = std::chrono::seconds(2);  // for the client's close after ours

std::system_error sysError(const std::string& what) { return std::system_error(errno, std::generic_category(), what); }

// The reason of the failure: a system error when there is one (a file that
// cannot be opened), else OpenSSL's last word.
std::string sslReason() {
    std::string system, last = "unknown reason";
    // Empties the whole error queue, so a later failure reports only its own errors. A system
    // reason found anywhere outranks the last library reason.
    while (unsigned long e = ERR_get_error()) {
        if (ERR_SYSTEM_ERROR(e)) system = std::strerror(ERR_GET_REASON(e));
        else if (const char* r = ERR_reason_error_string(e)) last = r;
    }
    return system.empty() ? last : system;
}

// Loops over partial sends. MSG_NOSIGNAL turns a vanished peer into a failed call, and a send of
// zero bytes also counts as failure.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Blocking connect to the loopback backend; returns -1 on any failure, and the socket is closed
// then.
int connectBackend(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TlsFront::TlsFront() = default;

TlsFront::~TlsFront() {
    stop();
    SSL_CTX_free(ctx_);
}

std::string TlsFront::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

void TlsFront::start(std::uint16_t backendPort, const std::string& certFile, const std::string& keyFile,
                     std::uint16_t port) {
    if (running()) throw std::logic_error("TlsFront already running");
    // Frees the context left from an earlier start, so the object can start again after stop().
    SSL_CTX_free(ctx_);
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_) throw std::runtime_error("cannot set up TLS: " + sslReason());
    if (SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1)
        throw std::runtime_error("cannot use the certificate " + certFile + ": " + sslReason());
    if (SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx_) != 1)
        throw std::runtime_error("cannot use the key " + keyFile + ": " + sslReason());

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw sysError("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // getsockname reads back the port actually bound: with port 0 the kernel picks a free one,
    // which is stored in port_ below.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // Built before close() so that close cannot overwrite errno first.
        auto e = sysError("bind 127.0.0.1:" + std::to_string(port));
        ::close(fd);
        throw e;
    }
    int pipeFds[2];
    // Non-blocking, so the single write in stop() can never block.
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        auto e = sysError("pipe");
        ::close(fd);
        throw e;
    }
    listenFd_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    port_ = ntohs(a.sin_port);
    backendPort_ = backendPort;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void TlsFront::stop() {
    // A no-op when never started or already stopped, which makes calling it from the destructor
    // harmless.
    if (!acceptThread_.joinable()) return;
    char b = 'q';
    while (::write(wakeWrite_, &b, 1) < 0 && errno == EINTR) {
    }
    acceptThread_.join();
    for (int* fd : {&listenFd_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void TlsFront::acceptLoop() {
    // A client that has gone makes a write fail, not end the process; the
    // connection threads inherit this.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    for (;;) {
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        // Checked before the listener: once stop() has written, no further connection is accepted.
        if (fds[0].revents) break;
        // Finished workers are reaped only when poll wakes, so a done thread may stay listed until
        // the next connection arrives.
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (!it->done) {
                ++it;
                continue;
            }
            it->thread.join();
            it = workers_.erase(it);
        }
        if (!(fds[1].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (workers_.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        // std::list keeps element addresses stable, so the reference captured here stays valid
        // while other workers are added or erased.
        Worker& w = workers_.emplace_back();
        w.thread = std::thread([this, fd, &w] {
            relay(fd);
            w.done = true;
        });
    }
    for (Worker& w : workers_) w.thread.join();  // each sees the wake pipe too
    workers_.clear();
}

void TlsFront::relay(int clientFd) {
    // The client socket is blocking, so these timeouts are what bound SSL_accept, SSL_write and
    // every read and write.
    timeval bound{kIoTimeoutSeconds, 0};
    ::setsockopt(clientFd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(clientFd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    SSL* ssl = SSL_new(ctx_);
    int backend = -1;
    bool reset = false;
    // The backend is dialled only after a successful handshake. Any failure leaves backend at -1
    // and goes straight to cleanup.
    if (ssl && SSL_set_fd(ssl, clientFd) == 1 && SSL_accept(ssl) == 1) backend = connectBackend(backendPort_);
    if (backend >= 0) {
        char buf[16 * 1024];
        bool fromClient = true, fromBackend = true;
        auto drainEnd = std::chrono::steady_clock::time_point::max();
        while ((fromClient || fromBackend) && std::chrono::steady_clock::now() < drainEnd) {
            pollfd fds[3] = {{wakeRead_, POLLIN, 0},
                             {clientFd, static_cast<short>(fromClient ? POLLIN : 0), 0},
                             {backend, static_cast<short>(fromBackend ? POLLIN : 0), 0}};
            // Bytes already decrypted inside OpenSSL do not show on the socket, so poll must not
            // wait while they remain.
            bool pending = fromClient && SSL_pending(ssl) > 0;
            // After the backend closes, poll waits at most 100 ms at a time, so the drain deadline
            // is checked.
            int wait = pending ? 0 : fromBackend ? -1 : 100;
            if (::poll(fds, 3, wait) < 0 && errno != EINTR) break;
            if (fds[0].revents) break;  // stop()
            if (fromClient && (pending || fds[1].revents)) {
                int n = SSL_read(ssl, buf, sizeof buf);
                if (n > 0) {
                    if (!sendAll(backend, buf, static_cast<std::size_t>(n))) break;
                } else if (SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN) {
                    fromClient = false;  // the client's TLS close: the simulator sees the end of the request
                    ::shutdown(backend, SHUT_WR);
                } else {
                    break;  // the client is gone
                }
            }
            // revents also carries POLLHUP or POLLERR, and recv then reports the end or the error.
            if (fromBackend && fds[2].revents) {
                ssize_t n = ::recv(backend, buf, sizeof buf, 0);
                if (n > 0) {
                    if (SSL_write(ssl, buf, static_cast<int>(n)) != static_cast<int>(n)) break;
                } else if (n == 0) {
                    fromBackend = false;  // the simulator's close becomes a TLS close
                    SSL_shutdown(ssl);
                    drainEnd = std::chrono::steady_clock::now() + kDrainTime;
                } else if (errno != EINTR) {
                    // A reset from the backend is remembered, so the client sees a reset too.
                    reset = errno == ECONNRESET;
                    break;
                }
            }
        }
        ::close(backend);
    }
    if (reset) {
        // Zero linger makes the close below send a reset instead of an orderly close.
        linger l{1, 0};
        ::setsockopt(clientFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    SSL_free(ssl);
    ::close(clientFd);
    // Clears this thread's OpenSSL error queue, so errors from this connection do not leak into a
    // later call on the thread.
    ERR_clear_error();
}

}  // namespace halvex::sim
