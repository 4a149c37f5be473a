// Finding a site among the entries of a result page.
#include "rank/find_site.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

using namespace halvex;

// The expected value is the 1-based number of the entry whose address holds the site, ignoring
// case, or 0 when no address does.
TEST(FindSiteInPage, CountsEntriesUpToTheFirstAddressHoldingTheSite) {
    // InfoSeek's markers unless a case says otherwise.
    const std::string three =
        "head\r\n<b>90%</b> <a href=\"http://one.example/\">First one</a>\r\n"
        "<b>80%</b> <a href=\"http://two.example/\">Second one</a>\r\n"
        "<b>70%</b> <a href=\"http://www.MySite.example/page\">Third one</a>\r\n";
    // Only the line-break and HotBot cases name their own markers; the rest use "%</b>" for an
    // entry and a blank for the end of an address.
    struct Case {
        const char* name;
        std::string page;
        std::string site;
        int expected;
        std::string entry = "%</b>";
        std::string end = " ";
    } cases[] = {
        {"found as the third entry", three, "mysite.example", 3},
        {"found as the first entry", three, "one.example", 1},
        {"site in other case than the address", three, "WWW.MYSITE.EXAMPLE", 3},
        {"absent from every address", three, "absent.example", 0},
        {"an empty site never matches", three, "", 0},
        {"the entry marker does not occur", "<p>no results</p> http://www.mysite.example/", "mysite.example", 0},
        {"a marker in another case is no marker", "<b>90%</B> <a href=\"http://www.mysite.example/\">x y</a>",
         "mysite.example", 0},
        {"a marker followed by no http: at all", "<b>90%</b> <a href=\"/relative/mysite.example\">x y</a>",
         "mysite.example", 0},
        {"an entry without http: counts the next address as its own",
         "<b>90%</b> <a href=\"/rel\">x y</a> <b>80%</b> <a href=\"http://www.mysite.example/\">x y</a>",
         "mysite.example", 1},
        {"the site in the query of another site's address matches",
         "<b>90%</b> <a href=\"http://other.example/?u=mysite.example\">x y</a>", "mysite.example", 1},
        {"without an end marker the address runs to the end of the page",
         "<b>90%</b><a href=\"http://one.example/\">x</a>tail-mysite.example", "mysite.example", 1},
        {"an entry inside the address before it is skipped",
         "<b>90%</b><a_href=\"http://one.example/\">x</a><b>80%</b><a_href=\"http://www.two.example/\">y</a> "
         "<b>70%</b> <a href=\"http://three.example/\">z z</a>",
         "three.example", 2},
        {"a blank in the title ends the address before the next entry",
         "<b>90%</b> <a href=\"http://one.example/\">x y</a> <b>80%</b> <a href=\"http://www.mysite.example/\">x y</a>",
         "mysite.example", 2},
        {"line breaks do not end an address",
         "HREF\"http://one.example/\r\n\">Title</A> - <b>x</b>\r\nHREF=\"http://mysite.example/\">T</A> <b>",
         "mysite.example", 2, "HREF", "<b>"},
        {"HotBot's end marker ends the address",
         "<B>1. </B><A HREF=\"http://one.example/\"><B>T</B></A> <font>99%</font> <B>2. </B><A "
         "HREF=\"http://mysite.example/\"><B>T</B></A> <font>98%</font>",
         "mysite.example", 2, ". </B>", "%</font>"},
        {"binary junk with NUL bytes", std::string("\0\xff%</b>\0http:\x01\x02 junk", 20), "mysite", 0},
        {"the page ends right after a marker", "<b>90%</b>", "mysite.example", 0},
    };
    // Tracing the skipped-entry case: the first address runs from "http:" to the first blank,
    // which comes after "y</a>". That address swallows the 80% marker, so the 70% entry is counted
    // second and 2 is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindSiteInPage(c.page, c.entry, c.end, c.site), c.expected);
    }
}

TEST(FindSiteInPage, AThousandEntriesAreEachCountedOnce) {
    std::string page;
    for (int i = 1; i <= 1000; ++i)
        page += "<B>" + std::to_string(i) + "% </B><A HREF=\"http://www.r" + std::to_string(i) + ".example/\">Result " +
                std::to_string(i) + "</A><BR>\r\n";
    // Each address runs to "</A>" and so includes its title "Result i". The site of entry 1000 is
    // therefore counted as the 1000th, and a site past the last entry gives 0.
    EXPECT_EQ(FindSiteInPage(page, "% </B>", "</A>", "www.r1000.example"), 1000);
    EXPECT_EQ(FindSiteInPage(page, "% </B>", "</A>", "www.r537.example"), 537);
    EXPECT_EQ(FindSiteInPage(page, "% </B>", "</A>", "www.r1001.example"), 0);
}

namespace {

// The steps as written: text is deleted from the front of the page.
int literalSteps(std::string page, const std::string& entry, const std::string& end, std::string site) {
    // A page without any entry marker gives 0 before anything is deleted.
    if (page.find(entry) == std::string::npos) return 0;
    // The site and each address are lowered, so matching ignores case, while the marker search
    // stays case-sensitive.
    for (char& c : site) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int count = 0;
    for (;;) {
        // Drops everything through the next marker. On the first pass it is known to exist, and
        // later passes are guarded by the check at the loop's end.
        page.erase(0, page.find(entry) + entry.size());
        std::size_t h = page.find("http:");
        // An entry with no later "http:" ends the walk with 0, even when earlier entries were
        // already counted.
        if (h == std::string::npos) return 0;
        page.erase(0, h);
        // When no end marker follows, find gives npos and substr takes the rest of the page as the
        // address.
        std::string address = page.substr(0, page.find(end));
        for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++count;
        // An empty site never matches, whatever the page holds.
        if (!site.empty() && address.find(site) != std::string::npos) return count;
        // Only the address is removed, so a marker inside it is gone and the end marker stays at
        // the front.
        page.erase(0, address.size());
        if (page.empty() || page.find(entry) == std::string::npos) return 0;
    }
}

}  // namespace

// Pages pieced together at random from markers, addresses, blanks and parts
// of the site: walking positions finds what deleting from the front finds.
TEST(FindSiteInPage, AgreesWithTheStepsAsWrittenOnRandomPages) {
    // The near-miss markers, split halves and ready-made addresses let random joins form a marker
    // across two pieces or break one.
    const std::vector<std::string> pieces = {"%</b>", "%</B>", "%</", "b>", " ", "http:", "http", "//", "MySite",
                                             "mysite.", "example", "x", "\r\n", "<a href=\"", "\">", "%",
                                             "http://a.example/ ", "%</b>http://b.example", "http://mysite.example"};
    // A fixed seed gives the same 3000 pages on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of this power-of-two-modulus generator repeat with short periods, so they
        // are shifted away.
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        const std::uint32_t length = next() % 60;
        for (std::uint32_t i = 0; i < length; ++i) page += pieces[next() % pieces.size()];
        // About one round in eight uses an empty site. Otherwise the site is the full lower-case
        // name or upper-case "MYSITE", which exercises case folding.
        const std::string site = next() % 8 == 0 ? "" : next() % 2 ? "mysite.example" : "MYSITE";
        SCOPED_TRACE("page [" + page + "] site [" + site + "]");
        // ASSERT stops the test at the first disagreement, and the trace above shows the page and
        // site that caused it.
        ASSERT_EQ(FindSiteInPage(page, "%</b>", " ", site), literalSteps(page, "%</b>", " ", site));
    }
}
