/*
 * Defines the table that reads and writes a profile section. Each entry pairs the key a field is
 * written with and the key it is read with, gives its load default, and names the SiteProfile
 * string it fills, either through a member pointer or, for keywords, an index into keys.
 * siteFields builds its entries once, in write order. laterSiteFields lists the IndexNow fields
 * that are handled apart from them. descriptionFromStored turns the stored description back into
 * the memo's lines.
 */
#include "profiles/site_profile.h"

#include "app/maker.h"

namespace halvex {

// Only one trailing blank is dropped. "Fast hosting " gives the single line "Fast hosting", and "a
// " keeps "a ". The result has one line, or none for an empty value.
std::vector<std::string> descriptionFromStored(const std::string& stored) {
    if (stored.empty()) return {};
    if (stored.back() == ' ') return {stored.substr(0, stored.size() - 1)};
    return {stored};
}

const std::array<SiteField, 33>& siteFields() {
    static const std::array<SiteField, 33> fields = [] {
        // The entries are 5 leading fields, 18 keywords and 10 contact fields, which fill the 33
        // slots exactly. Adding an entry means raising the size here and in the header.
        std::array<SiteField, 33> f{};
        int i = 0;
        f[i++] = {"FORWARD", "FORWARD", "", &SiteProfile::scheme, -1};
        f[i++] = {"URL", "URL", "", &SiteProfile::address, -1};
        f[i++] = {"TITLE", "TITLE", "None Entered", &SiteProfile::title, -1};
        f[i++] = {"desc", "DESC", "None Entered", &SiteProfile::desc, -1};
        f[i++] = {"CATEGORY", "CATEGORY", "Miscellaneous", &SiteProfile::category, -1};
        static const char* const kKeys[18] = {"KEY1",  "KEY2",  "KEY3",  "KEY4",  "KEY5",  "KEY6",
                                              "KEY7",  "KEY8",  "KEY9",  "KEY10", "KEY11", "KEY12",
                                              "KEY13", "KEY14", "KEY15", "KEY16", "KEY17", "KEY18"};
        // Keyword entries have no member pointer. fieldOf uses keyIndex k to pick keys[k], so KEY1
        // maps to keys[0].
        for (int k = 0; k < 18; ++k) f[i++] = {kKeys[k], kKeys[k], "", nullptr, k};
        f[i++] = {"NAME", "NAME", "", &SiteProfile::name, -1};
        f[i++] = {"COMPANY", "COMPANY", "None Entered", &SiteProfile::company, -1};
        f[i++] = {"CITY", "CITY", "None Entered", &SiteProfile::city, -1};
        f[i++] = {"COUNTRY", "COUNTRY", "None Entered", &SiteProfile::country, -1};
        f[i++] = {"email", "EMAIL", kPlaceholderEmail, &SiteProfile::email, -1};
        f[i++] = {"address", "ADDRESS", "None Entered", &SiteProfile::street, -1};
        f[i++] = {"state", "STATE", "NA", &SiteProfile::state, -1};
        f[i++] = {"zip", "ZIP", "00000", &SiteProfile::zip, -1};
        f[i++] = {"phone", "PHONE", "000-000-0000", &SiteProfile::phone, -1};
        f[i++] = {"fax", "FAX", "000-000-0000", &SiteProfile::fax, -1};
        return f;
    }();
    return fields;
}

const std::array<LaterSiteField, 3>& laterSiteFields() {
    static const std::array<LaterSiteField, 3> fields = {{
        {"INDEXNOWKEY", &SiteProfile::indexNowKey},
        {"INDEXNOWSITEMAP", &SiteProfile::indexNowSitemap},
        {"INDEXNOWCHANGED", &SiteProfile::indexNowChangedOnly},
    }};
    return fields;
}

}  // namespace halvex
