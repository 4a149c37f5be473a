/*
 * Connects the save and load dialogs of site profiles to a ProfileStore under the main form's base
 * folder, and each dialog opens with the stored name and address lists. Saving, loading and
 * deleting run inside guarded, which reports the store's errors and returns whether the action
 * went through. After a save or a delete, the lists shown are the ones the store wrote back, not
 * the ones the dialog held before.
 */
#include "profiles/profile_dialogs.h"

#include "app/main_form.h"
#include "forms/ui.h"
#include "util/errors.h"

namespace halvex {

ProfileDialog::ProfileDialog(MainForm& main, std::string name, std::string caption, std::string text)
    : NameListDialog(main.ui(), std::move(name), std::move(caption), std::move(text)), main_(main), store_(main.BaseDir()) {
    urllist.setVisible(false);
    loadLists();
}

void ProfileDialog::loadLists() {
    guarded([&] { setLists(store_.loadNames(), store_.loadUrls()); });
}

void ProfileDialog::setLists(const std::vector<std::string>& names, const std::vector<std::string>& urls) {
    namebox.setItems(names);
    urllist.setItems(urls);
}

SiteSaveDialog::SiteSaveDialog(MainForm& main)
    : ProfileDialog(main, "Tsitesave", "Save Site Profile", "Enter a name for this site profile") {
    auto save = [this] {
        // A name that would not read back whole keeps the dialog open so
        // that another can be typed.
        if (!refuseIf(ProfileStore::nameProblem(namebox.text()))) return;
        // SaveProfile checks the name again and adds the address checks before writing.
        SaveProfile(namebox.text());
        setModalResult(ModalResult::Ok);
    };
    okbtn.onClick = save;
    namebox.onDblClick = save;
}

bool SiteSaveDialog::SaveProfile(const std::string& name) {
    main_.recomputeUrl();
    auto n = names();
    auto u = urls();
    SiteProfile p = main_.siteProfile();
    // Both checks run before anything is written, so either problem stops the save with the store
    // untouched.
    if (!refuseIf(ProfileStore::nameProblem(name)) || !refuseIf(ProfileStore::addressProblem(p))) return false;
    // The lists come back as written, with what other processes saved.
    const bool saved = guarded([&] { store_.save(name, p, n, u); });
    // store_.save fills n and u with the lists as stored; on failure the lists shown stay as they
    // were.
    if (saved) setLists(n, u);
    return saved;
}

SiteLoadDialog::SiteLoadDialog(MainForm& main)
    : ProfileDialog(main, "Tsiteload", "Load Site Profile", "Please select a site to load:") {
    auto load = [this] {
        // The dialog closes with Ok once LoadProfile returns; a read failure is dealt with inside
        // it by guarded.
        LoadProfile(namebox.text());
        setModalResult(ModalResult::Ok);
    };
    okbtn.onClick = load;
    namebox.onDblClick = load;
    deletebtn.onClick = [this] { DeleteProfile(namebox.text()); };
}

void SiteLoadDialog::LoadProfile(const std::string& name) {
    guarded([&] {
        auto loaded = store_.load(name);
        // Both fields come from the same read; if load throws, neither the caption nor the profile
        // changes.
        main_.site.lastruntext.setCaption(loaded.lastRun);
        main_.setSiteProfile(loaded.profile);
    });
}

void SiteLoadDialog::DeleteProfile(const std::string& name) {
    auto n = names();
    auto u = urls();
    // The lists are shown anew only when the removal went through.
    if (guarded([&] { store_.remove(name, n, u); })) setLists(n, u);
}

}  // namespace halvex
