// What the program and its unzip library, libhvunzip.so, hand each other.
//
// The program fills an UnzipParams record and passes it to the library's
// UnzipExec, which unpacks the named archive into the current directory and
// reports through the callback: a new file begins, a step of progress (one
// per kUnzipProgressStep bytes written), the end of the batch, a message.
// The callback answers kUnzipTrue to ask the library to stop. The fields
// are kept in the order the record has always had; the handles, pointers
// and the callback take the platform's pointer size, everything else is
// 32 bits. Plain C types only: the library is built apart from the program
// and loaded at run time with dlopen.
#pragma once

#include <stdint.h>

extern "C" {

struct UnzipCallbackRecord;
typedef int32_t (*UnzipCallback)(UnzipCallbackRecord* record);

// The switches of the record: true is -1, false 0.
enum : int32_t { kUnzipTrue = -1, kUnzipFalse = 0 };

// The record version the program fills and the library understands.
enum : int32_t { kUnzipRecordVersion = 120 };

struct UnzipParams {
    void* windowHandle;       // 0: the library opens no window
    void* caller;             // handed back in every callback
    int32_t version;          // kUnzipRecordVersion
    UnzipCallback callback;
    int32_t trace;            // extra messages about the library's own steps
    int32_t reserved20;       // 0
    int32_t reserved24[4];    // 0 each
    int32_t reserved40;       // -1
    int32_t verbose;          // a message for every file written
    int32_t update;           // write new files and files newer than the ones present
    int32_t freshen;          // write only files newer than the ones present
    int32_t directoryNames;   // kept for the record; files are always written by their base name
    int32_t overwrite;        // replace files of the same name
    int32_t specCount;        // the number of entries of specs
    char* archiveName;        // the archive's path, zero-terminated
    int32_t reserved72;       // 7
    char* specs[];            // specCount wildcard patterns; none means every file
};

// What the callback is told. The record lives only for the call.
enum : int32_t {
    kUnzipActionNewFile = 1,   // text: the entry's name; fileSize: its unpacked size
    kUnzipActionProgress = 2,  // another kUnzipProgressStep bytes of the file are written
    kUnzipActionEnd = 3,       // the batch ends
    kUnzipActionMessage = 4,   // text: a message; errorCode: 0 for information, > 0 for an error
};

enum : int32_t { kUnzipProgressStep = 32768 };

// The error codes of messages, and the results of UnzipExec.
enum : int32_t {
    kUnzipErrArchive = 1,      // the archive cannot be opened or read: nothing is written
    kUnzipErrTooManyFiles = 2, // the archive has more than kUnzipMaxEntries entries: nothing is written
    kUnzipErrUnsafeName = 3,   // the entry's name could lead outside the folder: skipped
    kUnzipErrLink = 4,         // the entry is a symbolic link: skipped
    kUnzipErrTooLarge = 5,     // the entry unpacks to more than kUnzipMaxFileSize bytes: skipped
    kUnzipErrDamaged = 6,      // the entry's data are damaged or encrypted: skipped, the old file stays
    kUnzipErrWrite = 7,        // the file cannot be written: the old file stays
};

enum : int32_t {
    kUnzipResultOk = 0,         // every file asked for was written (or left as the options say)
    kUnzipResultSkipped = 1,    // some entries were refused or failed; the others are written
    kUnzipResultFailed = 2,     // nothing was written (also for a record of another version)
    kUnzipResultCancelled = 3,  // the callback asked to stop
};

// The limits that keep a hostile archive (a zip bomb) from filling the disk.
constexpr int64_t kUnzipMaxFileSize = 64LL * 1024 * 1024;
constexpr int64_t kUnzipMaxEntries = 10000;
constexpr int64_t kUnzipMaxTotalSize = 1024LL * 1024 * 1024;

enum : int32_t { kUnzipTextSize = 1024 };

struct UnzipCallbackRecord {
    int32_t recordSize;       // sizeof(UnzipCallbackRecord)
    void* caller;             // UnzipParams::caller
    int32_t reserved8;
    int32_t reserved12;
    int32_t actionCode;       // kUnzipAction...
    int32_t errorCode;        // messages: kUnzipErr..., or 0
    int32_t fileSize;         // new files: the unpacked size
    char text[kUnzipTextSize];  // zero-terminated
};

typedef int32_t (*UnzipExecFn)(UnzipParams* params);
typedef int32_t (*UnzipVersionFn)(void);

}  // extern "C"
