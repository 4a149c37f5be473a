// The Submit tab's sites to submit and the saved batch lists.
#include "app/main_form.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "submit/batch_list_dialogs.h"
#include "util/errors.h"

namespace halvex {

// Adds the typed address to the sites to submit. An empty text, or one that indexOf already finds
// in the list, is ignored, so the list holds no duplicates.
void MainForm::addbtnClick() {
    const std::string& address = submit.sitestosubmitcb.text();
    if (!address.empty() && submit.ListBox4.indexOf(address) < 0) submit.ListBox4.addItem(address);
}

// Deletes the selected site. With no selection, itemIndex is below zero, so the user is only told
// and nothing changes.
void MainForm::removebtnClick() {
    ListBox& sites = submit.ListBox4;
    if (sites.itemIndex() < 0) {
        ui().titledMessageBox("Attention!", "You must first select an entry.");
        return;
    }
    sites.deleteItem(sites.itemIndex());
}

// The load dialog needs the batch-list index file, which exists only after a list has been saved.
void MainForm::loadlistbtnClick() {
    if (!fileExists(path(kBatchListIndex))) {
        ui().showMessage("You cannot load a batch list until you save one.");
        return;
    }
    BatchLoadDialog dlg(*this);
    ui().showModal(dlg);
}

void MainForm::savelistbtnClick() {
    if (submit.ListBox4.count() == 0) {
        ui().showMessage("Before saving a batch list, you must add items.");
        return;
    }
    BatchSaveDialog dlg(*this);
    ui().showModal(dlg);
}

// Refills the drop-down from the saved site file each time it gets focus. A read error is shown to
// the user rather than passed on.
void MainForm::sitestosubmitcbEnter() {
    // Without the file the box keeps its items.
    try {
        const std::string urls = path("sites\\hvxurls.hvx");
        if (fileExists(urls)) submit.sitestosubmitcb.setItems(readLines(urls));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

void MainForm::TabSheet3Enter() {
    const std::string& address = site.url.text();
    if (!address.empty() && address != "http://" && submit.ListBox4.indexOf(address) < 0)
        submit.ListBox4.addItem(address);
}

}  // namespace halvex
