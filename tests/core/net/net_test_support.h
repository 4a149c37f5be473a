// Real servers on 127.0.0.1 for the network tests: a scripted one on a
// thread for exact cases, and programs (nginx, tinyproxy) started with a
// temporary configuration for the ordinary path.
#pragma once

#include "support/temp_dir.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvex::test {

// A port on 127.0.0.1 that nothing listens on (at the moment of the call).
std::uint16_t freePort();

// Sends all bytes; false when the peer went away.
bool sendAll(int fd, std::string_view bytes);

// Keeps a connection open until the peer closes it or maxMs pass.
void holdUntilPeerCloses(int fd, int maxMs);

// Accepts one connection on 127.0.0.1, reads the request head and the body
// its Content-Length announces, then runs the script with the connection
// and closes it. Every wait is bounded, so a faulty client cannot hang it.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script);
    // Answers with these bytes and closes.
    explicit ScriptedServer(std::string response);
    // Runs the script as soon as the connection is accepted, without reading
    // a request first (for servers that must speak before the client does,
    // or not the way HTTP does).
    struct RawTag {};
    static constexpr RawTag kRaw{};
    ScriptedServer(Script script, RawTag);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The request as received (empty if none came within a few seconds).
    std::string request();

private:
    void run(Script script);
    bool readRequestFirst_ = true;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::promise<std::string> requestPromise_;
    std::future<std::string> request_;
    std::thread thread_;
};

// A program run in the foreground as a child process; stopped (SIGTERM,
// then SIGKILL) when this object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] with output to logPath; then waits (bounded) until the
    // child itself listens on 127.0.0.1:port. False with the reason in
    // error().
    bool start(const std::vector<std::string>& argv, const std::string& logPath, std::uint16_t port);

    // The command line of a server, and the port to wait for.
    struct Launch {
        std::vector<std::string> argv;
        std::uint16_t port = 0;
    };
    // Starts a server on ports of its own: prepare picks them (freePort),
    // writes the server's configuration and returns its launch. Tests run
    // in parallel, so another process may take a port between its pick and
    // the server's bind; then the server is started again on fresh ports,
    // up to five times in all.
    bool startOnFreePorts(const std::function<Launch()>& prepare, const std::string& logPath);
    void stop();
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string error_;
};

// A temporary directory removed with everything in it when this object goes.
// TempDir comes from support/temp_dir.h, shared by all the core tests.

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
bool fileExists(const std::string& path);
std::vector<std::string> listDir(const std::string& path);

}  // namespace halvex::test
