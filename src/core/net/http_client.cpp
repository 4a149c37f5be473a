/*
 * Performs HTTP/1.0 requests over plain TCP, one at a time, each inside a call to setAction.
 * perform checks every head value for line breaks and connects directly or through a proxy. It
 * then sends the head, post data and optional upload file, and receive reads until the server
 * closes. feed splits arriving bytes into head lines for headerLine and endOfHead and body bytes
 * for deliverBody, which may also fill a temporary file that finishFile renames to LocalFile.
 * Waits run in rounds through the event pump, so setAction(httpIdle) can interrupt a request.
 */
#include "net/http_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/base64.h"
#include "net/socket_errors.h"
#include "net/tcp_connect.h"
#include "pump/event_pump.h"

namespace halvex {

namespace {

constexpr std::size_t kStatusLineMax = 1023;
// 184 bytes of user:password give 248 base64 characters, or 254 with "Basic ".
constexpr std::size_t kAuthorizationMax = 184;
constexpr std::size_t kReceiveChunk = 64 * 1024;  // one recv(); handed on in kHttpPieceSize pieces
constexpr int kReadsPerRound = 16;                // then the pump gets its turn again
constexpr int kRoundMs = 250;                     // flags are looked at least this often
constexpr std::size_t kUploadChunk = 64 * 1024;

// The text of a socket error that ends a wait (refused, reset, ...): the
// code says what happened, the text that the wait was cut short.
const char* const kInterruptedByEvent = "Interrupted.";
const char* const kInterrupted = "Interrupted";
const char* const kFileError = "Can't open file for reading/writing.";

HttpError socketError(int code) { return HttpError(code, socketErrorText(code)); }

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Lowers ASCII letters only, without regard to locale, for comparing the scheme.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// what() reads "code: text", while code() and text() keep the two parts apart.
HttpError::HttpError(int code, const std::string& text)
    : std::runtime_error(std::to_string(code) + ": " + text), code_(code), text_(text) {}

// The state of one running request. Whatever way the request ends, the
// destructor closes the socket and removes an unfinished LocalFile.
struct HttpClient::Exchange {
    enum class Phase { StatusLine, Headers, Body };

    int fd = -1;
    // Set only once the connection is made, so OnDisconnected fires only for a connection that
    // OnConnected reported as made.
    bool connected = false;
    int sendError = 0;  // the socket code of a failed send; the answer may still come

    Phase phase = Phase::StatusLine;
    bool gotStatus = false;
    bool success = false;  // the status code begins with "2"
    std::string line;      // the head line being received
    // Bytes of the whole head so far, status line and line endings included, counted against
    // kHttpMaxHeaderBlock.
    std::size_t headBytes = 0;
    // Body bytes handed to OnTransfer so far.
    std::int64_t total = 0;
    std::unique_ptr<char[]> buffer;

    int uploadFd = -1;
    int fileFd = -1;        // the temporary file of LocalFile
    std::string tempPath;   // removed unless renamed into place
    std::string finalPath;
    bool fileFailed = false;

    ~Exchange() {
        if (fd >= 0) ::close(fd);
        if (uploadFd >= 0) ::close(uploadFd);
        if (fileFd >= 0) ::close(fileFd);
        if (!tempPath.empty()) ::unlink(tempPath.c_str());
    }
};

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

void HttpClient::setWinsockLoaded(bool on) {
    winsockLoaded_ = on;
    // Only descriptive strings change here; no socket library is loaded or unloaded.
    winsockInfo_ = on ? "POSIX sockets" : "";
    winsockStatus_ = on ? "Running" : "Down";
}

std::string HttpClient::LocalHost() const {
    // During a connected request this is the socket's own IPv4 address; otherwise it is the
    // machine's host name. A failing call returns the socket error's text instead.
    if (exchange_ && exchange_->connected && exchange_->fd >= 0) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        char text[INET_ADDRSTRLEN] = {};
        if (getsockname(exchange_->fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 &&
            inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text))
            return text;
        return socketErrorText(socketErrorFromErrno(errno));
    }
    char name[256] = {};
    // One byte is held back so the name stays NUL-terminated even if gethostname truncates it.
    if (gethostname(name, sizeof name - 1) != 0) return socketErrorText(socketErrorFromErrno(errno));
    return name;
}

void HttpClient::setURL(std::string url) {
    // The old host is kept aside to decide at the end whether the credentials still apply.
    std::string oldHost = std::move(host_);
    url_ = std::move(url);
    scheme_ = "http";
    host_.clear();
    port_ = 80;
    path_ = "/";

    const std::string& u = url_;
    std::size_t found = u.find_first_of(":/");
    if (found == std::string::npos) {
        host_ = u;
    } else {
        if (u[found] == ':') scheme_ = u.substr(0, found);
        if (u.compare(found + 1, 2, "//") == 0) {
            std::size_t start = found + 3;
            std::size_t end = std::min(u.find_first_of(":/", start), u.size());
            host_ = u.substr(start, end - start);
            std::size_t rest = end;
            if (rest < u.size() && u[rest] == ':') {
                ++rest;
                // The digits form a 16-bit number; without digits the port stays 80.
                std::uint16_t port = 0;
                bool any = false;
                while (rest < u.size() && u[rest] >= '0' && u[rest] <= '9') {
                    port = static_cast<std::uint16_t>(port * 10 + (u[rest] - '0'));
                    any = true;
                    ++rest;
                }
                // A port written as ":0" is kept as 0, which connectTo then refuses.
                if (any) port_ = port;
            }
            path_ = u.substr(rest);
            if (path_.empty()) path_ = "/";
        }
    }
    // When the host changes, credentials set for the old host are dropped so they are not sent to
    // the new one. An empty old host keeps them.
    if (!oldHost.empty() && host_ != oldHost) {
        user_.clear();
        password_.clear();
        authorization_.clear();
    }
}

void HttpClient::setUser(std::string user) {
    user_ = std::move(user);
    recomputeAuthorization();
}

void HttpClient::setPassword(std::string password) {
    password_ = std::move(password);
    recomputeAuthorization();
}

void HttpClient::recomputeAuthorization() {
    authorization_.clear();
    // Both a user and a password are needed; if either is empty there is no Authorization header.
    if (user_.empty() || password_.empty()) return;
    std::string credentials = user_ + ":" + password_;
    if (credentials.size() > kAuthorizationMax) credentials.resize(kAuthorizationMax);
    authorization_ = "Basic " + base64Encode(credentials);
}

// User-Agent, the proxy settings and the error fields are not reset here.
void HttpClient::resetHeaders() {
    url_.clear();
    scheme_ = "http";
    host_.clear();
    port_ = 80;
    path_ = "/";
    postData_.clear();
    contentType_.clear();
    user_.clear();
    password_.clear();
    authorization_.clear();
    accept_.clear();
    from_.clear();
    ifModifiedSince_.clear();
    referer_.clear();
    pragma_.clear();
    extraHeaders_.clear();
    uploadFile_.clear();
    localFile_.clear();
    statusLine_.clear();
}

void HttpClient::setAction(HttpActions action) {
    if (busy_) {
        // Only httpIdle may be written while a request waits: it asks the
        // wait to end, which it does at its next look at the flag.
        if (action == httpIdle) {
            interruptRequested_ = true;
            return;
        }
        throw HttpError(kHttpErrAlreadyConnected,
                        "Already connected. If you want to reconnect, close the current connection first.");
    }
    // Error state and the status line are cleared even for httpIdle and httpResetHeaders.
    lastErrorCode_ = 0;
    lastErrorText_.clear();
    statusLine_.clear();

    const char* method = nullptr;
    bool withBody = false;
    switch (action) {
    case httpIdle:
        return;
    case httpResetHeaders:
        resetHeaders();
        return;
    case httpGet: method = "GET"; break;
    case httpHead: method = "HEAD"; break;
    case httpPost: method = "POST"; withBody = true; break;
    case httpPut: method = "PUT"; withBody = true; break;
    default:
        throw std::invalid_argument("Invalid HTTP action " + std::to_string(static_cast<int>(action)));
    }

    // Running sets busy_ for the call's duration. On every exit it clears busy_, the interrupt
    // flag, the action and exchange_, which points at an Exchange local to perform.
    struct Running {
        HttpClient& c;
        Running(HttpClient& client, HttpActions a) : c(client) {
            c.busy_ = true;
            c.interruptRequested_ = false;
            c.action_ = a;
        }
        ~Running() {
            c.busy_ = false;
            c.interruptRequested_ = false;
            c.action_ = httpIdle;
            c.exchange_ = nullptr;
        }
    } running(*this, action);

    try {
        perform(method, withBody);
    } catch (const HttpError& e) {
        lastErrorCode_ = e.code();
        // An error raised with an empty text gets the socket error's text and is rethrown with it,
        // so the caller sees the same text as lastErrorText_.
        lastErrorText_ = e.text().empty() ? socketErrorText(e.code()) : e.text();
        if (e.text().empty()) throw HttpError(e.code(), lastErrorText_);
        throw;
    }
}

void HttpClient::checkInterrupted() {
    // Called between waits and after each callback, so a request set to httpIdle ends at its next
    // check.
    if (interruptRequested_) throw HttpError(kHttpErrInterrupted, kInterrupted);
}

void HttpClient::perform(const char* method, bool withBody) {
    // Nothing may end the request line or a header early: a line break in
    // any value that goes into the head is refused before anything is sent.
    const std::pair<const std::string*, const char*> values[] = {
        {&url_, "URL"},
        {&user_, "user name"},
        {&password_, "password"},
        {&accept_, "Accept value"},
        {&from_, "From value"},
        {&userAgent_, "User-Agent value"},
        {&ifModifiedSince_, "If-Modified-Since value"},
        {&referer_, "Referer value"},
        {&pragma_, "Pragma value"},
        {&contentType_, "Content-Type value"},
    };
    for (const auto& [value, what] : values)
        if (hasLineBreak(*value))
            throw HttpError(kHttpErrLineBreak, std::string("The ") + what + " contains a carriage return or line feed.");
    for (const std::string& line : extraHeaders_)
        if (hasLineBreak(line))
            throw HttpError(kHttpErrLineBreak, "An extra header line contains a carriage return or line feed.");

    if (host_.empty()) throw HttpError(kHttpErrNoServer, "No server specified in URL.");

    Exchange x;
    // exchange_ lets LocalHost see the running request's socket; Running clears it when setAction
    // returns.
    exchange_ = &x;
    if (!proxyServer_.empty()) {
        // Through a proxy the scheme is not checked; it is passed on in the absolute target.
        connectTo(x, proxyServer_, proxyPort_);
    } else {
        if (lowerAscii(scheme_) != "http") throw HttpError(kHttpErrBadScheme, "Specified URLScheme is invalid.");
        connectTo(x, host_, port_);
    }

    try {
        sendRequest(x, method, withBody);
        receive(x);
    } catch (const HttpError&) {
        // With code 0, closeConnection reports "OK" to OnDisconnected after a connected request
        // fails. It does nothing once the socket is already closed.
        closeConnection(x, 0);
        throw;
    }

    // A status code that does not begin with "2" fails the request after
    // its headers and body were delivered; redirects are not followed.
    if (x.gotStatus && !x.success) {
        std::size_t blank = statusLine_.find(' ');
        throw HttpError(kHttpErrStatus, blank == std::string::npos ? std::string() : statusLine_.substr(blank + 1));
    }
}

short HttpClient::waitRound(Exchange& x, short events) {
    pollfd p{x.fd, events, 0};
    // The 250 ms timeout bounds how long an interrupt waits to take effect. A timeout or EINTR
    // returns 0, which callers treat as "check the flag and wait again".
    int n = EventPump::instance().waitFds(&p, 1, kRoundMs);
    if (n < 0) {
        if (errno == EINTR) return 0;
        throw socketError(socketErrorFromErrno(errno));
    }
    if (p.revents & POLLNVAL) throw socketError(socketErrorFromErrno(EBADF));
    return p.revents;
}

void HttpClient::connectTo(Exchange& x, const std::string& host, std::uint16_t port) {
    if (port == 0)
        throw HttpError(kHttpErrPortZero, "RemotePort can't be zero. Please specify a valid service port number.");

    in_addr address{};
    if (int code = resolveIPv4(host, address)) throw socketError(code);
    if (address.s_addr == htonl(INADDR_ANY))
        throw HttpError(kHttpErrInvalidAddress, "The RemoteHost address is invalid (0.0.0.0).");

    if (int code = openTcpSocket(x.fd)) throw socketError(code);
    bool pending = false;
    int err = startConnect(x.fd, address, port, pending);
    // A connect that completes at once skips the wait; a pending one is polled for writability,
    // then connectResult gives its outcome.
    if (err == 0 && pending) {
        for (;;) {
            checkInterrupted();
            if (waitRound(x, POLLOUT)) break;
        }
        err = connectResult(x.fd);
    }
    if (err) {
        // A refused or unreachable connection arrives as an event that ends
        // the wait: OnConnected has the reason, the error says "Interrupted.".
        ::close(x.fd);
        x.fd = -1;
        if (OnConnected) OnConnected(err, socketErrorText(err));
        throw HttpError(err, kInterruptedByEvent);
    }
    x.connected = true;
    if (OnConnected) OnConnected(0, "OK");
}

void HttpClient::closeConnection(Exchange& x, int code) {
    if (x.fd < 0) return;
    ::close(x.fd);
    x.fd = -1;
    if (x.connected && OnDisconnected) OnDisconnected(code, code ? socketErrorText(code) : "OK");
}

void HttpClient::sendRequest(Exchange& x, const char* method, bool withBody) {
    checkInterrupted();

    std::string hostPort = host_;
    // Port 80 is left out of both Host and a proxy target.
    if (port_ != 80) hostPort += ":" + std::to_string(port_);
    // Through a proxy the target is the absolute address.
    std::string target = proxyServer_.empty() ? path_ : scheme_ + "://" + hostPort + path_;

    std::int64_t uploadSize = 0;
    if (withBody && !uploadFile_.empty()) {
        x.uploadFd = ::open(uploadFile_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        // The upload must be a regular file so its size is known for Content-Length before any of
        // it is sent.
        if (x.uploadFd < 0 || fstat(x.uploadFd, &st) != 0 || !S_ISREG(st.st_mode))
            throw HttpError(kHttpErrFile, kFileError);
        uploadSize = st.st_size;
    }

    std::string head;
    head.reserve(256 + path_.size() + postData_.size());
    // With HTTP/1.0 and no keep-alive, the server closes after its answer, which is how receive
    // knows the body has ended.
    head.append(method).append(" ").append(target).append(" HTTP/1.0\r\n");
    // Servers with virtual hosts need to be told the host.
    head.append("Host: ").append(hostPort).append("\r\n");
    auto add = [&head](const char* name, const std::string& value) {
        if (!value.empty()) head.append(name).append(value).append("\r\n");
    };
    add("Authorization: ", authorization_);
    add("Accept: ", accept_);
    add("From: ", from_);
    add("User-Agent: ", userAgent_);
    add("If-Modified-Since: ", ifModifiedSince_);
    add("Referer: ", referer_);
    add("Pragma: ", pragma_);
    for (const std::string& line : extraHeaders_) head.append(line).append("\r\n");
    if (withBody) {
        add("Content-Type: ", contentType_);
        // Content-Length covers the post data and upload file together, and they are sent in that
        // order.
        head.append("Content-Length: ")
            .append(std::to_string(static_cast<std::int64_t>(postData_.size()) + uploadSize))
            .append("\r\n\r\n");
        head.append(postData_);
    } else {
        head.append("\r\n");
    }
    sendBytes(x, head.data(), head.size());

    if (x.uploadFd >= 0) {
        std::unique_ptr<char[]> chunk(new char[kUploadChunk]);
        // Once a send fails, the upload stops but the server's answer is still read.
        while (x.sendError == 0) {
            ssize_t n = ::read(x.uploadFd, chunk.get(), kUploadChunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw HttpError(kHttpErrFile, kFileError);
            if (n == 0) break;
            sendBytes(x, chunk.get(), static_cast<std::size_t>(n));
        }
        ::close(x.uploadFd);
        x.uploadFd = -1;
    }
}

void HttpClient::sendBytes(Exchange& x, const char* data, std::size_t size) {
    while (size > 0 && x.sendError == 0) {
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE instead of a SIGPIPE signal.
        ssize_t n = ::send(x.fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            checkInterrupted();
            waitRound(x, POLLOUT);
        } else {
            // The server may have answered and closed before reading it all;
            // what it answered is still received.
            x.sendError = socketErrorFromErrno(n < 0 ? errno : EPIPE);
        }
    }
}

void HttpClient::receive(Exchange& x) {
    x.buffer.reset(new char[kReceiveChunk]);
    for (;;) {
        checkInterrupted();
        if (!waitRound(x, POLLIN)) continue;
        for (int i = 0; i < kReadsPerRound; ++i) {
            ssize_t n = ::recv(x.fd, x.buffer.get(), kReceiveChunk, 0);
            if (n > 0) {
                feed(x, x.buffer.get(), static_cast<std::size_t>(n));
                if (static_cast<std::size_t>(n) < kReceiveChunk) break;  // drained for now
                continue;
            }
            if (n == 0) {
                // The server has closed: the answer is complete.
                if (x.phase != Exchange::Phase::Body && !x.line.empty()) {
                    // A last head line without an LF is still handled, minus its trailing CR.
                    std::string last = std::move(x.line);
                    x.line.clear();
                    if (last.back() == '\r') last.pop_back();
                    headerLine(x, last);
                }
                // A failed send becomes the error only when the server answered nothing; with a
                // status line, the answer wins.
                if (x.sendError && !x.gotStatus) {
                    int code = x.sendError;
                    closeConnection(x, code);
                    throw HttpError(code, kInterruptedByEvent);
                }
                // The file is renamed into place before OnEndTransfer, so the handler finds
                // LocalFile complete.
                finishFile(x);
                ::close(x.fd);
                x.fd = -1;
                if (OnEndTransfer) OnEndTransfer();
                if (OnDisconnected) OnDisconnected(0, "OK");
                return;
            }
            if (errno == EINTR) continue;
            // EAGAIN ends the round; any other error closes the connection and fails the request.
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            int code = socketErrorFromErrno(errno);
            closeConnection(x, code);
            throw HttpError(code, kInterruptedByEvent);
        }
    }
}

void HttpClient::feed(Exchange& x, const char* data, std::size_t size) {
    while (size > 0 && x.phase != Exchange::Phase::Body) {
        const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
        // take includes the LF. Without one, the rest of the chunk joins the line being built.
        std::size_t take = lf ? static_cast<std::size_t>(lf - data) + 1 : size;
        // A hostile server may send an endless line or endless headers.
        if (x.line.size() + take > kHttpMaxHeaderLine + 2)
            throw HttpError(kHttpErrHeaderLine,
                            "The server sent a header line longer than " + std::to_string(kHttpMaxHeaderLine) + " bytes.");
        x.headBytes += take;
        if (x.headBytes > kHttpMaxHeaderBlock)
            throw HttpError(kHttpErrHeaderBlock,
                            "The server sent a header block larger than " + std::to_string(kHttpMaxHeaderBlock) + " bytes.");
        x.line.append(data, take);
        data += take;
        size -= take;
        if (lf) {
            x.line.pop_back();
            if (!x.line.empty() && x.line.back() == '\r') x.line.pop_back();
            headerLine(x, x.line);
            x.line.clear();  // keeps its capacity for the next line
        }
    }
    // Example: the chunk "HTTP/1.0 200 OK\r\n\r\nabc" yields the status line, then the empty line
    // ends the head and "abc" goes to deliverBody in the same call.
    if (size > 0) deliverBody(x, data, size);
}

void HttpClient::headerLine(Exchange& x, std::string& line) {
    if (x.phase == Exchange::Phase::StatusLine) {
        // Not reported through OnHeader; decides whether the answer counts
        // as successful.
        if (line.size() > kStatusLineMax) line.resize(kStatusLineMax);
        statusLine_ = line;
        x.gotStatus = true;
        std::size_t blank = statusLine_.find(' ');
        // success needs a "2" right after the first blank: "HTTP/1.0 204 No Content" succeeds and
        // "HTTP/1.0 302 Found" does not.
        x.success = blank != std::string::npos && blank + 1 < statusLine_.size() && statusLine_[blank + 1] == '2';
        x.phase = Exchange::Phase::Headers;
        return;
    }
    if (line.empty()) {
        endOfHead(x);
        return;
    }
    std::string field, value;
    if (line[0] == ' ' || line[0] == '\t') {
        // A continuation line is reported with an empty field, and a line without ":" as a field
        // with an empty value. One blank after the colon is dropped.
        value = line.substr(1);  // a continuation line
    } else {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            field = line;
        } else {
            field = line.substr(0, colon);
            std::size_t start = colon + 1;
            if (start < line.size() && line[start] == ' ') ++start;
            value = line.substr(start);
        }
    }
    if (OnHeader) OnHeader(field, value);
    checkInterrupted();
}

void HttpClient::endOfHead(Exchange& x) {
    x.phase = Exchange::Phase::Body;
    // Only a successful answer is written. The body goes to a temporary file named after LocalFile
    // with ".part" and six random characters.
    if (!localFile_.empty() && x.success) {
        x.finalPath = localFile_;
        std::string temp = localFile_ + ".partXXXXXX";
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) throw HttpError(kHttpErrFile, kFileError);
        x.fileFd = fd;
        x.tempPath = temp;
        // The file gets the mode a newly created file would have.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (OnStartTransfer) OnStartTransfer();
    checkInterrupted();
}

void HttpClient::deliverBody(Exchange& x, const char* data, std::size_t size) {
    if (x.fileFd >= 0 && !x.fileFailed) {
        const char* p = data;
        std::size_t left = size;
        while (left > 0) {
            ssize_t n = ::write(x.fileFd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Reported, not fatal; the half file is dropped at the end.
                int err = n < 0 ? errno : ENOSPC;
                // After a write failure the file is no longer written, but OnTransfer still
                // receives every byte.
                x.fileFailed = true;
                if (OnError) OnError(err, "Error writing to LocalFile");
                break;
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    while (size > 0) {
        // Example: with a piece size of N, 2.5N bytes arrive as N, N and N/2, each followed by an
        // interrupt check.
        std::size_t piece = std::min(size, kHttpPieceSize);
        x.total += static_cast<std::int64_t>(piece);
        if (OnTransfer) OnTransfer(x.total, std::string_view(data, piece));
        checkInterrupted();
        data += piece;
        size -= piece;
    }
}

void HttpClient::finishFile(Exchange& x) {
    if (x.fileFd < 0) return;
    int rc = ::close(x.fileFd);
    x.fileFd = -1;
    if (x.fileFailed) return;  // the destructor removes the temporary file
    // rename replaces an existing LocalFile in one step. If closing or renaming fails, tempPath
    // stays set and the destructor removes the temporary file.
    if (rc != 0 || std::rename(x.tempPath.c_str(), x.finalPath.c_str()) != 0) {
        int err = errno;
        if (OnError) OnError(err, "Error writing to LocalFile");
        return;
    }
    // Cleared so the destructor does not try to remove the file under its old name.
    x.tempPath.clear();
}

}  // namespace halvex
