// The small dialogs that ask for the name of a saved list: a line of text,
// a name box with the saved names always open below it, OK and Cancel (and
// in the load dialogs, Delete).
#pragma once

#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "forms/ui.h"
#include "util/errors.h"

namespace halvex {

class NameListDialog : public Form {
public:
    NameListDialog(Ui& ui, std::string name, std::string caption, std::string text);
    Label textlabel;
    ComboBox namebox{*this, "namebox"};
    Button okbtn{*this, "okbtn", "OK"};
    Button cancelbtn{*this, "cancelbtn", "Cancel"};

protected:
    // Runs an action; an error is shown with its text and ends the action.
    // Returns whether it ran to the end.
    template <class F>
    bool guarded(F&& fn) {
        try {
            fn();
            return true;
        } catch (const AppError& e) {
            ui().showMessage(e.what());
            return false;
        }
    }
    // Fills the name box from an index file of names, when it exists; an
    // index that cannot be read is shown.
    void loadNames(const std::string& indexPath);
    // The saved names as the index file holds them now (another process may
    // have changed it since the dialog read it), with name added at the end
    // when it is not empty and not there yet (exact comparison); written
    // back whole, then shown in the name box. Call holding the folder's lock.
    void addToIndex(const std::string& indexPath, const std::string& name);
    // The same with one entry name removed: the one at position hint when
    // it is still there, otherwise the last one; nothing when name is absent.
    void removeFromIndex(const std::string& indexPath, const std::string& name, int hint = -1);
    // Removes a list's file when it exists; false (the error shown) when
    // it exists and cannot be removed.
    bool removeListFile(const std::string& file);
    // Shows problem when there is one; returns whether there was none.
    bool refuseIf(const std::string& problem) {
        if (problem.empty()) return true;
        ui().showMessage(problem);
        return false;
    }
};

}  // namespace halvex
