/*
 * Turns a MailMessage into the CR LF lines of the DATA text. encode writes the header lines
 * through addressLines and line, picks 7bit or quoted-printable from the character set and the
 * body's line lengths, then writes the body split at embedded line breaks. Every piece passes
 * through line, which adds the extra leading dot and the CR LF, and then goes to the writer given
 * at construction.
 */
#include "mail/mail_encoder.h"

#include <string>

#include "mail/quoted_printable.h"
#include "util/text.h"

namespace halvex {

namespace {

// Labels are padded to this width: "To:" gets seven blanks and "Subject:" two, so continuation
// lines of an address list line up under the first address.
constexpr std::size_t kLabelWidth = 10;
// A body line this long or longer makes a us-ascii body quoted-printable.
constexpr std::size_t kLongLine = 256;

std::string label(const char* name) {
    std::string s = name;
    if (s.size() < kLabelWidth) s.append(kLabelWidth - s.size(), ' ');
    return s;
}

std::string displayName(const std::string& name) {
    // Only a name with a dot and no quote is quoted, so "A. B" becomes "\"A. B\""; an empty name
    // leaves a leading blank before "<address>".
    if (name.find('.') != std::string::npos && name.find('"') == std::string::npos) return '"' + name + '"';
    return name;
}

std::string mailbox(const MailAddress& a) { return displayName(a.Name()) + " <" + a.Address() + ">"; }

// The header lines the encoder writes itself; extra lines of these names are left out.
bool isOwnHeader(std::string_view line) {
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    for (const char* own : {"From", "To", "CC", "BCC", "Return-Receipt-To", "X-Priority", "Subject", "Mime-Version",
                            "Content-Type", "X-Encoding", "Content-Transfer-Encoding"})
        if (equalsNoCase(name, own)) return true;
    return false;
}

// Calls fn for each line of a body line: a CR, a LF or a CR LF pair inside
// it ends a line.
template <class Fn>
void splitAtLineBreaks(std::string_view text, Fn&& fn) {
    // Example: "a\r\nb\rc" calls fn with "a", "b", "c"; a text ending in a break gives one more
    // empty piece, and an empty text gives one empty piece.
    for (;;) {
        std::size_t br = text.find_first_of("\r\n");
        if (br == std::string_view::npos) {
            fn(text);
            return;
        }
        fn(text.substr(0, br));
        std::size_t next = br + 1;
        if (text[br] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.remove_prefix(next);
    }
}

}  // namespace

void MailEncoder::line(std::string_view text) {
    if (!text.empty() && text.front() == '.') write_(".");
    write_(text);
    write_("\r\n");
}

void MailEncoder::addressLines(const char* name, const MailAddressList& list) {
    if (list.empty()) return;
    std::string text = label(name) + mailbox(list[0]);
    for (std::size_t i = 1; i < list.count(); ++i) {
        line(text + ",");
        text = std::string(kLabelWidth, ' ') + mailbox(list[i]);
    }
    line(text);
}

void MailEncoder::encode(const MailMessage& m) {
    line(label("From:") + mailbox(m.Sender));
    addressLines("To:", m.Recipients);
    addressLines("CC:", m.CC);
    if (m.ReturnReceipt) line("Return-Receipt-To: <" + m.Sender.Address() + ">");
    if (m.Priority == ptLow) line("X-Priority: 5");
    if (m.Priority == ptHigh) line("X-Priority: 1");
    // Extra lines come after the priority and before the subject; one bearing an own name
    // (case-insensitive, blanks before the colon ignored) is dropped.
    for (const std::string& h : m.Headers)
        if (!isOwnHeader(h)) line(h);
    if (!m.Subject().empty()) line(label("Subject:") + m.Subject());
    if (m.Encoding == meMIME) line("Mime-Version: 1.0");

    bool quoted = false;
    if (equalsNoCase(m.ContentType, "text/plain")) {
        if (m.CharSet == csISO8859) {
            quoted = true;
            line("Content-Type: text/plain; charset=\"iso-8859-1\"");
        } else {
            // For us-ascii, a single split line of 256 bytes or more makes the whole body
            // quoted-printable; iso-8859-1 is always quoted-printable, and other content types get
            // no Content-Type line and an unencoded body.
            for (const std::string& body : m.Body)
                splitAtLineBreaks(body, [&](std::string_view l) { quoted = quoted || l.size() >= kLongLine; });
            line("Content-Type: text/plain; charset=\"us-ascii\"");
        }
        line(quoted ? "Content-Transfer-Encoding: quoted-printable" : "Content-Transfer-Encoding: 7bit");
    }
    line("");

    const auto emit = [this](std::string_view l) { line(l); };
    for (const std::string& body : m.Body) {
        splitAtLineBreaks(body, [&](std::string_view l) {
            // Each encoded line goes through emit, and so through line, which gives it the dot
            // rule and its CR LF.
            if (quoted) QuotedPrintable::encodeLine(l, emit);
            else line(l);
        });
    }
}

}  // namespace halvex
