// A temporary folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace halvex::test {

class TempDir {
public:
    // mkdtemp fills in the XXXXXX of the writable copy in place and makes the folder. The trailing
    // '/' lets file() join names by plain concatenation.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
        path_ += '/';
    }
    ~TempDir() {
        // Errors land in ec, so the destructor never throws. Owner rwx is restored on the top
        // folder alone, so remove_all can list and unlink it even after a test took rights away.
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // The folder, ending with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& rel) const { return path_ + rel; }

    void write(const std::string& rel, const std::string& bytes) const {
        auto p = std::filesystem::path(file(rel));
        std::filesystem::create_directories(p.parent_path());
        // Parent folders are made first, so nested names work, and binary mode keeps CRLF bytes
        // exactly as given.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string.
    std::string read(const std::string& rel) const {
        std::ifstream in(file(rel), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(file(rel)); }

private:
    std::string path_;
};

}  // namespace halvex::test
