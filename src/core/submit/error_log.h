// The error log: "error.log" by its bare name, in whatever folder is current.
// A run only appends to an existing log; clearing creates it.
#pragma once

#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"

namespace halvex {

class ErrorLog {
public:
    static constexpr const char* kFileName = "error.log";
    static constexpr const char* kFirstLine = "Halvex Error Log...";
    static constexpr const char* kSeparator = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

    static bool exists();
    // Creates or replaces the log with its first line. Throws FileError.
    static void clear();
    // The log's lines. Throws FileError.
    static std::vector<std::string> lines();
    // Appends an entry (the separator line, then the lines) when the log
    // exists; does nothing otherwise. The entry is written in one piece: a
    // failed write leaves the log as it was. Throws FileError.
    static void append(const std::vector<std::string>& entryLines);

    // The entries a run writes.
    static void appendTimedOut(const std::string& engine);
    static void appendSkipped(const std::string& engine);
    static void appendFailure(const std::string& errorMessage, const std::string& engine, const std::string& homeUrl,
                              const std::string& method, const std::string& target);
};

// The viewer: a list box filling the window, and a bar with "Close" and
// "Clear Error Log". It is not modal; closing it only hides it.
class LogViewForm : public Form {
public:
    explicit LogViewForm(Ui& ui);
    ListBox ListBox1{*this, "ListBox1"};
    Button closebtn{*this, "closebtn", "Close"};
    Button clearbtn{*this, "clearbtn", "Clear Error Log"};
    // Set by the main window: its clear handler, shared with the Options tab.
    std::function<void()> onClear;
};

}  // namespace halvex
