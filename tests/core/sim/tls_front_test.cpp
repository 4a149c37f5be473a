// The engine simulator's TLS listener: every behaviour over https:// is the
// one its http:// twin shows, and the requests are recorded alike.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/net/tls_test_support.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/tls_front.h"
#include "net/http_client.h"
#include "pump/event_pump.h"

using namespace halvex;
using halvex::sim::EngineSimulator;
using halvex::sim::TlsFront;
using halvex::test::TempDir;

namespace {

// error holds an HttpError's message, events the callback order, and body the bytes received.
struct Outcome {
    std::string error;
    std::vector<std::string> events;
    std::string body;
};

// The outcome is read as soon as setAction returns. The 1000 ms timer sets the client idle, and
// that is what ends a /hang/ request.
Outcome fetch(const std::string& url, const std::string& caFile, HttpActions action = httpPost) {
    HttpClient c;
    c.setCaFile(caFile);
    c.setURL(url);
    c.setContentType("application/x-www-form-urlencoded");
    c.setPostData("url=http://www.example.com/");
    Outcome o;
    c.OnConnected = [&](int code, const std::string& d) { o.events.push_back("Connected " + std::to_string(code) + " " + d); };
    c.OnHeader = [&](const std::string& f, const std::string& v) { o.events.push_back(f + ": " + v); };
    c.OnStartTransfer = [&] { o.events.push_back("StartTransfer"); };
    c.OnTransfer = [&](std::int64_t, std::string_view piece) { o.body.append(piece); };
    c.OnEndTransfer = [&] { o.events.push_back("EndTransfer"); };
    c.OnDisconnected = [&](int code, const std::string& d) { o.events.push_back("Disconnected " + std::to_string(code) + " " + d); };
    Timer timeout(1000);  // for /hang/
    timeout.onTimer = [&] {
        timeout.setEnabled(false);
        c.setAction(httpIdle);
    };
    timeout.setEnabled(true);
    try {
        c.setAction(action);
    } catch (const HttpError& e) {
        o.error = e.what();
    }
    return o;
}

}  // namespace

TEST(TlsFront, EveryBehaviourIsTheSameOverHttps) {
    TempDir ca;
    // An empty string means the CA and its files were made.
    ASSERT_EQ(halvex::test::makeTestCa(ca.path()), "");
    EngineSimulator sim;
    sim.start();
    TlsFront front;
    front.start(sim.port(), ca.file("valid.pem"), ca.file("valid.key"));
    EXPECT_EQ(front.baseUrl(), "https://127.0.0.1:" + std::to_string(front.port()));

    for (const char* path : {"/ok/add", "/found/add", "/moved/a?b=c d", "/docfound/x", "/notfound/x", "/error/x",
                             "/slow/100/x", "/garbage/x", "/reset/x", "/empty/x", "/nothing-here", "/hang/x"}) {
        SCOPED_TRACE(path);
        Outcome plain = fetch(sim.baseUrl() + path, "");
        Outcome secure = fetch(front.baseUrl() + path, ca.file("ca.pem"));
        EXPECT_EQ(secure.error, plain.error);
        EXPECT_EQ(secure.body, plain.body);
        EXPECT_EQ(secure.events, plain.events);
    }
    // Each request reached the simulator twice, the same way.
    auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 24u);
    // Plain and secure requests alternate, so each odd entry came through the TLS front.
    for (std::size_t i = 0; i < requests.size(); i += 2) {
        EXPECT_EQ(requests[i + 1].target, requests[i].target);
        EXPECT_EQ(requests[i + 1].body, "url=http://www.example.com/");
        EXPECT_EQ(requests[i + 1].behaviour, requests[i].behaviour);
    }

    // A client that is refused the certificate never reaches the simulator.
    Outcome untrusted = fetch(front.baseUrl() + "/ok/x", "");
    EXPECT_EQ(untrusted.error.substr(0, 5), "161: ");
    EXPECT_EQ(sim.requestCount(), 24u);

    // stop() ends the listener and its connections at once.
    auto start = std::chrono::steady_clock::now();
    front.stop();
    // stop() must return within 5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(front.running());
}
