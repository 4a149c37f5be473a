/*
 * Builds the Import and AutoRun dialog as one column: the labelled file list takes all spare
 * height, then a row with the two engine choices pushed left, then the buttons with cancel and
 * delete at the left and save and submit at the right, each with a standard style icon. Whatever
 * p.unplaced() returns afterwards goes into a grid below, laid out by layoutGeneric.
 */
#include "autobatch_view.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "form_view.h"
#include "submit/autobatch_form.h"

namespace halvex {

void layoutAutoBatch(QDialog* dialog, ControlPlacer& p, AutoBatchForm& f) {
    auto* v = new QVBoxLayout(dialog);
    auto* label = p.get<QLabel>(f.batchlabel);
    auto* list = p.get<QListWidget>(f.files);
    // The buddy lets the label's mnemonic move the focus to the list.
    label->setBuddy(list);
    v->addWidget(label);
    v->addWidget(list, 1);

    auto* choices = new QHBoxLayout;
    choices->addWidget(p.widget(f.allengines));
    choices->addWidget(p.widget(f.majorengines));
    choices->addStretch(1);
    v->addLayout(choices);

    auto* buttons = new QHBoxLayout;
    auto* cancel = p.get<QPushButton>(f.cancelbtn);
    cancel->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton));
    auto* del = p.get<QPushButton>(f.deletebtn);
    del->setIcon(dialog->style()->standardIcon(QStyle::SP_TrashIcon));
    auto* save = p.get<QPushButton>(f.savebtn);
    save->setIcon(dialog->style()->standardIcon(QStyle::SP_DialogSaveButton));
    auto* submit = p.get<QPushButton>(f.submitbtn);
    submit->setIcon(dialog->style()->standardIcon(QStyle::SP_MediaPlay));
    buttons->addWidget(cancel);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(submit);
    v->addLayout(buttons);

    auto rest = p.unplaced();
    if (!rest.empty()) {
        auto* more = new QGridLayout;
        p.layoutGeneric(more, rest);
        v->addLayout(more);
    }
}

}  // namespace halvex
