// What the submission run keeps of IndexNow, and what it shows of one
// IndexNow engine. The run itself is in app/main_form_indexnow.cpp.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "indexnow/history.h"
#include "indexnow/sender.h"

namespace halvex {

struct IndexNowRunState {
    // The current site, made ready before its first IndexNow engine; reset
    // when a site starts.
    std::optional<PreparedSite> site;
    // What the endpoints accepted (the window keeps it in the history).
    std::unique_ptr<IndexNowHistory> history;
};

// One IndexNow engine's outcome as the run shows it.
struct IndexNowRunOutcome {
    enum class Kind {
        Accepted,  // into the success list
        Failed,    // failedEntry into the failed list, logText into the error log
        Stopped,   // Skip, Cancel or the time-out: handled as for a form post
    };
    Kind kind = Kind::Failed;
    std::string failedEntry;
    std::string logText;
};

// The outcome from the prepared site and, when it was ready, the engine's.
IndexNowRunOutcome runOutcome(const std::string& engine, const PreparedSite& site, const EngineOutcome* sent);

// The question asked when a sitemap could be read only in part.
std::string partialSitemapQuestion(const SitemapResult& partial);

}  // namespace halvex
