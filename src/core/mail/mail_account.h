// The mail account of the Options tab that every mail of the program goes
// through (e-mail reports and rank alerts): the server, the sign-in, and the
// certificates an encrypted connection is verified against.
#pragma once

#include <string>

#include "mail/smtp_client.h"

namespace halvex {

struct MailAccount {
    std::string server;    // "SMTP Server:", HOST[:PORT]
    std::string user;      // empty: no signing in
    std::string password;
    std::string caFile;    // empty: the system's trust store

    // Points the client at the server with this sign-in and trust.
    void applyTo(SmtpClient& smtp) const {
        smtp.setServer(server);
        smtp.setUserName(user);
        smtp.setPassword(password);
        smtp.setCaFile(caFile);
    }
};

}  // namespace halvex
