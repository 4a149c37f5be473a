// The layout of the e-mail report window.
#pragma once

class QDialog;

namespace halvex {

class ControlPlacer;
class EmailReportForm;

// "To:" and "Subject:" above the report's text, which takes the room; the
// status line and the progress bar below it; "Send" and "Close" at the
// bottom right.
void layoutEmailReport(QDialog& dialog, ControlPlacer& placer, EmailReportForm& form);

}  // namespace halvex
