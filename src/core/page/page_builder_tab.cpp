/*
 * Builds the Page Builder tab's controls and reads them into a PageContent. On Generate it checks
 * the title and the address, asks for a file name and writes the page with writeFileAtomic,
 * reporting each outcome in a message.
 */
#include "page/page_builder_tab.h"

#include "app/maker.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "util/errors.h"

namespace halvex {

PageBuilderTab::PageBuilderTab(Form& form) : f(form) {
    // Sixteen boxes named pbkey1edit to pbkey16edit; key(i) and content() index them from 0, so
    // both rely on there being exactly sixteen.
    for (int i = 1; i <= 16; ++i) keys.push_back(std::make_unique<Edit>(f, "pbkey" + std::to_string(i) + "edit"));
    pburledit.setText("http://");
    pburledit.setHint("Your home page or the page you want users to go to.");
    BitBtn7.onClick = [this] { BitBtn7Click(); };
}

void PageBuilderTab::prefill(const SiteProfile& site) {
    pbtitleedit.setText(site.title);
    // Reads site.keys at indexes 0 to 15 and replaces whatever was typed in all sixteen boxes.
    for (int i = 0; i < 16; ++i) key(i).setText(site.keys[static_cast<std::size_t>(i)]);
    // The description starts as the title, not as the site's description.
    pbdescedit.setText(site.title);
}

PageContent PageBuilderTab::content() const {
    PageContent c;
    c.title = pbtitleedit.text();
    for (std::size_t i = 0; i < 16; ++i) c.keys[i] = keys[i]->text();
    c.desc = pbdescedit.text();
    c.url = pburledit.text();
    c.image = pnimage.text();
    c.forward = forwardcheck.checked();
    // The footer link comes from the kMakerUrl constant, never from a control.
    c.makerUrl = kMakerUrl;
    return c;
}

void PageBuilderTab::BitBtn7Click() {
    Ui& ui = f.ui();
    const PageContent c = content();
    if (c.title.empty()) {
        ui.showMessage("You Must Enter a Site Title.");
        return;
    }
    // An empty address passes: the links then lead nowhere.
    if (c.url == "http://") {
        ui.showMessage("You Must Enter your home page, or a page this file will link to.");
        return;
    }
    FileDialogSpec spec;
    spec.filter = "HTML files|*.HTM;*.HTML";
    spec.defaultExt = "HTM";
    spec.title = "Save Page to your Web Server";
    spec.fileName = "siteindex.htm";
    auto file = ui.saveFileDialog(spec);
    if (!file) return;
    try {
        // Only AppError is caught and shown as a message, after which the handler returns without
        // the success message.
        writeFileAtomic(*file, pageText(c), WriteFailure::RuntimeText);
    } catch (const AppError& e) {
        ui.showMessage(e.what());
        return;
    }
    ui.showMessage("An HTML file named: " + *file +
                   " has been created.  Make sure this is in a directory with your web documents and add it to your "
                   "site database for submission.");
}

}  // namespace halvex
