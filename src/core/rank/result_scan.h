// Reading the result page of a data-file engine: its result entries, and
// where the site stands among them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rank/rank_definition.h"

namespace halvex {

struct ResultScan {
    int entries = 0;  // result entries on the page
    int found = 0;    // 1-based number of the first entry whose address holds the site; 0: none
    // What the page's entries were, to tell the same page asked for again.
    std::uint64_t signature = 0;
    // Why the page could not be read (a JSON answer only); empty when it was.
    std::string error;
};

// The deepest nesting of arrays and objects a JSON answer may have; a
// deeper one is refused before it is parsed.
inline constexpr int kMaxJsonDepth = 256;

// page is the page box's text: the answer's header values, then from
// bodyStart on its body. An HTML page is scanned whole by FindSiteInPage
// with the definition's markers, as the built-in engines' pages are; a JSON
// body is parsed, its RESULTS array taken, and each
// result's URLFIELD compared as FindSiteInPage compares an address. An
// answer without the RESULTS member has no entries; a RESULTS that is no
// array, an answer that is no JSON or nested too deep is an error.
ResultScan scanResultPage(const RankDefinition& d, std::string_view page, std::size_t bodyStart,
                          std::string_view site);

}  // namespace halvex
