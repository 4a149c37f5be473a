// The addresses of the engines' result pages and lookups, and their hosts.
#include "rank/rank_engines.h"

#include <gtest/gtest.h>

#include "engine_sim/result_pages.h"
#include "support/temp_dir.h"
#include "util/errors.h"

using namespace halvex;

// The phrase "a+b" is passed already encoded and appears unchanged. The offsets map differently
// per engine: kInfoSeek's st is offset+1 (25 gives 26), kLycos gives first=51 for 50, kAltaVista
// adds navig<offset> only past 0 and stq=20 at 30, kAolNetFind and kExcite send a start 50 below
// the offset (100 gives 50, 50 gives 0), and kHotBot sends base=100 for 150. firstPage selects a
// separate first-page form that carries no offset.
TEST(RankPageAddress, EachEngineAndPageForm) {
    struct Case {
        int engine;
        int offset;
        bool firstPage;
        const char* expected;
    } cases[] = {
        {kInfoSeek, 0, false, "http://h/Titles?qt=a+b&lk=ip-noframes&st=1&rf=0&nh=25"},
        {kInfoSeek, 25, false, "http://h/Titles?qt=a+b&lk=ip-noframes&st=26&rf=0&nh=25"},
        {kYahoo, 50, false, "http://h/search?o=1&p=a+b&d=y&n=50&n=50&n=50&hc=5&hs=952&h=s&b=50"},
        {kAltaVista, 0, false, "http://h/cgi-bin/query?pg=q&what=web&kl=XX&q=a+b"},
        {kAltaVista, 10, false, "http://h/cgi-bin/query?pg=q&what=web&kl=XX&q=a+b&navig10.x=8&navig10.y=9"},
        {kAltaVista, 30, false, "http://h/cgi-bin/query?pg=q&stq=20&what=web&kl=XX&q=a+b&navig30.x=6&navig30.y=14"},
        {kAolNetFind, 0, true,
         "http://h/search.gw?search=a+b&Search=Find%21&look=excite_netfind_us&sorig=rpage&perPage=50&showSummary=false"},
        {kAolNetFind, 100, false, "http://h/search.gw?lk=excite_netfind_us&c=web&start=50&showSummary=false&s=a+b&perPage=50"},
        {kLycos, 50, false,
         "http://h/cgi-bin/pursuit?query=a+b&maxhits=50&results=terse&adv=1&mtemp=java&etemp=error_java&rt=1&rtwm=500"
         "&rttf=50&rtfd=50&rtpn=15&rtpy=50&rtor=10&first=51"},
        {kExcite, 0, true, "http://h/search.gw?search=a+b&Search=Find%21&sorig=rpage&perPage=50&showSummary=false"},
        {kExcite, 50, false,
         "http://h/search.gw?look=default&collection=web&search=a+b&start=0&showSummary=false&perPage=50&next=Next+Results"},
        {kHotBot, 0, true,
         "http://h/QX72PmRa9C3F0B1D7A6E25C84F0D93B7E1A6C52D/hResult.html?SM=MC&MT=a+b&DV=7&RG=.com&DC=50&DE=0&OPs=MDRTP"
         "&_v=2&DU=days&SW=web&search.x=25&search.y=11"},
        {kHotBot, 150, false,
         "http://h/QX72PmRa9C3F0B1D7A6E25C84F0D93B7E1A6C52D/hResult.html?DV=7&OPs=MDRTP&MT=a+b&base=100&DE=0&RG=.com"
         "&DC=50&DU=days&_v=2&NUMMOD=0&act.next.x=5&act.next.y=15"},
        {kWebCrawler, 100, false, "http://h/cgi-bin/WebQuery?search=a+b&src=wc_more&perPage=50&start=100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(rankPageAddress(c.engine, "h", "a+b", c.offset, c.firstPage), c.expected);
    }
}

// The simulator reads the first result asked for back out of every address
// the check sends, as the engine would: the paging of both agrees.
TEST(RankPageAddress, TheSimulatorPagesAsTheCheckAsks) {
    // For every engine and its first 12 pages, the address is parsed back by sim::resultRequestOf,
    // and the start it reads must equal the offset asked for; for example, page 3 of a 50-result
    // engine is offset 150. Page 0 uses the first-page form only for engines flagged
    // firstPageForm.
    for (int e = 0; e < kRankEngines; ++e) {
        const RankEngineInfo& info = rankEngines()[e];
        for (int page = 0; page < 12; ++page) {
            const int offset = page * info.pageSize;
            const bool first = info.firstPageForm && page == 0;
            SCOPED_TRACE(std::string(info.key) + " offset " + std::to_string(offset));
            // The host carries a port ("h:1"), so the parser must read past it to reach the path.
            auto req = sim::resultRequestOf(rankPageAddress(e, "h:1", "a+b", offset, first));
            ASSERT_TRUE(req.has_value());
            EXPECT_EQ(req->engine, info.key);
            EXPECT_EQ(req->start, offset);
            EXPECT_EQ(req->pageSize, info.pageSize);
            EXPECT_EQ(req->phrase, "a+b");
        }
    }
}

TEST(LookupAddress, EachEngineTakesTheTextUnchanged) {
    struct Case {
        int engine;
        const char* expected;
    } cases[] = {
        {kInfoSeek, "http://h/Titles?col=WW&qt=url%3Awww.x.com/a b&c&lk=ip-noframes"},
        {kYahoo, "http://h/search?p=www.x.com/a b&c"},
        {kAltaVista, "http://h/cgi-bin/query?pg=q&what=web&kl=XX&q=www.x.com/a b&c"},
        {kLycos,
         "http://h/cgi-bin/pursuit?etemp=error_nojava&mtemp=nojava&adv=1&cat=lycos&npl=matchmode%3Dand%26adv%3D1"
         "&query=www.x.com/a b&c"},
        {kAolNetFind, "http://h/search.gw?search=www.x.com/a b&c&lk=excite_netfind_us"},
        {kExcite, "http://h/search.gw?trace=a&search=www.x.com/a b&c"},
        {kHotBot,
         "http://h/hResult.html/?SM=MC&MT=www.x.com/a b&c&DV=7&RG=.com&DC=10&DE=2&OPs=MDRTP&_v=2&DU=days&SW=web"
         "&search.x=20&search.y=9"},
        {kWebCrawler, "http://h/cgi-bin/WebQuery?searchText=www.x.com/a b&c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(lookupAddress(c.engine, "h", "www.x.com/a b&c"), c.expected);
    }
    // Empty text still gives a complete address that ends at "p=".
    EXPECT_EQ(lookupAddress(kYahoo, "h", ""), "http://h/search?p=");
}

// RankHosts::load reads data/hosts.hvx below the given directory into rank and lookup, which are
// indexed by engine. Without the file, both hold compiled-in hosts.
TEST(RankHosts, SectionsOfTheHostsFileOverTheCompiledInOnes) {
    test::TempDir dir;
    // No file: the compiled-in hosts.
    RankHosts none = RankHosts::load(dir.path());
    EXPECT_EQ(none.rank[kLycos], "lycospro.lycos.com");
    EXPECT_EQ(none.lookup[kLycos], "www.lycos.com");

    // The [Submission] section does not affect rank or lookup; the upper-case key IS still
    // matches, and yh= has an empty value.
    dir.write("data/hosts.hvx",
              "[Submission]\r\nInfoseek=submit.example\r\n[Rank]\r\nIS=127.0.0.1:8080\r\nyh=\r\nwc=crawl.example\r\n"
              "[Lookup]\r\nav=look.example:81\r\n");
    RankHosts h = RankHosts::load(dir.path());
    EXPECT_EQ(h.rank[kInfoSeek], "127.0.0.1:8080");     // keys in any case
    EXPECT_EQ(h.rank[kYahoo], "search.yahoo.com");      // an empty value: compiled in
    EXPECT_EQ(h.rank[kWebCrawler], "crawl.example");
    EXPECT_EQ(h.rank[kAltaVista], "www.altavista.com");  // missing key
    EXPECT_EQ(h.lookup[kAltaVista], "look.example:81");
    EXPECT_EQ(h.lookup[kInfoSeek], "www.infoseek.com");  // the sections stay apart
}

// A host entry may name its scheme: https:// makes the engine's addresses
// https, for the result pages and the lookup alike.
TEST(HostAddress, AnEntryWrittenWithItsSchemeKeepsIt) {
    struct Case {
        const char* entry;
        const char* expected;
    } cases[] = {
        {"search.example", "http://search.example"},
        {"127.0.0.1:8443", "http://127.0.0.1:8443"},
        {"https://search.example", "https://search.example"},
        {"HTTPS://search.example:8443/", "HTTPS://search.example:8443"},
        {"http://search.example//", "http://search.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(hostAddress(c.entry), c.expected);
    }
    // lookupAddress and rankPageAddress take such a value as their host, so the scheme and port
    // carry through to every address.
    EXPECT_EQ(lookupAddress(kYahoo, "https://h:8443", "x y"), "https://h:8443/search?p=x y");
    EXPECT_EQ(rankPageAddress(kWebCrawler, "https://h", "a+b", 50, false),
              "https://h/cgi-bin/WebQuery?search=a+b&src=wc_more&perPage=50&start=50");
}
