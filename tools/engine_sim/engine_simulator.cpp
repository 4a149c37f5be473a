#include "engine_simulator.h"

#include "result_pages.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace halvex::sim {

namespace {

using Clock = std::chrono::steady_clock;

// How long a finished connection waits for the client to close its side
// before it is closed anyway.
constexpr auto kDrainTime = std::chrono::seconds(2);

// Reads errno, so call it straight after the failing call and before anything that could change
// errno, such as close.
std::system_error sysError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// Compares case-insensitively for ASCII letters only; every other byte must match exactly.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Strips only blanks and tabs; the caller has already removed the CR.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Where the body starts: just after the first empty line (CR LF CR LF, or
// bare LFs), searching from `from`. npos while the head is incomplete.
std::size_t findHeadEnd(const std::string& buf, std::size_t from) {
    // Each LF may be followed by one CR and then a second LF to end the head. For "GET /
    // HTTP/1.0\r\n\r\n" the LF at 15 is followed by CR at 16 and LF at 17, so the result is 18.
    for (std::size_t i = buf.find('\n', from); i != std::string::npos; i = buf.find('\n', i + 1)) {
        std::size_t j = i + 1;
        if (j < buf.size() && buf[j] == '\r') ++j;
        if (j < buf.size() && buf[j] == '\n') return j + 1;
    }
    return std::string::npos;
}

// contentLength stays 0 without the header, so such a request is complete as soon as its head is.
struct ParsedHead {
    RecordedRequest request;
    bool bad = false;
    std::size_t contentLength = 0;
};

// Splits at LF, drops each line's trailing CR and discards trailing empty lines; a head with no
// lines left is bad.
ParsedHead parseHead(std::string_view head) {
    ParsedHead p;
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        std::size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        head.remove_prefix(nl + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) {
        p.bad = true;
        return p;
    }

    // Method, target, version. Halvex does not encode its values, so a target
    // may hold blanks: it runs from the first blank to the last one.
    std::string_view rl = lines[0];
    std::size_t sp = rl.find(' ');
    p.request.method = std::string(rl.substr(0, sp));
    // With no blank at all the whole line is the method and the target is empty, which marks the
    // head bad below.
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : rl.substr(sp + 1);
    std::size_t last = rest.rfind(' ');
    // For "GET /a b HTTP/1.0" rest is "/a b HTTP/1.0"; the word after the last blank starts with
    // HTTP/, so the target becomes "/a b". Without such a word all of rest is the target.
    if (last != std::string_view::npos && rest.substr(last + 1).starts_with("HTTP/")) {
        p.request.version = std::string(rest.substr(last + 1));
        rest = rest.substr(0, last);
    }
    p.request.target = std::string(rest);

    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // A continuation is recognised only once a header exists; before that, the line is parsed
        // as an ordinary header.
        if ((line.front() == ' ' || line.front() == '\t') && !p.request.headers.empty()) {
            // A folded line continues the previous header's value.
            std::string& v = p.request.headers.back().value;
            std::string_view more = trim(line);
            if (!more.empty()) v += (v.empty() ? "" : " ") + std::string(more);
            continue;
        }
        // A line with no colon becomes a header with that name and an empty value.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            p.request.headers.push_back({std::string(trim(line)), ""});
        else
            p.request.headers.push_back({std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
    }

    if (p.request.method.empty() || p.request.target.empty()) p.bad = true;
    // Only the first Content-Length counts. Requiring 1 to 12 digits keeps stoull from throwing or
    // overflowing; any other value marks the request bad.
    if (auto cl = p.request.header("Content-Length")) {
        if (cl->empty() || cl->size() > 12 || !std::all_of(cl->begin(), cl->end(), [](char c) { return c >= '0' && c <= '9'; }))
            p.bad = true;
        else
            p.contentLength = std::stoull(*cl);
    }
    return p;
}

std::string page(const std::string& title, const std::string& text) {
    return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body bgcolor=\"#FFFFFF\">\r\n<h1>" + title +
           "</h1>\r\n<p>" + text + "</p>\r\n</body>\r\n</html>\r\n";
}

// Content-Length always counts the body, even without it, so a HEAD answer carries the length the
// GET would get.
std::string response(const std::string& status, const std::string& body, const std::string& extraHeaders,
                     bool withBody, const char* contentType = "text/html") {
    std::string r = "HTTP/1.0 " + status + "\r\nServer: Halvex-Engine-Simulator/1.0\r\n" + extraHeaders +
                    "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (withBody) r += body;
    return r;
}

// HEAD requests get the same head with no body. Every redirect points at base + /ok/thanks.html,
// which falls under Ok and answers 200.
std::string answerFor(const RecordedRequest& r, const std::string& base) {
    const bool body = r.method != "HEAD";
    const std::string location = "Location: " + base + "/ok/thanks.html\r\n";
    const std::string moved = page("Document Moved", "This document has moved <a href=\"" + base + "/ok/thanks.html\">here</a>.");
    switch (r.behaviour) {
        case Behaviour::Ok:
        case Behaviour::Slow:
            return response("200 OK",
                            page("Thank You!", "Your site has been received. Our spider will visit it within the "
                                               "next few weeks."),
                            "", body);
        case Behaviour::Found: return response("302 Found", moved, location, body);
        case Behaviour::Moved: return response("302 Moved Temporarily", moved, location, body);
        case Behaviour::DocFound: return response("302 Document Found", moved, location, body);
        case Behaviour::Error:
            return response("500 Internal Server Error",
                            page("Internal Server Error",
                                 "The server encountered an internal error or misconfiguration and was unable to "
                                 "complete your request."),
                            "", body);
        case Behaviour::Unauthorized:
            return response("401 Unauthorized", page("Unauthorized", "A valid subscription token is required."),
                            "WWW-Authenticate: Token\r\n", body);
        case Behaviour::TooManyRequests:
            return response("429 Too Many Requests", page("Too Many Requests", "Slow down."), "Retry-After: 1\r\n",
                            body);
        case Behaviour::BadRequest:
            return response("400 Bad Request", page("Bad Request", "Your browser sent a request that this server "
                                                                   "could not understand."),
                            "", body);
        // NotFound, Unknown and every behaviour without a case above get the 404 page.
        default:
            return response("404 Not Found", page("Not Found", "The requested URL was not found on this server."), "",
                            body);
    }
}

// Binary junk that no client can take for a status line.
std::string junk() {
    // Fixed leading bytes, then a fixed-seed xorshift sequence up to 320 bytes, so the junk is the
    // same on every run.
    std::string j = std::string("\0\xff\xfe\x7f", 4);
    std::uint32_t x = 0x2545F491u;
    while (j.size() < 320) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        j += static_cast<char>(x & 0xff);
    }
    return j;
}

// Port 0 lets the system choose the port. On a failed bind the error is taken before the
// descriptor is closed.
int openLoopbackSocket(std::uint16_t port, bool reuse) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw sysError("socket");
    if (reuse) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        auto e = sysError("bind 127.0.0.1:" + std::to_string(port));
        ::close(fd);
        throw e;
    }
    return fd;
}

std::uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) throw sysError("getsockname");
    return ntohs(a.sin_port);
}

}  // namespace

std::string_view behaviourName(Behaviour b) {
    switch (b) {
        case Behaviour::Ok: return "ok";
        case Behaviour::Found: return "found";
        case Behaviour::Moved: return "moved";
        case Behaviour::DocFound: return "docfound";
        case Behaviour::NotFound: return "notfound";
        case Behaviour::Error: return "error";
        case Behaviour::Slow: return "slow";
        case Behaviour::Hang: return "hang";
        case Behaviour::Garbage: return "garbage";
        case Behaviour::Reset: return "reset";
        case Behaviour::Empty: return "empty";
        case Behaviour::Unauthorized: return "unauthorized";
        case Behaviour::TooManyRequests: return "toomany";
        case Behaviour::ResultPage: return "results";
        case Behaviour::Unknown: return "unknown";
        case Behaviour::BadRequest: return "badrequest";
        case Behaviour::IndexNow: return "indexnow";
        case Behaviour::SiteFile: return "sitefile";
    }
    return "unknown";
}

std::string_view pathOf(std::string_view target) {
    std::size_t scheme = target.find("://");
    if (target.starts_with("/") || scheme == std::string_view::npos) return target;
    std::string_view rest = target.substr(scheme + 3);
    std::size_t slash = rest.find_first_of("/?");
    if (slash == std::string_view::npos) return "/";
    return rest.substr(slash);
}

// "/found/add" gives Found. "/slow/250/add" gives Slow and sets *slowMs to 250, capped at
// kMaxSlowMs. "/slow" alone, or with a delay that is not digits, falls back to ResultPage if
// resultRequestOf accepts the target, or else Unknown.
Behaviour behaviourFor(std::string_view target, int* slowMs) {
    std::string_view path = pathOf(target);
    if (!path.starts_with("/")) return Behaviour::Unknown;
    path.remove_prefix(1);
    // Returns the text up to the next / or ? and leaves p starting at that separator, or empty.
    auto segment = [](std::string_view& p) {
        std::size_t end = p.find_first_of("/?");
        std::string_view s = p.substr(0, end);
        p = end == std::string_view::npos ? std::string_view() : p.substr(end);
        return s;
    };
    std::string_view first = segment(path);
    auto fallback = [&] { return resultRequestOf(target) ? Behaviour::ResultPage : Behaviour::Unknown; };
    static constexpr Behaviour kPlain[] = {Behaviour::Ok,       Behaviour::Found, Behaviour::Moved,
                                           Behaviour::DocFound, Behaviour::NotFound, Behaviour::Error,
                                           Behaviour::Hang,     Behaviour::Garbage, Behaviour::Reset,
                                           Behaviour::Empty,    Behaviour::Unauthorized,
                                           Behaviour::TooManyRequests};
    for (Behaviour b : kPlain)
        if (first == behaviourName(b)) return b;
    if (first != "slow" || !path.starts_with("/")) return fallback();
    path.remove_prefix(1);
    std::string_view ms = segment(path);
    // At most nine digits keeps stoi from overflowing.
    if (ms.empty() || ms.size() > 9 || !std::all_of(ms.begin(), ms.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback();
    if (slowMs) *slowMs = std::min(std::stoi(std::string(ms)), kMaxSlowMs);
    return Behaviour::Slow;
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const Header& h : headers)
        if (iequals(h.name, name)) return h.value;
    return std::nullopt;
}

// Escapes backslash and control bytes so that a request fits on one tab-separated line; for
// example byte 0x1b becomes \x1b. Bytes from 0x80 up pass unchanged.
std::string escapeForLog(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

// Gives, for example, "slow(250ms)", then the method, the target and the body, separated by tabs.
std::string logLine(const RecordedRequest& r) {
    std::string b(behaviourName(r.behaviour));
    if (r.behaviour == Behaviour::Slow) b += "(" + std::to_string(r.slowMs) + "ms)";
    return b + "\t" + escapeForLog(r.method) + "\t" + escapeForLog(r.target) + "\t" + escapeForLog(r.body);
}

// ---------------------------------------------------------------------------

struct EngineSimulator::Connection {
    // Waiting holds a slow answer until due. Hanging never answers. Draining has shut its write
    // side and waits until due for the client to close.
    enum class State { Reading, Waiting, Hanging, Writing, Draining };
    int fd = -1;
    State state = State::Reading;
    std::string in;
    std::size_t scanned = 0;  // bytes of `in` already searched for the head's end
    // Offset of the body in `in`; npos until the head's end is found.
    std::size_t bodyStart = std::string::npos;
    ParsedHead head;
    std::string out;
    std::size_t sent = 0;
    Clock::time_point due{};

    // Owns fd, so code that passes the socket elsewhere must set fd to -1 first.
    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

EngineSimulator::EngineSimulator() = default;

EngineSimulator::~EngineSimulator() { stop(); }

// Throws if already running; every failure after the socket exists closes it before throwing. The
// descriptors and the port are stored before the thread starts.
void EngineSimulator::start(std::uint16_t port) {
    if (thread_.joinable()) throw std::logic_error("EngineSimulator already running");
    int fd = openLoopbackSocket(port, true);
    if (::listen(fd, 128) < 0) {
        auto e = sysError("listen");
        ::close(fd);
        throw e;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) < 0) {
        auto e = sysError("pipe");
        ::close(fd);
        throw e;
    }
    listenFd_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    port_ = boundPort(fd);
    thread_ = std::thread([this] { run(); });
}

// A second call does nothing, because after the join the thread is no longer joinable.
void EngineSimulator::stop() {
    if (!thread_.joinable()) return;
    char b = 'q';
    while (::write(wakeWrite_, &b, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    indexNow_.stop();
    for (int* fd : {&listenFd_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool EngineSimulator::running() const { return thread_.joinable(); }

std::uint16_t EngineSimulator::port() const { return port_; }

std::string EngineSimulator::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Returns a copy taken under the lock, so callers may read it while the loop keeps recording.
std::vector<RecordedRequest> EngineSimulator::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t EngineSimulator::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void EngineSimulator::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Waits until at least n requests are recorded or the timeout passes, and returns whether the
// count was reached.
bool EngineSimulator::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

// The loop thread reads observer_ without a lock, so it may change only while no thread runs.
void EngineSimulator::setObserver(std::function<void(const RecordedRequest&)> observer) {
    if (thread_.joinable()) throw std::logic_error("EngineSimulator: set the observer before start()");
    observer_ = std::move(observer);
}

std::uint16_t EngineSimulator::unusedPort() {
    // Bound but not listening: the port is ours for the moment, and a
    // connection to it is refused. Closing it hands it back unused.
    int fd = openLoopbackSocket(0, false);
    std::uint16_t p = boundPort(fd);
    ::close(fd);
    return p;
}

// set stops resultAnswer from replacing even an empty list with defaultResults.
void EngineSimulator::setResults(std::string_view engine, std::vector<std::string> addresses) {
    std::lock_guard lock(resultsMutex_);
    EngineResults& e = results_[std::string(engine)];
    e.set = true;
    e.addresses = std::move(addresses);
}

// Appended answers are taken front first by nextAnswer, one for each result-page request for that
// engine.
void EngineSimulator::queueAnswers(std::string_view engine, std::vector<Behaviour> answers) {
    std::lock_guard lock(resultsMutex_);
    EngineResults& e = results_[std::string(engine)];
    e.answers.insert(e.answers.end(), answers.begin(), answers.end());
}

std::optional<Behaviour> EngineSimulator::nextAnswer(const std::string& engine) {
    std::lock_guard lock(resultsMutex_);
    auto it = results_.find(engine);
    if (it == results_.end() || it->second.answers.empty()) return std::nullopt;
    Behaviour b = it->second.answers.front();
    it->second.answers.erase(it->second.answers.begin());
    return b;
}

void EngineSimulator::setApiKey(std::string key) {
    std::lock_guard lock(resultsMutex_);
    apiKey_ = std::move(key);
}

// The json engine needs its key header to equal apiKey_, or kDefaultApiKey while none is set;
// otherwise it gets the 401 answer. An engine with no chosen results gets defaultResults once, and
// they are kept.
std::string EngineSimulator::resultAnswer(const RecordedRequest& r, const std::string& base) {
    const ResultRequest req = *resultRequestOf(r.target);
    std::string html;
    bool none;
    if (req.engine == "json") {
        std::string key;
        {
            std::lock_guard lock(resultsMutex_);
            key = apiKey_.empty() ? std::string(kDefaultApiKey) : apiKey_;
        }
        if (r.header(kApiKeyHeader) != key) {
            RecordedRequest refused = r;
            refused.behaviour = Behaviour::Unauthorized;
            return answerFor(refused, base);
        }
    }
    {
        std::lock_guard lock(resultsMutex_);
        EngineResults& e = results_[req.engine];
        if (!e.set) {
            e.set = true;
            e.addresses = defaultResults(req.engine);
        }
        none = e.addresses.empty();
        if (!none) html = resultPage(req, e.addresses);
    }
    const bool body = r.method != "HEAD";
    // Only yh turns an empty list into a redirect to a query on this simulator carrying the
    // phrase; other engines get a page built from the empty list.
    if (none && req.engine == "yh") {
        // No directory match: the search goes on at Alta Vista.
        const std::string to = base + "/cgi-bin/query?pg=q&what=web&kl=XX&q=" + req.phrase;
        return response("302 Found", page("Document Moved", "This document has moved <a href=\"" + to + "\">here</a>."),
                        "Location: " + to + "\r\n", body);
    }
    if (none) html = resultPage(req, {});
    return response("200 OK", html, "", body, req.engine == "json" ? "application/json" : "text/html");
}

// The lock is released before waiters are woken and before the observer runs on the loop thread.
void EngineSimulator::record(const RecordedRequest& r) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(r);
    }
    recorded_.notify_all();
    if (observer_) observer_(r);
}

void EngineSimulator::run() {
    using State = Connection::State;
    std::vector<std::unique_ptr<Connection>> conns;
    std::vector<pollfd> fds;
    const std::string base = baseUrl();
    // One receive buffer for every connection; only this thread uses it.
    char buf[64 * 1024];

    // The half-close lets the client see the end of the answer; the drain then waits up to
    // kDrainTime for it to close.
    auto finishWriting = [](Connection& c) {
        ::shutdown(c.fd, SHUT_WR);
        c.state = State::Draining;
        c.due = Clock::now() + kDrainTime;
    };

    // A complete request: record it and set the connection on its way.
    // Returns false when the connection is to be closed at once.
    auto dispatch = [&](Connection& c) {
        RecordedRequest& r = c.head.request;
        // Bytes after Content-Length are ignored. A bad head answers 400 whatever its path.
        r.body = c.in.substr(c.bodyStart, c.head.contentLength);
        r.behaviour = c.head.bad ? Behaviour::BadRequest : behaviourFor(r.target, &r.slowMs);
        std::optional<std::string> siteFile;
        if (!c.head.bad && r.method == "POST" && isIndexNowPath(pathOf(r.target))) r.behaviour = Behaviour::IndexNow;
        else if (!c.head.bad && (r.method == "GET" || r.method == "HEAD") && (siteFile = indexNow_.siteFile(pathOf(r.target))))
            r.behaviour = Behaviour::SiteFile;
        // A queued answer for the engine replaces the result page, except that a queued Slow still
        // serves the page at once.
        if (r.behaviour == Behaviour::ResultPage) {
            r.engine = resultRequestOf(r.target)->engine;
            if (auto queued = nextAnswer(r.engine)) r.behaviour = *queued == Behaviour::Slow ? Behaviour::ResultPage : *queued;
        }
        // Recorded before any answer, so Hang and Reset requests are visible to tests too.
        record(r);
        switch (r.behaviour) {
            case Behaviour::Slow:
                c.state = State::Waiting;
                c.due = Clock::now() + std::chrono::milliseconds(r.slowMs);
                return true;
            case Behaviour::Hang:
                c.state = State::Hanging;
                return true;
            case Behaviour::Reset: {
                // Zero linger makes the close that follows send a reset.
                linger l{1, 0};
                ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                return false;
            }
            case Behaviour::Empty:
                finishWriting(c);
                return true;
            case Behaviour::Garbage:
                c.out = junk();
                c.state = State::Writing;
                return true;
            case Behaviour::ResultPage:
                c.out = resultAnswer(r, base);
                c.state = State::Writing;
                return true;
            case Behaviour::SiteFile:
                c.out = "HTTP/1.0 200 OK\r\nServer: Halvex-Engine-Simulator/1.0\r\nContent-Type: " +
                        std::string(r.target.find(".xml") != std::string::npos ? "application/xml" : "text/plain") +
                        "\r\nContent-Length: " + std::to_string(siteFile->size()) + "\r\n\r\n" +
                        (r.method == "HEAD" ? std::string() : *siteFile);
                c.state = State::Writing;
                return true;
            case Behaviour::IndexNow:
                // Answered on a thread of its own: the key file it fetches
                // may come from this very loop.
                indexNow_.handle(c.fd, r.body);
                // The socket now belongs to indexNow_, so the Connection's destructor must not
                // close it.
                c.fd = -1;
                return false;
            default:
                c.out = answerFor(r, base);
                c.state = State::Writing;
                return true;
        }
    };

    // Reads what is there. Returns false when the connection is to be closed.
    auto readSome = [&](Connection& c) {
        for (;;) {
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            if (n == 0) return false;  // the client is gone, whatever state we were in
            if (c.state != State::Reading) continue;  // after the request: discarded
            c.in.append(buf, static_cast<std::size_t>(n));
            if (c.bodyStart == std::string::npos) {
                // Restarts two bytes back, so an empty line split across reads is still found
                // without rescanning the whole head.
                std::size_t from = c.scanned > 2 ? c.scanned - 2 : 0;
                c.bodyStart = findHeadEnd(c.in, from);
                c.scanned = c.in.size();
                if (c.bodyStart == std::string::npos) {
                    // An oversized head or body closes the connection with no answer and no
                    // record.
                    if (c.in.size() > kMaxHeadBytes) return false;
                    continue;
                }
                if (c.bodyStart > kMaxHeadBytes) return false;
                c.head = parseHead(std::string_view(c.in).substr(0, c.bodyStart));
                if (c.head.contentLength > kMaxBodyBytes) return false;
            }
            // Waiting and Hanging keep reading so that a client close ends them.
            if (c.in.size() - c.bodyStart >= c.head.contentLength) {
                if (!dispatch(c)) return false;
                if (c.state == State::Writing || c.state == State::Draining) return true;
            }
        }
    };

    // Returns true on would-block to wait for POLLOUT; any other send error drops the connection.
    auto writeSome = [&](Connection& c) {
        while (c.sent < c.out.size()) {
            ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.sent += static_cast<std::size_t>(n);
        }
        finishWriting(c);
        return true;
    };

    for (;;) {
        // Timers: slow answers that are due, drains that took too long.
        auto now = Clock::now();
        // -1 lets poll wait without a limit when no connection has a deadline.
        int timeout = -1;
        for (auto it = conns.begin(); it != conns.end();) {
            Connection& c = **it;
            bool keep = true;
            if ((c.state == State::Waiting || c.state == State::Draining) && c.due <= now) {
                if (c.state == State::Draining) {
                    keep = false;
                } else {
                    // The stored behaviour is Slow, so answerFor gives the 200 page, sent at once.
                    c.out = answerFor(c.head.request, base);
                    c.state = State::Writing;
                    keep = writeSome(c);
                }
            }
            if (!keep) {
                it = conns.erase(it);
                continue;
            }
            if (c.state == State::Waiting || c.state == State::Draining) {
                // Rounded up so poll does not wake early and spin, then clamped to int; 1.2 ms
                // left gives 2.
                auto ms = std::chrono::ceil<std::chrono::milliseconds>(c.due - now).count();
                int t = static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
                timeout = timeout < 0 ? t : std::min(timeout, t);
            }
            ++it;
        }

        fds.clear();
        // fds[0] is the pipe and fds[1] the listener. Writing connections wait for POLLOUT; all
        // others, including Hanging and Draining, wait for POLLIN.
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (auto& c : conns)
            fds.push_back({c->fd, static_cast<short>(c->state == State::Writing ? POLLOUT : POLLIN), 0});
        int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;  // stop()

        // fds[i + 2] belongs to conns[i]; new connections are appended after.
        std::vector<bool> keep(conns.size(), true);
        for (std::size_t i = 0; i < conns.size(); ++i) {
            short ev = fds[i + 2].revents;
            if (!ev) continue;
            Connection& c = *conns[i];
            // A Writing socket with an error or hang-up is dropped. A read that dispatches and
            // leaves the connection Writing sends at once, without another poll.
            if (c.state == State::Writing)
                keep[i] = (ev & (POLLERR | POLLHUP)) == 0 && writeSome(c);
            else
                keep[i] = readSome(c);
            if (keep[i] && c.state == State::Writing) keep[i] = writeSome(c);
        }
        // Compacts conns in order; dropped Connections close their sockets as they are destroyed.
        std::size_t k = 0;
        for (std::size_t i = 0; i < conns.size(); ++i)
            if (keep[i]) conns[k++] = std::move(conns[i]);
        conns.resize(k);

        // Accepts until accept4 fails; beyond kMaxConnections each new socket is closed at once.
        if (fds[1].revents & POLLIN) {
            for (;;) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                if (conns.size() >= kMaxConnections) {
                    ::close(fd);
                    continue;
                }
                auto c = std::make_unique<Connection>();
                c->fd = fd;
                conns.push_back(std::move(c));
            }
        }
    }
    conns.clear();  // closes every connection
}

}  // namespace halvex::sim
