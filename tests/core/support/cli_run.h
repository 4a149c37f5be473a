// Runs the built halvex-cli as its own process and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace halvex::test {

struct CliRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// env holds "NAME=value" settings for the child only; shellPrefix runs in
// the child's shell first (e.g. "ulimit -f 8;"); input is its standard input.
inline CliRun runCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     const std::string& shellPrefix = {}, const std::string& input = {}) {
    TempDir capture;
    capture.write("in", input);
    std::string cmd = shellPrefix;
    for (const std::string& e : env) {
        auto eq = e.find('=');
        cmd += e.substr(0, eq + 1) + shellQuote(e.substr(eq + 1)) + " ";
    }
    cmd += shellQuote(HALVEX_CLI_PATH);
    for (const std::string& a : args) cmd += " " + shellQuote(a);
    cmd += " <" + shellQuote(capture.file("in")) + " >" + shellQuote(capture.file("out")) + " 2>" + shellQuote(capture.file("err"));
    CliRun r;
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = capture.read("out");
    r.err = capture.read("err");
    return r;
}

// A base directory for halvex-cli holding what a start needs (the data
// files, an empty engine index and custom message), and runs of the program
// on it with its settings inside it (config/).
struct CliBase {
    TempDir dir;
    CliBase() {
        dir.write("data/categories.hvx", "Arts\r\n");
        dir.write("data/sites.hvx", "");
        dir.write("data/hvversion.hvx", "[VERSION]\r\nversion=2.35\r\n");
        dir.write("sites/custmsg.hvx", "");
    }
    // halvex-cli --base DIR ARGS...; env holds further NAME=value settings,
    // shellPrefix and input as for runCli.
    CliRun run(const std::vector<std::string>& args, std::vector<std::string> env = {},
               const std::string& shellPrefix = {}, const std::string& input = {}) const {
        std::vector<std::string> all = {"--base", dir.path()};
        all.insert(all.end(), args.begin(), args.end());
        env.push_back("XDG_CONFIG_HOME=" + dir.file("config"));
        return runCli(all, env, shellPrefix, input);
    }
};

}  // namespace halvex::test
