/*
 * Lays out the Rank Engines and Scheduled Rank Checks dialogs by taking each control's widget from
 * the ControlPlacer and placing it in nested box and grid layouts on the dialog. Both layouts end
 * with rest, which puts whatever the hand layout left out in a generic grid at the bottom, so such
 * a control still shows.
 */
#include "rank_engines_view.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "form_view.h"
#include "rank/rank_engines_form.h"
#include "schedule/schedule_form.h"

namespace halvex {

namespace {

// Called last in each layout so that it sees every control already placed above.
void rest(ControlPlacer& p, QVBoxLayout* v) {
    if (p.unplaced().empty()) return;
    auto* grid = new QGridLayout;
    p.layoutGeneric(grid, p.unplaced());
    v->addLayout(grid);
}

// The control's widget must be a QLabel. Wrapping and mouse selection let long status or test text
// be read and copied without widening the dialog.
QLabel* wrapped(ControlPlacer& p, Control& c) {
    auto* l = qobject_cast<QLabel*>(p.widget(c));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The label's accelerator then moves focus to the field.
void buddy(ControlPlacer& p, Control& label, Control& field) {
    qobject_cast<QLabel*>(p.widget(label))->setBuddy(p.widget(field));
}

}  // namespace

void layoutRankEngines(QDialog& dialog, ControlPlacer& p, RankEnginesForm& f) {
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(p.widget(f.label1));
    QWidget* list = p.widget(f.englist);
    list->setMinimumHeight(100);
    // Stretch 1 gives the engine list all spare height, with at least 100 pixels.
    v->addWidget(list, 1);
    v->addWidget(wrapped(p, f.statelabel));

    auto* grid = new QGridLayout;
    // Column 1 holds the key and phrase edits, so they take the extra width while the buttons keep
    // their size.
    grid->setColumnStretch(1, 1);
    grid->addWidget(p.widget(f.keylabel), 0, 0);
    // The key is typed unseen, and never shown again.
    auto* key = p.get<QLineEdit>(f.keyedit);
    key->setEchoMode(QLineEdit::Password);
    grid->addWidget(key, 0, 1);
    grid->addWidget(p.widget(f.savekeybtn), 0, 2);
    grid->addWidget(p.widget(f.clearkeybtn), 0, 3);
    grid->addWidget(p.widget(f.phraselabel), 1, 0);
    grid->addWidget(p.widget(f.phraseedit), 1, 1);
    grid->addWidget(p.widget(f.testbtn), 1, 2);
    buddy(p, f.keylabel, f.keyedit);
    buddy(p, f.phraselabel, f.phraseedit);
    v->addLayout(grid);
    v->addWidget(wrapped(p, f.testresult));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(p.widget(f.closebtn));
    v->addLayout(buttons);
    rest(p, v);
}

void layoutSchedule(QDialog& dialog, ControlPlacer& p, ScheduleForm& f) {
    auto* v = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout;
    // The field columns 1 and 3 share spare width 2 to 1.
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    // The label goes at column c and the field at c + 1, spanning span columns. For example,
    // row(0, 0, ...) with span 3 fills columns 1 to 3, while row(3, 2, ...) puts depth at columns
    // 2 and 3 beside engines.
    auto row = [&](int r, int c, Control& label, Control& field, int span = 1) {
        grid->addWidget(p.widget(label), r, c);
        grid->addWidget(p.widget(field), r, c + 1, 1, span);
        buddy(p, label, field);
    };
    row(0, 0, f.namelabel, f.nameedit, 3);
    row(1, 0, f.sitelabel, f.siteedit, 3);
    row(2, 0, f.phraselabel, f.phraseedit, 3);
    row(3, 0, f.engineslabel, f.enginesedit);
    row(3, 2, f.depthlabel, f.depthedit);
    row(4, 0, f.alertlabel, f.alertedit);
    row(4, 2, f.timelabel, f.timeedit);
    v->addLayout(grid);
    auto* add = new QHBoxLayout;
    add->addStretch(1);
    add->addWidget(p.widget(f.addbtn));
    v->addLayout(add);

    v->addWidget(p.widget(f.listlabel));
    QWidget* list = p.widget(f.schedulelist);
    list->setMinimumHeight(90);
    v->addWidget(list, 1);
    buddy(p, f.listlabel, f.schedulelist);

    auto* bottom = new QHBoxLayout;
    // The status label takes the row's width, and the buttons align to the top so that a wrapped,
    // taller status does not move them down.
    bottom->addWidget(wrapped(p, f.statuslabel), 1);
    bottom->addWidget(p.widget(f.removebtn), 0, Qt::AlignTop);
    bottom->addWidget(p.widget(f.closebtn), 0, Qt::AlignTop);
    v->addLayout(bottom);
    rest(p, v);
}

}  // namespace halvex
