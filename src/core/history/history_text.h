// The history as text: times, the lines halvex-cli prints, and CSV.
//
// CSV follows RFC 4180: a header row, fields separated by commas, records
// ended by CR LF, and a field that holds a comma, a double quote, CR or LF
// enclosed in double quotes with each double quote inside doubled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_types.h"

namespace halvex {

// A recorded time in local time: "2026-03-01 14:05:09".
std::string historyTimeText(std::int64_t time);
// The local midnight that starts the day "YYYY-MM-DD"; nothing for any
// other text or a day that does not exist.
std::optional<std::int64_t> parseHistoryDate(std::string_view text);

std::string csvField(std::string_view value);
// The fields as one record, CR LF included.
std::string csvRecord(const std::vector<std::string>& fields);

// Every engine row of the checks: time, site, phrase, depth, engine,
// position (0: none), outcome, pages, detail.
std::string checksCsv(const std::vector<CheckRow>& rows);
// Every submission outcome: run, time, site, engine, outcome, detail.
std::string submissionsCsv(const std::vector<SubmissionRow>& rows);

// One engine row as halvex-cli prints it, fields separated by tabs: time,
// site, phrase, engine, and the position or the outcome ("not found",
// "blocked", "error: TEXT"). No line end.
std::string checkLine(const CheckRow& row);
// One submission outcome: time, run, site, engine, outcome (": TEXT" after
// a failure).
std::string submissionLine(const SubmissionRow& row);

}  // namespace halvex
