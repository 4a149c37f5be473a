/*
 * Builds the Ranking and Search tabs' controls and gives index-based access to them. The Ranking
 * tab keeps a table of pointers to each built-in engine's check box, lamp and panel, so callers
 * reach a row by engine index. It adds rows for data-file engines as they are needed. The Search
 * tab maps each radio button's position on the tab to an engine.
 */
#include "rank/ranking_tab.h"

namespace halvex {

// rows_ holds the addresses of the tab's own members, so the initializer's order must match
// RankEngineIndex for check(i), lamp(i) and panel(i) to reach the right engine; the ticking loop
// below relies on rows_ being filled here.
RankingTab::RankingTab(Form& form)
    : f(form),
      rows_{{&iscb, &isled, &isdigit}, {&yhcb, &yhled, &yhdigit}, {&avcb, &avled, &avdigit},
            {&aolcb, &aolled, &aoldigit}, {&lycb, &lyled, &lydigit}, {&excb, &exled, &exdigit},
            {&hbcb, &hbled, &hbdigit}, {&wccb, &wcled, &wcdigit}} {
    sitetorankedit.setHint("Enter your website here.");
    depthedit.setItems({"50", "100", "150", "200", "250", "300", "350", "400", "450", "500"});
    depthedit.setText("50");
    // Every engine is checked unless the person unticks it.
    for (int i = 0; i < kRankEngines; ++i) check(i).setChecked(true);
    rankbtn.setHint("Start the ranking process.");
    rankenginesbtn.setHint("The engines of data/rank and their API keys.");
    moreengines.setVisible(false);  // until an engine of data/rank has a row
    schedulebtn.setHint("Check this site every day at a set time.");
    rankmemo.setVisible(false);
    rankmemo.setWordWrap(false);
}

RankingTab::MoreRow::MoreRow(Form& f, int number, const std::string& name)
    : engine(name),
      check(f, "morecb" + std::to_string(number), "Check " + name),
      lamp(f, "moreled" + std::to_string(number)),
      panel(f, "moredigit" + std::to_string(number)) {}

RankingTab::MoreRow& RankingTab::addMoreEngine(const std::string& engine) {
    // The number is taken before the push, so the first row becomes morecb1 and, with two rows
    // present, the next is morecb3; unique pointers keep each row at a fixed address, so the
    // returned reference and the addresses holdsMore compares survive the vector growing.
    more.push_back(std::make_unique<MoreRow>(f, static_cast<int>(more.size()) + 1, engine));
    moreengines.setVisible(true);
    return *more.back();
}

RankingTab::MoreRow* RankingTab::moreRow(std::string_view engine) {
    // Linear search by exact name; if two rows share a name, the earlier one is returned.
    for (auto& r : more)
        if (r->engine == engine) return r.get();
    return nullptr;
}

bool RankingTab::holdsMore(const Control* c) const {
    for (const auto& r : more)
        if (c == &r->check || c == &r->lamp || c == &r->panel) return true;
    return false;
}

SearchTab::SearchTab(Form& form)
    : f(form), radios_{&isradio, &yahooradio, &avradio, &lycosradio, &aolradio, &exciteradio, &hbradio, &wcradio} {
    for (RadioButton* r : radios_) r->setHint("Select a search engine for this lookup.");
    search.setSimple(true);
    search.setSorted(true);
    search.setHint("Select a URL or enter keywords to search for in the search engines.");
}

int SearchTab::radioEngine(int i) {
    // Lycos stands before AOL Net Find here, after it in the rank check.
    static constexpr int kEngines[kRadios] = {kInfoSeek, kYahoo,  kAltaVista, kLycos,
                                              kAolNetFind, kExcite, kHotBot,   kWebCrawler};
    return kEngines[i];
}

int SearchTab::selectedEngine() const {
    // The first checked radio in tab order decides; its position is translated to the engine by
    // radioEngine.
    for (int i = 0; i < kRadios; ++i)
        if (radios_[i]->checked()) return radioEngine(i);
    return -1;
}

}  // namespace halvex
