/*
 * Covers the error log: ErrorLog's static append calls write nothing until the log has been
 * cleared, and clearing, from the options tab or from a viewer, rewrites error.log as its single
 * header line. Every entry after that begins with a separator line, and a failure entry spreads
 * error and site name, URL, method and action over four lines. The view button opens a new viewer
 * window on each click, listing the file's lines, and a viewer's clear button empties its own list
 * and the file.
 */
#include <gtest/gtest.h>

#include "forms/scripted_ui.h"
#include "submit/error_log.h"
#include "support/cwd.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::ScopedCwd;
using halvex::test::Session;

TEST(ErrorLog, NothingIsLoggedUntilTheLogIsCleared) {
    Session s;
    ScopedCwd cwd(s.dir.path());
    // The log does not exist yet, so this append creates nothing.
    ErrorLog::appendTimedOut("Before");
    EXPECT_FALSE(s.dir.exists("error.log"));

    MainForm& m = s.start();
    m.options.clearlogbtn.click();  // before any viewer was opened
    EXPECT_EQ(s.ui.messages.back(), "Error Log Cleared");
    EXPECT_EQ(s.dir.read("error.log"), "Halvex Error Log...\r\n");

    ErrorLog::appendTimedOut("Slow Engine");
    ErrorLog::appendSkipped("Skipped Engine");
    ErrorLog::appendFailure("151: 404 Not Found", "Broken", "http://broken.example/", "POST", "http://broken.example/add");
    ErrorLog::appendFailure(std::string("151: \x01\x1b[2J\r\n\0x", 14), "Junk", "u", "GET", "t");
    const std::string sep = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n";
    EXPECT_EQ(s.dir.read("error.log"), "Halvex Error Log...\r\n" + sep + "Engine Timed Out: Slow Engine\r\n" + sep +
                                           "User Skipped Engine: Skipped Engine\r\n" + sep +
                                           "Error   : 151: 404 Not Found Site Name: Broken\r\n"
                                           "URL     : http://broken.example/\r\n"
                                           "Method  : POST\r\n"
                                           "Action  : http://broken.example/add\r\n" + sep +
                                           "Error   : 151: ??[2J???x Site Name: Junk\r\nURL     : u\r\nMethod  : GET\r\n"
                                           "Action  : t\r\n");
}

TEST(ErrorLog, ViewersShowTheLinesAndClearEmptiesTheLatest) {
    Session s;
    ScopedCwd cwd(s.dir.path());
    MainForm& m = s.start();
    m.options.viewlogbtn.click();
    EXPECT_EQ(s.ui.messages.back(), "There is no error log to view");
    EXPECT_TRUE(s.ui.modeless.empty());

    m.options.clearlogbtn.click();
    m.options.viewlogbtn.click();
    m.options.viewlogbtn.click();
    ASSERT_EQ(s.ui.modeless.size(), 2u);
    auto& first = static_cast<LogViewForm&>(*s.ui.modeless[0]);
    auto& second = static_cast<LogViewForm&>(*s.ui.modeless[1]);
    EXPECT_EQ(second.caption(), "Halvex Error Log");
    EXPECT_EQ(second.ListBox1.items(), (std::vector<std::string>{"Halvex Error Log..."}));

    ErrorLog::appendSkipped("E");
    // The file now holds an entry; clearing leaves only the header in the file and nothing at all,
    // not even the header, in this viewer.
    second.clearbtn.click();
    EXPECT_TRUE(second.ListBox1.items().empty());
    EXPECT_EQ(first.ListBox1.count(), 1);  // only the latest viewer is emptied
    EXPECT_EQ(s.dir.read("error.log"), "Halvex Error Log...\r\n");
    EXPECT_EQ(s.ui.messages.back(), "Error Log Cleared");
}
