// What the history records of one engine's part of a rank check.
#pragma once

#include "history/history_types.h"
#include "rank/rank_check.h"

namespace halvex {

// An engine whose page failed every time: error, with the failure's text and
// the page as far as it came. Found at a position: found. Pages that came
// back without a single result entry among them: blocked, with the first of
// them. Otherwise not found (Yahoo's hand-over to another engine noted).
EngineResult engineResult(const RankCheck::EngineOutcome& o);
// A data-file engine's, under its name: as the check told it (a failure is
// an error, with its text and the page that came, if any).
EngineResult engineResult(const RankCheck::MoreResult& r);

}  // namespace halvex
