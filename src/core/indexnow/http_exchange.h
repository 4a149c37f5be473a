// IndexNow's requests through the program's own HTTP client: the key file,
// the sitemaps and the submissions. Each request runs as every request of
// the program does (the client keeps the events flowing while it waits), so
// the caller's time-out, Skip and Cancel reach it by setting the client's
// action to idle. The client's event handlers stay in place (the response
// viewer still sees every answer): they are called on as before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace halvex {

class HttpClient;

struct HttpExchange {
    enum class Kind {
        Answer,       // the server answered with a status line
        Failure,      // the client's error: no answer (refused, TLS, ...)
        Interrupted,  // the caller's time-out, Skip or Cancel cut it short
    };
    Kind kind = Kind::Failure;
    int status = 0;           // Answer: the status code
    std::string statusText;   // Answer: the status line after the version, "202 Accepted"
    std::string error;        // Failure: the client's message, "10061: Connection refused"
    std::string body;         // Answer of get(): the body, at most its limit
    bool bodyTooLarge = false;  // Answer: more body came than the limit (the rest was not read)
    std::string retryAfter;   // the Retry-After header, when there was one
};

class IndexNowHttp {
public:
    // timeout is called with true just before each request and with false
    // just after it: the caller's time-out runs in between.
    explicit IndexNowHttp(HttpClient& http, std::function<void(bool running)> timeout = {});

    // GET, keeping at most bodyLimit bytes of the body.
    HttpExchange get(const std::string& url, std::size_t bodyLimit);
    // GET into a file (replaced only when the answer is whole and 2xx); a
    // body larger than limit bytes is cut off and the file not written.
    HttpExchange download(const std::string& url, const std::string& file, std::uint64_t limit);
    // POST of a JSON body with IndexNow's content type.
    HttpExchange postJson(const std::string& url, const std::string& json);

private:
    HttpExchange perform(int action, const std::string& url, std::uint64_t limit, bool keepBody);

    HttpClient& http_;
    std::function<void(bool)> timeout_;
};

}  // namespace halvex
