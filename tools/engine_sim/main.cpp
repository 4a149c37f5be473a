// halvex-engine-sim: search engines of the old kind, on 127.0.0.1, for trying
// Halvex without a network.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "engine_sim/engine_simulator.h"
#include "engine_sim/result_pages.h"
#include "engine_sim/tls_front.h"

using halvex::sim::EngineSimulator;

namespace {

// The text that --help prints. It describes each path's behaviour, the IndexNow answers and the
// exit statuses that main keeps: 0 after a signal, 1 when a port, file or certificate fails, and 2
// for a usage error.
const char kUsage[] =
    "Usage: halvex-engine-sim [--port N] [--log FILE] [--port-file FILE] [--verbose]\n"
    "                         [--place ENGINE:POSITION:ADDRESS]... [--no-results ENGINE]...\n"
    "                         [--api-key KEY]\n"
    "       halvex-engine-sim ... --tls-cert FILE --tls-key FILE [--tls-port N]\n"
    "       halvex-engine-sim ... [--site-root DIR] [--indexnow-ca FILE] [--indexnow-limit N]\n"
    "       halvex-engine-sim --unused-port\n"
    "\n"
    "Answers HTTP/1.0 requests on 127.0.0.1 the way search engines' submission\n"
    "scripts did, so that Halvex can be tried offline. Serves until SIGINT or\n"
    "SIGTERM. The first path segment chooses the answer:\n"
    "\n"
    "  /ok/...         200 OK with a thank-you page\n"
    "  /found/...      302 Found\n"
    "  /moved/...      302 Moved Temporarily\n"
    "  /docfound/...   302 Document Found\n"
    "  /notfound/...   404 Not Found\n"
    "  /error/...      500 Internal Server Error\n"
    "  /slow/MS/...    200 OK after MS milliseconds (at most 600000)\n"
    "  /hang/...       reads the request, never answers, never closes\n"
    "  /garbage/...    a few hundred bytes of binary junk, no status line\n"
    "  /reset/...      closes the connection with a TCP reset\n"
    "  /empty/...      closes the connection without a word\n"
    "  /unauthorized/... 401 Unauthorized\n"
    "  /toomany/...    429 Too Many Requests\n"
    "  anything else   404 Not Found\n"
    "\n"
    "Result pages of eight search engines (ENGINE: is InfoSeek, yh Yahoo, av Alta\n"
    "Vista, aol AOL NetFind, ly Lycos, ex Excite, hb HotBot, wc WebCrawler), paged\n"
    "as each engine paged them: /Titles, /search, /cgi-bin/query, /search.gw,\n"
    "/cgi-bin/pursuit, /TOKEN/hResult.html, /cgi-bin/WebQuery. Each engine lists\n"
    "600 made-up addresses for any phrase; Yahoo without results redirects to\n"
    "Alta Vista (302 Found).\n"
    "\n"
    "IndexNow: a POST to /indexnow is answered as the IndexNow endpoints answer:\n"
    "400 for a body that is no batch (JSON with host, key and urlList), 422 for a\n"
    "key not of the key's form or an address of another host, 429 beyond the rate\n"
    "limit (with Retry-After), 403 when the key file (keyLocation, or\n"
    "https://HOST/KEY.txt) cannot be fetched from HOST or does not hold the key,\n"
    "202 otherwise. Key files are fetched only from this machine, so a site is\n"
    "best served by the simulator itself, over https:// (see --tls-cert).\n"

    "Two engines of today's kind for the rank engines of data files (ENGINE html\n"
    "and json): /html/search?q=...&n=SIZE with first=N (1-based), skip=N (0-based)\n"
    "or p=PAGE, entries \"<li class=\"result\"><a href=...\"; and a JSON API,\n"
    "/api/v1/web/search?q=...&count=SIZE with offset=PAGE, skip=N or first=N,\n"
    "answering {\"web\":{\"results\":[{\"url\":...}]}} only with the header\n"
    "X-Subscription-Token: KEY (else 401 Unauthorized).\n"
    "\n"
    "Absolute targets (http://host:port/path, as sent through a proxy) work too.\n"
    "A refused connection needs no server: use a port nothing listens on.\n"
    "\n"
    "Options:\n"
    "  --port N          listen on port N (default: any free port)\n"
    "  --log FILE        append one line per request to FILE: time, behaviour,\n"
    "                    method, target and body, tab-separated; tabs, line ends,\n"
    "                    backslashes and control bytes escaped as \\t \\r \\n \\\\ \\xHH\n"
    "  --port-file FILE  write the port number into FILE once listening\n"
    "  --verbose, -v     print the request lines on standard output as well\n"
    "  --unused-port     print a port on which nothing listens, and exit\n"
    "  --place ENGINE:POSITION:ADDRESS\n"
    "                    list ADDRESS at POSITION (1 to 600) of ENGINE's results\n"
    "  --no-results ENGINE\n"
    "                    ENGINE finds nothing\n"
    "  --api-key KEY     the json engine's key (default halvex-demo-key)\n"
    "  --tls-cert FILE   also listen for https:// with this certificate chain (PEM;\n"
    "                    scripts/make-test-ca.sh makes one, valid.pem, and the\n"
    "                    ca.pem that Halvex is to be given as its CA File)\n"
    "  --tls-key FILE    the certificate's key\n"
    "  --tls-port N      the https:// port (default: any free port)\n"
    "  --tls-port-file FILE  write the https:// port number into FILE\n"
    "  --site-root DIR   serve the files of DIR as /NAME to GET (key files, sitemaps)\n"
    "  --indexnow-ca FILE  the CA file (PEM) the IndexNow endpoint checks the key\n"
    "                    files' https:// servers against (default: the system's)\n"
    "  --indexnow-limit N  accept at most N IndexNow batches a minute (default: no limit)\n"
    "  --help, -h        this text\n"
    "\n"
    "Exit status: 0 after a signal, 1 when a port cannot be opened (or the\n"
    "certificate or key cannot be used), 2 usage error.\n";

// Reports a usage error on standard error and returns 2, the usage exit status, so that callers
// can write return usage(...).
int usage(const std::string& msg) {
    std::cerr << "halvex-engine-sim: " << msg << "\n" << "Run 'halvex-engine-sim --help' for usage.\n";
    return 2;
}

// Local time as "YYYY-MM-DD HH:MM:SS" for the log's first column. localtime_r fills a caller-owned
// struct, so it can be called from more than one thread, unlike localtime.
std::string now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

// Written beside the target and renamed, so a reader never sees half a number.
bool writePortFile(const std::string& path, std::uint16_t port) {
    // The temporary name is the target plus ".tmp", so it sits in the same directory and rename
    // can replace the target in one step.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << port << "\n";
        if (!f.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    long port = 0;
    std::string logPath, portFile;
    std::string tlsCert, tlsKey, tlsPortFile;
    long tlsPort = 0;
    std::string siteRoot, indexNowCa;
    long indexNowLimit = 0;
    bool verbose = false;
    // Only engines touched by --place or --no-results get an entry here, and only those lists are
    // passed to setResults.
    std::map<std::string, std::vector<std::string>> results;
    std::string apiKey;
    auto engineKnown = [](const std::string& e) { return halvex::sim::isResultEngine(e); };
    // Finds an engine's list, creating it from the 600 default addresses on first use, so --place
    // edits a full list and --no-results clears one.
    auto resultsOf = [&](const std::string& e) -> std::vector<std::string>& {
        auto it = results.find(e);
        if (it == results.end()) it = results.emplace(e, halvex::sim::defaultResults(e)).first;
        return it->second;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument and moves i past it, giving nullptr when the option is the
        // last argument.
        auto value = [&](const char*) -> const char* {
            return i + 1 < argc ? argv[++i] : nullptr;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--unused-port") {
            std::cout << EngineSimulator::unusedPort() << "\n";
            return 0;
        } else if (a == "--verbose" || a == "-v") {
            verbose = true;
        } else if (a == "--port") {
            const char* v = value("--port");
            char* end = nullptr;
            // strtol stops at the first non-digit, so a non-zero *end rejects trailing junk. "80x"
            // fails, as do "" and "-1", while 0 is allowed and asks for any free port.
            if (!v || !*v || (port = std::strtol(v, &end, 10), *end) || port < 0 || port > 65535)
                return usage("--port needs a number from 0 to 65535");
        } else if (a == "--tls-cert" || a == "--tls-key" || a == "--tls-port-file") {
            const char* v = value(a.c_str());
            if (!v) return usage(a + " needs a file");
            (a == "--tls-cert" ? tlsCert : a == "--tls-key" ? tlsKey : tlsPortFile) = v;
        } else if (a == "--tls-port") {
            const char* v = value("--tls-port");
            char* end = nullptr;
            if (!v || !*v || (tlsPort = std::strtol(v, &end, 10), *end) || tlsPort < 0 || tlsPort > 65535)
                return usage("--tls-port needs a number from 0 to 65535");
        } else if (a == "--site-root" || a == "--indexnow-ca") {
            const char* v = value(a.c_str());
            if (!v) return usage(a + (a == "--site-root" ? " needs a directory" : " needs a file"));
            (a == "--site-root" ? siteRoot : indexNowCa) = v;
        } else if (a == "--indexnow-limit") {
            const char* v = value("--indexnow-limit");
            char* end = nullptr;
            if (!v || !*v || (indexNowLimit = std::strtol(v, &end, 10), *end) || indexNowLimit < 0 || indexNowLimit > 1000000)
                return usage("--indexnow-limit needs a number of batches");
        } else if (a == "--log") {
            const char* v = value("--log");
            if (!v) return usage("--log needs a file");
            logPath = v;
        } else if (a == "--port-file") {
            const char* v = value("--port-file");
            if (!v) return usage("--port-file needs a file");
            portFile = v;
        } else if (a == "--place") {
            const char* v = value("--place");
            std::string spec = v ? v : "";
            std::size_t c1 = spec.find(':'), c2 = c1 == std::string::npos ? c1 : spec.find(':', c1 + 1);
            if (c2 == std::string::npos) return usage("--place needs ENGINE:POSITION:ADDRESS");
            std::string engine = spec.substr(0, c1), pos = spec.substr(c1 + 1, c2 - c1 - 1);
            char* end = nullptr;
            long n = std::strtol(pos.c_str(), &end, 10);
            if (!engineKnown(engine)) return usage("unknown engine '" + engine + "'");
            if (pos.empty() || *end || n < 1 || n > halvex::sim::kDefaultResults)
                return usage("--place needs a position from 1 to " + std::to_string(halvex::sim::kDefaultResults));
            std::vector<std::string>& list = resultsOf(engine);
            // An engine cleared by an earlier --no-results is refilled with the defaults before
            // the position is set, so option order matters. For example, --no-results av --place
            // av:3:X leaves av with 600 results and X third.
            if (list.empty()) list = halvex::sim::defaultResults(engine);
            // n was checked to lie between 1 and kDefaultResults, and the list holds that many
            // entries, so the 0-based index n - 1 is in range.
            list[static_cast<std::size_t>(n - 1)] = spec.substr(c2 + 1);
        } else if (a == "--api-key") {
            const char* v = value("--api-key");
            if (!v || !*v) return usage("--api-key needs a key");
            apiKey = v;
        } else if (a == "--no-results") {
            const char* v = value("--no-results");
            if (!v || !engineKnown(v))
                return usage("--no-results needs an engine (is, yh, av, aol, ly, ex, hb, wc, html, json)");
            // Clearing rather than erasing keeps the entry, so setResults later gives the engine
            // an empty list. A later --place for the same engine refills it with the defaults.
            resultsOf(v).clear();
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }

    std::ofstream log;
    if (!logPath.empty()) {
        // Append mode lets successive runs add to one log, and binary mode writes line ends
        // exactly as given.
        log.open(logPath, std::ios::app | std::ios::binary);
        if (!log) {
            std::cerr << "halvex-engine-sim: cannot open " << logPath << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }

    // The signals are taken by sigwait() below, not by a handler; block them
    // before the server thread starts so that it inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    EngineSimulator sim;
    // The lists are moved into the simulator, and results is not read again.
    for (auto& [engine, list] : results) sim.setResults(engine, std::move(list));
    if (!siteRoot.empty()) sim.indexNow().setSiteRoot(siteRoot);
    if (!indexNowCa.empty()) sim.indexNow().setCaFile(indexNowCa);
    // Always set, since 0, the default, means no limit.
    sim.indexNow().setRateLimit(static_cast<int>(indexNowLimit));
    if (!apiKey.empty()) sim.setApiKey(apiKey);
    std::mutex outMutex;
    // Called for each recorded request. The line is built before the lock is taken, then written
    // to the log and, with --verbose, to standard output.
    sim.setObserver([&](const halvex::sim::RecordedRequest& r) {
        std::string line = now() + "\t" + halvex::sim::logLine(r) + "\n";
        // Serialises the writers so that lines from concurrent calls never interleave in the log
        // or on standard output.
        std::lock_guard lock(outMutex);
        if (log.is_open()) log << line << std::flush;
        if (verbose) std::cout << line << std::flush;
    });
    try {
        // When start throws std::system_error, for instance for a port that cannot be bound, the
        // run ends with status 1.
        sim.start(static_cast<std::uint16_t>(port));
    } catch (const std::system_error& e) {
        std::cerr << "halvex-engine-sim: " << e.what() << "\n";
        return 1;
    }
    // The port file is written only after start has returned. With --port 0 it is the way a script
    // learns which port was chosen.
    if (!portFile.empty() && !writePortFile(portFile, sim.port())) {
        std::cerr << "halvex-engine-sim: cannot write " << portFile << "\n";
        return 1;
    }
    halvex::sim::TlsFront tls;
    if (!tlsCert.empty() || !tlsKey.empty()) {
        // Either TLS option alone is a usage error; both must be given.
        if (tlsCert.empty() || tlsKey.empty()) return usage("--tls-cert and --tls-key go together");
        try {
            // The front is given the plain server's port, and a certificate or key it cannot use
            // throws, ending the run with status 1.
            tls.start(sim.port(), tlsCert, tlsKey, static_cast<std::uint16_t>(tlsPort));
        } catch (const std::exception& e) {
            std::cerr << "halvex-engine-sim: " << e.what() << "\n";
            return 1;
        }
        if (!tlsPortFile.empty() && !writePortFile(tlsPortFile, tls.port())) {
            std::cerr << "halvex-engine-sim: cannot write " << tlsPortFile << "\n";
            return 1;
        }
    }
    std::cout << "listening on 127.0.0.1:" << sim.port() << std::endl;
    if (tls.running()) std::cout << "https:// on 127.0.0.1:" << tls.port() << std::endl;

    int sig = 0;
    // sigwait returns 0 once SIGINT or SIGTERM arrives. Any other return is retried, so only a
    // stop signal ends the wait.
    while (sigwait(&stopSignals, &sig) != 0) {
    }
    // The front is stopped before the server whose port it was started with.
    tls.stop();
    sim.stop();
    return 0;
}
