// The engine simulator over real loopback sockets, with a raw client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine_sim/engine_simulator.h"

using namespace halvex::sim;
using namespace std::chrono_literals;

namespace {

// Upper bound for any wait on the simulator; only reached when it misbehaves.
constexpr int kBoundMs = 10000;

// errno from a failed connect is kept across close(). The unused-port test reads it to see
// ECONNREFUSED.
int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// The loop stops quietly on any send error, and the count bounds it. MSG_NOSIGNAL keeps a write to
// a socket the server already closed from raising SIGPIPE in the test.
void sendAll(int fd, const std::string& bytes) {
    std::size_t off = 0;
    for (int i = 0; i < 100000 && off < bytes.size(); ++i) {
        ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;  // the server may close early on purpose
        off += static_cast<std::size_t>(n);
    }
}

// When closed and reset are both false, the time bound passed or recv failed some other way.
struct Reply {
    std::string bytes;
    bool closed = false;  // orderly end of stream
    bool reset = false;   // connection reset
};

// Reads until the server closes (or resets) the connection, or the bound passes.
Reply readToEnd(int fd) {
    Reply r;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    // Each poll waits at most 100 ms, so the deadline is checked often. An idle poll just loops.
    for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < until; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            r.bytes.append(buf, static_cast<std::size_t>(n));
        } else {
            r.closed = n == 0;
            r.reset = n < 0 && errno == ECONNRESET;
            break;
        }
    }
    return r;
}

// If the connection fails, the Reply is empty with neither flag set.
Reply talk(std::uint16_t port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return {};
    sendAll(fd, request);
    Reply r = readToEnd(fd);
    ::close(fd);
    return r;
}

// Content-Type and Content-Length are added only for a non-empty body. A blank line then ends the
// head.
std::string request(const std::string& method, const std::string& target, const std::string& body) {
    std::string r = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n";
    if (!body.empty())
        r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

// With no CRLF, the whole reply is returned.
std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// The head keeps the CRLF that ends the last header line, so every header is framed by CRLFs on
// both sides. With no blank line, npos + 2 wraps to 1, the head is one character, and the result
// is false.
bool hasHeader(const std::string& reply, const std::string& line) {
    std::string head = reply.substr(0, reply.find("\r\n\r\n") + 2);
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

}  // namespace

TEST(EngineSimulator, AnswersEachPathLikeAnEngineAndRecordsTheRequest) {
    struct Case {
        std::string method, target, body;
        Behaviour behaviour;
        std::string status;  // empty: no status line expected
    };
    const std::string form = "URL=http://www.example.com/&TITLE=My Site, the best&DESC=a & b&";
    // The first path segment picks the behaviour, and it must match a whole segment, as "/okay"
    // shows. A host in the target is ignored. "/slow/" needs a number. A lowercase method is
    // served and recorded as sent. An empty status means no HTTP answer is expected.
    const std::vector<Case> cases = {
        {"POST", "/ok/cgi-bin/add.cgi", form, Behaviour::Ok, "HTTP/1.0 200 OK"},
        {"GET", "/found/addurl", "", Behaviour::Found, "HTTP/1.0 302 Found"},
        {"GET", "/moved/add?url=http://www.example.com/&title=My Site", "", Behaviour::Moved,
         "HTTP/1.0 302 Moved Temporarily"},
        {"POST", "/docfound/submit", form, Behaviour::DocFound, "HTTP/1.0 302 Document Found"},
        {"POST", "http://search.example.com:8080/docfound/submit", form, Behaviour::DocFound,
         "HTTP/1.0 302 Document Found"},
        {"GET", "http://search.example.com", "", Behaviour::Unknown, "HTTP/1.0 404 Not Found"},
        {"POST", "/notfound/add", form, Behaviour::NotFound, "HTTP/1.0 404 Not Found"},
        {"POST", "/error/add", form, Behaviour::Error, "HTTP/1.0 500 Internal Server Error"},
        {"post", "/slow/1/add", form, Behaviour::Slow, "HTTP/1.0 200 OK"},
        {"GET", "/slow/soon/add", "", Behaviour::Unknown, "HTTP/1.0 404 Not Found"},
        {"GET", "/okay/add", "", Behaviour::Unknown, "HTTP/1.0 404 Not Found"},
        {"GET", "/", "", Behaviour::Unknown, "HTTP/1.0 404 Not Found"},
        {"POST", "/garbage/add", form, Behaviour::Garbage, ""},
        {"POST", "/empty/add", form, Behaviour::Empty, ""},
        {"POST", "/reset/add", form, Behaviour::Reset, ""},
    };
    EngineSimulator sim;
    sim.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        // Clearing first means each case sees only its own record.
        sim.clearRequests();
        Reply reply = talk(sim.port(), request(c.method, c.target, c.body));

        if (!c.status.empty()) {
            EXPECT_TRUE(reply.closed);
            EXPECT_EQ(statusLine(reply.bytes), c.status);
            EXPECT_TRUE(hasHeader(reply.bytes, "Content-Type: text/html"));
            EXPECT_NE(reply.bytes.find("<html>"), std::string::npos);
            bool redirect = c.status.starts_with("HTTP/1.0 302");
            // Only 302 answers carry a Location, and it points to /ok/thanks.html on the
            // simulator.
            EXPECT_EQ(hasHeader(reply.bytes, "Location: " + sim.baseUrl() + "/ok/thanks.html"), redirect);
        } else if (c.behaviour == Behaviour::Garbage) {
            EXPECT_TRUE(reply.closed);
            EXPECT_GE(reply.bytes.size(), 100u);
            EXPECT_FALSE(reply.bytes.starts_with("HTTP"));
        } else {
            EXPECT_EQ(reply.bytes, "");
            EXPECT_EQ(reply.reset, c.behaviour == Behaviour::Reset);
            EXPECT_EQ(reply.closed, c.behaviour == Behaviour::Empty);
        }

        // Recorded before it is answered, so it is there once the reply ended.
        std::vector<RecordedRequest> got = sim.requests();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].method, c.method);
        EXPECT_EQ(got[0].target, c.target);
        EXPECT_EQ(got[0].version, "HTTP/1.0");
        EXPECT_EQ(got[0].body, c.body);
        EXPECT_EQ(got[0].behaviour, c.behaviour);
        // The lookup name is lowercase while the sent header is "User-Agent", so header() ignores
        // case.
        EXPECT_EQ(got[0].header("user-agent"), "test");
    }
}

TEST(EngineSimulator, RecordsHeadersAndBodyExactlyHoweverTheyArrive) {
    EngineSimulator sim;
    sim.start();

    // A head in three pieces, a folded header, a body holding a NUL and line
    // ends, and bytes past Content-Length that are not part of the body.
    const std::string body("a=1\r\n\0b=2&", 11);
    int fd = connectTo(sim.port());
    ASSERT_GE(fd, 0);
    sendAll(fd, "POST /ok/add HTTP/1.0\r\nHost: engine\r\n");
    // The tab-led line continues X-Folded. The expected "one two" shows the fold is joined with
    // one space and trimmed. The body is split between two sends.
    sendAll(fd, "X-Folded: one\r\n\t two \r\nContent-Length: 11\r\n\r\na=1\r");
    sendAll(fd, body.substr(4) + "EXTRA");
    Reply reply = readToEnd(fd);
    ::close(fd);
    EXPECT_EQ(statusLine(reply.bytes), "HTTP/1.0 200 OK");

    // Bare line feeds, a header without a value, no Content-Length.
    reply = talk(sim.port(), "GET /found/x HTTP/1.0\nHost:  engine \nX-Empty:\n\n");
    EXPECT_EQ(statusLine(reply.bytes), "HTTP/1.0 302 Found");

    std::vector<RecordedRequest> got = sim.requests();
    ASSERT_EQ(got.size(), 2u);
    // Headers are kept in arrival order with the case they were sent in.
    EXPECT_EQ(got[0].headers,
              (std::vector<Header>{{"Host", "engine"}, {"X-Folded", "one two"}, {"Content-Length", "11"}}));
    EXPECT_EQ(got[0].body, body);
    EXPECT_EQ(got[1].headers, (std::vector<Header>{{"Host", "engine"}, {"X-Empty", ""}}));
    EXPECT_EQ(got[1].body, "");
}

TEST(EngineSimulator, UnreadableAndOversizedRequests) {
    EngineSimulator sim;
    sim.start();

    // Unreadable: answered 400 and recorded as such.
    for (const std::string raw : {"POST /ok/add HTTP/1.0\r\nContent-Length: ten\r\n\r\n", "\r\n\r\n"}) {
        SCOPED_TRACE(raw);
        sim.clearRequests();
        Reply reply = talk(sim.port(), raw);
        EXPECT_EQ(statusLine(reply.bytes), "HTTP/1.0 400 Bad Request");
        ASSERT_EQ(sim.requestCount(), 1u);
        EXPECT_EQ(sim.requests()[0].behaviour, Behaviour::BadRequest);
    }

    // Too big: the connection is closed without an answer, nothing recorded,
    // and the server goes on serving.
    sim.clearRequests();
    const std::string hugeHead = "GET /ok/x HTTP/1.0\r\nX-Long: " + std::string(kMaxHeadBytes + 10, 'a');
    // The body is refused on its declared length alone, since only 3 bytes follow. A close with
    // unsent or unread data can show up as a reset, so both endings are accepted.
    const std::string hugeBody =
        "POST /ok/x HTTP/1.0\r\nContent-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\nabc";
    for (const std::string& raw : {hugeHead, hugeBody}) {
        Reply reply = talk(sim.port(), raw);
        EXPECT_EQ(reply.bytes, "");
        EXPECT_TRUE(reply.closed || reply.reset);
    }
    EXPECT_EQ(sim.requestCount(), 0u);
    // This shows the listener still serves after the refusals.
    EXPECT_EQ(statusLine(talk(sim.port(), request("GET", "/ok/after", "")).bytes), "HTTP/1.0 200 OK");
}

TEST(EngineSimulator, SlowAndHangingConnectionsBlockNobodyAndStopClosesThem) {
    EngineSimulator sim;
    sim.start();
    int slow = connectTo(sim.port());
    int hang = connectTo(sim.port());
    int silent = connectTo(sim.port());  // never sends a byte
    ASSERT_GE(slow, 0);
    ASSERT_GE(hang, 0);
    ASSERT_GE(silent, 0);
    sendAll(slow, request("POST", "/slow/600000/add", "u=1&"));
    sendAll(hang, request("GET", "/hang/add", ""));
    // The silent connection sends nothing and is never recorded, so only two requests are awaited.
    ASSERT_TRUE(sim.waitForRequests(2, std::chrono::milliseconds(kBoundMs)));

    // Meanwhile other engines answer at once.
    EXPECT_EQ(statusLine(talk(sim.port(), request("GET", "/ok/1", "")).bytes), "HTTP/1.0 200 OK");
    EXPECT_EQ(statusLine(talk(sim.port(), request("GET", "/found/2", "")).bytes), "HTTP/1.0 302 Found");
    std::vector<RecordedRequest> got = sim.requests();
    auto slowOne = std::find_if(got.begin(), got.end(), [](auto& r) { return r.behaviour == Behaviour::Slow; });
    ASSERT_NE(slowOne, got.end());
    EXPECT_EQ(slowOne->slowMs, 600000);

    sim.stop();
    EXPECT_FALSE(sim.running());
    for (int fd : {slow, hang, silent}) {
        Reply r = readToEnd(fd);
        EXPECT_EQ(r.bytes, "");
        EXPECT_TRUE(r.closed || r.reset);
        ::close(fd);
    }
    EXPECT_EQ(connectTo(sim.port()), -1);
    // The four are slow, hang, /ok/1 and /found/2.
    EXPECT_EQ(sim.requestCount(), 4u);  // kept after stop
}

TEST(EngineSimulator, ParallelClientsAreAllAnsweredAndRecorded) {
    EngineSimulator sim;
    int seen = 0;
    // seen is a plain int, and it is read only after stop().
    sim.setObserver([&](const RecordedRequest&) { ++seen; });  // runs on the server thread only
    sim.start();
    constexpr int kThreads = 8, kEach = 10;
    std::vector<std::thread> clients;
    // Each thread counts in its own slot.
    std::vector<int> ok(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        clients.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string target = "/ok/" + std::to_string(t) + "/" + std::to_string(i);
                if (statusLine(talk(sim.port(), request("POST", target, "n=" + target)).bytes) ==
                    "HTTP/1.0 200 OK")
                    ++ok[t];
            }
        });
    for (auto& c : clients) c.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ok[t], kEach);

    ASSERT_TRUE(sim.waitForRequests(kThreads * kEach, std::chrono::milliseconds(kBoundMs)));
    std::vector<RecordedRequest> got = sim.requests();
    std::vector<std::string> targets;
    for (const auto& r : got) {
        EXPECT_EQ(r.body, "n=" + r.target);
        targets.push_back(r.target);
    }
    std::sort(targets.begin(), targets.end());
    // Unique targets mean each request was recorded once. The matching body at 534 shows that
    // bodies were not mixed between connections.
    EXPECT_EQ(std::unique(targets.begin(), targets.end()), targets.end());
    EXPECT_EQ(got.size(), static_cast<std::size_t>(kThreads * kEach));
    sim.stop();
    EXPECT_EQ(seen, kThreads * kEach);

    sim.clearRequests();
    // With a zero wait, waitForRequests returns false at once when there are too few records.
    EXPECT_FALSE(sim.waitForRequests(1, 0ms));
}

TEST(EngineSimulator, UnusedPortRefusesAndRestartWorks) {
    // Nothing listens on this port, so connect is refused.
    std::uint16_t port = EngineSimulator::unusedPort();
    EXPECT_EQ(connectTo(port), -1);
    EXPECT_EQ(errno, ECONNREFUSED);

    // The same simulator, and the same port, serve again after a stop.
    EngineSimulator sim;
    sim.start(port);
    EXPECT_EQ(sim.port(), port);
    // Starting while already running throws. After stop(), the same port can be bound again.
    EXPECT_THROW(sim.start(), std::logic_error);
    sim.stop();
    sim.start(port);
    EXPECT_EQ(statusLine(talk(port, request("GET", "/ok/", "")).bytes), "HTTP/1.0 200 OK");

    EngineSimulator other;
    // The port is taken, so a second simulator fails to bind.
    EXPECT_THROW(other.start(port), std::system_error);
}

TEST(EngineSimulator, LogLineKeepsOneRequestOnOneLine) {
    RecordedRequest r;
    r.method = "POST";
    r.target = "/slow/5/add?a=b c";
    r.body = std::string("t=x\ty\r\nz\\\0\x7f\xe9&", 13);
    r.behaviour = Behaviour::Slow;
    r.slowMs = 5;
    // The tag carries slowMs, and fields are tab-separated. Tab, CR, LF, backslash, NUL and 0x7f
    // are escaped in the body, while byte 0xe9 and the space in the target pass through.
    EXPECT_EQ(logLine(r), "slow(5ms)\tPOST\t/slow/5/add?a=b c\tt=x\\ty\\r\\nz\\\\\\x00\\x7f\xe9&");
}

TEST(EngineSimulator, ResultPagesListTheEnginesResultsPageByPage) {
    EngineSimulator sim;
    sim.start();
    sim.setResults("wc", {"http://a.example/", "http://b.example/"});
    sim.setResults("yh", {});
    // The queued Error answers wc's next request before any result page.
    sim.queueAnswers("wc", {Behaviour::Error});

    // A queued answer first, then the page; the request is known for its engine.
    EXPECT_EQ(statusLine(talk(sim.port(), request("GET", "/cgi-bin/WebQuery?search=x&start=0", "")).bytes),
              "HTTP/1.0 500 Internal Server Error");
    Reply page = talk(sim.port(), request("GET", "/cgi-bin/WebQuery?search=x&src=wc_more&perPage=50&start=0", ""));
    EXPECT_EQ(statusLine(page.bytes), "HTTP/1.0 200 OK");
    EXPECT_NE(page.bytes.find("% </B><A HREF=\"http://a.example/\">Result 1 of the search</A>"), std::string::npos);
    EXPECT_NE(page.bytes.find("% </B><A HREF=\"http://b.example/\">Result 2 of the search</A>"), std::string::npos);
    // Past the last result: a page without entries.
    Reply past = talk(sim.port(), request("GET", "/cgi-bin/WebQuery?search=x&start=50", ""));
    EXPECT_EQ(statusLine(past.bytes), "HTTP/1.0 200 OK");
    EXPECT_EQ(past.bytes.find("% </B>"), std::string::npos);
    // Yahoo without results passes the search on to Alta Vista.
    Reply yahoo = talk(sim.port(), request("GET", "/search?o=1&p=web+tools&b=0", ""));
    EXPECT_EQ(statusLine(yahoo.bytes), "HTTP/1.0 302 Found");
    EXPECT_TRUE(hasHeader(yahoo.bytes, "Location: " + sim.baseUrl() + "/cgi-bin/query?pg=q&what=web&kl=XX&q=web+tools"));

    auto recorded = sim.requests();
    // recorded[2] is the page past the end.
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].behaviour, Behaviour::Error);
    EXPECT_EQ(recorded[1].behaviour, Behaviour::ResultPage);
    EXPECT_EQ(recorded[1].engine, "wc");
    EXPECT_EQ(recorded[3].engine, "yh");
    sim.stop();
}
