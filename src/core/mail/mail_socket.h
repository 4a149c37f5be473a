// The connection of the mail client to one server.
//
// Resolving the server, connecting, sending command lines and reading the
// server's replies, each wait bounded by TimeOut and open to cancelling. The
// socket never blocks: every wait runs the event pump (pump/event_pump.h),
// so the windows keep repainting and their buttons work as nested handlers
// while mail is being sent; one of them may call Cancel.
//
// All bytes go through receiveSome and sendAll, the one read and the one
// write path of the connection.
//
// The connection may be encrypted (net/tls_connection.h): from the start
// when the port is ImplicitTlsPort (465), or when the protocol asks for it
// (STARTTLS). The server is then verified against CaFile, or the system's
// trusted certificates when it is empty; receiveSome and sendAll go through
// the TLS layer, whose waits are the same bounded, cancellable waits.
//
// Failures are raised as the errors of mail_errors.h; socket failures, TLS
// failures, the time-out and a cancel are announced through OnError first,
// and close the connection (nothing more can be said on it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/smtp_reply.h"
#include "pump/event_pump.h"

namespace halvex {

class TlsConnection;
class TlsError;

// The time-out: a count of seconds set back to TimeOut whenever a wait or a
// piece of output begins, counted down by a one-second timer, expired at 0.
class TimeCounter {
public:
    TimeCounter();
    // The timer runs while the client works.
    void run(bool on);
    // Sets the count back to seconds (0 or less: no time-out).
    void restart(int seconds);
    bool expired() const { return limited_ && left_ <= 0; }

private:
    Timer timer_{1000};
    int left_ = 0;
    bool limited_ = false;
};

class MailSocket {
public:
    MailSocket();
    virtual ~MailSocket();
    MailSocket(const MailSocket&) = delete;
    MailSocket& operator=(const MailSocket&) = delete;

    // ---- properties

    // A host name or dotted address, optionally followed by ":" and a port.
    const std::string& Server() const { return server_; }
    void setServer(std::string server) { server_ = std::move(server); }
    // The port when Server names none and the system knows no "smtp" service.
    std::uint16_t DefaultPort() const { return defaultPort_; }
    void setDefaultPort(std::uint16_t port) { defaultPort_ = port; }
    // Seconds a wait may last (default 60); 0 or less: no time-out.
    int TimeOut() const { return timeOut_; }
    void setTimeOut(int seconds) { timeOut_ = seconds; }
    // The certificates (PEM) the server of an encrypted connection is
    // verified against; empty: the system's.
    const std::string& CaFile() const { return caFile_; }
    void setCaFile(std::string path) { caFile_ = std::move(path); }
    // The port on which the connection is encrypted from its first byte.
    std::uint16_t ImplicitTlsPort() const { return implicitTlsPort_; }
    void setImplicitTlsPort(std::uint16_t port) { implicitTlsPort_ = port; }
    // The socket layer must be started before anything is sent.
    bool WinsockLoaded() const { return winsockLoaded_; }
    void setWinsockLoaded(bool on) { winsockLoaded_ = on; }

    // ---- events

    // Connecting begins (before the server name is resolved).
    std::function<void()> OnOpen;
    // A socket failure, the time-out or a cancel, with its message.
    std::function<void(const std::string& message)> OnError;
    std::function<void()> OnCancel;
    // Around closing a connection that is being ended in order.
    std::function<void()> OnClosing;
    std::function<void()> OnClosed;

    // ---- state

    bool connected() const { return fd_ >= 0; }
    // Whether the connection is encrypted.
    bool secure() const { return tls_ != nullptr; }
    // The last reply line of the server and its code, and every line of
    // the last reply.
    const std::string& lastReply() const { return lastReply_; }
    const std::vector<std::string>& replyLines() const { return replyLines_; }
    int replyCode() const { return replyCode_; }
    // The name this machine gives itself in the greeting.
    const std::string& localHost() const { return localHost_; }
    // True while a send works.
    bool busy() const { return busy_; }

    // Asks the waiting operation to stop: it then fails with
    // ECanceledError "Operation has been canceled". Does nothing when idle.
    void Cancel();

protected:
    // Connects to Server (encrypted at once on ImplicitTlsPort) and calls
    // greeting().
    void connect();
    // Encrypts the connection now (after the protocol agreed to it); what
    // the server sent before is forgotten. Fails with ETlsError.
    void startTls();
    // The server's host as written in Server.
    const std::string& host() const { return host_; }
    // The protocol's first words once connected.
    virtual void greeting() = 0;
    // Closes the connection; with events, OnClosing and OnClosed around it.
    void disconnect(bool events);

    // Sends the text and CR LF; the time-out count starts anew.
    void sendLine(std::string_view text);
    // Announces a failure through OnError and raises it as E.
    template <class E>
    [[noreturn]] void fail(const std::string& message) {
        raiseError(message);
        throw E(message);
    }
    // Sends bytes as they are; the time-out count starts anew after every
    // piece the socket takes.
    void sendData(const char* data, std::size_t size);
    // Reads one reply into lastReply and replyCode.
    void readReply();
    // Whether the last reply's code is of the class (2 for 2xx).
    bool replyIs(int hundreds) const { return replyCode_ / 100 == hundreds && replyCode_ > 0; }

    // Fails with OnError and ESocketError(message) (the connection stays).
    [[noreturn]] void failSocket(const std::string& message);
    // Checks for a cancel or an expired time-out and fails for it.
    void checkStop();
    // Lets the windows have their turn now and then during long output.
    void pumpNowAndThen();

    // Work starts and ends: the busy flag and the time-out timer.
    void beginWork();
    void endWork();
    TimeCounter timeCounter_;
    // While set, failures raise no OnError (ending a failed dialogue).
    bool quiet_ = false;

private:
    // The one read path and the one write path of the connection: bytes
    // received (0 when the peer has closed) or sent; -1 with errno set
    // (EAGAIN: wait for wantEvents_ first). Throw TlsError.
    long receiveSome(char* into, std::size_t size);
    void sendAll(const char* data, std::size_t size);

    void requireConnection();
    // Waits until the socket is ready for events; fails on cancel, time-out
    // or a socket error.
    short waitFor(short events);
    // One round of that wait: the events that came, or 0.
    short waitRound(short events);
    [[noreturn]] void failTls(const TlsError& e);
    [[noreturn]] void failConnection(int socketCode);
    [[noreturn]] void failServer(const std::string& message);
    [[noreturn]] void failTimedOut();
    [[noreturn]] void failCanceled();
    void raiseError(const std::string& message);

    std::string server_;
    std::uint16_t defaultPort_ = 25;
    int timeOut_ = 60;
    bool winsockLoaded_ = false;

    std::string caFile_;
    std::uint16_t implicitTlsPort_ = 465;

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<TlsConnection> tls_;
    // A TLS layer whose connection ended while it was still at work (a
    // cancel in one of its waits): freed when the work is over.
    std::unique_ptr<TlsConnection> retiredTls_;
    short wantEvents_ = 0;
    bool busy_ = false;
    bool cancelRequested_ = false;
    bool peerClosed_ = false;
    std::string host_;
    std::string localHost_;
    std::string lastReply_;
    std::vector<std::string> replyLines_;
    int replyCode_ = -1;
    SmtpReplyReader reader_;
    std::int64_t lastPump_ = 0;
};

}  // namespace halvex
