/*
 * Answers the simulated IndexNow endpoint. A POSTed JSON batch is parsed and checked in a fixed
 * order: a queued answer first, then the fields, the key's form, the host of every address, the
 * key location and the rate limit, and last a fetch of the key file over HTTP or HTTPS from this
 * machine. Every batch is recorded with the status it got and answered as plain-text HTTP/1.0.
 * handle() runs each answer on its own worker thread, and stop() raises stopping_ and joins the
 * workers. Site files come from an exact-path map or from a root directory.
 */
#include "indexnow_endpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

namespace halvex::sim {

namespace {

using Clock = std::chrono::steady_clock;

// Cap on the bytes read from a key-file answer; an answer that reaches it is rejected as too large
// rather than cut and compared.
constexpr std::size_t kMaxKeyFileRead = 64 * 1024;
// Used as the poll wait in sendAll and as the socket receive and send timeouts of the key-file
// fetch.
constexpr int kWaitSeconds = 5;
// The most urlList entries a batch may hold; a longer list is answered 400.
constexpr std::size_t kMaxBatch = 10000;

// ASCII-only lowering without a locale; bytes outside A to Z are left as they are.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Strips spaces, tabs, CR and LF at both ends, so a key file "abcdefgh\r\n" compares equal to the
// key "abcdefgh".
std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Codes not listed get "Status", so a queued 418 is sent as "HTTP/1.0 418 Status".
std::string reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The body is the text plus CRLF, and Content-Length counts those two bytes: "Accepted." gives
// Content-Length: 11. Retry-After is sent only when positive.
std::string reply(int status, const std::string& text, int retryAfter) {
    const std::string body = text + "\r\n";
    std::string r = "HTTP/1.0 " + std::to_string(status) + " " + reasonOf(status) +
                    "\r\nServer: Halvex-Engine-Simulator/1.0\r\nContent-Type: text/plain\r\n";
    if (retryAfter > 0) r += "Retry-After: " + std::to_string(retryAfter) + "\r\n";
    return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// authority is the lowered host[:port] as written; host keeps the brackets of an IPv6 literal;
// port holds the scheme's default when none is given.
struct Url {
    std::string scheme, host, authority, path;
    std::uint16_t port = 0;
};

// "https://host[:port]/path" (or http://); nothing for anything else.
std::optional<Url> parseUrl(std::string_view u) {
    Url r;
    std::size_t sep = u.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    r.scheme = lower(u.substr(0, sep));
    if (r.scheme != "https" && r.scheme != "http") return std::nullopt;
    std::string_view rest = u.substr(sep + 3);
    std::size_t slash = rest.find_first_of("/?#");
    r.authority = lower(rest.substr(0, slash));
    r.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (r.path[0] != '/') r.path = "/" + r.path;
    std::string_view a = r.authority, hostPart = a, portPart;
    // Inside brackets colons are not port separators; anything after ']' must be ':' and a port.
    if (a.starts_with("[")) {
        std::size_t close = a.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        hostPart = a.substr(0, close + 1);
        std::string_view after = a.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portPart = after.substr(1);
        }
    } else if (std::size_t c = a.find(':'); c != std::string_view::npos) {
        hostPart = a.substr(0, c);
        portPart = a.substr(c + 1);
    }
    r.host = std::string(hostPart);
    r.port = r.scheme == "https" ? 443 : 80;
    // "host:" with no digits fails, as do more than five digits or a value above 65535; five
    // digits at most keeps stoi in range. "host:8443" gives 8443.
    if (!portPart.empty() || a.ends_with(":")) {
        std::string digits(portPart);
        if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit) ||
            std::stoi(digits) > 65535)
            return std::nullopt;
        r.port = static_cast<std::uint16_t>(std::stoi(digits));
    }
    if (r.host.empty()) return std::nullopt;
    return r;
}

// The authority a URL's host part names, for comparing with "host": the
// port only when it is not the scheme's own.
std::string hostOf(const Url& u) {
    // An https URL on a.example port 443 gives "a.example"; port 8443 gives "a.example:8443". The
    // result is compared with the lowered "host" field.
    const std::uint16_t own = u.scheme == "https" ? 443 : 80;
    return u.port == own ? u.host : u.host + ":" + std::to_string(u.port);
}

// The key's form is checked before any fetch, and a failure is answered 422.
bool validKey(const std::string& k) {
    if (k.size() < 8 || k.size() > 128) return false;
    return std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Deleters that free the OpenSSL objects on each early return of keyFileHolds.
struct SslCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};
// Closes the descriptor it holds when it leaves scope, which covers every return of keyFileHolds
// after the socket is made.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Waits up to kWaitSeconds for each write and stops silently on a timeout or a hard error.
// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kWaitSeconds * 1000) <= 0) return;
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

// The query is ignored: "/indexnow?x=1" matches, "/indexnow/" does not.
bool isIndexNowPath(std::string_view path) {
    std::string_view p = path.substr(0, path.find('?'));
    return p == "/indexnow";
}

IndexNowEndpoint::~IndexNowEndpoint() { stop(); }

void IndexNowEndpoint::setCaFile(std::string path) {
    std::lock_guard lock(mutex_);
    caFile_ = std::move(path);
}

void IndexNowEndpoint::setSiteFile(std::string path, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[std::move(path)] = std::move(bytes);
}

void IndexNowEndpoint::setSiteRoot(std::string dir) {
    std::lock_guard lock(mutex_);
    root_ = std::move(dir);
}

// An exact path given to setSiteFile wins over the root directory; the query is dropped first.
std::optional<std::string> IndexNowEndpoint::siteFile(std::string_view path) const {
    path = path.substr(0, path.find('?'));
    std::string root;
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(std::string(path));
        if (it != files_.end()) return it->second;
        root = root_;
    }
    if (root.empty() || !path.starts_with("/")) return std::nullopt;
    std::string_view name = path.substr(1);
    // Only a single name directly under the root is read, so "/a/b.txt", "/.." and names with a
    // backslash or NUL never reach the disk.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return std::nullopt;
    std::ifstream in(root + "/" + std::string(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Queued answers are taken one per later POST, first in first out, ahead of any check.
void IndexNowEndpoint::queueAnswer(int status, int retryAfterSeconds) {
    std::lock_guard lock(mutex_);
    queued_.emplace_back(status, retryAfterSeconds);
}

// A value of zero or less turns the limit off (see the perMinute_ > 0 test in answer()).
void IndexNowEndpoint::setRateLimit(int perMinute) {
    std::lock_guard lock(mutex_);
    perMinute_ = perMinute;
}

std::vector<IndexNowBatch> IndexNowEndpoint::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

void IndexNowEndpoint::clearBatches() {
    std::lock_guard lock(mutex_);
    batches_.clear();
}

// Makes one HTTP/1.0 GET of the key location and holds only when the status is 200 and the trimmed
// body equals the key. On false, why gets the short reason quoted in the 403 text.
bool IndexNowEndpoint::keyFileHolds(const std::string& url, const std::string& key, std::string& why) const {
    auto u = parseUrl(url);
    if (!u) {
        why = "the key location is no address";
        return false;
    }
    // Only this machine: the simulator never reaches out.
    sockaddr_storage sa{};
    socklen_t len = 0;
    std::string host = u->host;
    bool ip = false;
    // Accepts "localhost", dotted addresses starting "127." and "[::1]". A name such as
    // "127.example" passes the prefix test but fails inet_pton and yields "no such host".
    if (host == "localhost" || host.starts_with("127.")) {
        auto* a = reinterpret_cast<sockaddr_in*>(&sa);
        a->sin_family = AF_INET;
        a->sin_port = htons(u->port);
        if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &a->sin_addr) != 1) {
            why = "no such host";
            return false;
        }
        // Literal addresses are checked against the certificate as an IP; localhost is checked as
        // a host name and sent as SNI.
        ip = host != "localhost";
        len = sizeof(sockaddr_in);
    } else if (host == "[::1]") {
        auto* a = reinterpret_cast<sockaddr_in6*>(&sa);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(u->port);
        a->sin6_addr = in6addr_loopback;
        host = "::1";
        ip = true;
        len = sizeof(sockaddr_in6);
    } else {
        why = "the simulator fetches key files only from this machine";
        return false;
    }
    Fd s;
    s.fd = ::socket(sa.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) {
        why = "no socket";
        return false;
    }
    // Bounds each blocking read and write, so a server that stays silent ends the read loop after
    // kWaitSeconds.
    timeval tv{kWaitSeconds, 0};
    ::setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&sa), len) != 0) {
        why = "connection refused";
        return false;
    }
    // The Host header repeats the authority as written, port included when one was given.
    const std::string request = "GET " + u->path + " HTTP/1.0\r\nHost: " + u->authority +
                                "\r\nUser-Agent: Halvex-Engine-Simulator/1.0\r\n\r\n";
    std::string answer;
    char buf[16 * 1024];
    if (u->scheme == "https") {
        std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
        if (!ctx) {
            why = "no TLS";
            return false;
        }
        // The peer is verified against the CA file from setCaFile, or against the default paths
        // when none is set.
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
        std::string ca;
        {
            std::lock_guard lock(mutex_);
            ca = caFile_;
        }
        if (ca.empty() ? SSL_CTX_set_default_verify_paths(ctx.get()) != 1
                       : SSL_CTX_load_verify_locations(ctx.get(), ca.c_str(), nullptr) != 1) {
            why = "the CA file cannot be read";
            return false;
        }
        std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
        if (ip) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), host.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl.get(), host.c_str());
            SSL_set1_host(ssl.get(), host.c_str());
        }
        SSL_set_fd(ssl.get(), s.fd);
        if (SSL_connect(ssl.get()) != 1) {
            // The verification result number is kept in the reason to tell certificate failures
            // apart.
            why = "the TLS handshake failed (" + std::to_string(SSL_get_verify_result(ssl.get())) + ")";
            ERR_clear_error();
            return false;
        }
        if (SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) <= 0) {
            why = "the request could not be sent";
            return false;
        }
        // Reads until the peer closes, an error, the cap or stopping_; under HTTP/1.0 the server
        // closes after its answer.
        while (answer.size() < kMaxKeyFileRead && !stopping_) {
            int n = SSL_read(ssl.get(), buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
        ERR_clear_error();
    } else {
        sendAll(s.fd, request);
        while (answer.size() < kMaxKeyFileRead && !stopping_) {
            ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
        }
    }
    std::size_t headEnd = answer.find("\r\n\r\n");
    // The answer must start with "HTTP/" and hold a complete head; the status is taken as the
    // three characters after the first space.
    if (answer.size() < 12 || headEnd == std::string::npos || answer.compare(0, 5, "HTTP/") != 0) {
        why = "no answer";
        return false;
    }
    const std::string status = answer.substr(answer.find(' ') + 1, 3);
    if (status != "200") {
        why = "the key file was answered " + status;
        return false;
    }
    // Checked after the status, so a non-200 answer is reported by its code even when it is large.
    if (answer.size() >= kMaxKeyFileRead) {
        why = "the key file is too large";
        return false;
    }
    if (trimmed(std::string_view(answer).substr(headEnd + 4)) != key) {
        why = "the key file does not hold the key";
        return false;
    }
    return true;
}

// Every return goes through done, which records the batch with whatever fields were parsed and its
// status, so batches() also lists rejected and queued-answer batches.
std::string IndexNowEndpoint::answer(const std::string& body) {
    IndexNowBatch b;
    auto done = [&](int status, const std::string& text, int retryAfter = 0) {
        b.status = status;
        {
            std::lock_guard lock(mutex_);
            batches_.push_back(b);
        }
        return reply(status, text, retryAfter);
    };

    // Parsed without exceptions: bad JSON yields a discarded value that is no object, so no field
    // is read and the answer is 400 unless one is queued.
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    const auto text = [&](const char* name) -> const nlohmann::json* {
        if (!j.is_object() || !j.contains(name) || !j[name].is_string()) return nullptr;
        return &j[name];
    };
    if (text("host")) b.host = *text("host");
    if (text("key")) b.key = *text("key");
    if (text("keyLocation")) b.keyLocation = *text("keyLocation");
    // The list must be a non-empty array of at most kMaxBatch entries; a non-string entry makes it
    // invalid, while the string entries are still recorded.
    bool listOk = j.is_object() && j.contains("urlList") && j["urlList"].is_array() && !j["urlList"].empty() &&
                  j["urlList"].size() <= kMaxBatch;
    if (listOk)
        for (const auto& u : j["urlList"]) {
            if (!u.is_string()) listOk = false;
            else b.urls.push_back(u.get<std::string>());
        }

    {
        std::unique_lock lock(mutex_);
        // A queued answer overrides every check, even for bad JSON. The lock is released first
        // because done locks mutex_ again.
        if (!queued_.empty()) {
            auto [status, retry] = queued_.front();
            queued_.pop_front();
            lock.unlock();
            return done(status, "Answered as queued.", retry);
        }
    }
    // A keyLocation that is present but not a string is a 400; an absent one is fine.
    if (!text("host") || !text("key") || !listOk || b.host.empty() ||
        (j.contains("keyLocation") && !text("keyLocation")))
        return done(400, "Bad request: the JSON needs host, key and urlList (1 to 10000 addresses).");
    if (!validKey(b.key)) return done(422, "The key is not of the form 8 to 128 letters, digits and -.");
    const std::string host = lower(b.host);
    for (const std::string& url : b.urls) {
        auto u = parseUrl(url);
        if (!u || hostOf(*u) != host) return done(422, "An address does not belong to the host: " + url);
    }
    // The default key location, always https, used when the batch names none.
    std::string keyUrl = "https://" + host + "/" + b.key + ".txt";
    if (!b.keyLocation.empty()) {
        auto u = parseUrl(b.keyLocation);
        if (!u || hostOf(*u) != host) return done(422, "The key location does not belong to the host.");
        keyUrl = b.keyLocation;
    }
    {
        // A sliding one-minute window over accepted batches. With a limit of 2 and acceptances at
        // 0 s and 20 s, a batch at 30 s gets 429 with Retry-After 30.
        std::unique_lock lock(mutex_);
        if (perMinute_ > 0) {
            const auto now = Clock::now();
            while (!accepted_.empty() && now - accepted_.front() >= std::chrono::minutes(1)) accepted_.pop_front();
            if (static_cast<int>(accepted_.size()) >= perMinute_) {
                auto wait = std::chrono::ceil<std::chrono::seconds>(accepted_.front() + std::chrono::minutes(1) - now);
                lock.unlock();
                return done(429, "Too many requests.", static_cast<int>(std::max<long long>(1, wait.count())));
            }
        }
    }
    std::string why;
    // The fetch runs without the lock since it can take seconds.
    if (!keyFileHolds(keyUrl, b.key, why)) return done(403, "Key not valid: " + why + " (" + keyUrl + ").");
    {
        std::lock_guard lock(mutex_);
        // Only 202 answers add a timestamp, so rejected batches never count against the limit.
        accepted_.push_back(Clock::now());
    }
    return done(202, "Accepted.");
}

// Reaps finished workers, then starts a thread that owns fd from here on.
void IndexNowEndpoint::handle(int fd, std::string body) {
    std::lock_guard lock(workersMutex_);
    // The finished ones go first.
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    // While stopping, the connection is closed without an answer.
    if (stopping_) {
        ::close(fd);
        return;
    }
    Worker& w = workers_.emplace_back();
    w.thread = std::thread([this, fd, body = std::move(body), &w] {
        // Blocking mode, so the sends and receives after each poll wait for their data.
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // Half-closing marks the end of the answer; the loop then waits up to 20 × 100 ms for the
        // client to close.
        sendAll(fd, answer(body));
        ::shutdown(fd, SHUT_WR);
        // Until the client closes, briefly.
        char buf[512];
        for (int i = 0; i < 20 && !stopping_; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) == 1 && ::recv(fd, buf, sizeof buf, 0) <= 0) break;
        }
        ::close(fd);
        // Set last; the next handle() joins and erases workers marked done.
        w.done = true;
    });
}

// stopping_ ends key-file reads and drain loops and makes handle() refuse new connections. The
// joins happen under workersMutex_, so handle() waits for them. It is reset afterwards so the
// endpoint can serve again.
void IndexNowEndpoint::stop() {
    stopping_ = true;
    std::lock_guard lock(workersMutex_);
    for (Worker& w : workers_)
        if (w.thread.joinable()) w.thread.join();
    workers_.clear();
    stopping_ = false;
}

}  // namespace halvex::sim
