// The controls of the main window's Ranking and Search tabs.
//
// Ranking: the site, phrase and depth of a rank check, one row per engine
// (check box whose caption is the engine's status line, lamp, position
// panel), the hidden page box and the buttons. Search: the engine of a
// lookup and the text to look up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "rank/rank_engines.h"

namespace halvex {

struct RankingTab {
    explicit RankingTab(Form& f);
    Form& f;
    Label sitetoranklabel{f, "sitetoranklabel", "Web Site to Rank (Do not enter the http://):"};
    ComboBox sitetorankedit{f, "sitetorankedit"};
    Label keyphraselabel{f, "keyphraselabel", "Enter phrases and/or keywords (As you would in a search Engine):"};
    Edit keyphraseedit{f, "keyphraseedit"};
    Label depthlabel{f, "depthlabel", "Search Depth:"};
    ComboBox depthedit{f, "depthedit"};
    Label resultslabel{f, "resultslabel", "Results"};
    // The engines, in the order they are checked.
    CheckBox iscb{f, "iscb", "Check Infoseek"};
    Lamp isled{f, "isled"};
    LedPanel isdigit{f, "isdigit"};
    CheckBox yhcb{f, "yhcb", "Check Yahoo"};
    Lamp yhled{f, "yhled"};
    LedPanel yhdigit{f, "yhdigit"};
    CheckBox avcb{f, "avcb", "Check Alta Vista"};
    Lamp avled{f, "avled"};
    LedPanel avdigit{f, "avdigit"};
    CheckBox aolcb{f, "aolcb", "Check AOL Net Find"};
    Lamp aolled{f, "aolled"};
    LedPanel aoldigit{f, "aoldigit"};
    CheckBox lycb{f, "lycb", "Check Lycos Pro"};
    Lamp lyled{f, "lyled"};
    LedPanel lydigit{f, "lydigit"};
    CheckBox excb{f, "excb", "Check Excite"};
    Lamp exled{f, "exled"};
    LedPanel exdigit{f, "exdigit"};
    CheckBox hbcb{f, "hbcb", "Check Hot Bot"};
    Lamp hbled{f, "hbled"};
    LedPanel hbdigit{f, "hbdigit"};
    CheckBox wccb{f, "wccb", "Check Web Crawler"};
    Lamp wcled{f, "wcled"};
    LedPanel wcdigit{f, "wcdigit"};
    Button rankbtn{f, "rankbtn", "Rank Site"};
    Button FlatButton5{f, "FlatButton5", "Search Information"};
    Button ranktextbtn{f, "ranktextbtn", "TEXT Report"};
    Button rankhtmlbtn{f, "rankhtmlbtn", "HTML Report"};
    Button rankemailbtn{f, "rankemailbtn", "EMAIL Report"};
    Button historybtn{f, "historybtn", "History..."};  // every check of the site and phrase
    AppendMemo rankmemo{f, "rankmemo"};  // hidden: the page being fetched
    Button debugb{f, "debugb", "&Debug"};  // no size: reached by its accelerator only

    // The engines of data/rank, checked after the eight: one row each, in
    // the rows' form (check box as status line, lamp, panel), unticked at
    // first. Their controls are named after the row's number: morecb1,
    // moreled1, moredigit1, ...
    GroupBox moreengines{f, "moreengines", "More engines"};
    struct MoreRow {
        MoreRow(Form& f, int number, const std::string& engine);
        std::string engine;  // the definition's name
        CheckBox check;
        Lamp lamp;
        LedPanel panel;
    };
    std::vector<std::unique_ptr<MoreRow>> more;
    // Adds the row of a data-file engine; returns it.
    MoreRow& addMoreEngine(const std::string& engine);
    // The row of the engine of that name, or null.
    MoreRow* moreRow(std::string_view engine);
    // Whether the control is one of the rows' (which live apart from the tab).
    bool holdsMore(const Control* c) const;
    // What the check has to say about the engines' keys, or nothing.
    Label morestatus{f, "morestatus"};
    Button rankenginesbtn{f, "rankenginesbtn", "Rank &Engines..."};
    Button schedulebtn{f, "schedulebtn", "&Schedule..."};

    // The row of the engine (RankEngineIndex order).
    CheckBox& check(int engine) { return *rows_[engine].check; }
    Lamp& lamp(int engine) { return *rows_[engine].lamp; }
    LedPanel& panel(int engine) { return *rows_[engine].panel; }
    const CheckBox& check(int engine) const { return *rows_[engine].check; }
    const LedPanel& panel(int engine) const { return *rows_[engine].panel; }

private:
    struct Row {
        CheckBox* check;
        Lamp* lamp;
        LedPanel* panel;
    };
    Row rows_[kRankEngines];
};

struct SearchTab {
    explicit SearchTab(Form& f);
    Form& f;
    RadioButton isradio{f, "isradio", "InfoSeek", "engine"};
    RadioButton yahooradio{f, "yahooradio", "Yahoo", "engine"};
    RadioButton avradio{f, "avradio", "Alta Vista", "engine"};
    RadioButton lycosradio{f, "lycosradio", "Lycos", "engine"};
    RadioButton aolradio{f, "aolradio", "AOL Net Find", "engine"};
    RadioButton exciteradio{f, "exciteradio", "Excite", "engine"};
    RadioButton hbradio{f, "hbradio", "Hot Bot", "engine"};
    RadioButton wcradio{f, "wcradio", "Web Crawler", "engine"};
    ComboBox search{f, "search"};
    Button BitBtn11{f, "BitBtn11", "Check Site"};

    // The radio buttons in the order they stand on the tab, and the engine
    // (RankEngineIndex) each selects.
    static constexpr int kRadios = 8;
    RadioButton& radio(int i) { return *radios_[i]; }
    static int radioEngine(int i);
    // The engine of the selected radio button, or -1.
    int selectedEngine() const;

private:
    RadioButton* radios_[kRadios];
};

}  // namespace halvex
