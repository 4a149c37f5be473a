/*
 * Runs the SMTP side of sending one message. greeting, an override of MailSocket's, greets with
 * EHLO or HELO, switches to TLS when offered and signs in. Send drives sendMessage, which first
 * encodes the message into a temporary file, then sends the envelope, DATA and that file through
 * transmit. ehlo refills extensions_, which offers and authenticate read. On a mail error the
 * connection is ended with QUIT, and QUIT's own errors are ignored.
 */
#include "mail/smtp_client.h"

#include <algorithm>
#include <memory>

#include "mail/mail_encoder.h"
#include "mail/mail_errors.h"
#include "mail/temp_file_stream.h"
#include "net/base64.h"
#include "util/text.h"

namespace halvex {

namespace {

// The first word of an extension line ("AUTH PLAIN LOGIN", "SIZE 1000").
std::string_view keywordOf(std::string_view line) {
    // The keyword ends at the first blank or "=": "SIZE 1000" and "AUTH=PLAIN" give "SIZE" and
    // "AUTH", and a line with neither is all keyword.
    std::size_t end = line.find_first_of(" =");
    return line.substr(0, end);
}

}  // namespace

std::optional<std::vector<std::string>> smtpAuthMethods(const std::vector<std::string>& extensions) {
    std::optional<std::vector<std::string>> methods;
    for (const std::string& e : extensions) {
        if (!equalsNoCase(keywordOf(e), "AUTH")) continue;
        if (!methods) methods.emplace();
        // "AUTH PLAIN LOGIN", or the older "AUTH=PLAIN LOGIN".
        std::string_view rest = std::string_view(e).substr(std::min<std::size_t>(5, e.size()));
        while (!rest.empty()) {
            std::size_t end = rest.find(' ');
            std::string_view word = rest.substr(0, end);
            if (!word.empty()) methods->emplace_back(word);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    return methods;
}

bool SmtpClient::offers(std::string_view keyword) const {
    for (const std::string& e : extensions_)
        if (equalsNoCase(keywordOf(e), keyword)) return true;
    return false;
}

void SmtpClient::expect(int hundreds) {
    if (!replyIs(hundreds)) throw EServerError(lastReply());
}

bool SmtpClient::ehlo() {
    extensions_.clear();
    sendLine("EHLO " + localHost());
    readReply();
    if (!replyIs(2)) return false;
    const std::vector<std::string>& lines = replyLines();
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].size() > 4) extensions_.push_back(lines[i].substr(4));
    return true;
}

void SmtpClient::greeting() {
    readReply();
    expect(2);
    if (!ehlo()) {
        // A server of the older kind.
        sendLine("HELO " + localHost());
        readReply();
        if (!replyIs(2)) {
            // Some servers will not have the name: once more without it.
            sendLine("HELO");
            readReply();
            expect(2);
        }
    }
    if (!secure()) {
        if (offers("STARTTLS")) {
            sendLine("STARTTLS");
            readReply();
            if (!replyIs(2))
                fail<ETlsError>("The SMTP server " + host() + " refused to start encryption (STARTTLS): " + lastReply());
            startTls();
            // What the server offers is said anew over the encrypted connection.
            if (!ehlo()) throw EServerError(lastReply());
        } else if (!userName_.empty()) {
            // Without a user name the dialogue goes on unencrypted; with one it fails here, before
            // authenticate could send the credentials in plain text.
            fail<EAuthError>("The SMTP server " + host() +
                             " offers no encryption (STARTTLS), so the user name and password are not sent to it.");
        }
    }
    // Because sign-in comes after any STARTTLS and second EHLO, it uses the methods announced over
    // the encrypted connection.
    if (!userName_.empty()) authenticate();
}

void SmtpClient::authenticate() {
    const std::optional<std::vector<std::string>> offered = smtpAuthMethods(extensions_);
    if (!offered)
        fail<EAuthError>("The SMTP server " + host() +
                         " does not offer to sign in (AUTH); check the server and its port, or clear the SMTP user name.");
    auto has = [&](const char* m) {
        return std::any_of(offered->begin(), offered->end(), [m](const std::string& x) { return equalsNoCase(x, m); });
    };
    std::vector<const char*> tries;
    if (has("PLAIN")) tries.push_back("PLAIN");
    if (has("LOGIN")) tries.push_back("LOGIN");
    if (tries.empty()) {
        std::string list;
        for (const std::string& m : *offered) list += (list.empty() ? "" : " ") + m;
        fail<EAuthError>("The SMTP server " + host() + " offers no sign-in method Halvex knows (it offers " +
                         (list.empty() ? std::string("none") : list) + "; Halvex knows PLAIN and LOGIN).");
    }

    std::string refusal;
    for (const char* method : tries) {
        if (std::string_view(method) == "PLAIN") {
            std::string credentials;
            // SASL PLAIN form: an empty authorization identity, NUL, user name, NUL, password, all
            // sent as one base64 argument.
            credentials.push_back('\0');
            credentials += userName_;
            credentials.push_back('\0');
            credentials += password_;
            sendLine("AUTH PLAIN " + base64Encode(credentials));
            readReply();
        } else {
            sendLine("AUTH LOGIN");
            readReply();
            // Each 334 is a prompt: the user name follows the first and the password the second.
            // Any other reply is judged below.
            if (replyCode() == 334) {
                sendLine(base64Encode(userName_));
                readReply();
                if (replyCode() == 334) {
                    sendLine(base64Encode(password_));
                    readReply();
                }
            }
        }
        if (replyIs(2)) return;
        // 535 means wrong credentials, so LOGIN is not tried after it. Other refusals move on to
        // the next method, keeping the reply for the final message.
        if (replyCode() == 535)
            fail<EAuthError>("The SMTP server " + host() + " refused the user name or password: " + lastReply());
        refusal = lastReply();
        if (replyCode() == 334) {
            // A question this client has no answer to: the exchange is called off.
            sendLine("*");
            readReply();
        }
    }
    std::string names;
    for (const char* m : tries) names += std::string(names.empty() ? "" : ", ") + m;
    fail<EAuthError>("The SMTP server " + host() + " refused every sign-in method (" + names + "): " + refusal);
}

void SmtpClient::Send() {
    if (busy()) throw ESocketError("A message is being sent already");
    // Nothing of a message that could break the dialogue's lines is sent.
    if (message_) refuseLineBreaks(*message_);
    if (!userName_.empty() && password_.empty())
        throw EAuthError("An SMTP user name is set but no SMTP password: give the password, or clear the user name.");
    // Work pairs beginWork with endWork and clears quiet_ on every exit from Send, exceptions
    // included.
    struct Work {
        SmtpClient& c;
        explicit Work(SmtpClient& client) : c(client) { c.beginWork(); }
        ~Work() {
            c.quiet_ = false;
            c.endWork();
        }
    } work(*this);

    try {
        if (!connected()) connect();
        sendMessage();
    } catch (const EMailError&) {
        quitAfterFailure();
        throw;
    }
    sendLine("QUIT");
    readReply();
    if (!replyIs(2)) {
        std::string reply = lastReply();
        disconnect(false);
        throw EServerError(reply);
    }
    disconnect(true);
}

void SmtpClient::quitAfterFailure() {
    if (!connected()) return;
    // The first failure is the one reported; the farewell's own are not.
    quiet_ = true;
    try {
        sendLine("QUIT");
        readReply();
    } catch (const EMailError&) {
    }
    quiet_ = false;
    disconnect(true);
}

void SmtpClient::sendMessage() {
    if (!message_) failSocket("MailMessage property must be assigned");
    const MailMessage& m = *message_;
    checkMessage(m);

    if (OnPrepare) OnPrepare();
    // Encoding the whole message up front means a failed encoding ends the send before any
    // envelope command. It also gives transmit a known total size.
    TempFileStream stream;
    MailEncoder encoder([&stream](std::string_view bytes) { stream.write(bytes); });
    encoder.encode(m);
    checkStop();

    if (OnSending) OnSending();
    if (!m.Sender.Address().empty()) {
        sendLine("MAIL FROM:<" + m.Sender.Address() + ">");
        readReply();
        expect(2);
    }
    for (const MailAddressList* list : {&m.Recipients, &m.CC, &m.BCC}) {
        for (const MailAddress& a : *list) {
            sendLine("RCPT TO:<" + a.Address() + ">");
            readReply();
            if (replyIs(2)) continue;
            bool accept = false;
            if (OnAddressRejected) OnAddressRejected(a.Address(), accept, lastReply());
            // A refused address ends the send unless the handler sets accept, which skips just
            // that address.
            if (!accept) throw EServerError(lastReply());
        }
    }
    sendLine("DATA");
    readReply();
    expect(3);
    transmit(stream);
    // An empty line and a lone "." end the data; the 2xx reply to them means the server took the
    // message.
    sendLine("");
    sendLine(".");
    readReply();
    expect(2);
    if (OnMailSent) OnMailSent();
}

void SmtpClient::transmit(TempFileStream& stream) {
    stream.rewind();
    const std::int64_t size = stream.size();
    std::int64_t position = 0;
    char block[kSmtpDataBlock];
    for (;;) {
        std::size_t n = stream.read(block, sizeof block);
        sendData(block, n);
        position += static_cast<std::int64_t>(n);
        // Percent is rounded to nearest: with size 5000, after 2047 bytes it is (204700 + 2500) /
        // 5000 = 41. An empty file reports 100.
        int percent = size > 0 ? static_cast<int>((position * 100 + size / 2) / size) : 100;
        if (OnProgress) OnProgress(percent, position);
        pumpNowAndThen();
        // A short read ends the loop. When the size is a multiple of 2047, for example 4094, a
        // third read returns 0, hands sendData zero bytes and reports 100 once more.
        if (n < sizeof block) break;
    }
    if (OnProgress) OnProgress(0, 0);
}

}  // namespace halvex
