// The Import and AutoRun window, laid out by hand.
#pragma once

class QDialog;

namespace halvex {

class AutoBatchForm;
class ControlPlacer;

// The batch folder's files filling the window, the two choices under them,
// the four buttons at the bottom.
void layoutAutoBatch(QDialog* dialog, ControlPlacer& p, AutoBatchForm& f);

}  // namespace halvex
