/*
 * Reads the data-file rank engines from their folder, checks each file, and builds the address and
 * header lines for one of an engine's result pages. loadRankDefinitions takes the files with the
 * definition extension in name order and gives each to parseRankDefinition; an AppError from that
 * becomes a problem line, and the other files still load. parseRankDefinition makes line ends
 * uniform, rejects long lines, and collects the sections through scanIniLines. It then reads
 * [Engine], then [HTML] or [JSON], then [Headers]. rankDefinitionAddress and rankDefinitionHeaders
 * can rely on that parsing: every "{" in the URL has a "}" and a known name.
 */
#include "rank/rank_definition.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "fileio/files.h"
#include "ini/ini_lines.h"
#include "rank/rank_engines.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {

// The only names URL may hold in braces; rankDefinitionAddress fills each of them from the page
// size and the offset.
constexpr std::string_view kUrlPlaceholders[] = {"phrase", "offset", "start", "page", "size"};

// The sections of the file, each with its lines, the first of a name only.
struct Sections {
    // Sections are kept in file order. A repeated section is pushed under an empty name, so its
    // lines have a place to go but lines() never returns them for the real name.
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> list;

    const std::vector<std::string_view>* lines(std::string_view name) const {
        for (const auto& s : list)
            if (equalsNoCase(s.first, name)) return &s.second;
        return nullptr;
    }
    // The value of the first line of key, or nothing.
    bool value(std::string_view section, std::string_view key, std::string& out) const {
        const auto* ls = lines(section);
        if (!ls) return false;
        for (std::string_view l : *ls) {
            std::size_t eq = l.find('=');
            if (eq != std::string_view::npos && equalsNoCase(l.substr(0, eq), key)) {
                out = std::string(l.substr(eq + 1));
                return true;
            }
        }
        return false;
    }
};

[[noreturn]] void damaged(const std::string& why) { throw AppError(why); }

// An absent key and an empty value both throw, so every value returned has at least one byte.
std::string required(const Sections& s, const char* section, const char* key) {
    std::string v;
    if (!s.value(section, key, v) || v.empty()) damaged(std::string("no ") + key + " in [" + section + "]");
    return v;
}

int number(const Sections& s, const char* section, const char* key, int def, int lo, int hi) {
    std::string v;
    if (!s.value(section, key, v)) return def;
    long long n;
    if (!parseInteger(v, n) || n < lo || n > hi)
        damaged(std::string(key) + "=" + v + " is no whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi));
    return static_cast<int>(n);
}

// Checks every "{...}" of text against the names allowed there.
void checkPlaceholders(std::string_view text, const char* where, std::initializer_list<std::string_view> allowed) {
    // After each name the search goes on past its "}", so "{a{b}" yields the name "a{b" and is
    // rejected as unknown.
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) damaged(std::string("a \"{\" without \"}\" in ") + where);
        std::string_view name = text.substr(open + 1, close - open - 1);
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            damaged("unknown placeholder {" + std::string(name) + "} in " + where);
        open = close;
    }
}

bool isTokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Each search starts after the inserted text, so a key that itself contains "{key}" is not
// expanded again.
std::string replaceAll(std::string s, std::string_view what, std::string_view with) {
    for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

}  // namespace

// Besides empty names and names with ",", "=" or control bytes, a name already used as a built-in
// engine's key is refused.
bool isRankDefinitionName(std::string_view name) {
    if (name.empty() || rankEngineByKey(name) >= 0) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == ',' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

RankDefinition parseRankDefinition(std::string name, std::string_view bytes) {
    // Lines may end with a bare line feed as well: such a file is read as
    // if its lines ended with CR LF.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Only a line feed not preceded by a CR gets one. For example, "a\nb" becomes "a\r\nb",
        // and "a\r\nb" stays as it is.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
        text += bytes[i];
    }
    // A data-file line keeps 255 bytes: a longer one would be cut silently.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        if (end - start > kMaxLine) damaged("a line is longer than " + std::to_string(kMaxLine) + " bytes");
        start = end + 1;
    }
    Sections s;
    // The section names and lines are views into text, so s is only valid while text lives in this
    // function.
    scanIniLines(
        text,
        [&](std::string_view section) {
            if (!s.lines(section)) s.list.push_back({section, {}});
            else s.list.push_back({"", {}});  // a later section of the same name is not read
        },
        [&](std::string_view line) { s.list.back().second.push_back(line); });

    RankDefinition d;
    d.name = std::move(name);
    d.url = required(s, "Engine", "URL");
    // The scheme check is a case-sensitive prefix test, made before the placeholders are checked.
    if (!(d.url.rfind("http://", 0) == 0 || d.url.rfind("https://", 0) == 0))
        damaged("URL=" + d.url + " is no http:// or https:// address");
    checkPlaceholders(d.url, "URL", {kUrlPlaceholders[0], kUrlPlaceholders[1], kUrlPlaceholders[2],
                                     kUrlPlaceholders[3], kUrlPlaceholders[4]});
    d.pageSize = number(s, "Engine", "PAGESIZE", 0, 1, RankDefinition::kMaxPageSize);
    if (d.pageSize == 0) damaged("no PAGESIZE in [Engine]");
    // The upper bound is the default, so MAXDEPTH can only lower the depth, never raise it.
    d.maxDepth = number(s, "Engine", "MAXDEPTH", RankDefinition::kDefaultMaxDepth, 1, RankDefinition::kDefaultMaxDepth);
    const std::string format = required(s, "Engine", "FORMAT");
    if (equalsNoCase(format, "HTML")) d.format = RankDefinition::Format::Html;
    else if (equalsNoCase(format, "JSON")) d.format = RankDefinition::Format::Json;
    else damaged("FORMAT=" + format + " is neither HTML nor JSON");
    std::string key;
    // A KEY line that is empty or says "no" leaves needsKey false, and so does a missing one.
    if (s.value("Engine", "KEY", key)) {
        if (equalsNoCase(key, "yes")) d.needsKey = true;
        else if (!key.empty() && !equalsNoCase(key, "no")) damaged("KEY=" + key + " is neither yes nor no");
    }

    if (d.format == RankDefinition::Format::Html) {
        d.entryMarker = required(s, "HTML", "ENTRY");
        d.endMarker = required(s, "HTML", "END");
    } else {
        d.resultsPointer = required(s, "JSON", "RESULTS");
        d.urlField = required(s, "JSON", "URLFIELD");
        for (const std::string* p : {&d.resultsPointer, &d.urlField}) {
            // A URLFIELD without a leading "/" is taken as a plain member name and is not parsed
            // as a pointer. front() is safe here because required gave a non-empty value.
            if (p == &d.urlField && p->front() != '/') continue;  // a plain member name
            try {
                // Constructing the pointer throws for a malformed text, such as one not starting
                // with "/" or a "~" not followed by 0 or 1.
                nlohmann::json::json_pointer check(*p);
            } catch (const nlohmann::json::exception&) {
                damaged((p == &d.urlField ? "URLFIELD=" : "RESULTS=") + *p + " is no JSON pointer");
            }
        }
    }

    bool keySent = false;
    if (const auto* lines = s.lines("Headers")) {
        for (std::string_view l : *lines) {
            std::size_t eq = l.find('=');
            std::string_view n = l.substr(0, eq);
            // When there is no "=", substr gave the whole line as n, and the npos test rejects it.
            // Header names must be made of HTTP token characters.
            if (eq == std::string_view::npos || n.empty() || !std::all_of(n.begin(), n.end(), isTokenChar))
                damaged("the header line \"" + std::string(l) + "\" is no Name=value");
            std::string_view v = l.substr(eq + 1);
            checkPlaceholders(v, ("the header " + std::string(n)).c_str(), {"key"});
            if (v.find("{key}") != std::string_view::npos) keySent = true;
            d.headers.emplace_back(n, v);
        }
    }
    if (keySent && !d.needsKey) damaged("a header holds {key} but KEY is not yes");
    if (d.needsKey && !keySent) damaged("KEY=yes but no header holds {key}");
    return d;
}

RankDefinitions loadRankDefinitions(const std::string& baseDir) {
    namespace fs = std::filesystem;
    RankDefinitions r;
    const std::string folder = dataPath(baseDir, kRankDefinitionFolder);
    std::error_code ec;
    // A missing folder is not a problem: the result simply has no engines.
    if (!fs::is_directory(folder, ec)) return r;
    std::vector<std::string> files;
    // An error while listing ends the loop and is reported, but the files found so far are still
    // loaded.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() > 4 && file.ends_with(kRankDefinitionExt)) files.push_back(file);
    }
    if (ec) r.problems.push_back("Cannot read the folder " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string path = folder + "/" + file;
        // The engine's name is the file name without its last four characters.
        std::string name = file.substr(0, file.size() - 4);
        try {
            if (!isRankDefinitionName(name)) damaged("\"" + name + "\" cannot name an engine");
            r.engines.push_back(parseRankDefinition(std::move(name), readFileBytes(path)));
        } catch (const AppError& e) {
            r.problems.push_back("The rank engine " + path + " is damaged and was skipped: " + e.what());
        }
    }
    return r;
}

// With pageSize 10 and offset 20: {offset} gives 20, {start} gives 21, {page} gives 2 and {size}
// gives 10. The offset is zero-based, and page is the whole number of pages before it.
std::string rankDefinitionAddress(const RankDefinition& d, std::string_view phrase, int offset) {
    // The tab holds the phrase with "+" for its blanks.
    std::string words(phrase);
    // Turning "+" back into blanks lets formEncode encode the phrase once. A "+" that was really
    // in the phrase cannot be told apart here.
    std::replace(words.begin(), words.end(), '+', ' ');
    const int size = d.pageSize;
    std::string a;
    a.reserve(d.url.size() + words.size() * 3);
    const std::string_view url = d.url;
    for (std::size_t i = 0; i < url.size();) {
        if (url[i] == '{') {
            // Parsing guaranteed a "}" after every "{" in the URL, so close is never npos here.
            std::size_t close = url.find('}', i);
            std::string_view n = url.substr(i + 1, close - i - 1);
            if (n == "phrase") a += formEncode(words);
            else if (n == "offset") a += std::to_string(offset);
            else if (n == "start") a += std::to_string(offset + 1);
            else if (n == "page") a += std::to_string(offset / size);
            else if (n == "size") a += std::to_string(size);
            i = close + 1;
        } else {
            a += url[i++];
        }
    }
    return a;
}

std::vector<std::string> rankDefinitionHeaders(const RankDefinition& d, std::string_view key) {
    std::vector<std::string> lines;
    // Each pair becomes "Name: value" with every {key} replaced. For example,
    // "Authorization=Bearer {key}" with key k gives "Authorization: Bearer k".
    for (const auto& [n, v] : d.headers) lines.push_back(n + ": " + replaceAll(v, "{key}", key));
    return lines;
}

}  // namespace halvex
