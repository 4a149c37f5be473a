// The Page Builder tab, laid out by hand.
#pragma once

class QWidget;

namespace halvex {

class ControlPlacer;
struct PageBuilderTab;

// The page of the tab: the title, the sixteen keyword boxes in four rows of
// four, the description, the address and the image, the forwarding switch
// and "Generate".
QWidget* buildPageBuilderPage(PageBuilderTab& t, ControlPlacer& p);

}  // namespace halvex
