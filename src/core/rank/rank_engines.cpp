/*
 * Holds the compiled-in table of the eight rank engines and builds, from an engine's index, a host
 * and a phrase or typed text, the addresses of its result pages and of its lookup. rankEngines()
 * is the one source of keys and hosts: rankEngineByKey searches its rows, and RankHosts fills its
 * two arrays from them before RankHosts::load lays the values of the hosts file over them. Both
 * address builders pass the host through hostAddress first, so every address starts with a scheme,
 * then append the engine's fixed path and query with the phrase or text inserted as passed.
 */
#include "rank/rank_engines.h"

#include "fileio/files.h"
#include "ini/ini_store.h"
#include "util/text.h"

namespace halvex {

// A function-local static, so the table is built once on first call and every caller shares the
// same rows; rows are in RankEngineIndex order, so row i is the engine that the switch statements
// below handle as case i.
const std::array<RankEngineInfo, kRankEngines>& rankEngines() {
    static const std::array<RankEngineInfo, kRankEngines> rows = {{
        {"is", 25, false, "Checking InfoSeek results ", "Checking InfoSeek results ", "Checked InfoSeek", "%</b>", " ",
         "www.infoseek.com", "www.infoseek.com"},
        {"yh", 50, false, "Checking Yahoo results ", "Checking Yahoo results ", "Checked Yahoo", "HREF", "<b>",
         "search.yahoo.com", "search.yahoo.com"},
        {"av", 10, false, "Checking Alta Vista results ", "Checking Alta Vista results ", "Checked Alta Vista",
         ". </b>", " ", "www.altavista.com", "www.altavista.com"},
        {"aol", 50, true, "Checking NetFind results ", "Checking NetFind results ", "Checked AOL Net Find",
         "geneva,arial\">", " ", "netfind.aol.com", "netfind.aol.com"},
        {"ly", 50, false, "Checking Lycos results ", "Checking Lycos results ", "Checked Lycos", "%]", " ",
         "lycospro.lycos.com", "www.lycos.com"},
        {"ex", 50, true, "Checking Excite results ", "Checking Excite results ", "Checked Excite", "% </B></FONT>", " ",
         "search.excite.com", "search.excite.com"},
        {"hb", 50, true, "Checking Hot Bot results ", "Checking HotBot results ", "Checked Hot Bot", ". </B>",
         "%</font>", "www.hotbot.com", "www.hotbot.com"},
        {"wc", 50, false, "Checking WC results ", "Checking WC results ", "Checked Web Crawler", "% </B>", "</A>",
         "www.webcrawler.com", "www.webcrawler.com"},
    }};
    return rows;
}

// Linear search over the eight keys; matching is exact and case-sensitive, so "YH" gives -1, as
// does an empty key.
int rankEngineByKey(std::string_view key) {
    const auto& rows = rankEngines();
    for (int i = 0; i < kRankEngines; ++i)
        if (key == rows[i].key) return i;
    return -1;
}

std::string hostAddress(std::string_view host) {
    auto startsNoCase = [&](std::string_view prefix) {
        return host.size() >= prefix.size() && equalsNoCase(host.substr(0, prefix.size()), prefix);
    };
    if (!startsNoCase("https://") && !startsNoCase("http://")) return "http://" + std::string(host);
    while (host.size() > 1 && host.back() == '/' && !host.ends_with("://")) host.remove_suffix(1);
    return std::string(host);
}

// The phrase is appended with no further encoding, and offset becomes whatever start value the
// engine's query wants: offset+1 for kInfoSeek and kLycos, offset itself for kYahoo and
// kWebCrawler.
std::string rankPageAddress(int engine, std::string_view host, std::string_view phrase, int offset, bool firstPage) {
    const std::string P(phrase);
    // The later-page forms of kAolNetFind, kExcite and kHotBot name the 50-result page before the
    // one wanted: offset 100 sends 50. It is computed for every engine but read only by those
    // three.
    const std::string before = std::to_string(offset - 50);  // the later-page forms name the page before
    std::string a = hostAddress(host);
    switch (engine) {
        case kInfoSeek:
            return a + "/Titles?qt=" + P + "&lk=ip-noframes&st=" + std::to_string(offset + 1) + "&rf=0&nh=25";
        case kYahoo:
            return a + "/search?o=1&p=" + P + "&d=y&n=50&n=50&n=50&hc=5&hs=952&h=s&b=" + std::to_string(offset);
        case kAltaVista:
            // kAltaVista picks its form by offset rather than by firstPage: offsets 0 and 10 have
            // fixed forms, and any other offset sends stq=offset-10 with navig fields naming
            // offset, so offset 20 gives stq=10&navig20.x=6&navig20.y=14.
            if (offset == 0) return a + "/cgi-bin/query?pg=q&what=web&kl=XX&q=" + P;
            if (offset == 10) return a + "/cgi-bin/query?pg=q&what=web&kl=XX&q=" + P + "&navig10.x=8&navig10.y=9";
            return a + "/cgi-bin/query?pg=q&stq=" + std::to_string(offset - 10) + "&what=web&kl=XX&q=" + P + "&navig" +
                   std::to_string(offset) + ".x=6&navig" + std::to_string(offset) + ".y=14";
        case kAolNetFind:
            // Here and for kExcite and kHotBot, firstPage alone chooses the first-page form; the
            // offset is then not sent at all.
            if (firstPage)
                return a + "/search.gw?search=" + P +
                       "&Search=Find%21&look=excite_netfind_us&sorig=rpage&perPage=50&showSummary=false";
            return a + "/search.gw?lk=excite_netfind_us&c=web&start=" + before + "&showSummary=false&s=" + P +
                   "&perPage=50";
        case kLycos:
            return a + "/cgi-bin/pursuit?query=" + P +
                   "&maxhits=50&results=terse&adv=1&mtemp=java&etemp=error_java&rt=1&rtwm=500&rttf=50&rtfd=50&rtpn=15"
                   "&rtpy=50&rtor=10&first=" +
                   std::to_string(offset + 1);
        case kExcite:
            if (firstPage) return a + "/search.gw?search=" + P + "&Search=Find%21&sorig=rpage&perPage=50&showSummary=false";
            return a + "/search.gw?look=default&collection=web&search=" + P + "&start=" + before +
                   "&showSummary=false&perPage=50&next=Next+Results";
        case kHotBot:
            // kHotBotToken is placed as a path segment between the host and the result page, in
            // both forms.
            if (firstPage)
                return a + "/" + kHotBotToken + "/hResult.html?SM=MC&MT=" + P +
                       "&DV=7&RG=.com&DC=50&DE=0&OPs=MDRTP&_v=2&DU=days&SW=web&search.x=25&search.y=11";
            return a + "/" + kHotBotToken + "/hResult.html?DV=7&OPs=MDRTP&MT=" + P + "&base=" + before +
                   "&DE=0&RG=.com&DC=50&DU=days&_v=2&NUMMOD=0&act.next.x=5&act.next.y=15";
        case kWebCrawler:
            return a + "/cgi-bin/WebQuery?search=" + P + "&src=wc_more&perPage=50&start=" + std::to_string(offset);
    }
    // An engine index outside RankEngineIndex gives an empty address.
    return {};
}

// One address per engine with no paging; the text is appended exactly as typed, so any encoding
// must already be in it.
std::string lookupAddress(int engine, std::string_view host, std::string_view text) {
    const std::string T(text);
    std::string a = hostAddress(host);
    switch (engine) {
        case kInfoSeek: return a + "/Titles?col=WW&qt=url%3A" + T + "&lk=ip-noframes";
        case kYahoo: return a + "/search?p=" + T;
        case kAltaVista: return a + "/cgi-bin/query?pg=q&what=web&kl=XX&q=" + T;
        case kLycos:
            return a + "/cgi-bin/pursuit?etemp=error_nojava&mtemp=nojava&adv=1&cat=lycos&npl=matchmode%3Dand%26adv%3D1&query=" +
                   T;
        case kAolNetFind: return a + "/search.gw?search=" + T + "&lk=excite_netfind_us";
        case kExcite: return a + "/search.gw?trace=a&search=" + T;
        // Unlike its result pages, kHotBot's lookup carries no kHotBotToken in its path.
        case kHotBot:
            return a + "/hResult.html/?SM=MC&MT=" + T +
                   "&DV=7&RG=.com&DC=10&DE=2&OPs=MDRTP&_v=2&DU=days&SW=web&search.x=20&search.y=9";
        case kWebCrawler: return a + "/cgi-bin/WebQuery?searchText=" + T;
    }
    return {};
}

// Slot i of both arrays takes row i's compiled-in hosts, which load then overrides.
RankHosts::RankHosts() {
    const auto& rows = rankEngines();
    for (int i = 0; i < kRankEngines; ++i) {
        rank[i] = rows[i].rankHost;
        lookup[i] = rows[i].lookupHost;
    }
}

// Starts from the compiled-in hosts and overrides each slot whose key holds a non-empty value in
// the Rank or Lookup section; an absent key or an empty value keeps the default, so the file can
// never leave a host blank.
RankHosts RankHosts::load(const std::string& baseDir) {
    RankHosts h;
    IniStoreEx ini(dataPath(baseDir, kEngineHostsFile));
    const auto& rows = rankEngines();
    for (int i = 0; i < kRankEngines; ++i) {
        std::string r = ini.ReadString(kRankHostsSection, rows[i].key, "");
        if (!r.empty()) h.rank[i] = std::move(r);
        std::string l = ini.ReadString(kLookupHostsSection, rows[i].key, "");
        if (!l.empty()) h.lookup[i] = std::move(l);
    }
    return h;
}

}  // namespace halvex
