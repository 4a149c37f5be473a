// indexnow: the site's IndexNow key, its key file, and sending addresses to
// IndexNow engines without a submission run.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "indexnow/history.h"
#include "indexnow/http_exchange.h"
#include "indexnow/run_state.h"
#include "pump/event_pump.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex::cli {
namespace {

// Manages the site's IndexNow key, checks that the site serves its key file, and sends addresses
// to IndexNow engines without a full submission run. runIndexNow hands the remaining arguments to
// runKey, runCheck or runSend. runKey works through the Site Data tab's buttons and the scripted
// UI's queued answers. runCheck and runSend wrap the form's HTTP client in a TimedHttp, so the
// Options tab's timeout applies, and build an IndexNowSender over the form's IndexNow history.
// runSend resolves every engine first, prepares the site once, then sends the prepared addresses
// to each engine in turn.
const char* const kUsage =
    "usage: halvex-cli indexnow key [--new] [--save-file DIR] | indexnow check | indexnow submit [--url URL]... "
    "[--sitemap URL|FILE] [--changed-only] [--engine NAME]... [--partial]";

// The HTTP client of the run (HTTP1) under the time-out of the Options tab.
struct TimedHttp {
    explicit TimedHttp(MainForm& m) : form(m) {
        // 60 seconds is used when the Options tab's timeout text does not parse as a number.
        int seconds = 60;
        try {
            seconds = strToInt(m.options.timeoutcb.text());
        } catch (const AppError&) {
        }
        timer.setInterval(seconds * 1000);
        // On expiry the timer stops itself, records the timeout and sets the client idle, which
        // ends the request.
        timer.onTimer = [this] {
            timer.setEnabled(false);
            timedOut = true;
            form.HTTP1.setAction(httpIdle);
        };
    }
    MainForm& form;
    Timer timer;
    bool timedOut = false;
    // Declared after form and timer, so it is built after them, because its callback uses timer
    // and timedOut. The timer runs only while a request is running, and each new request clears
    // timedOut.
    IndexNowHttp http{form.HTTP1, [this](bool running) {
                          if (running) timedOut = false;
                          timer.setEnabled(running);
                      }};
};

IndexNowSite currentSite(MainForm& m) {
    IndexNowSite s;
    // Takes the address, key and sitemap as the Site Data tab holds them now.
    s.address = m.site.url.text();
    s.key = m.site.indexnowkey.text();
    s.sitemap = m.site.sitemap.text();
    return s;
}

// "Key file not found at URL (404 Not Found)".
std::string failureText(const PreparedSite& p) { return p.reason.empty() ? p.failure : p.failure + " (" + p.reason + ")"; }

int runKey(Context& ctx, const std::vector<std::string>& args) {
    bool makeNew = false;
    std::string dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --save-file needs a following argument; anything else is a usage error.
        if (args[i] == "--new") makeNew = true;
        else if (args[i] == "--save-file" && i + 1 < args.size()) dir = args[++i];
        else return usageError(ctx, kUsage);
    }
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    const std::size_t before = ui.messages.size();
    if (makeNew) {
        // The queued Yes answers the confirmation shown when a key already exists. Clearing the
        // queue afterwards keeps an unused answer from reaching a later prompt.
        ui.messageAnswers.push_back(ModalResult::Yes);  // replacing a key that is there
        m.site.newkeybtn.click();
        ui.messageAnswers.clear();
    }
    // This is checked after --new, so it fails only when there is still no key.
    if (m.site.indexnowkey.text().empty()) {
        *ctx.err << "halvex: the current site has no IndexNow key (make one with --new)" << std::endl;
        return kExitFailed;
    }
    if (!dir.empty()) {
        // The scripted file dialog answers DIR/KEY.txt, so key abc with DIR /tmp gives
        // /tmp/abc.txt.
        ui.fileAnswers.push_back(dir + "/" + m.site.indexnowkey.text() + ".txt");
        const std::size_t n = ui.messages.size();
        m.site.savekeybtn.click();
        ui.fileAnswers.clear();
        // Only the first message after the Save Key click counts, so messages from --new before it
        // do not affect this test.
        const bool saved = ui.messages.size() > n && ui.messages[n].rfind("The key file has been saved", 0) == 0;
        if (!saved) return kExitFailed;
    } else if (ui.messages.size() != before) {
        return kExitFailed;
    }
    *ctx.out << m.site.indexnowkey.text() << "\n";
    return kExitOk;
}

int runCheck(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return usageError(ctx, kUsage);
    MainForm& m = *ctx.form;
    TimedHttp timed(m);
    IndexNowSender sender(timed.http, m.indexNowHistory());
    const PreparedSite p = sender.checkKey(currentSite(m));
    // Ready means the fetched key file matched. Stopped means the timer ended the fetch.
    if (p.state == PreparedSite::State::Ready) {
        *ctx.out << "The key file matches the key\n";
        return kExitOk;
    }
    *ctx.err << "halvex: " << (p.state == PreparedSite::State::Stopped ? std::string("the key file check timed out")
                                                                        : failureText(p))
             << std::endl;
    return kExitFailed;
}

int runSend(Context& ctx, const std::vector<std::string>& args) {
    std::vector<std::string> urls, engines;
    std::string sitemap;
    bool haveSitemap = false, changedOnly = false, partial = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool more = i + 1 < args.size();
        // Valued options need a following argument, otherwise the command answers with a usage
        // error.
        if (args[i] == "--url" && more) urls.push_back(args[++i]);
        else if (args[i] == "--sitemap" && more) {
            sitemap = args[++i];
            haveSitemap = true;
        } else if (args[i] == "--engine" && more) engines.push_back(args[++i]);
        else if (args[i] == "--changed-only") changedOnly = true;
        else if (args[i] == "--partial") partial = true;
        else return usageError(ctx, kUsage);
    }
    if (!urls.empty() && haveSitemap) return usageError(ctx, "--url and --sitemap do not go together");
    MainForm& m = *ctx.form;
    // With no --engine given, only the default IndexNow engine is used.
    if (engines.empty()) engines.push_back(kIndexNowProtocol);
    std::vector<IndexNowEngine> targets;
    for (const std::string& name : engines) {
        // Every engine's data file is checked before any network traffic, so one bad name stops
        // the whole command.
        auto e = readIndexNowEngine(m.BaseDir(), name);
        if (!e) {
            *ctx.err << "halvex: " << name << " is no IndexNow engine (its data file " << m.path("data/" + name + ".hvx")
                     << " is missing or does not say PROTOCOL=IndexNow)" << std::endl;
            return kExitFailed;
        }
        targets.push_back(*e);
    }

    IndexNowSite site = currentSite(m);
    // --sitemap replaces the tab's sitemap. With no URLs and no sitemap, the sender falls back to
    // what the site data holds.
    if (haveSitemap) site.sitemap = sitemap;
    site.urls = urls;
    // The ticked "only new and changed" box also turns changed-only on.
    changedOnly = changedOnly || m.site.changedonly.checked();

    TimedHttp timed(m);
    IndexNowSender sender(timed.http, m.indexNowHistory());
    // Called when a sitemap read stops early. The return value decides whether the addresses read
    // so far are sent.
    sender.confirmPartial = [&](const SitemapResult& r) {
        *ctx.err << "halvex: the sitemap could not be read to its end: " << r.error << "\n"
                 << "halvex: " << countText(r.urls.size()) << " addresses were read before that"
                 << (r.urls.empty() ? std::string() : ", the last one " + r.urls.back().loc) << std::endl;
        if (!partial) *ctx.err << "halvex: nothing is sent (--partial sends what was read)" << std::endl;
        return partial;
    };
    std::string engineName;
    sender.onBatch = [&](const BatchOutcome& b) {
        std::string code = std::to_string(b.status);
        // Status 0 means there was no answer, so the code is taken from the text before its first
        // colon: "42: refused" prints 42.
        if (b.status == 0) code = b.text.substr(0, b.text.find(':'));
        *ctx.out << engineName << "\t" << code << "\t" << b.urls << std::endl;
    };
    // Checked before prepare, so no request is made for a site without an address.
    if (site.address.empty()) {
        *ctx.err << "halvex: the current site has no web page address" << std::endl;
        return kExitFailed;
    }
    // prepare checks the key file and gathers the addresses once for all engines.
    const PreparedSite p = sender.prepare(site);
    // The summary is printed only when the addresses came from a sitemap or from --url.
    if (p.fromSitemap || !site.urls.empty()) {
        *ctx.err << "halvex: " << countText(p.urls.size()) << " addresses of " << p.host;
        if (p.sitemap.foreign) *ctx.err << "; " << countText(p.sitemap.foreign) << " of other hosts left out";
        if (p.sitemap.invalid) *ctx.err << "; " << countText(p.sitemap.invalid) << " no web addresses";
        if (p.sitemap.foreignSitemaps) *ctx.err << "; " << countText(p.sitemap.foreignSitemaps) << " sitemaps of other hosts not read";
        if (p.sitemap.nestedIndexes) *ctx.err << "; " << countText(p.sitemap.nestedIndexes) << " indexes inside the index not read";
        *ctx.err << std::endl;
    }
    // When preparation failed, every engine is reported with the same reason and nothing is sent.
    if (p.state != PreparedSite::State::Ready) {
        const std::string why = p.state == PreparedSite::State::Stopped ? "timed out" : failureText(p);
        for (const IndexNowEngine& e : targets) *ctx.err << "halvex: " << e.name << ": " << why << std::endl;
        return kExitFailed;
    }
    // rc stays kExitOk only if every engine ends Accepted.
    int rc = kExitOk;
    for (const IndexNowEngine& e : targets) {
        // engineName is set before each send so that onBatch prints the right engine.
        engineName = e.name;
        const EngineOutcome o = sender.send(p, e, changedOnly);
        if (o.unchanged > 0)
            *ctx.err << "halvex: " << e.name << ": " << countText(o.unchanged) << " addresses unchanged since accepted, not sent"
                     << std::endl;
        if (o.state == EngineOutcome::State::Accepted) {
            // Accepted with no batches means every address was left out as unchanged, or there was
            // none.
            if (o.batches.empty()) *ctx.err << "halvex: " << e.name << ": nothing new to send" << std::endl;
            continue;
        }
        rc = kExitFailed;
        if (o.state == EngineOutcome::State::Stopped) *ctx.err << "halvex: " << e.name << ": timed out" << std::endl;
        else *ctx.err << "halvex: " << e.name << ": " << runOutcome(e.name, p, &o).logText << std::endl;
    }
    // A problem the history met while recording is reported once, after all engines.
    if (const std::string problem = m.indexNowHistory().takeProblem(); !problem.empty())
        *ctx.err << "halvex: " << problem << std::endl;
    return rc;
}

int runIndexNow(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return usageError(ctx, kUsage);
    // rest drops the subcommand word, so each handler sees only its own options.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "key") return runKey(ctx, rest);
    if (args[0] == "check") return runCheck(ctx, rest);
    if (args[0] == "submit") return runSend(ctx, rest);
    return usageError(ctx, kUsage);
}

CommandRegistration reg(
    {"indexnow", "indexnow key|check|submit ...   the site's IndexNow key, its key file, sending to IndexNow",
     "Usage: halvex-cli indexnow key [--new] [--save-file DIR]\n"
     "       halvex-cli indexnow check\n"
     "       halvex-cli indexnow submit [--url URL]... [--sitemap URL|FILE] [--changed-only]\n"
     "                                  [--engine NAME]... [--partial]\n"
     "\n"
     "IndexNow tells search engines of new and changed pages. The site (the Site Data\n"
     "tab as the last session left it, see halvex-cli site and profile load) needs a\n"
     "key, and must serve it as the file KEY.txt at its root, https://HOST/KEY.txt.\n"
     "\n"
     "key       prints the current site's key.\n"
     "  --new             makes a new one first (\"New Key\"), kept for the next start;\n"
     "                    halvex-cli profile save NAME stores it with a profile\n"
     "  --save-file DIR   writes KEY.txt, holding only the key, into DIR (\"Save Key\n"
     "                    File...\"), for you to put at the root of the site\n"
     "check     fetches https://HOST/KEY.txt and compares it with the key: exit status\n"
     "          0 when it matches; otherwise \"Key file not found at URL\" or \"Key file\n"
     "          does not match the key\" with the reason\n"
     "submit    checks the key file, then sends the addresses to IndexNow engines, at\n"
     "          most 10000 in one request, and prints one line per request: the\n"
     "          engine, the answer's code (200 and 202 are accepted; for no answer, the\n"
     "          client's error code) and the number of addresses, separated by tabs.\n"
     "  --url URL         send this address (repeatable); only addresses of the site's\n"
     "                    own host are sent\n"
     "  --sitemap URL|FILE\n"
     "                    send every address of the site's host in this sitemap, sitemap\n"
     "                    index or .xml.gz; without --url or --sitemap: the Site Data\n"
     "                    tab's sitemap, or else the web page address alone\n"
     "  --changed-only    leave out addresses the engine accepted before with the same\n"
     "                    lastmod (also when \"Only new and changed\" is ticked), as the\n"
     "                    history (history.db in the base directory) has it recorded\n"
     "  --engine NAME     the IndexNow engine to send to (repeatable; default IndexNow,\n"
     "                    which shares the addresses with all the others)\n"
     "  --partial         when a sitemap cannot be read to its end, send the addresses\n"
     "                    read before the fault (without it nothing is sent)\n"
     "Exit status 0 when every request was accepted.\n",
     true, runIndexNow});

}  // namespace
}  // namespace halvex::cli
