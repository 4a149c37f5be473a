// schedule: daily rank checks as systemd user timers, through the
// "Scheduled Rank Checks" window.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "schedule/rank_schedule.h"
#include "schedule/schedule_form.h"

namespace halvex::cli {
namespace {

// Printed for any malformed schedule command; the verb-specific problems (an unknown name to
// remove, a line break in a value) give their own text.
const char* const kUsage =
    "usage: halvex-cli schedule add NAME --site SITE --phrase TEXT [--depth N] [--engines LIST] --daily HH:MM "
    "[--alert ADDRESS] | schedule list | schedule remove NAME";

// add and remove work through ScheduleForm's controls and buttons, as the window would be used.
// list reads Scheduler directly. Failures are judged by how many messages ui gained after the
// baseline count.
int runSchedule(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    if (args.empty()) return usageError(ctx, kUsage);
    Scheduler scheduler;
    // The lambda lets the form check an engine list by MainForm's rules. It captures m by
    // reference, so it is valid only while this call runs.
    ScheduleForm form(ui, scheduler, halvexCliPath(), ctx.baseDir,
                      [&m](const std::string& list) { return m.rankEngineListProblem(list); });
    // The baseline is taken after the form is built, so only messages raised by the verb itself
    // decide the exit status.
    const std::size_t messages = ui.messages.size();

    if (args[0] == "list" && args.size() == 1) {
        // The current time is passed so Scheduler can work out each nextRun. Fields are
        // tab-separated in this order: name, next run, "daily at" time, site, phrase.
        for (const ScheduledCheck& c : scheduler.list(std::time(nullptr)))
            *ctx.out << c.schedule.name << "\t" << c.nextRun << "\tdaily at " << c.schedule.daily << "\t"
                     << c.schedule.site << "\t" << c.schedule.phrase << "\n";
        return kExitOk;
    }
    if (args[0] == "remove" && args.size() == 2) {
        // Items are matched on the prefix "NAME: ", so "a" does not match "ab: ...". If several
        // items match, the last matching index is kept.
        const auto& items = form.schedulelist.items();
        int index = -1;
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
            if (items[i].rfind(args[1] + ": ", 0) == 0) index = i;
        if (index < 0) {
            ui.showMessage("There is no scheduled check named " + args[1] + ".");
            return kExitFailed;
        }
        form.schedulelist.setItemIndex(index);
        // The queued Yes answers removebtn's confirmation. The check below allows one message
        // beyond the baseline before it calls the removal failed.
        ui.messageAnswers.push_back(ModalResult::Yes);  // "Remove the scheduled check NAME?"
        form.removebtn.click();
        if (ui.messages.size() > messages + 1) return kExitFailed;
        *ctx.out << form.statuslabel.caption() << "\n";
        return kExitOk;
    }
    // Anything other than add with a name ends here, including list or remove with the wrong
    // number of arguments.
    if (args[0] != "add" || args.size() < 2) return usageError(ctx, kUsage);

    form.nameedit.setText(args[1]);
    bool site = false, phrase = false, daily = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        // Each flag selects the box that takes its value. The comma expressions record that each
        // of the three required flags was seen. An unknown flag gives nullptr.
        Edit* into = args[i] == "--site"      ? (site = true, &form.siteedit)
                     : args[i] == "--phrase"  ? (phrase = true, &form.phraseedit)
                     : args[i] == "--depth"   ? &form.depthedit
                     : args[i] == "--engines" ? &form.enginesedit
                     : args[i] == "--daily"   ? (daily = true, &form.timeedit)
                     : args[i] == "--alert"   ? &form.alertedit
                                              : nullptr;
        // A flag in last place, with no value after it, is refused like an unknown flag.
        if (!into || i + 1 >= args.size()) return usageError(ctx, kUsage);
        // CR and LF never enter a box: a value holding one is refused whole.
        if (args[i + 1].find_first_of("\r\n") != std::string::npos)
            return usageError(ctx, args[i] + " cannot hold a line break");
        // A repeated flag overwrites its box, so the last value wins.
        into->setText(args[++i]);
    }
    // --depth, --engines and --alert may be left out; their boxes keep whatever the form started
    // with.
    if (!site || !phrase || !daily) return usageError(ctx, kUsage);
    form.addbtn.click();
    // addbtn reports problems through messages, so any new message means the schedule was not
    // added, and the status caption is not printed.
    if (ui.messages.size() > messages) return kExitFailed;
    *ctx.out << form.statuslabel.caption() << "\n";
    return kExitOk;
}

// Registers "schedule" with its synopsis and help text, which describes the systemd files the form
// writes.
CommandRegistration reg({"schedule",
                         "schedule add NAME --site SITE --phrase TEXT [--depth N] [--engines LIST] --daily HH:MM "
                         "[--alert ADDRESS] | list | remove NAME",
                         "Usage: halvex-cli schedule add NAME --site SITE --phrase TEXT [--depth N]\n"
                         "                               [--engines LIST] --daily HH:MM [--alert ADDRESS]\n"
                         "       halvex-cli schedule list\n"
                         "       halvex-cli schedule remove NAME\n"
                         "\n"
                         "Daily rank checks, as the \"Scheduled Rank Checks\" window (\"Schedule...\" on the\n"
                         "Ranking tab) keeps them: a systemd user service and timer,\n"
                         "~/.config/systemd/user/halvex-rank-NAME.service and .timer (the folder follows\n"
                         "$XDG_CONFIG_HOME), running\n"
                         "  halvex-cli --base BASE rank --site SITE --phrase TEXT ... [--alert ADDRESS]\n"
                         "every day at HH:MM on this base directory, and catching up a missed run.\n"
                         "  add NAME        writes the two files (replacing a schedule of that name) and\n"
                         "                  enables the timer with systemctl --user when that works;\n"
                         "                  otherwise it prints the two commands that do. NAME has\n"
                         "                  letters, digits, \".\", \"_\" and \"-\" only\n"
                         "  --site, --phrase, --depth, --engines\n"
                         "                  as for halvex-cli rank\n"
                         "  --daily HH:MM   the time of day, 00:00 to 23:59\n"
                         "  --alert ADDRESS passed on to the check, which mails ADDRESS when a position\n"
                         "                  moves\n"
                         "  list            one line per schedule: its name, the time of its next run\n"
                         "                  (YYYY-MM-DD HH:MM), its time of day, site and phrase,\n"
                         "                  separated by tabs\n"
                         "  remove NAME     disables the timer and deletes both files\n",
                         true, runSchedule});

}  // namespace
}  // namespace halvex::cli
