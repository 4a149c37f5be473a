// The schema of the history database, as the steps that built it.
//
// A database holds the version of its schema in PRAGMA user_version (0 for
// a new, empty file). Opening it runs, in order, every step whose version is
// above the file's, each in a transaction of its own that also sets the new
// version, so that a file of any older version comes up to date and a step
// is never run twice, even by two processes opening the file at once.
//
// To change the schema, add a step at the end with the next version (and
// raise kHistorySchemaVersion to it), and give the migration test
// (tests/core/history/history_db_test.cpp) rows that a file of the version
// before it holds; never change a step that has shipped.
#pragma once

#include <vector>

namespace halvex {

struct HistoryMigration {
    int version;      // the schema's version once the step has run
    const char* sql;  // one or more statements
};

// Every step, oldest first; the last one's version is kHistorySchemaVersion.
const std::vector<HistoryMigration>& historyMigrations();

}  // namespace halvex
