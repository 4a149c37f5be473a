// The Page Builder tab: the tab itself is page/page_builder_tab.h.
#include "app/main_form.h"

namespace halvex {

void MainForm::TabSheet4Enter() { pagebuilder.prefill(siteProfile()); }

}  // namespace halvex
