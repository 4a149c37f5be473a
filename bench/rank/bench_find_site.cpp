// FindSiteInPage over result pages of 100 KB, 1 MB and 10 MB in which the
// site does not occur, so every entry is read: bytes per second, and how the
// time grows with the page. Goal: linear, at least 200 MB/s.
//
// Usage: bench_find_site [benchmark options]
#include <benchmark/benchmark.h>

#include <string>

#include "rank/find_site.h"

namespace {

// InfoSeek's layout: "87%</b>" before each entry, the address up to a blank.
std::string page(std::size_t bytes) {
    std::string p = "<html><head><title>InfoSeek Search Results</title></head><body>\r\n";
    for (int i = 1; p.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        p += "<b>" + std::to_string(99 - i % 90) + "%</b> <a href=\"http://www.result-" + n + ".example/pages/page-" + n +
             ".html\">Result " + n + " of the search for halvex demo</a><br>\r\n<font size=-1>A page that speaks of "
             "the phrase at some length, as result pages did.</font><br>\r\n";
    }
    return p;
}

void FindSiteAbsent(benchmark::State& state) {
    const std::string p = page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(halvex::FindSiteInPage(p, "%</b>", " ", "www.mysite.example"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.size()));
}
BENCHMARK(FindSiteAbsent)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
