// No control sits there silently: every button and menu command of the main
// window, and of each window its buttons open, has a handler.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "forms/scripted_ui.h"
#include "settings/settings_store.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;
using halvex::test::TempDir;

namespace {

// A ScriptedUi that looks at each window before it is answered.
class InspectingUi : public ScriptedUi {
public:
    ModalResult showModal(Form& form) override {
        inspect(form);
        return ScriptedUi::showModal(form);
    }
    void showModeless(std::unique_ptr<Form> form) override {
        inspect(*form);
        ScriptedUi::showModeless(std::move(form));
    }
    void inspect(const Form& form) {
        windows.insert(form.name());
        for (Control* c : form.controls()) {
            const auto* b = dynamic_cast<Button*>(c);
            const auto* m = dynamic_cast<MenuItem*>(c);
            if ((b && !b->onClick) || (m && !m->onClick)) idle.push_back(form.name() + "." + c->name());
        }
    }
    std::set<std::string> windows;
    std::vector<std::string> idle;
};

}  // namespace

TEST(EveryControl, HasAHandlerInTheMainWindowAndTheWindowsItOpens) {
    // A session's base directory, with a window of this test's own on it.
    Session s;
    const TempDir& dir = s.dir;
    dir.write("config/init", "SMTPServer=127.0.0.1:1\nEMAILaddr=me@example.org\nEMAILFrom=Me\nEMAILSubj=Report\n");
    InspectingUi ui;
    SettingsStore settings(dir.file("config/init"));
    MainForm form(ui, dir.path(), settings);
    form.FormCreate();
    form.FormShow();
    ui.inspect(form);

    // The windows that open without a network: each is looked at, then
    // cancelled.
    for (Control* c : form.controls()) {
        if (c->name() == "Exit1" || c->name() == "updatefiles" || c->name() == "Updatebtn") continue;
        if (c->name() == "rankbtn" || c->name() == "submitbtn" || c->name() == "BitBtn11") continue;
        if (auto* m = dynamic_cast<MenuItem*>(c); m && m->onClick) m->click();
        if (auto* b = dynamic_cast<Button*>(c); b && b->onClick && b->enabled() && b->visible()) b->click();
    }
    EXPECT_EQ(ui.idle, std::vector<std::string>{});
    for (const char* w : {"Temailreport", "Trankinf", "historyform", "Trankengines", "Tschedule", "Tlogview"})
        EXPECT_TRUE(ui.windows.count(w)) << w << " was not opened";
    form.FormClose();
}
