// The ways sending mail fails. Each error's message is the text shown to the
// person ("[10061] Connection refused.", "Operation timed out", or the
// server's reply line "550 No such user here").
#pragma once

#include "util/errors.h"

namespace halvex {

// Every failure of the mail client.
class EMailError : public AppError {
public:
    using AppError::AppError;
};

// The connection: no server given, the host not found, a socket error.
class ESocketError : public EMailError {
public:
    using EMailError::EMailError;
};

// A reply of the server that is not of the expected class (its reply line),
// or a reply the client will not read (too long, too many lines).
class EServerError : public EMailError {
public:
    using EMailError::EMailError;
};

class ETimedOutError : public EMailError {
public:
    using EMailError::EMailError;
};

class ECanceledError : public EMailError {
public:
    using EMailError::EMailError;
};

// Encryption: the server refused STARTTLS, or the TLS handshake failed (the
// certificate not trusted, expired or for another host, not a TLS server,
// ...); the text names the server and gives the reason.
class ETlsError : public ESocketError {
public:
    using ESocketError::ESocketError;
};

// Signing in: a user name is set and the server offers no STARTTLS, offers
// no AUTH or no method the client knows, refuses every method, or refuses
// the user name or password; or the password is missing.
class EAuthError : public EMailError {
public:
    using EMailError::EMailError;
};

// The socket layer was not started before sending.
class EWinsockDLLError : public EMailError {
public:
    using EMailError::EMailError;
};

// The message cannot be sent as it stands: no sender, no recipient, a line
// break where none may be, a paragraph too large.
class EMessageError : public EMailError {
public:
    using EMailError::EMailError;
};

}  // namespace halvex
