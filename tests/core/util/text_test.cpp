// The text helpers that keep values from changing the meaning of what they
// are put into: HTML pages and form-encoded requests.
#include <gtest/gtest.h>

#include "util/text.h"

namespace halvex {
namespace {

TEST(Text, HtmlEscapeAndFormEncode) {
    struct Case {
        const char* name;
        std::string in;
        const char* html;
        const char* form;
    };
    const Case cases[] = {
        {"plain text passes", "Abc-1.2_x~", "Abc-1.2_x~", "Abc-1.2_x~"},
        {"form fields cannot be added", "A & B = C", "A &amp; B = C", "A+%26+B+%3D+C"},
        {"tags and quotes", "<b a=\"x\">", "&lt;b a=&quot;x&quot;&gt;", "%3Cb+a%3D%22x%22%3E"},
        {"line breaks and plus", "a\r\nb+c", "a\r\nb+c", "a%0D%0Ab%2Bc"},
        {"utf-8 bytes one by one", "\xC3\xA9", "\xC3\xA9", "%C3%A9"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlEscape(c.in), c.html);
        EXPECT_EQ(formEncode(c.in), c.form);
    }
}

}  // namespace
}  // namespace halvex
