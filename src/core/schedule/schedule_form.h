// The "Scheduled Rank Checks" window ("Schedule..." on the Ranking tab): a
// new daily check of a site and phrase, and the checks already scheduled,
// with the time of their next run. The command line's "schedule" drives it
// too.
#pragma once

#include <functional>
#include <string>

#include "forms/control.h"
#include "forms/form.h"

namespace halvex {

class Scheduler;

class ScheduleForm : public Form {
public:
    // cli and baseDir go into the scheduled command; checkEngines tells why
    // a list of engines cannot be checked (empty when it can).
    ScheduleForm(Ui& ui, Scheduler& scheduler, std::string cli, std::string baseDir,
                 std::function<std::string(const std::string&)> checkEngines);

    Label namelabel{*this, "namelabel", "Name:"};
    Edit nameedit{*this, "nameedit"};
    Label sitelabel{*this, "sitelabel", "Web Site:"};
    Edit siteedit{*this, "siteedit"};
    Label phraselabel{*this, "phraselabel", "Phrase:"};
    Edit phraseedit{*this, "phraseedit"};
    Label depthlabel{*this, "depthlabel", "Depth:"};
    Edit depthedit{*this, "depthedit"};
    Label engineslabel{*this, "engineslabel", "Engines:"};
    Edit enginesedit{*this, "enginesedit"};
    Label timelabel{*this, "timelabel", "Daily at (HH:MM):"};
    Edit timeedit{*this, "timeedit"};
    Label alertlabel{*this, "alertlabel", "Alert Address:"};
    Edit alertedit{*this, "alertedit"};
    Button addbtn{*this, "addbtn", "&Add Schedule"};
    Label listlabel{*this, "listlabel", "Scheduled checks:"};
    ListBox schedulelist{*this, "schedulelist"};
    Button removebtn{*this, "removebtn", "&Remove"};
    Label statuslabel{*this, "statuslabel"};
    Button closebtn{*this, "closebtn", "Close"};

    void addbtnClick();
    void removebtnClick();
    // Reads the scheduled checks anew into the list.
    void refresh();

    // A name for a schedule made from a site's address.
    static std::string nameFor(const std::string& site);

private:
    Scheduler& scheduler_;
    std::string cli_;
    std::string baseDir_;
    std::function<std::string(const std::string&)> checkEngines_;
    std::vector<std::string> names_;  // of the list's items
};

}  // namespace halvex
