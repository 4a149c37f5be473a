#include "engines/engine_list_dialogs.h"


#include "app/main_form.h"
#include "fileio/file_lock.h"
#include "fileio/files.h"
#include "fileio/list_name.h"

namespace halvex {

std::string engineListPath(const MainForm& main, const std::string& name) {
    return main.path("sites/") + name + ".hvx";
}

EngineSaveDialog::EngineSaveDialog(MainForm& main)
    : NameListDialog(main.ui(), "Tsaveeng", "Save Engine List", "Enter a name for the engine list you wish to save:"),
      main_(main) {
    okbtn.onClick = [this] {
        const std::string name = namebox.text();
        // A refused name keeps the dialog open so that another can be typed.
        if (!refuseIf(listNameProblem(name, ".hvx"))) return;
        SaveList(name);
        setModalResult(ModalResult::Ok);
    };
}

void EngineSaveDialog::FormShow() {
    loadNames(main_.path(kEngineListIndex));
}

bool EngineSaveDialog::SaveList(const std::string& name) {
    if (!refuseIf(listNameProblem(name, ".hvx"))) return false;
    // The list first: when it cannot be written, the names are not written either.
    return guarded([&] {
        FileLock lock = lockFolder(main_.BaseDir());
        writeLines(engineListPath(main_, name), main_.engines.ListBox2.items());
        addToIndex(main_.path(kEngineListIndex), name);
    });
}

EngineLoadDialog::EngineLoadDialog(MainForm& main)
    : NameListDialog(main.ui(), "Tloadeng", "Load Engine List", "Please select an engine list to load:"), main_(main) {
    auto load = [this] {
        LoadList(namebox.text());
        setModalResult(ModalResult::Ok);
    };
    okbtn.onClick = load;
    namebox.onDblClick = load;
    deletebtn.onClick = [this] { DeleteList(namebox.text()); };
}

void EngineLoadDialog::FormShow() {
    loadNames(main_.path(kEngineListIndex));
}

void EngineLoadDialog::LoadList(const std::string& name) {
    if (!refuseIf(listNameProblem(name, ".hvx"))) return;
    const std::string file = engineListPath(main_, name);
    if (fileExists(file)) {
        // The names are taken as they are, whether or not the catalogue has them.
        guarded([&] {
            main_.engines.ListBox2.setItems(readLines(file));
            main_.mirrorSelection();
        });
    } else if (!name.empty()) {
        ui().showMessage("There is no engine list by that name");
    }
}

void EngineLoadDialog::DeleteList(const std::string& name) {
    if (!refuseIf(listNameProblem(name, ".hvx"))) return;
    const std::string file = engineListPath(main_, name);
    guarded([&] {
        FileLock lock = lockFolder(main_.BaseDir());
        if (!removeListFile(file)) return;  // the name stays while its file does
        removeFromIndex(main_.path(kEngineListIndex), name);
    });
}

}  // namespace halvex
