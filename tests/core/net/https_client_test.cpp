// The HTTP client over TLS against scripted servers on 127.0.0.1: what goes
// inside the TLS, the CONNECT tunnel, and how hostile servers fail.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "core/net/tls_test_support.h"
#include "net/http_client.h"
#include "net/tls_connection.h"
#include "pump/event_pump.h"

using namespace halvex;
using namespace halvex::test;

namespace {

// The test CA, made once per test program.
const TempDir& ca() {
    static TempDir dir;
    // The error string is static as well, so every later call repeats the check and each test that
    // uses the CA fails if it could not be made, not only the first.
    static const std::string error = makeTestCa(dir.path());
    EXPECT_EQ(error, "");
    return dir;
}

// The CA with the chain of 100 certificates, made only where it is needed.
const TempDir& chainCa() {
    static TempDir dir;
    // The second argument asks for the extra chain of 100 certificates; only the "chain" case of
    // the hostile table calls this, so other runs never pay for it.
    static const std::string error = makeTestCa(dir.path(), true);
    EXPECT_EQ(error, "");
    return dir;
}

// Reads all the client sends until it waits, so that a close is no reset.
void readClientHello(int fd) {
    char hello[4096];
    // A 200 ms wait with nothing to read ends the loop, as does a close or an error from recv;
    // what was read is thrown away.
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && recv(fd, hello, sizeof hello, 0) > 0) {
    }
}

std::string secure(std::uint16_t port, const std::string& path = "/") {
    return "https://127.0.0.1:" + std::to_string(port) + path;
}

// The events of one request, runs of Transfer collapsed into one.
struct Events {
    // One line per event in the order the client raised them; Header lines keep the field and
    // value, the others only their name and codes.
    std::vector<std::string> lines;
    std::string body;
    void attach(HttpClient& c) {
        c.OnConnected = [this](int code, const std::string& d) { lines.push_back("Connected " + std::to_string(code) + " " + d); };
        c.OnHeader = [this](const std::string& f, const std::string& v) { lines.push_back("Header " + f + ": " + v); };
        c.OnStartTransfer = [this] { lines.push_back("StartTransfer"); };
        // total is the running count of body bytes, so it must equal the size of body after each
        // append; pieces "ab", "c", "d" give totals 2, 3 and 4, one "Transfer" line and body
        // "abcd".
        c.OnTransfer = [this](std::int64_t total, std::string_view piece) {
            body.append(piece);
            EXPECT_EQ(total, static_cast<std::int64_t>(body.size()));
            if (lines.empty() || lines.back() != "Transfer") lines.push_back("Transfer");
        };
        c.OnEndTransfer = [this] { lines.push_back("EndTransfer"); };
        c.OnDisconnected = [this](int code, const std::string& d) { lines.push_back("Disconnected " + std::to_string(code) + " " + d); };
    }
};

// setAction returns only once the exchange is over, with every event already raised; an empty
// result means success, otherwise it is the HttpError text such as "157: 502 Bad Gateway".
std::string outcome(HttpClient& c, HttpActions a) {
    try {
        c.setAction(a);
        return "";
    } catch (const HttpError& e) {
        return e.what();
    }
}

}  // namespace

TEST(HttpsUrl, TheDefaultPortIs443) {
    // The scheme is matched without regard to case, an empty port after the colon falls back to
    // 443, a missing path becomes "/", and a space in the query is kept as it is.
    const std::tuple<const char*, const char*, int, const char*> cases[] = {
        {"https://www.example.com", "www.example.com", 443, "/"},
        {"HTTPS://Example.com/a?b=c d", "Example.com", 443, "/a?b=c d"},
        {"https://www.example.com:8443/x", "www.example.com", 8443, "/x"},
        {"https://www.example.com:/x", "www.example.com", 443, "/x"},
    };
    for (const auto& [url, host, port, path] : cases) {
        HttpClient c;
        c.setURL(url);
        EXPECT_EQ(c.host(), host) << url;
        EXPECT_EQ(c.port(), port) << url;
        EXPECT_EQ(c.path(), path) << url;
    }
}

// Inside the TLS the request is the one a plain server gets, byte for byte.
TEST(HttpsRequest, TheHeadAndBodyGoInsideTheTlsUnchanged) {
    // A TLS server showing the valid certificate that answers every request with the same fixed
    // HTTP/1.0 reply and keeps the bytes it received.
    TlsScriptedServer server(ca().file("valid.pem"), ca().file("valid.key"), "HTTP/1.0 200 OK\r\n\r\nthanks");
    HttpClient client;
    client.setCaFile(ca().file("ca.pem"));
    client.setUserAgent(HttpClient::kProgramUserAgent);
    client.setURL("https://localhost:" + std::to_string(server.port()) + "/cgi-bin/add?u=a b");
    client.setContentType("application/x-www-form-urlencoded");
    client.setPostData("url=http://www.example.com/&email=a@b.c");
    Events events;
    events.attach(client);
    EXPECT_EQ(outcome(client, httpPost), "");
    // The request line keeps the unescaped space from the URL, and the Host field carries the port
    // because it is not 443.
    EXPECT_EQ(server.request(), "POST /cgi-bin/add?u=a b HTTP/1.0\r\nHost: localhost:" + std::to_string(server.port()) +
                                    "\r\nUser-Agent: Kestrov's HTTP Component V1.0\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 39\r\n\r\n"
                                    "url=http://www.example.com/&email=a@b.c");
    EXPECT_EQ(events.body, "thanks");
    // The reply has no header fields, so no Header line appears between Connected and
    // StartTransfer.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"Connected 0 OK", "StartTransfer", "Transfer", "EndTransfer",
                                                      "Disconnected 0 OK"}));
}

// The proxy is asked for a tunnel and nothing else; whatever it answers
// but 2xx ends the request with the proxy's status as the text.
TEST(HttpsProxy, AnswersOtherThan2xxToConnectEndTheRequest) {
    struct Case {
        const char* name;
        std::string answer;
        const char* error;
    } cases[] = {
        {"407", "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"p\"\r\n\r\n",
         "157: 407 Proxy Authentication Required"},
        {"502", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 3\r\n\r\nbad", "157: 502 Bad Gateway"},
        {"302 is no success here", "HTTP/1.0 302 Found\r\nLocation: http://x/\r\n\r\n", "157: 302 Found"},
        {"closed without a word", "", "157: The proxy 127.0.0.1 closed the connection without an answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain server stands in for the proxy, because the CONNECT exchange happens before any
        // TLS; an empty answer makes it close without writing.
        ScriptedServer proxy(c.answer);
        HttpClient client;
        client.setCaFile(ca().file("ca.pem"));
        client.setProxyServer("127.0.0.1");
        client.setProxyPort(proxy.port());
        client.setUserAgent(HttpClient::kProgramUserAgent);
        // The URL names no port, so the tunnel is asked for 443, and the path and query never
        // reach the proxy.
        client.setURL("https://www.example.com/search?q=a b");
        Events events;
        events.attach(client);
        EXPECT_EQ(outcome(client, httpGet), c.error);
        // Only the CONNECT head reaches the proxy: the client stops at the proxy's answer and
        // sends no GET after it.
        EXPECT_EQ(proxy.request(), "CONNECT www.example.com:443 HTTP/1.0\r\nHost: www.example.com:443\r\n"
                                   "User-Agent: Kestrov's HTTP Component V1.0\r\n\r\n");
        // The connection to the proxy itself went well, so both events report 0 OK; the failure
        // reaches the caller only through the exception.
        EXPECT_EQ(events.lines, (std::vector<std::string>{"Connected 0 OK", "Disconnected 0 OK"}));
    }
}

// Each hostile server ends the request with its own error, the connection
// closed and nothing left behind.
TEST(HttpsHostile, EachEndsWithItsErrorAndTheConnectionClosed) {
    // The download target lives here, so the listDir check at the end can see whether a partial
    // page was left behind.
    TempDir out;
    struct Case {
        const char* name;
        // Exactly one of raw and tls is set in each case; cert is null whenever raw is set.
        ScriptedServer::Script raw;  // a server that is no TLS server
        TlsScriptedServer::Script tls;
        const char* cert;  // the chain the TLS server shows
        const char* error;
        const char* disconnected;
    } cases[] = {
        {"drops the connection in the handshake", [](int fd) { readClientHello(fd); },
         nullptr, nullptr, "160: The TLS handshake with 127.0.0.1 failed (unexpected eof while reading).",
         "Disconnected 160 The TLS handshake with 127.0.0.1 failed (unexpected eof while reading)."},
        {"resets the connection in the handshake",
         [](int fd) {
             char hello[64];
             // Reading only part of the hello leaves unread bytes queued on the server side, which
             // matters for the reset below.
             recv(fd, hello, sizeof hello, 0);
             linger l{1, 0};
             // A linger of zero seconds makes the close that follows the script send a reset
             // instead of an orderly end of stream.
             setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
         },
         nullptr, nullptr, "10054: Interrupted.", "Disconnected 10054 [10054] Connection reset by peer."},
        {"garbage instead of a ServerHello",
         [](int fd) {
             std::string junk(300, '\0');
             // The junk depends only on the index, so every run sends the same 300 bytes and fails
             // the same way.
             for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 37 + 11);
             sendAll(fd, junk);
             // Keeping the socket open until the client gives up means the client fails on the
             // bytes it read and not on an end of stream.
             holdUntilPeerCloses(fd, 10000);
         },
         nullptr, nullptr, "160: The TLS handshake with 127.0.0.1 failed (wrong version number).",
         "Disconnected 160 The TLS handshake with 127.0.0.1 failed (wrong version number)."},
        {"a plain HTTP server",
         [](int fd) {
             readClientHello(fd);
             // The answer is plain text, so the client reads an HTTP status line where it expects
             // a TLS record.
             sendAll(fd, "HTTP/1.0 400 Bad Request\r\nContent-Type: text/html\r\n\r\n<h1>Bad Request</h1>");
         },
         nullptr, nullptr, "160: The TLS handshake with 127.0.0.1 failed (wrong version number).",
         "Disconnected 160 The TLS handshake with 127.0.0.1 failed (wrong version number)."},
        {"a chain of 100 certificates", nullptr, [](TlsPeer& p) { p.send("HTTP/1.0 200 OK\r\n\r\nnever"); }, "chain",
         "161: The certificate of 127.0.0.1 is not trusted (certificate chain too long).",
         "Disconnected 161 The certificate of 127.0.0.1 is not trusted (certificate chain too long)."},
        {"closes without a TLS close in the body", nullptr,
         [](TlsPeer& p) { p.send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nthe first part"); }, "valid",
         "164: 127.0.0.1 closed the connection without a TLS close (unexpected eof while reading).",
         "Disconnected 164 127.0.0.1 closed the connection without a TLS close (unexpected eof while reading)."},
        {"closes without a TLS close and without a length", nullptr,
         [](TlsPeer& p) { p.send("HTTP/1.0 200 OK\r\n\r\nall of it?"); }, "valid",
         "164: 127.0.0.1 closed the connection without a TLS close (unexpected eof while reading).",
         "Disconnected 164 127.0.0.1 closed the connection without a TLS close (unexpected eof while reading)."},
        {"resets the connection in the body", nullptr,
         [](TlsPeer& p) {
             p.send("HTTP/1.0 200 OK\r\n\r\npart");
             // The server ends with a reset after a body of unknown length, so the client sees the
             // reset and not an end of stream.
             p.resetOnClose();
         },
         "valid", "10054: Interrupted.", "Disconnected 10054 [10054] Connection reset by peer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScriptedServer> raw;
        std::optional<TlsScriptedServer> tls;
        // cert is null for the raw cases, so an empty string is compared in its place; only the
        // "chain" case uses the second CA.
        const TempDir& certs = std::string_view(c.cert ? c.cert : "") == "chain" ? chainCa() : ca();
        // The raw server runs the script on the accepted socket with no TLS on top of it.
        if (c.raw) raw.emplace(c.raw, ScriptedServer::kRaw);
        else tls.emplace(certs.file(std::string(c.cert) + ".pem"), certs.file(std::string(c.cert) + ".key"), c.tls);
        HttpClient client;
        client.setCaFile(certs.file("ca.pem"));
        // Whichever of the two servers this case made supplies the port.
        client.setURL(secure(raw ? raw->port() : tls->port()));
        client.setLocalFile(out.file("page.html"));
        Events events;
        events.attach(client);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(client, httpGet), c.error);
        // Several servers hold their sockets for 10000, so the request must end on what it read
        // and not by outlasting the server.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // ASSERT rather than EXPECT, because back() on an empty vector is undefined.
        ASSERT_FALSE(events.lines.empty());
        EXPECT_EQ(events.lines.back(), c.disconnected);
        // A download that failed midway must leave no page.html in the directory.
        EXPECT_EQ(listDir(out.path()), std::vector<std::string>{});
    }
}

// A server that announced its length and sent all of it has cut nothing off,
// with or without a TLS close (a cut-off answer is in the table above).
TEST(HttpsResponse, AnAnnouncedLengthThatCameWholeNeedsNoTlsClose) {
    // HEAD gets the same Content-Length: 5 with no body after it, so the client must not wait for
    // those 5 bytes.
    for (HttpActions action : {httpGet, httpHead}) {
        SCOPED_TRACE(action == httpGet ? "GET" : "HEAD");
        TlsScriptedServer server(ca().file("valid.pem"), ca().file("valid.key"), [action](TlsPeer& p) {
            p.send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n" + std::string(action == httpGet ? "hello" : ""));
        });
        HttpClient client;
        client.setCaFile(ca().file("ca.pem"));
        client.setURL(secure(server.port()));
        Events events;
        events.attach(client);
        EXPECT_EQ(outcome(client, action), "");
        EXPECT_EQ(events.lines.back(), "Disconnected 0 OK");
        // Under HEAD no body bytes are delivered even though a length was announced.
        EXPECT_EQ(events.body, action == httpGet ? "hello" : "");
    }
}

// A timer that writes httpIdle ends a TLS exchange wherever it waits.
TEST(HttpsInterrupt, IdleFromATimerEndsTheWait) {
    TempDir out;
    struct Case {
        const char* name;
        ScriptedServer::Script raw;
        TlsScriptedServer::Script tls;
    } cases[] = {
        {"silent in the handshake", [](int fd) { holdUntilPeerCloses(fd, 10000); }, nullptr},
        {"silent after the handshake", nullptr, [](TlsPeer& p) { p.holdUntilPeerCloses(10000); }},
        {"silent in the body", nullptr,
         [](TlsPeer& p) {
             p.send("HTTP/1.0 200 OK\r\n\r\npart of the body");
             p.holdUntilPeerCloses(10000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ScriptedServer> raw;
        std::optional<TlsScriptedServer> tls;
        if (c.raw) raw.emplace(c.raw, ScriptedServer::kRaw);
        else tls.emplace(ca().file("valid.pem"), ca().file("valid.key"), c.tls);
        HttpClient client;
        client.setCaFile(ca().file("ca.pem"));
        client.setURL(secure(raw ? raw->port() : tls->port()));
        client.setLocalFile(out.file("page.html"));
        Events events;
        events.attach(client);
        // The timer fires through the event pump that runs while setAction(httpGet) waits, which
        // is how a second setAction can arrive in the middle of the first.
        Timer timeout(200);
        timeout.onTimer = [&] {
            // Disabling first keeps it to one firing, even if the nested setAction below lets the
            // pump run again.
            timeout.setEnabled(false);
            client.setAction(httpIdle);
        };
        timeout.setEnabled(true);
        auto start = std::chrono::steady_clock::now();
        // An interruption is reported as error 301, while the Disconnected event below still says
        // 0 OK, since the connection itself did not fail.
        EXPECT_EQ(outcome(client, httpGet), "301: Interrupted");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // After the interrupted call returns, the client no longer counts as busy.
        EXPECT_FALSE(client.busy());
        EXPECT_EQ(events.lines.back(), "Disconnected 0 OK");
        EXPECT_EQ(listDir(out.path()), std::vector<std::string>{});
    }
}
