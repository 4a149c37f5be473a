#include "history/history_schema.h"

namespace halvex {

const std::vector<HistoryMigration>& historyMigrations() {
    static const std::vector<HistoryMigration> steps = {
        // 1: the rank checks. A series is one site (letters in any case) with
        // one phrase. A check of it has one row per engine; the rows are kept
        // in the order of their series and time, so that reading a series
        // reads one stretch of the file, however many other series were
        // checked in between. The page that came back is kept apart, for the
        // results that were blocked or failed. Times are seconds since 1970
        // (UTC).
        {1, R"sql(
CREATE TABLE rank_series (
    id     INTEGER PRIMARY KEY,
    site   TEXT NOT NULL COLLATE NOCASE,
    phrase TEXT NOT NULL,
    UNIQUE (site, phrase)
);
CREATE TABLE rank_checks (
    id        INTEGER PRIMARY KEY,
    series_id INTEGER NOT NULL REFERENCES rank_series (id),
    time      INTEGER NOT NULL,
    depth     INTEGER NOT NULL
);
CREATE TABLE rank_results (
    series_id INTEGER NOT NULL REFERENCES rank_series (id),
    time      INTEGER NOT NULL,
    check_id  INTEGER NOT NULL REFERENCES rank_checks (id),
    ord       INTEGER NOT NULL,
    engine    TEXT NOT NULL,
    depth     INTEGER NOT NULL,
    position  INTEGER NOT NULL CHECK (position >= 0),
    pages     INTEGER NOT NULL,
    outcome   TEXT NOT NULL CHECK (outcome IN ('found', 'not found', 'blocked', 'error')),
    detail    TEXT,
    PRIMARY KEY (series_id, time, check_id, ord)
) WITHOUT ROWID;
CREATE TABLE rank_pages (
    check_id INTEGER NOT NULL REFERENCES rank_checks (id),
    engine   TEXT NOT NULL,
    page     BLOB NOT NULL,
    PRIMARY KEY (check_id, engine)
);
)sql"},
        // 2: the submission runs, each engine's outcome per site as the run
        // listed it; and the rank-change alerts with the changes they named.
        {2, R"sql(
CREATE TABLE runs (
    id      INTEGER PRIMARY KEY,
    started INTEGER NOT NULL,
    ended   INTEGER,
    ending  TEXT
);
CREATE TABLE run_results (
    id      INTEGER PRIMARY KEY,
    run_id  INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
    time    INTEGER NOT NULL,
    site    TEXT NOT NULL,
    engine  TEXT NOT NULL,
    outcome TEXT NOT NULL CHECK (outcome IN ('submitted', 'failed', 'timed out', 'skipped', 'cancelled')),
    detail  TEXT
);
CREATE INDEX run_results_by_run ON run_results (run_id);
CREATE TABLE alerts (
    id        INTEGER PRIMARY KEY,
    check_id  INTEGER NOT NULL REFERENCES rank_checks (id) ON DELETE CASCADE,
    time      INTEGER NOT NULL,
    address   TEXT NOT NULL,
    threshold INTEGER NOT NULL,
    status    TEXT NOT NULL
);
CREATE INDEX alerts_by_check ON alerts (check_id);
CREATE TABLE alert_changes (
    alert_id  INTEGER NOT NULL REFERENCES alerts (id) ON DELETE CASCADE,
    engine    TEXT NOT NULL,
    old_value TEXT NOT NULL,
    new_value TEXT NOT NULL
);
CREATE INDEX alert_changes_by_alert ON alert_changes (alert_id);
)sql"},
        // 3: what the IndexNow endpoints accepted: every accepted batch, and
        // per endpoint and address the lastmod it had when it was last
        // accepted (empty when its sitemap gave none), which "only new and
        // changed" compares with.
        {3, R"sql(
CREATE TABLE indexnow_batches (
    id       INTEGER PRIMARY KEY,
    endpoint TEXT NOT NULL,
    time     INTEGER NOT NULL,
    urls     INTEGER NOT NULL
);
CREATE TABLE indexnow_accepted (
    endpoint TEXT NOT NULL,
    url      TEXT NOT NULL,
    lastmod  TEXT NOT NULL,
    batch_id INTEGER NOT NULL REFERENCES indexnow_batches (id),
    PRIMARY KEY (endpoint, url)
) WITHOUT ROWID;
)sql"},
    };
    return steps;
}

}  // namespace halvex
