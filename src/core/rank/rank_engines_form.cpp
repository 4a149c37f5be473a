/*
 * Runs the Rank Engines window over a RankCheck and RankKeys it borrows. The list is filled once
 * from the check's definitions, and every change of selection, key save or test ends in
 * englistClick, which re-reads the selected definition and its key to enable the controls and
 * refresh the state caption. Keys reach RankKeys::setKey through saveKey, and testbtnClick fetches
 * one page through RankCheck::testPage and keeps the outcome in lastTest.
 */
#include "rank/rank_engines_form.h"

#include "forms/ui.h"
#include "rank/rank_check.h"
#include "rank/rank_keys.h"
#include "util/errors.h"

namespace halvex {

// Handlers are wired first; englistClick runs once at the end, so the controls match the first
// engine, or stay disabled when data/rank defines none.
RankEnginesForm::RankEnginesForm(Ui& ui, RankCheck& check, RankKeys& keys, int timeoutMs, const std::string& phrase)
    : Form(ui, "Trankengines", "Rank Engines", 480, 360), check_(check), keys_(keys), timeoutMs_(timeoutMs) {
    for (const RankDefinition& d : check_.definitions()) englist.addItem(d.name);
    englist.onClick = [this] { englistClick(); };
    savekeybtn.onClick = [this] { savekeybtnClick(); };
    clearkeybtn.onClick = [this] { clearkeybtnClick(); };
    testbtn.onClick = [this] { testbtnClick(); };
    closebtn.onClick = [this] { setModalResult(ModalResult::Ok); };
    keyedit.setHint("The key the engine gave you; it is kept in your settings file, readable by you alone.");
    phraseedit.setText(phrase.empty() ? "halvex" : phrase);
    if (englist.count() > 0) englist.setItemIndex(0);
    else statelabel.setCaption("No engine is defined in data/rank.");
    englistClick();
}

// Unknown engine gives empty; for an engine with a key the check's last key state is added in
// brackets only when non-empty, e.g. "JSON, API key set (STATE at the last request)".
std::string RankEnginesForm::describe(const RankCheck& check, const RankKeys& keys, const std::string& engine) {
    const RankDefinition* d = check.definition(engine);
    if (!d) return {};
    std::string s = d->format == RankDefinition::Format::Json ? "JSON" : "HTML";
    if (!d->needsKey) return s + ", needs no key";
    if (!keys.hasKey(engine)) return s + ", needs an API key: none set";
    const std::string state = check.keyState(engine);
    return s + ", API key set" + (state.empty() ? "" : " (" + state + " at the last request)");
}

// Guards against index -1, meaning no selection, and against an index past the list's count.
std::string RankEnginesForm::selected() const {
    const int i = englist.itemIndex();
    return i >= 0 && i < englist.count() ? englist.items()[i] : std::string();
}

void RankEnginesForm::englistClick() {
    const std::string name = selected();
    const RankDefinition* d = check_.definition(name);
    // Key controls are enabled only for a definition that needs a key; Remove Key additionally
    // needs a stored key, and Test needs any definition.
    const bool key = d && d->needsKey;
    keyedit.setEnabled(key);
    savekeybtn.setEnabled(key);
    clearkeybtn.setEnabled(key && keys_.hasKey(name));
    testbtn.setEnabled(d != nullptr);
    if (d) statelabel.setCaption(name + ": " + describe(check_, keys_, name));
    testresult.setCaption("");
}

// On AppError the message is shown and the edit keeps its text for correction; only a stored key
// clears the edit and refreshes the state.
void RankEnginesForm::saveKey(const std::string& key) {
    const std::string name = selected();
    if (name.empty()) return;
    try {
        keys_.setKey(name, key);
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return;
    }
    keyedit.setText("");
    englistClick();
}

void RankEnginesForm::savekeybtnClick() {
    if (keyedit.text().empty()) {
        ui().showMessage("Enter the key first.");
        return;
    }
    saveKey(keyedit.text());
}

// Storing an empty key removes it.
void RankEnginesForm::clearkeybtnClick() { saveKey(""); }

void RankEnginesForm::testbtnClick() {
    const RankDefinition* d = check_.definition(selected());
    if (!d) return;
    testresult.setCaption("Testing " + d->name + "...");
    // englistClick blanks testresult, so the result caption is set after it; calling it refreshes
    // the state line with any key state this request produced.
    lastTest = check_.testPage(*d, keys_.key(d->name), phraseedit.text(), timeoutMs_);
    englistClick();
    testresult.setCaption(lastTest.message);
}

}  // namespace halvex
