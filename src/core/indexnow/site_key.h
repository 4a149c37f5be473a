// The IndexNow buttons of the Site Data tab: "New Key" and "Save Key File...".
#pragma once

namespace halvex {

struct SiteDataTab;
class Ui;

// "New Key": a new key from the system's random source into the key box.
// When the box holds a key already, asks first: the site's key file must
// then be replaced too.
void newkeybtnClick(SiteDataTab& site, Ui& ui);

// "Save Key File...": writes KEY.txt, holding only the key, where the person
// chooses, for them to put at the root of the site. A key that is missing or
// not of the key's form is refused with a message.
void savekeybtnClick(SiteDataTab& site, Ui& ui);

}  // namespace halvex
