// Building the request one engine receives for the current site: the target
// address, the method and the form body, from the engine's definition file
// and the Site Data fields.
//
// Nothing is URL-encoded: every value goes into the body and into the
// built-in addresses exactly as typed.
#pragma once

#include <string>
#include <string_view>

#include "util/errors.h"

namespace halvex {

class EngineDefinition;
class MainForm;
class SubmissionHosts;
struct SiteDataTab;

struct EngineRequest {
    // The description text: each line of the description box followed by
    // one blank, or "No Description Entered". Always set.
    std::string descText;
    // The web page address was empty: nothing past the description text
    // was done (no defaults written, nothing below set).
    bool noAddress = false;
    std::string target;   // the address the request goes to
    std::string method;   // "POST" or "GET" as the definition says; any other text sends nothing
    std::string body;     // the form body; sent only with "POST"
    std::string homeUrl;  // the engine's own home address, for the error log
};

// Builds the request for engine name from its definition and the Site Data
// fields. Empty fields get their defaults written into the visible fields
// first, for every engine (the e-mail field gets kPlaceholderEmail).
// categoryNumber is the run's category number: it becomes the number of the
// category text when that text is in the built-in list and keeps its value
// otherwise. hosts is used only for the eighteen engines with a built-in
// address. Throws AppError when the extra-field count is no whole number
// (the defaults are written by then).
EngineRequest buildRequest(SiteDataTab& site, std::string_view name, EngineDefinition& def, int& categoryNumber,
                           const SubmissionHosts& hosts);

// The definition file of an engine is missing (or the name cannot be a file
// name in data/). The message is the one the run shows.
class DefinitionMissing : public AppError {
public:
    explicit DefinitionMissing(const std::string& engine) : AppError("Data file for " + engine + " missing.") {}
};

// The whole step as the submission run takes it: finds and reads the
// engine's definition file under the window's BaseDir (DefinitionMissing
// when there is none), reads data/hosts.hvx when the engine has a built-in
// address, and builds the request from the window's Site Data fields.
EngineRequest buildEngineRequest(MainForm& form, const std::string& name, int& categoryNumber);

}  // namespace halvex
