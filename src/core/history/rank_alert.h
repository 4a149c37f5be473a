// Rank-change alerts: after a check, one e-mail to the alert address that
// lists every engine whose result for the site and phrase changed enough to
// tell, with its result before and now; the alert is recorded with the check.
//
// Engine by engine, the check's result is held against the engine's earlier
// results for the same site and phrase:
//   - found now and found at its latest known position (found or not found;
//     blocked and failed results in between are passed over): an alert when
//     the two positions are at least the threshold apart;
//   - found now, not found at its latest known position: newly found;
//   - not found now, found at its latest known position: lost;
//   - blocked now, and its latest result was anything but blocked.
// An engine's first result and a failed one alert nothing; a threshold of 0
// or no alert address switches alerts off.
//
// The alert runs once the check's own result is shown. Sending waits on the
// network through the event pump like any mail; a failure is reported, never
// raised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_recorder.h"
#include "history/history_types.h"
#include "mail/mail_account.h"

namespace halvex {

struct AlertSettings {
    std::string address;    // where alerts go; empty: none
    int threshold = 0;      // places; 0 or less: none
    MailAccount account;    // the mail settings of the Options tab
    std::string fromAddress;
    std::string fromName;
};

// The text a result shows as in an alert: the position, or the outcome.
std::string resultText(RankOutcome outcome, int position);

// The engine's change, when it is one to alert.
std::optional<AlertChange> rankChange(std::string_view engine, const PreviousResults& before,
                                      const EngineResult& now, int threshold);

// The message of an alert.
std::string alertSubject(const CheckStart& check);
std::vector<std::string> alertBody(const CheckStart& check, const std::vector<AlertChange>& changes, int threshold);

struct AlertOutcome {
    bool due = false;     // the check changed enough to alert
    bool failed = false;  // an alert was wanted and could not be worked out or sent
    std::vector<AlertChange> changes;  // what it listed
    std::vector<std::string> messages;  // to show, in order
};

// Works out the changes of the check just recorded and, when there are any,
// mails them and records the alert.
AlertOutcome rankAlert(CheckRecorder& check, const AlertSettings& settings);

}  // namespace halvex
