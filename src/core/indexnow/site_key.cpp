/*
 * Handlers for the Site Data tab's two IndexNow buttons. "New Key" fills the key box with a fresh
 * key, asking first before it replaces one. "Save Key File..." checks the key in the box, writes
 * it to a chosen file, and says where the site must serve that file.
 */
#include "indexnow/site_key.h"

#include "fileio/files.h"
#include "forms/ui.h"
#include "indexnow/key.h"
#include "indexnow/web_url.h"
#include "profiles/site_data_tab.h"
#include "util/errors.h"

namespace halvex {

void newkeybtnClick(SiteDataTab& site, Ui& ui) {
    // An empty box is filled without asking; only replacing a key already there needs a Yes, and
    // any other answer leaves the old key untouched.
    if (!site.indexnowkey.text().empty() &&
        ui.messageBox("Replace the IndexNow key?  The site must then serve the new key file instead of the old one.",
                      MsgButtons::YesNo) != ModalResult::Yes)
        return;
    try {
        site.indexnowkey.setText(makeIndexNowKey());
    } catch (const AppError& e) {
        ui.showMessage(e.what());
    }
}

void savekeybtnClick(SiteDataTab& site, Ui& ui) {
    const std::string key = site.indexnowkey.text();
    if (key.empty()) {
        ui.showMessage("There is no IndexNow key to save.  Press \"New Key\" first.");
        return;
    }
    if (std::string problem = keyProblem(key); !problem.empty()) {
        ui.showMessage(problem);
        return;
    }
    FileDialogSpec spec;
    spec.title = "Save Key File";
    spec.filter = "Key files (*.txt)|*.txt";
    spec.defaultExt = "txt";
    spec.fileName = key + ".txt";
    auto file = ui.saveFileDialog(spec);
    if (!file) return;
    try {
        writeFileAtomic(*file, key);
    } catch (const AppError& e) {
        ui.showMessage(e.what());
        return;
    }
    // When the site address parses, the message gives the exact https address the key file must
    // answer at; otherwise it gives only the file's name at the site root.
    if (auto url = parseWebUrl(site.url.text()))
        ui.showMessage("The key file has been saved.  Put it on the site so that it is found at " +
                       keyFileUrl(*url, key) + ".");
    else
        ui.showMessage("The key file has been saved.  Put it at the root of the site, named " + key + ".txt.");
}

}  // namespace halvex
