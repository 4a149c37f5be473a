// A submission run of one site over many engines against the engine
// simulator answering at once (in its own process): the run's own cost per
// engine (the run's wall time less the simulator's CPU time) and the peak
// memory of the run.
//
// Usage: bench_run [ENGINES]   (default 1000). Goal: under 1 ms per engine,
// memory that does not grow with the number of engines beyond the lists.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/main_form.h"
#include "fileio/files.h"
#include "forms/scripted_ui.h"
#include "settings/settings_store.h"

using namespace halvex;

// Reads /proc/PID/stat and returns the process's user plus system CPU time in seconds. The command
// name sits in parentheses and may hold spaces, so parsing starts two characters past the last
// ')', and the first field read is field 3. Fields 14 and 15 are in clock ticks; for example, 180
// + 70 ticks at 100 ticks per second gives 2.5 s.
static double cpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Stops after field 15 or when the text runs out; an unreadable file leaves both times at
    // zero.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-runbench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in tmpl's own buffer. The base ends in '/', so every later path
    // is a plain concatenation.
    const std::string base = std::string(mkdtemp(tmpl.data())) + "/";
    for (const char* d : {"data", "sites", "reports", "config"}) ensureDir(base + d);

    const std::string portFile = base + "port";
    // The child sends its standard output to /dev/null and becomes the simulator, which writes its
    // port into portFile; _exit(127) runs only if execl fails.
    pid_t sim = fork();
    if (sim == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(HALVEX_SIM_PATH, HALVEX_SIM_PATH, "--port-file", portFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Polls for the port file for up to 200 × 10 ms = 2 s before reading its first line as the
    // port.
    for (int i = 0; i < 200 && !fileExists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string port = readLines(portFile).at(0);

    std::vector<std::string> names;
    // Each engine's data file posts to the simulator's /ok/add path on loopback, and sites.hvx
    // lists all of the engines by name.
    for (int i = 0; i < count; ++i) {
        std::string name = "Engine " + std::to_string(i);
        names.push_back(name);
        writeFileAtomic(base + "data/" + name + ".hvx",
                        "[Fields]\r\nURL=url\r\nTITLE=title\r\nEMAIL=email\r\nDESC=desc\r\nKEYWORDS=kw\r\n[SITE]\r\nACTION=http://"
                        "127.0.0.1:" + port + "/ok/add\r\nMETHOD=POST\r\nURL=http://engine.example/\r\n");
    }
    writeLines(base + "data/sites.hvx", names);
    writeLines(base + "data/categories.hvx", {"Arts"});
    writeLines(base + "sites/custmsg.hvx", {});
    writeLines(base + "data/hvversion.hvx", {"[VERSION]", "version=2.35"});

    // The poll pump is installed before the form is built, so the form's event handling goes
    // through it.
    PollPump pump;
    EventPump::install(&pump);
    ScriptedUi ui;
    SettingsStore settings(base + "config/init");
    MainForm m(ui, base, settings);
    m.FormCreate();
    m.FormShow();
    // Fills in the site's address and title and lets the form react to leaving the address field.
    // It then selects every engine and queues the site, so that the timed click below does only
    // the submission.
    m.site.url2.setText("www.site.example");
    m.site.title.setText("Bench");
    m.url2Exit();
    m.engines.Button2.click();  // "Select All Engines"
    m.submit.sitestosubmitcb.setText("http://www.site.example");
    m.submit.addbtn.click();

    // Only the submit click is timed and measured, with CPU, wall time and peak memory taken
    // directly around it.
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    const double simBefore = cpuSecondsOf(sim);
    auto t0 = std::chrono::steady_clock::now();
    m.submit.submitbtn.click();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double simCpu = cpuSecondsOf(sim) - simBefore;
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);

    std::printf("engines: %d   succeeded: %d   failed: %d\n", count, m.submit.successlist.count(),
                m.submit.failedlist.count());
    std::printf("run wall time %.3f s, simulator CPU %.3f s\n", wall, simCpu);
    // The simulator's CPU time is subtracted as the other side's work; for example, wall 1.5 s,
    // simulator 0.7 s and 1000 engines give 0.8 ms.
    std::printf("run's own cost per engine: %.3f ms (goal < 1 ms)\n", (wall - simCpu) * 1000.0 / count);
    // ru_maxrss is the process's peak resident size (in kilobytes on Linux), so the difference
    // between the two values is growth caused by the run.
    std::printf("peak memory: %ld KB before the run, %ld KB after\n", before.ru_maxrss, after.ru_maxrss);
    // Stops and reaps the simulator, then removes the whole temporary tree.
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    std::filesystem::remove_all(base);
    return 0;
}
