// The hand layouts of the main window's Search and Ranking tabs.
#pragma once

class QWidget;

namespace halvex {

class ControlPlacer;
struct RankingTab;
struct SearchTab;

// The Ranking tab: site, phrase and depth at the top, one row per engine
// (check box as its status line, lamp, position panel), the buttons, and the
// page box (hidden until "&Debug") taking the room below.
QWidget* buildRankingTab(ControlPlacer& p, RankingTab& t);

// The Search tab: the engines as radio buttons, the text to look up with the
// stored sites below it, and "Check Site".
QWidget* buildSearchTab(ControlPlacer& p, SearchTab& t);

}  // namespace halvex
