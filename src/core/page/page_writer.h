// The page the Page Builder writes: a single HTML page for a site's
// keywords. Its title, description and keywords go into meta tags, a hidden
// form field, a comment and text written in the colour of its background,
// around the visible title, an optional image and a link (or a script that
// forwards the visitor) to the site's real home page.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace halvex {

struct PageContent {
    std::string title;                // T
    std::array<std::string, 16> keys; // K1 .. K16, any may be empty
    std::string desc;                 // D
    std::string url;                  // U, where the page links or forwards to
    std::string image;                // I, empty: no image line
    bool forward = false;             // F: the script forwards the visitor to U
    std::string makerUrl;             // the address of the footer's link
};

// The page's bytes: one line per entry, each ended by CR LF. Every value is
// written as HTML text (see htmlEscape), and inside the forwarding script as
// the text of a script string, so no value can open a tag, end an attribute
// or leave the script.
std::string pageText(const PageContent& c);

// A value as the text of a double-quoted script string inside an HTML page:
// backslash and double quote escaped, "<" written as \x3C so "</script>"
// cannot appear, the two line separators of the script language as \u2028
// and \u2029.
std::string scriptStringText(std::string_view s);

}  // namespace halvex
