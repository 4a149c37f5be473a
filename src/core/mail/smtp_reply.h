// Reading the server's replies out of the bytes received.
//
// A reply is one line ended by LF, whose trailing CRs and LFs are dropped;
// its code is the number its first three characters form (-1 when they are
// not three digits). A line whose code is positive and whose first "-" is
// its fourth character opens a multi-line reply, which ends with a line of
// the same code whose first blank is its fourth character (or which is the
// code alone), or when the peer closes.
//
// A server may send anything: a line longer than kSmtpReplyLineMax bytes or
// a reply of more than kSmtpReplyLinesMax lines is refused with an
// EServerError instead of being held without bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

constexpr std::size_t kSmtpReplyLineMax = 4096;
constexpr int kSmtpReplyLinesMax = 100;

struct SmtpReply {
    int code = -1;
    std::string line;  // the last line read, without its line ending
    int lines = 0;     // how many lines the reply had
    // Every line of the reply, in order (an EHLO reply lists the server's
    // extensions one a line).
    std::vector<std::string> texts;
};

class SmtpReplyReader {
public:
    // Adds bytes as they were received.
    void feed(std::string_view bytes);
    // Takes the next whole reply out of what was received: false when more
    // bytes are needed. Throws EServerError for a line or reply beyond the
    // limits (the text names server, as given).
    bool next(SmtpReply& reply, const std::string& server);
    // The peer has closed: the bytes of an unfinished last line count as a
    // line, and a multi-line reply ends with what it has. false when no
    // reply is left to take.
    bool nextAtClose(SmtpReply& reply, const std::string& server);
    // Forgets everything received.
    void reset();

    // The reply code of a line.
    static int codeOf(std::string_view line);

private:
    // Takes a line into the reply being read; true when the reply is complete.
    bool take(std::string line, SmtpReply& reply, const std::string& server);

    std::string buffer_;
    std::size_t scanned_ = 0;  // buffer_ holds no LF before this position
    bool open_ = false;        // a multi-line reply is being read
    SmtpReply current_;
};

}  // namespace halvex
