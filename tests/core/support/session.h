// A base directory with the files the start-up expects, and a headless main
// window over it with scripted answers.
#pragma once

#include <memory>
#include <string>

#include "app/main_form.h"
#include "forms/scripted_ui.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace halvex::test {

class Session {
public:
    // Lays out a minimal base directory: two categories, two engines, an
    // empty custom message and data of this version.
    Session() {
        dir.write("data/categories.hvx", "Arts\r\nBusiness\r\n");
        dir.write("data/sites.hvx", "Engine B\r\nengine a\r\n");
        dir.write("data/hvversion.hvx", "[VERSION]\r\nversion=2.35\r\n");
        dir.write("sites/custmsg.hvx", "");
    }
    // Starts a main window (FormCreate and FormShow) on the base directory.
    MainForm& start() {
        settings = std::make_unique<SettingsStore>(dir.file("config/init"));
        form = std::make_unique<MainForm>(ui, dir.path(), *settings);
        form->FormCreate();
        form->FormShow();
        return *form;
    }
    // Closes it (FormClose) and forgets it.
    void close() {
        form->FormClose();
        form.reset();
    }
    std::string settingsFile() const { return dir.read("config/init"); }

    TempDir dir;
    ScriptedUi ui;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MainForm> form;
};

}  // namespace halvex::test
