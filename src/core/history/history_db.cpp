/*
 * Stores rank checks, engine results, submission runs, alerts and accepted IndexNow addresses in
 * an SQLite file and reads them back. Opening sets up the connection and applies schema migrations
 * up to a given version. Every write goes through write(), which opens an immediate transaction
 * and retries while another connection holds the lock, or joins a transaction already open.
 * Statements are prepared once per SQL text, cached, and reset by Statement after each use. An
 * SQLite failure becomes a HistoryError whose text begins with the file's path.
 */
#include "history/history_db.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "history/history_schema.h"

namespace halvex {

namespace {

// Extended result codes are switched on in setUpConnection, so the primary code is taken from the
// low byte before comparing. Both busy and locked count as worth retrying.
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

std::string columnText(sqlite3_stmt* s, int i) {
    // NULL reads as an empty string; the byte count keeps any embedded zero bytes.
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
}

// SQLite's text for the failure, with the system's reason where the file
// itself could not be opened or read ("unable to open database file
// (Permission denied)").
std::string reasonOf(sqlite3* db, int rc) {
    // Without a connection, only the code itself can be described.
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    const int sys = db ? sqlite3_system_errno(db) : 0;
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && sys != 0)
        reason += " (" + std::string(std::strerror(sys)) + ")";
    return reason;
}

}  // namespace

// ---------------------------------------------------------------- outcomes

const char* outcomeName(RankOutcome o) {
    switch (o) {
        case RankOutcome::Found: return "found";
        case RankOutcome::NotFound: return "not found";
        case RankOutcome::Blocked: return "blocked";
        case RankOutcome::Error: return "error";
    }
    // Reached only for a value outside the listed enumerators.
    return "error";
}

// Reverses outcomeName by trying each name in turn. Unknown text gives nothing, which the readers
// below turn into Error.
std::optional<RankOutcome> rankOutcomeByName(std::string_view name) {
    for (RankOutcome o : {RankOutcome::Found, RankOutcome::NotFound, RankOutcome::Blocked, RankOutcome::Error})
        if (name == outcomeName(o)) return o;
    return std::nullopt;
}

const char* outcomeName(SubmitOutcome o) {
    switch (o) {
        case SubmitOutcome::Submitted: return "submitted";
        case SubmitOutcome::Failed: return "failed";
        case SubmitOutcome::TimedOut: return "timed out";
        case SubmitOutcome::Skipped: return "skipped";
        case SubmitOutcome::Cancelled: return "cancelled";
    }
    // The same fallback for SubmitOutcome; readers turn an unknown name into Failed.
    return "failed";
}

std::optional<SubmitOutcome> submitOutcomeByName(std::string_view name) {
    for (SubmitOutcome o : {SubmitOutcome::Submitted, SubmitOutcome::Failed, SubmitOutcome::TimedOut,
                            SubmitOutcome::Skipped, SubmitOutcome::Cancelled})
        if (name == outcomeName(o)) return o;
    return std::nullopt;
}

// ---------------------------------------------------------------- statements

// A prepared statement of the connection, bound and stepped; reset (and its
// bindings cleared) when it goes out of scope, ready for its next use.
class HistoryDb::Statement {
public:
    Statement(HistoryDb& db, sqlite3_stmt* s) : db_(db), s_(s) {}
    ~Statement() {
        // The reset's own result is ignored here; a failing step has already thrown.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Statement& bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
        check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int i, std::string_view v) {
        check(sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindOptional(int i, const std::optional<std::string>& v) {
        // An empty optional binds NULL, which the queries' "?N IS NULL" tests treat as "any".
        if (v) return bind(i, *v);
        check(sqlite3_bind_null(s_, i));
        return *this;
    }
    Statement& bindTextOrNull(int i, std::string_view v) {
        // An empty string is stored as NULL and reads back as empty through columnText.
        if (!v.empty()) return bind(i, v);
        check(sqlite3_bind_null(s_, i));
        return *this;
    }
    // The next row: true while there is one.
    bool step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // fail always throws, so control never leaves step without a row or the end.
        db_.fail(rc);
    }
    void run() {
        // For statements whose rows are not wanted.
        while (step()) {
        }
    }
    std::int64_t integer(int i) const { return sqlite3_column_int64(s_, i); }
    std::string text(int i) const { return columnText(s_, i); }
    std::string blob(int i) const {
        const void* b = sqlite3_column_blob(s_, i);
        return b ? std::string(static_cast<const char*>(b), static_cast<std::size_t>(sqlite3_column_bytes(s_, i)))
                 : std::string();
    }
    bool isNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) db_.fail(rc);
    }
    HistoryDb& db_;
    sqlite3_stmt* s_;
};

HistoryDb::Statement HistoryDb::statement(const char* sql) {
    // The reference into the cache lets a new preparation be stored in place.
    sqlite3_stmt*& s = prepared_[sql];
    if (!s) {
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
        int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) {
            // The slot is nulled so the next call prepares again instead of using a bad handle.
            s = nullptr;
            fail(rc);
        }
    }
    // All Statements for one SQL text share one handle. Each use is therefore scoped so that it is
    // reset before the same SQL is asked for again, as in the loops of alerts and
    // acceptedLastmods.
    return Statement(*this, s);
}

void HistoryDb::exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}

void HistoryDb::fail(int rc) { fail(reasonOf(db_, rc)); }

// Every error text starts with the file's path.
void HistoryDb::fail(const std::string& reason) { throw HistoryError(path_ + ": " + reason); }

// ---------------------------------------------------------------- open

HistoryDb::HistoryDb(std::string path, int upTo) : path_(std::move(path)) {
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // The reason is read before closing, because the failed open may still return a handle
        // that holds the message.
        std::string reason = reasonOf(db_, rc);
        sqlite3_close(db_);
        db_ = nullptr;
        fail(reason);
    }
    try {
        setUpConnection();
        migrate(upTo);
    } catch (...) {
        // A throwing constructor runs no destructor, so the statements and the connection are
        // released here before rethrowing.
        for (auto& [sql, s] : prepared_) sqlite3_finalize(s);
        prepared_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

HistoryDb::~HistoryDb() {
    for (auto& [sql, s] : prepared_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

void HistoryDb::setUpConnection() {
    // From here on, result codes are extended codes; isBusy and reasonOf mask them down to the
    // primary code.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Foreign keys are a per-connection setting, so they are switched on at every open.
    exec("PRAGMA foreign_keys = ON");
    // Reading the journal mode is the first read of the file: a file that is
    // no database fails here, before anything is written.
    std::string mode;
    {
        Statement s = statement("PRAGMA journal_mode");
        if (s.step()) mode = s.text(0);
    }
    if (mode != "wal") {
        // Kept in the file from now on. Another process may be switching it
        // at the same moment: wait for it as for any write.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) break;
            // Busy is retried every 10 ms until kBusyTimeoutMs has passed; any other error, or
            // running out of time, throws.
            if (!isBusy(rc) || std::chrono::steady_clock::now() >= deadline) fail(rc);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // In WAL mode a commit is safe against a crash of the program without
    // waiting for the disk; only a power loss may take the last ones.
    exec("PRAGMA synchronous = NORMAL");
}

int HistoryDb::schemaVersion() {
    Statement s = statement("PRAGMA user_version");
    // A fresh file reads as version 0, so every migration up to upTo is applied to it.
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

void HistoryDb::migrate(int upTo) {
    const int version = schemaVersion();
    // A file with a higher version than this build knows is refused before any step runs.
    if (version > kHistorySchemaVersion) {
        fail("written by a newer version of Halvex (schema version " + std::to_string(version) + ", this one knows " +
             std::to_string(kHistorySchemaVersion) + ")");
    }
    for (const HistoryMigration& m : historyMigrations()) {
        // The loop expects historyMigrations() in ascending version order. It stops at the first
        // step beyond upTo and skips the steps the file already has. For example, with the file at
        // 2 and upTo 4, steps 3 and 4 run, each in its own transaction.
        if (m.version > upTo) break;
        if (m.version <= version) continue;
        write([&] {
            // Another process may have taken the step meanwhile.
            if (schemaVersion() >= m.version) return;
            exec(m.sql);
            // The version is written in the same transaction as the step, so the file holds both
            // or neither.
            exec(("PRAGMA user_version = " + std::to_string(m.version)).c_str());
        });
    }
}

template <class Body>
void HistoryDb::write(Body&& body) {
    // Inside a batch: part of its transaction.
    if (!sqlite3_get_autocommit(db_)) {
        body();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        // IMMEDIATE takes the write lock at once, so a busy answer comes here, before body has
        // done anything.
        int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            try {
                // On a retry body runs again from the start, so any values it captures come from
                // the last, committed run.
                body();
                rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
                // A failed commit falls through to the rollback and the busy check below.
                if (rc == SQLITE_OK) return;
            } catch (const HistoryError&) {
                // The failed statement's code decides whether the whole transaction is retried.
                rc = sqlite3_extended_errcode(db_);
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
                if (!isBusy(rc) || std::chrono::steady_clock::now() >= deadline) throw;
                continue;
            }
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // The busy handler has waited already; SQLite may also answer busy at
        // once (another connection recovering the log): try again until the
        // time is up.
        if (!isBusy(rc) || std::chrono::steady_clock::now() >= deadline) fail(rc);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---------------------------------------------------------------- recording

void HistoryDb::batch(const std::function<void()>& record) { write(record); }

// Finds the pair or inserts it. It is called only inside write's transaction, where no other
// connection can insert the same pair between the two statements.
std::int64_t HistoryDb::seriesId(const std::string& site, const std::string& phrase) {
    {
        // The block ends the find statement's use before the insert.
        Statement find = statement("SELECT id FROM rank_series WHERE site = ?1 AND phrase = ?2");
        find.bind(1, site).bind(2, phrase);
        if (find.step()) return find.integer(0);
    }
    Statement add = statement("INSERT INTO rank_series (site, phrase) VALUES (?1, ?2)");
    add.bind(1, site).bind(2, phrase).run();
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t HistoryDb::addCheck(const CheckStart& check) {
    std::int64_t id = 0;
    write([&] {
        const std::int64_t series = seriesId(check.site, check.phrase);
        Statement s = statement("INSERT INTO rank_checks (series_id, time, depth) VALUES (?1, ?2, ?3)");
        s.bind(1, series).bind(2, check.time).bind(3, check.depth).run();
        // The check's new row id is what addEngineResult and addAlert later take as checkId.
        id = sqlite3_last_insert_rowid(db_);
    });
    return id;
}

void HistoryDb::addEngineResult(std::int64_t checkId, const EngineResult& r) {
    write([&] {
        // The row carries its check's series, time and depth: it is kept
        // with the other rows of its series, in the order of their checks.
        Statement s = statement(
            "INSERT INTO rank_results (series_id, time, check_id, ord, engine, depth, position, pages, outcome, detail) "
            "SELECT c.series_id, c.time, c.id, "
            "       (SELECT count(*) FROM rank_results o "
            "        WHERE o.series_id = c.series_id AND o.time = c.time AND o.check_id = c.id), "
            "       ?2, c.depth, ?3, ?4, ?5, ?6 "
            "FROM rank_checks c WHERE c.id = ?1");
        // INSERT…SELECT copies the series, time and depth from the check. ord counts that check's
        // rows already stored, so a check's results get 0, 1, 2… in the order they are added.
        s.bind(1, checkId).bind(2, r.engine).bind(3, r.position).bind(4, r.pages).bind(5, outcomeName(r.outcome));
        s.bindTextOrNull(6, r.detail).run();
        // When checkId names no check, the SELECT yields no row and nothing is inserted, which is
        // reported here.
        if (sqlite3_changes(db_) != 1) fail("no check " + std::to_string(checkId) + " to record a result of");
        // Only a blocked or failed result keeps its page, and that page is cut to at most
        // kMaxKeptPage bytes.
        if (!r.page.empty() && (r.outcome == RankOutcome::Blocked || r.outcome == RankOutcome::Error)) {
            Statement p = statement("INSERT INTO rank_pages (check_id, engine, page) VALUES (?1, ?2, ?3)");
            p.bind(1, checkId).bind(2, r.engine);
            p.bindBlob(3, std::string_view(r.page).substr(0, kMaxKeptPage)).run();
        }
    });
}

std::int64_t HistoryDb::addRun(std::int64_t started) {
    std::int64_t id = 0;
    write([&] {
        // The temporary Statement is reset when this full expression ends, before the row id is
        // read.
        statement("INSERT INTO runs (started) VALUES (?1)").bind(1, started).run();
        id = sqlite3_last_insert_rowid(db_);
    });
    return id;
}

void HistoryDb::addSubmission(std::int64_t runId, const Submission& sub) {
    write([&] {
        Statement s = statement(
            "INSERT INTO run_results (run_id, time, site, engine, outcome, detail) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        s.bind(1, runId).bind(2, sub.time).bind(3, sub.site).bind(4, sub.engine).bind(5, outcomeName(sub.outcome));
        // An empty detail is stored as NULL.
        s.bindTextOrNull(6, sub.detail).run();
    });
}

void HistoryDb::endRun(std::int64_t runId, std::int64_t ended, std::string_view ending) {
    write([&] {
        // An unknown runId updates no row and is not reported.
        statement("UPDATE runs SET ended = ?2, ending = ?3 WHERE id = ?1").bind(1, runId).bind(2, ended).bind(3, ending).run();
    });
}

std::int64_t HistoryDb::addAlert(const Alert& a) {
    std::int64_t id = 0;
    write([&] {
        Statement s = statement("INSERT INTO alerts (check_id, time, address, threshold, status) VALUES (?1, ?2, ?3, ?4, ?5)");
        s.bind(1, a.checkId).bind(2, a.time).bind(3, a.address).bind(4, a.threshold).bind(5, a.status).run();
        id = sqlite3_last_insert_rowid(db_);
        // Each change row points at the alert just inserted.
        for (const AlertChange& c : a.changes) {
            Statement ch = statement("INSERT INTO alert_changes (alert_id, engine, old_value, new_value) VALUES (?1, ?2, ?3, ?4)");
            ch.bind(1, id).bind(2, c.engine).bind(3, c.before).bind(4, c.now).run();
        }
    });
    return id;
}

// ---------------------------------------------------------------- queries

std::vector<SeriesKey> HistoryDb::series() {
    std::vector<SeriesKey> r;
    // id breaks ties only if the same site and phrase were ever stored twice.
    Statement s = statement("SELECT site, phrase FROM rank_series ORDER BY site, phrase, id");
    while (s.step()) r.push_back({s.text(0), s.text(1)});
    return r;
}

std::vector<CheckRow> HistoryDb::checks(const CheckFilter& f) {
    std::vector<CheckRow> rows;
    auto read = [&rows](Statement& s) {
        while (s.step()) {
            CheckRow r;
            r.checkId = s.integer(0);
            r.time = s.integer(1);
            r.site = s.text(2);
            r.phrase = s.text(3);
            r.depth = static_cast<int>(s.integer(4));
            r.engine = s.text(5);
            r.position = static_cast<int>(s.integer(6));
            r.pages = static_cast<int>(s.integer(7));
            // An unknown outcome name reads as Error.
            r.outcome = rankOutcomeByName(s.text(8)).value_or(RankOutcome::Error);
            r.detail = s.text(9);
            r.pageKept = s.integer(10) != 0;
            rows.push_back(std::move(r));
        }
    };
    // Only a blocked or failed result may have its page kept.
#define HALVEX_PAGE_KEPT                                                                     \
    "CASE WHEN r.outcome IN ('blocked', 'error') "                                           \
    "THEN EXISTS (SELECT 1 FROM rank_pages p WHERE p.check_id = r.check_id AND p.engine = r.engine) " \
    "ELSE 0 END "
    // With both site and phrase, the query reads one series' rows in stored order. Otherwise a
    // NULL parameter matches any site or phrase, and rows come in time order across all series.
    if (f.site && f.phrase) {
        // One series: one stretch of its rows, in order.
        Statement s = statement(
            "SELECT r.check_id, r.time, ser.site, ser.phrase, r.depth, r.engine, r.position, r.pages, r.outcome, "
            "       r.detail, " HALVEX_PAGE_KEPT
            "FROM rank_series ser JOIN rank_results r ON r.series_id = ser.id "
            "WHERE ser.site = ?1 AND ser.phrase = ?2 AND r.time >= ?3 "
            "ORDER BY r.series_id, r.time, r.check_id, r.ord");
        // Without since, the lowest int64 lets every time through.
        s.bind(1, *f.site).bind(2, *f.phrase).bind(3, f.since.value_or(INT64_MIN));
        read(s);
        return rows;
    }
    Statement s = statement(
        "SELECT r.check_id, r.time, ser.site, ser.phrase, r.depth, r.engine, r.position, r.pages, r.outcome, "
        "       r.detail, " HALVEX_PAGE_KEPT
        "FROM rank_results r JOIN rank_series ser ON ser.id = r.series_id "
        "WHERE (?1 IS NULL OR ser.site = ?1) AND (?2 IS NULL OR ser.phrase = ?2) AND r.time >= ?3 "
        "ORDER BY r.time, r.check_id, r.ord");
#undef HALVEX_PAGE_KEPT
    s.bindOptional(1, f.site).bindOptional(2, f.phrase).bind(3, f.since.value_or(INT64_MIN));
    read(s);
    return rows;
}

std::optional<std::string> HistoryDb::keptPage(std::int64_t checkId, std::string_view engine) {
    Statement s = statement("SELECT page FROM rank_pages WHERE check_id = ?1 AND engine = ?2");
    s.bind(1, checkId).bind(2, engine);
    // Nothing when no page was kept for that check and engine.
    if (!s.step()) return std::nullopt;
    return s.blob(0);
}

PreviousResults HistoryDb::previousResults(std::int64_t checkId, std::string_view engine) {
    PreviousResults prev;
    // The engine's rows of the same series, newest first, from the check
    // before this one on; the first known position ends the walk.
    Statement s = statement(
        "SELECT r.outcome, r.position "
        "FROM rank_checks this "
        "JOIN rank_results r ON r.series_id = this.series_id AND r.time <= this.time "
        "     AND NOT (r.time = this.time AND r.check_id >= this.id) "
        "WHERE this.id = ?1 AND r.engine = ?2 "
        "ORDER BY r.time DESC, r.check_id DESC");
    s.bind(1, checkId).bind(2, engine);
    // Rows are walked newest first: earlier times, and at this check's own time only checks with a
    // smaller id.
    while (s.step()) {
        PreviousResults::State st{rankOutcomeByName(s.text(0)).value_or(RankOutcome::Error),
                                  static_cast<int>(s.integer(1))};
        // last is the newest earlier result of any outcome, and lastKnown is the newest Found or
        // NotFound. For example, with rows blocked, error, found (newest first), last is blocked
        // and lastKnown is found.
        if (!prev.last) prev.last = st;
        if (st.outcome == RankOutcome::Found || st.outcome == RankOutcome::NotFound) {
            prev.lastKnown = st;
            break;
        }
    }
    // An unknown check or engine leaves both unset.
    return prev;
}

std::vector<SubmissionRow> HistoryDb::submissions(const RunFilter& f) {
    std::vector<SubmissionRow> rows;
    Statement s = statement(
        "SELECT run_id, time, site, engine, outcome, detail FROM run_results "
        "WHERE ?1 IS NULL OR instr(lower(site), lower(?1)) > 0 "
        "ORDER BY time, id");
    // The match is a case-insensitive substring test; SQLite's lower() folds only ASCII letters.
    s.bindOptional(1, f.siteContains);
    while (s.step()) {
        SubmissionRow r;
        r.runId = s.integer(0);
        r.time = s.integer(1);
        r.site = s.text(2);
        r.engine = s.text(3);
        // An unknown outcome name reads as Failed.
        r.outcome = submitOutcomeByName(s.text(4)).value_or(SubmitOutcome::Failed);
        r.detail = s.text(5);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<RunRow> HistoryDb::runs() {
    std::vector<RunRow> rows;
    Statement s = statement("SELECT id, started, ended, ending FROM runs ORDER BY started, id");
    while (s.step()) {
        RunRow r;
        r.id = s.integer(0);
        r.started = s.integer(1);
        // ended stays unset while the run has no end recorded.
        if (!s.isNull(2)) r.ended = s.integer(2);
        r.ending = s.text(3);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<Alert> HistoryDb::alerts(const SeriesKey& key) {
    std::vector<Alert> out;
    Statement s = statement(
        "SELECT a.id, a.check_id, a.time, a.address, a.threshold, a.status "
        "FROM alerts a JOIN rank_checks c ON c.id = a.check_id JOIN rank_series ser ON ser.id = c.series_id "
        "WHERE ser.site = ?1 AND ser.phrase = ?2 ORDER BY a.time, a.id");
    s.bind(1, key.site).bind(2, key.phrase);
    // The alert ids are collected separately for the second pass.
    std::vector<std::int64_t> ids;
    while (s.step()) {
        Alert a;
        ids.push_back(s.integer(0));
        a.checkId = s.integer(1);
        a.time = s.integer(2);
        a.address = s.text(3);
        a.threshold = static_cast<int>(s.integer(4));
        a.status = s.text(5);
        out.push_back(std::move(a));
    }
    // Changes are read after the alert query has finished, with one query per alert, in insertion
    // order.
    for (std::size_t i = 0; i < out.size(); ++i) {
        Statement c = statement("SELECT engine, old_value, new_value FROM alert_changes WHERE alert_id = ?1 ORDER BY rowid");
        c.bind(1, ids[i]);
        while (c.step()) out[i].changes.push_back({c.text(0), c.text(1), c.text(2)});
    }
    return out;
}

// ---------------------------------------------------------------- IndexNow

void HistoryDb::addAcceptedBatch(std::string_view endpoint, std::int64_t time, const std::vector<AcceptedUrl>& urls) {
    write([&] {
        Statement b = statement("INSERT INTO indexnow_batches (endpoint, time, urls) VALUES (?1, ?2, ?3)");
        // The batch row records how many addresses were accepted in it.
        b.bind(1, endpoint).bind(2, time).bind(3, static_cast<std::int64_t>(urls.size())).run();
        const std::int64_t batchId = sqlite3_last_insert_rowid(db_);
        for (const AcceptedUrl& u : urls) {
            Statement s = statement(
                "INSERT INTO indexnow_accepted (endpoint, url, lastmod, batch_id) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (endpoint, url) DO UPDATE SET lastmod = excluded.lastmod, batch_id = excluded.batch_id");
            // One row per endpoint and address: an address accepted again takes the new lastmod
            // and batch.
            s.bind(1, endpoint).bind(2, u.url).bind(3, u.lastmod).bind(4, batchId).run();
        }
    });
}

std::vector<std::optional<std::string>> HistoryDb::acceptedLastmods(std::string_view endpoint,
                                                                    const std::vector<std::string_view>& urls) {
    std::vector<std::optional<std::string>> out(urls.size());
    // One read transaction for all of them: one snapshot, and the log is
    // looked at once rather than once per address.
    const bool own = sqlite3_get_autocommit(db_) != 0;
    // Inside a caller's transaction, the reads join it and nothing is begun or ended here.
    if (own) exec("BEGIN");
    try {
        for (std::size_t i = 0; i < urls.size(); ++i) {
            Statement s = statement("SELECT lastmod FROM indexnow_accepted WHERE endpoint = ?1 AND url = ?2");
            s.bind(1, endpoint).bind(2, urls[i]);
            // An address never accepted by this endpoint stays empty in out.
            if (s.step()) out[i] = s.text(0);
        }
    } catch (const HistoryError&) {
        // Only a transaction begun here is rolled back.
        if (own) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (own) exec("COMMIT");
    return out;
}

std::vector<AcceptedBatch> HistoryDb::acceptedBatches() {
    std::vector<AcceptedBatch> out;
    Statement s = statement("SELECT id, endpoint, time, urls FROM indexnow_batches ORDER BY id");
    while (s.step()) out.push_back({s.integer(0), s.text(1), s.integer(2), static_cast<int>(s.integer(3))});
    return out;
}

}  // namespace halvex
