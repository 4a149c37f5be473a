#include "mail/smtp_client.h"

#include <memory>

#include "mail/mail_encoder.h"
#include "mail/mail_errors.h"
#include "mail/temp_file_stream.h"

namespace halvex {

void SmtpClient::expect(int hundreds) {
    if (!replyIs(hundreds)) throw EServerError(lastReply());
}

void SmtpClient::greeting() {
    readReply();
    expect(2);
    sendLine("HELO " + localHost());
    readReply();
    if (!replyIs(2)) {
        // Some servers will not have the name: once more without it.
        sendLine("HELO");
        readReply();
        expect(2);
    }
}

void SmtpClient::Send() {
    if (busy()) throw ESocketError("A message is being sent already");
    // Nothing of a message that could break the dialogue's lines is sent.
    if (message_) refuseLineBreaks(*message_);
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
            if (!accept) throw EServerError(lastReply());
        }
    }
    sendLine("DATA");
    readReply();
    expect(3);
    transmit(stream);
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
        int percent = size > 0 ? static_cast<int>((position * 100 + size / 2) / size) : 100;
        if (OnProgress) OnProgress(percent, position);
        pumpNowAndThen();
        if (n < sizeof block) break;
    }
    if (OnProgress) OnProgress(0, 0);
}

}  // namespace halvex
