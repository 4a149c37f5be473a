// The eighteen engines whose submission address the program builds itself,
// and the hosts those addresses go to.
//
// The hosts are configuration: data/hosts.hvx, section "Submission", one key
// per engine name (keys compare without regard to case), read when a request
// for one of these engines is built. A missing file, key or empty value gives
// the host compiled in here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace halvex {

inline constexpr int kBuiltInAddresses = 18;
inline constexpr const char* kHostsFile = "data\\hosts.hvx";
inline constexpr const char* kSubmissionHostsSection = "Submission";

struct BuiltInAddress {
    const char* engine;       // the exact engine name
    const char* defaultHost;  // used when data/hosts.hvx names none
};

const std::array<BuiltInAddress, kBuiltInAddresses>& builtInAddresses();

// The row (0-based) whose engine name equals name exactly, or -1.
int builtInAddressRow(std::string_view name);

class SubmissionHosts {
public:
    // The compiled-in hosts.
    SubmissionHosts();
    // The hosts of BaseDir's data/hosts.hvx over the compiled-in ones. Throws
    // FileError when the file exists but cannot be read.
    static SubmissionHosts load(const std::string& baseDir);

    const std::string& host(int row) const { return hosts_[row]; }

private:
    std::array<std::string, kBuiltInAddresses> hosts_;
};

}  // namespace halvex
