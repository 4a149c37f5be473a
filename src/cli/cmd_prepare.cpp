// prepare [--from DIR] BASEDIR: makes a folder a base directory, as the
// programs do with ~/Halvex at start (scripts/prepare-base.sh uses it on a
// clone's data).
#include <ostream>

#include "command.h"
#include "install/base_dir.h"
#include "install/program_paths.h"

namespace halvex::cli {
namespace {

// Takes one BASEDIR and a source folder given as "--from DIR" or "--from=DIR". It falls back to
// the shipped data folder, then passes both to prepareBaseDir.
int runPrepare(Context& ctx, const std::vector<std::string>& args) {
    std::string from, dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from" && i + 1 < args.size()) from = args[++i];
        else if (args[i].rfind("--from=", 0) == 0) from = args[i].substr(7);
        else if (dir.empty() && !args[i].empty() && args[i][0] != '-') dir = args[i];
        else return usageError(ctx, "usage: halvex-cli prepare [--from DIR] BASEDIR");
    }
    if (dir.empty()) return usageError(ctx, "usage: halvex-cli prepare [--from DIR] BASEDIR");
    // "--from=" with nothing after it counts as not given, so the default folder is used.
    if (from.empty()) from = shippedDataDir();
    // Stops before anything is created when there is neither a given nor a shipped source folder.
    if (from.empty()) {
        *ctx.err << "halvex: no shipped data beside the program; name the folder with --from DIR\n";
        return kExitFailed;
    }
    prepareBaseDir(dir, from);
    // The exit status is 0 once prepareBaseDir returns.
    return kExitOk;
}

CommandRegistration reg({"prepare", "prepare [--from DIR] BASEDIR   make a folder a base directory, keeping its files",
                         "Usage: halvex-cli prepare [--from DIR] BASEDIR\n"
                         "\n"
                         "Makes BASEDIR (created if need be) a base directory, as Halvex does with\n"
                         "~/Halvex at every start: the folders data/, sites/, reports/, batch/ and help/,\n"
                         "every file of the shipped data/ and help/ that BASEDIR does not have yet, and an\n"
                         "empty sites/custmsg.hvx when there is none. A file already there is never\n"
                         "touched, so this also brings back shipped files that were deleted.\n"
                         "  --from DIR   the folder holding the data/ and help/ to copy (default: the\n"
                         "               installed program's share/halvex)\n",
                         false, runPrepare});

}  // namespace
}  // namespace halvex::cli
