// The engine simulator's IndexNow endpoint, kept apart from the engines of
// old: a POST to /indexnow is answered as the real IndexNow endpoints
// answer, and the sites it names can be served by the simulator too.
//
// For each batch (a JSON object with "host", "key", optional "keyLocation"
// and "urlList") the endpoint checks the form (400 Bad Request), the key's
// form and that every address and the key location belong to the host (422
// Unprocessable Entity), its rate limit (429 Too Many Requests, with
// Retry-After), and then fetches the key file - keyLocation, or
// https://HOST/KEY.txt - from the named host over TLS, checking the
// certificate against the CA file it was given (403 Forbidden when the
// file is missing or does not hold the key). Key files are fetched only
// from this machine (localhost, 127.x.x.x, [::1]), so nothing leaves it.
// A batch that passes is answered 202 Accepted. Every batch is recorded.
//
// Each batch is answered on a thread of its own (the key file may come
// from the simulator itself), with every wait bounded.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvex::sim {

// "/indexnow", with or without a query.
bool isIndexNowPath(std::string_view path);

struct IndexNowBatch {
    std::string host;
    std::string key;
    std::string keyLocation;
    std::vector<std::string> urls;
    int status = 0;  // what it was answered
};

class IndexNowEndpoint {
public:
    IndexNowEndpoint() = default;
    ~IndexNowEndpoint();  // stops
    IndexNowEndpoint(const IndexNowEndpoint&) = delete;
    IndexNowEndpoint& operator=(const IndexNowEndpoint&) = delete;

    // The certificates (PEM) key-file servers are checked against; empty:
    // the system's.
    void setCaFile(std::string path);
    // A file the simulator serves to GET: a key file ("/KEY.txt"), a sitemap.
    void setSiteFile(std::string path, std::string bytes);
    // Serves the files of dir as /NAME (one path segment) as well.
    void setSiteRoot(std::string dir);
    // The bytes of a site file, by request path (query ignored).
    std::optional<std::string> siteFile(std::string_view path) const;

    // How the next batches are answered, in order, whatever they hold:
    // status (400, 403, 422, 429, 500, ...) and, when not 0, Retry-After.
    void queueAnswer(int status, int retryAfterSeconds = 0);
    // At most n batches accepted in any minute; more get 429 with the
    // seconds until one may come again. 0: no limit.
    void setRateLimit(int perMinute);

    // Every batch received, in the order answered.
    std::vector<IndexNowBatch> batches() const;
    void clearBatches();

    // Answers the request whose body this is on the connection, on a thread
    // of its own; the connection is the endpoint's from now on (closed when
    // answered).
    void handle(int fd, std::string body);
    // Ends the answering threads (their waits are bounded) and joins them.
    void stop();

    // The whole answer to a batch, status line to body; records the batch.
    std::string answer(const std::string& body);

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    // 0 and the reason when the key file could not be fetched or does not match.
    bool keyFileHolds(const std::string& url, const std::string& key, std::string& why) const;

    mutable std::mutex mutex_;
    std::string caFile_;
    std::map<std::string, std::string> files_;
    std::string root_;
    std::deque<std::pair<int, int>> queued_;
    int perMinute_ = 0;
    std::deque<std::chrono::steady_clock::time_point> accepted_;
    std::vector<IndexNowBatch> batches_;

    std::mutex workersMutex_;
    std::list<Worker> workers_;
    std::atomic<bool> stopping_{false};
};

}  // namespace halvex::sim
