// The error log viewer: the log's lines in a list filling the window, in a
// fixed-width font, since the entries align their labels with blanks
// ("Error   : ", "URL     : ").
#include <QFontDatabase>
#include <QListWidget>

#include "form_view.h"
#include "submit/error_log.h"

namespace halvex {

void FormView::layoutLog(LogViewForm& f) {
    layoutGeneric();
    auto* list = placer_.get<QListWidget>(f.ListBox1);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

}  // namespace halvex
