/*
 * Turns a request target into a ResultRequest and renders the result page that answers it.
 * resultRequestOf strips any absolute-URL prefix and the query with pathPart, then chooses the
 * engine by path. It reads the start index, page size and phrase from query parameters, and each
 * engine has its own parameter names and offsets. resultPage then takes at most pageSize entries
 * from start onwards and wraps them in that engine's HTML layout, or passes the json engine to
 * jsonPage. defaultResults supplies the made-up address lists those pages show.
 */
#include "engine_sim/result_pages.h"

#include <algorithm>
#include <cstdlib>

namespace halvex::sim {

namespace {

std::string_view pathPart(std::string_view target) {
    std::size_t scheme = target.find("://");
    if (!target.starts_with("/") && scheme != std::string_view::npos) {
        std::string_view rest = target.substr(scheme + 3);
        std::size_t slash = rest.find_first_of("/?");
        target = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    return target.substr(0, target.find('?'));
}

// Unlike queryValue, this counts a name with no '=' as present, so "?navig10.x" is found. Items
// are split on '&', and an empty trailing item is still visited.
bool hasParam(std::string_view target, std::string_view name) {
    std::size_t q = target.find('?');
    if (q == std::string_view::npos) return false;
    std::string_view query = target.substr(q + 1);
    for (std::size_t pos = 0; pos <= query.size();) {
        std::size_t amp = query.find('&', pos);
        std::string_view item = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        std::string_view key = item.substr(0, item.find('='));
        if (key == name) return true;
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return false;
}

// Falls back to def for an empty string, trailing non-digits or a value outside ±1000000. That
// keeps later sums such as start + pageSize well within int.
int number(const std::string& s, int def) {
    if (s.empty()) return def;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < -1000000 || v > 1000000) return def;
    return static_cast<int>(v);
}

// A JSON string with its quotes.
std::string jsonString(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    std::string r = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') (r += '\\') += ch;
        else if (c < 0x20) (r += "\\u00") += std::string{kHex[c >> 4], kHex[c & 15]};
        else r += ch;
    }
    return r + "\"";
}

// Any engine not named here, "wc" among them, gets "WebCrawler".
std::string engineTitle(std::string_view engine) {
    if (engine == "html") return "Halvex Test Search";
    if (engine == "is") return "InfoSeek";
    if (engine == "yh") return "Yahoo!";
    if (engine == "av") return "AltaVista";
    if (engine == "aol") return "AOL NetFind";
    if (engine == "ly") return "Lycos Pro";
    if (engine == "ex") return "Excite";
    if (engine == "hb") return "HotBot";
    return "WebCrawler";
}

// One result entry as the engine wrote it; n is the 1-based rank.
std::string entry(std::string_view engine, int n, const std::string& address) {
    // The score falls by one every eight ranks and never goes below 1: rank 1 scores 99, rank 16
    // scores 97 and rank 600 scores 24.
    const std::string i = std::to_string(n);
    const std::string score = std::to_string(std::max(99 - n / 8, 1));
    const std::string title = "Result " + i + " of the search";
    if (engine == "is") return "<b>" + score + "%</b> <a href=\"" + address + "\">" + title + "</a><br>\r\n";
    if (engine == "yh")
        return "<li><A HREF=\"" + address + "\">" + title + "</A> - <b>Regional</b> listing\r\n";
    if (engine == "av")
        return "<dl><dt><b>" + i + ". </b><a href=\"" + address + "\"><b>" + title +
               "</b></a><dd>Found by the simulator.</dl>\r\n";
    if (engine == "aol")
        return "<font face=\"geneva,arial\"><a href=\"" + address + "\">" + title + "</a></font><br>\r\n";
    if (engine == "ly") return "<b>" + i + ")</b> [" + score + "%] <a href=\"" + address + "\">" + title + "</a><br>\r\n";
    if (engine == "ex")
        return "<FONT SIZE=-1><B>" + score + "% </B></FONT><A HREF=\"" + address + "\"><B>" + title +
               "</B></A><BR>\r\n";
    if (engine == "hb")
        return "<B>" + i + ". </B><A HREF=\"" + address + "\"><B>" + title + "</B></A> <font size=-1>" + score +
               "%</font><BR>\r\n";
    if (engine == "html")
        return "<li class=\"result\"><a href=\"" + address + "\">" + title + "</a> <span>" + score + "%</span></li>\r\n";
    // The WebCrawler layout, used for "wc" and for any engine not matched above.
    return "<B>" + score + "% </B><A HREF=\"" + address + "\">" + title + "</A><BR>\r\n";
}

std::string jsonPage(const ResultRequest& req, const std::vector<std::string>& results) {
    const int total = static_cast<int>(results.size());
    // Both bounds are clamped to the list size, so a start past the end gives an empty results
    // array. With start 590, pageSize 20 and 600 results, the entries are indexes 590 to 599.
    const int first = std::min(req.start, total);
    const int last = std::min(req.start + req.pageSize, total);
    std::string page = "{\"type\":\"search\",\"query\":{\"original\":" + jsonString(req.phrase) +
                       "},\"web\":{\"type\":\"search\",\"results\":[";
    for (int i = first; i < last; ++i) {
        // Commas go only between entries, never before the first.
        if (i > first) page += ",";
        page += "\n{\"title\":" + jsonString("Result " + std::to_string(i + 1) + " of the search") +
                ",\"url\":" + jsonString(results[static_cast<std::size_t>(i)]) +
                ",\"description\":\"Found by the simulator.\"}";
    }
    return page + "]}}\n";
}

}  // namespace

std::string queryValue(std::string_view target, std::string_view name) {
    std::size_t q = target.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = target.substr(q + 1);
    for (std::size_t pos = 0; pos <= query.size();) {
        std::size_t amp = query.find('&', pos);
        std::string_view item = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        std::size_t eq = item.find('=');
        // A name without '=' yields no value here. The first matching item wins, and its value is
        // returned without decoding.
        if (eq != std::string_view::npos && item.substr(0, eq) == name) return std::string(item.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return {};
}

// Accepts the eight old engines and the two data engines alike.
bool isResultEngine(std::string_view engine) {
    for (const char* e : kResultEngines)
        if (engine == e) return true;
    for (const char* e : kDataEngines)
        if (engine == e) return true;
    return false;
}

std::optional<ResultRequest> resultRequestOf(std::string_view target) {
    const std::string_view path = pathPart(target);
    ResultRequest r;
    if (path == "/html/search" || path == "/api/v1/web/search") {
        // The two accepted paths differ at their second character: 'a' for /api and 'h' for /html.
        const bool json = path.front() == '/' && path[1] == 'a';
        r.engine = json ? "json" : "html";
        r.phrase = queryValue(target, "q");
        // The size is read from count for json and from n for html, defaults to 20 and 10, and is
        // clamped to 1 through 1000.
        r.pageSize = std::clamp(number(queryValue(target, json ? "count" : "n"), json ? 20 : 10), 1, 1000);
        // The page asked for, in any of the ways of today's engines.
        if (hasParam(target, "first")) r.start = number(queryValue(target, "first"), 1) - 1;
        else if (hasParam(target, "skip")) r.start = number(queryValue(target, "skip"), 0);
        else if (hasParam(target, json ? "offset" : "p")) r.start = number(queryValue(target, json ? "offset" : "p"), 0) * r.pageSize;
        // first takes precedence over skip, and skip over the page number. first=1 gives start 0,
        // p=2 with n=10 gives 20, and first=0 gives -1, which is raised here to 0.
        r.start = std::max(r.start, 0);
        return r;
    }
    if (path == "/Titles") {
        // The fields are engine, start, pageSize and phrase, in that order. InfoSeek's st is
        // 1-based, so st=26 asks for index 25, its second page.
        r = {"is", number(queryValue(target, "st"), 1) - 1, 25, queryValue(target, "qt")};
    } else if (path == "/search") {
        r = {"yh", number(queryValue(target, "b"), 0), 50, queryValue(target, "p")};
    } else if (path == "/cgi-bin/query") {
        // stq holds the previous page's start, so the next page is ten on: stq=10 gives 20. A bare
        // navig10.x gives 10, the second page.
        int start = hasParam(target, "stq") ? number(queryValue(target, "stq"), 0) + 10
                    : hasParam(target, "navig10.x") ? 10
                                                    : 0;
        r = {"av", start, 10, queryValue(target, "q")};
    } else if (path == "/search.gw") {
        // Excite and AOL NetFind share this path and are told apart by "excite_netfind_us"
        // anywhere in the target. start is again the previous page's start, and 50 is added to it.
        const bool netfind = target.find("excite_netfind_us") != std::string_view::npos;
        int start = hasParam(target, "start") ? number(queryValue(target, "start"), 0) + 50 : 0;
        std::string phrase = queryValue(target, "search");
        if (phrase.empty()) phrase = queryValue(target, "s");
        r = {netfind ? "aol" : "ex", start, 50, phrase};
    } else if (path == "/cgi-bin/pursuit") {
        r = {"ly", number(queryValue(target, "first"), 1) - 1, 50, queryValue(target, "query")};
    } else if (path.ends_with("/hResult.html") || path.ends_with("/hResult.html/")) {
        int start = hasParam(target, "base") ? number(queryValue(target, "base"), 0) + 50 : 0;
        r = {"hb", start, 50, queryValue(target, "MT")};
    } else if (path == "/cgi-bin/WebQuery") {
        // The phrase is read from search, or from searchText when search is empty or absent.
        std::string phrase = queryValue(target, "search");
        if (phrase.empty()) phrase = queryValue(target, "searchText");
        r = {"wc", number(queryValue(target, "start"), 0), 50, phrase};
    } else {
        return std::nullopt;
    }
    // No start below 0 reaches resultPage; st=0, for example, would otherwise give -1.
    r.start = std::max(r.start, 0);
    return r;
}

std::vector<std::string> defaultResults(std::string_view engine, int count) {
    std::vector<std::string> r;
    r.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i)
        r.push_back("http://www." + std::string(engine) + "-result-" + std::to_string(i) + ".example/page-" +
                    std::to_string(i) + ".html");
    return r;
}

std::string resultPage(const ResultRequest& req, const std::vector<std::string>& results) {
    if (req.engine == "json") return jsonPage(req, results);
    const std::string title = engineTitle(req.engine);
    const int total = static_cast<int>(results.size());
    // A start beyond the list shows "No more documents." and no entries. Start 50 with pageSize 50
    // over 600 results shows "Documents 51 to 100:".
    const int first = std::min(req.start, total);
    const int last = std::min(req.start + req.pageSize, total);
    std::string page = "<html><head><title>" + title + " Search Results</title></head>\r\n<body bgcolor=\"#FFFFFF\">\r\n";
    page += "<p><font face=\"arial\" size=-1>" + title + " found " + std::to_string(total) + " documents.";
    if (first < last)
        page += " Documents " + std::to_string(first + 1) + " to " + std::to_string(last) + ":";
    else
        page += " No more documents.";
    page += "</font></p>\r\n";
    // Entries get 1-based ranks, so a rank matches the position the page announces.
    for (int i = first; i < last; ++i) page += entry(req.engine, i + 1, results[static_cast<std::size_t>(i)]);
    // The next-page link is always "/next" and appears only while results remain after this page.
    if (last < total) page += "<p><a href=\"/next\">Next page</a></p>\r\n";
    page += "</body></html>\r\n";
    return page;
}

}  // namespace halvex::sim
