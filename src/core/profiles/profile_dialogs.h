// The save and load dialogs of site profiles.
#pragma once

#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/name_list_dialog.h"
#include "profiles/profile_store.h"

namespace halvex {

class MainForm;

// The shared shape of both dialogs: a name box with the saved names always
// open below it, and the saved addresses in a hidden list.
class ProfileDialog : public NameListDialog {
public:
    ProfileDialog(MainForm& main, std::string name, std::string caption, std::string text,
                  DialogErrors errors = DialogErrors::Shown);
    ListBox urllist{*this, "urllist"};

protected:
    // Loads the name and address lists as the files hold them (empty when absent).
    void loadLists();
    std::vector<std::string> names() const { return namebox.items(); }
    std::vector<std::string> urls() const { return urllist.items(); }
    void setLists(const std::vector<std::string>& names, const std::vector<std::string>& urls);

    MainForm& main_;
    ProfileStore store_;
};

class SiteSaveDialog : public ProfileDialog {
public:
    explicit SiteSaveDialog(MainForm& main);
    // Stores the Site Data fields as the named profile. false when an
    // error stopped it (the error is shown).
    bool SaveProfile(const std::string& name);
};

class SiteLoadDialog : public ProfileDialog {
public:
    // With DialogErrors::Raised (the submission run) a profile that cannot
    // be read raises its error to whoever pressed OK.
    explicit SiteLoadDialog(MainForm& main, DialogErrors errors = DialogErrors::Shown);
    Button deletebtn{*this, "deletebtn", "Delete"};
    // Fills the Site Data fields from the named profile.
    void LoadProfile(const std::string& name);
    // Removes the named profile from the store.
    void DeleteProfile(const std::string& name);
};

}  // namespace halvex
