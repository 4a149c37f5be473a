// TLS over one of the program's non-blocking sockets (OpenSSL).
//
// A TlsConnection sits on a socket that its user has connected and still
// owns: handshake, read, write and shutdown each wait through a function the
// user gives, which runs one round of the event pump (pump/event_pump.h) and
// may throw to end the wait (Cancel, a time-out). Nothing blocks and no
// thread is started, so the HTTP and SMTP clients keep their one-thread
// model with TLS underneath.
//
// The peer is always verified: its certificate chain against the CA file of
// the user's choice, or the system's trust store when none is given (the
// usual SSL_CERT_FILE and SSL_CERT_DIR variables apply), and its host name
// or address against the certificate. A failure raises TlsError with a code
// of its own and a text that names the host and gives OpenSSL's reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

struct ssl_st;

namespace halvex {

// Codes of the TLS failures; the HTTP client raises them as they are.
constexpr int kTlsErrHandshake = 160;     // the handshake failed (not a TLS server, an alert, garbage, ...)
constexpr int kTlsErrUntrusted = 161;     // the certificate chain does not end in a trusted CA
constexpr int kTlsErrExpired = 162;       // a certificate has expired or is not yet valid
constexpr int kTlsErrHostMismatch = 163;  // the certificate is for another host name or address
constexpr int kTlsErrNoClose = 164;       // the peer closed the connection without a TLS close
constexpr int kTlsErrCaFile = 165;        // the CA file cannot be read or holds no certificate

// The largest certificate chain the peer may send, in bytes, and the
// longest chain that is verified.
constexpr long kTlsMaxCertList = 100 * 1024;
constexpr int kTlsMaxVerifyDepth = 10;

class TlsError : public std::runtime_error {
public:
    // fromSocket: the socket underneath failed; code is then a socket code
    // (net/socket_errors.h) and text is empty.
    TlsError(int code, const std::string& text, bool fromSocket = false);
    int code() const { return code_; }
    const std::string& text() const { return text_; }
    bool fromSocket() const { return fromSocket_; }

private:
    int code_;
    std::string text_;
    bool fromSocket_;
};

class TlsConnection {
public:
    // One round of waiting until the socket is ready for events (POLLIN,
    // POLLOUT) or a short bound passes; may throw to abort the operation.
    using Wait = std::function<void(short events)>;

    // Prepares a connection to host (a name or a dotted address) and port
    // that trusts the certificates in caFile (PEM), or the system's when it
    // is empty. The last session with that server is resumed when the
    // server agrees. Throws TlsError kTlsErrCaFile when caFile cannot be used.
    TlsConnection(const std::string& caFile, std::string host, std::uint16_t port);
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // Performs the handshake over the connected socket fd, which stays the
    // caller's to close. Throws TlsError.
    void handshake(int fd, Wait wait);

    // Reads what is there without waiting: the number of bytes (> 0), 0 when
    // the peer has closed with a TLS close, or -1 when the socket must first
    // be ready for wantEvents(). Bytes may wait inside the connection that no
    // wait on the socket reports, so a caller waits only after a -1.
    // Throws TlsError (kTlsErrNoClose when the connection ends without a TLS
    // close).
    ssize_t readSome(char* buffer, std::size_t size);
    short wantEvents() const { return want_; }

    // Reads, waiting until at least one byte is there; 0 when the peer has
    // closed with a TLS close.
    std::size_t read(char* buffer, std::size_t size);
    // Writes all bytes, waiting whenever the socket takes no more for now.
    void write(const char* data, std::size_t size);
    // Sends our TLS close; does not wait for the peer's.
    void shutdown();

    const std::string& host() const { return host_; }
    // The protocol and cipher after the handshake ("TLSv1.3",
    // "TLS_AES_256_GCM_SHA384"), and whether an earlier session was resumed.
    std::string protocol() const;
    std::string cipher() const;
    bool resumed() const;

private:
    struct SocketBio;
    [[noreturn]] void fail(int sslError, bool inHandshake);
    void waitFor(short events);

    std::string host_;
    std::string sessionKey_;
    ssl_st* ssl_ = nullptr;
    SocketBio* bio_ = nullptr;
    Wait wait_;
    short want_ = 0;
    bool peerClosed_ = false;    // the peer's TLS close came
    bool failed_ = false;        // an error ended the connection
    bool shutdownSent_ = false;
};

}  // namespace halvex
