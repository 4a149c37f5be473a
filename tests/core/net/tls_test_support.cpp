/*
 * Builds the test certificate authority by running a shell script, and provides a TLS form of the
 * scripted server. TlsScriptedServer wraps a raw ScriptedServer, whose thread calls serve with the
 * accepted socket. serve performs the OpenSSL handshake, reads the decrypted request, publishes it
 * through the promise and hands a TlsPeer to the script. TlsPeer only borrows the SSL object and
 * the socket: serve frees the SSL object afterwards and ScriptedServer closes the socket.
 */
#include "core/net/tls_test_support.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/cli_run.h"

namespace halvex::test {

// Success needs both exit status 0 and ca.pem present. Otherwise the returned message carries the
// script's output, which is captured in make-test-ca.log in dir.
std::string makeTestCa(const std::string& dir, bool chain) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Every path goes through shellQuote before it reaches the shell.
    std::string cmd = "bash " + shellQuote(std::string(HALVEX_SOURCE_DIR) + "/scripts/make-test-ca.sh") + " " +
                      shellQuote(dir) + (chain ? " --chain" : "") + " >" + shellQuote(dir + "/make-test-ca.log") + " 2>&1";
    int rc = std::system(cmd.c_str());
    if (rc == 0 && fileExists(dir + "/ca.pem")) return {};
    return "scripts/make-test-ca.sh failed (is openssl installed?): " + readFile(dir + "/make-test-ca.log");
}

bool TlsPeer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // A return of 0 or less (closed connection, error or send timeout) stops at once with
        // false.
        int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Sends the close alert once; the return value, which tells whether the peer's close has also
// arrived, is ignored.
void TlsPeer::closeNotify() { SSL_shutdown(ssl_); }

// Lingering switched on with 0 seconds makes the later close() send a reset and drop any unsent
// data.
void TlsPeer::resetOnClose() {
    linger l{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

void TlsPeer::holdUntilPeerCloses(int maxMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        // SSL_pending is checked first because records that OpenSSL has already decrypted do not
        // make the socket readable to poll.
        if (SSL_pending(ssl_) == 0 && poll(&p, 1, 50) <= 0) continue;
        if (SSL_read(ssl_, buf, sizeof buf) <= 0) return;
    }
}

// server_ is declared after the promise and the future, so its thread, which calls serve and sets
// the promise, starts only once they exist. Destruction runs in reverse order, so that thread is
// joined before they go. kRaw keeps ScriptedServer from reading the encrypted bytes as a request.
TlsScriptedServer::TlsScriptedServer(const std::string& certFile, const std::string& keyFile, Script script)
    : request_(requestPromise_.get_future()),
      server_([this, certFile, keyFile, script = std::move(script)](int fd) { serve(fd, certFile, keyFile, script); },
              ScriptedServer::kRaw) {}

TlsScriptedServer::TlsScriptedServer(const std::string& certFile, const std::string& keyFile, std::string response)
    : TlsScriptedServer(certFile, keyFile, [response = std::move(response)](TlsPeer& peer) {
          peer.send(response);
          peer.closeNotify();
      }) {}

std::string TlsScriptedServer::request() {
    if (request_.wait_for(std::chrono::seconds(15)) != std::future_status::ready) return {};
    return request_.get();
}

void TlsScriptedServer::serve(int fd, const std::string& certFile, const std::string& keyFile, const Script& script) {
    // A client that goes away makes a write fail here, not end the tests.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Five-second receive and send timeouts bound the handshake and every SSL_read and SSL_write.
    timeval bound{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL* ssl = nullptr;
    std::string request;
    // The chain file may hold intermediates after the leaf. Any failure here, or a failed
    // handshake, leaves ssl null, so the request stays empty.
    if (ctx && SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) == 1) {
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ssl = nullptr;
        }
    }
    if (ssl) {
        // The head, then the body its Content-Length announces.
        char buf[4096];
        std::size_t need = std::string::npos;
        while (need == std::string::npos || request.size() < need) {
            int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
            if (need != std::string::npos) continue;
            std::size_t end = request.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            need = end + 4;
            std::size_t cl = request.find("\r\nContent-Length: ");
            // Same rule as the plain server: with the blank line at offset 96 and Content-Length:
            // 5, reading stops at 105 bytes. A closed connection or 5 s without data stops it
            // earlier.
            if (cl != std::string::npos && cl < end) need += std::strtoull(request.c_str() + cl + 18, nullptr, 10);
        }
    }
    // Set on every path before the script runs, so request() never waits on a failed handshake.
    requestPromise_.set_value(request);
    if (ssl) {
        TlsPeer peer(ssl, fd);
        script(peer);
        // SSL_free does not close fd; ScriptedServer::run closes it after serve returns.
        SSL_free(ssl);
    }
    SSL_CTX_free(ctx);
    // Empties this thread's OpenSSL error queue of anything left by a failed handshake or read.
    ERR_clear_error();
}

}  // namespace halvex::test
