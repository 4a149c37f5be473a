// The store of named site profiles under sites/:
//   hvxprofiles.hvx  INI, one section per profile name
//   hvxplist.hvx     the profile names, in order of first save
//   hvxurls.hvx      the full addresses of saved profiles, each once
//   hvxurlsrev.hvx   INI, one section per full address, key "profile"
#pragma once

#include <string>
#include <vector>

#include "profiles/site_profile.h"

namespace halvex {

class ProfileStore {
public:
    explicit ProfileStore(std::string baseDir);

    std::string profilesPath() const;
    std::string namesPath() const;
    std::string urlsPath() const;
    std::string reversePath() const;

    // The name list and the address list as the dialogs load them: the
    // file's lines, or empty when the file does not exist.
    std::vector<std::string> loadNames() const;
    std::vector<std::string> loadUrls() const;

    // Stores the profile under the name. names and urls are the lists the
    // dialog holds; they are updated and written whole. Throws FileError;
    // files written before the failing step keep their new content.
    void save(const std::string& name, const SiteProfile& profile, std::vector<std::string>& names,
              std::vector<std::string>& urls) const;

    struct Loaded {
        SiteProfile profile;
        std::string lastRun;  // "LASTRUN", default "Last Submission: Unknown"
    };
    // Reads the named profile; absent keys give their defaults.
    Loaded load(const std::string& name) const;

    // Removes the profile from all four files.
    void remove(const std::string& name, std::vector<std::string>& names, std::vector<std::string>& urls) const;

    // The profile name the reverse index holds for a full address ("" when none).
    std::string profileForUrl(const std::string& fullAddress) const;

private:
    std::string baseDir_;
};

}  // namespace halvex
