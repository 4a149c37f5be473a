// The HTTP client against scripted servers on 127.0.0.1: the exact bytes it
// sends, how it reads answers, and how it fails.
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "net/base64.h"
#include "net/socket_errors.h"
#include "pump/event_pump.h"

using namespace halvex;
using namespace halvex::test;

namespace {

const std::string kOk = "HTTP/1.0 200 OK\r\n\r\n";

// The events of one request as text, in the order they came.
struct EventLog {
    std::vector<std::string> lines;
    std::string body;

    void attach(HttpClient& c) {
        c.OnConnected = [this](int code, const std::string& d) { add("Connected " + std::to_string(code) + " " + d); };
        c.OnHeader = [this](const std::string& f, const std::string& v) { add("Header [" + f + "] [" + v + "]"); };
        c.OnStartTransfer = [this] { add("StartTransfer"); };
        c.OnTransfer = [this](std::int64_t total, std::string_view piece) {
            EXPECT_LE(piece.size(), kHttpPieceSize);
            body.append(piece);
            EXPECT_EQ(total, static_cast<std::int64_t>(body.size()));
            if (lines.empty() || lines.back().rfind("Transfer", 0) != 0) add("Transfer");
        };
        c.OnEndTransfer = [this] { add("EndTransfer"); };
        c.OnDisconnected = [this](int code, const std::string& d) { add("Disconnected " + std::to_string(code) + " " + d); };
    }
    void add(std::string s) { lines.push_back(std::move(s)); }
};

// Runs the action and returns the error's message, or "" when it succeeded.
std::string outcome(HttpClient& c, HttpActions a) {
    try {
        c.setAction(a);
        return "";
    } catch (const HttpError& e) {
        return e.what();
    }
}

std::string local(std::uint16_t port, const std::string& path = "/") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
    return s;
}

}  // namespace

TEST(HttpUrl, IsSplitIntoSchemeHostPortAndPath) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://www.example.com", "http", "www.example.com", 80, "/"},
        {"http://www.example.com:8080/cgi-bin/add.cgi?url=a b&x=1", "http", "www.example.com", 8080,
         "/cgi-bin/add.cgi?url=a b&x=1"},
        {"HTTP://Example.com/x", "HTTP", "Example.com", 80, "/x"},
        {"ftp://files.example.com/a.zip", "ftp", "files.example.com", 80, "/a.zip"},
        {"http://host:/p", "http", "host", 80, "/p"},
        {"www.example.com", "http", "www.example.com", 80, "/"},
        {"www.example.com/page", "http", "", 80, "/"},  // no "//": no host
        {"localhost:8080/x", "localhost", "", 80, "/"},
        {"", "http", "", 80, "/"},
    };
    for (const Case& c : cases) {
        HttpClient h;
        h.setURL(c.url);
        EXPECT_EQ(h.URL(), c.url);
        EXPECT_EQ(h.scheme(), c.scheme) << c.url;
        EXPECT_EQ(h.host(), c.host) << c.url;
        EXPECT_EQ(h.port(), c.port) << c.url;
        EXPECT_EQ(h.path(), c.path) << c.url;
    }
}

TEST(HttpUrl, AnotherHostForgetsTheCredentials) {
    HttpClient h;
    h.setUser("ann");
    h.setPassword("secret");
    h.setURL("http://a.example.com/one");  // the first host: nothing to forget
    EXPECT_EQ(h.authorization(), "Basic " + base64Encode("ann:secret"));
    h.setURL("http://a.example.com/two");
    EXPECT_EQ(h.User(), "ann");
    h.setURL("http://A.example.com/two");  // compared exactly
    EXPECT_EQ(h.User(), "");
    EXPECT_EQ(h.Password(), "");
    EXPECT_EQ(h.authorization(), "");
}

TEST(HttpAuthorization, NeedsBothCredentialsAndIsCutAt184Characters) {
    HttpClient h;
    h.setUser("Aladdin");
    EXPECT_EQ(h.authorization(), "");
    h.setPassword("open sesame");
    EXPECT_EQ(h.authorization(), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    h.setUser("");
    EXPECT_EQ(h.authorization(), "");

    h.setUser(std::string(100, 'u'));
    h.setPassword(std::string(100, 'p'));
    EXPECT_EQ(h.authorization(), "Basic " + base64Encode(std::string(100, 'u') + ":" + std::string(83, 'p')));
}

TEST(Base64, EncodesWithPadding) {
    const std::pair<std::string, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base64Encode(in), out);
}

TEST(SocketErrors, TextsHaveTheTableForm) {
    EXPECT_EQ(socketErrorText(10061), "[10061] Connection refused.");
    EXPECT_EQ(socketErrorText(11001), "[11001] Host not found.");
    EXPECT_EQ(socketErrorText(10066), "[10066] Directory not empt.");
    EXPECT_EQ(socketErrorText(10093), "[10093] Winsock not loaded yet (WSANOTINITIALISED).");
    EXPECT_EQ(socketErrorText(12345), "[12345] (no description available).");
    EXPECT_EQ(socketErrorText(0), "Ok");
    int rows = 0;
    for (int code = 10000; code < 11100; ++code) rows += *socketErrorDescription(code) != 0;
    EXPECT_EQ(rows, 50);
    EXPECT_EQ(socketErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(socketErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(socketErrorFromErrno(EHOSTUNREACH), 10065);
}

// The request head, byte for byte, for the ways a request can be set up.
TEST(HttpRequest, HeadIsSentExactly) {
    struct Case {
        const char* name;
        HttpActions action;
        bool viaProxy;
        std::function<void(HttpClient&, const std::string& server)> setup;
        std::string expected;  // {port}: the scripted server's port
    } cases[] = {
        {"GET with blanks and query as they stand", httpGet, false,
         [](HttpClient& c, const std::string& s) { c.setURL(s + "/add?url=http://x.com/a b&t=1"); },
         "GET /add?url=http://x.com/a b&t=1 HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n"
         "User-Agent: Kestrov's HTTP Component\r\n\r\n"},
        {"HEAD, no User-Agent when empty, Content-Type only with a body", httpHead, false,
         [](HttpClient& c, const std::string& s) {
             c.setURL(s);
             c.setUserAgent("");
             c.setContentType("application/x-www-form-urlencoded");
         },
         "HEAD / HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n"},
        {"POST with body", httpPost, false,
         [](HttpClient& c, const std::string& s) {
             c.setURL(s + "/cgi-bin/submit");
             c.setUserAgent(HttpClient::kProgramUserAgent);
             c.setContentType("application/x-www-form-urlencoded");
             c.setPostData("url=http://www.example.com/&email=a@b.c");
         },
         "POST /cgi-bin/submit HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n"
         "User-Agent: Kestrov's HTTP Component V1.0\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 39\r\n\r\n"
         "url=http://www.example.com/&email=a@b.c"},
        {"POST without data still sends Content-Length 0", httpPost, false,
         [](HttpClient& c, const std::string& s) {
             c.setURL(s + "/p");
             c.setUserAgent("");
         },
         "POST /p HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 0\r\n\r\n"},
        {"PUT", httpPut, false,
         [](HttpClient& c, const std::string& s) {
             c.setURL(s + "/f.txt");
             c.setUserAgent("");
             c.setPostData(std::string("a\0b", 3));
         },
         std::string("PUT /f.txt HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\nContent-Length: 3\r\n\r\na") + '\0' + "b"},
        {"every header in its place", httpGet, false,
         [](HttpClient& c, const std::string& s) {
             c.setURL(s + "/");
             c.setUser("Aladdin");
             c.setPassword("open sesame");
             c.setAccept("*/*");
             c.setFrom("me@example.com");
             c.setUserAgent("UA");
             c.setIfModifiedSince("Sat, 29 Oct 1994 19:43:31 GMT");
             c.setReferer("http://ref.example.com/");
             c.setPragma("no-cache");
             c.setExtraHeaders({"X-One: 1", "X-Two: 2"});
         },
         "GET / HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
         "Accept: */*\r\nFrom: me@example.com\r\nUser-Agent: UA\r\n"
         "If-Modified-Since: Sat, 29 Oct 1994 19:43:31 GMT\r\nReferer: http://ref.example.com/\r\n"
         "Pragma: no-cache\r\nX-One: 1\r\nX-Two: 2\r\n\r\n"},
        {"only a password: no Authorization", httpGet, false,
         [](HttpClient& c, const std::string& s) {
             c.setURL(s);
             c.setPassword("open sesame");
             c.setUserAgent("");
         },
         "GET / HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n"},
        {"proxy, default port: no port in the target", httpGet, true,
         [](HttpClient& c, const std::string&) {
             c.setURL("http://www.example.com/search?q=a b");
             c.setUserAgent("");
         },
         "GET http://www.example.com/search?q=a b HTTP/1.0\r\nHost: www.example.com\r\n\r\n"},
        {"proxy, other port", httpGet, true,
         [](HttpClient& c, const std::string&) {
             c.setURL("http://www.example.com:8080");
             c.setUserAgent("");
         },
         "GET http://www.example.com:8080/ HTTP/1.0\r\nHost: www.example.com:8080\r\n\r\n"},
        {"proxy passes another scheme on", httpGet, true,
         [](HttpClient& c, const std::string&) {
             c.setURL("ftp://files.example.com/a.zip");
             c.setUserAgent("");
         },
         "GET ftp://files.example.com/a.zip HTTP/1.0\r\nHost: files.example.com\r\n\r\n"},
        {"httpResetHeaders keeps UserAgent and the proxy", httpGet, true,
         [](HttpClient& c, const std::string&) {
             c.setURL("http://old.example.com/x");
             c.setUser("u");
             c.setPassword("p");
             c.setAccept("text/html");
             c.setReferer("r");
             c.setExtraHeaders({"X-A: 1"});
             c.setContentType("text/plain");
             c.setPostData("data");
             c.setUserAgent(HttpClient::kProgramUserAgent);
             c.setAction(httpResetHeaders);
             c.setURL("http://new.example.com/y");
         },
         "GET http://new.example.com/y HTTP/1.0\r\nHost: new.example.com\r\n"
         "User-Agent: Kestrov's HTTP Component V1.0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kOk);
        std::string address = "http://127.0.0.1:" + std::to_string(server.port());
        HttpClient client;
        if (c.viaProxy) {
            client.setProxyServer("127.0.0.1");
            client.setProxyPort(server.port());
        }
        c.setup(client, address);
        EXPECT_EQ(outcome(client, c.action), "");
        EXPECT_EQ(server.request(), replaceAll(c.expected, "{port}", std::to_string(server.port())));
    }
}

TEST(HttpRequest, UploadFileFollowsPostData) {
    TempDir dir;
    writeFile(dir.file("up.bin"), "FILE");
    ScriptedServer server(kOk);
    HttpClient client;
    client.setURL(local(server.port(), "/u"));
    client.setUserAgent("");
    client.setPostData("data+");
    client.setUploadFile(dir.file("up.bin"));
    EXPECT_EQ(outcome(client, httpPost), "");
    EXPECT_EQ(server.request(),
              "POST /u HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nContent-Length: 9\r\n\r\ndata+FILE");

    client.setUploadFile(dir.file("missing.bin"));
    ScriptedServer second(kOk);
    client.setURL(local(second.port()));
    EXPECT_EQ(outcome(client, httpPost), "302: Can't open file for reading/writing.");
}

// Line breaks would let a value end the head early and add lines of its own.
TEST(HttpRequest, LineBreaksInHeadValuesAreRefusedBeforeConnecting) {
    std::uint16_t nobody = freePort();  // a connection attempt would fail differently
    std::string url = local(nobody, "/x");
    const std::pair<const char*, std::function<void(HttpClient&)>> cases[] = {
        {"154: The URL contains a carriage return or line feed.",
         [&](HttpClient& c) { c.setURL(url + " HTTP/1.0\r\nX-Evil: 1"); }},
        {"154: The URL contains a carriage return or line feed.", [&](HttpClient& c) { c.setURL(url + "\n"); }},
        {"154: The user name contains a carriage return or line feed.", [](HttpClient& c) { c.setUser("a\r\nb"); }},
        {"154: The password contains a carriage return or line feed.", [](HttpClient& c) { c.setPassword("\r"); }},
        {"154: The Accept value contains a carriage return or line feed.", [](HttpClient& c) { c.setAccept("a\nb"); }},
        {"154: The User-Agent value contains a carriage return or line feed.",
         [](HttpClient& c) { c.setUserAgent("ua\r\n"); }},
        {"154: The Content-Type value contains a carriage return or line feed.",
         [](HttpClient& c) { c.setContentType("text/plain\r\nX: y"); }},
        {"154: An extra header line contains a carriage return or line feed.",
         [](HttpClient& c) { c.setExtraHeaders({"X-A: 1\r\nX-B: 2"}); }},
    };
    for (const auto& [expected, setup] : cases) {
        HttpClient client;
        client.setURL(url);
        setup(client);
        EventLog log;
        log.attach(client);
        EXPECT_EQ(outcome(client, httpPost), expected);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(client.lastErrorCode(), kHttpErrLineBreak);
    }
}

TEST(HttpResponse, HeadersAndBodyArriveThroughTheEventsInOrder) {
    std::string body(10000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    ScriptedServer server([&](int fd) {
        sendAll(fd, "HTTP/1.0 200 OK\r\nServer: Test/1.0\r\nX-Folded: first\r\n\tsecond\r\n  third\r\nNoColon\r\n"
                    "Empty:\r\nTwo:  blanks\r\nBare: lf\n\r\n");
        sendAll(fd, body.substr(0, 3000));
        usleep(20 * 1000);
        sendAll(fd, body.substr(3000));
    });
    HttpClient client;
    EventLog log;
    log.attach(client);
    client.setURL(local(server.port(), "/page"));
    EXPECT_EQ(outcome(client, httpGet), "");
    EXPECT_EQ(client.statusLine(), "HTTP/1.0 200 OK");
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Connected 0 OK",
                             "Header [Server] [Test/1.0]",
                             "Header [X-Folded] [first]",
                             "Header [] [second]",
                             "Header [] [ third]",
                             "Header [NoColon] []",
                             "Header [Empty] []",
                             "Header [Two] [ blanks]",
                             "Header [Bare] [lf]",
                             "StartTransfer",
                             "Transfer",
                             "EndTransfer",
                             "Disconnected 0 OK",
                         }));
    EXPECT_EQ(log.body, body);
}

TEST(HttpResponse, OutcomesOfShortAndOddAnswers) {
    const std::string longStatus = "HTTP/1.0 200 " + std::string(5000, 'x') + "\r\n\r\n";
    struct Case {
        const char* name;
        std::string answer;
        const char* error;
        std::vector<std::string> events;
    } cases[] = {
        {"302 delivers everything, then fails", "HTTP/1.0 302 Found\r\nLocation: http://x/\r\n\r\nmoved", "151: 302 Found",
         {"Connected 0 OK", "Header [Location] [http://x/]", "StartTransfer", "Transfer", "EndTransfer",
          "Disconnected 0 OK"}},
        {"other redirect wording", "HTTP/1.1 302 Moved Temporarily\r\n\r\n", "151: 302 Moved Temporarily",
         {"Connected 0 OK", "StartTransfer", "EndTransfer", "Disconnected 0 OK"}},
        {"404", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", "151: 404 Not Found",
         {"Connected 0 OK", "Header [Content-Length] [3]", "StartTransfer", "Transfer", "EndTransfer",
          "Disconnected 0 OK"}},
        {"200 without body", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", "",
         {"Connected 0 OK", "Header [Content-Length] [0]", "StartTransfer", "EndTransfer", "Disconnected 0 OK"}},
        {"closed at once", "", "", {"Connected 0 OK", "EndTransfer", "Disconnected 0 OK"}},
        {"status line only, never ended", "HTTP/1.0 200 OK", "", {"Connected 0 OK", "EndTransfer", "Disconnected 0 OK"}},
        {"head never ended", "HTTP/1.0 500 Oops\r\nA: b", "151: 500 Oops",
         {"Connected 0 OK", "Header [A] [b]", "EndTransfer", "Disconnected 0 OK"}},
        {"no blank in the status line", "garbage\r\n\r\n", "151: [151] (no description available).",
         {"Connected 0 OK", "StartTransfer", "EndTransfer", "Disconnected 0 OK"}},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR junk", 21), "151: [151] (no description available).",
         {"Connected 0 OK", "Header [\x1a] []", "Header [" + std::string("\0\0\0\rIHDR junk", 13) + "] []",
          "EndTransfer", "Disconnected 0 OK"}},
        {"long status line is kept to 1023 characters", longStatus, "",
         {"Connected 0 OK", "StartTransfer", "EndTransfer", "Disconnected 0 OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.answer);
        HttpClient client;
        EventLog log;
        log.attach(client);
        client.setURL(local(server.port()));
        EXPECT_EQ(outcome(client, httpGet), c.error);
        EXPECT_EQ(log.lines, c.events);
        EXPECT_LE(client.statusLine().size(), 1023u);
    }
}

TEST(HttpResponse, HostileHeadsAreCutOffWithAClearError) {
    struct Case {
        const char* name;
        std::function<void(int)> script;
        const char* error;
    } cases[] = {
        {"junk without a line end",
         [](int fd) {
             std::string junk(16 * 1024, '\x01');
             for (int i = 0; i < 64 && sendAll(fd, junk); ++i) {
             }
         },
         "155: The server sent a header line longer than 65536 bytes."},
        {"endless headers",
         [](int fd) {
             sendAll(fd, "HTTP/1.0 200 OK\r\n");
             std::string lines;
             for (int i = 0; i < 1000; ++i) lines += "X-Header-" + std::to_string(i) + ": value\r\n";
             for (int i = 0; i < 200 && sendAll(fd, lines); ++i) {
             }
         },
         "156: The server sent a header block larger than 1048576 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        HttpClient client;
        std::vector<std::string> after;
        client.OnStartTransfer = [&] { after.push_back("StartTransfer"); };
        client.OnDisconnected = [&](int code, const std::string&) { after.push_back("Disconnected " + std::to_string(code)); };
        client.setURL(local(server.port()));
        EXPECT_EQ(outcome(client, httpGet), c.error);
        EXPECT_EQ(after, std::vector<std::string>{"Disconnected 0"});
    }
}

TEST(HttpErrors, RequestsThatCannotStart) {
    std::uint16_t nobody = freePort();
    const std::pair<std::string, std::string> cases[] = {
        {"www.example.com/page", "152: No server specified in URL."},
        {"", "152: No server specified in URL."},
        {"ftp://127.0.0.1:" + std::to_string(nobody) + "/a.zip", "153: Specified URLScheme is invalid."},
        {"http://127.0.0.1:0/", "116: RemotePort can't be zero. Please specify a valid service port number."},
        {"http://0.0.0.0/", "102: The RemoteHost address is invalid (0.0.0.0)."},
    };
    for (const auto& [url, error] : cases) {
        HttpClient client;
        EventLog log;
        log.attach(client);
        client.setURL(url);
        EXPECT_EQ(outcome(client, httpGet), error) << url;
        EXPECT_TRUE(log.lines.empty()) << url;
    }
}

TEST(HttpErrors, UnknownHostName) {
    HttpClient client;
    client.setURL("http://no-such-host.invalid/");
    std::string error = outcome(client, httpGet);
    if (client.lastErrorCode() == kSockTryAgain) GTEST_SKIP() << "no name server reachable: " << error;
    EXPECT_EQ(error, "11001: [11001] Host not found.");
    EXPECT_EQ(client.lastErrorText(), "[11001] Host not found.");
}

TEST(HttpErrors, RefusedConnectionDirectAndThroughAProxy) {
    for (bool viaProxy : {false, true}) {
        SCOPED_TRACE(viaProxy ? "proxy" : "direct");
        std::uint16_t nobody = freePort();
        HttpClient client;
        EventLog log;
        log.attach(client);
        if (viaProxy) {
            client.setProxyServer("localhost");
            client.setProxyPort(nobody);
            client.setURL("http://www.example.com/");
        } else {
            client.setURL("http://localhost:" + std::to_string(nobody) + "/");
        }
        EXPECT_EQ(outcome(client, httpGet), "10061: Interrupted.");
        EXPECT_EQ(log.lines, std::vector<std::string>{"Connected 10061 [10061] Connection refused."});
    }
}

TEST(HttpErrors, InvalidActionValue) {
    HttpClient client;
    EXPECT_THROW(client.setAction(static_cast<HttpActions>(9)), std::invalid_argument);
}

// A timer that fires during the wait writes httpIdle, as the caller's
// time-out does; the request ends with 301 and leaves nothing behind.
TEST(HttpInterrupt, IdleFromATimerEndsTheWait) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string sendFirst;
    } cases[] = {
        {"server silent", ""},
        {"in the middle of the body", "HTTP/1.0 200 OK\r\n\r\npart of the body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server([&](int fd) {
            sendAll(fd, c.sendFirst);
            holdUntilPeerCloses(fd, 10000);
        });
        HttpClient client;
        EventLog log;
        log.attach(client);
        client.setURL(local(server.port()));
        client.setLocalFile(dir.file("out.bin"));
        Timer timeout(100);
        timeout.onTimer = [&] {
            timeout.setEnabled(false);
            EXPECT_TRUE(client.busy());
            client.setAction(httpIdle);
        };
        timeout.setEnabled(true);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(client, httpGet), "301: Interrupted");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(client.busy());
        EXPECT_EQ(log.lines.back(), "Disconnected 0 OK");
        EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
    }
}

TEST(HttpInterrupt, ASecondActionDuringTheWaitIsRefused) {
    ScriptedServer server("HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody");
    HttpClient client;
    std::string nested;
    client.OnHeader = [&](const std::string&, const std::string&) { nested = outcome(client, httpGet); };
    client.setURL(local(server.port()));
    EXPECT_EQ(outcome(client, httpGet), "");
    EXPECT_EQ(nested, "104: Already connected. If you want to reconnect, close the current connection first.");
}

TEST(HttpLocalFile, WrittenOnlyForSuccessfulAnswersAndOnlyWhenComplete) {
    TempDir dir;
    std::string body(100000, 'b');
    body[0] = '\0';
    const std::string target = dir.file("hveng.zip");
    writeFile(target, "old contents");

    {  // a 302 leaves the file as it was
        ScriptedServer server("HTTP/1.0 302 Found\r\n\r\nredirect body");
        HttpClient client;
        client.setURL(local(server.port()));
        client.setLocalFile(target);
        EXPECT_EQ(outcome(client, httpGet), "151: 302 Found");
        EXPECT_EQ(readFile(target), "old contents");
    }
    {  // a 200 replaces it whole
        ScriptedServer server("HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n" + body);
        HttpClient client;
        bool presentAtStart = true;
        client.OnStartTransfer = [&] { presentAtStart = readFile(target) == "old contents"; };
        client.setURL(local(server.port()));
        client.setLocalFile(target);
        EXPECT_EQ(outcome(client, httpGet), "");
        EXPECT_TRUE(presentAtStart);
        EXPECT_EQ(readFile(target), body);
    }
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"hveng.zip"});

    {  // a file that cannot be created
        ScriptedServer server("HTTP/1.0 200 OK\r\n\r\nbody");
        HttpClient client;
        client.setURL(local(server.port()));
        client.setLocalFile(dir.file("no-such-dir/file"));
        EXPECT_EQ(outcome(client, httpGet), "302: Can't open file for reading/writing.");
    }
}

// A LocalFile that is a device or a pipe (/dev/null) is written to, never
// replaced by a file; a pipe nobody reads is an error, not a wait.
TEST(HttpLocalFile, APipeIsWrittenToAndStaysAPipe) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        ScriptedServer server("HTTP/1.0 200 OK\r\n\r\nthrough the pipe");
        HttpClient client;
        client.setURL(local(server.port()));
        client.setLocalFile(fifo);
        EXPECT_EQ(outcome(client, httpGet), "302: Can't open file for reading/writing.");
    }
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ScriptedServer server("HTTP/1.0 200 OK\r\n\r\nthrough the pipe");
    HttpClient client;
    client.setURL(local(server.port()));
    client.setLocalFile(fifo);
    EXPECT_EQ(outcome(client, httpGet), "");
    char buf[64] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "through the pipe");
    ::close(reader);
    struct stat st;
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"pipe"});
}

TEST(HttpSocketLayer, StatusAndLocalHost) {
    HttpClient client;
    EXPECT_FALSE(client.WinsockLoaded());
    EXPECT_EQ(client.WinsockStatus(), "Down");
    client.setWinsockLoaded(true);
    EXPECT_TRUE(client.WinsockLoaded());
    EXPECT_EQ(client.WinsockStatus(), "Running");
    EXPECT_FALSE(client.WinsockInfo().empty());

    char name[256] = {};
    gethostname(name, sizeof name - 1);
    EXPECT_EQ(client.LocalHost(), name);
    ScriptedServer server(kOk);
    std::string during;
    client.OnConnected = [&](int, const std::string&) { during = client.LocalHost(); };
    client.setURL(local(server.port()));
    EXPECT_EQ(outcome(client, httpGet), "");
    EXPECT_EQ(during, "127.0.0.1");
    client.setWinsockLoaded(false);
    EXPECT_EQ(client.WinsockStatus(), "Down");
}

// A handler's own exception passes through the wait; the client is left
// idle and reusable, and no half file remains.
TEST(HttpInterrupt, AnExceptionFromAHandlerLeavesTheClientReusable) {
    TempDir dir;
    ScriptedServer first("HTTP/1.0 200 OK\r\n\r\n" + std::string(50000, 'x'));
    HttpClient client;
    client.setURL(local(first.port()));
    client.setLocalFile(dir.file("out.bin"));
    client.OnTransfer = [](std::int64_t total, std::string_view) {
        if (total > 10000) throw std::runtime_error("caller gave up");
    };
    EXPECT_THROW(client.setAction(httpGet), std::runtime_error);
    EXPECT_FALSE(client.busy());
    EXPECT_EQ(client.Action(), httpIdle);
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});

    ScriptedServer second("HTTP/1.0 200 OK\r\n\r\nfine");
    client.OnTransfer = nullptr;
    client.setURL(local(second.port()));
    EXPECT_EQ(outcome(client, httpGet), "");
    EXPECT_EQ(readFile(dir.file("out.bin")), "fine");
}
