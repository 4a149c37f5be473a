/*
 * Looks up each engine key's index with rankEngineByKey to find its label, orders keys with the
 * eight known engines first, and matches catalogue names to rank engines by comparing labels
 * without regard to case.
 */
#include "history/history_engines.h"

#include "rank/rank_engines.h"
#include "util/text.h"

namespace halvex {

namespace {

// In the order of RankEngineIndex; the catalogue names these engines the same.
constexpr const char* kLabels[kRankEngines] = {"InfoSeek", "Yahoo", "Alta Vista", "AOL NetFind",
                                               "Lycos",    "Excite", "HotBot",    "WebCrawler"};

}  // namespace

std::string rankEngineLabel(std::string_view key) {
    const int e = rankEngineByKey(key);
    return e >= 0 ? kLabels[e] : std::string(key);
}

bool rankEngineBefore(std::string_view a, std::string_view b) {
    int ea = rankEngineByKey(a), eb = rankEngineByKey(b);
    // Unknown keys get index kRankEngines, so they sort after all eight and then among themselves
    // by key.
    if (ea < 0) ea = kRankEngines;
    if (eb < 0) eb = kRankEngines;
    if (ea != eb) return ea < eb;
    return a < b;
}

bool submittedTo(std::string_view catalogueName, std::string_view key) {
    return equalsNoCase(catalogueName, rankEngineLabel(key));
}

}  // namespace halvex
