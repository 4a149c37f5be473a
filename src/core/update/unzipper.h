// TUnzipper: the program's front end to its unzip library, libhvunzip.so.
//
// Naming an archive (setArchiveName) scans its local headers into the entry
// list. Extract loads the library with dlopen, hands it the UnzipParams
// record (unzip_abi.h) for one extraction into ExtractDir, turns its
// callbacks into OnProgress and OnMessage, and unloads it again. Messages
// of the front end itself ("Unzip library not found", ...) go to the Ui.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "update/unzip_abi.h"
#include "update/zip_scan.h"

namespace halvex {

class Ui;

class Unzipper {
public:
    struct Options {
        bool KeepDirNames = false;
        bool OverwriteExisting = false;
        bool FreshenOnly = false;
        bool UpdateOnly = false;
    };
    // OnProgress's progress types.
    static constexpr int kProgressNewFile = 0;
    static constexpr int kProgressStep = 1;
    static constexpr int kProgressEnd = 2;
    // lastResult() before any extraction has run the library.
    static constexpr int kNotRun = -1;

    explicit Unzipper(Ui& ui);
    ~Unzipper();
    Unzipper(const Unzipper&) = delete;
    Unzipper& operator=(const Unzipper&) = delete;

    // Setting scans the archive: the entry list is rebuilt and OnListUpdate
    // raised. Shows "No valid zip entries found" when no local header begins
    // within the first 60000 bytes; throws ZipScanError for a header that
    // runs past the end of the file, FileError when the file cannot be read.
    const std::string& ArchiveName() const { return archiveName_; }
    void setArchiveName(std::string path);
    const std::vector<ZipEntry>& entries() const { return entries_; }

    // The folder the files are written into; created when it is missing.
    std::string ExtractDir;
    Options ExtractOptions;
    // Wildcard patterns of the files to extract; empty means all. Cleared
    // by every extraction.
    std::vector<std::string> FileSpecs;
    bool Verbose = false;
    bool Trace = false;

    // The library file; by default libhvunzip.so beside the running program
    // (a build tree), else in the install's private library folder.
    std::string LibraryPath;
    static std::string defaultLibraryPath();

    // One extraction of the archive into ExtractDir; returns at once while
    // another extraction is running. The current directory is the same
    // afterwards. An exception thrown by an event handler stops the library
    // and is rethrown here.
    void Extract();
    bool busy() const { return busy_; }
    // Asks the running extraction to stop after the file in hand.
    void cancel() { cancel_ = true; }
    // What UnzipExec returned (kUnzipResult...), or kNotRun when the last
    // extraction did not get to run the library.
    int lastResult() const { return lastResult_; }

    // Whether the library is loaded at this moment (only during an extraction).
    static bool libraryLoaded() { return handle_ != nullptr; }

    std::function<void(int progressType, const std::string& fileName, int fileSize)> OnProgress;
    std::function<void(int errorCode, const std::string& message)> OnMessage;
    std::function<void()> OnListUpdate;

private:
    static int32_t callback(UnzipCallbackRecord* record);
    void run();

    Ui& ui_;
    std::string archiveName_;
    std::vector<ZipEntry> entries_;
    bool busy_ = false;
    bool cancel_ = false;
    int lastResult_ = kNotRun;
    std::exception_ptr pending_;

    // Shared by every instance; null while the library is not loaded.
    static inline void* handle_ = nullptr;
    static inline UnzipExecFn exec_ = nullptr;
};

}  // namespace halvex
