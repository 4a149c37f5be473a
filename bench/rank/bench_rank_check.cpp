// A whole rank check of all eight engines at depth 500 (130 result pages)
// against the engine simulator in its own process: the check's own cost per
// page, that is the check's wall time less the simulator's CPU time, divided
// by the pages; and the peak memory. The site is never found, so every page
// is fetched and read to its end.
//
// Usage: bench_rank_check [CHECKS]   (default 10). Goal: under 1 ms a page.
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

// Returns a process's user plus system CPU time in seconds, read from /proc/PID/stat. Fields 14
// and 15 are utime and stime in clock ticks, so dividing by _SC_CLK_TCK gives seconds: 250 + 50
// ticks at 100 per second is 3.0 s.
static double cpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The command name in parentheses can hold spaces or brackets, so parsing starts two
    // characters after the last ')', at field 3.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // i counts the kernel's field numbers, starting at 3 to match where the stream begins.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int main(int argc, char** argv) {
    const int checks = argc > 1 ? std::atoi(argv[1]) : 10;
    std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-rankbench-XXXXXX").string();
    const std::string base = std::string(mkdtemp(tmpl.data())) + "/";
    for (const char* d : {"data", "sites", "config"}) ensureDir(base + d);

    const std::string portFile = base + "port";
    pid_t sim = fork();
    // The child sends its output to /dev/null and becomes the simulator, which writes its port
    // into portFile. _exit(127) is reached only if execl fails.
    if (sim == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execl(HALVEX_SIM_PATH, HALVEX_SIM_PATH, "--port-file", portFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Waits up to 200 x 10 ms = 2 s for the port file. at(0) throws if the file is still missing
    // or empty.
    for (int i = 0; i < 200 && !fileExists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string port = readLines(portFile).at(0);

    // Every rank engine is pointed at the local simulator's port under the [Rank] section.
    std::vector<std::string> hosts = {"[Rank]"};
    for (const auto& e : rankEngines()) hosts.push_back(std::string(e.key) + "=127.0.0.1:" + port);
    writeLines(base + "data/hosts.hvx", hosts);
    writeLines(base + "data/sites.hvx", {});
    writeLines(base + "data/categories.hvx", {"Arts"});
    writeLines(base + "sites/custmsg.hvx", {});
    writeLines(base + "data/hvversion.hvx", {"[VERSION]", "version=2.35"});

    // The event pump is installed before the form is created.
    PollPump pump;
    EventPump::install(&pump);
    ScriptedUi ui;
    SettingsStore settings(base + "config/init");
    MainForm m(ui, base, settings);
    m.FormCreate();
    m.FormShow();
    // A site the simulator never lists, so each check fetches every page down to depth 500.
    m.ranking.sitetorankedit.setText("www.absent.example");
    m.ranking.keyphraseedit.setText("halvex demo");
    m.ranking.depthedit.setText("500");

    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    const double simBefore = cpuSecondsOf(sim);
    int pages = 0;
    // Each connection counts as one page.
    m.HTTP2.OnConnected = [&](int, const std::string&) { ++pages; };
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < checks; ++i) m.ranking.rankbtn.click();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double simCpu = cpuSecondsOf(sim) - simBefore;
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // Seconds and microseconds are subtracted separately. A negative microsecond part still sums
    // correctly: from 2.9 s to 3.1 s gives 1 + (100000 - 900000) / 1e6 = 0.2.
    const double ownCpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                          ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;

    // A run counts only if the rank check completed and each engine's check caption equals its
    // checked text.
    bool allChecked = m.rankcheck.completed();
    for (int e = 0; e < kRankEngines; ++e) allChecked = allChecked && m.ranking.check(e).caption() == rankEngines()[e].checked;
    std::printf("checks: %d   pages: %d   every engine checked: %s   messages: %zu\n", checks, pages,
                allChecked ? "yes" : "NO", ui.messages.size());
    std::printf("wall time %.3f s, simulator CPU %.3f s, the check's own CPU %.3f s\n", wall, simCpu, ownCpu);
    // With 10 checks of 130 pages (1300 pages), a wall time of 10 s and simulator CPU of 4 s give
    // 6000 / 1300, about 4.6 ms a page.
    std::printf("the check's own cost per page: %.3f ms (goal < 1 ms); its CPU per page %.3f ms\n",
                (wall - simCpu) * 1000.0 / pages, ownCpu * 1000.0 / pages);
    // On Linux, ru_maxrss is in kilobytes.
    std::printf("peak memory: %ld KB before the checks, %ld KB after\n", before.ru_maxrss, after.ru_maxrss);
    // waitpid reaps the terminated simulator before its directory is removed.
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    std::filesystem::remove_all(base);
    // The exit status is 1 when any engine was left unchecked.
    return allChecked ? 0 : 1;
}
