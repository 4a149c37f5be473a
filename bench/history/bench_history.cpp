// The history at the size of years of scheduled checks: 1,000,000 engine
// rows, as 100 series (10 sites x 10 phrases) of 1,250 checks of 8 engines,
// recorded through the history's own API (in batches, to build it in
// reasonable time). --sites 100 makes it 1,000 series, 10,000,000 rows.
//
//   bench_history [--db FILE] [--sites N] [Google Benchmark options]
//
// Builds FILE (default: a new file under $TMPDIR) unless it holds the
// history already, then measures:
//   ReadSeries     the checks of one site and phrase (10,000 rows), as the
//                  History window and the cli read them      goal < 20 ms
//   ChartOfSeries  the same made into the chart, with the submissions
//   RecordCheck    one check of eight engines, as a check records it: the
//                  check and each engine in a transaction of its own, the
//                  database open (the program keeps it open)  goal < 2 ms
//   RecordCheckOpeningTheFile  the same with the open and close around it,
//                  as a halvex-cli process does once
// and reports the file's size (goal < 100 MB).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "history/history_chart.h"
#include "history/history_db.h"
#include "history/history_recorder.h"

using namespace halvex;

namespace {

int kSites = 10;
constexpr int kPhrases = 10;
constexpr int kChecks = 1250;
const char* const kEngines[] = {"is", "yh", "av", "aol", "ly", "ex", "hb", "wc"};
constexpr std::int64_t kStart = 1600000000;

std::string dbFile;

std::string site(int s) { return "www.site-number-" + std::to_string(s) + ".example"; }
std::string phrase(int p) { return "search+phrase+" + std::to_string(p); }

// Engine results as a tracker sees them: mostly found, moving a little,
// some not found, now and then blocked.
EngineResult result(std::mt19937& random, int engine) {
    EngineResult r;
    r.engine = kEngines[engine];
    const unsigned roll = random() % 100;
    if (roll < 70) {
        r.outcome = RankOutcome::Found;
        r.position = 1 + static_cast<int>(random() % 200);
        r.pages = 1 + (r.position - 1) / 50;
    } else if (roll < 97) {
        r.outcome = RankOutcome::NotFound;
        r.pages = 4;
    } else {
        r.outcome = RankOutcome::Blocked;
        r.pages = 1;
        r.page = "<html><body>Unusual traffic from your network.</body></html>";
    }
    return r;
}

std::int64_t engineRows() {
    HistoryDb db(dbFile);
    CheckFilter f;
    f.site = site(0);
    f.phrase = phrase(0);
    return static_cast<std::int64_t>(db.checks(f).size()) * kSites * kPhrases;  // every series alike
}

void build() {
    if (std::filesystem::exists(dbFile) && engineRows() >= static_cast<std::int64_t>(kSites) * kPhrases * kChecks * 8) {
        std::fprintf(stderr, "using the history in %s\n", dbFile.c_str());
        return;
    }
    std::fprintf(stderr, "recording %d engine rows into %s ...\n", kSites * kPhrases * kChecks * 8, dbFile.c_str());
    const auto began = std::chrono::steady_clock::now();
    HistoryDb db(dbFile);
    std::mt19937 random(2026);
    // Time-major, as scheduled checks come: every series once a day or so.
    for (int c = 0; c < kChecks; ++c) {
        db.batch([&] {
            for (int s = 0; s < kSites; ++s)
                for (int p = 0; p < kPhrases; ++p) {
                    const std::int64_t t = kStart + c * 86400 + (s * kPhrases + p) * 60;
                    const std::int64_t id = db.addCheck({t, site(s), phrase(p), 200});
                    for (int e = 0; e < 8; ++e) db.addEngineResult(id, result(random, e));
                }
        });
        // Now and then the site was submitted.
        if (c % 50 == 0) {
            const std::int64_t run = db.addRun(kStart + c * 86400);
            db.batch([&] {
                for (int s = 0; s < kSites; ++s)
                    for (const char* engine : {"Infoseek", "Yahoo", "Alta Vista", "HotBot"})
                        db.addSubmission(run, {kStart + c * 86400, "http://" + site(s) + "/", engine,
                                               SubmitOutcome::Submitted, ""});
            });
        }
    }
    std::fprintf(stderr, "built in %.0f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

void ReadSeries(benchmark::State& state) {
    HistoryDb db(dbFile);
    std::mt19937 random(7);
    std::size_t rows = 0;
    for (auto _ : state) {
        CheckFilter f;
        f.site = site(static_cast<int>(random() % kSites));
        f.phrase = phrase(static_cast<int>(random() % kPhrases));
        rows = db.checks(f).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(ReadSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

void ChartOfSeries(benchmark::State& state) {
    HistoryDb db(dbFile);
    std::mt19937 random(8);
    for (auto _ : state) {
        HistoryChart c = historyChart(db, {site(static_cast<int>(random() % kSites)),
                                           phrase(static_cast<int>(random() % kPhrases))});
        benchmark::DoNotOptimize(c.series.size());
    }
}
BENCHMARK(ChartOfSeries)->Unit(benchmark::kMillisecond)->UseRealTime();

void RecordCheck(benchmark::State& state) {
    HistoryDb db(dbFile);
    std::mt19937 random(9);
    std::int64_t t = kStart + kChecks * 86400LL;
    for (auto _ : state) {
        const std::int64_t id = db.addCheck({++t, site(static_cast<int>(random() % kSites)), phrase(3), 200});
        for (int e = 0; e < 8; ++e) db.addEngineResult(id, result(random, e));
    }
}
BENCHMARK(RecordCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void RecordCheckOpeningTheFile(benchmark::State& state) {
    std::mt19937 random(10);
    std::int64_t t = kStart + kChecks * 86400LL + 10000000;
    for (auto _ : state) {
        HistoryFile history(dbFile);
        CheckRecorder rec;
        rec.started(history, {++t, site(static_cast<int>(random() % kSites)), phrase(4), 200});
        for (int e = 0; e < 8; ++e) rec.engineChecked(result(random, e));
        if (!rec.finish().empty()) state.SkipWithError("not recorded");
    }
}
BENCHMARK(RecordCheckOpeningTheFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc;) {
        const std::string a = argv[i];
        if (a != "--db" && a != "--sites") {
            ++i;
            continue;
        }
        if (a == "--db") dbFile = argv[i + 1];
        else kSites = std::max(1, std::atoi(argv[i + 1]));
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
    }
    if (dbFile.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvex-bench-history-XXXXXX";
        if (!mkdtemp(dir.data())) return 1;
        dbFile = dir + "/history.db";
    }
    build();
    struct stat st{};
    if (::stat(dbFile.c_str(), &st) == 0)
        std::printf("database: %s, %.1f MB, %lld engine rows\n", dbFile.c_str(), static_cast<double>(st.st_size) / 1e6,
                    static_cast<long long>(engineRows()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
