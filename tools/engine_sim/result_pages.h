// Result pages of the eight search engines a rank check asks: which engine a
// request is for, which results it asks for, and the page that shows them,
// each engine with the entry layout (and so the markers) and the paging of
// its own.
//
//   engine       path                     results a page   first result asked for
//   is InfoSeek  /Titles                  25               st (1-based)
//   yh Yahoo     /search                  50               b
//   av AltaVista /cgi-bin/query           10               0; 10 with navig10.x; stq + 10
//   aol NetFind  /search.gw (netfind)     50               0; start + 50
//   ly Lycos     /cgi-bin/pursuit         50               first (1-based)
//   ex Excite    /search.gw               50               0; start + 50
//   hb HotBot    /TOKEN/hResult.html      50               0; base + 50
//   wc WebCrawler /cgi-bin/WebQuery       50               start
//
// Two engines of today's kind, for the rank engines of data files:
//
//   engine  path                 results a page      first result asked for
//   html    /html/search         n (default 10)      first (1-based), skip (0-based) or p (page number)
//   json    /api/v1/web/search   count (default 20)  offset (page number), skip or first
//
// The html engine's entries are "<li class="result"><a href="ADDRESS">";
// the json engine answers {"web":{"results":[{"url":...},...]}} and only to
// a request carrying its API key in the X-Subscription-Token header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex::sim {

inline constexpr const char* kResultEngines[] = {"is", "yh", "av", "aol", "ly", "ex", "hb", "wc"};
inline constexpr int kDefaultResults = 600;
inline constexpr const char* kDataEngines[] = {"html", "json"};
inline constexpr const char* kDefaultApiKey = "halvex-demo-key";
inline constexpr const char* kApiKeyHeader = "X-Subscription-Token";

// Whether the engine is one the simulator plays ("is", ..., "html", "json").
bool isResultEngine(std::string_view engine);

struct ResultRequest {
    std::string engine;  // "is", ...
    int start = 0;       // 0-based index of the first result asked for
    int pageSize = 0;
    std::string phrase;  // as sent ("+" for blanks)
};

// The result-page request a target makes, if it is one.
std::optional<ResultRequest> resultRequestOf(std::string_view target);

// Made-up result addresses of an engine: "http://www.ENGINE-result-N.example/page-N.html".
std::vector<std::string> defaultResults(std::string_view engine, int count = kDefaultResults);

// The page showing results[start] onwards (at most pageSize of them); for
// the json engine the JSON answer.
std::string resultPage(const ResultRequest& req, const std::vector<std::string>& results);

// The value of a query parameter of a target ("" when absent).
std::string queryValue(std::string_view target, std::string_view name);

}  // namespace halvex::sim
