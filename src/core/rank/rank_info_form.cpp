/*
 * Fills a read-only text box with the Ranking Information text built by text(): a fixed list of
 * lines in which each engine's heading is followed by its paragraph and an empty line. The only
 * part that changes between calls is lycosHost, placed into one paragraph.
 */
#include "rank/rank_info_form.h"

namespace halvex {

RankInfoForm::RankInfoForm(Ui& ui, const std::string& lycosHost)
    : Form(ui, "Trankinf", "Ranking Information", 520, 420) {
    Memo1.setReadOnly(true);
    Memo1.setLines(text(lycosHost));
}

// Returned by value, one string per Memo line, so the constructor can hand it straight to
// setLines; five headings share kDefault as their paragraph, and lycosHost is inserted into its
// line unchanged.
std::vector<std::string> RankInfoForm::text(const std::string& lycosHost) {
    const char* const kDefault = "Halvex performs a default search.";
    return {
        "There are many different methods of searching for websites on the major search engines, and each method will "
        "produce different results.  When it makes sense, Halvex's ranking feature will use the default method.  "
        "However, in some cases, the defualt doesn't provide a fair result due to the type of grouping.  Following is a "
        "list of methods used by Halvex:",
        "",
        "InfoSeek:",
        "Ungrouped Search.  When you do a search on Infoseek, you may see the words 'Grouped by Site'.  This method does "
        "not group by true ranking, so we use ungrouped results.",
        "",
        "Yahoo:",
        "Halvex does a default search with Yahoo.  However, when Yahoo does not find a match, it auto-defaults to an "
        "Alta-Vista Search.  In this case, Halvex will return a ZERO, and whatever your Alta-Vista results are will "
        "also hold true for Yahoo.",
        "",
        "Alta Vista:",
        kDefault,
        "",
        "AOL NetFind:",
        kDefault,
        "",
        "Lycos:",
        "Halvex uses Lycos Pro.  If you are not using Lycos Pro, type in " + lycosHost + ".",
        "",
        "Excite:",
        kDefault,
        "",
        "Hot Bot:",
        kDefault,
        "",
        "Web Crawler:",
        kDefault,
    };
}

}  // namespace halvex
