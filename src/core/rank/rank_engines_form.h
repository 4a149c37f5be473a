// The "Rank Engines" window: the engines of data/rank, the API key of the
// one selected (entered here, never shown again), and "Test", which fetches
// its first page for a phrase and says how many results it read.
#pragma once

#include <string>

#include "forms/control.h"
#include "forms/form.h"
#include "rank/rank_check.h"

namespace halvex {

class RankKeys;

class RankEnginesForm : public Form {
public:
    // phrase: the test phrase to start with; timeoutMs: each request's.
    RankEnginesForm(Ui& ui, RankCheck& check, RankKeys& keys, int timeoutMs, const std::string& phrase);

    Label label1{*this, "label1", "Engines of data/rank:"};
    ListBox englist{*this, "englist"};
    Label statelabel{*this, "statelabel"};
    Label keylabel{*this, "keylabel", "API Key:"};
    Edit keyedit{*this, "keyedit"};
    Button savekeybtn{*this, "savekeybtn", "Save Key"};
    Button clearkeybtn{*this, "clearkeybtn", "Remove Key"};
    Label phraselabel{*this, "phraselabel", "Test Phrase:"};
    Edit phraseedit{*this, "phraseedit"};
    Button testbtn{*this, "testbtn", "&Test"};
    Label testresult{*this, "testresult"};
    Button closebtn{*this, "closebtn", "Close"};

    void englistClick();
    void savekeybtnClick();
    void clearkeybtnClick();
    void testbtnClick();
    // What the last "Test" found.
    RankCheck::PageTest lastTest;

    // The line the list and the cli show for an engine: its format, and
    // whether it needs a key and has one.
    static std::string describe(const RankCheck& check, const RankKeys& keys, const std::string& engine);

private:
    // The engine selected, or empty.
    std::string selected() const;
    void saveKey(const std::string& key);

    RankCheck& check_;
    RankKeys& keys_;
    int timeoutMs_;
};

}  // namespace halvex
