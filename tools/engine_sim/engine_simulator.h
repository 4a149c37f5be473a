// A local stand-in for the search engines Halvex submits to.
//
// EngineSimulator listens on 127.0.0.1 and answers each HTTP request the way
// an engine's submission script of the late nineties did: HTTP/1.0, one
// answer, then the connection is closed. What it answers is chosen by the
// first segment of the request path:
//
//   /ok/...          200 OK with a small thank-you page
//   /found/...       302 Found             (with Location and a short page)
//   /moved/...       302 Moved Temporarily (with Location and a short page)
//   /docfound/...    302 Document Found    (with Location and a short page)
//   /notfound/...    404 Not Found with a page
//   /error/...       500 Internal Server Error with a page
//   /slow/MS/...     200 OK after MS milliseconds (at most kMaxSlowMs)
//   /hang/...        reads the request, then never answers nor closes
//   /garbage/...     a few hundred bytes of binary junk, no status line
//   /reset/...       closes with a TCP reset
//   /empty/...       closes without sending anything
//   /unauthorized/...  401 Unauthorized
//   /toomany/...     429 Too Many Requests
//   a result page    the search results of one of eight engines, paged as
//                    that engine paged them (result_pages.h); Yahoo answers
//                    "302 Found" to Alta Vista when it has no results; and
//                    of two engines of today's kind, an HTML one and a JSON
//                    API that answers 401 without its key
//   anything else    404 Not Found
//
// Besides, IndexNow (indexnow_endpoint.h): a POST to /indexnow is answered as
// the IndexNow endpoints answer, and the files of the sites it names (key
// files, sitemaps) are served to GET.
//
// Each engine's results are a list of addresses (setResults; until then
// made-up ones), and its next result pages may be answered otherwise, as
// queued with queueAnswers (an error, a hang, junk, ...).
//
// A request line that cannot be read at all gets "400 Bad Request".
// The target may also be in absolute form (http://host:port/path), as a
// client sends it through a proxy.
//
// Every complete request is recorded, unchanged, with the behaviour chosen.
// The server runs on its own thread and waits with poll(), so a slow or
// hanging connection never holds up the others.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "indexnow_endpoint.h"

namespace halvex::sim {

enum class Behaviour {
    Ok,
    Found,
    Moved,
    DocFound,
    NotFound,
    Error,
    Slow,
    Hang,
    Garbage,
    Reset,
    Empty,
    Unauthorized,     // 401
    TooManyRequests,  // 429
    ResultPage,  // a search engine's result page
    Unknown,     // no such path: 404
    BadRequest,  // unreadable request line or Content-Length: 400
    IndexNow,    // a batch for the IndexNow endpoint
    SiteFile,    // a file of a site the IndexNow endpoint is given
};

// The path word of a behaviour ("ok", "docfound", ...); "unknown" and
// "badrequest" for the last two.
std::string_view behaviourName(Behaviour b);

// The behaviour a request target selects. For Slow, *slowMs receives the
// delay (clamped to kMaxSlowMs); a /slow/ path without a number of
// milliseconds selects Unknown.
Behaviour behaviourFor(std::string_view target, int* slowMs = nullptr);

// The origin-form part of a target: "/a?b" for "http://host:1/a?b", "/" for
// "http://host", the target itself when it is already a path.
std::string_view pathOf(std::string_view target);

inline constexpr int kMaxSlowMs = 600000;
inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxConnections = 1024;

struct Header {
    std::string name;
    std::string value;  // leading and trailing blanks removed
    bool operator==(const Header&) const = default;
};

struct RecordedRequest {
    std::string method;   // as sent, case kept
    std::string target;   // as sent, unchanged
    std::string version;  // "HTTP/1.0", or empty for a bare request line
    std::vector<Header> headers;  // in the order received
    std::string body;             // the Content-Length bytes that followed the head
    Behaviour behaviour = Behaviour::Unknown;
    int slowMs = 0;  // the delay, for Slow
    std::string engine;  // the search engine ("is", ...) of a result-page request, else empty

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

class EngineSimulator {
public:
    EngineSimulator();
    ~EngineSimulator();  // stops
    EngineSimulator(const EngineSimulator&) = delete;
    EngineSimulator& operator=(const EngineSimulator&) = delete;

    // Binds 127.0.0.1:port (0: any free port) and starts serving.
    // Throws std::system_error when the port cannot be bound, and
    // std::logic_error when already running.
    void start(std::uint16_t port = 0);

    // Closes the listening socket and every connection, hanging and slow ones
    // included, and joins the server thread. Safe to call more than once.
    void stop();

    bool running() const;
    std::uint16_t port() const;
    // "http://127.0.0.1:PORT", to prefix a behaviour path with.
    std::string baseUrl() const;

    // Every request received since construction or the last clearRequests(),
    // in the order they were complete; kept across stop() and start().
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    void clearRequests();
    // Waits until at least n requests have been recorded, at most `timeout`.
    // Returns whether they were.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

    // Called on the server thread for each request as it is recorded, before
    // it is answered. Set it before start(); it must not call stop().
    void setObserver(std::function<void(const RecordedRequest&)> observer);

    // The result addresses of an engine ("is", "yh", "av", "aol", "ly", "ex",
    // "hb", "wc"), in rank order, whatever the phrase. An empty list: the
    // engine finds nothing (Yahoo then redirects).
    void setResults(std::string_view engine, std::vector<std::string> addresses);
    // How the engine's next result-page requests are answered, one behaviour
    // a request, in order: ResultPage is the page itself (so is Slow, at
    // once), any other the answer of its path. Then pages again.
    void queueAnswers(std::string_view engine, std::vector<Behaviour> answers);

    // The key the json engine asks for (kDefaultApiKey until set).
    void setApiKey(std::string key);

    // A port on 127.0.0.1 that nothing listened on a moment ago: connecting
    // to it is refused.
    static std::uint16_t unusedPort();

    // The IndexNow endpoint and the site files it serves.
    IndexNowEndpoint& indexNow() { return indexNow_; }

private:
    struct Connection;
    void run();
    void record(const RecordedRequest& r);
    // For a result-page request: the behaviour queued for it, if any.
    std::optional<Behaviour> nextAnswer(const std::string& engine);
    std::string resultAnswer(const RecordedRequest& r, const std::string& base);

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::function<void(const RecordedRequest&)> observer_;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::vector<RecordedRequest> requests_;

    struct EngineResults {
        bool set = false;
        std::vector<std::string> addresses;
        std::vector<Behaviour> answers;  // queued, first first
    };
    std::mutex resultsMutex_;
    std::map<std::string, EngineResults> results_;
    IndexNowEndpoint indexNow_;
    std::string apiKey_;
};

// One line describing a request, for logs: behaviour, method, target and body,
// separated by tabs, with tabs, line ends, backslashes and other control
// bytes escaped so that the line never breaks.
std::string logLine(const RecordedRequest& r);

// Escapes \, tab, CR, LF and other bytes below 0x20 or 0x7f (\t \r \n \\ \xHH).
std::string escapeForLog(std::string_view bytes);

}  // namespace halvex::sim
