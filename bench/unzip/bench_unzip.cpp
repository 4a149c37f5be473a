// bench_unzip ARCHIVE DIR: what the update's "unzip" step does, as a whole
// process: the archive scan, then one extraction into DIR with the unzip
// library loaded for it (libhvunzip.so beside this program). Exit status 0
// when every file was written.
#include <iostream>

#include "forms/scripted_ui.h"
#include "update/unzipper.h"
#include "util/errors.h"

using namespace halvex;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_unzip ARCHIVE DIR\n";
        return 2;
    }
    ScriptedUi ui;
    ui.onMessage = [](const std::string& m) { std::cerr << "bench_unzip: " << m << "\n"; };
    Unzipper zip(ui);
    zip.ExtractOptions.OverwriteExisting = true;
    zip.OnMessage = [](int code, const std::string& m) {
        if (code > 0) std::cerr << "bench_unzip: " << m << "\n";
    };
    try {
        zip.setArchiveName(argv[1]);
    } catch (const AppError& e) {
        std::cerr << "bench_unzip: " << e.what() << "\n";
        return 1;
    }
    zip.ExtractDir = argv[2];
    zip.Extract();
    return zip.lastResult() == kUnzipResultOk ? 0 : 1;
}
