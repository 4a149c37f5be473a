// Rank-change alerts: which changes count, and halvex-cli rank --alert end
// to end against the engine simulator and the real SMTP server aiosmtpd.
#include <gtest/gtest.h>

#include "core/mail/smtp_test_server.h"
#include "core/net/tls_test_support.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "history/history_db.h"
#include "history/rank_alert.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex;
using namespace halvex::test;
using halvex::sim::EngineSimulator;

// Each case gives rankChange one engine's two stored states and its new result. A change is
// expected only when was is set, and then with these texts. The cases show that a move equal to
// the threshold counts: 12 to 7 is 5 with a threshold of 5, while 12 to 8 is only 4. A Found
// result after a block is measured against the second state, found12, so 12 to 10 is a move of 2
// and no change.
TEST(RankChange, WhatCountsAsAChange) {
    using S = PreviousResults::State;
    // A rank of 0 goes with every outcome but Found.
    const S found12{RankOutcome::Found, 12}, notFound{RankOutcome::NotFound, 0}, blocked{RankOutcome::Blocked, 0},
        error{RankOutcome::Error, 0};
    struct Case {
        const char* name;
        PreviousResults before;
        EngineResult now;
        int threshold;
        const char* was;  // nullptr: no change to alert
        const char* is;
    } cases[] = {
        {"moved by the threshold", {found12, found12}, {"is", 7, 1, RankOutcome::Found}, 5, "12", "7"},
        {"moved down by more", {found12, found12}, {"is", 30, 1, RankOutcome::Found}, 5, "12", "30"},
        {"moved by less", {found12, found12}, {"is", 8, 1, RankOutcome::Found}, 5, nullptr, nullptr},
        {"newly found", {notFound, notFound}, {"is", 40, 1, RankOutcome::Found}, 5, "not found", "40"},
        {"lost", {found12, found12}, {"is", 0, 1, RankOutcome::NotFound}, 5, "12", "not found"},
        {"still not found", {notFound, notFound}, {"is", 0, 1, RankOutcome::NotFound}, 5, nullptr, nullptr},
        {"turned to blocked", {found12, found12}, {"is", 0, 1, RankOutcome::Blocked}, 5, "12", "blocked"},
        {"blocked again", {blocked, found12}, {"is", 0, 1, RankOutcome::Blocked}, 5, nullptr, nullptr},
        {"blocked after an error", {error, notFound}, {"is", 0, 1, RankOutcome::Blocked}, 5, "error", "blocked"},
        {"found again after a block: against the last position known", {blocked, found12},
         {"is", 10, 1, RankOutcome::Found}, 5, nullptr, nullptr},
        {"a failed check tells nothing", {found12, found12}, {"is", 0, 0, RankOutcome::Error}, 5, nullptr, nullptr},
        {"the first check of an engine", {}, {"is", 3, 1, RankOutcome::Found}, 5, nullptr, nullptr},
        {"a threshold of 0 is off", {found12, found12}, {"is", 1, 1, RankOutcome::Found}, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case's name.
        SCOPED_TRACE(c.name);
        auto change = rankChange("is", c.before, c.now, c.threshold);
        // ASSERT ends the whole test at the first case whose presence of a change is wrong, not
        // just this case.
        ASSERT_EQ(change.has_value(), c.was != nullptr);
        if (!change) continue;
        EXPECT_EQ(change->before, c.was);
        EXPECT_EQ(change->now, c.is);
    }
}

// Four checks run in order against the same history, and each is compared with the one before it.
// Moving or dropping a step changes what the later steps expect.
TEST(RankAlertCli, MailsTheChangesOfACheckToTheAlertAddress) {
    SmtpSink sink;
    // If the SMTP server cannot start, the test stops here and the message carries its error.
    ASSERT_TRUE(sink.start()) << sink.error();
    EngineSimulator sim;
    sim.start();
    TempDir dir;
    // The smallest base folder the CLI reads: one category, empty site and message files, and a
    // version file.
    dir.write("data/categories.hvx", "Arts\r\n");
    dir.write("data/sites.hvx", "");
    dir.write("data/hvversion.hvx", "[VERSION]\r\nversion=2.35\r\n");
    dir.write("sites/custmsg.hvx", "");
    std::string hosts = "[Rank]\r\n";
    // Every result engine of the simulator points at the simulator's port, so each check stays
    // local.
    for (const char* k : sim::kResultEngines) hosts += std::string(k) + "=127.0.0.1:" + std::to_string(sim.port()) + "\r\n";
    dir.write("data/hosts.hvx", hosts);
    // The init file is found through XDG_CONFIG_HOME, which rank sets. EMAILaddr becomes MAIL
    // FROM, as the envelope check below shows.
    dir.write("config/Tolvane/Halvex/init",
              "SMTPServer=" + sink.server() + "\nEMAILaddr=ranks@example.com\nEMAILFrom=Halvex\n");
    // The site at these positions of the four engines (0: not listed).
    auto placeAt = [&](std::vector<int> positions) {
        const char* engines[] = {"is", "yh", "av", "aol"};
        for (std::size_t i = 0; i < positions.size(); ++i) {
            auto list = sim::defaultResults(engines[i]);
            // Position p replaces entry p-1 of the default list, so 10 puts the site tenth. An
            // engine left out of a shorter vector keeps its last list.
            if (positions[i] > 0) list[static_cast<std::size_t>(positions[i] - 1)] = "http://www.mysite.example/";
            sim.setResults(engines[i], list);
        }
    };
    auto rank = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"--base", dir.path(), "rank", "--site", "mysite.example", "--phrase",
                                         "web tools", "--depth", "50", "--engines", "is,yh,av,aol"};
        args.insert(args.end(), more.begin(), more.end());
        // XDG_CONFIG_HOME points the CLI at this folder's init file rather than the user's.
        return runCli(args, {"XDG_CONFIG_HOME=" + dir.file("config")});
    };

    // The first check has nothing to compare with.
    placeAt({10, 7, 0, 2});
    // This run only stores positions 10, 7, not found and 2, so there is no alert line.
    CliRun r = rank({"--alert", "owner@example.org"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("rank alert"), std::string::npos) << r.err;

    // InfoSeek moved by 7, Yahoo by 1 (below the default 5), Alta Vista
    // found, AOL NetFind lost.
    placeAt({3, 8, 4, 0});
    r = rank({"--alert", "owner@example.org"});
    EXPECT_EQ(r.status, 0) << r.err;
    // InfoSeek 10 to 3 is 7, Alta Vista is newly found and AOL is lost: 3 changes. Yahoo's 7 to 8
    // is 1 and does not count.
    EXPECT_NE(r.err.find("halvex: rank alert sent to owner@example.org (3 changes)\n"), std::string::npos) << r.err;
    // Each engine and its position goes to standard output, with 0 for not found.
    EXPECT_EQ(r.out, "Checked InfoSeek\t3\nChecked Yahoo\t8\nChecked Alta Vista\t4\nChecked AOL Net Find\t0\n");
    EXPECT_EQ(sink.envelope(), "MAIL FROM:ranks@example.com\nRCPT TO:owner@example.org\n");
    const std::string mail = sink.message();
    // The phrase appears as web+tools, the same key the history lookup uses further down.
    EXPECT_NE(mail.find("Subject:  Halvex rank alert: mysite.example for web+tools\r\n"), std::string::npos) << mail;
    // The table's columns are padded to fixed widths, so these exact strings depend on the
    // spacing.
    EXPECT_NE(mail.find("\r\nEngine        Before      Now\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nInfoSeek      10          3\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nAlta Vista    not found   4\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("\r\nAOL NetFind   2           not found\r\n"), std::string::npos) << mail;
    // A change below the threshold is left out of the mail entirely, not listed as unchanged.
    EXPECT_EQ(mail.find("Yahoo"), std::string::npos) << mail;

    // InfoSeek moves by 6, below a threshold of 10 given for this check: no
    // alert. Then a server that refuses: the check stands, the alert fails.
    placeAt({9, 8, 4, 0});
    // A threshold given on the command line holds for this run only: 3 to 9 is 6, under 10.
    r = rank({"--alert", "owner@example.org", "--alert-threshold", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("rank alert"), std::string::npos) << r.err;
    // The new init file points SMTP at a port with nothing listening. It also stores AlertAddress,
    // so the next run alerts without --alert.
    dir.write("config/Tolvane/Halvex/init", "SMTPServer=127.0.0.1:" + std::to_string(freePort()) +
                                                "\nEMAILaddr=ranks@example.com\nAlertAddress=owner@example.org\n");
    placeAt({1, 8, 4, 0});
    r = rank({});  // the stored alert address and places (5)
    // The check's output is complete, but the failed alert makes the exit status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Checked InfoSeek\t1\nChecked Yahoo\t8\nChecked Alta Vista\t4\nChecked AOL Net Find\t0\n");
    EXPECT_NE(r.err.find("halvex: The rank alert to owner@example.org was not sent: [10061] Connection refused."),
              std::string::npos)
        << r.err;

    // Every alert is in the history with what it listed.
    HistoryDb db(dir.file("history.db"));
    const std::vector<Alert> alerts = db.alerts({"mysite.example", "web+tools"});
    // Only the second and fourth runs alerted; the first and third runs left no alert record.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].status, "sent");
    EXPECT_EQ(alerts[0].address, "owner@example.org");
    // The default threshold of 5 is what the first alert was recorded with.
    EXPECT_EQ(alerts[0].threshold, 5);
    ASSERT_EQ(alerts[0].changes.size(), 3u);
    // Changes keep the engine order, so index 2 is AOL NetFind.
    EXPECT_EQ(alerts[0].changes[0].engine, "is");
    EXPECT_EQ(alerts[0].changes[2].now, "not found");
    EXPECT_EQ(alerts[1].status, "not sent: [10061] Connection refused.");
    ASSERT_EQ(alerts[1].changes.size(), 1u);
    // The third run stored 9 although it sent nothing, so the fourth compares 9 to 1, a move of 8.
    EXPECT_EQ(alerts[1].changes[0].before, "9");
    sim.stop();
}

// An alert goes through the mail account of the Options tab as a report
// does: over STARTTLS, verified against the CA given, signed in.
TEST(RankAlertMail, UsesTheMailAccountOfTheOptions) {
    TempDir ca;
    // makeTestCa returns an empty string on success, otherwise its error.
    ASSERT_EQ(makeTestCa(ca.path()), "");
    SmtpSink sink;
    ASSERT_TRUE(sink.start(signInSinkOptions(ca))) << sink.error();
    TempDir dir;
    HistoryFile file(dir.file("history.db"));
    // The first check is finished and stored with a rank of 12. The second is started but not
    // finished, so rankAlert works on the check in progress.
    CheckRecorder check;
    check.started(file, {1700000000, "mysite.example", "web+tools", 50});
    check.engineChecked({"brave", 12, 1, RankOutcome::Found, "", ""});
    ASSERT_EQ(check.finish(), "");
    check.started(file, {1700000100, "mysite.example", "web+tools", 50});
    check.engineChecked({"brave", 3, 1, RankOutcome::Found, "", ""});

    AlertSettings s;
    s.address = "owner@example.org";
    s.threshold = 5;
    // The account gives the server, user, password and CA file; the envelope below shows it
    // signing in after TLS.
    s.account = {sink.server(), "me", "pass word", ca.file("ca.pem")};
    s.fromAddress = "ranks@example.com";
    const AlertOutcome out = rankAlert(check, s);
    // due is set because 12 to 3 is 9, at least the threshold of 5.
    EXPECT_TRUE(out.due);
    EXPECT_FALSE(out.failed) << (out.messages.empty() ? "" : out.messages.front());
    // The sink records TLS and AUTH after the envelope lines when STARTTLS and the sign-in took
    // place.
    EXPECT_EQ(sink.envelope(), "MAIL FROM:ranks@example.com\nRCPT TO:owner@example.org\nTLS\nAUTH:me\n");
    EXPECT_NE(sink.message().find("\r\nbrave         12          3\r\n"), std::string::npos) << sink.message();
    // finish completes the second check after the alert, and an empty string means it was stored.
    EXPECT_EQ(check.finish(), "");
}
