// Reading and writing the program's files.
//
// Every file is written whole to a temporary file beside it and then renamed
// over the old one, so a failed write (full disk, no permission) leaves the
// old file as it was and never half a file. A file the user may not write is
// not replaced either: the write fails as writing it in place would. A kill
// between the two steps can leave a temporary file behind; the next start
// removes it (removeStaleTempFiles). Sequences of writes that several
// processes may run at once take a lock first (fileio/file_lock.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The runtime's texts for a failed file operation: "File not found",
// "File access denied", "Disk full", ... or "I/O error %d".
std::string ioErrorText(int errnum);

// How a failed write is reported.
enum class WriteFailure {
    CannotCreate,  // "Cannot create file %s" with the path
    RuntimeText,   // the runtime's text for the error (ioErrorText)
};

// Writes bytes to path through a temporary file and a rename. Throws
// FileError with the message chosen by how, also when path exists and the
// user may not write it (it is then left as it is). The file keeps the
// permissions it had; a new one gets newFileMode, or when that is -1 the
// usual ones (0666 less the umask).
void writeFileAtomic(const std::string& path, std::string_view bytes,
                     WriteFailure how = WriteFailure::CannotCreate, int newFileMode = -1);

// For tests: called with the path before every writeFileAtomic, so that a
// test can end the process there and see what a kill leaves behind. Empty
// to switch it off.
void setBeforeWriteHook(std::function<void(const std::string& path)> hook);

// Removes the temporary files that writeFileAtomic left in folder when the
// process was killed midway: regular files named "<name>.tmp-" and six
// letters or digits, last changed more than maxAge ago (a younger one may
// belong to a write in progress in another process). Nothing else is
// touched; errors are ignored. Returns how many were removed.
int removeStaleTempFiles(const std::string& folder, std::chrono::seconds maxAge = std::chrono::seconds(60));

// Ignores SIGXFSZ, so that a write beyond the file-size limit (ulimit -f)
// fails with its error, shown like a full disk, instead of killing the
// process. Called where the program starts.
void ignoreFileSizeSignal();

bool fileExists(const std::string& path);
bool dirExists(const std::string& path);

// Creates the directory if it does not exist (its parent must exist).
// Throws FileError with the runtime's text when it cannot.
void ensureDir(const std::string& path);

// Reads a whole file. Throws FileError "Cannot open file %s" when it cannot.
std::string readFileBytes(const std::string& path);

// Plain list files: one entry a line. Reading ends a line at CR, LF or CR LF
// (a last line without an ending counts); writing ends each line with CR LF.
std::vector<std::string> splitLines(std::string_view bytes);
std::vector<std::string> readLines(const std::string& path);
// The lines of a list file, or none when it does not exist.
std::vector<std::string> readLinesIfExists(const std::string& path);
std::string joinLines(const std::vector<std::string>& lines);
// Entries are written single-line: a CR or LF inside one becomes a blank.
void writeLines(const std::string& path, const std::vector<std::string>& lines);

// Joins a base directory (ending with '/') and a relative path written with
// '\' or '/' as separators.
std::string dataPath(const std::string& baseDir, std::string_view relative);

// true when name is usable as one file name inside a folder: not empty, not
// "." or "..", no '/' or '\', no NUL byte.
bool isSafeFileName(std::string_view name);

}  // namespace halvex
