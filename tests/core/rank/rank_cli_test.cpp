// halvex-cli rank and lookup end to end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/mail/smtp_test_server.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;
using halvex::sim::EngineSimulator;

namespace {

struct Base : CliBase {
    void rankAt(const EngineSimulator& sim) {
        std::string hosts = "[Rank]\r\n";
        for (const char* k : halvex::sim::kResultEngines) hosts += std::string(k) + "=127.0.0.1:" + std::to_string(sim.port()) + "\r\n";
        dir.write("data/hosts.hvx", hosts);
    }
};

}  // namespace

TEST(RankCli, PrintsEachTickedEnginesStatusAndPosition) {
    EngineSimulator sim;
    sim.start();
    auto yh = halvex::sim::defaultResults("yh");
    // Index 52 is the 53rd entry: the third of Yahoo's second page of fifty, which is the 53
    // expected on standard output.
    yh[52] = "http://www.MySite.example/";
    sim.setResults("yh", yh);
    sim.setResults("av", {});  // finds nothing
    Base b;
    b.rankAt(sim);
    // The engines are given as wc,yh,av, yet the output below lists Yahoo first, so the printed
    // order is not the order of --engines.
    CliRun r = b.run({"rank", "--site", "mysite.example", "--phrase", "web tools", "--depth", "100", "--engines",
                      "wc,yh,av", "--text-report", b.dir.file("r.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each line is the engine's check caption, a tab and its position, with 0 where the site was
    // not found. Alta Vista has no results at all, and Web Crawler's default results lack the
    // site.
    EXPECT_EQ(r.out, "Checked Yahoo\t53\nChecked Alta Vista\t0\nChecked Web Crawler\t0\n");
    // At depth 100, Yahoo's second page of fifty covers 51 to 100, and Alta Vista's tenth page of
    // ten covers 91 to 100; these status texts reach standard error.
    EXPECT_NE(r.err.find("Checking Yahoo results 51 to 100\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Checking Alta Vista results 91 to 100\n"), std::string::npos);
    EXPECT_EQ(r.err.find("InfoSeek"), std::string::npos);  // not ticked
    const std::string report = b.dir.read("r.txt");
    // The report shows the phrase with its blank as "+".
    EXPECT_NE(report.find("Using Keywords:      : web+tools\r\n"), std::string::npos);
    EXPECT_NE(report.find("Yahoo*                53\r\n"), std::string::npos);
    EXPECT_NE(report.find("Alta Vista            Not Found\r\n"), std::string::npos);
    EXPECT_EQ(report.find("Infoseek"), std::string::npos);
    sim.stop();
}

// --email-report presses "EMAIL Report" after the check and sends the
// ranking report; the window's status texts go to standard error.
TEST(RankCli, MailsTheRankingReport) {
    EngineSimulator sim;
    sim.start();
    auto is = halvex::sim::defaultResults("is");
    is[6] = "http://www.mysite.example/";
    sim.setResults("is", is);
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << sink.error();
    Base b;
    b.rankAt(sim);
    // The init gives the SMTP server, the sender address and the GoldName that heads and signs the
    // report.
    b.dir.write("config/Tolvane/Halvex/init", "SMTPServer=" + sink.server() + "\nEMAILaddr=reports@example.com\nGoldName=Acme\n");
    const std::vector<std::string> rank = {"rank", "--site", "mysite.example", "--phrase", "web tools", "--depth", "25",
                                           "--engines", "is,yh", "--email-report", "boss@example.org"};
    CliRun r = b.run(rank);
    EXPECT_EQ(r.status, 0) << r.err;
    // The mail status texts follow Yahoo's check caption directly, in this order.
    EXPECT_NE(r.err.find("Checked Yahoo\nOpening Connection\nPreparing Message\nSending Mail\nMail Sent\n"
                         "Closing Connection\nConnection Closed\n"),
              std::string::npos)
        << r.err;
    // The sender comes from EMAILaddr and the recipient from the --email-report argument.
    EXPECT_EQ(sink.envelope(), "MAIL FROM:reports@example.com\nRCPT TO:boss@example.org\n");
    const std::string mail = sink.message();
    for (const char* line : {"\r\n\r\n\r\n\r\nAcme Website Ranking Report\r\n",
                             "\r\nUsing Keywords       : web+tools\r\n", "\r\nSearched in top      : 25 Results\r\n",
                             "\r\nInfoseek              7\r\nYahoo*                Not Found*\r\n\r\n",
                             "\r\nSite Submissions by Acme\r\n"})
        EXPECT_NE(mail.find(line), std::string::npos) << line << mail;

    // A server that is not there: the window's texts, the failure, status 1.
    b.dir.write("config/Tolvane/Halvex/init",
                "SMTPServer=127.0.0.1:" + std::to_string(freePort()) + "\nEMAILaddr=reports@example.com\n");
    // The same rank run, now against a port nothing listens on: the check still completes, and
    // only the mail fails.
    r = b.run(rank);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Checked Yahoo\nOpening Connection\nError Sending Mail\nhalvex: [10061] Connection refused.\n"),
              std::string::npos)
        << r.err;
    // The positions are printed even though the mail failed. Yahoo shows 0 because its default
    // results lack the site.
    EXPECT_EQ(r.out, "Checked InfoSeek\t7\nChecked Yahoo\t0\n");
    sim.stop();
}

TEST(RankCli, RefusalsAndUsage) {
    // No hosts are written, because each case below is refused before any engine is asked.
    Base b;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {"no site", {"rank", "--phrase", "x"}, 2, "usage: halvex-cli rank"},
        {"an unknown engine", {"rank", "--site", "s", "--phrase", "x", "--engines", "is,gg"}, 2, "unknown engine 'gg'"},
        {"a time-out that is no number", {"rank", "--site", "s", "--phrase", "x"}, 1,
         "halvex: 'never' is not a valid integer value\n"},
    };
    // A stored time-out that is no number (the option command refuses one).
    b.dir.write("config/Tolvane/Halvex/init", "HTTPTimeOut=never\n");
    // The stored time-out is the same for every case, yet the first two cases expect status 2 and
    // their own texts. So a bad argument is reported with status 2, and the unreadable time-out
    // only matters, with status 1, once the arguments pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = b.run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // No refusal writes anything to standard output.
        EXPECT_EQ(r.out, "");
    }
}

TEST(LookupCli, PrintsTheAddressAndOpensItWithXdgOpen) {
    Base b;
    // Stand-ins for xdg-open, found first in PATH.
    for (const char* kind : {"works", "fails"}) {
        b.dir.write(std::string(kind) + "/xdg-open", std::string("#!/bin/sh\nprintf '%s|' \"$@\" > '") +
                                                         b.dir.file("opened") + "'\nexit " +
                                                         (std::string(kind) == "works" ? "0" : "3") + "\n");
        // Mode 0755 makes the script executable, so a PATH search can run it.
        chmod(b.dir.file(std::string(kind) + "/xdg-open").c_str(), 0755);
    }
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The engine name is matched regardless of case ("alta vista" and "Alta Vista" give the same
    // address). The phrase keeps its blank in the address, and the printed line ends with a
    // newline.
    const std::string address = "http://www.altavista.com/cgi-bin/query?pg=q&what=web&kl=XX&q=web tools\n";

    CliRun print = b.run({"lookup", "alta vista", "web tools", "--print"}, {"PATH=" + b.dir.file("fails") + ":" + path});
    EXPECT_EQ(print.status, 0);
    EXPECT_EQ(print.out, address);
    EXPECT_FALSE(b.dir.exists("opened"));

    CliRun open = b.run({"lookup", "Alta Vista", "web tools"}, {"PATH=" + b.dir.file("works") + ":" + path});
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_EQ(open.out, address);
    // The launcher receives the address, without its newline, as a single argument.
    EXPECT_EQ(b.dir.read("opened"), address.substr(0, address.size() - 1) + "|");

    CliRun fail = b.run({"lookup", "Alta Vista", "web tools"}, {"PATH=" + b.dir.file("fails") + ":" + path});
    EXPECT_EQ(fail.status, 1);
    // A nonzero exit from xdg-open gives status 1 and this message.
    EXPECT_NE(fail.err.find("halvex: Couldn't launch default browser\n"), std::string::npos);

    CliRun bad = b.run({"lookup", "Google", "x"});
    EXPECT_EQ(bad.status, 2);
    // An unknown engine name gives status 2, and the message lists accepted names such as "AOL Net
    // Find".
    EXPECT_NE(bad.err.find("\"AOL Net Find\""), std::string::npos);
}
