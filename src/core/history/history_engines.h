// How the history names and orders the engines it has results of, and which
// submissions belong to which rank engine.
#pragma once

#include <string>
#include <string_view>

namespace halvex {

// The name an engine is shown by: "InfoSeek", ..., "WebCrawler" for the
// eight engines' keys; any other key as it is.
std::string rankEngineLabel(std::string_view key);

// The order engines are listed in: the eight in the order the check takes
// them, then any other by its key.
bool rankEngineBefore(std::string_view a, std::string_view b);

// Whether a submission to the engine of this catalogue name is one to the
// rank engine of this key: the same name, letters in any case.
bool submittedTo(std::string_view catalogueName, std::string_view key);

}  // namespace halvex
