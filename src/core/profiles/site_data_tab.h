// The Site Data tab: the fields of the current site as the person edits
// them. Every feature that needs the site reads these fields at that moment
// (the submission run writes defaults into empty ones and loads each listed
// site's profile into them), so a feature takes this tab rather than the
// whole main window.
#pragma once

#include <memory>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"

namespace halvex {

struct SiteDataTab {
    explicit SiteDataTab(Form& f);
    Form& f;
    Label webpagelabel{f, "webpagelabel", "Web Page:"};
    ComboBox url1{f, "url1"};
    Edit url2{f, "url2"};
    Edit url{f, "url"};  // hidden: the full address
    Label titlelabel{f, "titlelabel", "Site Title:"};
    Edit title{f, "title"};
    Label desclabel{f, "desclabel", "Description:"};
    Memo desc{f, "desc"};
    Label categorylabel{f, "categorylabel", "Category:"};
    ComboBox category{f, "category"};
    Label keywordslabel{f, "keywordslabel", "Keywords:"};
    std::vector<std::unique_ptr<Edit>> keys;  // key1 .. key18
    Label namelabel{f, "namelabel", "Your Name:"};
    Edit name{f, "name"};
    Label companylabel{f, "companylabel", "Company Name:"};
    Edit company{f, "company"};
    Label citylabel{f, "citylabel", "City:"};
    Edit city{f, "city"};
    Label countrylabel{f, "countrylabel", "Country:"};
    Edit country{f, "country"};
    Label emaillabel{f, "emaillabel", "E-Mail:"};
    Edit email{f, "email"};
    Label addresslabel{f, "addresslabel", "Address:"};
    Edit address{f, "address"};
    Label statelabel{f, "statelabel", "State:"};
    Edit state{f, "state"};
    Label ziplabel{f, "ziplabel", "Postal:"};
    Edit zip{f, "zip"};
    Label phonelabel{f, "phonelabel", "Phone:"};
    Edit phone{f, "phone"};
    Label faxlabel{f, "faxlabel", "Fax:"};
    Edit fax{f, "fax"};
    Label lastruntext{f, "lastruntext", "Last Submission: Unknown"};
    Button savedbb{f, "savedbb", "Save Current Site"};
    Button loaddbb{f, "loaddbb", "Load Saved Site"};
    Button cleardbb{f, "cleardbb", "Clear All Fields"};
    // IndexNow: the site's key, and what a run sends to IndexNow engines
    // (the handlers are in indexnow/site_key.h).
    GroupBox indexnowgroup{f, "indexnowgroup", "IndexNow"};
    Label indexnowkeylabel{f, "indexnowkeylabel", "Key:"};
    Edit indexnowkey{f, "indexnowkey"};
    Button newkeybtn{f, "newkeybtn", "New Key"};
    Button savekeybtn{f, "savekeybtn", "Save Key File..."};
    Label sitemaplabel{f, "sitemaplabel", "Sitemap:"};
    Edit sitemap{f, "sitemap"};
    CheckBox changedonly{f, "changedonly", "Only new and changed"};

    Edit& key(int i) { return *keys[i]; }  // 0-based: key(0) is key1
};

}  // namespace halvex
