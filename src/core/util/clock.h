// Dates and times as the user's locale writes them.
#pragma once

#include <string>

namespace halvex {

// Today in the locale's short date format.
std::string shortDateText();
// The time of day in the locale's long time format.
std::string longTimeText();

}  // namespace halvex
