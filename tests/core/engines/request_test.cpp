// Building the request one engine receives: body order, defaults written into
// the Site Data fields, keywords, categories, extra fields and the built-in
// addresses; the site's values form-encoded, the definition's as they stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/category_numbers.h"
#include "engines/request.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

namespace {

// A session whose Site Data holds a complete site, and a way to write
// definition files as the data folder holds them.
struct RequestSession : Session {
    MainForm& m = start();
    RequestSession() {
        m.site.url1.setText("http://");
        m.site.url2.setText("www.site.example/a b");
        m.recomputeUrl();
        m.site.title.setText("A & B = C");
        m.site.desc.setLines({"first", "second"});
        m.site.category.setText("Business => Finance");
        for (int i = 0; i < 18; ++i) m.site.key(i).setText("k" + std::to_string(i + 1));
        m.site.name.setText("Ann");
        m.site.email.setText("ann@site.example");
        m.site.company.setText("Co");
        m.site.address.setText("1 Road");
        m.site.city.setText("Town");
        m.site.state.setText("ST");
        m.site.zip.setText("12345");
        m.site.country.setText("Land");
        m.site.phone.setText("555");
        m.site.fax.setText("556");
    }
    void define(const std::string& engine, const std::string& ini) {
        std::string crlf;
        for (char c : ini) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        dir.write("data/" + engine + ".hvx", crlf);
    }
    EngineRequest build(const std::string& engine) { return buildEngineRequest(m.BaseDir(), m.site, engine, category); }
    void emptySite() {
        for (Edit* e : {&m.site.title, &m.site.name, &m.site.email, &m.site.company, &m.site.address, &m.site.city,
                        &m.site.state, &m.site.zip, &m.site.country, &m.site.phone, &m.site.fax})
            e->setText("");
        for (int i = 0; i < 18; ++i) m.site.key(i).setText("");
        m.site.desc.clear();
    }
    int category = 0;
};

const char* const kAllFields =
    "[Fields]\nURL=u\nTITLE=t\nNAME=n\nEMAIL=e\nCOMPANY=c\nADDRESS=a\nCITY=ci\nSTATE=s\nZIP=z\nCOUNTRY=co\n"
    "PHONE=p\nFAX=f\nDESC=d\nKEYWORDS=kw\ncategory=cat\n[Categories]\n24=fin\n[SITE]\nACTION=http://x.example/add\n"
    "METHOD=POST\nURL=http://x.example/\n";

// The session's address, as a form sends it.
const std::string kU = "http%3A%2F%2Fwww.site.example%2Fa+b";

}  // namespace

TEST(Request, BodyTakesEveryFieldInOrderEachSiteValueEncoded) {
    RequestSession s;
    // The file's key order is not the body's order.
    s.define("Full", std::string("[Fields]\nDESC=d\ncategory=cat\nKEYWORDS=kw\nFAX=f\n") + (kAllFields + 9));
    EngineRequest r = s.build("Full");
    // "A & B = C" stays one value of one field; the keywords are one value.
    EXPECT_EQ(r.body,
              "u=" + kU + "&t=A+%26+B+%3D+C&n=Ann&e=ann%40site.example&c=Co&a=1+Road&ci=Town&s=ST&"
              "z=12345&co=Land&p=555&f=556&d=first+second+&kw=k1%2C+k2%2C+k3%2C+k4%2C+k5%2C+k6%2C+k7%2C+k8%2C+k9%2C+"
              "k10%2C+k11%2C+k12%2C+k13%2C+k14%2C+k15%2C+k16%2C+k17%2C+k18&cat=fin&");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "http://x.example/add");
    EXPECT_EQ(r.homeUrl, "http://x.example/");
    EXPECT_EQ(r.descText, "first second ");  // the reports show it as typed
    EXPECT_EQ(s.category, 24);
}

TEST(Request, WhatTheDefinitionSaysGoesAsItStands) {
    RequestSession s;
    s.m.site.key(0).setText("caf\xc3\xa9~-._");
    s.define("Odd", "[Fields]\nTITLE=the title[]\nKEYWORDS=k w\ncategory=c&t\n[Categories]\n24=a b&c=d\n"
                    "[ExtraFields]\nextrafields=1\nExtra1=x y,1&2 3\n[SITE]\nACTION=http://o.example/a b?c=d e\n"
                    "METHOD=POST\n");
    EngineRequest r = s.build("Odd");
    EXPECT_EQ(r.body,
              "the title[]=A+%26+B+%3D+C&k w=caf%C3%A9~-._%2C+k2%2C+k3%2C+k4%2C+k5%2C+k6%2C+k7%2C+k8%2C+k9%2C+k10%2C+"
              "k11%2C+k12%2C+k13%2C+k14%2C+k15%2C+k16%2C+k17%2C+k18&c&t=a b&c=d&x y=1&2 3&");
    EXPECT_EQ(r.target, "http://o.example/a b?c=d e");
}

TEST(Request, EmptyFieldsGetTheirDefaultsVisiblyForEveryEngine) {
    RequestSession s;
    s.emptySite();
    // An engine that asks only for the address still fills every field.
    s.define("Spider", "[Fields]\nURL=u\nTITLE=t\nKEYWORDS=kw\nDESC=d\n[SITE]\nMETHOD=POST\n");
    EngineRequest r = s.build("Spider");
    EXPECT_EQ(r.body, "u=" + kU + "&t=None+Entered&d=No+Description+Entered&kw=" + kU +
                          "%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+&");
    EXPECT_EQ(r.descText, "No Description Entered");
    MainForm& m = s.m;
    EXPECT_EQ(m.site.title.text(), "None Entered");
    EXPECT_EQ(m.site.name.text(), "None Entered");
    EXPECT_EQ(m.site.email.text(), "none@none.example");
    EXPECT_EQ(m.site.company.text(), "None Entered");
    EXPECT_EQ(m.site.address.text(), "None Entered");
    EXPECT_EQ(m.site.city.text(), "None Entered");
    EXPECT_EQ(m.site.state.text(), "NA");
    EXPECT_EQ(m.site.zip.text(), "00000");
    EXPECT_EQ(m.site.country.text(), "NA");
    EXPECT_EQ(m.site.phone.text(), "000-000-0000");
    EXPECT_EQ(m.site.fax.text(), "000-000-0000");
    EXPECT_EQ(m.site.key(0).text(), "http://www.site.example/a b");
    EXPECT_EQ(m.site.key(1).text(), "");
    EXPECT_TRUE(m.site.desc.lines().empty());  // the description box keeps its emptiness
}

TEST(Request, WithoutAnAddressNothingIsWrittenOrBuilt) {
    RequestSession s;
    s.emptySite();
    s.m.site.url1.setText("");
    s.m.site.url2.setText("");
    s.m.recomputeUrl();
    s.define("Full", kAllFields);
    EngineRequest r = s.build("Full");
    EXPECT_TRUE(r.noAddress);
    EXPECT_EQ(r.descText, "No Description Entered");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.target, "");
    EXPECT_EQ(s.m.site.title.text(), "");
    EXPECT_EQ(s.m.site.key(0).text(), "");
}

TEST(Request, ExtraFields) {
    struct Case {
        const char* section;
        const char* body;
    } cases[] = {
        {"extrafields=2\nExtra1=lang,en\nExtra2=sub\n", "lang=en&=sub&"},
        {"extrafields=257\nExtra1=a,1\nExtra2=b,2\n", "a=1&"},
        {"extrafields=256\nExtra1=a,1\n", ""},
        {"extrafields=\nExtra1=a,1\n", ""},
        {"Extra1=a,1\n", ""},
        {"extrafields=3\nExtra1=q,a,b,c\nExtra2=\nExtra3=,v\n", "q=a,b,c&=v&"},
        {"EXTRAFIELDS=0x2\nextra1=x,1\nextra2=y,\n", "x=1&y=&"},
    };
    for (const Case& c : cases) {
        RequestSession s;
        s.define("X", std::string("[Fields]\nURL=u\n[ExtraFields]\n") + c.section + "[SITE]\nMETHOD=POST\n");
        EXPECT_EQ(s.build("X").body, "u=" + kU + "&" + c.body) << c.section;
    }
}

TEST(Request, ANonNumericExtraFieldCountIsAnErrorAfterTheDefaults) {
    RequestSession s;
    s.emptySite();
    s.define("Bad", "[Fields]\nURL=u\n[ExtraFields]\nextrafields=two\n[SITE]\nMETHOD=POST\n");
    try {
        s.build("Bad");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "'two' is not a valid integer value");
    }
    EXPECT_EQ(s.m.site.title.text(), "None Entered");
}

TEST(Request, CategoryNumbers) {
    // The run's number carries over from engine to engine and site to site.
    struct Step {
        const char* text;
        int number;
    } steps[] = {
        {"No Such Category", 0},            // unmatched at the start of a run
        {"Travel => Agents", 31},           // reuses Communications => Consultants
        {"travel => agents", 31},           // exact comparison: keeps the previous number
        {"Travel => Publications", 30},     // reuses Communications => Advertising
        {"Arts & Entertainment => General", 0},
        {"Transportation = General", 117},  // one "="
        {"Transportation => General", 117}, // no such text
        {"Travel => Hotels", 136},
        {"Travel => Hotels ", 136},         // no trimming
        {"", 136},
    };
    RequestSession s;
    s.define("Cat", "[Fields]\ncategory=c\n[Categories]\n0=zero\n30=adv\n31=cons\n117=trans\n[SITE]\nMETHOD=GET\n");
    const char* expected[] = {"c=zero&", "c=cons&", "c=cons&", "c=adv&", "c=zero&", "c=trans&", "c=trans&", "c=&", "c=&", "c=&"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        s.m.site.category.setText(steps[i].text);
        EXPECT_EQ(s.build("Cat").body, expected[i]) << steps[i].text;
        EXPECT_EQ(s.category, steps[i].number) << steps[i].text;
    }
    EXPECT_EQ(categoryTexts().size(), 139u);
    EXPECT_EQ(categoryNumber("Miscellaneous", 5), 99);
}

TEST(Request, KeywordsAlwaysHoldSeventeenSeparators) {
    RequestSession s;
    for (int i = 1; i < 18; ++i) s.m.site.key(i).setText("");
    s.m.site.key(0).setText("only");
    s.m.site.key(17).setText("last");
    s.define("K", "[Fields]\nKEYWORDS=k\n[SITE]\nMETHOD=POST\n");
    EXPECT_EQ(s.build("K").body, "k=only%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+%2C+last&");
}

TEST(Request, MethodAndTargetComeFromTheDefinition) {
    RequestSession s;
    // A GET engine without a built-in address is sent its ACTION alone;
    // the body is still built (the run does not send it).
    s.define("Getter", "[Fields]\nURL=u\n[SITE]\nACTION=http://g.example/add?fixed=1\nMETHOD=GET\nURL=http://g.example/\n");
    EngineRequest r = s.build("Getter");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "http://g.example/add?fixed=1");
    // A definition without a SITE section, or with a lower-case method,
    // builds; the run then sends nothing.
    s.define("NoSite", "[Fields]\nURL=u\n");
    r = s.build("NoSite");
    EXPECT_EQ(r.method, "");
    EXPECT_EQ(r.target, "");
    s.define("Lower", "[SITE]\nmethod=post\n");
    EXPECT_EQ(s.build("Lower").method, "post");
}

TEST(Request, MalformedDefinitionsNeverCrash) {
    RequestSession s;
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    s.dir.write("data/Garbage.hvx", garbage);
    EXPECT_NO_THROW(s.build("Garbage"));
    // A value longer than a line may be is cut by the reader.
    s.define("Long", "[Fields]\nURL=" + std::string(400, 'x') + "\n[SITE]\nMETHOD=POST\n");
    EngineRequest r = s.build("Long");
    EXPECT_EQ(r.body, std::string(251, 'x') + "=" + kU + "&");
}

TEST(Request, MissingDefinitionAndNamesThatWouldLeaveTheDataFolder) {
    RequestSession s;
    s.dir.write("sites/outside.hvx", "[SITE]\nMETHOD=POST\n");
    s.dir.write("data/sub/inner.hvx", "[SITE]\nMETHOD=POST\n");
    for (const std::string& name : std::vector<std::string>{"Nobody", "../sites/outside", "sub/inner", "sub\\inner", std::string("x\0y", 3)}) {
        try {
            s.build(name);
            ADD_FAILURE() << name << ": built";
        } catch (const DefinitionMissing& e) {
            // (A message is C text: it ends at a NUL.)
            EXPECT_STREQ(e.what(), ("Data file for " + name + " missing.").c_str());
        }
    }
    // A folder by an engine's name is no definition file.
    s.dir.write("data/Folder.hvx/x", "");
    EXPECT_THROW(s.build("Folder"), DefinitionMissing);
}

TEST(Request, BuiltInAddresses) {
    RequestSession s;
    MainForm& m = s.m;
    m.site.url1.setText("http://");
    m.site.url2.setText("www.a.example/p q");
    m.recomputeUrl();
    m.site.title.setText("T i");
    m.site.desc.setLines({"D"});
    m.site.key(1).setText("");
    m.site.key(2).setText("k 3");
    // Hosts are configuration; an engine missing from the file gets the
    // host compiled in.
    std::string hosts = "[Submission]\n";
    const char* names[] = {"Infoseek", "Meta Data", "Lycos UK", "Lycos Germany", "Lycos Sweden", "Lycos",
                           "Intersearch", "Infospace", "HotBot", "Fireball", "Eule", "Scrub The Web",
                           "Northern Light", "Austronaut", "Ariana", "Anzwers", "Euro Seek Links"};
    for (int i = 0; i < 17; ++i) hosts += std::string(names[i]) + "=h" + std::to_string(i + 1) + ".example\n";
    s.define("hosts", hosts);
    const std::string a = "http%3A%2F%2Fwww.a.example%2Fp+q";
    const std::string e = "ann%40site.example";
    struct Case {
        const char* engine;
        std::string target;
    } cases[] = {
        {"Infoseek", "http://h1.example/AddURL/addurl?sv=IS&lk=ip-noframes&nh=10&url=" + a + "&CAT=Add%2FUpdate+URL&pg=URL.html"},
        {"Meta Data", "http://h2.example/cgi-bin/RDU/Harvest/admin.cgi?url=" + a + "&node=Rootnodes&Depth=0&max_url=1"},
        {"Lycos UK", "http://h3.example/cgi-bin/spider_now.pl?query=" + a + "&email=" + e},
        {"Lycos Germany", "http://h4.example/cgi-bin/spider_now.pl?query=" + a + "&email=" + e},
        {"Lycos Sweden", "http://h5.example/cgi-bin/urlSave?url=" + a},
        {"Lycos", "http://h6.example/cgi-bin/spider_now.pl?query=" + a + "&email=" + e},
        {"Intersearch", "http://h7.example/cgi-bin/add?u=" + a},
        {"Infospace", "http://h8.example/_4_00538680__jejm/homepage?type=biz&title=T+i&url=" + a +
                          "&keywords=k1++k+3+k4&org=Co&city=Town&state=ST&country=Land&name=Ann&email=" + e +
                          "&phone=555&fax=556&descrip=D+&arbooos=1"},
        {"HotBot", "http://h9.example/addurl2.html?newurl=" + a + "&email=" + e},
        {"Fireball", "http://h10.example/register-fireball.fcg?url=" + a + "&action=register"},
        {"Eule", "http://h11.example/cgi-bin/addurl.exe?URL=" + a},
        {"Scrub The Web", "http://h12.example/cgi-bin/addurl.cgi?action=Add+Listing&Title=T+i&Email=" + e + "&URL=" + a +
                              "&cat=B/24&Description=D+&Keywords=k1++k+3+k4"},
        {"Northern Light", "http://h13.example/cgi-bin/urlsubmit.pl?page=" + a + "&contact=Ann&email=" + e + "&sb.x=37&sb.y=9"},
        {"Austronaut", "http://h14.example/cgi-bin/url.pl?url=" + a},
        {"Ariana", "http://h15.example/abin/addurl.pl?url=" + a},
        {"Anzwers", "http://h16.example/aK57QRTWB061E3A9F0C47D25B8E1F06A39C2D7B4/addurl.html?newurl=" + a + "&email=" + e +
                        "&Send=Send"},
        {"Euro Seek Links", "http://h17.example/page?page=addurl2&ifl=uk&urlen=" + a + "&name=Ann&email=" + e +
                                "&sitename=T+i&desc=D+&cat=B/24&country=Land"},
        {"Alta Vista", "http://add-url.altavista.com/cgi-bin/newurl?ad=1&q=" + a},
    };
    // The site's values are encoded, each keyword alone (the "+" between
    // them is the address's own), the engine's category value is not.
    for (const Case& c : cases) {
        // The method stays the definition's; the ACTION is replaced.
        s.define(c.engine, "[Categories]\n24=B/24\n[SITE]\nACTION=http://ignored.example/\nMETHOD=GET\nURL=http://home/\n");
        EngineRequest r = s.build(c.engine);
        EXPECT_EQ(r.target, c.target) << c.engine;
        EXPECT_EQ(r.method, "GET") << c.engine;
    }
    // Names match exactly.
    s.define("lycos", "[SITE]\nACTION=http://own.example/\nMETHOD=POST\n");
    EXPECT_EQ(s.build("lycos").target, "http://own.example/");
}
