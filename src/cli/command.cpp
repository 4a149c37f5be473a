#include "command.h"

#include <ostream>

namespace halvex::cli {

namespace {
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}
}  // namespace

CommandRegistration::CommandRegistration(const Command& c) { registry().push_back(c); }

const std::vector<Command>& commands() { return registry(); }

int usageError(Context& ctx, const std::string& text) {
    *ctx.err << "halvex: " << text << "\n";
    return kExitUsage;
}

}  // namespace halvex::cli
