/*
 * Carries the mail dialogue over one non-blocking TCP connection, optionally wrapped in TLS.
 * connect resolves, connects and hands over to the subclass's greeting; sendLine and sendData push
 * bytes through sendAll, and readReply pulls them through receiveSome into the reply reader. Every
 * wait goes through waitRound, which polls in short rounds inside the event pump and checks the
 * cancel flag and the time-out before and after each, so a handler run in between can stop the
 * work. Failures announce themselves through OnError unless quiet_ is set, and throw.
 */
#include "mail/mail_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "mail/mail_errors.h"
#include "net/socket_errors.h"
#include "net/tcp_connect.h"
#include "net/tls_connection.h"

namespace halvex {

namespace {

// A poll never waits longer than this, so a cancel or an expired count is seen within about a
// quarter second on a silent socket.
constexpr int kRoundMs = 250;      // the flags are looked at least this often
// Output that never has to wait still lets the windows run, at most once per this many
// milliseconds.
constexpr int kPumpEveryMs = 50;   // during long output, the windows' turn
constexpr std::size_t kReceiveChunk = 4096;
const char* const kTimedOut = "Operation timed out";
const char* const kCanceled = "Operation has been canceled";

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The port written after the colon of a server name: 1 to 65535, digits only.
bool parsePort(std::string_view text, std::uint16_t& port) {
    // Example: "587" gives 587, and "00025" gives 25; "", "0", "65536" and "+25" are refused, and
    // six or more digits are refused before the sum is built.
    if (text.empty() || text.size() > 5) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v < 1 || v > 65535) return false;
    port = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- time-out

TimeCounter::TimeCounter() {
    // The count stops at 0, so expired() keeps holding until restart sets a new count.
    timer_.onTimer = [this] {
        if (left_ > 0) --left_;
    };
}

void TimeCounter::run(bool on) { timer_.setEnabled(on); }

void TimeCounter::restart(int seconds) {
    // With 0 or fewer seconds limited_ is false and expired() never holds, whatever the timer
    // does.
    limited_ = seconds > 0;
    left_ = seconds;
}

// ---------------------------------------------------------------- socket

MailSocket::MailSocket() = default;

MailSocket::~MailSocket() {
    tls_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void MailSocket::beginWork() {
    busy_ = true;
    // A cancel left from earlier work is cleared so it cannot stop this one.
    cancelRequested_ = false;
    timeCounter_.restart(timeOut_);
    timeCounter_.run(true);
    lastPump_ = nowMs();
}

void MailSocket::endWork() {
    retiredTls_.reset();
    timeCounter_.run(false);
    busy_ = false;
    cancelRequested_ = false;
}

void MailSocket::Cancel() {
    // Only sets the flag: the waiting code sees it at its next checkStop or send loop pass and
    // throws ECanceledError there.
    if (!busy_) return;
    cancelRequested_ = true;
    if (OnCancel) OnCancel();
}

void MailSocket::raiseError(const std::string& message) {
    if (OnError && !quiet_) OnError(message);
}

void MailSocket::failSocket(const std::string& message) {
    raiseError(message);
    throw ESocketError(message);
}

void MailSocket::failConnection(int socketCode) {
    const std::string text = socketErrorText(socketCode);
    // Closed without OnClosing and OnClosed, since a broken connection gets no orderly end.
    disconnect(false);
    failSocket(text);
}

void MailSocket::failServer(const std::string& message) {
    // The dialogue is out of step: nothing more can be said on it.
    disconnect(false);
    raiseError(message);
    throw EServerError(message);
}

void MailSocket::failTls(const TlsError& e) {
    // A reset or a broken connection underneath: as without TLS.
    if (e.fromSocket()) failConnection(e.code());
    disconnect(false);
    fail<ETlsError>(e.text());
}

void MailSocket::failTimedOut() {
    disconnect(false);
    raiseError(kTimedOut);
    throw ETimedOutError(kTimedOut);
}

void MailSocket::failCanceled() {
    disconnect(false);
    raiseError(kCanceled);
    throw ECanceledError(kCanceled);
}

void MailSocket::checkStop() {
    // The cancel is checked first, so when both hold the error is ECanceledError.
    if (cancelRequested_) failCanceled();
    if (timeCounter_.expired()) failTimedOut();
}

void MailSocket::pumpNowAndThen() {
    std::int64_t now = nowMs();
    // Within 50 ms of the last turn there is neither pumping nor a stop check.
    if (now - lastPump_ < kPumpEveryMs) return;
    lastPump_ = now;
    EventPump::instance().processEvents();
    checkStop();
}

void MailSocket::requireConnection() {
    if (fd_ < 0) failSocket("You have to connect to the server first");
}

void MailSocket::connect() {
    if (server_.empty()) failSocket("Server property is required");
    cancelRequested_ = false;
    peerClosed_ = false;
    reader_.reset();
    lastReply_.clear();
    replyLines_.clear();
    replyCode_ = -1;
    timeCounter_.restart(timeOut_);
    if (OnOpen) OnOpen();
    // This check follows OnOpen, so the open event is seen even when connecting then fails here.
    if (!winsockLoaded_) throw EWinsockDLLError("Winsock is not loaded");

    // Example: "host:587" gives host "host" and port 587, and "host:" fails; without a colon the
    // system's "smtp" service gives the port, else defaultPort_.
    const std::size_t colon = server_.find(':');
    host_ = server_.substr(0, colon);
    char name[256] = {};
    // Passing sizeof name - 1 keeps the zeroed last byte as terminator when the name is cut; a
    // failed or empty result falls back to the server's host.
    localHost_ = gethostname(name, sizeof name - 1) == 0 && name[0] ? name : host_;

    // A port that is written must be a port: anything else is a typing
    // error that would otherwise send the mail to another port unasked.
    std::uint16_t port = defaultPort_;
    if (colon != std::string::npos) {
        if (!parsePort(std::string_view(server_).substr(colon + 1), port))
            failSocket("Invalid port number in the SMTP server \"" + server_ + "\"");
    } else if (const servent* s = getservbyname("smtp", "tcp")) {
        port = ntohs(static_cast<std::uint16_t>(s->s_port));
    }

    in_addr address{};
    if (int code = resolveIPv4(host_, address)) failSocket(socketErrorText(code));
    // Resolving can take long; a cancel or expiry during it is acted on before a socket is opened.
    checkStop();

    int fd = -1;
    if (int code = openTcpSocket(fd)) failSocket(socketErrorText(code));
    // Stored before connecting, so the disconnect inside failConnection closes this socket.
    fd_ = fd;
    port_ = port;
    bool pending = false;
    int code = startConnect(fd_, address, port, pending);
    if (code == 0 && pending) {
        // The count starts anew for the connect wait, so time spent resolving is not charged
        // against it.
        timeCounter_.restart(timeOut_);
        waitFor(POLLOUT);
        code = connectResult(fd_);
    }
    if (code) failConnection(code);
    // Implicit TLS depends on the port alone: when it equals implicitTlsPort_, the handshake runs
    // before the greeting is read.
    if (port_ == implicitTlsPort_) startTls();
    greeting();
}

void MailSocket::startTls() {
    requireConnection();
    // Bytes the server sent after agreeing and before the handshake were
    // not encrypted: they are no part of what it says from now on.
    reader_.reset();
    peerClosed_ = false;
    timeCounter_.restart(timeOut_);
    try {
        tls_ = std::make_unique<TlsConnection>(caFile_, host_, port_);
        // The handshake waits through waitRound, so it is bounded by the time-out and open to
        // cancelling like every other wait.
        tls_->handshake(fd_, [this](short events) { waitRound(events); });
    } catch (const TlsError& e) {
        failTls(e);
    }
}

void MailSocket::disconnect(bool events) {
    if (fd_ < 0) return;
    // Without events there are no callbacks and no TLS close: the socket is just closed.
    if (events && OnClosing) OnClosing();
    if (tls_ && events) {
        // Our TLS close, as the last words of an orderly end.
        try {
            tls_->shutdown();
        } catch (const std::exception&) {
        }
    }
    // Kept until the work is over: one of its waits may be what ends it.
    if (tls_) retiredTls_ = std::move(tls_);
    // (A failure in our TLS close has closed the socket already.)
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (events && OnClosed) OnClosed();
}

long MailSocket::receiveSome(char* into, std::size_t size) {
    if (tls_) {
        ssize_t n = tls_->readSome(into, size);
        if (n < 0) {
            // A TLS read may need the socket writable as well as readable, so the events to wait
            // for come from the TLS layer; errno EAGAIN makes readReply treat it as a plain read
            // that would block.
            wantEvents_ = tls_->wantEvents();
            errno = EAGAIN;
        }
        return n;
    }
    wantEvents_ = POLLIN;
    return ::recv(fd_, into, size, 0);
}

void MailSocket::sendAll(const char* data, std::size_t size) {
    if (tls_) {
        try {
            tls_->write(data, size);
        } catch (const TlsError& e) {
            failTls(e);
        }
        timeCounter_.restart(timeOut_);
        return;
    }
    while (size > 0) {
        if (cancelRequested_) failCanceled();
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as EPIPE,
        // and a send of 0 bytes is treated the same.
        long n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            timeCounter_.restart(timeOut_);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitFor(POLLOUT);
        } else {
            failConnection(socketErrorFromErrno(n < 0 ? errno : EPIPE));
        }
    }
}

short MailSocket::waitRound(short events) {
    checkStop();
    pollfd p{fd_, events, 0};
    int n = EventPump::instance().waitFds(&p, 1, kRoundMs);
    // EINTR counts as a round with no events; any other poll error ends the connection.
    if (n < 0 && errno != EINTR) failConnection(socketErrorFromErrno(errno));
    // A handler that ran meanwhile may have cancelled.
    checkStop();
    if (n <= 0) return 0;
    if (p.revents & POLLNVAL) failConnection(socketErrorFromErrno(EBADF));
    return p.revents;
}

short MailSocket::waitFor(short events) {
    // No exit of its own: only an event that came, or a failure thrown from waitRound, ends the
    // loop.
    for (;;)
        if (short got = waitRound(events)) return got;
}

void MailSocket::sendLine(std::string_view text) {
    requireConnection();
    timeCounter_.restart(timeOut_);
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    sendData(line.data(), line.size());
}

void MailSocket::sendData(const char* data, std::size_t size) {
    requireConnection();
    if (cancelRequested_) failCanceled();
    sendAll(data, size);
}

void MailSocket::readReply() {
    requireConnection();
    timeCounter_.restart(timeOut_);
    SmtpReply reply;
    char buffer[kReceiveChunk];
    for (;;) {
        try {
            // Complete replies already buffered are taken first, and the socket is read only when
            // none is; after the peer closed, nextAtClose gets one last try at what is left.
            bool got = peerClosed_ ? reader_.nextAtClose(reply, host_) : reader_.next(reply, host_);
            if (got) break;
        } catch (const EServerError& e) {
            failServer(e.what());
        }
        // The server went away before it finished its reply.
        if (peerClosed_) failConnection(kSockConnReset);
        long n;
        try {
            n = receiveSome(buffer, sizeof buffer);
        } catch (const TlsError& e) {
            // Gone without a TLS close: as a plain connection that closes.
            if (e.fromSocket() || e.code() != kTlsErrNoClose) failTls(e);
            peerClosed_ = true;
            continue;
        }
        // Would block: waits for the events receiveSome asked for, then reads again.
        if (n > 0) reader_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        else if (n == 0) peerClosed_ = true;
        else if (errno == EAGAIN || errno == EWOULDBLOCK) waitFor(wantEvents_);
        else if (errno != EINTR) failConnection(socketErrorFromErrno(errno));
    }
    // Stored only once a reply is complete; a failure leaves the previous reply's values in place.
    lastReply_ = std::move(reply.line);
    replyLines_ = std::move(reply.texts);
    replyCode_ = reply.code;
}

}  // namespace halvex
