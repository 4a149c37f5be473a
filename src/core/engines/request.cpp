#include "engines/request.h"

#include <cerrno>

#include "app/maker.h"
#include "engines/catalogue.h"
#include "engines/category_numbers.h"
#include "engines/engine_definition.h"
#include "engines/submission_hosts.h"
#include "fileio/files.h"
#include "profiles/site_data_tab.h"
#include "util/text.h"

namespace halvex {

namespace {

void setDefault(Edit& e, std::string_view def) {
    if (e.text().empty()) e.setText(def);
}

// name=value& onto the body; the value as it stands.
void appendPair(std::string& body, std::string_view name, std::string_view value) {
    body.append(name);
    body += '=';
    body.append(value);
    body += '&';
}

// The address of a built-in row. row is 0-based; the values are the Site
// Data fields after their defaults, each encoded here; engineCategory is the
// engine's own and goes as it stands.
std::string builtInAddress(int row, const std::string& host, const SiteDataTab& s, const std::string& descText,
                           std::string_view engineCategory) {
    const auto v = [](const Edit& e) { return formEncode(e.text()); };
    const std::string address = formEncode(s.url.text());
    const std::string desc = formEncode(descText);
    const auto k = [&](int i) { return formEncode(s.keys[i]->text()); };
    const std::string firstFourKeywords = k(0) + "+" + k(1) + "+" + k(2) + "+" + k(3);
    const std::string cat(engineCategory);
    std::string p;
    switch (row + 1) {
    case 1: p = "/AddURL/addurl?sv=IS&lk=ip-noframes&nh=10&url=" + address + "&CAT=Add%2FUpdate+URL&pg=URL.html"; break;
    case 2: p = "/cgi-bin/RDU/Harvest/admin.cgi?url=" + address + "&node=Rootnodes&Depth=0&max_url=1"; break;
    case 3:
    case 4:
    case 6: p = "/cgi-bin/spider_now.pl?query=" + address + "&email=" + v(s.email); break;
    case 5: p = "/cgi-bin/urlSave?url=" + address; break;
    case 7: p = "/cgi-bin/add?u=" + address; break;
    case 8:
        p = "/_4_00538680__jejm/homepage?type=biz&title=" + v(s.title) + "&url=" + address +
            "&keywords=" + firstFourKeywords + "&org=" + v(s.company) + "&city=" + v(s.city) +
            "&state=" + v(s.state) + "&country=" + v(s.country) + "&name=" + v(s.name) +
            "&email=" + v(s.email) + "&phone=" + v(s.phone) + "&fax=" + v(s.fax) +
            "&descrip=" + desc + "&arbooos=1";
        break;
    case 9: p = "/addurl2.html?newurl=" + address + "&email=" + v(s.email); break;
    case 10: p = "/register-fireball.fcg?url=" + address + "&action=register"; break;
    case 11: p = "/cgi-bin/addurl.exe?URL=" + address; break;
    case 12:
        p = "/cgi-bin/addurl.cgi?action=Add+Listing&Title=" + v(s.title) + "&Email=" + v(s.email) +
            "&URL=" + address + "&cat=" + cat + "&Description=" + desc + "&Keywords=" + firstFourKeywords;
        break;
    case 13:
        p = "/cgi-bin/urlsubmit.pl?page=" + address + "&contact=" + v(s.name) + "&email=" + v(s.email) +
            "&sb.x=37&sb.y=9";
        break;
    case 14: p = "/cgi-bin/url.pl?url=" + address; break;
    case 15: p = "/abin/addurl.pl?url=" + address; break;
    case 16:
        p = "/aK57QRTWB061E3A9F0C47D25B8E1F06A39C2D7B4/addurl.html?newurl=" + address + "&email=" + v(s.email) +
            "&Send=Send";
        break;
    case 17:
        // The key is named for the country, so the country field goes there.
        p = "/page?page=addurl2&ifl=uk&urlen=" + address + "&name=" + v(s.name) + "&email=" + v(s.email) +
            "&sitename=" + v(s.title) + "&desc=" + desc + "&cat=" + cat + "&country=" + v(s.country);
        break;
    case 18: p = "/cgi-bin/newurl?ad=1&q=" + address; break;
    }
    return "http://" + host + p;
}

}  // namespace

EngineRequest buildRequest(SiteDataTab& s, std::string_view name, const EngineDefinition& def, int& categoryNumber,
                           const SubmissionHosts& hosts) {
    EngineRequest r;
    // 1. The description text.
    for (const auto& line : s.desc.lines()) {
        r.descText += line;
        r.descText += ' ';
    }
    if (r.descText.empty()) r.descText = "No Description Entered";

    // 2. Without an address there is nothing to submit; otherwise empty
    // fields get their defaults, visibly, whether or not the engine asks.
    const std::string address = s.url.text();
    if (address.empty()) {
        r.noAddress = true;
        return r;
    }
    setDefault(s.title, "None Entered");
    setDefault(s.name, "None Entered");
    setDefault(s.email, kPlaceholderEmail);
    setDefault(s.company, "None Entered");
    setDefault(s.address, "None Entered");
    setDefault(s.city, "None Entered");
    setDefault(s.state, "NA");
    setDefault(s.zip, "00000");
    setDefault(s.country, "NA");
    setDefault(s.phone, "000-000-0000");
    setDefault(s.fax, "000-000-0000");
    setDefault(s.key(0), address);

    // 3. The profile items the engine takes, in this order.
    const struct {
        const char* key;
        const std::string* value;
    } items[] = {
        {"URL", &address},          {"TITLE", &s.title.text()},     {"NAME", &s.name.text()},
        {"EMAIL", &s.email.text()}, {"COMPANY", &s.company.text()}, {"ADDRESS", &s.address.text()},
        {"CITY", &s.city.text()},   {"STATE", &s.state.text()},     {"ZIP", &s.zip.text()},
        {"COUNTRY", &s.country.text()}, {"PHONE", &s.phone.text()}, {"FAX", &s.fax.text()},
        {"DESC", &r.descText},
    };
    std::string& body = r.body;
    for (const auto& it : items) {
        std::string_view field = def.field(it.key);
        if (!field.empty()) appendPair(body, field, formEncode(*it.value));
    }

    // 4. All eighteen keyword boxes, empty ones included, joined into one
    // value.
    if (std::string_view field = def.field("KEYWORDS"); !field.empty()) {
        std::string joined;
        for (int i = 0; i < 18; ++i) {
            if (i > 0) joined += ", ";
            joined += s.key(i).text();
        }
        appendPair(body, field, formEncode(joined));
    }

    // 5. The category: the number keeps its previous value when the text
    // matches none of the list.
    categoryNumber = halvex::categoryNumber(s.category.text(), categoryNumber);
    const std::string_view engineCategory = def.category(categoryNumber);
    if (std::string_view field = def.field("category"); !field.empty()) appendPair(body, field, engineCategory);

    // 6. Fixed extra fields. Only the low eight bits of the count count.
    std::string_view countText = def.value("ExtraFields", "extrafields");
    const unsigned count = static_cast<unsigned>(strToInt(countText.empty() ? "0" : countText)) & 0xFFu;
    for (unsigned i = 1; i <= count; ++i) {
        std::string_view extra = def.value("ExtraFields", "Extra" + std::to_string(i));
        if (extra.empty()) continue;
        std::size_t comma = extra.find(',');
        if (comma == std::string_view::npos) appendPair(body, "", extra);
        else appendPair(body, extra.substr(0, comma), extra.substr(comma + 1));
    }

    // 7. Where and how.
    r.target = def.action();
    r.method = def.method();
    r.homeUrl = def.homeUrl();

    // 8. The engines whose address the program builds itself.
    if (int row = builtInAddressRow(name); row >= 0)
        r.target = builtInAddress(row, hosts.host(row), s, r.descText, engineCategory);
    return r;
}

std::string readEngineDefinition(const std::string& baseDir, const std::string& name) {
    auto path = engineDefinitionPath(baseDir, name);
    if (!path) throw DefinitionMissing(name);
    // One read tells whether the file is there and gives its bytes.
    try {
        return readFileBytes(*path);
    } catch (const FileError& e) {
        // A file that is there but may not be read is an error of its own;
        // anything else (no file, a folder by that name) is no definition.
        if (e.errnum() == EACCES || e.errnum() == EPERM) throw FileError(ioErrorText(e.errnum()), e.errnum());
        throw DefinitionMissing(name);
    }
}

EngineRequest buildEngineRequest(const std::string& baseDir, SiteDataTab& site, const std::string& name,
                                 const EngineDefinition& def, int& categoryNumber) {
    if (builtInAddressRow(name) >= 0) {
        SubmissionHosts hosts = SubmissionHosts::load(baseDir);
        return buildRequest(site, name, def, categoryNumber, hosts);
    }
    static const SubmissionHosts compiledIn;
    return buildRequest(site, name, def, categoryNumber, compiledIn);
}

EngineRequest buildEngineRequest(const std::string& baseDir, SiteDataTab& site, const std::string& name,
                                 int& categoryNumber) {
    const EngineDefinition def(readEngineDefinition(baseDir, name));
    return buildEngineRequest(baseDir, site, name, def, categoryNumber);
}

}  // namespace halvex
