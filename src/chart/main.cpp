// halvex-chart: draws the history chart of one site and phrase into a PNG
// file, offscreen. halvex-cli's "history chart" runs it, so that only this
// one command needs Qt.
//
//   halvex-chart --db FILE --site SITE --phrase TEXT --out FILE.png [--width N] [--height N]
//
// Prints "FILE.png: WIDTHxHEIGHT, N engines: KEY ..." when it is written.
// Exit status 0 written, 1 failed (the reason on standard error), 2 usage.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "history/history_chart.h"
#include "history_chart_view.h"
#include "util/text.h"

using namespace halvex;

namespace {

const char* const kUsage =
    "usage: halvex-chart --db FILE --site SITE --phrase TEXT --out FILE.png [--width N] [--height N]";

int usage() {
    std::cerr << "halvex: " << kUsage << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ignoreFileSizeSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string db, site, phrase, out;
    bool haveSite = false, havePhrase = false;
    int width = kChartWidth, height = kChartHeight;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help") {
            std::cout << kUsage << "\n";
            return 0;
        }
        if (i + 1 >= args.size()) return usage();
        const std::string& v = args[++i];
        long long n = 0;
        if (args[i - 1] == "--db") db = v;
        else if (args[i - 1] == "--site") site = v, haveSite = true;
        else if (args[i - 1] == "--phrase") phrase = v, havePhrase = true;
        else if (args[i - 1] == "--out") out = v;
        else if ((args[i - 1] == "--width" || args[i - 1] == "--height") && parseInteger(v, n) && n >= 100 && n <= 8000)
            (args[i - 1] == "--width" ? width : height) = static_cast<int>(n);
        else return usage();
    }
    if (db.empty() || out.empty() || !haveSite || !havePhrase) return usage();

    HistoryChart chart;
    if (!fileExists(db)) {
        std::cerr << "halvex: no history is recorded yet: " << db << " does not exist\n";
        return 1;
    }
    try {
        HistoryDb history(db);
        chart = historyChart(history, {site, phrase});
    } catch (const HistoryError& e) {
        std::cerr << "halvex: Cannot read the history: " << e.what() << "\n";
        return 1;
    }
    if (chart.empty()) {
        std::cerr << "halvex: no checks of " << site << " for " << phrase << " are recorded in " << db << "\n";
        return 1;
    }

    // Drawn offscreen, whatever display there may be; Qt's remarks about the
    // desktop it finds (no runtime folder, no fonts it prefers) are no
    // concern of the picture's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << "halvex-chart: " << text.toStdString() << "\n";
    });
    int qtArgc = 1;
    char name[] = "halvex-chart";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    try {
        saveHistoryChartPng(chart, out, QSize(width, height));
    } catch (const std::exception& e) {
        std::cerr << "halvex: " << e.what() << "\n";
        return 1;
    }
    std::cout << out << ": " << width << "x" << height << ", " << chart.series.size()
              << (chart.series.size() == 1 ? " engine:" : " engines:");
    for (const ChartSeries& s : chart.series) std::cout << " " << s.engine;
    std::cout << "\n";
    return 0;
}
