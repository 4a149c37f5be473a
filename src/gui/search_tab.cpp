#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "binder.h"
#include "form_view.h"
#include "rank/ranking_tab.h"
#include "rank_tabs.h"

namespace halvex {

QWidget* buildSearchTab(ControlPlacer& p, SearchTab& t) {
    auto* page = new QWidget;
    auto* top = new QVBoxLayout(page);

    // The engines, two columns of four, in the order of the tab.
    auto* engines = new QFrame;
    engines->setObjectName("lookupengines");
    engines->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(engines);
    for (int i = 0; i < SearchTab::kRadios; ++i) grid->addWidget(p.widget(t.radio(i)), i % 4, i / 4);
    top->addWidget(engines);

    // The text to look up above the stored sites to pick from.
    auto* search = qobject_cast<SimpleComboWidget*>(p.widget(t.search));
    top->addWidget(search, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* check = p.get<QPushButton>(t.BitBtn11);
    check->setIcon(check->style()->standardIcon(QStyle::SP_DialogOkButton));
    buttons->addWidget(check);
    top->addLayout(buttons);
    // Enter in the text looks it up.
    QObject::connect(search->edit(), &QLineEdit::returnPressed, check, &QPushButton::click);

    if (!p.unplaced().empty()) {
        auto* rest = new QGridLayout;
        rest->setContentsMargins(0, 0, 0, 0);
        p.layoutGeneric(rest, p.unplaced());
        top->addLayout(rest);
    }
    return page;
}

}  // namespace halvex
