/*
 * Configures the Site Data tab's controls once the member initialisers have built them on the
 * form: it sets the scheme choices, the hints, the description's 256-character limit and the
 * sorted category list. The only controls made here are the keyword edits.
 */
#include "profiles/site_data_tab.h"

namespace halvex {

SiteDataTab::SiteDataTab(Form& form) : f(form) {
    url1.setItems({"http://", "https://"});
    url2.setHint("Enter the web page you wish to submit.  Do not use http://");
    url.setVisible(false);
    desc.setMaxLength(256);
    category.setSorted(true);
    // Creates key1 to key18 in order, so key(i) with i from 0 to 17 reaches them.
    for (int i = 1; i <= 18; ++i) keys.push_back(std::make_unique<Edit>(f, "key" + std::to_string(i)));
    indexnowkey.setHint("The site's IndexNow key: 8 to 128 letters, digits and \"-\". The site must serve it as the "
                        "file KEY.txt at its root (\"Save Key File...\" writes that file).");
    sitemap.setHint("The address or file of the site's sitemap: IndexNow engines are then sent every address it "
                    "lists of this site. Empty: the web page alone.");
    changedonly.setHint("Send IndexNow engines only the addresses that are new, or whose lastmod changed since the "
                        "engine last accepted them.");
}

}  // namespace halvex
