// Reading and writing the program's files.
//
// Every file is written whole to a temporary file beside it and then renamed
// over the old one, so a failed write (full disk, no permission) leaves the
// old file as it was and never half a file.
#pragma once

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
// FileError with the message chosen by how.
void writeFileAtomic(const std::string& path, std::string_view bytes,
                     WriteFailure how = WriteFailure::CannotCreate);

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
