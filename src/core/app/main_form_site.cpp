// The Site Data tab: the current site profile and its buttons.
#include "app/main_form.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "profiles/profile_dialogs.h"
#include "util/text.h"

namespace halvex {

// Copies every Site Data field into a profile. The changed-only box is stored as "1" when ticked
// and as an empty string otherwise.
SiteProfile MainForm::siteProfile() const {
    SiteProfile p;
    p.scheme = site.url1.text();
    p.address = site.url2.text();
    p.title = site.title.text();
    p.desc = joinedDescription();
    p.category = site.category.text();
    for (int i = 0; i < 18; ++i) p.keys[i] = site.keys[i]->text();
    p.name = site.name.text();
    p.company = site.company.text();
    p.city = site.city.text();
    p.country = site.country.text();
    p.email = site.email.text();
    p.street = site.address.text();
    p.state = site.state.text();
    p.zip = site.zip.text();
    p.phone = site.phone.text();
    p.fax = site.fax.text();
    p.indexNowKey = site.indexnowkey.text();
    p.indexNowSitemap = site.sitemap.text();
    p.indexNowChangedOnly = site.changedonly.checked() ? "1" : "";
    return p;
}

// The URL is recomputed right after its two parts are set. The changed-only box is ticked only
// when the stored value is exactly "1".
void MainForm::setSiteProfile(const SiteProfile& p) {
    site.url1.setText(p.scheme);
    site.url2.setText(p.address);
    recomputeUrl();
    site.title.setText(p.title);
    site.category.setText(p.category);
    for (int i = 0; i < 18; ++i) site.key(i).setText(p.keys[i]);
    site.name.setText(p.name);
    site.company.setText(p.company);
    site.city.setText(p.city);
    site.country.setText(p.country);
    site.email.setText(p.email);
    site.address.setText(p.street);
    site.state.setText(p.state);
    site.zip.setText(p.zip);
    site.phone.setText(p.phone);
    site.fax.setText(p.fax);
    site.indexnowkey.setText(p.indexNowKey);
    site.sitemap.setText(p.indexNowSitemap);
    site.changedonly.setChecked(p.indexNowChangedOnly == "1");
    // The stored description becomes the memo's only line.
    site.desc.setLines(descriptionFromStored(p.desc));
}

// Needs at least the address part. The URL is recomputed before ProfileStore::addressProblem
// judges the profile, so the check sees the current parts.
void MainForm::savedbbClick() {
    if (site.url2.text().empty()) {
        ui().showMessage("You must at least have a web site entered to save.");
        return;
    }
    recomputeUrl();
    if (std::string problem = ProfileStore::addressProblem(siteProfile()); !problem.empty()) {
        ui().showMessage(problem);
        return;
    }
    SiteSaveDialog dlg(*this);
    ui().showModal(dlg);
}

// The inner scope destroys the dialog before recomputeUrl runs on whatever profile it loaded.
void MainForm::loaddbbClick() {
    if (!fileExists(path("sites\\hvxprofiles.hvx"))) {
        ui().showMessage("You cannot load a site profile until you save one.");
        return;
    }
    {
        SiteLoadDialog dlg(*this);
        ui().showModal(dlg);
    }
    recomputeUrl();
}

// Resets every field to empty, except the category, which returns to its "SELECT A CATEGORY"
// placeholder. The URL is then recomputed from the empty parts.
void MainForm::cleardbbClick() {
    site.url1.setText("");
    site.url2.setText("");
    site.title.setText("");
    site.desc.clear();
    site.category.setText("SELECT A CATEGORY");
    for (int i = 0; i < 18; ++i) site.key(i).setText("");
    for (Edit* e : {&site.name, &site.company, &site.city, &site.country, &site.email, &site.address, &site.state,
                    &site.zip, &site.phone, &site.fax, &site.indexnowkey, &site.sitemap})
        e->setText("");
    site.changedonly.setChecked(false);
    recomputeUrl();
}

}  // namespace halvex
