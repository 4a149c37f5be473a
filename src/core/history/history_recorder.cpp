/*
 * Implements the session's history file and the recordings that write through it. HistoryFile
 * keeps one open HistoryDb and reopens it when the path names a different file. HistoryRecording
 * wraps each write so that its first HistoryError closes the file and stops further writes.
 * CheckRecorder and RunRecorder turn the events of a check or run into those writes.
 */
#include "history/history_recorder.h"

#include <sys/stat.h>

#include <ctime>

namespace halvex {

std::int64_t historyNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// ---------------------------------------------------------------- the file

HistoryDb& HistoryFile::db() {
    struct stat st{};
    const bool there = ::stat(path_.c_str(), &st) == 0;
    // A file put in its place (a backup brought back, a fresh start) is
    // the history from now on.
    if (db_ && (!there || st.st_dev != device_ || st.st_ino != inode_)) db_.reset();
    if (!db_) {
        db_ = std::make_unique<HistoryDb>(path_);
        // The file's identity is read after opening, since HistoryDb may have just created it. If
        // stat fails, the old device and inode stay.
        if (::stat(path_.c_str(), &st) == 0) {
            device_ = st.st_dev;
            inode_ = st.st_ino;
        }
    }
    return *db_;
}

void HistoryFile::close() { db_.reset(); }

// ---------------------------------------------------------------- recording

void HistoryRecording::begin(HistoryFile& file) {
    file_ = &file;
    failed_ = false;
    wrote_ = false;
    problem_.clear();
    db();  // opened now: a file that cannot be opened ends the recording here
}

HistoryDb* HistoryRecording::db() {
    if (!file_ || failed_) return nullptr;
    try {
        return &file_->db();
    } catch (const HistoryError& e) {
        stop(e.what());
        return nullptr;
    }
}

void HistoryRecording::stop(const std::string& reason) {
    failed_ = true;
    if (file_) file_->close();
    // Only the first reason is kept, so the message names what ended the recording.
    if (problem_.empty()) problem_ = reason;
}

std::string HistoryRecording::finish() {
    const bool begun = file_ != nullptr;
    file_ = nullptr;
    failed_ = false;
    // wrote_ chooses between "recorded only in part" and "not recorded".
    if (!begun || problem_.empty()) return {};
    std::string message = "This " + what_ + (wrote_ ? " was recorded only in part" : " was not recorded") +
                          " in the history: " + problem_;
    problem_.clear();
    return message;
}

// ---------------------------------------------------------------- a check

void CheckRecorder::started(HistoryFile& file, const CheckStart& check) {
    check_ = check;
    checkId_ = 0;
    results_.clear();
    recording_.begin(file);
    recording_.write([&](HistoryDb& db) { checkId_ = db.addCheck(check_); });
}

void CheckRecorder::engineChecked(const EngineResult& result) {
    results_.push_back(result);
    // Without a check id the check row was never written, so the result is kept in memory only.
    if (!checkId_) return;
    recording_.write([&](HistoryDb& db) { db.addEngineResult(checkId_, result); });
}

// ---------------------------------------------------------------- a run

void RunRecorder::started(HistoryFile& file) {
    runId_ = 0;
    recording_.begin(file);
    recording_.write([&](HistoryDb& db) { runId_ = db.addRun(historyNow()); });
}

void RunRecorder::listed(Submission s) {
    // Without a run id the run row was never written, so nothing about its submissions is
    // recorded.
    if (!runId_) return;
    s.time = historyNow();
    recording_.write([&](HistoryDb& db) { db.addSubmission(runId_, s); });
}

std::string RunRecorder::ended(const std::string& ending) {
    if (runId_) recording_.write([&](HistoryDb& db) { db.endRun(runId_, historyNow(), ending); });
    // Clearing runId_ makes later listed calls do nothing until the next start.
    runId_ = 0;
    return recording_.finish();
}

}  // namespace halvex
