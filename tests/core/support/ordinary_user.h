// Runs part of a test with the rights of an ordinary user, so that file
// permissions count. Under root, the effective ids become those of "nobody"
// (65534) until the object is destroyed, and the test's folder is handed to
// that user first; otherwise nothing changes.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace halvex::test {

class OrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;

    explicit OrdinaryUser(const std::string& folder) {
        if (::geteuid() != 0) return;
        handOver(folder);
        switched_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~OrdinaryUser() {
        if (!switched_) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
    }
    // false when root could not become that user: file permissions do not
    // count then, and a test that needs them skips.
    bool ok() const { return ::geteuid() != 0; }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    static void handOver(const std::string& folder) {
        std::error_code ec;
        if (::chown(folder.c_str(), kNobody, kNobody) != 0) return;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
            if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) return;
    }
    bool switched_ = false;
};

}  // namespace halvex::test
