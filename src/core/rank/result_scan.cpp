/*
 * Scans a data-file engine's answer for the site's position and a signature of its entries. HTML
 * answers go through FindSiteInPage with the definition's markers. JSON answers are first checked
 * for nesting depth, then parsed, and their RESULTS array is walked item by item. In both paths an
 * FNV-1a hash over the body (HTML) or over each entry's address (JSON) becomes the signature, so a
 * repeated page can be recognised.
 */
#include "rank/result_scan.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "rank/find_site.h"

namespace halvex {

namespace {

// FNV-1a, over the bytes given in turn.
struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void add(std::string_view s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        // The extra byte marks where a piece ends, so "ab" then "c" feeds different bytes than "a"
        // then "bc".
        h = (h ^ 0xff) * 1099511628211ull;  // ends each piece
    }
};

// The deepest nesting of arrays and objects, outside strings; stops counting
// past limit.
int jsonDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string
            // and brackets inside strings are never counted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Returns as soon as the limit is passed, without reading the rest: "[[1]]" with limit
            // 1 returns 2 at the second bracket.
            if (++depth > deepest && (deepest = depth) > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

ResultScan scanJson(const RankDefinition& d, std::string_view body, std::string_view site) {
    ResultScan r;
    // Checked before parsing, so a deeply nested answer never reaches the recursive parser.
    if (jsonDepth(body, kMaxJsonDepth) > kMaxJsonDepth) {
        r.error = "the answer is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return r;
    }
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) {
        r.error = "the answer is no JSON";
        return r;
    }
    const nlohmann::json::json_pointer results(d.resultsPointer);
    if (!doc.contains(results)) return r;  // no results at all
    const nlohmann::json& list = doc.at(results);
    if (!list.is_array()) {
        r.error = "RESULTS " + d.resultsPointer + " is no array in the answer";
        return r;
    }
    // A URLFIELD that starts with "/" is a JSON pointer into each item; otherwise it names a
    // member looked up only in object items.
    const bool pointer = !d.urlField.empty() && d.urlField.front() == '/';
    const nlohmann::json::json_pointer fieldPointer(pointer ? d.urlField : std::string());
    Fnv sig;
    for (const nlohmann::json& item : list) {
        ++r.entries;
        const nlohmann::json* address = nullptr;
        if (pointer) {
            if (item.is_structured() && item.contains(fieldPointer)) address = &item.at(fieldPointer);
        } else if (item.is_object()) {
            auto it = item.find(d.urlField);
            if (it != item.end()) address = &*it;
        }
        // A missing or non-string address still adds an empty piece and still counts as an entry,
        // so positions stay aligned with the array; the third item matching gives found = 3.
        const std::string text = address && address->is_string() ? address->get<std::string>() : std::string();
        sig.add(text);
        if (r.found == 0 && AddressHoldsSite(text, site)) r.found = r.entries;
    }
    r.signature = sig.h;
    return r;
}

}  // namespace

ResultScan scanResultPage(const RankDefinition& d, std::string_view page, std::size_t bodyStart,
                          std::string_view site) {
    // bodyStart is clamped to the page size, so an offset past the end yields an empty body
    // instead of throwing.
    const std::string_view body = page.substr(std::min(bodyStart, page.size()));
    if (d.format == RankDefinition::Format::Json) return scanJson(d, body, site);
    ResultScan r;
    r.found = FindSiteInPage(page, d.entryMarker, d.endMarker, site, r.entries);
    Fnv sig;
    // The HTML signature covers only the body, so the header values before bodyStart do not count
    // toward it.
    sig.add(body);
    r.signature = sig.h;
    return r;
}

}  // namespace halvex
