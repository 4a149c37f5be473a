/*
 * Keeps site profiles in four files in the base folder's sites directory: an INI file with one
 * section per profile name, a reverse INI file from full address to profile name, and plain line
 * lists of the names and the full addresses. Writers take the folder lock and re-read both lists
 * from disk before changing them, so entries that another process saved in the meantime are kept;
 * readers take no lock. Every section name and value written to an INI file goes through cutText
 * first. nameProblem and addressProblem tell a caller beforehand when a value would not fit one
 * line.
 */
#include "profiles/profile_store.h"

#include <algorithm>

#include "fileio/file_lock.h"
#include "fileio/files.h"
#include "ini/ini_store.h"
#include "util/text.h"

namespace halvex {

ProfileStore::ProfileStore(std::string baseDir) : baseDir_(std::move(baseDir)) {}

std::string ProfileStore::profilesPath() const { return dataPath(baseDir_, "sites\\hvxprofiles.hvx"); }
std::string ProfileStore::namesPath() const { return dataPath(baseDir_, "sites\\hvxplist.hvx"); }
std::string ProfileStore::urlsPath() const { return dataPath(baseDir_, "sites\\hvxurls.hvx"); }
std::string ProfileStore::reversePath() const { return dataPath(baseDir_, "sites\\hvxurlsrev.hvx"); }

std::vector<std::string> ProfileStore::loadNames() const { return readLinesIfExists(namesPath()); }
std::vector<std::string> ProfileStore::loadUrls() const { return readLinesIfExists(urlsPath()); }

std::string ProfileStore::nameProblem(const std::string& name) {
    // "profile=" + name is the longer of the two lines that hold the name.
    const std::size_t most = kMaxLine - std::string_view("profile=").size();
    if (name.size() > most) {
        return "This profile name is too long to be stored whole: at most " + std::to_string(most) +
               " characters (fewer with letters outside A to Z).  Please choose a shorter name.";
    }
    return {};
}

std::string ProfileStore::addressProblem(const SiteProfile& profile) {
    // "[" scheme address "]" and "URL=" address each fit one line.
    const std::size_t scheme = profile.scheme.size();
    const std::size_t most = std::min(scheme + 2 > kMaxLine ? 0 : kMaxLine - 2 - scheme, kMaxLine - 4);
    if (profile.address.size() > most) {
        return "This web page address is too long to be stored whole: at most " + std::to_string(most) +
               " characters after the scheme.  Please shorten it before saving.";
    }
    // "INDEXNOWSITEMAP=" and the sitemap fit one line.
    const std::size_t sitemapMost = kMaxLine - std::string_view("INDEXNOWSITEMAP=").size();
    if (profile.indexNowSitemap.size() > sitemapMost) {
        return "This sitemap address is too long to be stored whole: at most " + std::to_string(sitemapMost) +
               " characters.  Please shorten it before saving.";
    }
    return {};
}

void ProfileStore::save(const std::string& name, const SiteProfile& profile, std::vector<std::string>& names,
                        std::vector<std::string>& urls) const {
    ensureDir(dataPath(baseDir_, "sites"));
    FileLock lock = lockFolder(baseDir_);
    const std::string full = profile.fullAddress();
    {
        IniStoreEx ini(profilesPath());
        const std::string section = cutText(name);
        // Every field in siteFields is written, empty or not; the later fields below have their
        // key removed when empty, and load reads them back as "" through its default.
        for (const SiteField& f : siteFields()) ini.WriteString(section, f.keyWritten, cutText(fieldOf(profile, f)));
        for (const LaterSiteField& f : laterSiteFields()) {
            const std::string& v = profile.*f.member;
            if (v.empty()) ini.DeleteKey(section, f.key);
            else ini.WriteString(section, f.key, cutText(v));
        }
        // Closed while the lock is still held, before the reverse file and the lists are touched.
        ini.close();
    }
    {
        IniStoreEx rev(reversePath());
        // The full address is the section and "profile" its only key, so an address saved under a
        // second name now points to the later name.
        rev.WriteString(cutText(full), "profile", cutText(name));
        rev.close();
    }
    // The lists as they are now: another process may have saved since the
    // dialog read them.
    names = loadNames();
    urls = loadUrls();
    // A name or address already listed is not added again and an empty one never is; both lists
    // are rewritten even when nothing was added.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    writeLines(namesPath(), names);
    if (!full.empty() && std::find(urls.begin(), urls.end(), full) == urls.end()) urls.push_back(full);
    writeLines(urlsPath(), urls);
}

ProfileStore::Loaded ProfileStore::load(const std::string& name) const {
    Loaded r;
    IniStoreEx ini(profilesPath());
    const std::string section = cutText(name);
    // A section without a LASTRUN key, including a name that was never saved, gives "Last
    // Submission: Unknown".
    r.lastRun = ini.ReadString(section, "LASTRUN", "Last Submission: Unknown");
    // Fields are read under keyRead, which need not match the keyWritten that save uses, and each
    // field falls back to its own loadDefault.
    for (const SiteField& f : siteFields()) fieldOf(r.profile, f) = ini.ReadString(section, f.keyRead, f.loadDefault);
    for (const LaterSiteField& f : laterSiteFields()) r.profile.*f.member = ini.ReadString(section, f.key, "");
    return r;
}

void ProfileStore::stampLastRun(const std::string& name, const std::string& text) const {
    // Writes only LASTRUN, under the lock, leaving the section's other keys and both lists as they
    // were.
    FileLock lock = lockFolder(baseDir_);
    IniStoreEx profiles(profilesPath());
    profiles.WriteString(cutText(name), "LASTRUN", cutText(text));
    profiles.close();
}

void ProfileStore::remove(const std::string& name, std::vector<std::string>& names, std::vector<std::string>& urls) const {
    FileLock lock = lockFolder(baseDir_);
    const std::string section = cutText(name);
    std::string full;
    {
        IniStoreEx ini(profilesPath());
        // The address is read before the section is erased, because the list entry and the reverse
        // section are both found by it.
        full = ini.ReadString(section, "FORWARD", "") + ini.ReadString(section, "URL", "");
    }
    // Unlisted first, then removed.
    names = loadNames();
    urls = loadUrls();
    // Where an entry stands more than once, the last one goes.
    auto removeLast = [](std::vector<std::string>& v, const std::string& s) {
        // The search runs from the end, and std::next(it).base() is the forward iterator to the
        // same element; for example, removing a from {a, b, a} leaves {a, b}.
        auto it = std::find(v.rbegin(), v.rend(), s);
        if (it != v.rend()) v.erase(std::next(it).base());
    };
    removeLast(urls, full);
    removeLast(names, name);
    writeLines(namesPath(), names);
    writeLines(urlsPath(), urls);
    {
        IniStoreEx rev(reversePath());
        rev.EraseSection(cutText(full));
        rev.close();
    }
    {
        IniStoreEx ini(profilesPath());
        ini.EraseSection(section);
        ini.close();
    }
}

std::string ProfileStore::profileForUrl(const std::string& fullAddress) const {
    IniStoreEx rev(reversePath());
    // Empty when no profile was saved under that address; the address is cut the same way save cut
    // it, so the lookup finds the section that save wrote.
    return rev.ReadString(cutText(fullAddress), "profile", "");
}

}  // namespace halvex
