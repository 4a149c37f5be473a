// The Page Builder tab of the main window: the page's title, sixteen
// keywords, a description, the address the page leads to, an optional
// image and the forwarding switch, and "Generate", which checks them, asks
// for a file name and writes the page (page/page_writer.h).
//
// Entering the tab fills title, keywords and description from the current
// site every time, over whatever was typed there; the address, the image
// and the switch keep their values. Nothing of the tab is stored except the
// switch, which is a setting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "page/page_writer.h"
#include "profiles/site_profile.h"

namespace halvex {

struct PageBuilderTab {
    explicit PageBuilderTab(Form& f);
    Form& f;
    Label pbtitlelabel{f, "pbtitlelabel", "Site Title - Be Descriptive:"};
    Edit pbtitleedit{f, "pbtitleedit"};
    Label pbkeylabel{f, "pbkeylabel", "Keywords - Don't repeat them:"};
    std::vector<std::unique_ptr<Edit>> keys;  // pbkey1edit .. pbkey16edit
    Label pbdesclabel{f, "pbdesclabel", "Brief Description of Site Contents:"};
    Edit pbdescedit{f, "pbdescedit"};
    Label pburllabel{f, "pburllabel", "Link to:"};
    Edit pburledit{f, "pburledit"};
    Label pnimagelabel{f, "pnimagelabel",
                       "Title Image Name: (This image must reside in the same directory on your web server as the "
                       "page being generated:"};
    Edit pnimage{f, "pnimage"};
    CheckBox forwardcheck{f, "forwardcheck", "Auto-Forward to Home Page"};
    Button BitBtn7{f, "BitBtn7", "Generate"};

    Edit& key(int i) { return *keys[static_cast<std::size_t>(i)]; }  // 0-based: key(0) is pbkey1edit

    // Entering the tab: title and description from the site's title,
    // keywords 1 to 16 from the site's first sixteen.
    void prefill(const SiteProfile& site);
    // "Generate": checks the title and the address, asks for the file with
    // the save dialog and writes the page. The maker's address goes into the
    // footer.
    void BitBtn7Click();
    // What the page is made of, as the tab holds it now.
    PageContent content() const;
};

}  // namespace halvex
