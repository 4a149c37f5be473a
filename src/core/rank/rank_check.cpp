#include "rank/rank_check.h"

#include "forms/ui.h"
#include "net/http_client.h"
#include "rank/find_site.h"
#include "util/text.h"

namespace halvex {

namespace {

// Yahoo hands a search without a directory match on to another engine.
bool isRedirect(const std::string& message) {
    return message == "151: 302 Found" || message == "151: 302 Moved Temporarily" ||
           message == "151: 302 Document Found";
}

}  // namespace

RankCheck::RankCheck(RankingTab& tab, HttpClient& http, Ui& ui) : tab_(tab), http_(http), ui_(ui) {
    tab_.rankmemo.setMaxLength(kMaxPageBytes);
    http_.OnHeader = [this](const std::string& field, const std::string& value) { HTTP2Header(field, value); };
    http_.OnTransfer = [this](std::int64_t n, std::string_view text) { HTTP2Transfer(n, text); };
    pageTimer.onTimer = [this] { pageTimerTimer(); };
}

RankCheck::~RankCheck() {
    http_.OnHeader = nullptr;
    http_.OnTransfer = nullptr;
}

int RankCheck::depthOf(std::string_view text) {
    long long n;
    if (!parseInteger(text, n)) return 100;
    return n > 500 ? 500 : static_cast<int>(n);
}

void RankCheck::setButtons(bool idle) {
    for (Button* b : {&tab_.rankbtn, &tab_.ranktextbtn, &tab_.rankhtmlbtn, &tab_.rankemailbtn}) b->setEnabled(idle);
}

void RankCheck::run(int timeoutMs, const std::array<std::string, kRankEngines>& hosts) {
    if (running_) return;
    timeoutMs_ = timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs;
    const int depth = depthOf(tab_.depthedit.text());
    const std::string site = tab_.sitetorankedit.text();
    std::string phrase = tab_.keyphraseedit.text();
    for (char& c : phrase)
        if (c == ' ') c = '+';
    tab_.keyphraseedit.setText(phrase);

    running_ = true;
    cancelled_ = false;
    completed_ = false;
    setButtons(false);
    struct Idle {
        RankCheck& c;
        ~Idle() {
            c.pageTimer.setEnabled(false);
            c.running_ = false;
            c.setButtons(true);
        }
    } idle{*this};
    for (int i = 0; i < kRankEngines && !cancelled_; ++i)
        if (tab_.check(i).checked()) checkEngine(i, depth, site, hosts[i]);
    completed_ = !cancelled_;
}

void RankCheck::cancel() {
    if (!running_) return;
    cancelled_ = true;
    http_.setAction(httpIdle);
}

void RankCheck::checkEngine(int engine, int depth, const std::string& site, const std::string& host) {
    const RankEngineInfo& e = rankEngines()[engine];
    EngineState s;
    s.engine = engine;
    PageEnd end = PageEnd::Parsed;
    if (e.firstPageForm) {
        // The first page has an address of its own, whatever the depth; it
        // is asked for in that form when it is asked for again.
        end = page(s, true, site, host);
        while (end == PageEnd::Parsed && s.offset < depth && s.found == 0) end = page(s, false, site, host);
    } else {
        while (end == PageEnd::Parsed && s.offset < depth) {
            end = page(s, false, site, host);
            if (s.found > 0) break;
        }
    }

    tab_.lamp(engine).setLit(false);
    switch (end) {
        case PageEnd::Cancelled: return;
        case PageEnd::Failed:
            // Given up: the position is unknown.
            tab_.check(engine).setCaption(kUnable);
            tab_.panel(engine).setValue(0);
            return;
        case PageEnd::Redirected: s.yahooRedirected = true; break;
        case PageEnd::Parsed: break;
    }
    tab_.check(engine).setCaption(engine == kYahoo && s.yahooRedirected ? kYahooRedirected : e.checked);
    tab_.panel(engine).setValue(s.found > 0 ? s.base + s.found : 0);
}

RankCheck::PageEnd RankCheck::page(EngineState& s, bool firstForm, const std::string& site, const std::string& host) {
    for (int attempt = 1;; ++attempt) {
        std::string error;
        PageEnd end = fetchOnce(s, firstForm, site, host, error);
        if (end != PageEnd::Failed) return end;
        tab_.lamp(s.engine).setLit(false);
        tab_.check(s.engine).setCaption(kUnable);
        if (s.engine == kInfoSeek) ui_.showMessage("Error   : " + error);
        if (cancelled_) return PageEnd::Cancelled;
        if (attempt >= kAttempts) return PageEnd::Failed;
    }
}

RankCheck::PageEnd RankCheck::fetchOnce(EngineState& s, bool firstForm, const std::string& site,
                                         const std::string& host, std::string& error) {
    const RankEngineInfo& e = rankEngines()[s.engine];
    tab_.lamp(s.engine).setLit(true);
    const char* checking = firstForm || s.offset == 0 ? e.checking : e.checkingLater;
    tab_.check(s.engine).setCaption(checking + std::to_string(s.offset + 1) + " to " +
                                    std::to_string(s.offset + e.pageSize));
    http_.setAction(httpResetHeaders);
    EventPump::instance().processEvents();
    if (cancelled_) return PageEnd::Cancelled;
    tab_.rankmemo.clear();
    pageCut_ = false;
    timedOut_ = false;
    // The phrase is read anew for every page.
    http_.setURL(rankPageAddress(s.engine, host, tab_.keyphraseedit.text(), s.offset, firstForm));
    http_.setWinsockLoaded(true);
    pageTimer.setInterval(timeoutMs_);
    pageTimer.setEnabled(true);
    try {
        http_.setAction(httpGet);
        pageTimer.setEnabled(false);
    } catch (const HttpError& err) {
        pageTimer.setEnabled(false);
        if (cancelled_) return PageEnd::Cancelled;
        if (timedOut_) {
            error = "Timed Out";
            return PageEnd::Failed;
        }
        if (!pageCut_) {
            error = err.what();
            return s.engine == kYahoo && isRedirect(error) ? PageEnd::Redirected : PageEnd::Failed;
        }
        // Cut at the limit: a successful answer counts with what was kept;
        // any other fails as the client would have said at its end.
        const std::string& status = http_.statusLine();
        std::size_t blank = status.find(' ');
        const bool success = blank != std::string::npos && blank + 1 < status.size() && status[blank + 1] == '2';
        if (!success) {
            error = std::to_string(kHttpErrStatus) + ": " + (blank == std::string::npos ? "" : status.substr(blank + 1));
            return s.engine == kYahoo && isRedirect(error) ? PageEnd::Redirected : PageEnd::Failed;
        }
    }
    if (cancelled_) return PageEnd::Cancelled;
    s.found = FindSiteInPage(tab_.rankmemo.text(), e.entryMarker, e.endMarker, site);
    s.offset += e.pageSize;
    if (s.found == 0) s.base += e.pageSize;
    return PageEnd::Parsed;
}

void RankCheck::pageTimerTimer() {
    pageTimer.setEnabled(false);
    timedOut_ = true;
    http_.setAction(httpIdle);
}

void RankCheck::keep(std::string_view piece, bool line) {
    if (pageCut_) return;
    AppendMemo& memo = tab_.rankmemo;
    if (memo.append(piece) < piece.size() || (line && memo.append("\r\n") < 2)) {
        // The rest of the answer is not read.
        pageCut_ = true;
        http_.setAction(httpIdle);
    }
}

void RankCheck::HTTP2Header(const std::string& field, const std::string& value) {
    (void)field;  // only the value is part of the page
    keep(value, true);
}

void RankCheck::HTTP2Transfer(std::int64_t bytesTransferred, std::string_view text) {
    // The body as it came: the pieces' bounds are where the network happened
    // to cut it, and a break there would split a marker or an address.
    (void)bytesTransferred;
    keep(text, false);
}

}  // namespace halvex
