/*
 * Drives the scheduled-checks window. The constructor sets defaults and hints, wires the three
 * buttons and fills the list. addbtnClick builds a RankSchedule from the edits, lets checkEngines_
 * veto the engines, then hands the schedule to Scheduler::add. removebtnClick asks before calling
 * Scheduler::remove. Both end in refresh, which reloads the list from the scheduler, so names_
 * matches the list's items index for index.
 */
#include "schedule/schedule_form.h"

#include <ctime>

#include "forms/ui.h"
#include "schedule/rank_schedule.h"
#include "util/errors.h"

namespace halvex {

ScheduleForm::ScheduleForm(Ui& ui, Scheduler& scheduler, std::string cli, std::string baseDir,
                           std::function<std::string(const std::string&)> checkEngines)
    : Form(ui, "Tschedule", "Scheduled Rank Checks", 520, 460),
      scheduler_(scheduler),
      cli_(std::move(cli)),
      baseDir_(std::move(baseDir)),
      checkEngines_(std::move(checkEngines)) {
    timeedit.setText("07:00");
    nameedit.setHint("Letters, digits, \".\", \"_\" and \"-\".");
    enginesedit.setHint("is, yh, av, aol, ly, ex, hb, wc and the engines of data/rank, separated by commas.");
    alertedit.setHint("Where a word goes when a position moves (empty: no alert).");
    addbtn.onClick = [this] { addbtnClick(); };
    removebtn.onClick = [this] { removebtnClick(); };
    closebtn.onClick = [this] { setModalResult(ModalResult::Ok); };
    refresh();
}

std::string ScheduleForm::nameFor(const std::string& site) {
    std::string n;
    for (char c : site) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (ok) n += c;
        else if (!n.empty() && n.back() != '-') n += '-';
    }
    while (!n.empty() && (n.front() == '.' || n.front() == '-')) n.erase(0, 1);
    while (!n.empty() && n.back() == '-') n.pop_back();
    return n.substr(0, 64);
}

void ScheduleForm::refresh() {
    names_.clear();
    std::vector<std::string> items;
    // names_ is filled in the same order as items, so an item's index picks its schedule's name in
    // removebtnClick.
    for (const ScheduledCheck& c : scheduler_.list(std::time(nullptr))) {
        names_.push_back(c.schedule.name);
        items.push_back(c.schedule.name + ": daily at " + c.schedule.daily + ", next " + c.nextRun + " - " +
                        c.schedule.site + " \"" + c.schedule.phrase + "\"");
    }
    schedulelist.setItems(items);
    removebtn.setEnabled(!items.empty());
}

void ScheduleForm::addbtnClick() {
    RankSchedule s;
    s.name = nameedit.text();
    s.site = siteedit.text();
    s.phrase = phraseedit.text();
    s.depth = depthedit.text();
    s.engines = enginesedit.text();
    s.daily = timeedit.text();
    s.alert = alertedit.text();
    try {
        // An empty engines field is not checked, because the command then uses its own default.
        if (checkEngines_ && !s.engines.empty())
            if (std::string p = checkEngines_(s.engines); !p.empty()) throw AppError(p);
        statuslabel.setCaption(scheduler_.add(s, cli_, baseDir_));
    } catch (const AppError& e) {
        // The list is read anew on failure too, so it shows whatever files the folder now holds.
        refresh();
        ui().showMessage(e.what());
        return;
    }
    refresh();
}

void ScheduleForm::removebtnClick() {
    const int i = schedulelist.itemIndex();
    // Nothing is selected (-1), or the index is beyond names_.
    if (i < 0 || i >= static_cast<int>(names_.size())) return;
    const std::string name = names_[i];
    if (ui().messageBox("Remove the scheduled check " + name + "?", MsgButtons::YesNo) != ModalResult::Yes) return;
    try {
        statuslabel.setCaption(scheduler_.remove(name));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
    refresh();
}

}  // namespace halvex
