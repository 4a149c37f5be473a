// Building the requests of a 5,000-engine catalogue for one site, each
// definition file read from disk as the submission run reads it, against the
// floor of reading the same files' bytes.
//
// Usage: bench_requests [benchmark options]. Prints Google Benchmark's table,
// then the ratio of the two; the goal is within 3x of the floor.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "engines/category_numbers.h"
#include "engines/request.h"
#include "engines/submission_hosts.h"
#include "fileio/files.h"
#include "forms/scripted_ui.h"
#include "settings/settings_store.h"

using namespace halvex;

namespace {

constexpr int kEngines = 5000;

// A definition as the shipped ones look: most engines name a handful of
// fields, a third map every category, some need fixed extra fields.
std::string definition(int i) {
    std::string d = "[Fields]\r\nURL=url\r\nEMAIL=email\r\n";
    if (i % 2 == 0) d += "TITLE=title\r\nNAME=name\r\nDESC=description\r\nKEYWORDS=keywords\r\n";
    if (i % 5 == 0)
        d += "COMPANY=company\r\nADDRESS=address\r\nCITY=city\r\nSTATE=state\r\nZIP=zip\r\nCOUNTRY=country\r\n"
             "PHONE=phone\r\nFAX=fax\r\n";
    if (i % 3 == 0) {
        d += "category=cat\r\n\r\n[Categories]\r\n";
        for (int n = 0; n < kCategoryNumbers; ++n)
            d += std::to_string(n) + "=Directory/Section_" + std::to_string(n) + "/Sub_" + std::to_string(i) + "\r\n";
    }
    if (i % 4 == 0) d += "\r\n[ExtraFields]\r\nextrafields=2\r\nExtra1=lang,en\r\nExtra2=submit,Add URL\r\n";
    d += "\r\n[SITE]\r\nACTION=http://www.engine" + std::to_string(i) + ".example/cgi-bin/addurl.cgi\r\nMETHOD=" +
         (i % 7 == 0 ? "GET" : "POST") + "\r\nURL=http://www.engine" + std::to_string(i) + ".example/\r\n";
    return d;
}

struct Fixture {
    std::string base;
    std::vector<std::string> names;
    std::vector<std::string> paths;
    ScriptedUi ui;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MainForm> form;

    Fixture() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "halvex-bench-XXXXXX").string();
        base = std::string(mkdtemp(tmpl.data())) + "/";
        ensureDir(base + "data");
        ensureDir(base + "sites");
        for (int i = 0; i < kEngines; ++i) {
            // The engines with a built-in address are part of the catalogue too.
            std::string name = i < kBuiltInAddresses ? builtInAddresses()[i].engine : "Engine Number " + std::to_string(i);
            names.push_back(name);
            paths.push_back(base + "data/" + name + ".hvx");
            writeFileAtomic(paths.back(), definition(i));
        }
        writeLines(base + "data/sites.hvx", names);
        writeLines(base + "data/categories.hvx", categoryTexts());
        writeFileAtomic(base + "data/hvversion.hvx", "[VERSION]\r\nversion=2.35\r\n");
        writeFileAtomic(base + "sites/custmsg.hvx", "");
        settings = std::make_unique<SettingsStore>(base + "init");
        form = std::make_unique<MainForm>(ui, base, *settings);
        form->FormCreate();
        SiteDataTab& s = form->site;
        s.url1.setText("http://");
        s.url2.setText("www.mysite.example/index.html");
        form->recomputeUrl();
        s.title.setText("My Site");
        s.desc.setLines({"A site about things, described at some length as descriptions are.", "Second line."});
        s.category.setText("Business => Finance");
        for (int k = 0; k < 6; ++k) s.key(k).setText("keyword " + std::to_string(k));
        s.name.setText("Webmaster");
        s.email.setText("webmaster@mysite.example");
    }
    ~Fixture() { std::filesystem::remove_all(base); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ReadDefinitionBytes(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& p : f.paths) total += readFileBytes(p).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEngines);
}

void BM_BuildRequests(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        int categoryNumber = 0;  // as at the start of a run
        std::size_t total = 0;
        for (const auto& name : f.form->engines.ListBox1.items())
            total += buildEngineRequest(f.base, f.form->site, name, categoryNumber).body.size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kEngines);
}

BENCHMARK(BM_ReadDefinitionBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildRequests)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration, for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fixture();  // the files are written before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto floor = reporter.seconds.find("BM_ReadDefinitionBytes/min_time:2.000");
    auto build = reporter.seconds.find("BM_BuildRequests/min_time:2.000");
    if (floor != reporter.seconds.end() && build != reporter.seconds.end()) {
        std::printf("%d engines: requests %.2f ms, floor (read the bytes) %.2f ms, ratio %.2f (goal <= 3)\n", kEngines,
                    build->second * 1e3, floor->second * 1e3, build->second / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
