// libFuzzer target: any bytes as what an SMTP server sends, cut into pieces
// as they might arrive. The reply reader must never crash, hold a line or a
// reply beyond its bounds, or hand out a line with a line ending in it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mail/mail_errors.h"
#include "mail/smtp_reply.h"

using namespace halvex;

static void check(const SmtpReply& r) {
    if (r.line.size() > kSmtpReplyLineMax + 2) std::abort();
    if (r.lines < 1 || r.lines > kSmtpReplyLinesMax) std::abort();
    if (!r.line.empty() && (r.line.back() == '\r' || r.line.back() == '\n')) std::abort();
    if (r.line.find('\n') != std::string::npos) std::abort();
    if (r.code != SmtpReplyReader::codeOf(r.line) && r.lines == 1) std::abort();
    // Every line is kept, the last one as the reply's line.
    if (r.texts.size() != static_cast<std::size_t>(r.lines) || r.texts.back() != r.line) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the size of the pieces the rest arrives in.
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    SmtpReplyReader reader;
    SmtpReply reply;
    try {
        while (!bytes.empty()) {
            std::size_t n = bytes.size() < piece ? bytes.size() : piece;
            reader.feed(bytes.substr(0, n));
            bytes.remove_prefix(n);
            while (reader.next(reply, "fuzz.example")) check(reply);
        }
        while (reader.nextAtClose(reply, "fuzz.example")) check(reply);
    } catch (const EServerError&) {
        // A reply beyond the bounds: refused, as it must be.
    }
    return 0;
}
