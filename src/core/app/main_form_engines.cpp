// The Engines tab: the catalogue of available engines, the engines to
// submit, and the saved engine lists.
#include "app/main_form.h"
#include "engines/catalogue.h"
#include "engines/engine_list_dialogs.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "util/errors.h"

namespace halvex {

// Reads the engine index into the catalogue list. A missing file shows a message and returns
// false, leaving the list as it was. Unlike reloadCatalogue, no AppError is caught here, so a
// failing read reaches the caller.
bool MainForm::loadEngineIndex() {
    const std::string index = path(kEngineIndexFile);
    if (!fileExists(index)) {
        ui().showMessage("Search Engine Index Missing - Please Re-Install or update datafiles.");
        return false;
    }
    // The list keeps itself sorted without regard to case; duplicates stay.
    engines.ListBox1.setItems(readLines(index));
    return true;
}

// Appends the custom engine file's lines after the entries already in the catalogue and sets the
// combined list back in one call. Without that file, nothing changes.
void MainForm::appendCustomEngines() {
    const std::string custom = path(kCustomEnginesFile);
    if (!fileExists(custom)) return;
    std::vector<std::string> all = engines.ListBox1.items();
    for (auto& e : readLines(custom)) all.push_back(std::move(e));
    engines.ListBox1.setItems(std::move(all));
}

// Clears the catalogue first. A missing index or a failed read therefore leaves it empty, and the
// caption then reads "0 Search Engines Available". Custom engines are not appended here.
void MainForm::reloadCatalogue() {
    ListBox& available = engines.ListBox1;
    available.clear();
    try {
        const std::string index = path(kEngineIndexFile);
        if (fileExists(index)) available.setItems(readLines(index));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
    engines.label1.setCaption(std::to_string(available.count()) + " Search Engines Available");
}

// Every change to the chosen list ends here, so the Submit tab's ListBox3 and the count caption
// stay in step with ListBox2.
void MainForm::mirrorSelection() {
    // ListBox2 keeps itself sorted; the copy takes its order.
    submit.ListBox3.setItems(engines.ListBox2.items());
    engines.Label3.setCaption(std::to_string(engines.ListBox2.count()) + " Engines to be submitted");
}

// Adds only names that ListBox2 does not already hold, so a repeated name is added once. For
// example, moving A and B while A is already chosen adds only B.
void MainForm::moveEngines(const std::vector<std::string>& names) {
    ListBox& chosen = engines.ListBox2;
    for (const auto& n : names)
        if (chosen.indexOf(n) < 0) chosen.addItem(n);
    mirrorSelection();
}

// Collects the text of each selected catalogue row in list order and hands the names to
// moveEngines.
void MainForm::Button1Click() {
    // The available engines stay selected.
    const ListBox& available = engines.ListBox1;
    std::vector<std::string> names;
    for (int i = 0; i < available.count(); ++i)
        if (available.selected(i)) names.push_back(available.items()[i]);
    moveEngines(names);
}

void MainForm::ListBox1DblClick() { Button1Click(); }

void MainForm::ListBox1Click() {
    const ListBox& available = engines.ListBox1;
    engines.label1.setCaption(std::to_string(available.selCount()) + " of " + std::to_string(available.count()) +
                              " items are selected");
}

// Replaces the chosen list instead of merging into it, so the skip-if-present check in moveEngines
// does not apply. It also sets the Submit tab's counter and switches to TabSheet3.
void MainForm::Button2Click() {
    // A copy of the whole catalogue, duplicates included.
    engines.ListBox2.setItems(engines.ListBox1.items());
    mirrorSelection();
    submit.Label2.setCaption("Engines to Submit:");
    submit.ledn1.setValue(engines.ListBox2.count());
    PageControl1.setActivePage("TabSheet3");
}

// Replaces the chosen list with majorEngines(). Unlike Button2Click, it stays on the current tab.
void MainForm::BitBtn5Click() {
    ListBox& chosen = engines.ListBox2;
    chosen.clear();
    // Whether or not the catalogue has them.
    for (const char* name : majorEngines()) chosen.addItem(name);
    mirrorSelection();
    submit.Label2.setCaption("Engines to Submit:");
    submit.ledn1.setValue(chosen.count());
}

// Empties both lists directly instead of through mirrorSelection. The Submit tab's ledn1 counter
// keeps its old value.
void MainForm::Button3Click() {
    engines.ListBox2.clear();
    submit.ListBox3.clear();
    engines.Label3.setCaption("0 Engines to be submitted");
}

// itemIndex() is negative when no row is focused. In that case nothing is deleted, and the lists
// are only re-mirrored.
void MainForm::ListBox2DblClick() {
    ListBox& chosen = engines.ListBox2;
    if (chosen.itemIndex() >= 0) chosen.deleteItem(chosen.itemIndex());
    mirrorSelection();
}

// Saving needs at least one engine in the chosen list, since that list is what gets saved.
void MainForm::FlatButton4Click() {
    if (engines.ListBox2.count() == 0) {
        ui().showMessage(
            "You must select engines and move them to the engines to submit list before saving.  Whichever engines "
            "are in the Engines to Submit list will be saved.");
        return;
    }
    EngineSaveDialog dlg(*this);
    ui().showModal(dlg);
}

// The load dialog is shown only once the saved engine-list index exists.
void MainForm::FlatButton3Click() {
    if (!fileExists(path(kEngineListIndex))) {
        ui().showMessage("You cannot load an Engine List until you save one.");
        return;
    }
    EngineLoadDialog dlg(*this);
    ui().showModal(dlg);
}

}  // namespace halvex
