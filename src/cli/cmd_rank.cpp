// rank: a rank check from the command line, through the Ranking tab.
#include <functional>
#include <utility>
#include <vector>
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "util/text.h"

namespace halvex::cli {
namespace {

const char* const kUsage =
    "usage: halvex-cli rank --site SITE --phrase TEXT [--depth N] [--engines LIST] [--text-report FILE] "
    "[--html-report FILE] [--email-report ADDRESS] [--alert ADDRESS [--alert-threshold N]]";

// Checks the options, applies the alert overrides for this run, ticks the engines and fills the
// Ranking tab. It then clicks "Rank Site" while status controls are watched, prints each checked
// engine's position, and finally saves or mails the reports asked for. Failures after the check
// are gathered in rc rather than stopping the remaining steps.
int runRank(Context& ctx, const std::vector<std::string>& args) {
    std::string site, phrase, depth, engines, textReport, htmlReport, emailReport, alert, threshold;
    // The have flags tell a given empty value from an absent option. "--depth ''" still writes an
    // empty depth, while no --depth keeps the tab's value.
    bool haveSite = false, havePhrase = false, haveDepth = false, haveEngines = false, haveAlert = false,
         haveThreshold = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The lambda is made anew on each pass and holds i by reference, so ++i skips over the
        // consumed value. It returns false when the option has no value.
        auto value = [&](std::string& into, bool* given = nullptr) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            if (given) *given = true;
            return true;
        };
        // Each branch does its work in the condition and has an empty body. Giving an option twice
        // keeps the last value.
        if (args[i] == "--site" && value(site, &haveSite)) {
        } else if (args[i] == "--phrase" && value(phrase, &havePhrase)) {
        } else if (args[i] == "--depth" && value(depth, &haveDepth)) {
        } else if (args[i] == "--engines" && value(engines, &haveEngines)) {
        } else if (args[i] == "--text-report" && value(textReport)) {
        } else if (args[i] == "--html-report" && value(htmlReport)) {
        } else if (args[i] == "--email-report" && value(emailReport) && !emailReport.empty()) {
        } else if (args[i] == "--alert" && value(alert, &haveAlert)) {
        } else if (args[i] == "--alert-threshold" && value(threshold, &haveThreshold)) {
        } else {
            // Reached for an unknown option, an option with no value, or an empty --email-report
            // address.
            return usageError(ctx, kUsage);
        }
    }
    if (!haveSite || !havePhrase) return usageError(ctx, kUsage);
    long long places = 0;
    // "5" passes; "-1", "1000" and "x" are refused. 0 is allowed and, by the message, means no
    // alert.
    if (haveThreshold && (!parseInteger(threshold, places) || places < 0 || places > 999))
        return usageError(ctx, "--alert-threshold takes a number of places from 0 (no alert) to 999, not '" + threshold + "'");
    // Refuses "--alert ''" so that an empty address cannot override the stored one.
    if (haveAlert && alert.empty()) return usageError(ctx, "--alert needs an address");

    MainForm& m = *ctx.form;
    // The alert of this check only: the stored settings stay as they are.
    if (haveAlert) m.alertAddressGiven = alert;
    // The cast cannot overflow, because the value was checked to be in 0..999.
    if (haveThreshold) m.alertThresholdGiven = static_cast<int>(places);
    ScriptedUi& ui = *ctx.ui;
    RankingTab& t = m.ranking;
    if (haveEngines) {
        // The list is checked before anything is ticked, so a bad name returns with the ticks
        // unchanged. Its problem text becomes the usage message.
        if (std::string problem = m.rankEngineListProblem(engines); !problem.empty()) return usageError(ctx, problem);
        m.tickRankEngines(engines);
    }
    t.sitetorankedit.setText(site);
    t.keyphraseedit.setText(phrase);
    if (haveDepth) t.depthedit.setText(depth);

    // Progress: the engines' status lines as they change, and what the
    // check says of the engines' keys.
    std::vector<std::pair<Control*, int>> listeners;
    // Subscribes to a control and stores the control and subscription id for later removal. The
    // handler prints to standard error only when the text differs from the last one seen and is
    // not empty, so repeated notifications with the same caption print once.
    auto watch = [&](Control& c, std::function<std::string()> text) {
        // The init-capture reads the current text at subscription time, so a caption already
        // showing is not printed; mutable lets the handler update last.
        listeners.emplace_back(&c, c.subscribe([&ctx, text, last = text()]() mutable {
            std::string now = text();
            if (now == last) return;
            last = now;
            if (!now.empty()) *ctx.err << now << std::endl;
        }));
    };
    // The check boxes' captions serve as the engines' status lines.
    for (int i = 0; i < kRankEngines; ++i) watch(t.check(i), [&cb = t.check(i)] { return cb.caption(); });
    for (auto& row : t.more) watch(row->check, [&cb = row->check] { return cb.caption(); });
    watch(t.morestatus, [&l = t.morestatus] { return l.caption(); });
    t.rankbtn.click();
    // Removed right after the check, so the report buttons clicked later print no status lines
    // through these handlers.
    for (auto [c, id] : listeners) c->unsubscribe(id);
    // A check that did not complete exits with status 1 before anything is printed and before any
    // report.
    if (!m.rankcheck.completed()) return kExitFailed;

    // Only ticked engines are listed, as caption, tab and panel value, e.g. "Yahoo\t12".
    for (int i = 0; i < kRankEngines; ++i)
        if (t.check(i).checked()) *ctx.out << t.check(i).caption() << "\t" << t.panel(i).value() << "\n";
    // Then the engines of data/rank, by name.
    for (const auto& row : t.more)
        if (row->check.checked()) *ctx.out << row->engine << "\t" << row->panel.value() << "\n";
    // Flushed so the result lines are out before the alert note and report steps that follow.
    ctx.out->flush();

    int rc = kExitOk;
    // Reports an alert that was due and not failed, naming the --alert address or else the stored
    // one. For example, one change prints "(1 change)" and three print "(3 changes)".
    if (m.lastAlert.due && !m.lastAlert.failed)
        *ctx.err << "halvex: rank alert sent to " << (haveAlert ? alert : m.options.alertaddr.text()) << " ("
                 << m.lastAlert.changes.size() << (m.lastAlert.changes.size() == 1 ? " change)" : " changes)")
                 << std::endl;
    // A failed alert sets exit status 1, but the reports below are still attempted.
    if (m.lastAlert.failed) rc = kExitFailed;
    // Skips an empty file name. Otherwise it answers the save dialog with the file and clicks the
    // button. The report counts as saved only if the first message added by the click contains
    // "report has been saved".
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
    // Mailing is tried only when an address was given; a false result from mailReport sets exit
    // status 1.
    if (!emailReport.empty() && !mailReport(ctx, t.rankemailbtn, emailReport)) rc = kExitFailed;
    return rc;
}

CommandRegistration reg({"rank",
                         "rank --site SITE --phrase TEXT [--depth N] [--engines LIST] [--text-report FILE] "
                         "[--html-report FILE] [--email-report ADDRESS] [--alert ADDRESS [--alert-threshold N]]",
                         "Usage: halvex-cli rank --site SITE --phrase TEXT [--depth N] [--engines LIST]\n"
                         "                       [--text-report FILE] [--html-report FILE]\n"
                         "                       [--email-report ADDRESS]\n"
                         "                       [--alert ADDRESS [--alert-threshold N]]\n"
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
                         "                      HotBot, WebCrawler) and the engines of data/rank, named\n"
                         "                      by file name without .hvx (see rank-engines); default:\n"
                         "                      the eight\n"
                         "  --text-report FILE  afterwards, save the text ranking report to FILE\n"
                         "  --html-report FILE  afterwards, save the HTML ranking report to FILE\n"
                         "  --email-report ADDRESS\n"
                         "                      afterwards, mail the ranking report to ADDRESS (\"EMAIL\n"
                         "                      Report\", then \"Send\"); its status texts go to standard\n"
                         "                      error; exit status 1 when it was not sent\n"
                         "  --alert ADDRESS     afterwards, mail ADDRESS the engines whose position moved\n"
                         "                      since their previous check, were newly found or lost, or\n"
                         "                      turned to blocked (through the SMTP server and sender of\n"
                         "                      the Options tab)\n"
                         "  --alert-threshold N the places a position must move by to count (default:\n"
                         "                      the stored AlertPlaces setting, 5; 0: no alert)\n"
                         "\n"
                         "The engines' status lines go to standard error as they change. Afterwards\n"
                         "standard output has one line per engine checked, in the order above: its\n"
                         "status line, a tab, and its position (0: not found); then one line per\n"
                         "engine of data/rank: its name, a tab and its position. The search hosts are\n"
                         "those of data/hosts.hvx, section [Rank] (an entry written https://HOST[:PORT]\n"
                         "is searched over https, verified against the CAFile setting); each page's\n"
                         "time-out is the stored HTTPTimeOut setting. Each check is recorded in the\n"
                         "history (see halvex-cli history). Without --alert the alert settings of the\n"
                         "Options tab apply (AlertAddress, none unless stored). Exit status 0 when the\n"
                         "check ran to its end, the reports asked for were saved and sent, and an\n"
                         "alert that was due was sent.\n",
                         true, runRank});

}  // namespace
}  // namespace halvex::cli
