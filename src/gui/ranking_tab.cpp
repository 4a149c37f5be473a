#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "form_view.h"
#include "rank/ranking_tab.h"
#include "rank_tabs.h"

namespace halvex {

QWidget* buildRankingTab(ControlPlacer& p, RankingTab& t) {
    auto* page = new QWidget;
    auto* top = new QVBoxLayout(page);

    // What to look for, and how deep.
    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(p.widget(t.sitetoranklabel), 0, 0, 1, 2);
    auto* site = p.get<QComboBox>(t.sitetorankedit);
    site->setMinimumContentsLength(30);
    site->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fields->addWidget(site, 1, 0, 1, 2);
    fields->addWidget(p.widget(t.keyphraselabel), 2, 0, 1, 2);
    auto* phrase = p.get<QLineEdit>(t.keyphraseedit);
    fields->addWidget(phrase, 3, 0, 1, 2);
    auto* depth = new QHBoxLayout;
    depth->addWidget(p.widget(t.depthlabel));
    auto* depthBox = p.get<QComboBox>(t.depthedit);
    depthBox->setMinimumContentsLength(4);
    depth->addWidget(depthBox);
    depth->addWidget(p.widget(t.resultslabel));
    depth->addStretch(1);
    fields->addLayout(depth, 4, 0, 1, 2);
    top->addLayout(fields);

    // One row per engine: its check box (the engine's status line during a
    // check), its lamp and its position.
    auto* panel = new QFrame;
    panel->setObjectName("rankpanel");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QGridLayout(panel);
    rows->setColumnStretch(0, 1);
    for (int i = 0; i < kRankEngines; ++i) {
        auto* check = p.get<QCheckBox>(t.check(i));
        // Room for the longest status line, so the rows do not jump.
        check->setMinimumWidth(check->fontMetrics().horizontalAdvance("Checking Alta Vista results 491 to 500") + 32);
        rows->addWidget(check, i, 0);
        QWidget* lamp = p.widget(t.lamp(i));
        lamp->setFixedSize(14, 22);
        rows->addWidget(lamp, i, 1);
        rows->addWidget(p.widget(t.panel(i)), i, 2);
    }

    // Below them, the engines of data/rank in rows of the same form, in a
    // group of their own with what the check says of their keys.
    auto* more = p.group(t.moreengines);
    auto* moreRows = new QGridLayout(more);
    moreRows->setColumnStretch(0, 1);
    int r = 0;
    for (auto& row : t.more) {
        auto* check = p.get<QCheckBox>(row->check);
        check->setMinimumWidth(check->fontMetrics().horizontalAdvance("Checking " + QString::fromStdString(row->engine) +
                                                                      " results 491 to 500") +
                               32);
        moreRows->addWidget(check, r, 0);
        QWidget* lamp = p.widget(row->lamp);
        lamp->setFixedSize(14, 22);
        moreRows->addWidget(lamp, r, 1);
        moreRows->addWidget(p.widget(row->panel), r, 2);
        ++r;
    }
    auto* status = p.get<QLabel>(t.morestatus);
    status->setWordWrap(true);
    moreRows->addWidget(status, r, 0, 1, 3);
    rows->addWidget(more, kRankEngines, 0, 1, 3);

    auto* buttons = new QVBoxLayout;
    auto* rank = p.get<QPushButton>(t.rankbtn);
    QFont bold = rank->font();
    bold.setBold(true);
    rank->setFont(bold);
    rank->setIcon(rank->style()->standardIcon(QStyle::SP_MediaPlay));
    buttons->addWidget(rank);
    // Enter in the phrase starts the check (when it may start).
    QObject::connect(phrase, &QLineEdit::returnPressed, rank, &QPushButton::click);
    auto* info = p.get<QPushButton>(t.FlatButton5);
    info->setIcon(info->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    buttons->addWidget(info);
    // The engines of data/rank and their keys; checks that run daily.
    auto* engines = p.get<QPushButton>(t.rankenginesbtn);
    engines->setIcon(engines->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    buttons->addWidget(engines);
    auto* schedule = p.get<QPushButton>(t.schedulebtn);
    schedule->setIcon(schedule->style()->standardIcon(QStyle::SP_BrowserReload));
    buttons->addWidget(schedule);
    buttons->addWidget(p.widget(t.historybtn));
    buttons->addStretch(1);
    for (Button* b : {&t.ranktextbtn, &t.rankhtmlbtn, &t.rankemailbtn}) buttons->addWidget(p.widget(*b));

    auto* middle = new QHBoxLayout;
    middle->addWidget(panel, 1);
    middle->addLayout(buttons);
    top->addLayout(middle);

    // The page last fetched, shown by "&Debug" only.
    auto* memo = p.get<QPlainTextEdit>(t.rankmemo);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Hidden, it leaves the room to the stretch below; shown, it takes most of it.
    top->addWidget(memo, 10);
    top->addStretch(1);

    // The debug switch has no size: only its accelerator (Alt+D) reaches it.
    auto* debug = p.get<QPushButton>(t.debugb);
    debug->setFixedSize(0, 0);
    debug->setFocusPolicy(Qt::NoFocus);
    debug->setParent(page);
    debug->show();  // a new parent hides it; hidden, its accelerator would not work

    if (!p.unplaced().empty()) {
        auto* rest = new QGridLayout;
        rest->setContentsMargins(0, 0, 0, 0);
        p.layoutGeneric(rest, p.unplaced());
        top->addLayout(rest);
    }
    return page;
}

}  // namespace halvex
