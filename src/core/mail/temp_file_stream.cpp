/*
 * Keeps the encoded message in an unnamed temporary file during a send. write fills a 64 KiB
 * buffer that flushBuffer empties through writeAll. rewind flushes and seeks to the start, after
 * which read returns the file's bytes. size_ counts every byte written, whether buffered or
 * already on disk.
 */
#include "mail/temp_file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "fileio/files.h"
#include "mail/mail_errors.h"

namespace halvex {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;

[[noreturn]] void fail(const char* what, int err) {
    throw EMailError(std::string(what) + ": " + ioErrorText(err));
}
}  // namespace

TempFileStream::TempFileStream() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // A file system without anonymous files: a named one, unlinked at once.
        std::string name = dir + "/halvex-mail-XXXXXX";
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) fail("Cannot create a temporary file for the message", errno);
        ::unlink(name.c_str());
    }
    buffer_.reserve(kBufferSize);
}

TempFileStream::~TempFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

void TempFileStream::writeAll(const char* p, std::size_t left) {
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write that reports zero bytes is treated as a full disk.
        if (n <= 0) fail("Cannot write the temporary file of the message", n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TempFileStream::flushBuffer() {
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TempFileStream::write(std::string_view bytes) {
    size_ += static_cast<std::int64_t>(bytes.size());
    // Example: with 60000 bytes buffered, 10000 more exceed 65536, so the buffer is flushed and
    // the new bytes are buffered anew. A single piece over 65536 goes straight to the file after
    // the flush, which keeps the bytes in order.
    if (buffer_.size() + bytes.size() > kBufferSize) {
        flushBuffer();
        if (bytes.size() > kBufferSize) {
            writeAll(bytes.data(), bytes.size());
            return;
        }
    }
    buffer_.append(bytes);
}

void TempFileStream::rewind() {
    // Without this flush, the last buffered bytes would be missing from what read returns.
    flushBuffer();
    if (::lseek(fd_, 0, SEEK_SET) != 0) fail("Cannot read the temporary file of the message", errno);
}

std::size_t TempFileStream::read(char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd_, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("Cannot read the temporary file of the message", errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}  // namespace halvex
