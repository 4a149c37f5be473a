// Makes a folder the current one for a test's duration (the error log is
// opened by its bare name in the current folder).
#pragma once

#include <unistd.h>

#include <string>

namespace halvex::test {

class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) old_ = buf;
        if (chdir(dir.c_str()) != 0) old_.clear();
    }
    ~ScopedCwd() {
        if (!old_.empty() && chdir(old_.c_str()) != 0) {
        }
    }

private:
    std::string old_;
};

}  // namespace halvex::test
