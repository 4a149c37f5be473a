// The message as it goes into DATA, byte for byte; quoted-printable; and
// the reading of the server's replies.
#include "mail/mail_encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mail/mail_errors.h"
#include "mail/quoted_printable.h"
#include "mail/smtp_reply.h"

using namespace halvex;

namespace {

std::string encoded(const MailMessage& m) {
    std::string out;
    // The encoder hands its output to the callback in pieces; appending each one gives the exact
    // bytes that would go into DATA.
    MailEncoder([&out](std::string_view b) { out.append(b); }).encode(m);
    return out;
}

// The message every case starts from: one recipient with an empty name, and three body lines with
// an empty one in the middle.
MailMessage basic() {
    MailMessage m;
    m.Sender = MailAddress("Halvex by Tolvane", "me@example.com");
    m.Recipients.add("", "you@example.org");
    m.setSubject("Halvex Report");
    m.Body = {"Hello", "", "Bye"};
    return m;
}

// The MIME lines for a plain 7bit body. kQuotedHead below differs only in its transfer encoding.
const std::string kPlainHead =
    "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
const std::string kQuotedHead =
    "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n";

}  // namespace

TEST(MailEncoder, WritesTheMessageByteForByte) {
    // 70 "a", a blank, 100 "b", a blank, 128 "c": cut after 65 where no blank
    // comes early enough, before the last blank otherwise, never before a
    // blank in first place.
    const std::string longLine = std::string(70, 'a') + " " + std::string(100, 'b') + " " + std::string(128, 'c');
    // setup changes the message from basic(), and expected is the whole encoded output, headers
    // included.
    struct Case {
        const char* name;
        std::function<void(MailMessage&)> setup;
        std::string expected;
    } cases[] = {
        {"a plain report", [](MailMessage&) {},
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\n"
         "Subject:  Halvex Report\r\n" + kPlainHead + "Hello\r\n\r\nBye\r\n"},
        {"a name with a full stop is quoted, one with a double quote is not",
         [](MailMessage& m) {
             // "J. Smith" has a full stop and so comes out in double quotes. A name that holds
             // double quotes itself is written exactly as given.
             m.Sender.setName("J. Smith");
             m.Recipients.clear();
             m.Recipients.add("Ann \"A.\" Lee", "ann@example.org");
         },
         "From:     \"J. Smith\" <me@example.com>\r\nTo:       Ann \"A.\" Lee <ann@example.org>\r\n"
         "Subject:  Halvex Report\r\n" + kPlainHead + "Hello\r\n\r\nBye\r\n"},
        {"further recipients and CC on lines of their own; BCC unwritten",
         [](MailMessage& m) {
             // Further To and CC entries go on lines indented by ten blanks, each earlier entry
             // ending in a comma. The recipient with an empty name gets one more blank before "<".
             // The BCC entry appears nowhere in the header.
             m.Recipients.clear();
             m.Recipients.add("Ann", "a@x.org");
             m.Recipients.add("Bob", "b@x.org");
             m.Recipients.add("", "c@x.org");
             m.CC.add("Cy", "c@y.org");
             m.CC.add("D.D.", "d@y.org");
             m.BCC.add("Hidden", "h@z.org");
         },
         "From:     Halvex by Tolvane <me@example.com>\r\n"
         "To:       Ann <a@x.org>,\r\n          Bob <b@x.org>,\r\n           <c@x.org>\r\n"
         "CC:       Cy <c@y.org>,\r\n          \"D.D.\" <d@y.org>\r\n"
         "Subject:  Halvex Report\r\n" + kPlainHead + "Hello\r\n\r\nBye\r\n"},
        {"receipt, priority, extra headers without the encoder's own, no subject, no MIME",
         [](MailMessage& m) {
             // High priority gives "X-Priority: 1" and low gives 5. Extra headers named Subject or
             // Content-Type are dropped whatever their case and even with a blank before the
             // colon. An empty subject leaves out the Subject line. meUU leaves out Mime-Version
             // but keeps the Content-Type and 7bit lines.
             m.ReturnReceipt = true;
             m.Priority = ptHigh;
             m.Headers = {"X-Mailer: Test", "subject: sneaky", "Content-Type : text/html", "Organization: Tolvane"};
             m.setSubject("");
             m.Encoding = meUU;
         },
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\n"
         "Return-Receipt-To: <me@example.com>\r\nX-Priority: 1\r\nX-Mailer: Test\r\nOrganization: Tolvane\r\n"
         "Content-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
         "Hello\r\n\r\nBye\r\n"},
        {"low priority, no recipients",
         [](MailMessage& m) {
             // With no recipients at all, no To line is written.
             m.Priority = ptLow;
             m.Recipients.clear();
             m.Body = {"x"};
         },
         "From:     Halvex by Tolvane <me@example.com>\r\nX-Priority: 5\r\nSubject:  Halvex Report\r\n" + kPlainHead +
             "x\r\n"},
        {"iso-8859-1 is always quoted-printable",
         [](MailMessage& m) {
             // The character set turns on quoted-printable even for a short line: bytes of 128 and
             // above, the tab and "=" all come out as hex escapes.
             m.CharSet = csISO8859;
             m.Body = {"Caf\xc3\xa9 = 1\t!"};
         },
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Halvex Report\r\n"
         "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=\"iso-8859-1\"\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\nCaf=C3=A9 =3D 1=09!\r\n"},
        {"a line of 300 characters makes the whole body quoted-printable",
         [&](MailMessage& m) { m.Body = {"short = line", longLine}; },
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Halvex Report\r\n" +
             kQuotedHead + "short =3D line\r\n" + std::string(65, 'a') + "=\r\naaaaa=\r\n " + std::string(64, 'b') +
             "=\r\n" + std::string(36, 'b') + "=\r\n " + std::string(64, 'c') + "=\r\n" + std::string(64, 'c') + "\r\n"},
        {"a line of 255 characters stays 7bit",
         [](MailMessage& m) { m.Body = {std::string(255, 'x')}; },
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Halvex Report\r\n" +
             kPlainHead + std::string(255, 'x') + "\r\n"},
        {"every line beginning with a dot gets one more",
         [](MailMessage& m) { m.Body = {".", ".signature", "a.b", ".."}; },
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Halvex Report\r\n" +
             kPlainHead + "..\r\n..signature\r\na.b\r\n...\r\n"},
        {"a line break inside a body line ends the line, so no dot line slips through",
         [](MailMessage& m) { m.Body = {"one\r\ntwo\rthree\nfour", "\r\n.\r\nRSET"}; },
         "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Halvex Report\r\n" +
             kPlainHead + "one\r\ntwo\r\nthree\r\nfour\r\n\r\n..\r\nRSET\r\n"},
    };
    // Every case gets its own copy of basic(), so a setup cannot leak into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = basic();
        c.setup(m);
        EXPECT_EQ(encoded(m), c.expected);
    }
}

TEST(MailMessage, FieldsAreCutAt255BytesAndLineBreaksAreRefused) {
    MailMessage m = basic();
    // Each setter cuts its field at 255 bytes.
    m.setSubject(std::string(300, 's'));
    // The name is 256 bytes. A cut at 255 would split the two-byte sequence at the end, so both
    // bytes go and 254 remain.
    m.Sender.setName(std::string(254, 'n') + "\xc3\xa9");  // never half a character
    EXPECT_EQ(m.Subject().size(), 255u);
    EXPECT_EQ(m.Sender.Name(), std::string(254, 'n'));
    // A field that was cut but has no line break passes the check.
    EXPECT_NO_THROW(refuseLineBreaks(m));

    // Each pair holds the exact error text and a change that puts a CR, an LF or both into one
    // field.
    const std::pair<const char*, std::function<void(MailMessage&)>> refused[] = {
        {"The subject contains a carriage return or line feed.", [](MailMessage& m) { m.setSubject("a\r\nBcc: x"); }},
        {"The sender's name contains a carriage return or line feed.", [](MailMessage& m) { m.Sender.setName("a\n"); }},
        {"The sender's address contains a carriage return or line feed.",
         [](MailMessage& m) { m.Sender.setAddress("a@b>\r\nRCPT TO:<c@d"); }},
        {"A recipient's address contains a carriage return or line feed.",
         [](MailMessage& m) { m.Recipients.add("", "x@y\r"); }},
        {"A CC name contains a carriage return or line feed.", [](MailMessage& m) { m.CC.add("\n", "x@y"); }},
        {"A BCC address contains a carriage return or line feed.", [](MailMessage& m) { m.BCC.add("", "\nx@y"); }},
        {"An extra header line contains a carriage return or line feed.",
         [](MailMessage& m) { m.Headers = {"X-A: 1\r\nX-B: 2"}; }},
    };
    // Each change goes into a fresh message, so every case checks one field alone. Both a missing
    // throw and a wrong text fail the test.
    for (const auto& [message, setup] : refused) {
        MailMessage bad = basic();
        setup(bad);
        try {
            refuseLineBreaks(bad);
            ADD_FAILURE() << "not refused: " << message;
        } catch (const EMessageError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(QuotedPrintable, CutsEscapesAndRefusesHugeParagraphs) {
    // Worked case: "aa bb " plus 70 "c" is 76 characters. Among the first 65, the last blank is at
    // index 5, so the first piece is "aa bb=", the next is that blank plus 64 "c", and the last 6
    // "c" remain.
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> expected;
    } cases[] = {
        {"an empty line stays one", "", {""}},
        {"65 characters are one piece", std::string(65, 'x'), {std::string(65, 'x')}},
        {"66 characters without a blank are cut after 65", std::string(66, 'x'), {std::string(65, 'x') + "=", "x"}},
        {"the cut goes before the last blank of the first 65",
         "aa bb " + std::string(70, 'c'),
         {"aa bb=", " " + std::string(64, 'c') + "=", std::string(6, 'c')}},
        {"the piece length counts before escaping", std::string(66, '='),
         {[] {
              // The first piece holds 65 source "=" characters, each escaped to three bytes, so
              // 195 bytes plus the soft-break "=": the 65-character limit counts characters before
              // escaping.
              std::string s;
              for (int i = 0; i < 65; ++i) s += "=3D";
              return s + "=";
          }(),
          "=3D"}},
        {"control characters, '=' and bytes of 128 and above are escaped; 127 is not",
         std::string("a=b\tc\x7f\x80\xff\x1f"), {"a=3Db=09c\x7f=80=FF=1F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        // The pieces arrive through the callback in order, without line endings; each one but the
        // last carries its soft-break "=".
        QuotedPrintable::encodeLine(c.line, [&](std::string_view piece) { got.emplace_back(piece); });
        EXPECT_EQ(got, c.expected);
    }
    // 24575 characters are still taken, and one more throws EMessageError.
    EXPECT_NO_THROW(QuotedPrintable::encodeLine(std::string(24575, 'x'), [](std::string_view) {}));
    try {
        QuotedPrintable::encodeLine(std::string(24576, 'x'), [](std::string_view) {});
        ADD_FAILURE() << "a paragraph of 24576 characters was taken";
    } catch (const EMessageError& e) {
        EXPECT_STREQ(e.what(), "Paragraph is too large");
    }
}

TEST(SmtpReplyReader, ReadsSingleAndMultiLineRepliesWithinBounds) {
    // A multi-line reply goes on until a line with the first line's code followed by a blank, or
    // the code alone. A line with another code, like "251 b", counts as a further line. A line
    // with no number gives code -1.
    struct Case {
        const char* name;
        std::string bytes;
        bool closed;                      // the peer closes after the bytes
        std::vector<std::string> replies;  // "code|last line|lines"
        // The text of the EServerError the reader throws, or empty when nothing is thrown.
        std::string error;
    } cases[] = {
        {"one line", "250 OK\r\n", false, {"250|250 OK|1"}, ""},
        {"trailing CRs and LFs go", "250 OK\r\r\n", false, {"250|250 OK|1"}, ""},
        {"a bare LF ends a line", "220 hi\n", false, {"220|220 hi|1"}, ""},
        {"multi-line up to the same code with a blank in fourth place",
         "250-a\r\n251 b\r\n250-c d\r\n250 e\r\n", false, {"250|250 e|4"}, ""},
        {"the code alone ends a multi-line reply", "250-a\r\n250\r\n", false, {"250|250|2"}, ""},
        {"a dash later in the line opens nothing", "250 a-b\r\n", false, {"250|250 a-b|1"}, ""},
        {"no number: code -1", "hello\r\n", false, {"-1|hello|1"}, ""},
        {"two replies in one piece", "220 a\r\n250 b\r\n", false, {"220|220 a|1", "250|250 b|1"}, ""},
        {"an unfinished multi-line reply waits", "250-a\r\n250-b\r\n", false, {}, ""},
        {"the peer's close ends a multi-line reply", "250-a\r\n250-b\r\n", true, {"250|250-b|2"}, ""},
        {"the peer's close makes a last unended line count", "221 bye", true, {"221|221 bye|1"}, ""},
        {"a line of 4096 bytes is read", std::string(4096, 'x') + "\r\n", false, {"-1|" + std::string(4096, 'x') + "|1"}, ""},
        {"an endless line is refused", std::string(5000, 'x'), false, {},
         "The server test.example sent a reply line longer than 4096 bytes."},
        {"an endless reply is refused",
         [] {
             // 101 continuation lines with no final line: one line more than the reader allows.
             std::string s;
             for (int i = 0; i < 101; ++i) s += "250-x\r\n";
             return s;
         }(),
         false, {}, "The server test.example sent a reply of more than 100 lines."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes whole, and one at a time.
        for (bool bytewise : {false, true}) {
            // A fresh reader for each pass, so the whole-bytes pass leaves no state for the
            // byte-by-byte one.
            SmtpReplyReader reader;
            std::vector<std::string> got;
            std::string error;
            SmtpReply r;
            try {
                if (bytewise) {
                    for (char ch : c.bytes) {
                        reader.feed(std::string_view(&ch, 1));
                        // Draining after every single byte checks that each reply comes out as
                        // soon as its last line is complete, and no sooner.
                        while (reader.next(r, "test.example"))
                            got.push_back(std::to_string(r.code) + "|" + r.line + "|" + std::to_string(r.lines));
                    }
                } else {
                    reader.feed(c.bytes);
                }
                // Picks up whatever complete replies are still held after the feeding is done.
                while (reader.next(r, "test.example"))
                    got.push_back(std::to_string(r.code) + "|" + r.line + "|" + std::to_string(r.lines));
                // nextAtClose is called only where the peer closes. It turns a multi-line reply
                // still waiting, or a last line with no ending, into a reply. Without a close, the
                // unfinished case yields nothing.
                while (c.closed && reader.nextAtClose(r, "test.example"))
                    got.push_back(std::to_string(r.code) + "|" + r.line + "|" + std::to_string(r.lines));
            } catch (const EServerError& e) {
                // Replies collected before the throw are still compared afterwards; both refused
                // cases expect none.
                error = e.what();
            }
            EXPECT_EQ(got, c.replies);
            EXPECT_EQ(error, c.error);
        }
    }
}
