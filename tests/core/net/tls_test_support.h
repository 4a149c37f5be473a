// TLS for the network tests: the test CA that scripts/make-test-ca.sh makes
// with the openssl command, and a scripted TLS server on a thread for the
// exact cases (a real server, nginx, covers the ordinary path).
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "core/net/net_test_support.h"

struct ssl_st;

namespace halvex::test {

// Makes the test CA and its certificates in dir: ca.pem, valid.pem,
// wronghost.pem, expired.pem, selfsigned.pem (each with NAME.key), and with
// chain also chain.pem (100 certificates). Returns the error, empty when done.
std::string makeTestCa(const std::string& dir, bool chain = false);

// The accepted connection of a TlsScriptedServer, after the handshake.
class TlsPeer {
public:
    TlsPeer(ssl_st* ssl, int fd) : ssl_(ssl), fd_(fd) {}
    bool send(std::string_view bytes);
    // Sends our TLS close; the socket is closed after the script either way.
    void closeNotify();
    // Makes the close after the script a reset.
    void resetOnClose();
    // Waits until the client closes, or maxMs pass.
    void holdUntilPeerCloses(int maxMs);

private:
    ssl_st* ssl_;
    int fd_;
};

// Accepts one connection on 127.0.0.1, performs the TLS handshake with the
// certificate chain and key (PEM files), reads the request head and the body
// its Content-Length announces, runs the script, and closes the socket -
// without a TLS close unless the script sent one. Every wait is bounded.
class TlsScriptedServer {
public:
    using Script = std::function<void(TlsPeer&)>;
    TlsScriptedServer(const std::string& certFile, const std::string& keyFile, Script script);
    // Answers with these bytes, sends a TLS close, and closes.
    TlsScriptedServer(const std::string& certFile, const std::string& keyFile, std::string response);

    std::uint16_t port() const { return server_.port(); }
    // The request as decrypted; empty when none came (the handshake failed).
    std::string request();

private:
    void serve(int fd, const std::string& certFile, const std::string& keyFile, const Script& script);
    std::promise<std::string> requestPromise_;
    std::future<std::string> request_;
    ScriptedServer server_;
};

}  // namespace halvex::test
