// What the IndexNow endpoints accepted, kept in the history database: "only
// new and changed" then knows what every earlier run sent, from the window
// or from halvex-cli, not only what this program sent since it started.
//
// A history that cannot be used never stops a submission: addresses whose
// record cannot be read are sent as if no endpoint had accepted them, an
// accepted batch that cannot be recorded is only not recorded, and the first
// such failure is kept for one message once the work is done.
#pragma once

#include <string>

#include "history/history_recorder.h"
#include "indexnow/history.h"

namespace halvex {

class IndexNowRecord : public IndexNowHistory {
public:
    explicit IndexNowRecord(HistoryFile& file) : file_(file) {}

    std::vector<std::optional<std::string>> lastAccepted(std::string_view endpoint,
                                                         const std::vector<std::string_view>& urls) override;
    void recordAccepted(std::string_view endpoint, const std::vector<SitemapUrl>& batch, std::time_t when) override;
    std::string takeProblem() override;

private:
    void failed(const std::string& what, const HistoryError& e);
    HistoryFile& file_;
    std::string problem_;
};

}  // namespace halvex
