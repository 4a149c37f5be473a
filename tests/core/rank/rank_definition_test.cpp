// Rank engines of data files: reading a definition, the addresses of its
// pages, and reading its result pages.
#include "rank/rank_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/files.h"
#include "rank/result_scan.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::TempDir;

namespace {

// A minimal HTML engine, with CRLF lines, whose address uses {phrase} and {start}.
const std::string kHtml =
    "[Engine]\r\nURL=http://h/s?q={phrase}&first={start}\r\nPAGESIZE=10\r\nFORMAT=HTML\r\n"
    "[HTML]\r\nENTRY=<li>\r\nEND=\"\r\n";
// A JSON API engine whose key travels in a header. KEY=yes and the {key} header must appear
// together for the file to be read.
const std::string kJson =
    "[Engine]\r\nURL=https://h/api?q={phrase}&offset={page}&count={size}\r\nPAGESIZE=20\r\nMAXDEPTH=200\r\n"
    "FORMAT=json\r\nKEY=yes\r\n[JSON]\r\nRESULTS=/web/results\r\nURLFIELD=url\r\n[Headers]\r\n"
    "X-Subscription-Token={key}\r\nAccept=application/json\r\n";

// Replaces the first occurrence of from with to. If from is absent, the test records a failure and
// the text comes back unchanged, so a mistyped case cannot silently test the unaltered file.
std::string with(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(RankDefinition, AFileIsReadOrRefusedWithItsFault) {
    struct Case {
        const char* name;
        std::string text;
        const char* fault;  // empty: read
    } cases[] = {
        {"an HTML engine", kHtml, ""},
        {"a JSON API with its key in a header", kJson, ""},
        {"lines ending with a bare line feed", "[Engine]\nURL=http://h/{phrase}\nPAGESIZE=5\nFORMAT=HTML\n[HTML]\nENTRY=a\nEND=b\n", ""},
        {"a placeholder no engine has", with(kHtml, "{start}", "{q}"), "unknown placeholder {q} in URL"},
        {"the key in the address", with(kJson, "{page}", "{key}"), "unknown placeholder {key} in URL"},
        {"a brace left open", with(kHtml, "{start}", "{start"), "a \"{\" without \"}\" in URL"},
        {"the phrase in a header", with(kJson, "{key}", "{phrase}"), "unknown placeholder {phrase} in the header X-Subscription-Token"},
        {"a key header without KEY=yes", with(kJson, "KEY=yes", "KEY=no"), "a header holds {key} but KEY is not yes"},
        {"KEY=yes and no header sends it", with(kJson, "X-Subscription-Token={key}", "X-Other=1"), "KEY=yes but no header holds {key}"},
        {"no format", with(kHtml, "FORMAT=HTML", "FORMAT=XML"), "FORMAT=XML is neither HTML nor JSON"},
        {"a page of no results", with(kHtml, "PAGESIZE=10", "PAGESIZE=0"), "PAGESIZE=0 is no whole number from 1 to 1000"},
        {"no entry marker", with(kHtml, "ENTRY=<li>", "ENTRY="), "no ENTRY in [HTML]"},
        {"RESULTS that is no JSON pointer", with(kJson, "RESULTS=/web/results", "RESULTS=web/results"), "RESULTS=web/results is no JSON pointer"},
        {"an address of another scheme", with(kHtml, "http://h", "ftp://h"), "is no http:// or https:// address"},
        {"a line cut at 255 bytes", with(kHtml, "http://h/", "http://h/" + std::string(250, 'x')), "a line is longer than 255 bytes"},
        {"a header that is no Name=value", kHtml + "[Headers]\r\nBad Name=1\r\n", "is no Name=value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RankDefinition d = parseRankDefinition("e", c.text);
            // Reached only when parsing succeeds; it fails the case if a fault was expected.
            EXPECT_STREQ(c.fault, "") << "read";
        } catch (const AppError& e) {
            EXPECT_NE(std::string(c.fault), "");
            // Only part of the message is compared, since the full text may carry more than the
            // fault.
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

TEST(RankDefinition, PlaceholdersAddressEachPage) {
    struct Case {
        const char* name;
        const char* url;
        int pageSize;
        int offset;
        const char* address;
    } cases[] = {
        {"the phrase form-encoded, its blanks as \"+\"", "http://h/?q={phrase}", 10, 0, "http://h/?q=c%23+%26+%22x%22+100%25"},
        {"offset: the first result, from 0", "http://h/?skip={offset}", 10, 30, "http://h/?skip=30"},
        {"start: the first result, from 1", "http://h/?first={start}", 10, 30, "http://h/?first=31"},
        {"page: the page number, from 0", "https://h/?offset={page}&count={size}", 20, 40, "https://h/?offset=2&count=20"},
        {"every placeholder at once", "http://h/{page}/{size}?{offset}-{start}", 25, 50, "http://h/2/25?50-51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankDefinition d;
        d.url = c.url;
        d.pageSize = c.pageSize;
        // The tab holds the phrase with "+" for its blanks.
        EXPECT_EQ(rankDefinitionAddress(d, "c#+&+\"x\"+100%", c.offset), c.address);
    }
    RankDefinition d = parseRankDefinition("api", kJson);
    // {key} is filled in, and each Name=value line becomes "Name: value", in the order the file
    // gives them.
    EXPECT_EQ(rankDefinitionHeaders(d, "K3y"),
              (std::vector<std::string>{"X-Subscription-Token: K3y", "Accept: application/json"}));
}

TEST(RankDefinition, TheFolderIsReadByNameAndADamagedFileSkippedWithItsName) {
    TempDir dir;
    // The directory has no data/rank folder yet, which yields no engines rather than an error.
    EXPECT_TRUE(loadRankDefinitions(dir.path()).engines.empty());  // no folder: none
    dir.write("data/rank/web.hvx", kHtml);
    dir.write("data/rank/api.hvx", kJson);
    dir.write("data/rank/broken.hvx", with(kHtml, "{start}", "{q}"));
    dir.write("data/rank/is.hvx", kHtml);      // the key of a built-in engine
    dir.write("data/rank/a,b.hvx", kHtml);     // a comma would split --engines
    dir.write("data/rank/notes.txt", "not a definition");
    RankDefinitions r = loadRankDefinitions(dir.path());
    // Only api and web are loaded. notes.txt is ignored, since it is not .hvx, and broken, is and
    // a,b are skipped.
    ASSERT_EQ(r.engines.size(), 2u);
    // Engines are ordered by file name, not by the order they were written.
    EXPECT_EQ(r.engines[0].name, "api");
    EXPECT_EQ(r.engines[1].name, "web");
    // Problems also follow file-name order: "a,b", then "broken", then "is".
    ASSERT_EQ(r.problems.size(), 3u);
    // The message joins the directory path as given with the file's relative path.
    EXPECT_EQ(r.problems[0], "The rank engine " + dir.path() + "data/rank/a,b.hvx is damaged and was skipped: "
                                                               "\"a,b\" cannot name an engine");
    EXPECT_NE(r.problems[1].find("data/rank/broken.hvx is damaged and was skipped: unknown placeholder {q}"),
              std::string::npos);
    // A file named for a built-in engine key is refused.
    EXPECT_NE(r.problems[2].find("data/rank/is.hvx"), std::string::npos);
}

TEST(RankDefinition, TheShippedDefinitionsAreSound) {
    // Reads the definitions shipped in the source tree, where the path must end with "/" like
    // dir.path() above.
    RankDefinitions r = loadRankDefinitions(std::string(HALVEX_SOURCE_DIR) + "/");
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.engines.size(), 2u);
    const RankDefinition& brave = r.engines[0];
    EXPECT_EQ(brave.name, "brave");
    EXPECT_TRUE(brave.needsKey);
    // Twenty a page, at most ten pages (offset 0 to 9).
    EXPECT_EQ(rankDefinitionAddress(brave, "my+words", 180),
              "https://api.search.brave.com/res/v1/web/search?q=my+words&count=20&offset=9");
    // 200 results are ten pages of twenty.
    EXPECT_EQ(brave.maxDepth, 200);
    // The second engine, after brave by name, reads HTML pages.
    EXPECT_EQ(r.engines[1].format, RankDefinition::Format::Html);
}

TEST(ResultScan, EntriesAndTheSiteAmongThem) {
    RankDefinition json = parseRankDefinition("api", kJson);
    RankDefinition html = parseRankDefinition("web", kHtml);
    // Builds a body in which RESULTS=/web/results points at the array given.
    auto results = [](const std::string& items) { return "{\"web\":{\"results\":[" + items + "]}}"; };
    struct Case {
        const char* name;
        const RankDefinition& d;
        std::string body;
        int entries;
        int found;
        const char* error = "";
    } cases[] = {
        {"found as the third result, any case", json,
         results(R"({"url":"http://a.example/"},{"url":"http://b.example/"},{"url":"http://WWW.MySite.example/x"})"), 3, 3},
        {"not among them", json, results(R"({"url":"http://a.example/"})"), 1, 0},
        {"a result without an address still counts", json,
         results(R"({"title":"no url"},7,{"url":"http://mysite.example/"})"), 3, 3},
        {"no results member: no entries", json, R"({"web":{}})", 0, 0},
        {"an empty list", json, results(""), 0, 0},
        {"RESULTS pointing at an object", json, R"({"web":{"results":{"url":"http://mysite.example/"}}})", 0, 0,
         "RESULTS /web/results is no array in the answer"},
        {"not JSON", json, "<html>Too many requests</html>", 0, 0, "the answer is no JSON"},
        {"nested 10,000 deep", json, std::string(10000, '[') + std::string(10000, ']'), 0, 0,
         "the answer is nested deeper than 256 levels"},
        {"brackets inside strings are no nesting", json,
         results(R"({"url":"http://mysite.example/[[[[{{{{"})"), 1, 1},
        {"HTML entries, found second", html,
         "<li><a href=\"http://a.example/\">A</a></li><li><a href=\"http://mysite.example/\">B</a></li>", 2, 2},
        {"HTML without the marker: no entries", html, "<p>Please prove you are human</p>", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page box: header values, then the body.
        const std::string page = "200 OK\r\ntext/html\r\n";
        // The third argument is where the body starts, so the header values before it are never
        // scanned.
        ResultScan s = scanResultPage(c.d, page + c.body, page.size(), "mysite.example");
        EXPECT_EQ(s.entries, c.entries);
        EXPECT_EQ(s.found, c.found);
        EXPECT_EQ(s.error, c.error);
    }
    // A URLFIELD that is a pointer into each result.
    json.urlField = "/meta/url";
    // An offset of 0 means the text is all body. URLFIELD is followed as a JSON pointer inside
    // each result.
    EXPECT_EQ(scanResultPage(json, results(R"({"meta":{"url":"http://mysite.example/"}})"), 0, "mysite.example").found, 1);
}
