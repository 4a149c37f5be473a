#include "engines/request.h"

#include "app/main_form.h"
#include "app/maker.h"
#include "engines/catalogue.h"
#include "engines/category_numbers.h"
#include "engines/engine_definition.h"
#include "engines/submission_hosts.h"
#include "util/text.h"

namespace halvex {

namespace {

void setDefault(Edit& e, std::string_view def) {
    if (e.text().empty()) e.setText(def);
}

// name=value& onto the body.
void appendPair(std::string& body, std::string_view name, std::string_view value) {
    body.append(name);
    body += '=';
    body.append(value);
    body += '&';
}

// The address of a built-in row. row is 0-based; the values are the Site
// Data fields after their defaults.
std::string builtInAddress(int row, const std::string& host, const SiteDataTab& s, const std::string& address,
                           const std::string& descText, const std::string& engineCategory) {
    const auto k = [&](int i) -> const std::string& { return s.keys[i]->text(); };
    const std::string firstFourKeywords = k(0) + "+" + k(1) + "+" + k(2) + "+" + k(3);
    std::string p;
    switch (row + 1) {
    case 1: p = "/AddURL/addurl?sv=IS&lk=ip-noframes&nh=10&url=" + address + "&CAT=Add%2FUpdate+URL&pg=URL.html"; break;
    case 2: p = "/cgi-bin/RDU/Harvest/admin.cgi?url=" + address + "&node=Rootnodes&Depth=0&max_url=1"; break;
    case 3:
    case 4:
    case 6: p = "/cgi-bin/spider_now.pl?query=" + address + "&email=" + s.email.text(); break;
    case 5: p = "/cgi-bin/urlSave?url=" + address; break;
    case 7: p = "/cgi-bin/add?u=" + address; break;
    case 8:
        p = "/_4_00538680__jejm/homepage?type=biz&title=" + s.title.text() + "&url=" + address +
            "&keywords=" + firstFourKeywords + "&org=" + s.company.text() + "&city=" + s.city.text() +
            "&state=" + s.state.text() + "&country=" + s.country.text() + "&name=" + s.name.text() +
            "&email=" + s.email.text() + "&phone=" + s.phone.text() + "&fax=" + s.fax.text() +
            "&descrip=" + descText + "&arbooos=1";
        break;
    case 9: p = "/addurl2.html?newurl=" + address + "&email=" + s.email.text(); break;
    case 10: p = "/register-fireball.fcg?url=" + address + "&action=register"; break;
    case 11: p = "/cgi-bin/addurl.exe?URL=" + address; break;
    case 12:
        p = "/cgi-bin/addurl.cgi?action=Add+Listing&Title=" + s.title.text() + "&Email=" + s.email.text() +
            "&URL=" + address + "&cat=" + engineCategory + "&Description=" + descText +
            "&Keywords=" + firstFourKeywords;
        break;
    case 13:
        p = "/cgi-bin/urlsubmit.pl?page=" + address + "&contact=" + s.name.text() + "&email=" + s.email.text() +
            "&sb.x=37&sb.y=9";
        break;
    case 14: p = "/cgi-bin/url.pl?url=" + address; break;
    case 15: p = "/abin/addurl.pl?url=" + address; break;
    case 16:
        p = "/aK57QRTWB061E3A9F0C47D25B8E1F06A39C2D7B4/addurl.html?newurl=" + address + "&email=" + s.email.text() +
            "&Send=Send";
        break;
    case 17:
        // The key is named for the country, so the country field goes there.
        p = "/page?page=addurl2&ifl=uk&urlen=" + address + "&name=" + s.name.text() + "&email=" + s.email.text() +
            "&sitename=" + s.title.text() + "&desc=" + descText + "&cat=" + engineCategory +
            "&country=" + s.country.text();
        break;
    case 18: p = "/cgi-bin/newurl?ad=1&q=" + address; break;
    }
    return "http://" + host + p;
}

}  // namespace

EngineRequest buildRequest(SiteDataTab& s, std::string_view name, EngineDefinition& def, int& categoryNumber,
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
        std::string field = def.field(it.key);
        if (!field.empty()) appendPair(body, field, *it.value);
    }

    // 4. All eighteen keyword boxes, empty ones included.
    if (std::string field = def.field("KEYWORDS"); !field.empty()) {
        body += field;
        body += '=';
        for (int i = 0; i < 18; ++i) {
            if (i > 0) body += ", ";
            body += s.key(i).text();
        }
        body += '&';
    }

    // 5. The category: the number keeps its previous value when the text
    // matches none of the list.
    categoryNumber = halvex::categoryNumber(s.category.text(), categoryNumber);
    const std::string engineCategory = def.category(categoryNumber);
    if (std::string field = def.field("category"); !field.empty()) appendPair(body, field, engineCategory);

    // 6. Fixed extra fields. Only the low eight bits of the count count.
    std::string countText = def.value("ExtraFields", "extrafields");
    const unsigned count = static_cast<unsigned>(strToInt(countText.empty() ? "0" : countText)) & 0xFFu;
    for (unsigned i = 1; i <= count; ++i) {
        std::string extra = def.value("ExtraFields", "Extra" + std::to_string(i));
        if (extra.empty()) continue;
        std::size_t comma = extra.find(',');
        if (comma == std::string::npos) appendPair(body, "", extra);
        else appendPair(body, std::string_view(extra).substr(0, comma), std::string_view(extra).substr(comma + 1));
    }

    // 7. Where and how.
    r.target = def.action();
    r.method = def.method();
    r.homeUrl = def.homeUrl();

    // 8. The engines whose address the program builds itself.
    if (int row = builtInAddressRow(name); row >= 0)
        r.target = builtInAddress(row, hosts.host(row), s, address, r.descText, engineCategory);
    return r;
}

EngineRequest buildEngineRequest(MainForm& form, const std::string& name, int& categoryNumber) {
    auto path = existingDefinition(form.BaseDir(), name);
    if (!path) throw DefinitionMissing(name);
    EngineDefinition def(*path);
    if (builtInAddressRow(name) >= 0) {
        SubmissionHosts hosts = SubmissionHosts::load(form.BaseDir());
        return buildRequest(form.site, name, def, categoryNumber, hosts);
    }
    static const SubmissionHosts compiledIn;
    return buildRequest(form.site, name, def, categoryNumber, compiledIn);
}

}  // namespace halvex
