// The save and load dialogs of saved engine lists.
//
// sites/englist.hvx holds the names of the saved lists in order of first
// save; each list is sites/<name>.hvx, one engine name a line.
#pragma once

#include <string>
#include <vector>

#include "forms/name_list_dialog.h"

namespace halvex {

class MainForm;

inline constexpr const char* kEngineListIndex = "sites\\englist.hvx";

// The file of the engine list name: BaseDir + "sites/" + name + ".hvx".
std::string engineListPath(const MainForm& main, const std::string& name);

class EngineSaveDialog : public NameListDialog {
public:
    explicit EngineSaveDialog(MainForm& main);
    void FormShow() override;
    // Saves the engines to submit under name. Returns false when it was
    // refused or failed (the message is shown).
    bool SaveList(const std::string& name);

private:
    MainForm& main_;
};

class EngineLoadDialog : public NameListDialog {
public:
    explicit EngineLoadDialog(MainForm& main);
    Button deletebtn{*this, "deletebtn", "Delete"};
    void FormShow() override;
    // Replaces the engines to submit by the named list.
    void LoadList(const std::string& name);
    // Deletes the named list's file and its name.
    void DeleteList(const std::string& name);

private:
    MainForm& main_;
};

}  // namespace halvex
