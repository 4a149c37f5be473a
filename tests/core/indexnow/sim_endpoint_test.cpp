// The engine simulator's IndexNow endpoint answers batches as the real
// endpoints do.
#include <gtest/gtest.h>

#include "core/indexnow/indexnow_sim.h"

using namespace halvex::test;

TEST(SimIndexNow, AnswersAsTheEndpointsDo) {
    IndexNowSim net;
    halvex::sim::IndexNowEndpoint& e = net.sim.indexNow();
    const std::string key = IndexNowSim::kKey, host = net.host(), site = net.site();
    // The members are in the same order as submissionBody writes them. "extra" is spliced in after
    // the key, which is how keyLocation is added.
    auto batch = [&](const std::string& h, const std::string& k, const std::string& urls, const std::string& extra = "") {
        return "{\"host\":\"" + h + "\",\"key\":\"" + k + "\"" + extra + ",\"urlList\":[" + urls + "]}";
    };
    std::string many;
    // This builds 10001 addresses, one over the 10000 a batch may hold, joined by commas with none
    // leading.
    for (int i = 0; i < 10001; ++i) many += std::string(i ? "," : "") + "\"" + site + "/" + std::to_string(i) + "\"";
    // The expected answers are: 400 for a body that is not a usable batch, 422 for a key of the
    // wrong form or an address of a different host, and 403 when the key file cannot be fetched
    // back and confirmed.
    struct Case {
        const char* name;
        std::string body;
        std::string statusLine;
    } cases[] = {
        {"accepted", batch(host, key, "\"" + site + "/a\""), "HTTP/1.0 202 Accepted\r\n"},
        {"no JSON", "host=x&key=y", "HTTP/1.0 400 Bad Request\r\n"},
        {"no address list", "{\"host\":\"" + host + "\",\"key\":\"" + key + "\"}", "HTTP/1.0 400 Bad Request\r\n"},
        {"more than 10000 addresses", batch(host, key, many), "HTTP/1.0 400 Bad Request\r\n"},
        {"a key of the wrong form", batch(host, "short", "\"" + site + "/a\""), "HTTP/1.0 422 Unprocessable Entity\r\n"},
        {"an address of another host", batch(host, key, "\"https://elsewhere.example/a\""),
         "HTTP/1.0 422 Unprocessable Entity\r\n"},
        {"a key location of another host",
         batch(host, key, "\"" + site + "/a\"", ",\"keyLocation\":\"https://elsewhere.example/k.txt\""),
         "HTTP/1.0 422 Unprocessable Entity\r\n"},
        {"a key file that is not there", batch(host, "abcdef0123456789", "\"" + site + "/a\""),
         "HTTP/1.0 403 Forbidden\r\n"},
        {"a host the simulator does not reach", batch("www.example.org", key, "\"https://www.example.org/a\""),
         "HTTP/1.0 403 Forbidden\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the status line is checked, as a prefix through rfind(..., 0) == 0; the whole
        // answer is printed on failure.
        EXPECT_EQ(e.answer(c.body).rfind(c.statusLine, 0), 0u) << e.answer(c.body);
    }
    const auto recorded = e.batches();
    // The first recorded batch is the accepted case, with its address list and status 202.
    EXPECT_EQ(recorded.front().urls, (std::vector<std::string>{site + "/a"}));
    EXPECT_EQ(recorded.front().status, 202);

    // Beyond the rate limit (the first batch above counts): 429, with the wait.
    e.setRateLimit(2);
    // With a limit of 2 and the earlier accepted batch counted, this batch is the second and still
    // gets 202. The next one is over the limit and must carry a Retry-After header.
    EXPECT_EQ(e.answer(batch(host, key, "\"" + site + "/a\"")).rfind("HTTP/1.0 202 Accepted\r\n", 0), 0u);
    const std::string limited = e.answer(batch(host, key, "\"" + site + "/a\""));
    EXPECT_EQ(limited.rfind("HTTP/1.0 429 Too Many Requests\r\n", 0), 0u) << limited;
    EXPECT_NE(limited.find("\r\nRetry-After: "), std::string::npos) << limited;
}

TEST(SimIndexNow, ServesTheFilesOfItsSiteRoot) {
    TempDir root;
    root.write("abcd1234.txt", "abcd1234");
    halvex::sim::IndexNowEndpoint e;
    e.setSiteRoot(root.path());
    e.setSiteFile("/sitemap.xml", "<urlset/>");
    // The query string is stripped before lookup. Files set by setSiteFile are served alongside
    // those under the root. Paths that climb with ".." are refused, and a missing file gives an
    // empty result.
    EXPECT_EQ(e.siteFile("/abcd1234.txt?x=1"), "abcd1234");
    EXPECT_EQ(e.siteFile("/sitemap.xml"), "<urlset/>");
    EXPECT_FALSE(e.siteFile("/../etc/passwd"));
    EXPECT_FALSE(e.siteFile("/.."));
    EXPECT_FALSE(e.siteFile("/missing.txt"));
}
