/*
 * Formats the current local time with strftime: %x gives the locale's short date and %X its time,
 * each through formatNow.
 */
#include "util/clock.h"

#include <ctime>

namespace halvex {

static std::string formatNow(const char* fmt) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

std::string shortDateText() { return formatNow("%x"); }

std::string longTimeText() { return formatNow("%X"); }

}  // namespace halvex
