/*
 * Builds the Page Builder tab's page as a two-column grid, with labels in column 0 and fields in
 * the stretching column 1. The row counter r advances once per row, so every step below lands
 * under the previous one. The widgets come from the ControlPlacer, and any control the hand layout
 * leaves out is appended last in a generic grid.
 */
#include "page_builder_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include "form_view.h"
#include "page/page_builder_tab.h"

namespace halvex {

QWidget* buildPageBuilderPage(PageBuilderTab& t, ControlPlacer& p) {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setColumnStretch(1, 1);
    int r = 0;
    // Both widgets share row r because r is bumped only on the second addWidget; setBuddy lets the
    // label's accelerator move focus to the field.
    auto labelled = [&](Label& label, Control& field) {
        auto* l = p.get<QLabel>(label);
        QWidget* w = p.widget(field);
        l->setBuddy(w);
        g->addWidget(l, r, 0);
        g->addWidget(w, r++, 1);
    };
    labelled(t.pbtitlelabel, t.pbtitleedit);

    // Four rows of four keyword boxes.
    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(4);
    // Row is i / 4 and column is i % 4, so for example key 6 goes to row 1, column 2.
    for (int i = 0; i < 16; ++i) keys->addWidget(p.widget(t.key(i)), i / 4, i % 4);
    g->addWidget(p.widget(t.pbkeylabel), r, 0, Qt::AlignTop);
    g->addLayout(keys, r++, 1);

    labelled(t.pbdesclabel, t.pbdescedit);
    labelled(t.pburllabel, t.pburledit);

    auto* imageLabel = p.get<QLabel>(t.pnimagelabel);
    imageLabel->setWordWrap(true);
    imageLabel->setBuddy(p.widget(t.pnimage));
    // The image label spans both columns and wraps, and its field sits on the next row under
    // column 1.
    g->addWidget(imageLabel, r++, 0, 1, 2);
    g->addWidget(p.widget(t.pnimage), r++, 1);
    g->addWidget(p.widget(t.forwardcheck), r++, 1);

    // An empty stretching row takes the spare height, which keeps the Generate row at the bottom.
    g->setRowStretch(r++, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* generate = p.get<QPushButton>(t.BitBtn7);
    generate->setIcon(generate->style()->standardIcon(QStyle::SP_DialogSaveButton));
    bottom->addWidget(generate);
    g->addLayout(bottom, r++, 0, 1, 2);

    // Whatever the tab gains later still shows.
    auto rest = p.unplaced();
    if (!rest.empty()) {
        auto* more = new QGridLayout;
        more->setContentsMargins(0, 0, 0, 0);
        p.layoutGeneric(more, rest);
        g->addLayout(more, r, 0, 1, 2);
    }
    return page;
}

}  // namespace halvex
