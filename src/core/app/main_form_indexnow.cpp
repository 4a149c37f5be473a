// IndexNow in the main window: the key buttons of the Site Data tab, and the
// engines of a run whose definition says PROTOCOL=IndexNow. Such an engine
// takes its turn in the run like any other - lamp, gauges, lists, sounds,
// Pause, Skip, Cancel and the time-out - but is sent the site's addresses as
// IndexNow asks (indexnow/sender.h) instead of a form.
#include "app/main_form.h"
#include "forms/ui.h"
#include "history/indexnow_record.h"
#include "indexnow/http_exchange.h"
#include "indexnow/run_state.h"

namespace halvex {

namespace {
constexpr std::uint32_t kGreen = 0x00ff00;
}  // namespace

IndexNowRunState& MainForm::indexNowState() {
    if (!indexNow_) {
        indexNow_ = std::make_shared<IndexNowRunState>();
        indexNow_->history = std::make_unique<IndexNowRecord>(historyDatabase());
    }
    return *indexNow_;
}

IndexNowHistory& MainForm::indexNowHistory() { return *indexNowState().history; }

void MainForm::indexNowSiteStarts() {
    if (indexNow_) indexNow_->site.reset();
}

IndexNowRunOutcome MainForm::submitIndexNow(const IndexNowEngine& engine) {
    IndexNowRunState& state = indexNowState();
    submit.Led.setColor(kGreen);
    submit.Led.setLit(true);
    if (!HTTP1.WinsockLoaded()) HTTP1.setWinsockLoaded(true);
    submit.currentenginel.setCaption(run.currentEngine);
    submit.statusl.setCaption("Attempting to Post Site");
    submit.statusl.setBlinking(true);
    pumpEvents();

    // Each request runs under Timer1, as a form post does.
    IndexNowHttp http(HTTP1, [this](bool running) {
        if (running) {
            run.timedOut = false;
            Timer1.setEnabled(true);
            return;
        }
        Timer1.setEnabled(false);
        pumpEvents();
        if (run.timedOut) run.skipRequested = true;
    });
    IndexNowSender sender(http, *state.history);
    sender.stopRequested = [this] { return run.skipRequested || run.cancelRequested; };
    sender.onStatus = [this](const std::string& text) {
        submit.statusl.setCaption(text);
        pumpEvents();
    };
    sender.confirmPartial = [this](const SitemapResult& partial) {
        return ui().messageBox(partialSitemapQuestion(partial), MsgButtons::YesNo) == ModalResult::Yes;
    };

    if (!state.site) {
        IndexNowSite s;
        s.address = site.url.text();
        s.key = site.indexnowkey.text();
        s.sitemap = site.sitemap.text();
        PreparedSite prepared = sender.prepare(s);
        // Cut short, it is tried again for the site's next IndexNow engine.
        if (prepared.state == PreparedSite::State::Stopped) return runOutcome(engine.name, prepared, nullptr);
        state.site = std::move(prepared);
    }
    if (state.site->state != PreparedSite::State::Ready) return runOutcome(engine.name, *state.site, nullptr);
    const EngineOutcome sent = sender.send(*state.site, engine, site.changedonly.checked());
    return runOutcome(engine.name, *state.site, &sent);
}

}  // namespace halvex
