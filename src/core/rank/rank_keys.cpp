#include "rank/rank_keys.h"

#include <algorithm>

#include "settings/settings_store.h"
#include "util/errors.h"

namespace halvex {

std::string RankKeys::key(const std::string& engine) const {
    // A key in a file that others may read is not used.
    if (!settings_.exposure().empty()) return {};
    return settings_.value(valueName(engine)).value_or(std::string());
}

void RankKeys::setKey(const std::string& engine, const std::string& key) {
    // It goes into a request header: no line break or other control byte.
    if (std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        throw AppError("An API key cannot hold a line break or another control character.");
    settings_.setSecretValue(valueName(engine), key);
    settings_.save();
}

}  // namespace halvex
