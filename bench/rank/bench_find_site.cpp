// FindSiteInPage over result pages of 100 KB, 1 MB and 10 MB in which the
// site does not occur, so every entry is read: bytes per second, and how the
// time grows with the page. Goal: linear, at least 200 MB/s. The same for a
// data-file engine's JSON answer of 100 KB, 1 MB and 8 MB (its limit), read
// whole: parsed, its results taken and every address compared.
//
// Usage: bench_find_site [benchmark options]
#include <benchmark/benchmark.h>

#include <string>

#include "rank/find_site.h"
#include "rank/rank_definition.h"
#include "rank/result_scan.h"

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

// A JSON search API's answer: {"web":{"results":[{"title":..,"url":..,"description":..},...]}}.
std::string jsonAnswer(std::size_t bytes) {
    std::string p = "{\"type\":\"search\",\"web\":{\"type\":\"search\",\"results\":[";
    for (int i = 1; p.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        if (i > 1) p += ",";
        p += "{\"title\":\"Result " + n + " of the search for halvex demo\",\"url\":\"https://www.result-" + n +
             ".example/pages/page-" + n + ".html\",\"description\":\"A page that speaks of the phrase at some "
             "length, as result pages do.\",\"age\":\"2 days ago\"}";
    }
    return p + "]}}";
}

void ScanJsonAbsent(benchmark::State& state) {
    static const halvex::RankDefinition d = halvex::parseRankDefinition(
        "api", "[Engine]\r\nURL=https://h/?q={phrase}\r\nPAGESIZE=20\r\nFORMAT=JSON\r\n[JSON]\r\n"
               "RESULTS=/web/results\r\nURLFIELD=url\r\n");
    const std::string p = jsonAnswer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(halvex::scanResultPage(d, p, 0, "www.mysite.example").entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(p.size()));
}
BENCHMARK(ScanJsonAbsent)->Arg(100 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
