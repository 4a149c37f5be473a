// What an IndexNow request says, and how its parts are checked: the JSON
// body byte for byte, keys, site addresses, key files, answers.
#include <gtest/gtest.h>

#include <set>

#include "fileio/files.h"
#include "indexnow/key.h"
#include "indexnow/key_file.h"
#include "indexnow/sender.h"
#include "indexnow/submission.h"
#include "indexnow/web_url.h"

using namespace halvex;

TEST(IndexNowRequest, JsonBodyByteForByte) {
    const std::vector<SitemapUrl> urls = {{"https://www.example.org/a", "2024-01-01"},
                                          {"https://www.example.org/caf\xc3\xa9?x=1&y=\"2\"", ""}};
    // With an empty third argument the body has no keyLocation member at all. The raw UTF-8 bytes
    // of "é" pass through unescaped, while each double quote in the query gets a backslash. The
    // lastmod values never reach the body.
    EXPECT_EQ(submissionBody("www.example.org", "0123456789abcdef", "", urls),
              "{\"host\":\"www.example.org\",\"key\":\"0123456789abcdef\",\"urlList\":[\"https://www.example.org/a\","
              "\"https://www.example.org/caf\xc3\xa9?x=1&y=\\\"2\\\"\"]}");
    // Given a key location, the member sits between key and urlList; the member order is fixed,
    // which is what makes a byte-for-byte comparison possible.
    EXPECT_EQ(submissionBody("www.example.org", "0123456789abcdef", "https://www.example.org/keys/k.txt", {urls[0]}),
              "{\"host\":\"www.example.org\",\"key\":\"0123456789abcdef\",\"keyLocation\":"
              "\"https://www.example.org/keys/k.txt\",\"urlList\":[\"https://www.example.org/a\"]}");
}

TEST(IndexNowRequest, KeysOfTheRightFormOnly) {
    struct Case {
        const char* name;
        std::string key;
        bool ok;
    } cases[] = {
        {"eight characters", "abcd-123", true},
        {"128 characters", std::string(128, 'A'), true},
        {"seven characters", "abcd123", false},
        {"129 characters", std::string(129, 'a'), false},
        {"an underscore", "abcd_1234", false},
        {"a blank", "abcd 1234", false},
        {"a letter beyond ASCII", "abcd\xc3\xa9" "1234", false},
        {"empty", "", false},
    };
    // The cases sit on both edges of the accepted form: 8 and 128 characters pass, 7 and 129 fail.
    // A single character outside letters, digits and "-" is enough to refuse, whether an
    // underscore, a blank or a two-byte UTF-8 letter. keyProblem returns empty text when the key
    // is accepted and a message otherwise, which is streamed on failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyProblem(c.key).empty(), c.ok) << keyProblem(c.key);
    }
    // Generated keys are 32 lowercase hex characters, a form keyProblem accepts. Four distinct
    // values from four calls shows the output is not fixed.
    std::set<std::string> made;
    for (int i = 0; i < 4; ++i) {
        const std::string k = makeIndexNowKey();
        EXPECT_EQ(k.size(), 32u);
        EXPECT_EQ(k.find_first_not_of("0123456789abcdef"), std::string::npos) << k;
        made.insert(k);
    }
    EXPECT_EQ(made.size(), 4u);
}

TEST(IndexNowRequest, SiteAddressesAndTheirKeyFile) {
    struct Case {
        const char* url;
        const char* authority;  // nullptr: refused
    } cases[] = {
        {"https://www.Example.ORG/a/b?c#d", "www.example.org"},
        {"http://www.example.org", "www.example.org"},
        {"HTTPS://www.example.org:443/", "www.example.org"},
        {"http://www.example.org:80/x", "www.example.org"},
        {"https://127.0.0.1:8443/", "127.0.0.1:8443"},
        {"https://[::1]:8443/x", "[::1]:8443"},
        {"https://www.example.org/caf\xc3\xa9", "www.example.org"},
        {"www.example.org/a", nullptr},
        {"ftp://www.example.org/", nullptr},
        {"https://user@www.example.org/", nullptr},
        {"https:///path", nullptr},
        {"https://www.example.org:99999/", nullptr},
        {"https://www.example.org/a b", nullptr},
        {"https://www.example.org/\r\nX: y", nullptr},
        {"https://www.example.org/\xff", nullptr},
        {"https://www.example.org:/x", nullptr},
    };
    // Hosts are lowercased and the scheme's default port is dropped (443 for https, 80 for http),
    // while other ports and bracketed IPv6 stay. Addresses are refused when they have no scheme, a
    // scheme other than http(s), user info, an empty host, a port above 65535 or an empty one,
    // blanks or control characters, or a byte that is not valid UTF-8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto u = parseWebUrl(c.url);
        // ASSERT ends the test at the first address whose acceptance is wrong, so the following
        // check only runs on expected parses.
        ASSERT_EQ(u.has_value(), c.authority != nullptr);
        if (u) {
            EXPECT_EQ(u->authority(), c.authority);
        }
    }
    // The key file URL is always https at the site root, whatever the scheme and path of the
    // address: here "http" and "/shop/" are both dropped and the host is lowercased.
    EXPECT_EQ(keyFileUrl(*parseWebUrl("http://WWW.example.org/shop/"), "abcd1234"),
              "https://www.example.org/abcd1234.txt");
    EXPECT_EQ(keyFileUrl(*parseWebUrl("https://127.0.0.1:8443"), "abcd1234"), "https://127.0.0.1:8443/abcd1234.txt");
}

TEST(IndexNowRequest, KeyFileContentAndAnswers) {
    EXPECT_TRUE(keyFileMatches("abcd1234", "abcd1234"));
    // Leading and trailing whitespace, including CR, LF and tab, is trimmed. The comparison is
    // case-sensitive, though, and the content must be the key alone. An empty key matches nothing,
    // not even empty content.
    EXPECT_TRUE(keyFileMatches(" \r\nabcd1234\r\n\t", "abcd1234"));
    EXPECT_FALSE(keyFileMatches("ABCD1234", "abcd1234"));
    EXPECT_FALSE(keyFileMatches("abcd1234 abcd1234", "abcd1234"));
    EXPECT_FALSE(keyFileMatches("<html><body>Not found</body></html>", "abcd1234"));
    EXPECT_FALSE(keyFileMatches("", ""));

    // Only 200 and 202 count as accepted. refusalMeaning has text for codes it knows, such as 422,
    // and returns empty for the rest, such as 500.
    EXPECT_TRUE(answerAccepted(200));
    EXPECT_TRUE(answerAccepted(202));
    EXPECT_FALSE(answerAccepted(204));
    EXPECT_EQ(refusalMeaning(422), "URLs do not belong to the host or the key location");
    EXPECT_EQ(refusalMeaning(500), "");

    const std::time_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    struct Case {
        const char* value;
        std::optional<long long> seconds;
    } cases[] = {
        {"30", 30}, {" 120 ", 120}, {"Sun, 06 Nov 1994 08:50:07 GMT", 30}, {"Sun, 06 Nov 1994 08:00:00 GMT", 0},
        {"", std::nullopt}, {"-5", std::nullopt}, {"soon", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A trimmed number is taken as seconds. A date counts from now: 08:50:07 is 30 s after
        // 08:49:37. A date already past gives 0, not a negative wait. Empty, negative, non-numeric
        // or oversized values give nullopt.
        EXPECT_EQ(retryAfterSeconds(c.value, now), c.seconds);
    }
}

// The six engines the program ships: each its own endpoint, all IndexNow.
TEST(IndexNowRequest, ShippedEngines) {
    const std::string base = std::string(HALVEX_SOURCE_DIR) + "/";
    const std::pair<const char*, const char*> expected[] = {
        {"IndexNow", "https://api.indexnow.org/indexnow"},
        {"Bing IndexNow", "https://www.bing.com/indexnow"},
        {"Yandex IndexNow", "https://yandex.com/indexnow"},
        {"Seznam IndexNow", "https://search.seznam.cz/indexnow"},
        {"Naver IndexNow", "https://searchadvisor.naver.com/indexnow"},
        {"Yep IndexNow", "https://indexnow.yep.com/indexnow"},
    };
    const std::vector<std::string> index = readLines(base + "data/sites.hvx");
    int listed = 0;
    // readIndexNowEngine yields a value only for IndexNow entries, so summing over every line of
    // the index counts them, and that count must be exactly six.
    for (const std::string& name : index) listed += readIndexNowEngine(base, name) ? 1 : 0;
    EXPECT_EQ(listed, 6);
    for (const auto& [name, endpoint] : expected) {
        SCOPED_TRACE(name);
        auto e = readIndexNowEngine(base, name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->endpoint, endpoint);
        EXPECT_FALSE(e->homeUrl.empty());
    }
    // Only the exact value: anything else is the form post.
    EXPECT_FALSE(readIndexNowEngine(base, "Yahoo"));
}
