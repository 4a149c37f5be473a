/*
 * Decides engine by engine whether a check's result changed enough to alert, words the alert mail,
 * sends it, and records it. rankAlert reads the check's results from the recorder, asks the
 * database for each engine's earlier results, and collects what rankChange returns. Only when at
 * least one change exists is the mail sent, after which an Alert carrying the send status is
 * stored. Every failure ends up as a message in the returned AlertOutcome rather than an
 * exception.
 */
#include "history/rank_alert.h"

#include <algorithm>
#include <cstdlib>

#include "history/history_engines.h"
#include "history/history_text.h"
#include "mail/mail_errors.h"
#include "mail/mail_message.h"
#include "mail/smtp_client.h"

namespace halvex {

std::string resultText(RankOutcome outcome, int position) {
    return outcome == RankOutcome::Found ? std::to_string(position) : outcomeName(outcome);
}

std::optional<AlertChange> rankChange(std::string_view engine, const PreviousResults& before, const EngineResult& now,
                                      int threshold) {
    // A threshold of 0 or less switches alerts off here too, whatever the caller checked.
    if (threshold <= 0) return std::nullopt;
    auto change = [&](const PreviousResults::State& was) {
        return AlertChange{std::string(engine), resultText(was.outcome, was.position),
                           resultText(now.outcome, now.position)};
    };
    switch (now.outcome) {
        case RankOutcome::Error: return std::nullopt;
        case RankOutcome::Blocked:
            // Alerts only on the step into blocked: blocked after blocked stays quiet, and with no
            // earlier result at all nothing is told.
            if (before.last && before.last->outcome != RankOutcome::Blocked) return change(*before.last);
            return std::nullopt;
        case RankOutcome::Found:
        case RankOutcome::NotFound: break;
    }
    // lastKnown passes over blocked and failed results; an engine with no found or not-found
    // result yet alerts nothing.
    if (!before.lastKnown) return std::nullopt;
    const PreviousResults::State& was = *before.lastKnown;
    const bool foundNow = now.outcome == RankOutcome::Found;
    const bool foundThen = was.outcome == RankOutcome::Found;
    if (foundNow && foundThen) {
        // With a threshold of 3 and a known position of 12, a position of 9 differs by 3 and
        // alerts, while 10 differs by 2 and does not; moves up and down count alike.
        if (std::abs(now.position - was.position) >= threshold) return change(was);
        return std::nullopt;
    }
    if (foundNow != foundThen) return change(was);  // newly found, or lost
    // Not found then and not found now.
    return std::nullopt;
}

std::string alertSubject(const CheckStart& check) {
    return "Halvex rank alert: " + check.site + " for " + check.phrase;
}

std::vector<std::string> alertBody(const CheckStart& check, const std::vector<AlertChange>& changes, int threshold) {
    std::vector<std::string> lines = {
        "The positions of " + check.site + " for the phrase " + check.phrase + " have changed.",
        "Checked " + historyTimeText(check.time) + ", depth " + std::to_string(check.depth) + ".",
        "",
    };
    auto row = [](std::string a, std::string b, const std::string& c) {
        // Pads the first column to at least 14 characters and the second to at least 12, always
        // leaving two blanks after a longer text so the columns never run together.
        a.resize(std::max<std::size_t>(a.size() + 2, 14), ' ');
        b.resize(std::max<std::size_t>(b.size() + 2, 12), ' ');
        return a + b + c;
    };
    lines.push_back(row("Engine", "Before", "Now"));
    lines.push_back(row("------", "------", "---"));
    for (const AlertChange& c : changes) lines.push_back(row(rankEngineLabel(c.engine), c.before, c.now));
    lines.push_back("");
    lines.push_back("An alert is sent when a position moves by at least " + std::to_string(threshold) +
                    (threshold == 1 ? " place" : " places") +
                    ", when the site is newly found or lost, or when an engine shows no results (blocked).");
    return lines;
}

namespace {

// Sends the alert; empty when it was sent, else why not.
std::string send(const AlertSettings& s, const CheckStart& check, const std::vector<AlertChange>& changes) {
    // Without a server nothing is tried, and this reason becomes the recorded status.
    if (s.account.server.empty()) return "no SMTP server is set on the Options tab";
    MailMessage message;
    message.Sender.setName(s.fromName);
    message.Sender.setAddress(s.fromAddress);
    message.Recipients.add("", s.address);
    message.setSubject(alertSubject(check));
    message.Body = alertBody(check, changes, s.threshold);
    SmtpClient smtp;
    smtp.setDefaultPort(25);
    s.account.applyTo(smtp);
    smtp.setWinsockLoaded(true);
    smtp.setMailMessage(&message);
    try {
        smtp.Send();
    } catch (const EMailError& e) {
        // The mail error's text becomes the reason the alert was not sent.
        return e.what();
    }
    return {};
}

}  // namespace

AlertOutcome rankAlert(CheckRecorder& check, const AlertSettings& settings) {
    AlertOutcome out;
    // Alerts switched off give an outcome that is neither due nor failed and has no messages.
    if (settings.threshold <= 0 || settings.address.empty()) return out;
    HistoryDb* db = check.db();
    if (!db) {
        // The history already says why; without it no change can be told.
        out.failed = true;
        out.messages.push_back("No rank alert was worked out: this check is not in the history.");
        return out;
    }
    std::vector<AlertChange> changes;
    try {
        for (const EngineResult& r : check.results()) {
            auto c = rankChange(r.engine, db->previousResults(check.checkId(), r.engine), r, settings.threshold);
            if (c) changes.push_back(std::move(*c));
        }
    } catch (const HistoryError& e) {
        out.failed = true;
        out.messages.push_back(std::string("No rank alert was worked out: ") + e.what());
        return out;
    }
    if (changes.empty()) return out;
    out.due = true;
    out.changes = changes;

    // Sending happens before recording, so that the record's status can say whether the mail went
    // out.
    const std::string problem = send(settings, check.check(), changes);
    Alert alert;
    alert.checkId = check.checkId();
    alert.time = historyNow();
    alert.address = settings.address;
    alert.threshold = settings.threshold;
    alert.changes = changes;
    alert.status = problem.empty() ? "sent" : "not sent: " + problem;
    // Only a failed send marks the outcome failed; a failure to record below adds a message
    // without setting failed.
    if (!problem.empty()) {
        out.failed = true;
        out.messages.push_back("The rank alert to " + settings.address + " was not sent: " + problem);
    }
    try {
        db->addAlert(alert);
    } catch (const HistoryError& e) {
        out.messages.push_back(std::string("The rank alert was not recorded in the history: ") + e.what());
    }
    return out;
}

}  // namespace halvex
