// The engine simulator's TLS listener: https:// engines without a network.
//
// TlsFront listens on 127.0.0.1 with a certificate (one made by
// scripts/make-test-ca.sh, whose ca.pem the client is then given), takes each
// connection through the TLS handshake, and relays what it decrypts to the
// simulator's own port and the answers back. So an https:// engine gets
// exactly the answers of its http:// twin, and the simulator records its
// requests as it does all others. How the simulator ends a connection is
// passed on: its close becomes a TLS close, its reset a reset.
//
// One thread accepts; each connection has a thread of its own, whose waits
// are bounded, and stop() ends them all.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <thread>

struct ssl_ctx_st;

namespace halvex::sim {

class TlsFront {
public:
    TlsFront();
    ~TlsFront();  // stops
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    // Listens on 127.0.0.1:port (0: any free port) with the certificate
    // chain and its key (PEM files), relaying to 127.0.0.1:backendPort.
    // Throws std::runtime_error when the certificate or key cannot be used,
    // std::system_error when the port cannot be bound, std::logic_error
    // when already running.
    void start(std::uint16_t backendPort, const std::string& certFile, const std::string& keyFile,
               std::uint16_t port = 0);
    // Closes the listener and every connection, and joins the threads.
    void stop();

    bool running() const { return acceptThread_.joinable(); }
    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:PORT", to prefix a behaviour path with.
    std::string baseUrl() const;

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void acceptLoop();
    void relay(int clientFd);

    ssl_ctx_st* ctx_ = nullptr;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::uint16_t backendPort_ = 0;
    std::thread acceptThread_;
    std::list<Worker> workers_;  // touched by the accept thread only
};

}  // namespace halvex::sim
