// The File menu's "Import and AutoRun": the window is submit/autobatch_form.h.
#include <utility>

#include "app/main_form.h"
#include "forms/ui.h"
#include "profiles/profile_dialogs.h"
#include "submit/autobatch_form.h"

namespace halvex {

void MainForm::ImportandAutoRun1Click() {
    closeAutoBatchWindow();
    AutoBatchLinks links;
    links.baseDir = baseDir_;
    links.fillSiteData = [this](const SiteProfile& p) { setSiteProfile(p); };
    links.createSaveWindow = [this] { return std::make_unique<SiteSaveDialog>(*this); };
    links.sitesToSubmit = &submit.ListBox4;
    links.chooseEngines = [this](bool all) {
        quietTabSwitch_ = true;
        try {
            (all ? engines.Button2 : engines.BitBtn5).click();
            PageControl1.setActivePage("TabSheet3");
        } catch (...) {
            quietTabSwitch_ = false;
            throw;
        }
        quietTabSwitch_ = false;
    };
    links.startRun = [this] {
        // The run closes the window at its start and clears the flag; a run
        // that refused to start leaves the window open, and the flag must
        // not make a later run close it.
        run.autoBatchOpen = true;
        submit.submitbtn.click();
        run.autoBatchOpen = false;
    };
    links.running = [this] { return run.running; };
    links.close = [this] { closeAutoBatchWindow(); };
    auto window = std::make_unique<AutoBatchForm>(ui(), std::move(links));
    autoBatch_ = window.get();
    ui().showModeless(std::move(window));
}

void MainForm::closeAutoBatchWindow() {
    if (AutoBatchForm* w = std::exchange(autoBatch_, nullptr)) ui().closeModeless(*w);
}

}  // namespace halvex
