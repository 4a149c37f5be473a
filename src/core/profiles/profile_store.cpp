#include "profiles/profile_store.h"

#include <algorithm>

#include "fileio/files.h"
#include "ini/ini_store.h"
#include "util/text.h"

namespace halvex {

ProfileStore::ProfileStore(std::string baseDir) : baseDir_(std::move(baseDir)) {}

std::string ProfileStore::profilesPath() const { return dataPath(baseDir_, "sites\\hvxprofiles.hvx"); }
std::string ProfileStore::namesPath() const { return dataPath(baseDir_, "sites\\hvxplist.hvx"); }
std::string ProfileStore::urlsPath() const { return dataPath(baseDir_, "sites\\hvxurls.hvx"); }
std::string ProfileStore::reversePath() const { return dataPath(baseDir_, "sites\\hvxurlsrev.hvx"); }

static std::vector<std::string> linesIfExists(const std::string& path) {
    return fileExists(path) ? readLines(path) : std::vector<std::string>{};
}

std::vector<std::string> ProfileStore::loadNames() const { return linesIfExists(namesPath()); }
std::vector<std::string> ProfileStore::loadUrls() const { return linesIfExists(urlsPath()); }

void ProfileStore::save(const std::string& name, const SiteProfile& profile, std::vector<std::string>& names,
                        std::vector<std::string>& urls) const {
    ensureDir(dataPath(baseDir_, "sites"));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    writeLines(namesPath(), names);
    const std::string full = profile.fullAddress();
    if (!full.empty() && std::find(urls.begin(), urls.end(), full) == urls.end()) urls.push_back(full);
    writeLines(urlsPath(), urls);
    {
        IniStoreEx ini(profilesPath());
        const std::string section = cutText(name);
        for (const SiteField& f : siteFields()) ini.WriteString(section, f.keyWritten, cutText(fieldOf(profile, f)));
        ini.close();
    }
    {
        IniStoreEx rev(reversePath());
        rev.WriteString(cutText(full), "profile", cutText(name));
        rev.close();
    }
}

ProfileStore::Loaded ProfileStore::load(const std::string& name) const {
    Loaded r;
    IniStoreEx ini(profilesPath());
    const std::string section = cutText(name);
    r.lastRun = ini.ReadString(section, "LASTRUN", "Last Submission: Unknown");
    for (const SiteField& f : siteFields()) fieldOf(r.profile, f) = ini.ReadString(section, f.keyRead, f.loadDefault);
    return r;
}

void ProfileStore::remove(const std::string& name, std::vector<std::string>& names, std::vector<std::string>& urls) const {
    const std::string section = cutText(name);
    std::string full;
    {
        IniStoreEx ini(profilesPath());
        full = ini.ReadString(section, "FORWARD", "") + ini.ReadString(section, "URL", "");
        ini.EraseSection(section);
        ini.close();
    }
    {
        IniStoreEx rev(reversePath());
        rev.EraseSection(cutText(full));
        rev.close();
    }
    // Where an entry stands more than once, the last one goes.
    auto removeLast = [](std::vector<std::string>& v, const std::string& s) {
        auto it = std::find(v.rbegin(), v.rend(), s);
        if (it != v.rend()) v.erase(std::next(it).base());
    };
    removeLast(urls, full);
    removeLast(names, name);
    writeLines(namesPath(), names);
    writeLines(urlsPath(), urls);
}

std::string ProfileStore::profileForUrl(const std::string& fullAddress) const {
    IniStoreEx rev(reversePath());
    return rev.ReadString(cutText(fullAddress), "profile", "");
}

}  // namespace halvex
