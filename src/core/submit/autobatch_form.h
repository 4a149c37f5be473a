// "Import and AutoRun": the profile files dropped into batch/ under the base
// directory, one site a file, listed in a window that stays open beside the
// main window. The selected files are stored as site profiles, or stored
// and submitted at once to the major engines or to all engines, or deleted.
//
// An import file is an INI file with one section, "Halvex Profile", whose
// keys are those a stored profile is read with, plus "PROFILE", the name to
// store it under (none: the file fills the Site Data tab but is not stored).
//
// The window works on the main window through AutoBatchLinks, so it never
// includes it. "Submit Selected" starts a run, and the run closes this
// window at its start, while this window's handler is still on the stack:
// the window is only taken off the screen then (Ui::closeModeless), and
// destroyed once that handler has returned.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "profiles/site_profile.h"

namespace halvex {

class SiteSaveDialog;

inline constexpr const char* kImportSection = "Halvex Profile";

// One import file as read: the profile name and the Site Data fields.
struct ImportFile {
    std::string profile;  // "PROFILE"
    SiteProfile site;     // absent keys give the defaults of a profile load
    // Which of laterSiteFields() the file gives; the others are kept as the
    // stored profile has them, so an older import file never drops a key.
    std::array<bool, 3> laterGiven{};
};
ImportFile readImportFile(const std::string& path);

// Why the file at path cannot be imported, as the message shown; empty when
// it can. Refused: a file that cannot be read, that is no regular file, that
// is larger than any profile file (1 MiB), that holds binary data (NUL or
// other control bytes than tab, CR and LF before the end-of-file mark), or
// whose "PROFILE" holds "]", a carriage return or a line feed (the name of
// an INI section and a line of the name list).
std::string importFileProblem(const std::string& path);

// What the window does to the main window.
struct AutoBatchLinks {
    std::string baseDir;  // BaseDir, ending with '/'
    // Overwrites every Site Data field with the file's.
    std::function<void(const SiteProfile&)> fillSiteData;
    // The profile-save window, created and not shown.
    std::function<std::unique_ptr<SiteSaveDialog>()> createSaveWindow;
    ListBox* sitesToSubmit = nullptr;  // the Submit tab's sites to submit
    // Presses "Major Engines", or "Select All Engines" when all, then makes
    // the Submit tab the active page. A program switches the tab here, not
    // the person: that does not count as entering the tab, so the Site
    // Data address is not added to the sites to submit.
    std::function<void(bool all)> chooseEngines;
    // Presses "Submit!" as this window's run (the run closes the window).
    std::function<void()> startRun;
    // Whether a submission run is in progress.
    std::function<bool()> running;
    // Closes this window for good (the owner forgets it).
    std::function<void()> close;
};

class AutoBatchForm : public Form {
public:
    AutoBatchForm(Ui& ui, AutoBatchLinks links);

    Label batchlabel{*this, "batchlabel", "Contents of Batch Directory:"};
    ListBox files{*this, "files"};
    RadioButton allengines{*this, "allengines", "Submit to All Engines", "submitto"};
    RadioButton majorengines{*this, "majorengines", "Submit to Major Engines Only", "submitto"};
    Button cancelbtn{*this, "cancelbtn", "Cancel"};
    Button deletebtn{*this, "deletebtn", "Delete Selected"};
    Button savebtn{*this, "savebtn", "Save Selected"};
    Button submitbtn{*this, "submitbtn", "Submit Selected"};

    // The profile name of the last imported file.
    std::string importedProfile;

    // Shown: the file list is read anew.
    void FormShow() override;
    // The files of batch/ (regular files; not folders, not hidden ones).
    void refreshFiles();

    void cancelbtnClick();
    void deletebtnClick();
    void savebtnClick();
    void submitbtnClick();

    // Stores the selected files as profiles, in list order, each filling
    // the Site Data fields first. false when it was refused or stopped by
    // an error (shown).
    bool Import();

private:
    std::string batchDir() const { return links_.baseDir + "batch/"; }
    std::string filePath(const std::string& name) const { return batchDir() + name; }
    std::vector<std::string> selectedFiles() const;
    // Refuses while a run is in progress; true when it did.
    bool refuseDuringRun();

    AutoBatchLinks links_;
};

}  // namespace halvex
