// The settings file at a million lines: reading it (the start) and reading
// and saving it (a whole session: the close writes the file whole, under the
// lock beside it), against the floor of reading the same bytes and
// splitting them into lines.
//
// Usage: bench_settings [LINES]   (default 1000000). Prints the medians of
// wall and processor time, the ratios and the peak memory; the goal is a
// million lines read in under a second. The whole program on such a file
// (DIR/Tolvane/Halvex/init), start-up and close included:
//   XDG_CONFIG_HOME=DIR halvex-cli --base BASE option GoldName
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "settings/settings_store.h"

using namespace halvex;
using Clock = std::chrono::steady_clock;

struct Times {
    double wallMs, cpuMs;  // medians
};

static double cpuNowMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Wall and processor time: on a busy machine the wall time grows with the
// load, the processor time much less.
static Times median(int runs, const std::function<void()>& fn) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        auto a = Clock::now();
        double c = cpuNowMs();
        fn();
        cpu.push_back(cpuNowMs() - c);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-bench-XXXXXX").string();
    const std::string dir = std::string(mkdtemp(tmpl.data())) + "/";
    const std::string path = dir + "init";
    {
        // Mostly distinct names, with every tenth a second spelling of an
        // earlier one (the first wins), and the program's own values.
        std::string bytes = "# Halvex settings (Tolvane/Halvex/init)\n";
        for (long i = 0; i < lines; ++i) {
            if (i % 10 == 9) bytes += "VALUE" + std::to_string(i - 1) + "=again\n";
            else bytes += "Value" + std::to_string(i) + "=some text of an ordinary length " + std::to_string(i) + "\n";
        }
        bytes += "GoldName=Halvex\nHTTPTimeOut=60\n";
        writeFileAtomic(path, bytes);
    }
    const Times floor = median(5, [&] { (void)splitLines(readFileBytes(path)); });
    std::size_t found = 0;
    const Times read = median(5, [&] {
        SettingsStore s(path);
        found += s.value("goldname").has_value();
    });
    const Times close = median(5, [&] {
        SettingsStore s(path);
        s.setValue("GoldName", "Halvex");
        s.save();
    });
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("settings file of %ld lines (%.1f MB); medians of 5, wall and processor time\n", lines,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    std::printf("  floor (read + split):   %8.1f ms wall %8.1f ms cpu\n", floor.wallMs, floor.cpuMs);
    std::printf("  read (the start):       %8.1f ms wall %8.1f ms cpu  %.2fx floor\n", read.wallMs, read.cpuMs,
                read.cpuMs / floor.cpuMs);
    std::printf("  read + save (the close):%8.1f ms wall %8.1f ms cpu  %.2fx floor\n", close.wallMs, close.cpuMs,
                close.cpuMs / floor.cpuMs);
    std::printf("  peak memory:            %8.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
    std::filesystem::remove_all(dir);
    return found == 5 ? 0 : 1;
}
