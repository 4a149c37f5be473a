// Shared by the update's tests: a folder's files and their contents.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace halvex::test {

inline std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every file under dir by its relative path, with its contents ("-> target"
// for a symbolic link, "" for a folder, whose name ends with '/').
inline std::map<std::string, std::string> tree(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).string();
        if (e.is_symlink()) r[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) r[rel + "/"] = "";
        else r[rel] = readWhole(e.path().string());
    }
    return r;
}

}  // namespace halvex::test
