// What halvex-cli shows of a submission run, for every command that starts
// one: each engine's outcome on standard error as it happens (with a bar
// that redraws on a terminal), Ctrl-C pressing "Cancel", and afterwards the
// last site's results on standard output as "OK NAME" and "FAILED ENTRY".
#pragma once

#include <functional>

#include "command.h"

namespace halvex::cli {

// Runs press (which starts the run, as a press of "Submit!" does) while
// watching the run. Returns kExitOk when the run completed without being
// cancelled, kExitFailed otherwise.
int watchRun(Context& ctx, const std::function<void()>& press);

}  // namespace halvex::cli
