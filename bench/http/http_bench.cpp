// Drives the HTTP client for run.sh, one process per measurement:
//   http_bench gets URL COUNT     COUNT sequential GETs, the bodies dropped
//   http_bench download URL FILE  one GET with LocalFile = FILE
// A CA file after these (https:// addresses) becomes the client's CaFile.
// Prints what it did and its time; run.sh compares it with curl's.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/http_client.h"

using namespace halvex;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: http_bench gets URL COUNT [CAFILE] | http_bench download URL FILE [CAFILE]\n");
        return 2;
    }
    const std::string mode = argv[1];
    HttpClient client;
    client.setWinsockLoaded(true);
    client.setUserAgent(HttpClient::kProgramUserAgent);
    client.setURL(argv[2]);
    if (argc == 5) client.setCaFile(argv[4]);
    std::int64_t bytes = 0;
    client.OnTransfer = [&](std::int64_t total, std::string_view) { bytes = total; };

    long count = 1;
    if (mode == "gets") {
        count = std::atol(argv[3]);
    } else if (mode == "download") {
        client.setLocalFile(argv[3]);
    } else {
        std::fprintf(stderr, "http_bench: unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::int64_t all = 0;
    auto start = std::chrono::steady_clock::now();
    try {
        for (long i = 0; i < count; ++i) {
            client.setAction(httpGet);
            all += bytes;
        }
    } catch (const HttpError& e) {
        std::fprintf(stderr, "http_bench: %s\n", e.what());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%s: %ld requests, %lld body bytes, %.3f s, peak RSS %ld KB\n", mode.c_str(), count,
                static_cast<long long>(all), seconds, ru.ru_maxrss);
    return 0;
}
