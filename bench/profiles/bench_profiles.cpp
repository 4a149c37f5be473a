// The profile store at 10,000 profiles: opening it and reading one profile,
// and saving one profile into it, each against the floor of reading (or
// reading and rewriting) the same bytes as plain lines.
//
// Usage: bench_profiles [PROFILES]   (default 10000). Prints the medians and
// the ratios; the goal is open within 2x of its floor, save within 3x.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "ini/ini_store.h"
#include "profiles/profile_store.h"

using namespace halvex;
using Clock = std::chrono::steady_clock;

// Runs fn the given number of times, timing each run in milliseconds, then sorts the times and
// returns the middle one; with 15 runs that is index 7, the eighth fastest, so a few slow runs do
// not move the result. runs must be at least 1, since the middle element is read without a check.
static double medianMs(int runs, const std::function<void()>& fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto a = Clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Every profile is the same except for its address and title, which carry i, so each one gets its
// own address and reverse-index section while the records stay close to one size.
static SiteProfile sampleProfile(int i) {
    SiteProfile p;
    p.scheme = "http://";
    p.address = "www.site" + std::to_string(i) + ".example/index.html";
    p.title = "The site number " + std::to_string(i) + " with a title of ordinary length";
    p.desc = "A description of the site that runs to a good length, as most descriptions do, about what it offers. ";
    p.category = "Business";
    for (int k = 0; k < 18; ++k) p.keys[k] = "keyword" + std::to_string(k);
    p.name = "Webmaster";
    p.company = "Company";
    p.city = "City";
    p.country = "Country";
    p.email = "webmaster@site.example";
    p.street = "1 Street";
    p.state = "ST";
    p.zip = "12345";
    p.phone = "555-000-0000";
    p.fax = "555-000-0001";
    return p;
}

int main(int argc, char** argv) {
    // The count comes from the first argument; atoi gives 0 for text that is not a number.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. base ends with a slash so that the store's file names
    // can be appended to it.
    std::string base = std::string(mkdtemp(tmpl.data())) + "/";
    ensureDir(base + "sites");
    ProfileStore store(base);

    // Build the store as the program writes it (with LASTRUN: 34 keys each).
    {
        // Four files are built together: the list of names, the list of addresses, the profile
        // sections, and the reverse sections that map each address back to its profile name.
        std::vector<std::string> names, urls, profileLines, revLines;
        for (int i = 0; i < count; ++i) {
            SiteProfile p = sampleProfile(i);
            std::string name = "Profile " + std::to_string(i);
            names.push_back(name);
            urls.push_back(p.fullAddress());
            profileLines.push_back("[" + name + "]");
            for (const SiteField& f : siteFields()) profileLines.push_back(std::string(f.keyWritten) + "=" + fieldOf(p, f));
            profileLines.push_back("LASTRUN=Last Submission: 12/12/26");
            // An empty line closes each section in both section files.
            profileLines.emplace_back();
            revLines.push_back("[" + p.fullAddress() + "]");
            revLines.push_back("profile=" + name);
            revLines.emplace_back();
        }
        writeLines(store.namesPath(), names);
        writeLines(store.urlsPath(), urls);
        writeLines(store.profilesPath(), profileLines);
        writeLines(store.reversePath(), revLines);
    }
    // The profile read and saved is the middle one, so a lookup cannot win by finding it first or
    // last; with 10000 profiles it is "Profile 5000".
    const std::string target = "Profile " + std::to_string(count / 2);
    const int runs = 15;

    // The floor for opening is reading the profiles file's lines alone, with nothing parsed or
    // looked up.
    double openFloor = medianMs(runs, [&] { (void)readLines(store.profilesPath()); });
    double open = medianMs(runs, [&] { (void)store.load(target); });

    const std::vector<std::string> files = {store.namesPath(), store.urlsPath(), store.profilesPath(), store.reversePath()};
    // The floor for saving reads and rewrites all four files.
    double saveFloor = medianMs(runs, [&] {
        for (const auto& f : files) writeLines(f, readLines(f));
    });
    int round = 0;
    double save = medianMs(runs, [&] {
        // Names and addresses are loaded inside each timed run, so reading them counts toward the
        // save's time.
        auto names = store.loadNames();
        auto urls = store.loadUrls();
        SiteProfile p = sampleProfile(count / 2);
        p.title += " changed " + std::to_string(round++);  // a real change, so the file is rewritten
        store.save(target, p, names, urls);
    });

    // The size is in decimal megabytes (bytes / 1e6).
    std::printf("profile store: %d profiles, %.1f MB\n", count,
                std::filesystem::file_size(store.profilesPath()) / 1e6);
    // A ratio above 1 means slower than the floor; the goals allow 2 for opening and 3 for saving.
    std::printf("open + read one profile: %8.2f ms   floor (read lines) %8.2f ms   ratio %.2f (goal <= 2)\n", open,
                openFloor, open / openFloor);
    std::printf("SaveProfile:             %8.2f ms   floor (rewrite)    %8.2f ms   ratio %.2f (goal <= 3)\n", save,
                saveFloor, save / saveFloor);
    std::filesystem::remove_all(base);
    return 0;
}
