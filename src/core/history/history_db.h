// The history database: every rank check and every submission run, kept in
// history.db in the base directory.
//
// This module owns the SQLite database and every SQL statement of the
// program. The schema's version is PRAGMA user_version; opening a database
// brings an older one up to date through the migrations of
// history_schema.cpp. The database runs in WAL mode with foreign keys on,
// so a reader never waits for a writer, and a writer waits up to
// kBusyTimeoutMs for another process's write (a scheduled halvex-cli rank
// while the window is open); both record everything.
//
// Every write is one short transaction, made once the thing it records has
// happened: no transaction is ever open across a network wait.
//
// Failures raise HistoryError, whose text names the file and the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_types.h"
#include "util/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace halvex {

// "PATH: reason". The database file is left as it was.
class HistoryError : public AppError {
public:
    using AppError::AppError;
};

// The file's name in the base directory.
inline constexpr const char* kHistoryFile = "history.db";

// How long a write waits for another process's write to end.
inline constexpr int kBusyTimeoutMs = 2500;

class HistoryDb {
public:
    // Opens the database, creating it when it does not exist, and brings its
    // schema up to version upTo (a test stops at an older one). Throws
    // HistoryError when the file cannot be opened, is no database, or was
    // written by a newer program.
    explicit HistoryDb(std::string path, int upTo = kHistorySchemaVersion);
    ~HistoryDb();
    HistoryDb(const HistoryDb&) = delete;
    HistoryDb& operator=(const HistoryDb&) = delete;

    const std::string& path() const { return path_; }
    int schemaVersion();

    // ---- recording: each call is one transaction

    // A rank check begins: its time, site, phrase and depth. Returns its id.
    std::int64_t addCheck(const CheckStart& check);
    // One engine's result within the check (an engine once per check).
    void addEngineResult(std::int64_t checkId, const EngineResult& result);

    // A submission run begins. Returns its id.
    std::int64_t addRun(std::int64_t started);
    // One engine's outcome for one site, as the run listed it.
    void addSubmission(std::int64_t runId, const Submission& s);
    // The run ended: when, and how ("complete", "cancelled", "ended early").
    void endRun(std::int64_t runId, std::int64_t ended, std::string_view ending);

    // A rank-change alert about the check. Returns its id.
    std::int64_t addAlert(const Alert& alert);

    // A batch the IndexNow endpoint accepted at that time: recorded, and
    // each address's lastmod kept as the one it last accepted.
    void addAcceptedBatch(std::string_view endpoint, std::int64_t time, const std::vector<AcceptedUrl>& urls);

    // Runs record() as one transaction: the recording calls it makes become
    // part of it instead of each making its own (an import of many records,
    // a benchmark's history). Nothing else may wait inside it.
    void batch(const std::function<void()>& record);

    // ---- queries

    // Every site and phrase with recorded checks, sites in alphabetical
    // order without regard to case, then phrases.
    std::vector<SeriesKey> series();
    // The engine rows of the recorded checks that pass the filter, oldest
    // check first, each check's engines in the order they were checked.
    std::vector<CheckRow> checks(const CheckFilter& filter);
    // The page kept with an engine's result (blocked or error), if any.
    std::optional<std::string> keptPage(std::int64_t checkId, std::string_view engine);
    // What came before the check for an engine of the same site and phrase:
    // its latest result, and its latest result with a known position (found
    // or not found).
    PreviousResults previousResults(std::int64_t checkId, std::string_view engine);
    // The recorded submission outcomes that pass the filter, oldest first.
    std::vector<SubmissionRow> submissions(const RunFilter& filter);
    // The recorded runs, oldest first.
    std::vector<RunRow> runs();
    // The alerts recorded about the checks of a site and phrase, oldest first.
    std::vector<Alert> alerts(const SeriesKey& series);
    // For each address, in order: the lastmod it had when the endpoint last
    // accepted it, or nothing when the endpoint never did.
    std::vector<std::optional<std::string>> acceptedLastmods(std::string_view endpoint,
                                                             const std::vector<std::string_view>& urls);
    // The batches the endpoints accepted, oldest first.
    std::vector<AcceptedBatch> acceptedBatches();

private:
    class Statement;
    // A statement of this connection, prepared once.
    Statement statement(const char* sql);
    void exec(const char* sql);
    void setUpConnection();
    void migrate(int upTo);
    // Runs body inside BEGIN IMMEDIATE ... COMMIT; a database another
    // process keeps busy is waited for, up to kBusyTimeoutMs in all.
    template <class Body>
    void write(Body&& body);
    [[noreturn]] void fail(int rc);
    [[noreturn]] void fail(const std::string& reason);
    std::int64_t seriesId(const std::string& site, const std::string& phrase);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> prepared_;
};

}  // namespace halvex
