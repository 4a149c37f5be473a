/*
 * Base of the dialogs that pick a saved list's name. It fills the name box from an index file of
 * names, rewrites that index whole when a name is added or removed, and deletes a list's file,
 * reporting failures through the Ui's message box.
 */
#include "forms/name_list_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fileio/files.h"

namespace halvex {

NameListDialog::NameListDialog(Ui& ui, std::string name, std::string caption, std::string text)
    : Form(ui, std::move(name), std::move(caption), 320, 300), textlabel(*this, "textlabel", std::move(text)) {
    namebox.setSimple(true);
    cancelbtn.onClick = [this] { setModalResult(ModalResult::Cancel); };
}

void NameListDialog::loadNames(const std::string& indexPath) {
    guarded([&] {
        // A missing index leaves the box as it was; a read error thrown as AppError is shown by
        // guarded.
        if (fileExists(indexPath)) namebox.setItems(readLines(indexPath));
    });
}

void NameListDialog::addToIndex(const std::string& indexPath, const std::string& name) {
    std::vector<std::string> names = readLinesIfExists(indexPath);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    writeLines(indexPath, names);
    namebox.setItems(names);
}

void NameListDialog::removeFromIndex(const std::string& indexPath, const std::string& name, int hint) {
    std::vector<std::string> names = readLinesIfExists(indexPath);
    // The hint counts only when it is in range and still names the same entry. For example, with
    // names {a, b, a} and name a, hint 2 removes index 2, while hint 5 falls back to the last a.
    if (hint >= 0 && hint < static_cast<int>(names.size()) && names[hint] == name) {
        names.erase(names.begin() + hint);
    } else {
        auto it = std::find(names.rbegin(), names.rend(), name);
        // std::next(it).base() is the forward iterator of the element that the reverse iterator
        // points at.
        if (it != names.rend()) names.erase(std::next(it).base());
    }
    writeLines(indexPath, names);
    namebox.setItems(names);
}

bool NameListDialog::removeListFile(const std::string& file) {
    // A missing file counts as removed; errno is read straight after unlink fails.
    if (fileExists(file) && ::unlink(file.c_str()) != 0) {
        ui().showMessage(ioErrorText(errno));
        return false;
    }
    return true;
}

}  // namespace halvex
