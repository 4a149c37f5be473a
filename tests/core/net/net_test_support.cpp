#include "core/net/net_test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halvex::test {

namespace {

// Binds port 0 so the kernel picks a free ephemeral port, and getsockname then reports which one.
// On any failure the socket is closed, -1 is returned and port is left unchanged. The backlog of 8
// leaves room for pending connections before accept.
int listenOnLoopback(std::uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(sa.sin_port);
    return fd;
}

// True only when poll reports an event before maxMs; a timeout (0) and an error (-1) both give
// false. On a listening socket, readable means a connection is waiting to be accepted.
bool waitReadable(int fd, int maxMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, maxMs) > 0;
}

// Whether the process holds the socket listening on 127.0.0.1:port: the
// socket's inode from /proc/net/tcp among the process's open files.
bool listensOn(pid_t pid, std::uint16_t port) {
    char loopback[32], any[32];
    // /proc/net/tcp shows local addresses as hex address:port; these are the loopback and wildcard
    // forms, with the port as four uppercase hex digits (port 8080 gives 1F90).
    std::snprintf(loopback, sizeof loopback, "0100007F:%04X", port);
    std::snprintf(any, sizeof any, "00000000:%04X", port);
    std::ifstream tcp("/proc/net/tcp");
    std::string line, inode;
    std::getline(tcp, line);  // the titles
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, skip;
        fields >> slot >> address >> remote >> state;
        // Only a matching entry in the listening state 0A counts, and the first one found supplies
        // the inode.
        if ((address != loopback && address != any) || state != "0A") continue;
        for (int i = 0; i < 5; ++i) fields >> skip;  // tx/rx queues, timer, retransmits, uid, timeout
        fields >> inode;
        break;
    }
    // If no entry matched, or /proc/net/tcp could not be read, the inode stays empty.
    if (inode.empty()) return false;
    const std::string want = "socket:[" + inode + "]";
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    // Each entry under /proc/PID/fd is a link, and a socket's link reads socket:[INODE]. With the
    // error_code overload an unreadable directory yields no entries, so the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError).string() == want) return true;
    }
    return false;
}

bool canConnect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Reads a request head and the body its Content-Length announces.
std::string readRequest(int fd) {
    std::string got;
    char buf[4096];
    // need stays npos until the blank line ending the head arrives. It then becomes the head
    // length plus Content-Length, and the loop stops once that many bytes are in.
    std::size_t need = std::string::npos;
    while (need == std::string::npos || got.size() < need) {
        // Each wait lasts at most 5 s, and a closed or failed receive ends the read, so a silent
        // client returns what has arrived so far.
        if (!waitReadable(fd, 5000)) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        if (need == std::string::npos) {
            std::size_t end = got.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            need = end + 4;
            // The pattern starts with CRLF, so it matches only a header at the start of a line,
            // and cl < end keeps a match inside the body from counting. Its 18 characters are
            // skipped to reach the digits: with the blank line at offset 96 and Content-Length: 5,
            // need = 96 + 4 + 5 = 105.
            std::size_t cl = got.find("\r\nContent-Length: ");
            if (cl != std::string::npos && cl < end) need += std::strtoull(got.c_str() + cl + 18, nullptr, 10);
        }
    }
    return got;
}

}  // namespace

// Returns a port the kernel handed out and then released; nothing reserves it, so another process
// may bind it first. Returns 0 when no socket could be bound.
std::uint16_t freePort() {
    std::uint16_t port = 0;
    int fd = listenOnLoopback(port);
    if (fd >= 0) ::close(fd);
    return port;
}

// Loops because send may accept fewer bytes than asked. MSG_NOSIGNAL turns a write to a closed
// peer into an error return instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Incoming data is read and discarded, and recv returning 0 (orderly close) or an error ends the
// wait. Polling in 50 ms slices rechecks the deadline, so the call returns within about maxMs plus
// 50 ms.
void holdUntilPeerCloses(int fd, int maxMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        if (!waitReadable(fd, 50)) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) return;
    }
}

// request_ can take its future here because requestPromise_ is declared before it and is already
// built. The listener is opened before the thread starts, so port() is valid once the constructor
// returns. On failure the port stays 0 and run publishes an empty request.
ScriptedServer::ScriptedServer(Script script) : request_(requestPromise_.get_future()) {
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this, script = std::move(script)] { run(script); });
}

// The result of sendAll is not checked, so a client that left early simply gets nothing.
ScriptedServer::ScriptedServer(std::string response)
    : ScriptedServer([response = std::move(response)](int fd) { sendAll(fd, response); }) {}

// The flag is set before the thread is created, so run never sees the default value.
ScriptedServer::ScriptedServer(Script script, RawTag) : request_(requestPromise_.get_future()) {
    readRequestFirst_ = false;
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this, script = std::move(script)] { run(script); });
}

// Joining first blocks until run is done: up to 10 s waiting for a client, then the request read
// and the script. Only after that is the listener closed.
ScriptedServer::~ScriptedServer() {
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
}

// Sets the promise exactly once on every path, so request() returns promptly with an empty string
// when no client came within 10 s or accept failed.
void ScriptedServer::run(Script script) {
    if (listenFd_ < 0 || !waitReadable(listenFd_, 10000)) {
        requestPromise_.set_value({});
        return;
    }
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        requestPromise_.set_value({});
        return;
    }
    // The request is published before the script runs, so a test blocked in request() can go on
    // while the script is still answering.
    requestPromise_.set_value(readRequestFirst_ ? readRequest(fd) : std::string());
    script(fd);
    ::close(fd);
}

// Waits at most 15 s, which is longer than run's 10 s accept wait, so a server that never got a
// client still yields its empty request. Call it at most once, because std::future::get consumes
// the result.
std::string ScriptedServer::request() {
    if (request_.wait_for(std::chrono::seconds(15)) != std::future_status::ready) return {};
    return request_.get();
}

// Destroying the object stops the child, so a test that returns early leaves no server running.
ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& logPath, std::uint16_t port) {
    // Checked before forking, so a missing program gives a readable reason rather than exit status
    // 127 from the child.
    if (access(argv[0].c_str(), X_OK) != 0) {
        error_ = argv[0] + " is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    std::vector<char*> args;
    // execv needs a null-terminated array of mutable char pointers. These point into argv's
    // strings, which stay alive in the child until the exec.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Closed in the child by its exec: until then the child holds copies of
    // every descriptor of this process, listeners included.
    int execed[2];
    if (pipe2(execed, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Runs in the child: stdout and stderr go to the truncated log, and if the log cannot be
        // opened the child keeps the parent's outputs.
        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        execv(args[0], args.data());
        // _exit skips atexit handlers and stdio flushing in this copy of the test process; 127
        // marks a failed exec.
        _exit(127);
    }
    ::close(execed[1]);
    if (pid_ > 0) {
        char byte;
        // read returns 0 once the last write end is gone. The parent closed its own end, and the
        // child's closes when execv succeeds or when the child exits. Retrying on EINTR keeps a
        // signal from ending the wait early. The wait is skipped when fork failed.
        while (::read(execed[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(execed[0]);
    if (pid_ < 0) {
        error_ = "fork failed";
        return false;
    }
    // Up to 100 rounds 50 ms apart, about 5 s in all.
    for (int i = 0; i < 100; ++i) {
        // A port that answers may be another process's: only the child's
        // own listener counts.
        if (canConnect(port) && listensOn(pid_, port)) return true;
        int status = 0;
        // WNOHANG reaps a child that has already exited. Clearing pid_ keeps stop() from
        // signalling a pid the system may reuse.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = argv[0] + " ended at once; its output:\n" + readFile(logPath);
            return false;
        }
        usleep(50 * 1000);
    }
    error_ = argv[0] + " did not listen on port " + std::to_string(port) + "; its output:\n" + readFile(logPath);
    // The child is still running but not listening on the port, so it is stopped before start
    // reports failure.
    stop();
    return false;
}

// prepare is called again on each attempt, so every retry gets fresh ports and a fresh
// configuration. After the fifth failure, error() holds the last attempt's reason.
bool ChildProcess::startOnFreePorts(const std::function<Launch()>& prepare, const std::string& logPath) {
    for (int attempt = 1;; ++attempt) {
        const Launch launch = prepare();
        if (start(launch.argv, logPath, launch.port)) return true;
        if (attempt == 5) return false;
    }
}

// Sends SIGTERM first and checks every 20 ms for about 2 s, then sends SIGKILL and does a blocking
// waitpid so the child is always reaped. pid_ <= 0 covers a child that was never started or is
// already reaped.
void ChildProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(20 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// A file that cannot be opened yields an empty string, since its stream buffer supplies no
// characters.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Returns names only, without . and .., in the directory's own order; a missing or unreadable
// directory gives an empty list.
std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace halvex::test
