// The History window, and the alert settings on the Options tab.
#pragma once

class QDialog;
class QGroupBox;

namespace halvex {

class ControlPlacer;
class HistoryForm;
struct OptionsTab;

// Site and phrase at the top; the chart, and below it the table of checks,
// sharing the room (the person moves the border); the buttons at the bottom.
// "Save Chart as PNG..." draws the chart at the size it has on the screen.
void layoutHistoryWindow(QDialog& dialog, ControlPlacer& placer, HistoryForm& form);

// "Rank Alerts": the places a position must move by, and the address.
QGroupBox* buildAlertOptions(ControlPlacer& placer, OptionsTab& options);

}  // namespace halvex
