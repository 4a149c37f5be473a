// Rank engines defined by data files: data/rank/NAME.hvx, read at start-up,
// checked after the eight built-in engines in rows of their own. NAME (the
// file name without ".hvx") is the engine's name on the tab, in the reports
// and on the command line.
//
//   [Engine]
//   URL=https://host/search?q={phrase}&first={start}   the result page
//   PAGESIZE=10       results on one page
//   MAXDEPTH=100      the check looks no deeper (optional; 500)
//   FORMAT=HTML       or JSON
//   KEY=yes           the engine needs an API key (optional; no)
//   [HTML]
//   ENTRY=...         what stands before each result entry
//   END=...           what ends a result's address
//   [JSON]
//   RESULTS=/web/results   a JSON pointer (RFC 6901) to the array of results
//   URLFIELD=url           the member of each result that holds its address
//   [Headers]
//   X-Token={key}     extra request headers; {key} is the engine's API key
//
// The URL's placeholders: {phrase} (form-encoded), {offset} (0-based index
// of the page's first result), {start} (1-based), {page} (0-based page
// number), {size} (the page size). Any other placeholder, a key placeholder
// outside the headers, or a header with {key} when KEY is not yes makes the
// file damaged: it is skipped with one message naming it. The file follows
// the rules of the other data files (INI), except that lines may also end
// with a bare line feed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvex {

struct RankDefinition {
    enum class Format { Html, Json };

    std::string name;  // the file name without ".hvx"
    std::string url;   // with its placeholders
    int pageSize = 10;
    int maxDepth = kDefaultMaxDepth;
    Format format = Format::Html;
    bool needsKey = false;
    std::string entryMarker;     // HTML
    std::string endMarker;       // HTML
    std::string resultsPointer;  // JSON
    std::string urlField;        // JSON: a member name, or a JSON pointer into each result
    std::vector<std::pair<std::string, std::string>> headers;  // name, value with its {key}

    static constexpr int kDefaultMaxDepth = 500;
    static constexpr int kMaxPageSize = 1000;
};

// The folder of the definitions and their ending.
inline constexpr const char* kRankDefinitionFolder = "data\\rank";
inline constexpr const char* kRankDefinitionExt = ".hvx";

// Reads a definition from the bytes of its file. Throws AppError with the
// problem ("unknown placeholder {q} in URL") when the file is damaged.
RankDefinition parseRankDefinition(std::string name, std::string_view bytes);

struct RankDefinitions {
    std::vector<RankDefinition> engines;  // by name
    std::vector<std::string> problems;    // one message per damaged file, naming it
};

// Every definition in BaseDir's data/rank, by name; a missing folder gives
// none.
RankDefinitions loadRankDefinitions(const std::string& baseDir);

// Whether name may name a data-file engine: not empty, none of the eight
// engines' keys, no comma (the command line lists engines with commas), no
// "=" and no control character.
bool isRankDefinitionName(std::string_view name);

// The address of the page whose first result is offset (0-based), for the
// phrase as the Ranking tab holds it ("+" for blanks).
std::string rankDefinitionAddress(const RankDefinition& d, std::string_view phrase, int offset);

// The extra request header lines ("Name: value"), {key} replaced by key.
std::vector<std::string> rankDefinitionHeaders(const RankDefinition& d, std::string_view key);

}  // namespace halvex
