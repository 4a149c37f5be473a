// The IndexNow group of the Site Data tab: the key with "New Key" and "Save
// Key File...", the sitemap and "Only new and changed".
#pragma once

class QGroupBox;

namespace halvex {

class ControlPlacer;
struct SiteDataTab;

QGroupBox* buildIndexNowGroup(ControlPlacer& p, SiteDataTab& s);

}  // namespace halvex
