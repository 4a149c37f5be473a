/*
 * Turns a prepared site and one engine's send outcome into what the run shows. It also builds the
 * question asked about a sitemap read only in part.
 */
#include "indexnow/run_state.h"

namespace halvex {

IndexNowRunOutcome runOutcome(const std::string& engine, const PreparedSite& site, const EngineOutcome* sent) {
    IndexNowRunOutcome r;
    if (site.state == PreparedSite::State::Stopped) {
        r.kind = IndexNowRunOutcome::Kind::Stopped;
        return r;
    }
    // kind stays at its default, Failed. For engine X and failure "Key file does not match the
    // key" the entry reads "X (Key file does not match the key)".
    if (site.state == PreparedSite::State::Failed) {
        // Every IndexNow engine of the site: the list says why.
        r.failedEntry = engine + " (" + site.failure + ")";
        r.logText = site.reason.empty() ? site.failure : site.failure + " (" + site.reason + ")";
        return r;
    }
    // From here the site is Ready, so sent must point at this engine's outcome.
    switch (sent->state) {
    case EngineOutcome::State::Accepted:
        r.kind = IndexNowRunOutcome::Kind::Accepted;
        break;
    case EngineOutcome::State::Stopped:
        r.kind = IndexNowRunOutcome::Kind::Stopped;
        break;
    case EngineOutcome::State::Failed:
        r.failedEntry = engine;
        r.logText = sent->message;
        // For example, 1500 unsent adds " (1,500 addresses of later batches not sent)" to the log
        // text.
        if (sent->unsent > 0) r.logText += " (" + countText(sent->unsent) + " addresses of later batches not sent)";
        break;
    }
    return r;
}

std::string partialSitemapQuestion(const SitemapResult& partial) {
    std::string q = "The sitemap could not be read to its end:\n" + partial.error + "\n\n" +
                    countText(partial.urls.size()) + " addresses of this site were read before that";
    if (!partial.urls.empty()) q += ", the last one " + partial.urls.back().loc;
    q += ".";
    if (partial.foreign > 0) q += "  " + countText(partial.foreign) + " addresses of other hosts were left out.";
    q += "\n\nSend the addresses read to the IndexNow engines?";
    return q;
}

}  // namespace halvex
