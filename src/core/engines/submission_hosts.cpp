/*
 * Keeps the table of the eighteen engines whose submission address the program builds itself, each
 * with a compiled-in host, and finds an engine name's row in it. SubmissionHosts starts from those
 * compiled-in hosts. load then lays over them any non-empty value from the Submission section of
 * the hosts file. So a row's host comes from the file first and from the table second.
 */
#include "engines/submission_hosts.h"

#include "fileio/files.h"
#include "ini/ini_store.h"

namespace halvex {

const std::array<BuiltInAddress, kBuiltInAddresses>& builtInAddresses() {
    // A function-local static built once on first use; its 0-based order is the row index that
    // builtInAddressRow returns and the address builder in request.cpp switches on.
    static const std::array<BuiltInAddress, kBuiltInAddresses> rows = {{
        {"Infoseek", "www.infoseek.com"},
        {"Meta Data", "harvest.metadata.example"},
        {"Lycos UK", "www.lycos.co.uk"},
        {"Lycos Germany", "www.lycos.de"},
        {"Lycos Sweden", "www.lycos.se"},
        {"Lycos", "www.lycos.com"},
        {"Intersearch", "www.intersearch.com.au"},
        {"Infospace", "www.infospace.com"},
        {"HotBot", "www.hotbot.com"},
        {"Fireball", "www.fireball.de"},
        {"Eule", "www.eule.de"},
        {"Scrub The Web", "www.scrubtheweb.com"},
        {"Northern Light", "www.northernlight.com"},
        {"Austronaut", "www.austronaut.at"},
        {"Ariana", "www.ariana.se"},
        {"Anzwers", "www.anzwers.com.au"},
        {"Euro Seek Links", "www.euroseek.net"},
        {"Alta Vista", "add-url.altavista.com"},
    }};
    return rows;
}

int builtInAddressRow(std::string_view name) {
    const auto& rows = builtInAddresses();
    // A linear, exact comparison: "lycos" or "Lycos " gives -1.
    for (int i = 0; i < kBuiltInAddresses; ++i)
        if (name == rows[i].engine) return i;
    return -1;
}

SubmissionHosts::SubmissionHosts() {
    const auto& rows = builtInAddresses();
    for (int i = 0; i < kBuiltInAddresses; ++i) hosts_[i] = rows[i].defaultHost;
}

SubmissionHosts SubmissionHosts::load(const std::string& baseDir) {
    SubmissionHosts h;
    IniStoreEx ini(dataPath(baseDir, kHostsFile));
    const auto& rows = builtInAddresses();
    for (int i = 0; i < kBuiltInAddresses; ++i) {
        std::string v = ini.ReadString(kSubmissionHostsSection, rows[i].engine, "");
        // An empty value is treated like a missing key and leaves the compiled-in host in place.
        if (!v.empty()) h.hosts_[i] = std::move(v);
    }
    return h;
}

}  // namespace halvex
