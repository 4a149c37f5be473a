#include "update_window.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "display_widgets.h"
#include "form_view.h"
#include "update/httpgetf.h"

namespace halvex {

void layoutUpdateWindow(GetengForm& f, ControlPlacer& p, QDialog* dialog) {
    auto* v = new QVBoxLayout(dialog);

    // The status texts change all the time: they must not resize the window.
    auto* status = p.get<QLabel>(f.Label4);
    status->setMinimumWidth(300);
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = status->font();
    bold.setBold(true);
    status->setFont(bold);
    v->addWidget(status);
    v->addWidget(p.widget(f.bar));

    auto* row = new QHBoxLayout;
    auto* led = p.get<LedNumberWidget>(f.percent);
    led->setBlankWhenZero(true);
    row->addWidget(led);
    row->addWidget(p.widget(f.percentlabel));
    row->addStretch(1);
    auto* start = p.get<QPushButton>(f.Button1);
    start->setIcon(dialog->style()->standardIcon(QStyle::SP_ArrowDown));
    row->addWidget(start);
    v->addLayout(row);

    // The address, the local file, the trace and the "unzip" button are the
    // program's own: bound, but never shown.
    for (Control* c : std::initializer_list<Control*>{&f.tURL, &f.tDiskfile, &f.lTrack, &f.Button2}) {
        QWidget* w = p.widget(*c);
        w->setParent(dialog);
        w->hide();
    }
    v->addStretch(1);
}

}  // namespace halvex
