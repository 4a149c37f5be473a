// Archives for the update's tests, written with libzip: plain files,
// folders, symbolic links, stored (uncompressed) entries, and names no
// honest archive holds.
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

namespace halvex::test {

// Collects entries in the order they are added and writes them all at once in write(); the adders
// return *this so calls chain.
class ZipMaker {
public:
    ZipMaker& add(std::string name, std::string data, bool stored = false) {
        entries_.push_back({std::move(name), std::move(data), Kind::File, stored});
        return *this;
    }
    ZipMaker& addFolder(std::string name) {
        entries_.push_back({std::move(name), {}, Kind::Folder, false});
        return *this;
    }
    ZipMaker& addLink(std::string name, std::string target) {
        // The link target is the entry's data and is stored uncompressed.
        entries_.push_back({std::move(name), std::move(target), Kind::Link, true});
        return *this;
    }
    // Writes the archive; false when libzip refused.
    bool write(const std::string& path) const {
        int err = 0;
        zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!za) return false;
        for (const Entry& e : entries_) {
            zip_int64_t i;
            if (e.kind == Kind::Folder) {
                i = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            } else {
                // With freep 0 libzip does not take the buffer, which points into entries_ and
                // must stay alive until zip_close, where the data are read.
                zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
                i = src ? zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
                // zip_file_add does not free the source when it fails, so it is freed here.
                if (i < 0 && src) zip_source_free(src);
            }
            if (i < 0) {
                // zip_discard closes without writing, so a refused entry leaves no new archive at
                // path.
                zip_discard(za);
                return false;
            }
            const auto index = static_cast<zip_uint64_t>(i);
            if (e.stored) zip_set_file_compression(za, index, ZIP_CM_STORE, 0);
            if (e.kind == Kind::Link)
                zip_file_set_external_attributes(za, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
        }
        return zip_close(za) == 0;
    }

private:
    enum class Kind { File, Folder, Link };
    struct Entry {
        std::string name;
        std::string data;
        Kind kind;
        bool stored;
    };
    std::vector<Entry> entries_;
};

}  // namespace halvex::test
