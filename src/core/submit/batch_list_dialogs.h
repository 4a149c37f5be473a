// The save and load windows of batch lists: named copies of the Submit tab's
// sites to submit.
//
// sites/hvxbatch.hvx holds the names in order of first save; each list is
// sites/<name>.hvb, one web page address a line.
#pragma once

#include <string>

#include "forms/name_list_dialog.h"

namespace halvex {

class MainForm;

inline constexpr const char* kBatchListIndex = "sites\\hvxbatch.hvx";

// The file of the batch list name: BaseDir + "sites/" + name + ".hvb".
std::string batchListPath(const MainForm& main, const std::string& name);

class BatchLoadDialog : public NameListDialog {
public:
    explicit BatchLoadDialog(MainForm& main);
    Button deletebtn{*this, "deletebtn", "Delete"};
    void FormShow() override;
    // Replaces the sites to submit by the lines of the named list.
    void LoadList(const std::string& name);
    // Deletes the named list's file, and the name selected in the name box
    // from the names.
    void DeleteList(const std::string& name);

private:
    MainForm& main_;
};

class BatchSaveDialog : public NameListDialog {
public:
    explicit BatchSaveDialog(MainForm& main);
    void FormShow() override;
    // Saves the sites to submit under name.
    void SaveList(const std::string& name);

private:
    MainForm& main_;
};

}  // namespace halvex
