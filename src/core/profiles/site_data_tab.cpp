#include "profiles/site_data_tab.h"

namespace halvex {

SiteDataTab::SiteDataTab(Form& form) : f(form) {
    url1.setItems({"http://", "https://"});
    url2.setHint("Enter the web page you wish to submit.  Do not use http://");
    url.setVisible(false);
    desc.setMaxLength(256);
    category.setSorted(true);
    for (int i = 1; i <= 18; ++i) keys.push_back(std::make_unique<Edit>(f, "key" + std::to_string(i)));
}

}  // namespace halvex
