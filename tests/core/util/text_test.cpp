// The text helpers that keep values from changing the meaning of what they
// are put into: HTML pages and form-encoded requests.
#include <gtest/gtest.h>

#include "util/text.h"

namespace halvex {
namespace {

// htmlEscape changes only &, <, > and the double quote; formEncode keeps letters, digits and - . _
// ~, turns a space into + and every other byte into % with two upper-case hex digits, so a + in
// the input becomes %2B.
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

TEST(Text, ReadableTextKeepsCharactersAndMarksOtherBytes) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ascii and tabs", "Error   :\tx", "Error   :\tx"},
        {"two, three and four byte characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a lone continuation byte", "a\x80" "b", "a?b"},
        {"a cut sequence at the end", "ok\xE2\x82", "ok??"},
        {"a cut sequence before ascii", "\xE2x", "?x"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "?????"},
        {"a surrogate", "\xED\xA0\x80", "???"},
        {"beyond the last character", "\xF4\x90\x80\x80\xFF", "?????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readableText(c.in), c.out);
    }
}

}  // namespace
}  // namespace halvex
