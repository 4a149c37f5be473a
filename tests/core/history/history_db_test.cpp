// The history database itself: its schema brought up to date from every
// older version, the files it refuses, and two processes writing at once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "history/history_db.h"
#include "history/history_recorder.h"
#include "history/indexnow_record.h"
#include "support/temp_dir.h"

using namespace halvex;
using halvex::test::TempDir;

namespace {

// Runs SQL on the file as another program would.
void sql(const std::string& file, const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// What a database of each older version may hold, written as that version's
// schema has it. A new step of the schema needs a row here for the version
// before it, so that the step is tried on a file that has data.
const std::map<int, std::string> kHeldAtVersion = {
    {0, ""},  // a new, empty file
    {1,
     "INSERT INTO rank_series (id, site, phrase) VALUES (1, 'MySite.example', 'web+tools');"
     "INSERT INTO rank_checks (id, series_id, time, depth) VALUES (1, 1, 1700000000, 50);"
     "INSERT INTO rank_results (series_id, time, check_id, ord, engine, depth, position, pages, outcome, detail)"
     "  VALUES (1, 1700000000, 1, 0, 'is', 50, 7, 1, 'found', NULL),"
     "         (1, 1700000000, 1, 1, 'av', 50, 0, 5, 'blocked', NULL);"
     "INSERT INTO rank_pages (check_id, engine, page) VALUES (1, 'av', X'3C68746D6C3E');"},
    {2,
     "INSERT INTO rank_series (id, site, phrase) VALUES (1, 'MySite.example', 'web+tools');"
     "INSERT INTO rank_checks (id, series_id, time, depth) VALUES (1, 1, 1700000000, 50);"
     "INSERT INTO rank_results (series_id, time, check_id, ord, engine, depth, position, pages, outcome, detail)"
     "  VALUES (1, 1700000000, 1, 0, 'is', 50, 7, 1, 'found', NULL),"
     "         (1, 1700000000, 1, 1, 'av', 50, 0, 5, 'blocked', NULL);"
     "INSERT INTO rank_pages (check_id, engine, page) VALUES (1, 'av', X'3C68746D6C3E');"
     "INSERT INTO runs (id, started, ended, ending) VALUES (1, 1700000050, 1700000060, 'complete');"
     "INSERT INTO run_results (run_id, time, site, engine, outcome, detail)"
     "  VALUES (1, 1700000055, 'http://mysite.example/', 'Lycos', 'failed', 'Bad request');"},
};

}  // namespace

TEST(HistoryDb, EveryOlderVersionIsBroughtUpToDateKeepingWhatItHolds) {
    ASSERT_EQ(static_cast<int>(kHeldAtVersion.size()), kHistorySchemaVersion) << "a fixture for every older version";
    for (const auto& [version, held] : kHeldAtVersion) {
        SCOPED_TRACE("from version " + std::to_string(version));
        TempDir dir;
        const std::string file = dir.file("history.db");
        if (version == 0) {
            dir.write("history.db", "");  // an empty file, as a failed first start may leave
        } else {
            { HistoryDb old(file, version); }
            sql(file, held);
        }
        HistoryDb db(file);
        EXPECT_EQ(db.schemaVersion(), kHistorySchemaVersion);
        // What the older file held reads as before; what the newer steps
        // added takes records.
        const std::vector<CheckRow> rows = db.checks({});
        if (version >= 1) {
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].site, "MySite.example");
            EXPECT_EQ(rows[0].position, 7);
            EXPECT_EQ(rows[1].outcome, RankOutcome::Blocked);
            EXPECT_TRUE(rows[1].pageKept);
            EXPECT_EQ(db.keptPage(rows[1].checkId, "av"), "<html>");
        } else {
            EXPECT_TRUE(rows.empty());
        }
        const std::int64_t run = db.addRun(1700000100);
        db.addSubmission(run, {1700000101, "http://mysite.example/", "Yahoo", SubmitOutcome::Submitted, ""});
        EXPECT_EQ(db.submissions({}).size(), version >= 2 ? 2u : 1u);
        db.addAcceptedBatch("https://api.indexnow.org/indexnow", 1700000200, {{"https://mysite.example/a", "2024-01-01"}});
        EXPECT_EQ(db.acceptedBatches().size(), 1u);
    }
}

TEST(HistoryDb, AFileItCannotUseIsNamedAndLeftAsItWas) {
    struct Case {
        const char* name;
        std::string bytes;   // the file's content; empty: made by a newer program
        const char* reason;  // in the error's text
    } cases[] = {
        {"random bytes", std::string(4096, '\x5a') + "\x01\x02garbage", "file is not a database"},
        {"a newer program's database", "", "written by a newer version of Halvex (schema version 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("history.db");
        if (c.bytes.empty()) {
            { HistoryDb db(file); }
            sql(file, "PRAGMA user_version = 99");
        } else {
            dir.write("history.db", c.bytes);
        }
        const std::string before = dir.read("history.db");
        try {
            HistoryDb db(file);
            ADD_FAILURE() << "opened";
        } catch (const HistoryError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(dir.read("history.db"), before);
    }
}

TEST(HistoryDb, TwoProcessesRecordingAtOnceBothRecordEverything) {
    // Two processes start on a file that does not exist yet, so that they
    // also make it and take the schema's steps at the same moment.
    TempDir dir;
    const std::string file = dir.file("history.db");
    constexpr int kChecks = 150;
    constexpr int kEngines = 8;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            char byte;
            if (read(go[0], &byte, 1) != 1) _exit(3);
            // Each check opens the file anew, as each halvex-cli rank does.
            for (int i = 0; i < kChecks; ++i) {
                HistoryFile history(file);
                CheckRecorder rec;
                rec.started(history, {1700000000 + i, "site" + std::to_string(c) + ".example", "phrase", 50});
                for (int e = 0; e < kEngines; ++e)
                    rec.engineChecked({"engine" + std::to_string(e), e, 1, RankOutcome::Found, "", ""});
                if (!rec.finish().empty()) _exit(1);
            }
            _exit(0);
        }
    }
    ASSERT_EQ(write(go[1], "go", 2), 2);
    close(go[0]);
    close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process lost a record";
    }
    HistoryDb db(file);
    for (int c = 0; c < 2; ++c) {
        CheckFilter f;
        f.site = "site" + std::to_string(c) + ".example";
        EXPECT_EQ(db.checks(f).size(), static_cast<std::size_t>(kChecks * kEngines));
    }
}

// What the IndexNow endpoints accepted outlives the program that sent it,
// per endpoint, with the latest lastmod; a history that cannot be used
// sends everything as new and says so once.
TEST(IndexNowRecordTest, AcceptedAddressesAreKnownToTheNextProgramAndAFailureSendsAllAsNew) {
    TempDir dir;
    const std::string file = dir.file("history.db");
    const std::string bing = "https://www.bing.com/indexnow", yandex = "https://yandex.com/indexnow";
    {
        HistoryFile history(file);
        IndexNowRecord record(history);
        record.recordAccepted(bing, {{"https://s.example/a", "2024-01-01"}, {"https://s.example/b", ""}}, 1700000000);
        record.recordAccepted(bing, {{"https://s.example/a", "2024-02-01"}}, 1700000100);
        EXPECT_EQ(record.takeProblem(), "");
    }
    HistoryFile history(file);
    IndexNowRecord record(history);
    using Last = std::vector<std::optional<std::string>>;
    EXPECT_EQ(record.lastAccepted(bing, {"https://s.example/a", "https://s.example/b", "https://s.example/c"}),
              (Last{"2024-02-01", "", std::nullopt}));
    EXPECT_EQ(record.lastAccepted(yandex, {"https://s.example/a"}), (Last{std::nullopt}));
    EXPECT_EQ(history.db().acceptedBatches().size(), 2u);
    EXPECT_EQ(record.takeProblem(), "");

    // Another program puts garbage in the file's place.
    history.close();
    dir.write("history.db.tmp", std::string(8192, '\x5a'));
    ASSERT_EQ(::rename(dir.file("history.db.tmp").c_str(), file.c_str()), 0);
    ::unlink((file + "-wal").c_str());
    ::unlink((file + "-shm").c_str());
    EXPECT_EQ(record.lastAccepted(bing, {"https://s.example/a", "https://s.example/b"}),
              (Last{std::nullopt, std::nullopt}));
    record.recordAccepted(bing, {{"https://s.example/a", "2024-03-01"}}, 1700000200);
    const std::string problem = record.takeProblem();
    EXPECT_EQ(problem.rfind("What the IndexNow endpoints accepted before could not be read, so every address was sent as "
                            "new: " + file + ": file is not a database", 0),
              0u)
        << problem;
    EXPECT_EQ(record.takeProblem(), "");
    EXPECT_EQ(dir.read("history.db"), std::string(8192, '\x5a'));
}
