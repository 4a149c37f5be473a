// rank: a rank check from the command line, through the Ranking tab.
#include <map>
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"

namespace halvex::cli {
namespace {

const char* const kUsage =
    "usage: halvex-cli rank --site SITE --phrase TEXT [--depth N] [--engines LIST] [--text-report FILE] "
    "[--html-report FILE] [--email-report ADDRESS]";

int runRank(Context& ctx, const std::vector<std::string>& args) {
    std::string site, phrase, depth, engines, textReport, htmlReport, emailReport;
    bool haveSite = false, havePhrase = false, haveDepth = false, haveEngines = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto value = [&](std::string& into, bool* given = nullptr) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            if (given) *given = true;
            return true;
        };
        if (args[i] == "--site" && value(site, &haveSite)) {
        } else if (args[i] == "--phrase" && value(phrase, &havePhrase)) {
        } else if (args[i] == "--depth" && value(depth, &haveDepth)) {
        } else if (args[i] == "--engines" && value(engines, &haveEngines)) {
        } else if (args[i] == "--text-report" && value(textReport)) {
        } else if (args[i] == "--html-report" && value(htmlReport)) {
        } else if (args[i] == "--email-report" && value(emailReport) && !emailReport.empty()) {
        } else {
            return usageError(ctx, kUsage);
        }
    }
    if (!haveSite || !havePhrase) return usageError(ctx, kUsage);

    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    RankingTab& t = m.ranking;
    if (haveEngines) {
        bool ticked[kRankEngines] = {};
        std::size_t start = 0;
        for (;;) {
            std::size_t comma = engines.find(',', start);
            std::string key = engines.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            int e = rankEngineByKey(key);
            if (e < 0) return usageError(ctx, "unknown engine '" + key + "' (give is, yh, av, aol, ly, ex, hb or wc)");
            ticked[e] = true;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        for (int i = 0; i < kRankEngines; ++i) t.check(i).setChecked(ticked[i]);
    }
    t.sitetorankedit.setText(site);
    t.keyphraseedit.setText(phrase);
    if (haveDepth) t.depthedit.setText(depth);

    // Progress: the engines' status lines as they change.
    std::map<int, int> listeners;
    for (int i = 0; i < kRankEngines; ++i) {
        CheckBox& cb = t.check(i);
        listeners[i] = cb.subscribe([&ctx, &cb, last = cb.caption()]() mutable {
            if (cb.caption() == last) return;
            last = cb.caption();
            *ctx.err << last << std::endl;
        });
    }
    t.rankbtn.click();
    for (auto [i, id] : listeners) t.check(i).unsubscribe(id);
    if (!m.rankcheck.completed()) return kExitFailed;

    for (int i = 0; i < kRankEngines; ++i)
        if (t.check(i).checked()) *ctx.out << t.check(i).caption() << "\t" << t.panel(i).value() << "\n";
    ctx.out->flush();

    int rc = kExitOk;
    auto report = [&](Button& button, const std::string& file) {
        if (file.empty()) return;
        const std::size_t n = ui.messages.size();
        ui.fileAnswers.push_back(file);
        button.click();
        ui.fileAnswers.clear();
        bool saved = ui.messages.size() > n && ui.messages[n].find("report has been saved") != std::string::npos;
        if (!saved) rc = kExitFailed;
    };
    report(t.ranktextbtn, textReport);
    report(t.rankhtmlbtn, htmlReport);
    if (!emailReport.empty() && !mailReport(ctx, t.rankemailbtn, emailReport)) rc = kExitFailed;
    return rc;
}

CommandRegistration reg({"rank",
                         "rank --site SITE --phrase TEXT [--depth N] [--engines LIST] [--text-report FILE] "
                         "[--html-report FILE] [--email-report ADDRESS]",
                         "Usage: halvex-cli rank --site SITE --phrase TEXT [--depth N] [--engines LIST]\n"
                         "                       [--text-report FILE] [--html-report FILE]\n"
                         "                       [--email-report ADDRESS]\n"
                         "\n"
                         "Checks where SITE is listed in the result pages of the search engines for the\n"
                         "phrase TEXT, as \"Rank Site\" on the Ranking tab does.\n"
                         "  --site SITE         the site to look for (without http://); any address that\n"
                         "                      contains it counts, letters in any case\n"
                         "  --phrase TEXT       the search phrase; blanks are sent as \"+\"\n"
                         "  --depth N           look no deeper than N results (default 50; not a number:\n"
                         "                      100; above 500: 500)\n"
                         "  --engines LIST      a comma-separated subset of is,yh,av,aol,ly,ex,hb,wc\n"
                         "                      (InfoSeek, Yahoo, Alta Vista, AOL NetFind, Lycos, Excite,\n"
                         "                      HotBot, WebCrawler); default: all eight\n"
                         "  --text-report FILE  afterwards, save the text ranking report to FILE\n"
                         "  --html-report FILE  afterwards, save the HTML ranking report to FILE\n"
                         "  --email-report ADDRESS\n"
                         "                      afterwards, mail the ranking report to ADDRESS (\"EMAIL\n"
                         "                      Report\", then \"Send\"); its status texts go to standard\n"
                         "                      error; exit status 1 when it was not sent\n"
                         "\n"
                         "The engines' status lines go to standard error as they change. Afterwards\n"
                         "standard output has one line per engine checked, in the order above: its\n"
                         "status line, a tab, and its position (0: not found). The search hosts are\n"
                         "those of data/hosts.hvx, section [Rank] (an entry written https://HOST[:PORT]\n"
                         "is searched over https, verified against the CAFile setting); each page's\n"
                         "time-out is the stored HTTPTimeOut setting. Exit status 0 when the check ran\n"
                         "to its end (and the reports asked for were saved and sent).\n",
                         true, runRank});

}  // namespace
}  // namespace halvex::cli
