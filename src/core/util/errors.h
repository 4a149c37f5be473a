// Errors that end the current action and are shown to the user with their text.
#pragma once

#include <stdexcept>
#include <string>

namespace halvex {

// The base of every error the program shows in a message box as it stands.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be read or written. The message is the one shown.
class FileError : public AppError {
public:
    FileError(const std::string& message, int errnum) : AppError(message), errnum_(errnum) {}
    int errnum() const { return errnum_; }

private:
    int errnum_;
};

}  // namespace halvex
