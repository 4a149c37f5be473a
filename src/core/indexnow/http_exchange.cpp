/*
 * Runs IndexNow's GET, download and JSON POST requests through one shared HttpClient and turns
 * each into an HttpExchange. Each public call sets what the client needs, calls perform(), and
 * puts the client's earlier settings back whether perform() returns or throws. perform() puts its
 * own header and transfer handlers in front of the client's, cuts the body at a limit, and sorts
 * the result into an answer, a client failure or an interruption.
 */
#include "indexnow/http_exchange.h"

#include "indexnow/submission.h"
#include "net/http_client.h"
#include "util/text.h"

namespace halvex {

namespace {

// "HTTP/1.1 202 Accepted" or "202 Accepted": the code, or 0.
int statusCodeOf(std::string_view text) {
    // Example: "HTTP/1.1 202 Accepted" becomes "202 Accepted" and gives 202. A version with no
    // blank after it leaves nothing, which gives 0.
    if (text.starts_with("HTTP/")) {
        std::size_t blank = text.find(' ');
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    if (text.size() < 3) return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        // A non-digit among the first three characters means no code, so "20x" gives 0.
        if (text[i] < '0' || text[i] > '9') return 0;
        code = code * 10 + (text[i] - '0');
    }
    return code;
}

std::string afterVersion(const std::string& statusLine) {
    std::size_t blank = statusLine.find(' ');
    return blank == std::string::npos ? std::string() : statusLine.substr(blank + 1);
}

}  // namespace

IndexNowHttp::IndexNowHttp(HttpClient& http, std::function<void(bool)> timeout)
    : http_(http), timeout_(std::move(timeout)) {}

HttpExchange IndexNowHttp::get(const std::string& url, std::size_t bodyLimit) {
    return perform(httpGet, url, bodyLimit, true);
}

HttpExchange IndexNowHttp::download(const std::string& url, const std::string& file, std::uint64_t limit) {
    // The local file is set only for this request. The earlier one is restored on both paths, so
    // later requests do not write into it.
    const std::string before = http_.LocalFile();
    http_.setLocalFile(file);
    HttpExchange x;
    try {
        x = perform(httpGet, url, limit, false);
    } catch (...) {
        http_.setLocalFile(before);
        throw;
    }
    http_.setLocalFile(before);
    return x;
}

HttpExchange IndexNowHttp::postJson(const std::string& url, const std::string& json) {
    const std::string postData = http_.PostData(), contentType = http_.ContentType();
    http_.setPostData(json);
    http_.setContentType(kIndexNowContentType);
    HttpExchange x;
    try {
        // A POST's answer body is not kept; the 64 KiB only bounds how much of it is read.
        x = perform(httpPost, url, 64 * 1024, false);
    } catch (...) {
        http_.setPostData(postData);
        http_.setContentType(contentType);
        throw;
    }
    http_.setPostData(postData);
    http_.setContentType(contentType);
    return x;
}

HttpExchange IndexNowHttp::perform(int action, const std::string& url, std::uint64_t limit, bool keepBody) {
    HttpExchange x;
    bool cut = false;
    // Our own handlers go in front of whatever is there, and come off again.
    auto onHeader = http_.OnHeader;
    auto onTransfer = http_.OnTransfer;
    // Restore's destructor puts the earlier handlers back on return or exception. The lambdas
    // below hold x and cut by reference, so they must not outlive this call.
    struct Restore {
        HttpClient& h;
        decltype(HttpClient::OnHeader) header;
        decltype(HttpClient::OnTransfer) transfer;
        ~Restore() {
            h.OnHeader = std::move(header);
            h.OnTransfer = std::move(transfer);
        }
    } restore{http_, onHeader, onTransfer};
    http_.OnHeader = [&](const std::string& field, const std::string& value) {
        // The header name is compared without case. The handler that was there before still sees
        // every header.
        if (equalsNoCase(field, "Retry-After")) x.retryAfter = value;
        if (onHeader) onHeader(field, value);
    };
    http_.OnTransfer = [&](std::int64_t total, std::string_view piece) {
        if (cut) return;
        // Once total passes limit, the kept body is filled only up to limit and the client is set
        // idle so nothing more is read. Later pieces are ignored and no longer passed on.
        if (static_cast<std::uint64_t>(total) > limit) {
            // Enough: the rest is not read.
            cut = true;
            if (keepBody) x.body.append(piece.substr(0, limit - x.body.size()));
            http_.setAction(httpIdle);
            return;
        }
        if (keepBody) x.body.append(piece);
        if (onTransfer) onTransfer(total, piece);
    };

    if (!http_.WinsockLoaded()) http_.setWinsockLoaded(true);
    http_.setURL(url);
    // The caller's time-out runs only while setAction blocks. It is switched off again on the
    // normal path and in the HttpError handler.
    if (timeout_) timeout_(true);
    try {
        http_.setAction(static_cast<HttpActions>(action));
        if (timeout_) timeout_(false);
        x.kind = HttpExchange::Kind::Answer;
        x.statusText = afterVersion(http_.statusLine());
        x.status = statusCodeOf(http_.statusLine());
        // A reply with no three-digit code in its status line counts as a failure, not an answer.
        if (x.status == 0) {
            x.kind = HttpExchange::Kind::Failure;
            x.error = "The answer has no status line.";
        }
        if (cut) x.bodyTooLarge = true;
    } catch (const HttpError& e) {
        if (timeout_) timeout_(false);
        // An error with kHttpErrStatus carries the status in its text, so "404 Not Found" becomes
        // an answer with status 404.
        if (e.code() == kHttpErrStatus) {
            x.kind = HttpExchange::Kind::Answer;
            x.statusText = e.text();
            x.status = statusCodeOf(e.text());
            x.bodyTooLarge = cut;
            if (x.status == 0) {
                x.kind = HttpExchange::Kind::Failure;
                x.error = e.what();
            }
        } else if (cut) {
            // Our own stop: the answer was there, only too long.
            x.kind = HttpExchange::Kind::Answer;
            x.statusText = afterVersion(http_.statusLine());
            x.status = statusCodeOf(http_.statusLine());
            x.bodyTooLarge = true;
        } else if (e.code() == kHttpErrInterrupted) {
            x.kind = HttpExchange::Kind::Interrupted;
            x.error = e.what();
        } else {
            x.kind = HttpExchange::Kind::Failure;
            x.error = e.what();
        }
    }
    return x;
}

}  // namespace halvex
