// The eight search engines of the rank check and of the lookup: their short
// keys, page sizes, captions and markers, the addresses of their result
// pages and of a lookup, and the hosts those addresses go to.
//
// The hosts are configuration: data/hosts.hvx, section "Rank" for the result
// pages and section "Lookup" for the browser, one key per engine ("is",
// "yh", "av", "aol", "ly", "ex", "hb", "wc"), each value a host or
// host:port, which the addresses reach over http; a value written
// "https://host[:port]" makes them https. A missing file, key or empty value
// gives the host compiled in.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace halvex {

inline constexpr int kRankEngines = 8;

// The engines in the order the rank check takes them and the reports list them.
enum RankEngineIndex { kInfoSeek, kYahoo, kAltaVista, kAolNetFind, kLycos, kExcite, kHotBot, kWebCrawler };

struct RankEngineInfo {
    const char* key;            // "is": the key in data/hosts.hvx and on the command line
    int pageSize;               // results on one result page
    bool firstPageForm;         // the first page has an address form of its own
    const char* checking;       // caption while a page is fetched, before "from to"
    const char* checkingLater;  // the same for pages after the first
    const char* checked;        // caption when the engine's check is over
    const char* entryMarker;    // what stands before each result entry
    const char* endMarker;      // what ends a result's address
    const char* rankHost;       // compiled-in host of the result pages
    const char* lookupHost;     // compiled-in host of the lookup
};

const std::array<RankEngineInfo, kRankEngines>& rankEngines();

// The engine with this key ("is", ...), or -1.
int rankEngineByKey(std::string_view key);

// HotBot's fixed path token, sent unchanged in front of its result pages.
inline constexpr const char* kHotBotToken = "QX72PmRa9C3F0B1D7A6E25C84F0D93B7E1A6C52D";

// How an address to host begins: "http://" and the host, or the host entry
// itself when it is written with "https://" or "http://" (a "/" at its end
// left out).
std::string hostAddress(std::string_view host);

// The address of the result page that starts at offset (0-based), for the
// phrase as it is sent (blanks already "+"). firstPage selects the first-page
// form of the engines that have one.
std::string rankPageAddress(int engine, std::string_view host, std::string_view phrase, int offset, bool firstPage);

// The address the lookup opens for the text, exactly as typed.
std::string lookupAddress(int engine, std::string_view host, std::string_view text);

// The file of engine hosts, which also holds the submission hosts.
inline constexpr const char* kEngineHostsFile = "data\\hosts.hvx";
inline constexpr const char* kRankHostsSection = "Rank";
inline constexpr const char* kLookupHostsSection = "Lookup";

struct RankHosts {
    std::array<std::string, kRankEngines> rank;
    std::array<std::string, kRankEngines> lookup;

    // The compiled-in hosts.
    RankHosts();
    // The hosts of BaseDir's data/hosts.hvx over the compiled-in ones.
    // Throws FileError when the file exists but cannot be read.
    static RankHosts load(const std::string& baseDir);
};

}  // namespace halvex
