// The encoded message during one send: an anonymous temporary file, so that
// a long message is not held twice in memory. It has no name on the disk
// and is gone when closed, whatever way the send ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvex {

class TempFileStream {
public:
    // Creates the file in $TMPDIR (or /tmp). Throws EMailError when it cannot.
    TempFileStream();
    ~TempFileStream();
    TempFileStream(const TempFileStream&) = delete;
    TempFileStream& operator=(const TempFileStream&) = delete;

    // Appends bytes (buffered). Throws EMailError when the disk refuses them.
    void write(std::string_view bytes);
    // Writes out what is buffered and goes back to the start for reading.
    void rewind();
    // Reads up to size bytes at the current position: the count, 0 at the end.
    std::size_t read(char* into, std::size_t size);
    std::int64_t size() const { return size_; }

private:
    void writeAll(const char* p, std::size_t size);
    void flushBuffer();
    int fd_ = -1;
    std::string buffer_;
    std::int64_t size_ = 0;
};

}  // namespace halvex
