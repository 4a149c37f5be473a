/*
 * Turns the rank check's two kinds of per-engine outcome into the EngineResult the history
 * records, choosing the outcome and keeping at most kMaxKeptPage bytes of any page kept with a
 * blocked or failed result.
 */
#include "history/rank_outcome.h"

namespace halvex {

EngineResult engineResult(const RankCheck::EngineOutcome& o) {
    EngineResult r;
    r.engine = o.key;
    // A failed engine's position is forced to 0, so an error never carries a position.
    r.position = o.failed ? 0 : o.position;
    r.pages = o.pages;
    // The order decides ties: a failure wins over a position, and a position wins over missing
    // markers; so pages 2, position 0 and no markers give blocked, but pages 0 gives not found.
    if (o.failed) {
        r.outcome = RankOutcome::Error;
        r.detail = o.error;
        r.page = o.page.substr(0, kMaxKeptPage);
    } else if (o.position > 0) {
        r.outcome = RankOutcome::Found;
    } else if (o.pages > 0 && !o.markersSeen) {
        r.outcome = RankOutcome::Blocked;
        r.page = o.page.substr(0, kMaxKeptPage);
    } else {
        r.outcome = RankOutcome::NotFound;
        if (o.redirected) r.detail = RankCheck::kYahooRedirected;
    }
    return r;
}

EngineResult engineResult(const RankCheck::MoreResult& m) {
    EngineResult r;
    r.engine = m.engine;
    // The position stays 0 unless the outcome below is found.
    r.pages = m.pages;
    switch (m.outcome) {
        case RankCheck::MoreResult::Outcome::Found:
            r.outcome = RankOutcome::Found;
            r.position = m.position;
            break;
        case RankCheck::MoreResult::Outcome::NotFound: r.outcome = RankOutcome::NotFound; break;
        case RankCheck::MoreResult::Outcome::Blocked:
            r.outcome = RankOutcome::Blocked;
            r.page = m.page.substr(0, kMaxKeptPage);
            break;
        case RankCheck::MoreResult::Outcome::Failed:
            r.outcome = RankOutcome::Error;
            r.detail = m.error;
            r.page = m.page.substr(0, kMaxKeptPage);
            break;
    }
    return r;
}

}  // namespace halvex
