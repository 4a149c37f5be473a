// halvex-cli history end to end: the recorded checks and runs as lines and
// as CSV, and the chart drawn offscreen by the helper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "history/history_db.h"
#include "history/history_text.h"
#include "install/program_paths.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex;
using namespace halvex::test;

namespace {

// Adds the path of the history database inside the fixture's temporary folder.
struct Base : CliBase {
    std::string file() const { return dir.file("history.db"); }
};

// The number of seconds in a day, used to space checks and runs whole days apart.
constexpr std::int64_t kDay = 86400;
// Noon of a day, local time, so that dates read as written anywhere.
const std::int64_t kT0 = *parseHistoryDate("2026-03-01") + 12 * 3600;

// A check with one result per engine.
void check(HistoryDb& db, std::int64_t time, const std::string& site, const std::string& phrase,
           std::vector<EngineResult> results) {
    // Every check is recorded with depth 50, which is why the CSV depth column always reads 50.
    const std::int64_t id = db.addCheck({time, site, phrase, 50});
    for (const EngineResult& r : results) db.addEngineResult(id, r);
}

// The width and height a PNG file's header gives.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes) {
    // A PNG starts with an 8-byte signature, and the IHDR width and height follow as big-endian
    // values at offsets 16 and 20. At least 24 bytes are needed, and anything else yields {0, 0}
    // so that the size comparison fails.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Bytes 00 00 03 E8 accumulate as 0, 0, 3, and then 3 << 8 | 0xE8 = 1000.
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be(16), be(20)};
}

}  // namespace

TEST(HistoryCli, ChecksAndRunsAsLinesAndAsCsv) {
    Base b;
    {
        HistoryDb db(b.file());
        // A phrase with a comma and double quotes, as the check sends it.
        check(db, kT0, "MySite.example", "cheap,+\"fast\"+tools",
              {{"is", 7, 1, RankOutcome::Found, "", ""}, {"av", 0, 0, RankOutcome::Error, "10061: Connection refused", ""}});
        // The site is written in lower case here, yet the output shows "MySite.example" for this
        // check too: the site is matched without regard to case and shown as first recorded.
        check(db, kT0 + 2 * kDay, "mysite.example", "cheap,+\"fast\"+tools",
              {{"is", 3, 1, RankOutcome::Found, "", ""}, {"av", 0, 5, RankOutcome::Blocked, "", "<html>"}});
        check(db, kT0 + 3 * kDay, "other.example", "tools", {{"is", 0, 2, RankOutcome::NotFound, "", ""}});
        // The run is dated a day before the first check. It is the first run, so it gets id 1 in
        // the outputs below.
        const std::int64_t run = db.addRun(kT0 - kDay);
        db.addSubmission(run, {kT0 - kDay, "http://www.mysite.example/", "Infoseek", SubmitOutcome::Submitted, ""});
        db.addSubmission(run, {kT0 - kDay, "http://other.example/", "Yahoo", SubmitOutcome::Failed, "151: 404, \"Not Found\""});
    }
    // The times are formatted by historyTimeText, so the expected text follows whatever local form
    // it produces.
    const std::string t0 = historyTimeText(kT0), t2 = historyTimeText(kT0 + 2 * kDay), t3 = historyTimeText(kT0 + 3 * kDay),
                      tr = historyTimeText(kT0 - kDay);

    // Plain CSV lists the checks only, never the runs. A field holding a comma or a quote is
    // enclosed in quotes with its quotes doubled, outcomes are lowercase words, and every line
    // ends in CRLF.
    CliRun r = b.run({"history", "--csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "time,site,phrase,depth,engine,position,outcome,pages,detail\r\n" +
                  t0 + ",MySite.example,\"cheap,+\"\"fast\"\"+tools\",50,is,7,found,1,\r\n" +
                  t0 + ",MySite.example,\"cheap,+\"\"fast\"\"+tools\",50,av,0,error,0,10061: Connection refused\r\n" +
                  t2 + ",MySite.example,\"cheap,+\"\"fast\"\"+tools\",50,is,3,found,1,\r\n" +
                  t2 + ",MySite.example,\"cheap,+\"\"fast\"\"+tools\",50,av,0,blocked,5,\r\n" +
                  t3 + ",other.example,tools,50,is,0,not found,2,\r\n");

    // Line output is tab-separated and ends in LF. It shows the position when found, "error: "
    // plus the detail for an error, and the bare outcome word otherwise.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"the lines of one site and phrase, the phrase typed with blanks",
         {"history", "--site", "MYSITE.EXAMPLE", "--phrase", "cheap, \"fast\" tools"},
         t0 + "\tMySite.example\tcheap,+\"fast\"+tools\tis\t7\n" + t0 +
             "\tMySite.example\tcheap,+\"fast\"+tools\tav\terror: 10061: Connection refused\n" + t2 +
             "\tMySite.example\tcheap,+\"fast\"+tools\tis\t3\n" + t2 + "\tMySite.example\tcheap,+\"fast\"+tools\tav\tblocked\n"},
        {"from a day on", {"history", "--since", "2026-03-04"}, t3 + "\tother.example\ttools\tis\tnot found\n"},
        {"runs of the sites whose address holds the text", {"history", "runs", "--site", "MYSITE"},
         tr + "\t1\thttp://www.mysite.example/\tInfoseek\tsubmitted\n"},
        {"runs as CSV", {"history", "runs", "--csv"},
         "run,time,site,engine,outcome,detail\r\n1," + tr + ",http://www.mysite.example/,Infoseek,submitted,\r\n1," + tr +
             ",http://other.example/,Yahoo,failed,\"151: 404, \"\"Not Found\"\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r = b.run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }

    // Each refusal exits with status 2, and the expected text only has to appear somewhere in
    // stderr.
    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* err;
    } refusals[] = {
        {"a day that does not exist", {"history", "--since", "2026-02-30"}, 2, "--since takes a day as YYYY-MM-DD"},
        {"a chart without a file", {"history", "chart", "--site", "s", "--phrase", "p"}, 2, "usage: halvex-cli history"},
        {"runs have no phrase", {"history", "runs", "--phrase", "p"}, 2, "usage: halvex-cli history"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        r = b.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Listing an absent history succeeds with no output and does not create the database file.
TEST(HistoryCli, NothingRecordedListsNothingAndMakesNoFile) {
    Base b;
    CliRun r = b.run({"history"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(b.dir.exists("history.db"));
    b.dir.write("history.db", "no database at all, just text that is long enough to be read as a header....");
    r = b.run({"history", "--csv"});
    // An unreadable file fails with status 1, unlike the usage refusals, which use 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot read the history: " + b.file() + ": file is not a database"), std::string::npos)
        << r.err;
}

TEST(HistoryCli, TheChartIsDrawnOffscreenWithOneSeriesPerEngine) {
    // Takes halvex-cli's folder including its trailing slash and appends "halvex-chart". With no
    // slash in the path, rfind gives npos and npos + 1 wraps to 0, leaving just the name.
    const std::string helper = std::string(HALVEX_CLI_PATH).substr(0, std::string(HALVEX_CLI_PATH).rfind('/') + 1) +
                               "halvex-chart";
    // The chart helper ships only with the desktop program, so without it the test is skipped.
    if (::access(helper.c_str(), X_OK) != 0) GTEST_SKIP() << "built without the desktop program: no " << helper;
    Base b;
    {
        HistoryDb db(b.file());
        // A series is drawn even for outcomes that are not found or blocked. The engines are then
        // listed in the order they were recorded: is, av, shop-index.hvx.
        check(db, kT0, "mysite.example", "tools",
              {{"is", 0, 1, RankOutcome::NotFound, "", ""}, {"av", 0, 5, RankOutcome::Blocked, "", "x"},
               {"shop-index.hvx", 12, 1, RankOutcome::Found, "", ""}});
        check(db, kT0 + kDay, "mysite.example", "tools",
              {{"is", 4, 1, RankOutcome::Found, "", ""}, {"av", 9, 1, RankOutcome::Found, "", ""},
               {"shop-index.hvx", 0, 1, RankOutcome::NotFound, "", ""}});
        // A submission run for the same site adds no series, so Infoseek does not appear among the
        // charted engines.
        db.addSubmission(db.addRun(kT0 - kDay),
                         {kT0 - kDay, "http://www.mysite.example/", "Infoseek", SubmitOutcome::Submitted, ""});
    }
    CliRun r = b.run({"history", "chart", "--site", "mysite.example", "--phrase", "tools", "--out", "chart.png"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "chart.png: 1000x600, 3 engines: is av shop-index.hvx\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(pngSize(b.dir.read("chart.png")), (std::pair<std::uint32_t, std::uint32_t>{1000, 600}));

    // A phrase with no recorded checks fails with status 1 and leaves no image behind.
    r = b.run({"history", "chart", "--site", "mysite.example", "--phrase", "other", "--out", "none.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no checks of mysite.example for other are recorded"), std::string::npos) << r.err;
    EXPECT_FALSE(b.dir.exists("none.png"));
}
