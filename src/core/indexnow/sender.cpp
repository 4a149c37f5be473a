/*
 * Turns engine definitions into IndexNowEngine values and carries one site through key check,
 * address gathering and batched submission. checkKey() fetches and compares the key file.
 * prepare() builds on it and takes the addresses from a given list, the site's address or a
 * sitemap downloaded through IndexNowHttp. send() posts each batch from prepareBatches to one
 * endpoint and writes accepted ones to the shared history. stopRequested is polled between
 * requests and during waits.
 */
#include "indexnow/sender.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "engines/catalogue.h"
#include "engines/engine_definition.h"
#include "fileio/files.h"
#include "indexnow/batches.h"
#include "indexnow/history.h"
#include "indexnow/http_exchange.h"
#include "indexnow/key.h"
#include "indexnow/key_file.h"
#include "indexnow/web_url.h"
#include "net/http_client.h"
#include "pump/event_pump.h"
#include "util/errors.h"

namespace halvex {

std::optional<IndexNowEngine> readIndexNowEngine(const std::string& baseDir, const std::string& name) {
    // No definition path, or a FileError while reading, gives no engine; other exceptions pass on.
    auto path = engineDefinitionPath(baseDir, name);
    if (!path) return std::nullopt;
    std::string bytes;
    try {
        bytes = readFileBytes(*path);
    } catch (const FileError&) {
        return std::nullopt;
    }
    const EngineDefinition def(std::move(bytes));
    return indexNowEngine(name, def);
}

std::optional<IndexNowEngine> indexNowEngine(const std::string& name, const EngineDefinition& def) {
    // The value must equal "IndexNow" exactly, case included.
    if (def.value("SITE", "PROTOCOL") != kIndexNowProtocol) return std::nullopt;
    return IndexNowEngine{name, std::string(def.action()), std::string(def.homeUrl())};
}

std::string countText(std::size_t n) {
    std::string digits = std::to_string(n);
    std::string r;
    // A comma goes before each digit that has a multiple of three digits after it, so 1234567
    // gives "1,234,567".
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return r;
}

IndexNowSender::IndexNowSender(IndexNowHttp& http, IndexNowHistory& history) : http_(http), history_(history) {}

PreparedSite IndexNowSender::checkKey(const IndexNowSite& site) {
    PreparedSite p;
    // Each failure returns a copy of p with the fields set so far. host is set before the key
    // checks, so a key failure still names its host.
    auto failed = [&p](std::string failure, std::string reason = {}) {
        p.state = PreparedSite::State::Failed;
        p.failure = std::move(failure);
        p.reason = std::move(reason);
        return p;
    };
    const auto url = parseWebUrl(site.address);
    if (!url) return failed("IndexNow needs the site's address with http:// or https://", site.address);
    p.host = url->authority();
    p.key = site.key;
    if (site.key.empty()) return failed("The site has no IndexNow key");
    if (std::string problem = keyProblem(site.key); !problem.empty()) return failed(problem, site.key);

    // The key file, from the site itself.
    const std::string keyUrl = keyFileUrl(*url, site.key);
    status("Checking the key file " + keyUrl);
    // The body is kept only up to kMaxKeyFileBytes; a larger file counts as a mismatch, not as
    // missing.
    const HttpExchange x = http_.get(keyUrl, kMaxKeyFileBytes);
    switch (x.kind) {
    case HttpExchange::Kind::Interrupted:
        p.state = PreparedSite::State::Stopped;
        return p;
    case HttpExchange::Kind::Failure:
        return failed(keyFileNotFoundText(keyUrl), x.error);
    case HttpExchange::Kind::Answer:
        // Any code outside 200 to 299 is reported as the file not found, with the status text as
        // the reason.
        if (x.status < 200 || x.status > 299) return failed(keyFileNotFoundText(keyUrl), x.statusText);
        if (x.bodyTooLarge)
            return failed(keyFileMismatchText(), "it is larger than " + std::to_string(kMaxKeyFileBytes) + " bytes");
        if (!keyFileMatches(x.body, site.key)) return failed(keyFileMismatchText(), keyUrl);
        break;
    }
    p.state = PreparedSite::State::Ready;
    return p;
}

PreparedSite IndexNowSender::prepare(const IndexNowSite& site) {
    PreparedSite p = checkKey(site);
    if (p.state != PreparedSite::State::Ready) return p;
    auto failed = [&p](std::string failure, std::string reason = {}) {
        p.state = PreparedSite::State::Failed;
        p.failure = std::move(failure);
        p.reason = std::move(reason);
        return p;
    };

    // The addresses.
    if (!site.urls.empty()) {
        for (const std::string& u : site.urls) {
            // Addresses longer than kMaxUrlLength count as invalid without parsing. Those of
            // another host count as foreign and are dropped.
            const auto parsed = u.size() <= kMaxUrlLength ? parseWebUrl(u) : std::nullopt;
            if (!parsed) ++p.sitemap.invalid;
            else if (parsed->authority() != p.host) ++p.sitemap.foreign;
            else p.urls.push_back({u, {}});
        }
        if (p.urls.empty()) return failed("No address of " + p.host + " to send");
    } else if (site.sitemap.empty()) {
        // With neither a list nor a sitemap, the site's own address, already parsed above, is the
        // one address sent.
        p.urls.push_back({site.address, {}});
    } else {
        p.fromSitemap = true;
        status("Reading the sitemap " + site.sitemap);
        const std::uint64_t limit = site.limits.maxBytes;
        SitemapReader reader(
            p.host,
            [this, limit](const std::string& from, const std::string& file) {
                // The callback reports by throwing: FetchStopped for an interruption, or AppError
                // for a client error, a too-large body or a non-2xx status. The size text is in
                // whole MB, so a limit of 52428800 gives "50 MB".
                const HttpExchange d = http_.download(from, file, limit);
                if (d.kind == HttpExchange::Kind::Interrupted) throw FetchStopped();
                if (d.kind == HttpExchange::Kind::Failure) throw AppError(d.error);
                if (d.bodyTooLarge) throw AppError("it is larger than " + std::to_string(limit / (1024 * 1024)) + " MB");
                if (d.status < 200 || d.status > 299) throw AppError(d.statusText);
            },
            site.limits);
        reader.onProgress = [this](std::size_t taken) {
            status("Reading the sitemap: " + countText(taken) + " addresses");
            // Events are processed on each progress report, so they keep flowing through a long
            // read.
            EventPump::instance().processEvents();
        };
        SitemapResult r;
        try {
            r = reader.read(site.sitemap);
        } catch (const FetchStopped&) {
            p.state = PreparedSite::State::Stopped;
            return p;
        }
        if (!r.complete()) {
            if (r.urls.empty()) return failed("Sitemap not read", r.error);
            // Without confirmPartial, or when it answers false, the partial result stays in
            // p.sitemap for its counts and error, and the site fails.
            if (!confirmPartial || !confirmPartial(r)) {
                std::string error = r.error;
                p.sitemap = std::move(r);
                return failed("Sitemap not sent: it could not be read to its end", error);
            }
        }
        p.urls = std::move(r.urls);
        // A moved-from vector need not be empty; clearing it keeps the addresses out of p.sitemap.
        r.urls.clear();
        p.sitemap = std::move(r);
        status("Read " + countText(p.urls.size()) + " addresses of " + p.host + " from the sitemap" +
               (p.sitemap.foreign > 0 ? "; " + countText(p.sitemap.foreign) + " of other hosts left out" : ""));
        // A complete sitemap with no address of this host fails. The foreign and invalid counts
        // are given as the reason.
        if (p.urls.empty()) {
            return failed("The sitemap lists no address of " + p.host,
                          countText(p.sitemap.foreign) + " of other hosts, " + countText(p.sitemap.invalid) +
                              " no web addresses");
        }
    }
    p.state = PreparedSite::State::Ready;
    return p;
}

bool IndexNowSender::waitSeconds(long long seconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (stopped()) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // Sleeps at most 100 ms at a time, so a stop is seen within about that. For example, 250
        // ms left sleeps 100, 100, then 50.
        EventPump::instance().sleepFor(static_cast<int>(std::min<long long>(left, 100)));
    }
    return !stopped();
}

EngineOutcome IndexNowSender::send(const PreparedSite& site, const IndexNowEngine& engine, bool changedOnly) {
    EngineOutcome out;
    // Without changedOnly, every address goes once, though accepted batches are still recorded
    // below.
    Batches b = prepareBatches(site.urls, engine.endpoint, changedOnly ? &history_ : nullptr);
    out.unchanged = b.unchanged;
    for (std::size_t i = 0; i < b.batches.size(); ++i) {
        // A stop is checked only before each batch. Batches already accepted stay recorded.
        if (stopped()) {
            out.state = EngineOutcome::State::Stopped;
            return out;
        }
        const std::vector<SitemapUrl>& batch = b.batches[i];
        const std::string body = submissionBody(site.host, site.key, {}, batch);
        BatchOutcome bo;
        bo.urls = batch.size();
        for (int attempt = 1;; ++attempt) {
            status("Sending " + countText(batch.size()) + " addresses" +
                   (b.batches.size() > 1 ? " (batch " + std::to_string(i + 1) + " of " +
                                               std::to_string(b.batches.size()) + ")"
                                         : std::string()));
            const HttpExchange x = http_.postJson(engine.endpoint, body);
            // An interruption returns Stopped at once. This batch is neither added to out.batches
            // nor passed to onBatch, and unsent stays 0.
            if (x.kind == HttpExchange::Kind::Interrupted) {
                out.state = EngineOutcome::State::Stopped;
                return out;
            }
            if (x.kind == HttpExchange::Kind::Failure) {
                bo.text = x.error;
                out.message = x.error;
                break;
            }
            bo.status = x.status;
            bo.text = x.statusText;
            if (answerAccepted(x.status)) {
                bo.accepted = true;
                // Only accepted batches reach the history, so a refused batch is offered again by
                // the next changedOnly send.
                history_.recordAccepted(engine.endpoint, batch, std::time(nullptr));
                break;
            }
            const std::string_view meaning = refusalMeaning(x.status);
            // Only a batch's first attempt may wait, so a second 429 ends the batch. A missing or
            // unreadable Retry-After, or one over kMaxRetryAfterSeconds, also ends it at once.
            if (x.status == 429 && attempt == 1) {
                const auto wait = retryAfterSeconds(x.retryAfter, std::time(nullptr));
                if (wait && *wait <= kMaxRetryAfterSeconds) {
                    status("Too many requests: waiting " + std::to_string(*wait) + " seconds to try once more");
                    if (!waitSeconds(*wait)) {
                        out.state = EngineOutcome::State::Stopped;
                        return out;
                    }
                    continue;
                }
            }
            // A known refusal reads "CODE meaning". A 2xx that answerAccepted did not take reads
            // "Unexpected answer" plus the status text. Anything else is kHttpErrStatus, a colon
            // and the status text.
            if (!meaning.empty()) out.message = std::to_string(x.status) + " " + std::string(meaning);
            else if (x.status >= 200 && x.status <= 299) out.message = "Unexpected answer " + x.statusText;
            else out.message = std::to_string(kHttpErrStatus) + ": " + x.statusText;
            break;
        }
        out.batches.push_back(bo);
        if (onBatch) onBatch(bo);
        if (!bo.accepted) {
            // With batches of 10000, 10000 and 4000 and the second refused, unsent is 4000. The
            // refused batch itself is in out.batches, not in unsent.
            for (std::size_t k = i + 1; k < b.batches.size(); ++k) out.unsent += b.batches[k].size();
            out.state = EngineOutcome::State::Failed;
            return out;
        }
    }
    // Also reached when no batch is left after unchanged addresses are removed, so an engine with
    // nothing new counts as accepted.
    out.state = EngineOutcome::State::Accepted;
    return out;
}

}  // namespace halvex
