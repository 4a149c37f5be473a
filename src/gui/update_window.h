// The update window "Update Data Files", laid out by hand.
#pragma once

class QDialog;

namespace halvex {

class ControlPlacer;
class GetengForm;

// The status line over the progress bar, the percentage on the LED beside
// "% Complete", and "Start Update"; the window's hidden controls stay hidden.
void layoutUpdateWindow(GetengForm& form, ControlPlacer& placer, QDialog* dialog);

}  // namespace halvex
