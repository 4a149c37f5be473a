// halvex-cli http: one request with a fresh HTTP client; its events go to
// standard error one line each, the body to standard output as received (or
// only to the file of --local-file).
//
// Both streams are written in large blocks: a body arrives in pieces of at
// most 2 KB, each with its own event line, and a write per piece would make
// the command far slower than the transfer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "net/http_client.h"
#include "pump/event_pump.h"

namespace halvex::cli {
namespace {

// Performs one HTTP request from the command line with a fresh client and reports what happens.
// runHttp turns the options into client settings, then checks the method and URL. It wires each
// client event to a line on standard error and the body pieces to standard output, and arms an
// optional timeout timer. It then starts the request by setting the client's action, flushing both
// streams once that call returns or throws HttpError. Two BlockOut buffers gather the many small
// pieces and their Transfer lines into large writes, and their destructors flush whatever is left.
const char kHelp[] =
    "Usage: halvex-cli http METHOD URL [options]\n"
    "\n"
    "Performs one HTTP/1.0 request with a fresh client and reports it. METHOD is\n"
    "GET, HEAD, POST or PUT. The events go to standard error, one line each:\n"
    "  Connected CODE DESCRIPTION\n"
    "  Header FIELD: VALUE\n"
    "  StartTransfer\n"
    "  Transfer TOTAL\n"
    "  EndTransfer\n"
    "  Disconnected CODE DESCRIPTION\n"
    "The body goes to standard output as received, unless --local-file is given.\n"
    "An error prints \"halvex: \" and the error's message on standard error and\n"
    "exits with status 1; an answer whose status code does not begin with 2 is such\n"
    "an error (\"151: 302 Found\"), after its headers and body were reported.\n"
    "Redirects are not followed.\n"
    "\n"
    "An https:// URL is fetched over TLS (default port 443), through a proxy inside a\n"
    "CONNECT tunnel. The server's certificate and host name are always verified:\n"
    "against the system's trusted certificates (SSL_CERT_FILE and SSL_CERT_DIR\n"
    "apply), or against --cacert. There is no way to skip the verification.\n"
    "\n"
    "Options:\n"
    "  --data TEXT          the request body (POST and PUT)\n"
    "  --content-type TEXT  the Content-Type sent with a body\n"
    "  --user NAME          user name for Basic authorization (needs --password)\n"
    "  --password TEXT      password for Basic authorization (needs --user)\n"
    "  --proxy HOST:PORT    send the request through this HTTP proxy\n"
    "  --cacert FILE        trust the CA certificates in FILE (PEM) instead of the\n"
    "                       system's\n"
    "  --local-file PATH    write the body of a 2xx answer to PATH instead of\n"
    "                       standard output\n"
    "  --accept TEXT        the Accept header\n"
    "  --user-agent TEXT    the User-Agent header (default \"Kestrov's HTTP Component V1.0\")\n"
    "  --timeout SECONDS    abort the request after this many seconds (default: no limit)\n";

// Text for a stream, written in blocks of kBlock bytes, or sooner when what
// waits is older than kDelay as more comes, so a slow answer still shows.
class BlockOut {
public:
    // Reserves a full block up front, so appends up to kBlock bytes do not reallocate.
    explicit BlockOut(std::ostream& out) : out_(out) { buf_.reserve(kBlock); }
    // Flushing on destruction covers the early returns too.
    ~BlockOut() { flush(); }
    void add(std::string_view bytes) {
        // since_ marks when the oldest waiting byte arrived. It is set only when the buffer was
        // empty.
        if (buf_.empty()) since_ = std::chrono::steady_clock::now();
        buf_.append(bytes);
        // Flushes at 256 KiB, which is 128 pieces of 2 KB, or when the oldest waiting bytes are
        // more than 200 ms old. The age is only checked on the next add, so a lone tail waits for
        // that add or for an explicit flush.
        if (buf_.size() >= kBlock || std::chrono::steady_clock::now() - since_ > kDelay) flush();
    }
    void flush() {
        if (!buf_.empty()) out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
        // The stream is flushed even when the buffer is empty, so an explicit flush also pushes
        // out earlier direct writes.
        out_.flush();
    }

private:
    static constexpr std::size_t kBlock = 256 * 1024;
    static constexpr std::chrono::milliseconds kDelay{200};
    std::ostream& out_;
    std::string buf_;
    std::chrono::steady_clock::time_point since_;
};

bool parsePort(const std::string& text, std::uint16_t& port) {
    // Allowing at most five digits and nothing but digits rules out signs, blanks and overflow
    // before strtol runs. The range check then rejects 0 and 65536 to 99999.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < 1 || v > 65535) return false;
    port = static_cast<std::uint16_t>(v);
    return true;
}

int runHttp(Context& ctx, const std::vector<std::string>& args) {
    HttpClient client;
    // The default agent is set before the loop, so --user-agent overrides it.
    client.setUserAgent(HttpClient::kProgramUserAgent);
    std::vector<std::string> positional;
    std::string user, password;
    int timeoutSeconds = 0;
    bool toFile = false;

    const char* const valued[] = {"--data", "--content-type", "--user", "--password", "--proxy",
                                  "--cacert", "--local-file", "--accept", "--user-agent", "--timeout"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            *ctx.out << kHelp;
            return kExitOk;
        }
        // Anything not starting with "--" is positional, including single-dash arguments other
        // than -h.
        if (a.rfind("--", 0) != 0) {
            positional.push_back(a);
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        // "--name=value" is split at the first '='. "--name=" gives an empty value without
        // consuming the next argument.
        if (std::size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        bool known = false;
        // Only names in the valued list are accepted, so every option takes a value.
        for (const char* v : valued) known = known || name == v;
        if (!known) return usageError(ctx, "unknown option " + name + " (see halvex-cli http --help)");
        if (!inlineValue) {
            if (i + 1 >= args.size()) return usageError(ctx, name + " needs a value");
            value = args[++i];
        }
        if (name == "--data") {
            client.setPostData(value);
        } else if (name == "--content-type") {
            client.setContentType(value);
        } else if (name == "--user") {
            user = value;
        } else if (name == "--password") {
            password = value;
        } else if (name == "--proxy") {
            // The split uses the last colon, and a colon at position 0 means an empty host and is
            // refused.
            std::size_t colon = value.rfind(':');
            std::uint16_t port = 0;
            if (colon == std::string::npos || colon == 0 || !parsePort(value.substr(colon + 1), port))
                return usageError(ctx, "--proxy needs HOST:PORT with a port from 1 to 65535, got '" + value + "'");
            client.setProxyServer(value.substr(0, colon));
            client.setProxyPort(port);
        } else if (name == "--cacert") {
            client.setCaFile(value);
        } else if (name == "--local-file") {
            client.setLocalFile(value);
            // An empty --local-file value leaves the body going to standard output.
            toFile = !value.empty();
        } else if (name == "--accept") {
            client.setAccept(value);
        } else if (name == "--user-agent") {
            client.setUserAgent(value);
        } else if (name == "--timeout") {
            // At most six digits keeps atoi from overflowing and caps the value at 999999. The
            // assignment inside the condition stores it, and a value below 1 rejects zero.
            if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
                (timeoutSeconds = std::atoi(value.c_str())) < 1)
                return usageError(ctx, "--timeout needs a whole number of seconds from 1 to 999999, got '" + value + "'");
        }
    }
    if (positional.size() != 2) return usageError(ctx, "usage: halvex-cli http METHOD URL [options]");

    const std::string& method = positional[0];
    HttpActions action;
    // The method names are compared case-sensitively.
    if (method == "GET") action = httpGet;
    else if (method == "HEAD") action = httpHead;
    else if (method == "POST") action = httpPost;
    else if (method == "PUT") action = httpPut;
    else return usageError(ctx, "METHOD is GET, HEAD, POST or PUT, got '" + method + "'");

    client.setURL(positional[1]);
    // Set after the URL: a URL write with a new host forgets the credentials.
    client.setUser(user);
    client.setPassword(password);
    client.setWinsockLoaded(true);

    BlockOut out(*ctx.out);
    BlockOut err(*ctx.err);
    // The few events besides the body's pieces are shown at once.
    auto event = [&](const std::string& line) {
        err.add(line + "\n");
        err.flush();
    };
    client.OnConnected = [&](int code, const std::string& d) { event("Connected " + std::to_string(code) + " " + d); };
    client.OnHeader = [&](const std::string& f, const std::string& v) { event("Header " + f + ": " + v); };
    client.OnStartTransfer = [&] { event("StartTransfer"); };
    client.OnTransfer = [&](std::int64_t total, std::string_view piece) {
        // With --local-file the pieces are not echoed. total is the running byte count printed on
        // the Transfer line.
        if (!toFile) out.add(piece);
        char line[40];
        // "Transfer ", at most 20 characters of long long and a newline fit in 40 bytes, and n is
        // the written length.
        int n = std::snprintf(line, sizeof line, "Transfer %lld\n", static_cast<long long>(total));
        err.add(std::string_view(line, static_cast<std::size_t>(n)));
    };
    client.OnEndTransfer = [&] { event("EndTransfer"); };
    client.OnDisconnected = [&](int code, const std::string& d) { event("Disconnected " + std::to_string(code) + " " + d); };

    // The time-out works as the program's own: a timer that writes httpIdle.
    Timer timeout(timeoutSeconds * 1000);
    timeout.onTimer = [&] {
        timeout.setEnabled(false);
        // The timer disables itself first so it fires only once. Setting httpIdle ends the running
        // action.
        client.setAction(httpIdle);
    };
    timeout.setEnabled(timeoutSeconds > 0);

    try {
        // On failure, the buffered body is written before the error line, so the message comes
        // after any reported output.
        client.setAction(action);
    } catch (const HttpError& e) {
        out.flush();
        event(std::string("halvex: ") + e.what());
        err.flush();
        return kExitFailed;
    }
    // Reaching this point means setAction returned without an exception, and the command exits
    // with success.
    out.flush();
    err.flush();
    return kExitOk;
}

CommandRegistration reg({"http", "http METHOD URL [options]  perform one HTTP request and report its events", kHelp,
                         false, runHttp});

}  // namespace
}  // namespace halvex::cli
