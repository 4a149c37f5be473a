// The HTTP client over TLS on the ordinary path: nginx serving the test CA's
// certificates (one valid, one for another host, one expired, one signed by
// itself) and tinyproxy for the CONNECT tunnel, each on a free port of
// 127.0.0.1 with a configuration of its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "core/net/tls_test_support.h"
#include "net/http_client.h"
#include "net/tls_connection.h"

using namespace halvex;
using namespace halvex::test;

namespace {

// Owns the temporary tree of certificates, web root, configuration and logs, and both server
// processes; the port fields stay 0 until start() picks them.
struct TlsServers {
    TempDir dir;
    std::uint16_t valid = 0, wrongHost = 0, expired = 0, selfSigned = 0, plain = 0, proxy = 0;
    ChildProcess nginx;
    ChildProcess tinyproxy;
    // The generated download, kept so the big GET can be compared byte for byte.
    std::string bigFile;
    // Holds the first failure's message when start() returns false.
    std::string error;

    std::string file(const std::string& name) const { return dir.file(name); }

    // Each step needs the one before: the CA's files are named in the nginx configuration, and the
    // web root must exist before nginx serves it; the first failure stops start() and leaves its
    // message in error.
    bool start() {
        const std::string d = dir.path();
        if (!(error = makeTestCa(d + "certs")).empty()) return false;
        // The results of mkdir are not checked; upload is where PUT stores files, and tmp takes
        // nginx's temporary files.
        mkdir((d + "www").c_str(), 0755);
        mkdir((d + "www/upload").c_str(), 0755);
        mkdir((d + "tmp").c_str(), 0755);
        writeFile(d + "www/small.txt", "Hello over TLS\n");
        // A fixed seed gives the same bytes on every run; the length, 3 145 733, is odd, so no
        // power-of-two buffer size divides it.
        std::mt19937 random(7);
        bigFile.resize(3 * 1024 * 1024 + 5);
        // Each value of the generator is cut down to one char, keeping its low byte.
        for (char& c : bigFile) c = static_cast<char>(random());
        writeFile(d + "www/big.bin", bigFile);

        // One server per certificate; those that must never see a request
        // log every request they get.
        auto server = [&](std::uint16_t& port, const std::string& cert, bool logged) {
            port = freePort();
            return "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n    root " + d + "www;\n" +
                   "    ssl_certificate " + d + "certs/" + cert + ".pem;\n    ssl_certificate_key " + d + "certs/" + cert +
                   ".key;\n    access_log " + (logged ? d + cert + ".log" : std::string("off")) + ";\n" +
                   "    location /upload/ { dav_methods PUT; }\n  }\n";
        };
        // The lambda picks the ports, writes the configuration and returns the command line with
        // selfSigned as the port to watch; nginx's output goes to nginx.out.
        const bool nginxUp = nginx.startOnFreePorts(
            [&] {
                std::string servers = server(valid, "valid", false) + server(wrongHost, "wronghost", true) +
                                      server(expired, "expired", true) + server(selfSigned, "selfsigned", true);
                plain = freePort();
                // A server without ssl on the same web root, for the case where the client speaks
                // TLS to plain HTTP.
                servers += "  server {\n    listen 127.0.0.1:" + std::to_string(plain) + ";\n    root " + d + "www;\n  }\n";
                // daemon off and master_process off keep nginx a single foreground process, and
                // the pid file, error log and every temporary path point inside the test
                // directory.
                writeFile(d + "nginx.conf",
                          "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                          "pid " + d + "nginx.pid;\nerror_log " + d + "error.log;\n"
                          "events { worker_connections 256; }\n"
                          "http {\n  default_type application/octet-stream;\n"
                          "  client_body_temp_path " + d + "tmp;\n  proxy_temp_path " + d + "tmp;\n"
                          "  fastcgi_temp_path " + d + "tmp;\n  uwsgi_temp_path " + d + "tmp;\n  scgi_temp_path " + d + "tmp;\n" +
                          servers + "}\n");
                // The logs are made empty beforehand, so a server that never got a request reads
                // back as "", the value the certificate tests compare against.
                for (const char* log : {"wronghost.log", "expired.log", "selfsigned.log"}) writeFile(d + log, "");
                return ChildProcess::Launch{
                    {"/usr/sbin/nginx", "-p", d, "-e", d + "error.log", "-c", d + "nginx.conf"}, selfSigned};
            },
            d + "nginx.out");
        if (!nginxUp) {
            error = nginx.error();
            return false;
        }

        const bool proxyUp = tinyproxy.startOnFreePorts(
            [&] {
                proxy = freePort();
                writeFile(d + "tinyproxy.conf",
                          "Port " + std::to_string(proxy) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\n"
                          "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" + d + "tinyproxy.log\"\n"
                          "PidFile \"" + d + "tinyproxy.pid\"\n");
                // -d keeps tinyproxy in the foreground as the child being watched.
                return ChildProcess::Launch{{"/usr/bin/tinyproxy", "-d", "-c", d + "tinyproxy.conf"}, proxy};
            },
            d + "tinyproxy.out");
        if (!proxyUp) {
            error = tinyproxy.error();
            return false;
        }
        return true;
    }
};

// Shared by every test of the suite: made in SetUpTestSuite and released in TearDownTestSuite.
std::unique_ptr<TlsServers> gServers;

struct Result {
    std::string error;
    std::vector<std::string> events;  // runs of Header and of Transfer collapsed into one
    std::string body;
};

// Sets fresh callbacks on each call, so a client reused across requests reports only this
// request's events; the events Header, Header, Transfer, Transfer are recorded as Header,
// Transfer.
Result run(HttpClient& c, HttpActions action) {
    Result r;
    auto event = [&r](const std::string& e) {
        if ((e == "Header" || e == "Transfer") && !r.events.empty() && r.events.back() == e) return;
        r.events.push_back(e);
    };
    c.OnConnected = [&](int code, const std::string& d) { event("Connected " + std::to_string(code) + " " + d); };
    c.OnHeader = [&](const std::string&, const std::string&) { event("Header"); };
    c.OnStartTransfer = [&] { event("StartTransfer"); };
    c.OnTransfer = [&](std::int64_t, std::string_view piece) {
        event("Transfer");
        r.body.append(piece);
    };
    c.OnEndTransfer = [&] { event("EndTransfer"); };
    c.OnDisconnected = [&](int code, const std::string& d) { event("Disconnected " + std::to_string(code) + " " + d); };
    try {
        c.setAction(action);
    } catch (const HttpError& e) {
        r.error = e.what();
    }
    return r;
}

}  // namespace

class HttpsServers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gServers = std::make_unique<TlsServers>();
        // A failed start is recorded rather than asserted here; SetUp then fails each test with
        // the saved message.
        if (!gServers->start()) failure_ = gServers->error;
    }
    static void TearDownTestSuite() { gServers.reset(); }
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

    // Without a path the URL points at small.txt, which start() wrote.
    static std::string at(const std::string& host, std::uint16_t port, const std::string& path = "/small.txt") {
        return "https://" + host + ":" + std::to_string(port) + path;
    }
    static std::string caFile() { return gServers->file("certs/ca.pem"); }
    static inline std::string failure_;
};

TEST_F(HttpsServers, GetHeadPutAndDownloadAsOverPlainHttp) {
    HttpClient c;
    c.setCaFile(caFile());
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        // One client serves every request of this test, so only the URL and the settings changed
        // below carry over.
        c.setURL(at(host, gServers->valid));
        Result r = run(c, httpGet);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(c.statusLine(), "HTTP/1.1 200 OK");
        EXPECT_EQ(r.body, "Hello over TLS\n");
        EXPECT_EQ(r.events, (std::vector<std::string>{"Connected 0 OK", "Header", "StartTransfer", "Transfer",
                                                      "EndTransfer", "Disconnected 0 OK"}));
    }
    Result head = run(c, httpHead);
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(head.body, "");

    c.setURL(at("localhost", gServers->valid, "/missing.html"));
    Result missing = run(c, httpGet);
    // A 404 ends the call with error 151 and the status line, yet the error page's body was still
    // delivered.
    EXPECT_EQ(missing.error, "151: 404 Not Found");
    EXPECT_NE(missing.body.find("404 Not Found"), std::string::npos);

    c.setURL(at("localhost", gServers->valid, "/upload/put.txt"));
    // The post data becomes the PUT body; nginx stores it under the web root.
    c.setPostData("stored over TLS\n");
    EXPECT_EQ(run(c, httpPut).error, "");
    EXPECT_EQ(readFile(gServers->file("www/upload/put.txt")), "stored over TLS\n");

    TempDir out;
    c.setURL(at("localhost", gServers->valid, "/big.bin"));
    c.setLocalFile(out.file("big.bin"));
    Result big = run(c, httpGet);
    EXPECT_EQ(big.error, "");
    // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print 3 MiB; the bytes arrive both
    // through the events and in the local file.
    EXPECT_TRUE(big.body == gServers->bigFile);
    EXPECT_TRUE(readFile(out.file("big.bin")) == gServers->bigFile);
}

// A certificate that fails, or a CA file that cannot be used, ends the
// request before a byte of it is sent.
TEST_F(HttpsServers, CertificateFailuresNeverSendTheRequest) {
    const std::string missing = gServers->file("certs/missing.pem");
    // A text file stands in for a CA file that exists but holds no certificate.
    const std::string notPem = gServers->file("www/small.txt");
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
        std::string error;
    } cases[] = {
        {"another host's certificate", at("localhost", gServers->wrongHost), caFile(),
         "163: The certificate of localhost does not match the host name (hostname mismatch)."},
        {"an address the certificate does not name", at("127.0.0.1", gServers->wrongHost), caFile(),
         "163: The certificate of 127.0.0.1 does not match the host name (IP address mismatch)."},
        {"expired", at("localhost", gServers->expired), caFile(),
         "162: The certificate of localhost has expired or is not yet valid (certificate has expired)."},
        {"signed by itself", at("localhost", gServers->selfSigned), caFile(),
         "161: The certificate of localhost is not trusted (self-signed certificate)."},
        {"the system's trust store does not know the test CA", at("localhost", gServers->valid), "",
         "161: The certificate of localhost is not trusted (unable to get local issuer certificate)."},
        {"a CA file that is not there", at("localhost", gServers->valid), missing,
         "165: Cannot read the CA file " + missing + " (No such file or directory)."},
        {"a CA file without a certificate", at("localhost", gServers->valid), notPem,
         "165: Cannot read the CA file " + notPem + " (no certificate or crl found)."},
        {"a plain HTTP server on the TLS port", at("localhost", gServers->plain), caFile(),
         "160: The TLS handshake with localhost failed (wrong version number)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client;
        // An empty CA file leaves the client with the system's trust store.
        client.setCaFile(c.caFile);
        client.setURL(c.url);
        Result r = run(client, httpGet);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.body, "");
        for (const std::string& e : r.events) EXPECT_NE(e, "Header");
    }
    // Those servers log every request, so an empty log shows no request got past the failed check.
    for (const char* log : {"wronghost.log", "expired.log", "selfsigned.log"})
        EXPECT_EQ(readFile(gServers->file(log)), "") << log;
}

TEST_F(HttpsServers, ThroughTinyproxyInAConnectTunnel) {
    HttpClient c;
    c.setCaFile(caFile());
    c.setProxyServer("127.0.0.1");
    c.setProxyPort(gServers->proxy);
    c.setUserAgent(HttpClient::kProgramUserAgent);
    c.setURL(at("localhost", gServers->valid));
    Result r = run(c, httpGet);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(c.statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(r.body, "Hello over TLS\n");
    // The proxy's log must show that the client asked it for a CONNECT tunnel to the valid
    // server's port.
    EXPECT_NE(readFile(gServers->file("tinyproxy.log")).find("CONNECT localhost:" + std::to_string(gServers->valid)),
              std::string::npos);

    // The certificate is checked end to end, inside the tunnel.
    c.setURL(at("localhost", gServers->expired));
    EXPECT_EQ(run(c, httpGet).error,
              "162: The certificate of localhost has expired or is not yet valid (certificate has expired).");
    // The expired server logs every request; its log stays empty, so nothing went through the
    // tunnel to it.
    EXPECT_EQ(readFile(gServers->file("expired.log")), "");

    // The proxy's own refusal.
    c.setURL(at("127.0.0.1", freePort()));
    EXPECT_EQ(run(c, httpGet).error, "157: 500 Unable to connect");
}

namespace {

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect blocks until it completes; only after that does the socket become non-blocking
    // for the TLS layer.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// One GET over the TLS layer alone; whether its session was resumed.
bool getResumed(const std::string& caFile, std::uint16_t port) {
    int fd = connectTo(port);
    EXPECT_GE(fd, 0);
    bool resumed = false;
    {
        // TlsConnection is used without HttpClient, so resumed() can be read right after the
        // handshake.
        TlsConnection tls(caFile, "localhost", port);
        tls.handshake(fd, nullptr);
        resumed = tls.resumed();
        const std::string request = "GET /small.txt HTTP/1.0\r\n\r\n";
        tls.write(request.data(), request.size());
        char buf[4096];
        std::string answer;
        // Reading stops at the first return of 0 from read.
        for (std::size_t n; (n = tls.read(buf, sizeof buf)) > 0;) answer.append(buf, n);
        EXPECT_NE(answer.find("Hello over TLS"), std::string::npos);
        // shutdown comes before the socket is closed, so the exchange ends with a TLS close.
        tls.shutdown();
    }
    ::close(fd);
    return resumed;
}

}  // namespace

// The next connection to a server resumes the last session, as browsers do,
// but only under the trust that verified it.
TEST_F(HttpsServers, SessionsAreResumedUnderTheSameTrustOnly) {
    TempDir copy;
    writeFile(copy.file("ca.pem"), readFile(caFile()));
    // This first call fills the session cache whatever its result; it is resumed only when an
    // earlier test already reached this server.
    getResumed(caFile(), gServers->valid);  // resumed when an earlier test came here
    EXPECT_TRUE(getResumed(caFile(), gServers->valid));
    // The copy holds the same certificates under another path, yet its connection starts a full
    // handshake.
    EXPECT_FALSE(getResumed(copy.file("ca.pem"), gServers->valid));  // another trust source starts afresh

    // Without a CA file this client uses the system store, and the session cached under the test
    // CA does not let it skip verification.
    HttpClient system;
    system.setURL(at("localhost", gServers->valid));
    EXPECT_EQ(run(system, httpGet).error,
              "161: The certificate of localhost is not trusted (unable to get local issuer certificate).");
}
