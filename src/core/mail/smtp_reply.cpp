/*
 * Splits received bytes into SMTP replies. feed appends to buffer_, next cuts complete LF-ended
 * lines off its front, and take groups those lines into one SmtpReply. open_ and current_ persist
 * across calls, so a reply may arrive in any number of pieces. nextAtClose finishes whatever is
 * left once the peer closes.
 */
#include "mail/smtp_reply.h"

#include "mail/mail_errors.h"

namespace halvex {

int SmtpReplyReader::codeOf(std::string_view line) {
    if (line.size() < 3) return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        char c = line[i];
        // Example: "250-mx" gives 250, while "25 " and "2a0" give -1.
        if (c < '0' || c > '9') return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

void SmtpReplyReader::reset() {
    buffer_.clear();
    scanned_ = 0;
    open_ = false;
    current_ = SmtpReply{};
}

void SmtpReplyReader::feed(std::string_view bytes) { buffer_.append(bytes); }

bool SmtpReplyReader::take(std::string line, SmtpReply& reply, const std::string& server) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const int code = codeOf(line);
    if (!open_) {
        current_ = SmtpReply{code, {}, 0, {}};
        // A line whose code is not positive always completes a reply by itself.
        open_ = code > 0 && line.find('-') == 3;
    } else if (code == current_.code && (line.size() == 3 || line.find(' ') == 3)) {
        open_ = false;
    }
    if (++current_.lines > kSmtpReplyLinesMax)
        throw EServerError("The server " + server + " sent a reply of more than " + std::to_string(kSmtpReplyLinesMax) +
                           " lines.");
    current_.texts.push_back(line);
    current_.line = std::move(line);
    if (open_) return false;
    reply = std::move(current_);
    current_ = SmtpReply{};
    return true;
}

bool SmtpReplyReader::next(SmtpReply& reply, const std::string& server) {
    for (;;) {
        std::size_t lf = buffer_.find('\n', scanned_);
        if (lf == std::string::npos) {
            scanned_ = buffer_.size();
            // A partial line may be two bytes over the limit, which leaves room for a CRLF.
            // scanned_ spares the next call from searching these bytes again.
            if (buffer_.size() > kSmtpReplyLineMax + 2)
                throw EServerError("The server " + server + " sent a reply line longer than " +
                                   std::to_string(kSmtpReplyLineMax) + " bytes.");
            return false;
        }
        if (lf > kSmtpReplyLineMax + 2)
            throw EServerError("The server " + server + " sent a reply line longer than " +
                               std::to_string(kSmtpReplyLineMax) + " bytes.");
        std::string line = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        scanned_ = 0;
        if (take(std::move(line), reply, server)) return true;
    }
}

bool SmtpReplyReader::nextAtClose(SmtpReply& reply, const std::string& server) {
    if (next(reply, server)) return true;
    if (!buffer_.empty()) {
        std::string line = std::move(buffer_);
        buffer_.clear();
        scanned_ = 0;
        if (take(std::move(line), reply, server)) return true;
    }
    if (!open_) return false;
    open_ = false;
    reply = std::move(current_);
    current_ = SmtpReply{};
    return true;
}

}  // namespace halvex
