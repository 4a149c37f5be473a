// Finding a site in the text of a result page.
#pragma once

#include <string_view>

namespace halvex {

// The 1-based number of the first result entry of the page whose address
// contains the site, or 0.
//
// An entry begins after each occurrence of entryMarker; its address runs
// from the first "http:" after the marker up to the next endMarker (or to
// the end of the page when none follows). Entries are counted in turn; after
// an entry the scan goes on past its address. Markers match exactly; the site
// and the addresses are compared without regard to case (ASCII letters); an
// empty site never matches. The page is walked once, so the time is linear
// in its length.
int FindSiteInPage(std::string_view page, std::string_view entryMarker, std::string_view endMarker,
                   std::string_view site);

// The same scan, also counting the entries it passed: all of the page's
// entries when the site is not among them (an empty site is then looked for
// through the whole page, matching none).
int FindSiteInPage(std::string_view page, std::string_view entryMarker, std::string_view endMarker,
                   std::string_view site, int& entries);

// Whether a result's address contains the site, as the scan compares them:
// without regard to case (ASCII letters); an empty site never matches.
bool AddressHoldsSite(std::string_view address, std::string_view site);

}  // namespace halvex
