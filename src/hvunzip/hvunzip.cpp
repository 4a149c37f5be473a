// libhvunzip.so: the program's unzip library, built over libzip.
//
// UnzipExec unpacks the archive named in the record into the current
// directory. Every file is written by its base name, through a temporary
// file beside it that is renamed into place once the entry has been read
// whole and its checksum matched, so a damaged entry leaves the old file as
// it was. Nothing may land outside the directory: an entry whose name is
// absolute, contains "..", contains a backslash, or has no usable base name,
// and every symbolic link, is skipped with a message. An entry that unpacks
// to more than 64 MiB, an archive of more than 10,000 entries or one that
// unpacks to more than 1 GiB in all is refused with a message (zip bombs);
// the sizes the headers announce are checked first, and the bytes are
// counted again as they arrive, so a header that lies gains nothing.
//
// Progress and messages go to the program's callback; see
// src/core/update/unzip_abi.h. Nothing escapes as a C++ exception.
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "update/unzip_abi.h"

#define HVUNZIP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's version as UnzipVersion reports it: 1.20.
constexpr int32_t kLibraryVersion = 120;

constexpr std::size_t kBufferSize = 64 * 1024;

class Run {
public:
    explicit Run(const UnzipParams& p) : p_(p) {}

    int32_t exec();

private:
    // Tells the callback; false when it asks to stop.
    bool call(int32_t action, int32_t errorCode, int64_t size, std::string_view text);
    bool message(int32_t errorCode, const std::string& text) {
        if (errorCode > 0) failures_ = true;
        return call(kUnzipActionMessage, errorCode, 0, text);
    }
    bool wanted(const std::string& name) const;
    // Whether the options let this entry replace (or create) the file.
    bool mayWrite(const std::string& base, const zip_stat_t& st) const;
    // Writes one entry; false when the callback asked to stop.
    bool extract(zip_t* za, zip_uint64_t index, const std::string& name, const std::string& base,
                 const zip_stat_t& st);

    const UnzipParams& p_;
    bool failures_ = false;
    bool cancelled_ = false;
    int64_t total_ = 0;
    int written_ = 0;
    bool exhausted_ = false;  // the archive's whole size limit is reached
    std::vector<char> buffer_;
};

bool Run::call(int32_t action, int32_t errorCode, int64_t size, std::string_view text) {
    if (!p_.callback) return true;
    UnzipCallbackRecord r{};
    r.recordSize = sizeof r;
    r.caller = p_.caller;
    r.actionCode = action;
    r.errorCode = errorCode;
    r.fileSize = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    std::size_t n = std::min(text.size(), sizeof r.text - 1);
    // A cut text never ends in half a UTF-8 sequence.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(r.text, text.data(), n);
    r.text[n] = '\0';
    if (p_.callback(&r) != kUnzipFalse) cancelled_ = true;
    return !cancelled_;
}

bool Run::wanted(const std::string& name) const {
    if (p_.specCount <= 0) return true;
    std::string base = name.substr(name.rfind('/') + 1);
    for (int32_t i = 0; i < p_.specCount; ++i) {
        const char* spec = p_.specs[i];
        if (!spec) continue;
        if (fnmatch(spec, name.c_str(), 0) == 0 || fnmatch(spec, base.c_str(), 0) == 0) return true;
    }
    return false;
}

// Why a path could lead outside the directory, or empty when it cannot.
std::string unsafePath(const std::string& name) {
    if (name.empty() || name[0] == '/') return "its name is an absolute path";
    if (name.find("..") != std::string::npos) return "its name contains \"..\"";
    if (name.find('\\') != std::string::npos) return "its name contains a backslash";
    return {};
}

bool isSymlink(zip_t* za, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

bool Run::mayWrite(const std::string& base, const zip_stat_t& st) const {
    if (p_.overwrite && !p_.update && !p_.freshen) return true;
    struct stat present;
    bool exists = ::lstat(base.c_str(), &present) == 0;
    bool newer = !exists || !(st.valid & ZIP_STAT_MTIME) || st.mtime > present.st_mtime;
    if (p_.update) return !exists || newer;
    if (p_.freshen) return exists && newer;
    return !exists || p_.overwrite;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A temporary file in the current directory, removed unless it was renamed
// into place. It is created with the mode a new file gets (0666 less the
// umask), under a name of this process that no other file has.
class TempFile {
public:
    TempFile() {
        static unsigned counter = 0;
        static const std::string prefix = ".hvunzip-" + std::to_string(getpid()) + "-";
        for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
            name_ = prefix + std::to_string(++counter);
            fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        created_ = fd_ >= 0;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_ && !placed_) ::unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    int fd() const { return fd_; }
    // Closes the file and renames it to name; false with errno set when that failed.
    bool place(const std::string& name) {
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0 || ::rename(name_.c_str(), name.c_str()) != 0) return false;
        placed_ = true;
        return true;
    }

private:
    std::string name_;
    int fd_ = -1;
    bool created_ = false;
    bool placed_ = false;
};

struct EntryReader {
    zip_file_t* zf;
    ~EntryReader() {
        if (zf) zip_fclose(zf);
    }
};

bool Run::extract(zip_t* za, zip_uint64_t index, const std::string& name, const std::string& base,
                  const zip_stat_t& st) {
    const int64_t announced = (st.valid & ZIP_STAT_SIZE) ? static_cast<int64_t>(st.size) : 0;
    if (!call(kUnzipActionNewFile, 0, announced, name)) return false;
    if (p_.verbose && !message(0, "Extracting " + name)) return false;

    EntryReader in{zip_fopen_index(za, index, 0)};
    if (!in.zf) return message(kUnzipErrDamaged, "Skipped " + name + ": " + zip_strerror(za));
    TempFile out;
    if (out.fd() < 0) return message(kUnzipErrWrite, "Cannot write " + base + ": " + std::strerror(errno));

    int64_t written = 0;
    int64_t nextStep = kUnzipProgressStep;
    for (;;) {
        zip_int64_t n = zip_fread(in.zf, buffer_.data(), buffer_.size());
        if (n < 0) return message(kUnzipErrDamaged, "Skipped " + name + ": " + zip_file_strerror(in.zf));
        if (n == 0) break;
        written += n;
        total_ += n;
        if (written > kUnzipMaxFileSize)
            return message(kUnzipErrTooLarge, "Skipped " + name + ": it unpacks to more than " +
                                                  std::to_string(kUnzipMaxFileSize) + " bytes");
        if (total_ > kUnzipMaxTotalSize) {
            exhausted_ = true;
            return message(kUnzipErrTooLarge, "Stopped at " + name + ": the archive unpacks to more than " +
                                                  std::to_string(kUnzipMaxTotalSize) + " bytes");
        }
        if (!writeAll(out.fd(), buffer_.data(), static_cast<std::size_t>(n)))
            return message(kUnzipErrWrite, "Cannot write " + base + ": " + std::strerror(errno));
        for (; written >= nextStep; nextStep += kUnzipProgressStep)
            if (!call(kUnzipActionProgress, 0, 0, "")) return false;
    }
    if (st.valid & ZIP_STAT_MTIME) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
        futimens(out.fd(), times);
    }
    if (!out.place(base)) return message(kUnzipErrWrite, "Cannot write " + base + ": " + std::strerror(errno));
    ++written_;
    return true;
}

struct Archive {
    zip_t* za;
    ~Archive() {
        if (za) zip_discard(za);
    }
};

int32_t Run::exec() {
    const std::string archive = p_.archiveName ? p_.archiveName : "";
    int error = 0;
    Archive a{zip_open(archive.c_str(), ZIP_RDONLY, &error)};
    if (!a.za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        message(kUnzipErrArchive, "Cannot open zip archive " + archive + ": " + why);
        call(kUnzipActionEnd, 0, 0, "");
        return kUnzipResultFailed;
    }
    const zip_int64_t count = zip_get_num_entries(a.za, 0);
    if (count > kUnzipMaxEntries) {
        message(kUnzipErrTooManyFiles, "Refused " + archive + ": it holds " + std::to_string(count) +
                                           " entries, more than " + std::to_string(kUnzipMaxEntries));
        call(kUnzipActionEnd, 0, 0, "");
        return kUnzipResultFailed;
    }
    if (p_.trace) message(0, "Opened " + archive + ": " + std::to_string(count) + " entries");
    buffer_.resize(kBufferSize);

    for (zip_int64_t i = 0; i < count && !cancelled_ && !exhausted_; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a.za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            message(kUnzipErrDamaged, "Skipped entry " + std::to_string(i + 1) + ": " + zip_strerror(a.za));
            continue;
        }
        const std::string name = st.name;
        if (!wanted(name)) continue;
        const bool folder = !name.empty() && name.back() == '/';
        if (std::string why = unsafePath(folder ? name.substr(0, name.size() - 1) : name); !why.empty()) {
            message(kUnzipErrUnsafeName, "Skipped " + name + ": " + why);
            continue;
        }
        if (folder) {
            // Files are written by their base names: a folder is not needed.
            message(0, "Skipped folder " + name);
            continue;
        }
        const std::string base = name.substr(name.rfind('/') + 1);
        if (base.empty() || base == "." || base == "..") {
            message(kUnzipErrUnsafeName, "Skipped " + name + ": it names no file");
            continue;
        }
        if (isSymlink(a.za, index)) {
            message(kUnzipErrLink, "Skipped " + name + ": it is a symbolic link");
            continue;
        }
        if ((st.valid & ZIP_STAT_SIZE) && st.size > static_cast<zip_uint64_t>(kUnzipMaxFileSize)) {
            message(kUnzipErrTooLarge,
                    "Skipped " + name + ": it unpacks to more than " + std::to_string(kUnzipMaxFileSize) + " bytes");
            continue;
        }
        if (!mayWrite(base, st)) {
            if (p_.verbose) message(0, "Kept " + base);
            continue;
        }
        extract(a.za, index, name, base, st);
    }
    if (cancelled_) return kUnzipResultCancelled;
    if (p_.trace) message(0, std::to_string(written_) + " files written");
    call(kUnzipActionEnd, 0, 0, "");
    if (cancelled_) return kUnzipResultCancelled;
    return failures_ ? kUnzipResultSkipped : kUnzipResultOk;
}

}  // namespace

HVUNZIP_EXPORT int32_t UnzipExec(UnzipParams* params) {
    if (!params || params->version != kUnzipRecordVersion || params->specCount < 0) return kUnzipResultFailed;
    try {
        Run run(*params);
        return run.exec();
    } catch (...) {
        // Out of memory and the like: reported as an archive that could not
        // be read; the temporary file of the entry in hand is gone with it.
        if (params->callback) {
            UnzipCallbackRecord r{};
            r.recordSize = sizeof r;
            r.caller = params->caller;
            r.actionCode = kUnzipActionMessage;
            r.errorCode = kUnzipErrArchive;
            std::snprintf(r.text, sizeof r.text, "Cannot unpack the archive: out of memory");
            params->callback(&r);
        }
        return kUnzipResultFailed;
    }
}

HVUNZIP_EXPORT int32_t UnzipVersion(void) { return kLibraryVersion; }
