// The program's SMTP client: sends one message over one connection.
//
// Send performs the whole dialogue and returns when it is over: the greeting
// (2xx), "EHLO host" (when refused: "HELO host", retried once as "HELO"
// alone when refused too), "MAIL FROM:<sender>", "RCPT TO:<address>" for
// every recipient, CC and BCC, "DATA" (3xx), the encoded message
// (mail_encoder.h) in blocks of 2047 bytes, an empty line and "." (2xx), and
// "QUIT". Whatever way the dialogue ends, a connection that is still open is
// ended with "QUIT" and closed.
//
// Encryption and signing in: a server that offers STARTTLS in its EHLO
// reply is asked to encrypt, and greeted with EHLO again once it has; on
// port 465 the connection is encrypted from the start. With a UserName the
// client signs in (AUTH PLAIN, else AUTH LOGIN, as the server offers them)
// before MAIL FROM, and only over an encrypted connection: a server that
// offers no STARTTLS gets neither the name nor the password nor the message.
//
// Events, in the order of a successful send: OnOpen, OnPrepare, OnSending,
// OnProgress per block (and once more with 0 at the end), OnMailSent,
// OnClosing, OnClosed. A refused recipient raises OnAddressRejected, whose
// handler may accept it and go on. Failures: the errors of mail_errors.h; a
// reply of the wrong class fails with the server's reply line as message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_message.h"
#include "mail/mail_socket.h"

namespace halvex {

// Blocks of the message as they are sent; OnProgress follows each.
constexpr std::size_t kSmtpDataBlock = 2047;

// The sign-in methods that EHLO extension lines offer ("AUTH PLAIN LOGIN",
// "AUTH=LOGIN"), in their order; nothing when no line offers AUTH.
std::optional<std::vector<std::string>> smtpAuthMethods(const std::vector<std::string>& extensions);

class SmtpClient : public MailSocket {
public:
    // The message to send; it must outlive the send.
    MailMessage* mailMessage() const { return message_; }
    void setMailMessage(MailMessage* m) { message_ = m; }

    // Before the message is encoded.
    std::function<void()> OnPrepare;
    // Before the envelope commands.
    std::function<void()> OnSending;
    // While the message text is transmitted: the share sent (0 to 100,
    // rounded) and the bytes sent; once more with 0, 0 when done.
    std::function<void(int percent, std::int64_t bytes)> OnProgress;
    std::function<void()> OnMailSent;
    // A recipient was refused with reply; setting accept goes on without it.
    std::function<void(const std::string& address, bool& accept, const std::string& reply)> OnAddressRejected;

    // The account to sign in with; no signing in without a user name.
    const std::string& UserName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }
    void setPassword(std::string password) { password_ = std::move(password); }

    // Sends the message; see the top of this file.
    void Send();

    // The extensions of the server's last EHLO reply (the lines after the
    // first, as sent), and whether one of them is keyword (any case).
    const std::vector<std::string>& extensions() const { return extensions_; }
    bool offers(std::string_view keyword) const;

protected:
    void greeting() override;

private:
    // EHLO; false when the server refused it.
    bool ehlo();
    void authenticate();
    void sendMessage();
    void transmit(class TempFileStream& stream);
    void expect(int hundreds);
    void quitAfterFailure();

    MailMessage* message_ = nullptr;
    std::string userName_;
    std::string password_;
    std::vector<std::string> extensions_;
};

}  // namespace halvex
