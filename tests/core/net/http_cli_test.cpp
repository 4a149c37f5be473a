// halvex-cli http end to end: the built program against scripted servers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "core/net/tls_test_support.h"
#include "support/cli_run.h"

using namespace halvex::test;

namespace {

// Prefixes the http subcommand and runs the built program, capturing its exit status, standard
// output and standard error.
CliRun cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"http"};
    all.insert(all.end(), args.begin(), args.end());
    return runCli(all);
}

// Builds a loopback URL for a scripted server's port; path defaults to "/".
std::string local(std::uint16_t port, const std::string& path = "/") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

TEST(HttpCli, ReportsEventsAndBodyAndFailsOnARedirect) {
    // The NUL is appended as a char because a string literal would end there; the body is then the
    // 6 bytes "mo", NUL, "ved".
    ScriptedServer server(std::string("HTTP/1.0 302 Found\r\nLocation: http://x/\r\nX-Folded: a\r\n b\r\n\r\nmo") + '\0' + "ved");
    CliRun r = cli({"GET", local(server.port(), "/old")});
    // The redirect is not followed: the exit status is 1, the body still reaches standard output,
    // and the server sees only the request for /old.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("mo\0ved", 6));
    // The folded continuation line " b" is reported as its own Header event with an empty name.
    EXPECT_EQ(r.err,
              "Connected 0 OK\nHeader Location: http://x/\nHeader X-Folded: a\nHeader : b\nStartTransfer\n"
              "Transfer 6\nEndTransfer\nDisconnected 0 OK\nhalvex: 151: 302 Found\n");
    EXPECT_EQ(server.request(), "GET /old HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                    "\r\nUser-Agent: Kestrov's HTTP Component V1.0\r\n\r\n");
}

TEST(HttpCli, OptionsShapeTheRequest) {
    TempDir dir;
    ScriptedServer server("HTTP/1.0 200 OK\r\n\r\nsaved");
    // The proxy points at the scripted server, so the request line carries the absolute URL and
    // Host names the URL's host, not the proxy; "--content-type=text/plain" checks the name=value
    // form.
    CliRun r = cli({"POST", "http://www.example.com:8080/cgi-bin/add?x=1", "--data", "url=a b", "--content-type=text/plain",
                 "--user", "ann", "--password", "secret", "--accept", "*/*", "--user-agent", "Test",
                 "--proxy", "127.0.0.1:" + std::to_string(server.port()), "--local-file", dir.file("page")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Content-Length 7 is the length of "url=a b", sent as given with its space.
    EXPECT_EQ(server.request(),
              "POST http://www.example.com:8080/cgi-bin/add?x=1 HTTP/1.0\r\nHost: www.example.com:8080\r\n"
              "Authorization: Basic YW5uOnNlY3JldA==\r\nAccept: */*\r\nUser-Agent: Test\r\n"
              "Content-Type: text/plain\r\nContent-Length: 7\r\n\r\nurl=a b");
    EXPECT_EQ(r.out, "");  // the body went to the file only
    EXPECT_EQ(readFile(dir.file("page")), "saved");
}

TEST(HttpCli, ALargeBodyArrivesWholeOnStandardOutputOrInTheFile) {
    std::string body;
    unsigned v = 1;
    // 3 MiB plus 17 bytes from the top byte of a linear congruential sequence: bytes of every
    // kind, the same on each run.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) {
        v = v * 1103515245 + 12345;
        body += static_cast<char>(v >> 24);
    }
    const std::string answer = "HTTP/1.0 200 OK\r\n\r\n" + body;
    // The last Transfer line carries the full size; the lines before it vary with how the data
    // arrives and are not compared.
    const std::string tail = "Transfer " + std::to_string(body.size()) + "\nEndTransfer\nDisconnected 0 OK\n";
    TempDir dir;
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "--local-file" : "standard output");
        // A fresh server for each run.
        ScriptedServer server(answer);
        std::vector<std::string> args = {"GET", local(server.port())};
        if (toFile) args.insert(args.end(), {"--local-file", dir.file("big")});
        CliRun r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // EXPECT_TRUE rather than EXPECT_EQ so a mismatch prints only the size, not megabytes of
        // body.
        EXPECT_TRUE(r.out == (toFile ? "" : body)) << "standard output holds " << r.out.size() << " bytes";
        if (toFile) {
            EXPECT_TRUE(readFile(dir.file("big")) == body);
        }
        EXPECT_EQ(r.err.rfind("Connected 0 OK\nStartTransfer\nTransfer ", 0), 0u);
        // Guards the substr below, whose start would wrap around if err were shorter than tail.
        ASSERT_GE(r.err.size(), tail.size());
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    }
}

TEST(HttpCli, FailuresAndUsage) {
    // A free port that nothing listens on, so the connection is refused.
    std::uint16_t nobody = freePort();
    CliRun refused = cli({"HEAD", local(nobody)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Connected 10061 [10061] Connection refused.\nhalvex: 10061: Interrupted.\n");

    // The server answers nothing and holds the connection up to 10 seconds; --timeout 1 makes the
    // client give up first.
    ScriptedServer silent([](int fd) { holdUntilPeerCloses(fd, 10000); });
    CliRun late = cli({"GET", local(silent.port()), "--timeout", "1"});
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.err, "Connected 0 OK\nDisconnected 0 OK\nhalvex: 301: Interrupted\n");

    // Each of these must be a usage error: an unknown method, no URL, a proxy without a port, a
    // port above 65535, a zero timeout, an unknown option, and --data without a value.
    const std::vector<std::string> usage[] = {
        {"FETCH", "http://127.0.0.1/"},
        {"GET"},
        {"GET", "http://127.0.0.1/", "--proxy", "127.0.0.1"},
        {"GET", "http://127.0.0.1/", "--proxy", "h:70000"},
        {"GET", "http://127.0.0.1/", "--timeout", "0"},
        {"GET", "http://127.0.0.1/", "--bogus", "x"},
        {"GET", "http://127.0.0.1/", "--data"},
    };
    for (const auto& args : usage) {
        CliRun u = cli(args);
        // args.back() names the failing case in the message.
        EXPECT_EQ(u.status, 2) << args.back();
        EXPECT_EQ(u.err.rfind("halvex: ", 0), 0u) << u.err;
        EXPECT_EQ(u.out, "");
    }
    // --help is no error: status 0 and the usage on standard output.
    CliRun help = cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("halvex-cli http METHOD URL [options]"), std::string::npos);
}

// The trust comes from --cacert, or from the system's store, which the usual
// OpenSSL variables point elsewhere; there is no way around it.
TEST(HttpCli, HttpsTrustsTheCaFileOrTheSystemStore) {
    TempDir ca;
    ASSERT_EQ(makeTestCa(ca.path()), "");
    const std::string ok = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecret";
    const std::string bodyLines = "Header Content-Length: 6\nStartTransfer\nTransfer 6\nEndTransfer\nDisconnected 0 OK\n";

    // Trust through --cacert; the host name localhost must match the certificate.
    TlsScriptedServer first(ca.file("valid.pem"), ca.file("valid.key"), ok);
    CliRun withCa = cli({"GET", "https://localhost:" + std::to_string(first.port()) + "/s", "--cacert", ca.file("ca.pem")});
    EXPECT_EQ(withCa.status, 0) << withCa.err;
    EXPECT_EQ(withCa.out, "secret");
    EXPECT_EQ(withCa.err, "Connected 0 OK\n" + bodyLines);
    EXPECT_EQ(first.request(), "GET /s HTTP/1.0\r\nHost: localhost:" + std::to_string(first.port()) +
                                   "\r\nUser-Agent: Kestrov's HTTP Component V1.0\r\n\r\n");

    TlsScriptedServer second(ca.file("valid.pem"), ca.file("valid.key"), ok);
    // The second argument adds environment variables, so here the trust comes only from
    // SSL_CERT_FILE naming the test CA.
    CliRun viaEnv = runCli({"http", "GET", "https://127.0.0.1:" + std::to_string(second.port()) + "/"},
                           {"SSL_CERT_FILE=" + ca.file("ca.pem")});
    EXPECT_EQ(viaEnv.status, 0) << viaEnv.err;
    EXPECT_EQ(viaEnv.out, "secret");

    TlsScriptedServer third(ca.file("valid.pem"), ca.file("valid.key"), ok);
    // Points the system store at an empty file and a missing folder, so the test CA is not
    // trusted.
    CliRun untrusted = runCli({"http", "GET", "https://127.0.0.1:" + std::to_string(third.port()) + "/"},
                              {"SSL_CERT_FILE=/dev/null", "SSL_CERT_DIR=/nonexistent"});
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_EQ(untrusted.out, "");
    EXPECT_EQ(untrusted.err,
              "Connected 0 OK\nDisconnected 161 The certificate of 127.0.0.1 is not trusted (unable to get local issuer "
              "certificate).\nhalvex: 161: The certificate of 127.0.0.1 is not trusted (unable to get local issuer "
              "certificate).\n");
    // The handshake fails before any HTTP bytes are sent, so the server receives no request.
    EXPECT_EQ(third.request(), "");
}
