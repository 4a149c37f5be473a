// Writes a mail message as the text that goes into the DATA of the dialogue.
//
// Line by line, each ended by CR LF:
//   From:     name <address>       (a name with a "." and no '"' is quoted)
//   To:       name <address>,      (further recipients on lines of their own,
//             name <address>        after 10 blanks)
//   CC:       ...                  (the same for the CC list)
//   Return-Receipt-To: <address>   (when asked for)
//   X-Priority: 5 or 1             (low or high priority)
//   the extra header lines, except those named as the encoder's own
//   Subject:  subject              (when not empty)
//   Mime-Version: 1.0              (MIME encoding)
//   Content-Type and Content-Transfer-Encoding of a plain-text message
//   an empty line, then the body: as it stands (7bit) or quoted-printable.
// No date, message identifier or mailer header is written.
//
// Every line that begins with "." is written with one more "." in front, as
// the dialogue requires: the server takes the first dot of such a line away
// again, so a body line "." or ".signature" arrives as it was written.
#pragma once

#include <functional>
#include <string_view>

#include "mail/mail_message.h"

namespace halvex {

class MailEncoder {
public:
    using Writer = std::function<void(std::string_view bytes)>;
    explicit MailEncoder(Writer write) : write_(std::move(write)) {}

    // Writes the whole message. Throws EMessageError "Paragraph is too large"
    // for a quoted-printable body line longer than the encoding takes.
    void encode(const MailMessage& m);

private:
    void line(std::string_view text);
    void addressLines(const char* label, const MailAddressList& list);
    Writer write_;
};

}  // namespace halvex
