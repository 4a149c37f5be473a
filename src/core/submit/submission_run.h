// What one submission run keeps on the main window.
#pragma once

#include <string>

namespace halvex {

struct SubmissionRun {
    bool cancelRequested = false;  // set by Cancel
    bool skipRequested = false;    // set by Skip, by Cancel and after a time-out
    bool timedOut = false;         // set by the time-out timer
    bool running = false;          // a run is in progress
    std::string currentEngine;
    std::string startText;     // the time the run started (long time format)
    std::string completeText;  // the time stored before each automatic report and at the end
    std::string descText;      // the description as the last request was built with it
    bool autoReport = false;   // true while the run writes automatic reports
    bool autoBatchOpen = false;
    int categoryNumber = 0;
    std::string profileName;
};

}  // namespace halvex
