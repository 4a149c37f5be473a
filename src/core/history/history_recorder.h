// Recording a rank check or a submission run into the history as it
// happens, without the history ever stopping, delaying or changing what it
// records.
//
// A program keeps its history file open for its session (HistoryFile), so a
// check costs its few short transactions and nothing more; the file is
// opened when first needed, and opened anew when it has been replaced or
// after a failure. The first failure of a recording (a damaged file, a
// read-only one, a lock held past the time-out, a full disk) ends that
// recording: nothing more is written, nothing is waited for again, and the
// check or run goes on as it would without a history. When it ends, the
// recording gives the one message that names the file and the reason; the
// caller shows it once the check's or run's own result is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/history_db.h"

namespace halvex {

// Seconds since 1970 now.
std::int64_t historyNow();

// The history file of a session, open while it works.
class HistoryFile {
public:
    explicit HistoryFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    // The database, opened when it is not open or the file at the path is
    // no longer the one that is open. Throws HistoryError.
    HistoryDb& db();
    // Closes it (after a failure, so that the next use tries anew).
    void close();

private:
    std::string path_;
    std::unique_ptr<HistoryDb> db_;
    unsigned long long device_ = 0, inode_ = 0;
};

class HistoryRecording {
public:
    // what: "rank check" or "submission run", for the message.
    explicit HistoryRecording(std::string what) : what_(std::move(what)) {}

    // Starts recording into the file; a failure to open it ends the
    // recording at once.
    void begin(HistoryFile& file);
    // Runs write(db) unless the recording has ended; a HistoryError ends it.
    template <class Write>
    void write(Write&& write) {
        if (!file_ || failed_) return;
        try {
            write(file_->db());
            wrote_ = true;
        } catch (const HistoryError& e) {
            stop(e.what());
        }
    }
    // The database while the recording works; null once it has failed.
    HistoryDb* db();
    bool active() const { return file_ != nullptr; }
    // Ends the recording. Returns the message to show: empty when the
    // history holds everything, else what was lost and why.
    std::string finish();

private:
    void stop(const std::string& reason);
    std::string what_;
    // The file is asked for its database at every write: a check and a run
    // may record at once, and a failure of one closes the file for both.
    HistoryFile* file_ = nullptr;
    bool failed_ = false;
    bool wrote_ = false;
    std::string problem_;
};

// A rank check: the check, then each engine's result as it is known.
class CheckRecorder {
public:
    void started(HistoryFile& file, const CheckStart& check);
    void engineChecked(const EngineResult& result);
    // The check as recorded so far.
    const CheckStart& check() const { return check_; }
    std::int64_t checkId() const { return checkId_; }
    const std::vector<EngineResult>& results() const { return results_; }
    // The database, while the check's history is whole.
    HistoryDb* db() { return checkId_ ? recording_.db() : nullptr; }
    bool active() const { return recording_.active(); }
    std::string finish() { return recording_.finish(); }

private:
    HistoryRecording recording_{"rank check"};
    CheckStart check_;
    std::int64_t checkId_ = 0;
    std::vector<EngineResult> results_;
};

// A submission run: the run, each engine's outcome per site as the run
// lists it, and how the run ended.
class RunRecorder {
public:
    void started(HistoryFile& file);
    void listed(Submission s);
    // "complete", "cancelled" or "ended early". Returns the message to show.
    std::string ended(const std::string& ending);
    bool active() const { return recording_.active(); }

private:
    HistoryRecording recording_{"submission run"};
    std::int64_t runId_ = 0;
};

}  // namespace halvex
