// The layouts of the Ranking tab's two windows: "Rank Engines" and
// "Scheduled Rank Checks".
#pragma once

class QDialog;

namespace halvex {

class ControlPlacer;
class RankEnginesForm;
class ScheduleForm;

// The engines' list above; the selected engine's state, its key (typed
// unseen) with "Save Key" and "Remove Key", the test phrase with "Test" and
// what the test found below it; "Close" at the bottom right.
void layoutRankEngines(QDialog& dialog, ControlPlacer& placer, RankEnginesForm& form);

// The new check's fields in two columns with "Add Schedule"; the checks
// scheduled, taking the room below, with "Remove"; the status line and
// "Close" at the bottom.
void layoutSchedule(QDialog& dialog, ControlPlacer& placer, ScheduleForm& form);

}  // namespace halvex
