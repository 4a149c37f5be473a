/*
 * Runs the scripted SMTP server on a background thread, and wraps the Python sink process for the
 * mail tests. The constructor binds a loopback listener on a port the kernel picks and starts
 * run(), which accepts one client, replays the Script's greeting and answers, and records each
 * command line and the DATA text. Those members are written only by that thread, so each accessor
 * first joins it through finish() and blocks until the talk ends or a wait runs out. SmtpSink
 * instead launches smtp_sink.py on a free port and reads back the files it writes for each
 * message.
 */
#include "core/mail/smtp_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace halvex::test {

namespace {

// Bound on every wait for the client, 10 seconds, so a silent or stuck client ends the talk
// instead of hanging the test.
constexpr int kWaitMs = 10000;

// True when poll reports the socket ready within ms; a hang-up also counts, and the following recv
// then returns 0.
bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// Reads up to and including the next LF into line; false when the client
// closed or said nothing for a long time.
bool readLine(int fd, std::string& pending, std::string& line) {
    // pending keeps bytes read past the current line, so pipelined commands and the DATA lines
    // that follow are not lost; for example "EHLO a\r\nMAIL" yields "EHLO a\r\n" and leaves
    // "MAIL".
    for (;;) {
        std::size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf + 1);
            pending.erase(0, lf + 1);
            return true;
        }
        if (!readable(fd, kWaitMs)) return false;
        char buf[8192];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

std::string defaultAnswer(const std::string& command) {
    // rfind at position 0 is a prefix test, so any command starting with DATA gets 354.
    if (command.rfind("DATA", 0) == 0) return "354 end with .\r\n";
    if (command.rfind("QUIT", 0) == 0) return "221 bye\r\n";
    return "250 ok\r\n";
}

}  // namespace

SmtpScriptServer::SmtpScriptServer(Script script) : script_(std::move(script)) {
    // sin_port stays 0 in the bind, so the kernel picks a free port, and getsockname reads it
    // back; if any step fails port_ stays 0 and run() returns at once.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (listenFd_ >= 0 && bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(listenFd_, 4) == 0 &&
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port_ = ntohs(sa.sin_port);
    // Started last, after port_ is set, because run() reads port_ and listenFd_.
    thread_ = std::thread([this] { run(); });
}

SmtpScriptServer::~SmtpScriptServer() {
    // Joins before closing listenFd_, which the thread may still be polling or accepting on.
    finish();
    if (listenFd_ >= 0) ::close(listenFd_);
}

void SmtpScriptServer::finish() {
    if (thread_.joinable()) thread_.join();
}

const std::vector<std::string>& SmtpScriptServer::commands() {
    finish();
    return commands_;
}

const std::string& SmtpScriptServer::message() {
    finish();
    return message_;
}

bool SmtpScriptServer::connected() {
    finish();
    return connected_;
}

void SmtpScriptServer::run() {
    if (port_ == 0 || !readable(listenFd_, kWaitMs)) return;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    connected_ = true;
    std::string pending, line;
    auto say = [&](const std::string& text) {
        // kDrop makes the caller stop and close; an empty text sends nothing but counts as
        // success.
        if (text == kDrop) return false;
        return text.empty() || sendAll(fd, text);
    };
    if (say(script_.greeting)) {
        while (readLine(fd, pending, line)) {
            std::string command = line;
            while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
            commands_.push_back(command);
            std::string answer;
            bool usual = true;
            if (script_.answer) {
                if (std::optional<std::string> scripted = script_.answer(command)) {
                    answer = std::move(*scripted);
                    usual = false;
                }
            }
            if (usual) answer = defaultAnswer(command);
            if (!say(answer)) break;
            // Only the default 221 for an exact QUIT ends the talk; a scripted answer to QUIT
            // keeps reading.
            if (command == "QUIT" && usual) break;
            if (command == "STARTTLS" && answer.rfind("2", 0) == 0 && !script_.afterStartTls.empty()) {
                // The client's bytes are read (a close with bytes unread
                // would be a reset) until it gives up and closes.
                char buf[4096];
                if (script_.afterStartTls != kHold && readable(fd, kWaitMs) && ::recv(fd, buf, sizeof buf, 0) > 0)
                    sendAll(fd, script_.afterStartTls);
                while (readable(fd, kWaitMs) && ::recv(fd, buf, sizeof buf, 0) > 0) {
                }
                break;
            }
            // The message is read only after an exact DATA that got a 3xx answer; otherwise the
            // next command follows.
            if (command != "DATA" || answer.rfind("3", 0) != 0) continue;
            // The message, up to the line that is a single ".".
            bool dropped = false;
            while (readLine(fd, pending, line)) {
                // Only an exact ".\r\n" ends the message; the line is not added, and other dot
                // lines are kept as sent.
                if (line == ".\r\n") break;
                message_ += line;
                // Checked after a whole line is added, so message_ can pass the limit: with
                // dropInData 10 and a 20-byte first line it holds 20 bytes. The npos default is
                // never reached.
                if (message_.size() >= script_.dropInData) {
                    dropped = true;
                    break;
                }
            }
            // After a normal end the loop goes back for further commands such as QUIT.
            if (dropped || !say(script_.afterData)) break;
        }
    }
    // Whatever the client still sends is left unread: closing then resets
    // the connection, as a server that goes away does.
    ::close(fd);
}

bool SmtpSink::start(const std::vector<std::string>& options) {
    const std::string script = std::string(HALVEX_SOURCE_DIR) + "/tests/core/mail/smtp_sink.py";
    const bool up = process_.startOnFreePorts(
        [&] {
            port_ = freePort();
            // Argument order for smtp_sink.py: the port, the folder for its output, then the
            // caller's options.
            std::vector<std::string> argv = {"/usr/bin/python3", script, std::to_string(port_), dir_.path()};
            argv.insert(argv.end(), options.begin(), options.end());
            return ChildProcess::Launch{argv, port_};
        },
        dir_.file("sink.log"));
    if (!up) {
        error_ = process_.error();
        return false;
    }
    return true;
}

std::string SmtpSink::waitFor(const std::string& name) {
    // Polls 200 times every 25 ms, about 5 seconds, then gives up with an empty string.
    for (int i = 0; i < 200; ++i) {
        if (fileExists(dir_.file(name))) return readFile(dir_.file(name));
        usleep(25 * 1000);
    }
    return {};
}

// Checks once, without waiting.
bool SmtpSink::received(int n) const { return fileExists(dir_.file(std::to_string(n) + ".eml")); }

std::string SmtpSink::message(int n) { return waitFor(std::to_string(n) + ".eml"); }

std::string SmtpSink::envelope(int n) { return waitFor(std::to_string(n) + ".env"); }

}  // namespace halvex::test
