/*
 * Checks where a site ranks. For each ticked built-in engine, and then each ticked data-file
 * engine, it fetches result pages one after another through the shared HTTP client and looks for
 * the site in the page text kept in the tab's memo. The client's header and transfer callbacks
 * feed keep, which copies the answer into the memo up to a limit and stops the transfer when the
 * memo is full. pageTimer stops a fetch that runs too long. request is the one fetch step, used by
 * both engine loops and by testPage. running_ and cancelled_ stop overlapping runs and let cancel,
 * called from a nested handler, end a run.
 */
#include "rank/rank_check.h"

#include <algorithm>

#include "forms/ui.h"
#include "net/http_client.h"
#include "rank/find_site.h"
#include "util/text.h"

namespace halvex {

namespace {

// Yahoo hands a search without a directory match on to another engine.
bool isRedirect(const std::string& message) {
    // Only these whole messages count as a hand-off. Any other 302 text is an ordinary failure.
    return message == "151: 302 Found" || message == "151: 302 Moved Temporarily" ||
           message == "151: 302 Document Found";
}

}  // namespace

RankCheck::RankCheck(RankingTab& tab, HttpClient& http, Ui& ui) : tab_(tab), http_(http), ui_(ui) {
    tab_.rankmemo.setMaxLength(kMaxPageBytes);
    // The client calls these while a transfer runs. They capture this, so the destructor clears
    // them.
    http_.OnHeader = [this](const std::string& field, const std::string& value) { HTTP2Header(field, value); };
    http_.OnTransfer = [this](std::int64_t n, std::string_view text) { HTTP2Transfer(n, text); };
    pageTimer.onTimer = [this] { pageTimerTimer(); };
}

RankCheck::~RankCheck() {
    http_.OnHeader = nullptr;
    http_.OnTransfer = nullptr;
}

// For example, "30" gives 30, "abc" gives 100 and "900" gives 500. A negative number passes
// through unchanged.
int RankCheck::depthOf(std::string_view text) {
    long long n;
    if (!parseInteger(text, n)) return 100;
    return n > 500 ? 500 : static_cast<int>(n);
}

// run and testPage disable these five buttons together for their whole span and enable them again
// through their guards.
void RankCheck::setButtons(bool idle) {
    for (Button* b : {&tab_.rankbtn, &tab_.ranktextbtn, &tab_.rankhtmlbtn, &tab_.rankemailbtn, &tab_.rankenginesbtn})
        b->setEnabled(idle);
}

void RankCheck::run(int timeoutMs, const std::array<std::string, kRankEngines>& hosts) {
    // A second start from a nested handler while a run is going is ignored.
    if (running_) return;
    timeoutMs_ = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    const int depth = depthOf(tab_.depthedit.text());
    const std::string site = tab_.sitetorankedit.text();
    std::string phrase = tab_.keyphraseedit.text();
    // Each page reads the phrase from the edit again, so the edit itself is rewritten. For
    // example, "cheap web hosting" becomes "cheap+web+hosting".
    for (char& c : phrase)
        if (c == ' ') c = '+';
    tab_.keyphraseedit.setText(phrase);
    if (onCheckStarted) onCheckStarted(depth, site, phrase);

    running_ = true;
    cancelled_ = false;
    completed_ = false;
    setButtons(false);
    // The guard's destructor restores the idle state on every exit, including an exception, so
    // running_ is never left set and the buttons come back.
    struct Idle {
        RankCheck& c;
        ~Idle() {
            c.pageTimer.setEnabled(false);
            c.running_ = false;
            c.setButtons(true);
        }
    } idle{*this};
    // cancelled_ is tested between engines. A cancel given inside a fetch ends the loop once that
    // engine returns.
    for (int i = 0; i < kRankEngines && !cancelled_; ++i)
        if (tab_.check(i).checked()) checkEngine(i, depth, site, hosts[i]);
    // Then the engines of data/rank.
    moreResults_.clear();
    tab_.morestatus.setCaption("");
    for (std::size_t i = 0; i < tab_.more.size() && !cancelled_; ++i)
        if (tab_.more[i]->check.checked()) checkMore(i, depth, site);
    // This is true whenever the run was not cancelled, even if every engine failed.
    completed_ = !cancelled_;
}

void RankCheck::cancel() {
    if (!running_) return;
    cancelled_ = true;
    // Setting the client idle aborts the transfer in progress. request then sees cancelled_ and
    // returns Cancelled rather than a failure.
    http_.setAction(httpIdle);
}

void RankCheck::checkEngine(int engine, int depth, const std::string& site, const std::string& host) {
    const RankEngineInfo& e = rankEngines()[engine];
    EngineState s;
    s.engine = engine;
    s.told.engine = engine;
    s.told.key = e.key;
    PageEnd end = PageEnd::Parsed;
    // For example, with pageSize 10 and depth 30, the first-form page covers offset 0, then
    // later-form pages cover offsets 10 and 20, stopping at the first page with a hit.
    if (e.firstPageForm) {
        // The first page has an address of its own, whatever the depth; it
        // is asked for in that form when it is asked for again.
        end = page(s, true, site, host);
        while (end == PageEnd::Parsed && s.offset < depth && s.found == 0) end = page(s, false, site, host);
    } else {
        // When depth is 0 or less, no page is fetched and the engine is reported at position 0.
        while (end == PageEnd::Parsed && s.offset < depth) {
            end = page(s, false, site, host);
            if (s.found > 0) break;
        }
    }

    tab_.lamp(engine).setLit(false);
    switch (end) {
        // A cancelled engine reports nothing. Its caption stays as the last fetch left it.
        case PageEnd::Cancelled: return;
        case PageEnd::Failed:
            // Given up: the position is unknown.
            tab_.check(engine).setCaption(kUnable);
            tab_.panel(engine).setValue(0);
            s.told.failed = true;
            if (onEngineChecked) onEngineChecked(s.told);
            return;
        // A hit would have ended the loop earlier, so a redirect always means the site was not
        // found. The position is 0 and the caption is kYahooRedirected.
        case PageEnd::Redirected: s.yahooRedirected = true; break;
        case PageEnd::Parsed: break;
    }
    tab_.check(engine).setCaption(engine == kYahoo && s.yahooRedirected ? kYahooRedirected : e.checked);
    // base counts the entries of the pages passed without a hit. For example, a hit at entry 4 of
    // the third 10-entry page gives 20 + 4 = 24.
    tab_.panel(engine).setValue(s.found > 0 ? s.base + s.found : 0);
    s.told.position = s.found > 0 ? s.base + s.found : 0;
    s.told.redirected = s.yahooRedirected;
    if (onEngineChecked) onEngineChecked(s.told);
}

RankCheck::PageEnd RankCheck::page(EngineState& s, bool firstForm, const std::string& site, const std::string& host) {
    // The same page is retried up to kAttempts times. After each failure the caption shows kUnable
    // until the next attempt's caption replaces it.
    for (int attempt = 1;; ++attempt) {
        std::string error;
        PageEnd end = fetchOnce(s, firstForm, site, host, error);
        if (end != PageEnd::Failed) return end;
        tab_.lamp(s.engine).setLit(false);
        tab_.check(s.engine).setCaption(kUnable);
        // Only the kInfoSeek engine shows each failed attempt in a message.
        if (s.engine == kInfoSeek) ui_.showMessage("Error   : " + error);
        if (cancelled_) return PageEnd::Cancelled;
        if (attempt >= kAttempts) {
            s.told.error = error;
            // The failing page's text is copied only when a listener will receive the report.
            if (onEngineChecked) s.told.page = tab_.rankmemo.text();
            return PageEnd::Failed;
        }
    }
}

RankCheck::PageEnd RankCheck::fetchOnce(EngineState& s, bool firstForm, const std::string& site,
                                         const std::string& host, std::string& error) {
    const RankEngineInfo& e = rankEngines()[s.engine];
    tab_.lamp(s.engine).setLit(true);
    // The caption shows the range asked for. For example, offset 10 with pageSize 10 reads "... 11
    // to 20".
    const char* checking = firstForm || s.offset == 0 ? e.checking : e.checkingLater;
    tab_.check(s.engine).setCaption(checking + std::to_string(s.offset + 1) + " to " +
                                    std::to_string(s.offset + e.pageSize));
    // The phrase is read anew for every page.
    PageEnd end = request(rankPageAddress(s.engine, host, tab_.keyphraseedit.text(), s.offset, firstForm), {}, 0, {},
                          error);
    // Only for kYahoo does one of the isRedirect messages end the engine's pages without retrying.
    if (end == PageEnd::Failed && s.engine == kYahoo && isRedirect(error)) return PageEnd::Redirected;
    if (end != PageEnd::Parsed) return end;
    ++s.told.pages;
    // The marker check and the first page that has no entry marker are recorded only for a
    // listener. A later page without markers does not replace the one already kept.
    if (onEngineChecked) {
        // A page with no entry at all: the engine refused or changed its page.
        if (tab_.rankmemo.text().find(e.entryMarker) != std::string::npos) s.told.markersSeen = true;
        else if (s.told.page.empty()) s.told.page = tab_.rankmemo.text();
    }
    // found is the entry number within this page. offset advances on every page; base advances
    // only on a miss, so base + found is the overall position.
    s.found = FindSiteInPage(tab_.rankmemo.text(), e.entryMarker, e.endMarker, site);
    s.offset += e.pageSize;
    if (s.found == 0) s.base += e.pageSize;
    return PageEnd::Parsed;
}

RankCheck::PageEnd RankCheck::request(const std::string& url, const std::vector<std::string>& headers,
                                      std::size_t bodyLimit, const std::string& key, std::string& error) {
    // Resetting the headers and dispatching pending events before the fetch lets a cancel that was
    // waiting take effect first.
    http_.setAction(httpResetHeaders);
    EventPump::instance().processEvents();
    if (cancelled_) return PageEnd::Cancelled;
    // When a body limit applies, the memo keeps room for headers: bodyLimit plus
    // kHttpMaxHeaderBlock. Without one, the whole answer is capped at kMaxPageBytes.
    tab_.rankmemo.setMaxLength(bodyLimit ? bodyLimit + kHttpMaxHeaderBlock : kMaxPageBytes);
    tab_.rankmemo.clear();
    // These per-fetch flags are read by keep and by the catch below. They must be reset before
    // httpGet starts calling back.
    pageCut_ = false;
    timedOut_ = false;
    inBody_ = false;
    bodyStart_ = 0;
    bodyLimit_ = bodyLimit;
    http_.setURL(url);
    http_.setExtraHeaders(headers);
    http_.setWinsockLoaded(true);
    pageTimer.setInterval(timeoutMs_);
    // The timer fires as a nested event during the blocking httpGet. pageTimerTimer then sets
    // timedOut_ and idles the client.
    pageTimer.setEnabled(true);
    // Whatever the server sends back, the key is not shown.
    struct Redact {
        RankCheck& c;
        const std::string& key;
        // This runs on every return from request, after the catch. Each occurrence of the key
        // becomes "***", and the search resumes three characters on, past the replacement; for
        // example, "k=abc&x" with key "abc" becomes "k=***&x". bodyStart_ is clamped to the new
        // length.
        ~Redact() {
            const std::string& text = c.tab_.rankmemo.text();
            if (key.empty() || text.find(key) == std::string::npos) return;
            std::string clean = text;
            for (std::size_t p = clean.find(key); p != std::string::npos; p = clean.find(key, p + 3))
                clean.replace(p, key.size(), "***");
            const std::size_t body = c.bodyStart_;
            c.tab_.rankmemo.clear();
            c.tab_.rankmemo.append(clean);
            c.bodyStart_ = std::min(body, clean.size());
        }
    } redact{*this, key};
    try {
        // httpGet returns once the answer has ended. The catch tells the causes of an abort apart
        // by the flags that cancel, pageTimerTimer and keep set before idling the client.
        http_.setAction(httpGet);
        pageTimer.setEnabled(false);
    } catch (const HttpError& err) {
        pageTimer.setEnabled(false);
        if (cancelled_) return PageEnd::Cancelled;
        // The order matters. Each of these causes idles the client, so a cancel is reported before
        // a time-out, and a time-out before a cut.
        if (timedOut_) {
            error = "Timed Out";
            return PageEnd::Failed;
        }
        // An error that keep did not cause comes from the client. Its text is masked for the key,
        // just as the memo is.
        if (!pageCut_) {
            error = err.what();
            for (std::size_t p = key.empty() ? std::string::npos : error.find(key); p != std::string::npos;
                 p = error.find(key, p + 3))
                error.replace(p, key.size(), "***");
            return PageEnd::Failed;
        }
        // Cut at the limit: a successful answer counts with what was kept;
        // any other fails as the client would have said at its end.
        const std::string& status = http_.statusLine();
        // A cut answer is judged by its status line. "HTTP/1.1 200 OK" counts as parsed with the
        // text kept, while "HTTP/1.1 404 Not Found" fails with "404 Not Found" after the prefix.
        std::size_t blank = status.find(' ');
        const bool success = blank != std::string::npos && blank + 1 < status.size() && status[blank + 1] == '2';
        if (!success) {
            error = std::to_string(kHttpErrStatus) + ": " + (blank == std::string::npos ? "" : status.substr(blank + 1));
            return PageEnd::Failed;
        }
    }
    // A cancel that arrived after the last byte still takes precedence over a completed fetch.
    if (cancelled_) return PageEnd::Cancelled;
    return PageEnd::Parsed;
}

void RankCheck::pageTimerTimer() {
    // The timer stops itself so it fires once per fetch. Idling the client makes httpGet end, and
    // request reports that as "Timed Out".
    pageTimer.setEnabled(false);
    timedOut_ = true;
    http_.setAction(httpIdle);
}

// Appends a header value followed by CRLF, or a body piece as it came, and records in bodyStart_
// where the body begins. For example, with a limit of 100 and 90 body bytes kept, a 30-byte piece
// is cut to 10. A cut or a short append marks the page cut, and once cut, further pieces are
// ignored.
void RankCheck::keep(std::string_view piece, bool line) {
    if (pageCut_) return;
    AppendMemo& memo = tab_.rankmemo;
    if (!line && !inBody_) {
        inBody_ = true;
        bodyStart_ = memo.text().size();
    }
    bool over = false;
    if (!line && bodyLimit_ > 0 && memo.text().size() - bodyStart_ + piece.size() > bodyLimit_) {
        piece = piece.substr(0, bodyLimit_ - (memo.text().size() - bodyStart_));
        over = true;
    }
    if (memo.append(piece) < piece.size() || over || (line && memo.append("\r\n") < 2)) {
        // The rest of the answer is not read.
        pageCut_ = true;
        http_.setAction(httpIdle);
    }
}

void RankCheck::HTTP2Header(const std::string& field, const std::string& value) {
    (void)field;  // only the value is part of the page
    // Each header value becomes one memo line ahead of the body.
    keep(value, true);
}

void RankCheck::HTTP2Transfer(std::int64_t bytesTransferred, std::string_view text) {
    // The body as it came: the pieces' bounds are where the network happened
    // to cut it, and a break there would split a marker or an address.
    (void)bytesTransferred;
    keep(text, false);
}

// ---------------------------------------------------------------- data-file engines

namespace {

// The status code of an error "151: 401 Unauthorized", or 0.
int statusOf(const std::string& error) {
    // Exactly three digits must follow the prefix. A shorter error, or any non-digit among those
    // three characters, gives 0.
    const std::string prefix = std::to_string(kHttpErrStatus) + ": ";
    if (error.rfind(prefix, 0) != 0 || error.size() < prefix.size() + 3) return 0;
    int code = 0;
    for (std::size_t i = prefix.size(); i < prefix.size() + 3; ++i) {
        if (error[i] < '0' || error[i] > '9') return 0;
        code = code * 10 + (error[i] - '0');
    }
    return code;
}

}  // namespace

void RankCheck::addDefinition(RankDefinition d) {
    // The tab row and the definition are added together, so tab_.more[i] and defs_[i] stay paired
    // by index. checkMore and morePage rely on that pairing.
    tab_.addMoreEngine(d.name);
    defs_.push_back(std::move(d));
}

// This is a linear search, and with duplicate names the first one added wins.
const RankDefinition* RankCheck::definition(std::string_view name) const {
    for (const RankDefinition& d : defs_)
        if (d.name == name) return &d;
    return nullptr;
}

std::string RankCheck::keyState(const std::string& engine) const {
    auto it = keyStates_.find(engine);
    return it == keyStates_.end() ? std::string() : it->second;
}

void RankCheck::noteMore(const std::string& text) {
    // Notes pile up in the status line, two blanks apart, until run clears it.
    const std::string& now = tab_.morestatus.caption();
    tab_.morestatus.setCaption(now.empty() ? text : now + "  " + text);
}

// The key's state is recorded only for engines that need a key. Returns true for 401, 403 and 429,
// and that stops the retries. Other errors keep the previous state.
bool RankCheck::noteAnswer(const RankDefinition& d, const std::string& error) {
    if (!d.needsKey) return false;
    const int status = statusOf(error);
    // For example, "151: 401 Unauthorized" gives "401 Unauthorized". The min keeps substr in range
    // for a short error.
    const std::string statusText = error.substr(std::min(error.size(), std::to_string(kHttpErrStatus).size() + 2));
    if (error.empty()) {
        keyStates_[d.name] = "accepted";
    } else if (status == 401 || status == 403) {
        keyStates_[d.name] = "refused (" + statusText + ")";
        return true;
    } else if (status == 429) {
        keyStates_[d.name] = "too many requests (" + statusText + ")";
        return true;
    }
    return false;
}

void RankCheck::checkMore(std::size_t row, int depth, const std::string& site) {
    RankingTab::MoreRow& r = *tab_.more[row];
    const RankDefinition& d = defs_[row];
    MoreResult result;
    result.engine = d.name;
    // Without keyOf every key is empty, so engines that need a key give up at once.
    const std::string key = keyOf ? keyOf(d.name) : std::string();
    // This is the shared failure path. The answer, cut to kMaxKeptPageBytes, is kept only when one
    // came back.
    auto give_up = [&](const std::string& why, bool answered) {
        r.lamp.setLit(false);
        r.check.setCaption(kUnable);
        r.panel.setValue(0);
        result.outcome = MoreResult::Outcome::Failed;
        result.error = why;
        if (answered) result.page = tab_.rankmemo.text().substr(0, kMaxKeptPageBytes);
        moreChecked(std::move(result));
    };
    if (d.needsKey && key.empty()) {
        noteMore(d.name + " needs an API key: enter it under \"Rank Engines...\".");
        give_up("no API key", false);
        return;
    }

    // The depth is capped by the definition's own maximum. For example, depth 100 with maxDepth 50
    // and pageSize 10 fetches at most offsets 0 to 40.
    const int limit = std::min(depth, d.maxDepth);
    int offset = 0, base = 0, found = 0;
    bool haveLast = false;
    std::uint64_t last = 0;
    while (offset < limit) {
        ResultScan scan;
        std::string error;
        const PageEnd end = morePage(row, offset, site, key, scan, error);
        if (end == PageEnd::Cancelled) {
            r.lamp.setLit(false);
            return;
        }
        if (end != PageEnd::Parsed) {
            // keyState may hold a refusal or rate limit that noteAnswer recorded during this
            // page's attempts, and it then words the note in place of the bare error.
            const std::string state = keyState(d.name);
            if (state.rfind("refused", 0) == 0)
                noteMore(d.name + ": the API key was " + state + "; enter it under \"Rank Engines...\".");
            else if (state.rfind("too many", 0) == 0)
                noteMore(d.name + ": " + state + " for the API key; try later.");
            else
                noteMore(d.name + ": " + error);
            // The page is kept for the report only when the memo holds some answer.
            give_up(error, !tab_.rankmemo.text().empty());
            return;
        }
        ++result.pages;
        found = scan.found;
        if (found > 0) break;
        if (scan.entries == 0) {
            // Nothing the definition knows as a result: on the first page
            // the engine has blocked the request or changed its page; later,
            // the list has ended.
            if (offset == 0) {
                result.outcome = MoreResult::Outcome::Blocked;
                result.page = tab_.rankmemo.text().substr(0, kMaxKeptPageBytes);
            }
            break;
        }
        // The same page again: the engine does not page as asked.
        if (haveLast && scan.signature == last) break;
        haveLast = true;
        last = scan.signature;
        offset += d.pageSize;
        base += d.pageSize;
    }
    r.lamp.setLit(false);
    r.check.setCaption("Checked " + d.name);
    // The position follows the same rule as for built-in engines: base plus the entry number
    // within the page with the hit.
    r.panel.setValue(found > 0 ? base + found : 0);
    if (found > 0) {
        result.outcome = MoreResult::Outcome::Found;
        result.position = base + found;
    }
    moreChecked(std::move(result));
}

void RankCheck::moreChecked(MoreResult result) {
    // The listener gets a reference into moreResults_, which a later push_back may invalidate.
    moreResults_.push_back(std::move(result));
    if (onMoreChecked) onMoreChecked(moreResults_.back());
}

RankCheck::PageEnd RankCheck::morePage(std::size_t row, int offset, const std::string& site, const std::string& key,
                                       ResultScan& scan, std::string& error) {
    RankingTab::MoreRow& r = *tab_.more[row];
    const RankDefinition& d = defs_[row];
    for (int attempt = 1;; ++attempt) {
        r.lamp.setLit(true);
        r.check.setCaption("Checking " + d.name + " results " + std::to_string(offset + 1) + " to " +
                           std::to_string(offset + d.pageSize));
        // The phrase is read anew for every page.
        PageEnd end = request(rankDefinitionAddress(d, tab_.keyphraseedit.text(), offset),
                              rankDefinitionHeaders(d, key), kMaxMoreBodyBytes, key, error);
        if (end == PageEnd::Cancelled) return end;
        bool final;
        if (end == PageEnd::Parsed) {
            // An answer that reached the end marks the key as accepted, even if the scan below
            // then fails.
            noteAnswer(d, {});
            // A JSON answer cut at kMaxMoreBodyBytes cannot be read whole, so it fails. Other
            // formats are scanned as far as they were kept.
            if (d.format == RankDefinition::Format::Json && pageCut_) {
                error = "the answer is larger than " + std::to_string(kMaxMoreBodyBytes / (1024 * 1024)) + " MiB";
            } else {
                scan = scanResultPage(d, tab_.rankmemo.text(), bodyStart_, site);
                if (scan.error.empty()) return PageEnd::Parsed;
                error = scan.error;
            }
            // The same answer would fail the same way, so there is no retry.
            final = true;  // the same answer would come again
        } else {
            // Refused keys, rate limits and other answers of the client's
            // own making are not asked for again; the network and the
            // server's errors are.
            const int status = statusOf(error);
            // For example, 404 and 301 are final. A 500, a time-out and a network error, which
            // give status 0, are retried up to kAttempts.
            final = noteAnswer(d, error) || (status >= 300 && status < 500);
        }
        r.lamp.setLit(false);
        r.check.setCaption(kUnable);
        if (cancelled_) return PageEnd::Cancelled;
        // A cancel during the failed attempt is reported as Cancelled, ahead of any failure.
        if (final || attempt >= kAttempts) return PageEnd::Failed;
    }
}

RankCheck::PageTest RankCheck::testPage(const RankDefinition& d, const std::string& key, const std::string& phrase,
                                        int timeoutMs) {
    // The test fetches only the first page and looks for no site. It checks whether the definition
    // reads the answer and reports the entry count, using the same client, memo and flags as a
    // run.
    PageTest t;
    if (running_) {
        t.message = "A rank check is running; test the engine when it is over.";
        return t;
    }
    if (d.needsKey && key.empty()) {
        t.message = d.name + " needs an API key.";
        return t;
    }
    // The same idle guard as in run brings the buttons back however the test ends.
    timeoutMs_ = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    running_ = true;
    cancelled_ = false;
    setButtons(false);
    struct Idle {
        RankCheck& c;
        ~Idle() {
            c.pageTimer.setEnabled(false);
            c.running_ = false;
            c.setButtons(true);
        }
    } idle{*this};
    std::string error;
    PageEnd end = request(rankDefinitionAddress(d, phrase, 0), rankDefinitionHeaders(d, key), kMaxMoreBodyBytes, key,
                          error);
    if (end == PageEnd::Cancelled) {
        t.message = "The test was stopped.";
        return t;
    }
    if (end == PageEnd::Parsed) {
        noteAnswer(d, {});
        if (d.format == RankDefinition::Format::Json && pageCut_) {
            error = "the answer is larger than " + std::to_string(kMaxMoreBodyBytes / (1024 * 1024)) + " MiB";
        } else {
            // With no site given, only the entry count and any scan error are used.
            ResultScan scan = scanResultPage(d, tab_.rankmemo.text(), bodyStart_, {});
            if (scan.error.empty()) {
                t.ok = true;
                t.entries = scan.entries;
                t.message = d.name + ": " + std::to_string(scan.entries) +
                            (scan.entries == 1 ? " result" : " results") + " on the first page.";
                return t;
            }
            error = scan.error;
        }
    } else if (noteAnswer(d, error)) {
        const std::string state = keyState(d.name);
        t.message = d.name + ": " + (state.rfind("refused", 0) == 0 ? "the API key was " + state : state) + ".";
        return t;
    }
    // Covers network and server errors, a JSON answer cut at the limit, and a scan error.
    t.message = d.name + ": " + error;
    return t;
}

}  // namespace halvex
