// The HTTP client on the ordinary path: real nginx and tinyproxy, each
// started here on a free port of 127.0.0.1 with a configuration of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/net/net_test_support.h"
#include "net/http_client.h"

using namespace halvex;
using namespace halvex::test;

namespace {

struct Servers {
    TempDir dir;
    std::uint16_t webPort = 0;
    std::uint16_t proxyPort = 0;
    ChildProcess nginx;
    ChildProcess tinyproxy;
    std::string bigFile;
    std::string error;

    bool start() {
        const std::string d = dir.path();
        mkdir((d + "/www").c_str(), 0755);
        mkdir((d + "/www/private").c_str(), 0755);
        mkdir((d + "/www/upload").c_str(), 0755);
        mkdir((d + "/tmp").c_str(), 0755);
        writeFile(d + "/www/small.txt", "Hello from nginx\n");
        writeFile(d + "/www/private/page.html", "<p>members only</p>\n");
        writeFile(d + "/htpasswd", "ann:{PLAIN}secret\n");
        std::mt19937 random(42);
        bigFile.resize(3 * 1024 * 1024 + 17);
        for (char& c : bigFile) c = static_cast<char>(random());
        writeFile(d + "/www/big.bin", bigFile);

        const bool nginxUp = nginx.startOnFreePorts(
            [&] {
                webPort = freePort();
                const std::string listen = "listen 127.0.0.1:" + std::to_string(webPort);
                writeFile(d + "/nginx.conf",
                          "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                          "pid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\n"
                          "events { worker_connections 256; }\n"
                          "http {\n"
                          "  access_log off;\n  default_type application/octet-stream;\n"
                          "  client_body_temp_path " + d + "/tmp;\n  proxy_temp_path " + d + "/tmp;\n"
                          "  fastcgi_temp_path " + d + "/tmp;\n  uwsgi_temp_path " + d + "/tmp;\n"
                          "  scgi_temp_path " + d + "/tmp;\n"
                          "  server {\n    " + listen + " default_server;\n    root " + d + "/www;\n"
                          "    location /upload/ { dav_methods PUT; }\n"
                          "    location /private/ { auth_basic \"Members\"; auth_basic_user_file " + d + "/htpasswd; }\n"
                          "  }\n"
                          "  server {\n    " + listen + ";\n    server_name localhost;\n"
                          "    location / { return 200 \"virtual host localhost\\n\"; }\n"
                          "  }\n"
                          "}\n");
                return ChildProcess::Launch{{"/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"},
                                            webPort};
            },
            d + "/nginx.out");
        if (!nginxUp) {
            error = nginx.error();
            return false;
        }

        const bool proxyUp = tinyproxy.startOnFreePorts(
            [&] {
                proxyPort = freePort();
                writeFile(d + "/tinyproxy.conf",
                          "Port " + std::to_string(proxyPort) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\n"
                          "Allow 127.0.0.1\nLogLevel Info\nLogFile \"" + d + "/tinyproxy.log\"\n"
                          "PidFile \"" + d + "/tinyproxy.pid\"\n");
                return ChildProcess::Launch{{"/usr/bin/tinyproxy", "-d", "-c", d + "/tinyproxy.conf"}, proxyPort};
            },
            d + "/tinyproxy.out");
        if (!proxyUp) {
            error = tinyproxy.error();
            return false;
        }
        return true;
    }
};

std::unique_ptr<Servers> gServers;

struct Result {
    std::string error;
    std::vector<std::string> events;  // runs of Header and of Transfer collapsed into one
    std::vector<std::string> headers;
    std::string body;
};

Result run(HttpClient& c, HttpActions action) {
    Result r;
    auto event = [&r](const std::string& e) {
        bool repeats = (e == "Header" || e == "Transfer") && !r.events.empty() && r.events.back() == e;
        if (!repeats) r.events.push_back(e);
    };
    c.OnConnected = [&](int code, const std::string& d) { event("Connected " + std::to_string(code) + " " + d); };
    c.OnHeader = [&](const std::string& f, const std::string& v) {
        event("Header");
        r.headers.push_back(f + ": " + v);
    };
    c.OnStartTransfer = [&] { event("StartTransfer"); };
    c.OnTransfer = [&](std::int64_t total, std::string_view piece) {
        event("Transfer");
        r.body.append(piece);
        EXPECT_EQ(total, static_cast<std::int64_t>(r.body.size()));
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

bool hasHeader(const Result& r, const std::string& line) {
    for (const std::string& h : r.headers)
        if (h == line) return true;
    return false;
}

}  // namespace

class HttpServers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gServers = std::make_unique<Servers>();
        if (!gServers->start()) failure_ = gServers->error;
    }
    static void TearDownTestSuite() { gServers.reset(); }
    void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

    static std::string web(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(gServers->webPort) + path;
    }
    static void useProxy(HttpClient& c) {
        c.setProxyServer("127.0.0.1");
        c.setProxyPort(gServers->proxyPort);
    }
    static inline std::string failure_;
};

TEST_F(HttpServers, GetDeliversHeadersAndBodyInOrder) {
    HttpClient c;
    c.setWinsockLoaded(true);
    c.setUserAgent(HttpClient::kProgramUserAgent);
    c.setURL(web("/small.txt"));
    Result r = run(c, httpGet);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(c.statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(r.body, "Hello from nginx\n");
    EXPECT_TRUE(hasHeader(r, "Content-Length: 17"));
    EXPECT_EQ(r.events, (std::vector<std::string>{"Connected 0 OK", "Header", "StartTransfer", "Transfer", "EndTransfer",
                                                  "Disconnected 0 OK"}));
}

TEST_F(HttpServers, HeadHasNoBodyAndMissingPagesRaise151) {
    HttpClient c;
    c.setURL(web("/small.txt"));
    Result head = run(c, httpHead);
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(head.body, "");
    EXPECT_TRUE(hasHeader(head, "Content-Length: 17"));

    c.setURL(web("/missing.html"));
    Result missing = run(c, httpGet);
    EXPECT_EQ(missing.error, "151: 404 Not Found");
    EXPECT_NE(missing.body.find("404 Not Found"), std::string::npos);  // the error page was delivered first

    c.setURL(web("/small.txt"));
    c.setContentType("application/x-www-form-urlencoded");
    c.setPostData("a=1&b=2");
    EXPECT_EQ(run(c, httpPost).error, "151: 405 Not Allowed");
}

TEST_F(HttpServers, TheHostHeaderPicksTheVirtualHost) {
    HttpClient c;
    c.setURL("http://localhost:" + std::to_string(gServers->webPort) + "/small.txt");
    Result r = run(c, httpGet);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.body, "virtual host localhost\n");
}

TEST_F(HttpServers, BasicAuthorization) {
    HttpClient c;
    c.setURL(web("/private/page.html"));
    EXPECT_EQ(run(c, httpGet).error, "151: 401 Unauthorized");
    c.setUser("ann");
    EXPECT_EQ(run(c, httpGet).error, "151: 401 Unauthorized");  // a user alone sends nothing
    c.setPassword("secret");
    Result r = run(c, httpGet);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.body, "<p>members only</p>\n");
}

TEST_F(HttpServers, PutStoresTheBody) {
    HttpClient c;
    c.setURL(web("/upload/put.txt"));
    c.setPostData("stored by PUT\n");
    EXPECT_EQ(run(c, httpPut).error, "");
    EXPECT_EQ(c.statusLine(), "HTTP/1.1 201 Created");
    EXPECT_EQ(readFile(gServers->dir.path() + "/www/upload/put.txt"), "stored by PUT\n");
}

TEST_F(HttpServers, DownloadToLocalFile) {
    TempDir out;
    HttpClient c;
    c.setURL(web("/big.bin"));
    c.setLocalFile(out.file("big.bin"));
    std::size_t pieces = 0;
    std::int64_t last = 0;
    c.OnTransfer = [&](std::int64_t total, std::string_view piece) {
        ++pieces;
        EXPECT_LE(piece.size(), kHttpPieceSize);
        EXPECT_EQ(total, last + static_cast<std::int64_t>(piece.size()));
        last = total;
    };
    EXPECT_NO_THROW(c.setAction(httpGet));
    EXPECT_EQ(last, static_cast<std::int64_t>(gServers->bigFile.size()));
    EXPECT_GE(pieces, gServers->bigFile.size() / kHttpPieceSize);
    EXPECT_TRUE(readFile(out.file("big.bin")) == gServers->bigFile);
    EXPECT_EQ(listDir(out.path()), std::vector<std::string>{"big.bin"});
}

TEST_F(HttpServers, ThroughTinyproxy) {
    HttpClient c;
    useProxy(c);
    c.setUserAgent(HttpClient::kProgramUserAgent);
    c.setURL(web("/small.txt"));
    Result r = run(c, httpGet);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.body, "Hello from nginx\n");

    // The target's host goes to the proxy, which passes it on.
    c.setURL("http://localhost:" + std::to_string(gServers->webPort) + "/");
    Result vhost = run(c, httpGet);
    EXPECT_EQ(vhost.error, "");
    EXPECT_EQ(vhost.body, "virtual host localhost\n");

    c.setAction(httpResetHeaders);  // keeps the proxy
    c.setURL(web("/missing"));
    EXPECT_EQ(run(c, httpGet).error, "151: 404 Not Found");

    c.setURL("http://127.0.0.1:" + std::to_string(freePort()) + "/");
    Result down = run(c, httpGet);
    EXPECT_EQ(down.error, "151: 500 Unable to connect");  // the proxy's own answer
}
