// The sitemap reader: sitemaps, indexes, gzip, foreign hosts, and the
// documents it must not be fooled by.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>

#include "indexnow/batches.h"
#include "indexnow/history.h"
#include "indexnow/sitemap_reader.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;
using halvex::test::TempDir;

namespace {

const char* const kSite = "www.example.org";

std::string urlset(const std::string& entries) {
    // The XML declaration plus its newline is 39 characters, which is why the DOCTYPE cases below
    // cut it off with substr(39) before putting their own declaration in front.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n" + entries + "</urlset>\n";
}

// The lastmod element is written only when a value is given. changefreq is always present, as an
// element the reader must skip.
std::string entry(const std::string& loc, const std::string& lastmod = "") {
    return "  <url><loc>" + loc + "</loc>" + (lastmod.empty() ? "" : "<lastmod>" + lastmod + "</lastmod>") +
           "<changefreq>daily</changefreq></url>\n";
}

std::string gzip(const std::string& bytes) {
    z_stream zs{};
    // 16 + MAX_WBITS makes zlib write a gzip header and trailer instead of the zlib wrapper.
    // deflateBound sizes the output so that one Z_FINISH call finishes the stream, and the result
    // is then cut to total_out.
    deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, bytes.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Only loc is taken, so the tests compare the addresses and their order with lastmod left aside.
std::vector<std::string> locs(const SitemapResult& r) {
    std::vector<std::string> v;
    for (const auto& u : r.urls) v.push_back(u.loc);
    return v;
}

}  // namespace

TEST(SitemapReader, DocumentsAndWhatIsTakenFromThem) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> taken;
        std::size_t foreign, invalid;
        std::string errorHas;  // empty: read to its end
    } cases[] = {
        {"a sitemap, lastmod kept, entities and CDATA read as text",
         urlset(entry("https://www.example.org/a", "2024-01-01") + entry(" https://www.example.org/b?x=1&amp;y=2 ") +
                "<url><loc><![CDATA[https://www.example.org/c]]></loc></url>"),
         {"https://www.example.org/a", "https://www.example.org/b?x=1&y=2", "https://www.example.org/c"}, 0, 0, ""},
        {"other hosts counted, not taken",
         urlset(entry("https://www.example.org/a") + entry("https://evil.example/x") + entry("https://example.org/") +
                entry("http://WWW.EXAMPLE.ORG:80/b")),
         {"https://www.example.org/a", "http://WWW.EXAMPLE.ORG:80/b"}, 2, 0, ""},
        {"no web addresses", urlset(entry("/relative") + entry("javascript:alert(1)") + "<url><loc/></url>"), {}, 0, 3, ""},
        {"extensions of other namespaces left alone",
         "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" xmlns:i=\"http://www.google.com/schemas/"
         "sitemap-image/1.1\"><url><loc>https://www.example.org/p</loc><i:image><i:loc>https://www.example.org/p.png"
         "</i:loc></i:image><i:loc>https://www.example.org/q.png</i:loc></url></urlset>",
         {"https://www.example.org/p"}, 0, 0, ""},
        {"gzip, as .xml.gz is", gzip(urlset(entry("https://www.example.org/z"))), {"https://www.example.org/z"}, 0, 0, ""},
        {"two gzip members one after the other",
         gzip(urlset(entry("https://www.example.org/y")).substr(0, 60)) +
             gzip(urlset(entry("https://www.example.org/y")).substr(60)),
         {"https://www.example.org/y"}, 0, 0, ""},
        {"malformed half way: the addresses before it stay",
         urlset(entry("https://www.example.org/1") + entry("https://www.example.org/2") +
                "  <url><loc>https://www.example.org/3</lo></url>\n" + entry("https://www.example.org/4")),
         {"https://www.example.org/1", "https://www.example.org/2"}, 0, 0, "line 5"},
        {"a DOCTYPE is refused, entities never expanded",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE urlset [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;"
         "&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n" +
             urlset(entry("https://www.example.org/&d;&e;")).substr(39),
         {}, 0, 0, "DOCTYPE"},
        {"an external DTD is refused too",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE urlset SYSTEM \"http://127.0.0.1:1/sitemap.dtd\">\n" +
             urlset(entry("https://www.example.org/a")).substr(39),
         {}, 0, 0, "DOCTYPE"},
        {"no sitemap", "<html><body>Not found</body></html>", {}, 0, 0, "no sitemap"},
        {"not XML at all", "Not found", {}, 0, 0, "line 1"},
        {"damaged gzip", gzip(urlset(entry("https://www.example.org/z"))).substr(0, 30), {}, 0, 0, "gzip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // readBytes reads one document, so the reader is given no fetcher.
        SitemapReader reader(kSite, nullptr);
        const SitemapResult r = reader.readBytes(c.bytes, "sitemap.xml");
        EXPECT_EQ(locs(r), c.taken);
        EXPECT_EQ(r.foreign, c.foreign);
        EXPECT_EQ(r.invalid, c.invalid);
        // A complete read leaves no error. Otherwise the error begins with the name passed to
        // readBytes.
        if (c.errorHas.empty()) {
            EXPECT_TRUE(r.complete()) << r.error;
        } else {
            EXPECT_NE(r.error.find(c.errorHas), std::string::npos) << r.error;
            EXPECT_EQ(r.error.rfind("sitemap.xml: ", 0), 0u) << r.error;
        }
    }
    SitemapReader reader(kSite, nullptr);
    // lastmod is trimmed just as loc is.
    EXPECT_EQ(reader.readBytes(urlset(entry("https://www.example.org/a", " 2024-05-06T07:08:09+00:00 ")), "s").urls[0].lastmod,
              "2024-05-06T07:08:09+00:00");
}

TEST(SitemapReader, BoundsOnSizeAndCount) {
    // A gzip bomb: a few kilobytes that unpack to 8 MB of one letter.
    const std::string bomb = gzip(urlset(entry("https://www.example.org/a") + std::string(8 * 1024 * 1024, ' ') +
                                         entry("https://www.example.org/b")));
    // Eight mebibytes of blanks compress to under 64 KiB. maxBytes limits the unpacked size, not
    // the compressed one, and the message states that limit in MB.
    ASSERT_LT(bomb.size(), 64u * 1024);
    SitemapLimits small;
    small.maxBytes = 1024 * 1024;
    SitemapReader reader(kSite, nullptr, small);
    SitemapResult r = reader.readBytes(bomb, "bomb.xml.gz");
    EXPECT_NE(r.error.find("unpacks to more than 1 MB"), std::string::npos) << r.error;

    small.maxUrls = 2;
    SitemapReader few(kSite, nullptr, small);
    r = few.readBytes(urlset(entry("https://www.example.org/1") + entry("https://www.example.org/2") +
                             entry("https://www.example.org/3")),
                      "s.xml");
    EXPECT_EQ(r.urls.size(), 2u);
    // With maxUrls at 2, the first two addresses are kept and the third produces the error, so a
    // partial result comes back together with it.
    EXPECT_NE(r.error.find("more than 2 addresses"), std::string::npos) << r.error;
}

// An index names its sitemaps by address; each is fetched and read in turn.
TEST(SitemapReader, IndexReadsItsSitemapsOfTheSiteOnly) {
    TempDir dir;
    std::map<std::string, std::string> served = {
        {"https://www.example.org/one.xml", urlset(entry("https://www.example.org/1", "2024-01-01"))},
        {"https://www.example.org/two.xml.gz", gzip(urlset(entry("https://www.example.org/2")))},
        {"https://www.example.org/nested.xml",
         "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><sitemap><loc>https://www.example.org/"
         "one.xml</loc></sitemap></sitemapindex>"},
    };
    std::vector<std::string> fetched;
    // fetch writes the served bytes to the file path it is given, and throws for any address not
    // in the map, much as a failed download would.
    auto fetch = [&](const std::string& url, const std::string& file) {
        fetched.push_back(url);
        auto it = served.find(url);
        if (it == served.end()) throw AppError("151: 404 Not Found");
        std::ofstream(file, std::ios::binary) << it->second;
    };
    const std::string index =
        "<sitemapindex xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
        "<sitemap><loc>https://www.example.org/one.xml</loc><lastmod>2024-01-01</lastmod></sitemap>"
        "<sitemap><loc>https://elsewhere.example/three.xml</loc></sitemap>"
        "<sitemap><loc>https://www.example.org/nested.xml</loc></sitemap>"
        "<sitemap><loc>https://www.example.org/two.xml.gz</loc></sitemap></sitemapindex>";
    dir.write("index.xml", index);

    SitemapReader reader(kSite, fetch);
    SitemapResult r = reader.read(dir.file("index.xml"));
    EXPECT_TRUE(r.complete()) << r.error;
    // Addresses come in index order, and urls[0] takes its lastmod from its own url entry. All
    // four sitemap entries count as sitemaps. The foreign one is never fetched. The nested index
    // is fetched but not descended into; had it been, one.xml would have been fetched a fourth
    // time and address 1 read twice.
    EXPECT_EQ(locs(r), (std::vector<std::string>{"https://www.example.org/1", "https://www.example.org/2"}));
    EXPECT_EQ(r.urls[0].lastmod, "2024-01-01");
    EXPECT_EQ(r.foreignSitemaps, 1u);
    EXPECT_EQ(r.nestedIndexes, 1u);
    EXPECT_EQ(r.sitemaps, 4u);
    EXPECT_EQ(fetched.size(), 3u);  // never the other host's

    // A sitemap that cannot be fetched ends the reading there.
    served.erase("https://www.example.org/two.xml.gz");
    r = SitemapReader(kSite, fetch).read(dir.file("index.xml"));
    EXPECT_EQ(locs(r), (std::vector<std::string>{"https://www.example.org/1"}));
    // Once two.xml.gz is gone, fetch throws for it. Reading stops there with the error prefixed by
    // that sitemap's address, and address 1, read before it, stays.
    EXPECT_EQ(r.error, "https://www.example.org/two.xml.gz: 151: 404 Not Found");

    // A local file that is missing gives an error prefixed with its path and no fetch.
    r = SitemapReader(kSite, fetch).read(dir.file("missing.xml"));
    EXPECT_EQ(r.error, dir.file("missing.xml") + ": File not found");
}

TEST(Batches, TenThousandAtMostEachAddressOnceAndOnlyTheChanged) {
    std::vector<SitemapUrl> urls;
    for (int i = 0; i < 25000; ++i) urls.push_back({"https://www.example.org/" + std::to_string(i), "2024-01-01"});
    urls.push_back(urls[7]);  // listed twice
    Batches b = prepareBatches(urls, "https://e.example/indexnow", nullptr);
    // The 25001 entries hold 25000 distinct addresses. They split 10000, 10000, 5000, and the
    // repeat of urls[7] is counted as a duplicate, not appended, so the last batch still ends at
    // 24999.
    ASSERT_EQ(b.batches.size(), 3u);
    EXPECT_EQ(b.batches[0].size(), 10000u);
    EXPECT_EQ(b.batches[1].size(), 10000u);
    EXPECT_EQ(b.batches[2].size(), 5000u);
    EXPECT_EQ(b.batches[2].back().loc, "https://www.example.org/24999");
    EXPECT_EQ(b.duplicates, 1u);

    // Recorded as accepted by one endpoint; then one lastmod changes and one
    // address is new.
    MemoryIndexNowHistory history;
    // History is kept per endpoint. Afterwards, only urls[42], whose lastmod changed, and the new
    // address, never recorded, are sent, in list order. The unchanged count is 25000 - 1 = 24999.
    for (const auto& batch : b.batches) history.recordAccepted("https://e.example/indexnow", batch, 0);
    urls[42].lastmod = "2024-02-02";
    urls.push_back({"https://www.example.org/new", ""});
    b = prepareBatches(urls, "https://e.example/indexnow", &history);
    ASSERT_EQ(b.batches.size(), 1u);
    EXPECT_EQ(b.batches[0], (std::vector<SitemapUrl>{urls[42], urls.back()}));
    EXPECT_EQ(b.unchanged, 24999u);
    // Another endpoint has accepted nothing yet.
    EXPECT_EQ(prepareBatches(urls, "https://other.example/indexnow", &history).urlCount(), 25001u);
}
