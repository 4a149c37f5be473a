// The store of named site profiles under sites/:
//   hvxprofiles.hvx  INI, one section per profile name
//   hvxplist.hvx     the profile names, in order of first save
//   hvxurls.hvx      the full addresses of saved profiles, each once
//   hvxurlsrev.hvx   INI, one section per full address, key "profile"
//
// Every save, delete and last-run stamp holds the base directory's lock
// (fileio/file_lock.h) and reads the lists again under it, so two processes
// saving at once both keep their profiles. A save writes the profile before
// it lists it, and a delete unlists it before removing it: a kill midway
// leaves at worst a section no list names, which the next save of that name
// takes over, never a listed name without its profile.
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

    // Why a profile cannot be stored under name so that it reads back whole,
    // as the message shown; empty when it can. The section header "[name]"
    // and the reverse index's line "profile=name" must each fit the
    // 255-byte line.
    static std::string nameProblem(const std::string& name);
    // The same for the profile's address: the reverse index's header
    // "[address]" and the line "URL=..." must fit; so must the sitemap's
    // line "INDEXNOWSITEMAP=...".
    static std::string addressProblem(const SiteProfile& profile);

    // Stores the profile under the name. names and urls receive the lists
    // as written: the files' lists at this moment, with the name and the
    // address added. Throws FileError; files written before the failing
    // step keep their new content. Call nameProblem and addressProblem first.
    void save(const std::string& name, const SiteProfile& profile, std::vector<std::string>& names,
              std::vector<std::string>& urls) const;

    struct Loaded {
        SiteProfile profile;
        std::string lastRun;  // "LASTRUN", default "Last Submission: Unknown"
    };
    // Reads the named profile; absent keys give their defaults.
    Loaded load(const std::string& name) const;

    // Writes "LASTRUN" of the named profile (the submission run's stamp).
    void stampLastRun(const std::string& name, const std::string& text) const;

    // Removes the profile from all four files; names and urls receive the
    // lists as written.
    void remove(const std::string& name, std::vector<std::string>& names, std::vector<std::string>& urls) const;

    // The profile name the reverse index holds for a full address ("" when none).
    std::string profileForUrl(const std::string& fullAddress) const;

private:
    std::string baseDir_;
};

}  // namespace halvex
