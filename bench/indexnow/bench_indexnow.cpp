// IndexNow's two heavy steps on a large site: reading a 50,000-address
// sitemap (about 10 MB) from a local file, and cutting its addresses into
// batches with "only new and changed" against 50,000 recorded ones in the
// history database (and, beside it, in memory). Goals:
// the read under 200 ms and under 20 MB peak memory; the batches under 300 ms.
//
// Usage: bench_indexnow [benchmark options]. Prints Google Benchmark's table,
// then the peak memory (VmHWM) of a fresh process of this program that only
// reads the sitemap, beside one that does nothing (bench_indexnow --read FILE
// and --read-nothing, which it runs itself).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "history/indexnow_record.h"
#include "indexnow/batches.h"
#include "indexnow/history.h"
#include "indexnow/sitemap_reader.h"

using namespace halvex;

namespace {

constexpr int kUrls = 50000;
constexpr const char* kHost = "www.example-shop.org";

std::string pageUrl(int i) {
    return "https://www.example-shop.org/catalogue/department-" + std::to_string(i % 97) + "/product-" +
           std::to_string(i) + "-with-a-descriptive-name.html";
}

// A sitemap as shops write them: loc, lastmod, changefreq, priority.
const std::string& sitemapFile() {
    static const std::string path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-bench-XXXXXX").string();
        std::string dir = mkdtemp(tmpl.data());
        std::string file = dir + "/sitemap.xml";
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
        for (int i = 0; i < kUrls; ++i) {
            out << "  <url>\n    <loc>" << pageUrl(i) << "</loc>\n    <lastmod>2024-0" << (1 + i % 9) << "-1"
                << (i % 10) << "T08:00:00+00:00</lastmod>\n    <changefreq>weekly</changefreq>\n"
                << "    <priority>0.5</priority>\n  </url>\n";
        }
        out << "</urlset>\n";
        return file;
    }();
    return path;
}

void removeSitemap() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(sitemapFile()).parent_path(), ec);
}

SitemapResult readSitemap() {
    SitemapReader reader(kHost, nullptr);
    return reader.read(sitemapFile());
}

void BM_ReadSitemap50k(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        SitemapResult r = readSitemap();
        if (!r.complete() || r.urls.size() != kUrls) state.SkipWithError(r.error.c_str());
        n = r.urls.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["urls"] = static_cast<double>(n);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(sitemapFile())) / 1e6;
}
BENCHMARK(BM_ReadSitemap50k)->Unit(benchmark::kMillisecond);

// 50,000 recorded as accepted; a tenth has a new lastmod since.
void batchesWithDelta(benchmark::State& state, IndexNowHistory& history) {
    SitemapResult r = readSitemap();
    for (std::size_t i = 0; i < r.urls.size(); i += kMaxBatchUrls) {
        std::vector<SitemapUrl> batch(r.urls.begin() + static_cast<long>(i),
                                      r.urls.begin() + static_cast<long>(std::min(i + kMaxBatchUrls, r.urls.size())));
        history.recordAccepted("https://api.indexnow.org/indexnow", batch, 0);
    }
    for (std::size_t i = 0; i < r.urls.size(); i += 10) r.urls[i].lastmod = "2025-01-01";
    std::size_t sent = 0;
    for (auto _ : state) {
        Batches b = prepareBatches(r.urls, "https://api.indexnow.org/indexnow", &history);
        sent = b.urlCount();
        benchmark::DoNotOptimize(b);
    }
    state.counters["sent"] = static_cast<double>(sent);
}

// As the program keeps it: in history.db.
void BM_BatchesWithDelta50k(benchmark::State& state) {
    const std::string file = std::filesystem::path(sitemapFile()).parent_path() / "history.db";
    std::filesystem::remove(file);
    HistoryFile db(file);
    IndexNowRecord history(db);
    batchesWithDelta(state, history);
    if (const std::string problem = history.takeProblem(); !problem.empty()) state.SkipWithError(problem.c_str());
    state.counters["dbMB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_BatchesWithDelta50k)->Unit(benchmark::kMillisecond);

// The same record in memory, for comparison.
void BM_BatchesWithDelta50kInMemory(benchmark::State& state) {
    MemoryIndexNowHistory history;
    batchesWithDelta(state, history);
}
BENCHMARK(BM_BatchesWithDelta50kInMemory)->Unit(benchmark::kMillisecond);

// The peak resident memory (VmHWM) of this very process, in MB.
double ownPeakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// What a fresh process of this program, run with the argument, reports as
// its peak memory.
double peakMegabytes(const std::string& arg) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
    std::string cmd = "'" + std::string(self) + "' " + arg;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    double mb = -1;
    if (std::fscanf(p, "%lf", &mb) != 1) mb = -1;
    pclose(p);
    return mb;
}

}  // namespace

int main(int argc, char** argv) {
    // The children whose peak memory is measured: each prints its own.
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        SitemapReader reader(kHost, nullptr);
        const bool whole = reader.read(argv[2]).urls.size() == kUrls;
        std::printf("%.1f\n", whole ? ownPeakMegabytes() : -1.0);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--read-nothing") == 0) {
        std::printf("%.1f\n", ownPeakMegabytes());
        return 0;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double nothing = peakMegabytes("--read-nothing");
    const double reading = peakMegabytes("--read '" + sitemapFile() + "'");
    std::printf("\npeak memory of a process reading the sitemap: %.1f MB (the same process doing nothing: %.1f MB)\n",
                reading, nothing);
    removeSitemap();
    return 0;
}
