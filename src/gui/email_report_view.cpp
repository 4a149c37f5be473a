#include "email_report_view.h"

#include <QDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "form_view.h"
#include "mail/email_report.h"

namespace halvex {

// Places the e-mail report's controls by hand in a vertical layout on the dialog: a two-column
// grid of labelled fields, the report body taking all spare height, the status and progress lines,
// and a right-aligned row of buttons. Any control of the form not placed here goes into a generic
// grid at the bottom, so none is left out.
void layoutEmailReport(QDialog& dialog, ControlPlacer& p, EmailReportForm& f) {
    auto* v = new QVBoxLayout(&dialog);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(p.widget(f.tolabel), 0, 0);
    fields->addWidget(p.widget(f.mailto), 0, 1);
    fields->addWidget(p.widget(f.subjectlabel), 1, 0);
    fields->addWidget(p.widget(f.subject), 1, 1);
    // The label controls' widgets are taken to be QLabels; as buddies, their mnemonics move focus
    // to the field.
    qobject_cast<QLabel*>(p.widget(f.tolabel))->setBuddy(p.widget(f.mailto));
    qobject_cast<QLabel*>(p.widget(f.subjectlabel))->setBuddy(p.widget(f.subject));
    v->addLayout(fields);

    // The report lines up in columns: a fixed-width font, no wrapping, both
    // scroll bars as needed.
    auto* body = p.get<QPlainTextEdit>(f.body);
    body->setLineWrapMode(QPlainTextEdit::NoWrap);
    body->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    body->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab leaves the body instead of inserting a tab character, so the keyboard can reach the
    // controls below it.
    body->setTabChangesFocus(true);
    body->setMinimumHeight(240);
    v->addWidget(body, 1);

    v->addWidget(p.widget(f.mailprog));
    v->addWidget(p.widget(f.ProgressBar1));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(p.widget(f.BitBtn1));
    buttons->addWidget(p.widget(f.BitBtn2));
    v->addLayout(buttons);

    if (!p.unplaced().empty()) {
        auto* rest = new QGridLayout;
        p.layoutGeneric(rest, p.unplaced());
        v->addLayout(rest);
    }
}

}  // namespace halvex
