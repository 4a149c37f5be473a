// SMTP servers for the mail tests, on 127.0.0.1: a scripted one on a thread
// for the exact and the hostile cases, and the real aiosmtpd (smtp_sink.py)
// for the ordinary path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/net/net_test_support.h"

namespace halvex::test {

// Talks with one client: sends the greeting, then answers each command line
// as the script says, takes the message after DATA, and ends when the client
// closes (every wait is bounded, so a faulty client cannot hang it).
class SmtpScriptServer {
public:
    // An answer that closes the connection instead of answering.
    static constexpr const char* kDrop = "\x01drop";
    // What afterStartTls may be: say nothing until the client closes.
    static constexpr const char* kHold = "\x01hold";

    struct Script {
        // Sent as soon as the client connects ("" sends nothing).
        std::string greeting = "220 test.example ready\r\n";
        // The answer to a command line (without CR LF); nothing gives the
        // usual one (250, 354 for DATA, 221 and the end for QUIT); "" sends
        // nothing; kDrop closes.
        std::function<std::optional<std::string>(const std::string& command)> answer = nullptr;
        // The answer once the message has ended with "." (kDrop closes).
        std::string afterData = "250 queued as 1\r\n";
        // Closes the connection once this many bytes of message have come.
        std::size_t dropInData = std::string::npos;
        // When not empty: after agreeing to STARTTLS (a 2xx answer), the
        // server waits for the client's first bytes of TLS, sends these bytes
        // instead of its own (or, for kHold, nothing), and closes.
        std::string afterStartTls = {};
    };

    explicit SmtpScriptServer(Script script);
    SmtpScriptServer() : SmtpScriptServer(Script{}) {}
    ~SmtpScriptServer();
    SmtpScriptServer(const SmtpScriptServer&) = delete;
    SmtpScriptServer& operator=(const SmtpScriptServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

    // Waits until the talk is over, then what the client sent: the command
    // lines, and the message as it came between DATA and "." (dots as sent).
    const std::vector<std::string>& commands();
    const std::string& message();
    // Whether a client connected at all.
    bool connected();

private:
    void run();
    void finish();
    Script script_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    bool connected_ = false;
    std::vector<std::string> commands_;
    std::string message_;
};

// smtp_sink.py's options for a server that offers STARTTLS with the test
// CA's certificate in ca (makeTestCa) and takes the sign-in "me" with the
// password "pass word".
inline std::vector<std::string> signInSinkOptions(const TempDir& ca) {
    return {"--starttls", ca.file("valid.pem"), ca.file("valid.key"), "--user", "me", "--password", "pass word"};
}

// aiosmtpd started on a free port of 127.0.0.1 (tests/core/mail/smtp_sink.py);
// it writes each message it takes into a folder of its own.
class SmtpSink {
public:
    // false, with the reason in error(), when it could not be started;
    // options as smtp_sink.py takes them ("--starttls", CERT, KEY, ...).
    bool start(const std::vector<std::string>& options = {});
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    std::uint16_t port() const { return port_; }
    const std::string& error() const { return error_; }
    // The Nth message (from 1) as delivered, and its envelope; waits a little
    // for it to be written. Empty when none came.
    std::string message(int n = 1);
    std::string envelope(int n = 1);
    // Whether the Nth message has come, now (the server writes it before it
    // answers the end of the message).
    bool received(int n = 1) const;

private:
    std::string waitFor(const std::string& name);
    TempDir dir_;
    std::uint16_t port_ = 0;
    ChildProcess process_;
    std::string error_;
};

}  // namespace halvex::test
