// Building the request one engine receives for the current site: the target
// address, the method and the form body, from the engine's definition file
// and the Site Data fields.
//
// Every value that comes from the site (the Site Data fields, the address,
// the description text, the joined keywords) is form-encoded as
// application/x-www-form-urlencoded sends it, in the body and in the
// built-in addresses alike, so an "&" or "=" in a title can never add a
// field of its own and a blank never breaks the request line. What comes
// from the engine's definition (field names, category values, extra fields,
// the ACTION address) and the fixed parts of the built-in addresses are
// sent exactly as they stand.
#pragma once

#include <string>
#include <string_view>

#include "util/errors.h"

namespace halvex {

class EngineDefinition;
class SubmissionHosts;
struct SiteDataTab;

struct EngineRequest {
    // The description text: each line of the description box followed by
    // one blank, or "No Description Entered". Always set; as typed, not
    // encoded (the reports show it).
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
EngineRequest buildRequest(SiteDataTab& site, std::string_view name, const EngineDefinition& def, int& categoryNumber,
                           const SubmissionHosts& hosts);

// The definition file of an engine is missing (or the name cannot be a file
// name in data/). The message is the one the run shows.
class DefinitionMissing : public AppError {
public:
    explicit DefinitionMissing(const std::string& engine) : AppError("Data file for " + engine + " missing.") {}
};

// The bytes of the engine's definition file under baseDir, read once:
// DefinitionMissing when there is none; FileError when it is there but
// cannot be read.
std::string readEngineDefinition(const std::string& baseDir, const std::string& name);

// Builds the request from a definition already read, reading
// data/hosts.hvx when the engine has a built-in address.
EngineRequest buildEngineRequest(const std::string& baseDir, SiteDataTab& site, const std::string& name,
                                 const EngineDefinition& def, int& categoryNumber);

// The whole step as the submission run takes it: reads the engine's
// definition file, then builds the request from the Site Data fields.
EngineRequest buildEngineRequest(const std::string& baseDir, SiteDataTab& site, const std::string& name,
                                 int& categoryNumber);

}  // namespace halvex
