// The fields of one site, as the Site Data tab shows them and the profile
// store keeps them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace halvex {

struct SiteProfile {
    std::string scheme;   // url1: "http://" or "https://"
    std::string address;  // url2: the address without scheme
    std::string title;
    std::string desc;  // the description as stored: one line
    std::string category;
    std::array<std::string, 18> keys;
    std::string name, company, city, country, email, street, state, zip, phone, fax;
    // IndexNow: the key, the sitemap, "1" for only new and changed.
    std::string indexNowKey, indexNowSitemap, indexNowChangedOnly;

    // The full address: scheme followed by address, no separator.
    std::string fullAddress() const { return scheme + address; }
};

// One stored field: the key it is written with, the key it is read with
// (the same entry: keys compare without regard to case) and its default
// when a profile is loaded.
struct SiteField {
    const char* keyWritten;
    const char* keyRead;
    const char* loadDefault;
    std::string SiteProfile::*member;  // null for the keyword fields (index in keyIndex)
    int keyIndex;                      // 0..17 for KEY1..KEY18, -1 otherwise
};

// The description as the memo shows it, from its stored form: the stored
// value is the lines joined, each followed by one blank, so one trailing
// blank is the writer's and is dropped here (otherwise every load and save
// would add a blank). An empty value is an empty description.
std::vector<std::string> descriptionFromStored(const std::string& stored);

// The stored fields in the order a profile section is written.
const std::array<SiteField, 33>& siteFields();

// Fields that profiles of earlier versions do without: written after the
// others and only when not empty (an emptied one is removed), so that a
// profile that never had them keeps its bytes. Absent, they load empty.
struct LaterSiteField {
    const char* key;
    std::string SiteProfile::*member;
};
const std::array<LaterSiteField, 3>& laterSiteFields();

inline std::string& fieldOf(SiteProfile& p, const SiteField& f) { return f.member ? p.*f.member : p.keys[f.keyIndex]; }
inline const std::string& fieldOf(const SiteProfile& p, const SiteField& f) {
    return f.member ? p.*f.member : p.keys[f.keyIndex];
}

}  // namespace halvex
