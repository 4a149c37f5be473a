/*
 * Turns a MainForm's controls into a Qt main window with one tab per page. tabControls splits the
 * form's controls into seven lists by which tab struct holds each one. Each list gets its own
 * ControlPlacer, which the window keeps, and a build function lays out that tab's named controls
 * before addRest or buildGeneric grids whatever the placer has not yet placed. Menus come from the
 * form's MenuItem controls, and the title follows the form's caption through a subscription.
 * Closing stops any run and calls FormClose once, and the destructor detaches from the form before
 * deleting the widgets.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

#include "app/main_form.h"
#include "binder.h"
#include "forms/ui.h"
#include "indexnow_view.h"
#include "history_window.h"
#include "page_builder_view.h"
#include "rank_tabs.h"
#include "util/errors.h"

namespace halvex {

namespace {

// True when c's address lies within the bytes of part, so a control that is a member of the struct
// T, directly or nested, counts as part of it; a control allocated apart from the struct never
// matches.
template <class T>
bool inside(const Control* c, const T& part) {
    auto* p = reinterpret_cast<const char*>(c);
    auto* b = reinterpret_cast<const char*>(&part);
    return p >= b && p < b + sizeof(T);
}

// A label and its field in one row of a grid; the field spans span columns.
void row(QGridLayout* g, int r, int col, QWidget* label, QWidget* field, int span = 1) {
    g->addWidget(label, r, col);
    g->addWidget(field, r, col + 1, 1, span);
}

}  // namespace

// Walks the controls in the form's order and files each under the tab found by tabOf; a control
// that no tab struct holds joins the tab of the last one that matched. For example, a site
// control, then a heap control X, then an engines control gives X to tab 0. Controls before the
// first match are dropped, as are menu items and PageControl1 itself.
std::vector<std::vector<Control*>> MainWindow::tabControls(MainForm& m) {
    // A control belongs to the tab whose struct holds it; controls a tab
    // creates on the heap follow the tab's own, in creation order.
    auto tabOf = [&m](const Control* c) {
        if (inside(c, m.site)) return 0;
        if (inside(c, m.engines)) return 1;
        if (inside(c, m.submit)) return 2;
        if (inside(c, m.pagebuilder)) return 3;
        if (inside(c, m.searchtab)) return 4;
        // The ranking tab also claims the controls it reports through holdsMore, beyond those in
        // its struct.
        if (inside(c, m.ranking) || m.ranking.holdsMore(c)) return 5;
        if (inside(c, m.options)) return 6;
        return -1;
    };
    // Index i here is the tab index the constructor builds and the i-th page of PageControl1.
    std::vector<std::vector<Control*>> tabs(7);
    int current = -1;
    for (Control* c : m.controls()) {
        int t = tabOf(c);
        if (t >= 0) current = t;
        if (current < 0 || dynamic_cast<MenuItem*>(c) || c == &m.PageControl1) continue;
        tabs[static_cast<std::size_t>(current)].push_back(c);
    }
    return tabs;
}

MainWindow::MainWindow(MainForm& form, QWidget* parent) : QMainWindow(parent), form_(form) {
    setObjectName(qs(form.name()));
    setWindowTitle(qs(form.caption()));
    buildMenus();

    tabs_ = new QTabWidget;
    auto perTab = tabControls(form);
    for (std::size_t i = 0; i < perTab.size(); ++i) {
        // The placers live as long as the window; its destructor deletes the widgets before them.
        placers_.push_back(std::make_unique<ControlPlacer>(perTab[i]));
        ControlPlacer& p = *placers_.back();
        // The index picks the layout, so this order must match tabOf's numbering.
        QWidget* page = i == 0   ? buildSiteData(p)
                        : i == 1 ? buildEngines(p)
                        : i == 2 ? buildSubmit(p)
                        : i == 3 ? buildPageBuilderPage(form.pagebuilder, p)
                        : i == 4 ? buildSearchTab(p, form.searchtab)
                        : i == 5 ? buildRankingTab(p, form.ranking)
                        : i == 6 ? buildOptions(p)
                                 : buildGeneric(p);
        const auto& pages = form.PageControl1.pages();
        // The page's object name and tab caption come from PageControl1's page at the same index;
        // a built page is added as a tab only when that page exists.
        if (i < pages.size()) {
            page->setObjectName(qs(pages[i].name));
            tabs_->addTab(page, qs(pages[i].caption));
        }
    }
    bindControl(tabs_, form.PageControl1);
    setCentralWidget(tabs_);

    // Runs whenever the form notifies; the title is set only when the caption has changed.
    formListener_ = form.subscribe([this] {
        if (windowTitle() != qs(form_.caption())) setWindowTitle(qs(form_.caption()));
    });
    // Lets the form close the window, which goes through closeEvent.
    form.onCloseRequest = [this] { close(); };
    // The form's size, grown to at least the layout's minimum size hint and 780 by 560; a 640 by
    // 480 form opens at 780 by 560.
    resize(QSize(form.width(), form.height()).expandedTo(minimumSizeHint()).expandedTo(QSize(780, 560)));
}

// Both hooks capture this, so they are cleared first; otherwise the form could call into a
// destroyed window.
MainWindow::~MainWindow() {
    form_.unsubscribe(formListener_);
    form_.onCloseRequest = nullptr;
    // The widgets go before the placers and the form: they listen to its controls.
    delete takeCentralWidget();
    // The menu bar goes too, since its actions are bound to the form's MenuItem controls.
    delete menuBar();
}

void MainWindow::buildMenus() {
    // One menu per distinct menu() name, created with its first item; the map only finds it again,
    // and menus appear in the order their first items do.
    std::map<std::string, QMenu*> menus;
    for (Control* c : form_.controls()) {
        auto* item = dynamic_cast<MenuItem*>(c);
        if (!item) continue;
        QMenu*& menu = menus[item->menu()];
        if (!menu) {
            // The menu titles get their accelerators: Alt+F, Alt+H.
            menu = menuBar()->addMenu("&" + qs(item->menu()));
            menu->setObjectName(qs(item->menu()) + "Menu");
        }
        // Added without text; bindAction ties the action to its item.
        auto* a = menu->addAction(QString());
        bindAction(a, *item);
        // Exit gets a separator above it and the platform's Quit shortcut; Help2 gets
        // HelpContents; About1 gets a separator above it.
        if (item == &form_.Exit1) {
            menu->insertSeparator(a);
            a->setShortcut(QKeySequence::Quit);
        } else if (item == &form_.Help2) {
            a->setShortcut(QKeySequence::HelpContents);
        } else if (item == &form_.About1) {
            menu->insertSeparator(a);
        }
    }
}

// For a tab with no hand-made layout: each control not yet placed goes into one grid inside a
// frameless scroll area that resizes its content, so a long tab scrolls instead of growing the
// window.
QWidget* MainWindow::buildGeneric(ControlPlacer& p) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    p.layoutGeneric(grid, p.unplaced());
    scroll->setWidget(inner);
    return scroll;
}

// Controls the tab's hand-made layout did not place go into a nested grid at row r spanning all of
// the grid's columns, so a control added to the form still shows; with none left, nothing is
// added.
void MainWindow::addRest(ControlPlacer& p, QGridLayout* grid, int r) {
    auto rest = p.unplaced();
    if (rest.empty()) return;
    auto* g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    p.layoutGeneric(g, rest);
    grid->addLayout(g, r, 0, 1, grid->columnCount());
}

// A four-column grid of label and field pairs, with columns 1 and 3 taking the spare width; r
// counts the rows as they fill.
QWidget* MainWindow::buildSiteData(ControlPlacer& p) {
    SiteDataTab& s = form_.site;
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    int r = 0;

    auto* web = new QHBoxLayout;
    auto* url1 = p.get<QComboBox>(s.url1);
    // url1 keeps room for at least 8 characters, while url2 takes the stretch.
    url1->setMinimumContentsLength(8);
    web->addWidget(url1);
    web->addWidget(p.widget(s.url2), 1);
    web->addWidget(p.widget(s.url));  // the full address: hidden
    g->addWidget(p.widget(s.webpagelabel), r, 0);
    g->addLayout(web, r++, 1, 1, 3);
    row(g, r++, 0, p.widget(s.titlelabel), p.widget(s.title), 3);

    auto* desc = p.get<QPlainTextEdit>(s.desc);
    desc->setTabChangesFocus(true);
    // At least four text lines high, plus 12 pixels.
    desc->setMinimumHeight(desc->fontMetrics().lineSpacing() * 4 + 12);
    g->addWidget(p.widget(s.desclabel), r, 0, Qt::AlignTop);
    g->setRowStretch(r, 1);  // the description takes the room a larger window gives
    g->addWidget(desc, r++, 1, 1, 3);

    auto* category = p.get<QComboBox>(s.category);
    category->setMinimumContentsLength(28);
    category->setMaxVisibleItems(20);
    g->addWidget(p.widget(s.categorylabel), r, 0);
    g->addWidget(category, r++, 1, 1, 2, Qt::AlignLeft);

    // Three rows of six keyword boxes.
    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(4);
    // Key i goes to row i / 6, column i % 6, so key 7 lands in row 1, column 1.
    for (int i = 0; i < 18; ++i) keys->addWidget(p.widget(s.key(i)), i / 6, i % 6);
    g->addWidget(p.widget(s.keywordslabel), r, 0, Qt::AlignTop);
    g->addLayout(keys, r++, 1, 1, 3);

    // Two pairs share a row, in columns 0-1 and 2-3; r advances only after the second.
    row(g, r, 0, p.widget(s.namelabel), p.widget(s.name));
    row(g, r++, 2, p.widget(s.companylabel), p.widget(s.company));
    row(g, r, 0, p.widget(s.emaillabel), p.widget(s.email));
    row(g, r++, 2, p.widget(s.addresslabel), p.widget(s.address));
    row(g, r, 0, p.widget(s.citylabel), p.widget(s.city));
    row(g, r++, 2, p.widget(s.statelabel), p.widget(s.state));
    row(g, r, 0, p.widget(s.ziplabel), p.widget(s.zip));
    row(g, r++, 2, p.widget(s.countrylabel), p.widget(s.country));
    row(g, r, 0, p.widget(s.phonelabel), p.widget(s.phone));
    row(g, r++, 2, p.widget(s.faxlabel), p.widget(s.fax));
    g->addWidget(buildIndexNowGroup(p, s), r++, 0, 1, 4);

    // A 6-pixel gap above the bottom row.
    g->setRowMinimumHeight(r++, 6);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(p.widget(s.lastruntext));
    bottom->addStretch(1);
    bottom->addWidget(p.widget(s.savedbb));
    bottom->addWidget(p.widget(s.loaddbb));
    bottom->addWidget(p.widget(s.cleardbb));
    g->addLayout(bottom, r++, 0, 1, 4);
    addRest(p, g, r);
    return page;
}

// Columns 0 and 2 share the spare width equally, and row 1, where the lists are, takes the spare
// height.
QWidget* MainWindow::buildEngines(ControlPlacer& p) {
    EnginesTab& e = form_.engines;
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(1, 1);

    // The catalogue at the left, the selection at the right, the buttons
    // that move engines between them in the middle.
    g->addWidget(p.widget(e.label1), 0, 0);
    g->addWidget(p.widget(e.ListBox1), 1, 0);
    auto* mid = new QVBoxLayout;
    auto* move = p.get<QPushButton>(e.Button1);
    move->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    mid->addWidget(move);
    mid->addSpacing(12);
    mid->addWidget(p.widget(e.Button2));
    mid->addWidget(p.widget(e.BitBtn5));
    mid->addSpacing(12);
    mid->addWidget(p.widget(e.Button3));
    mid->addStretch(1);
    g->addLayout(mid, 1, 1);
    g->addWidget(p.widget(e.Label3), 0, 2);
    g->addWidget(p.widget(e.ListBox2), 1, 2);

    // The selection's own buttons under it: save it under a name, load one.
    auto* lists = new QHBoxLayout;
    lists->addStretch(1);
    auto* save = p.get<QPushButton>(e.FlatButton4);
    save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    auto* load = p.get<QPushButton>(e.FlatButton3);
    load->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    lists->addWidget(save);
    lists->addWidget(load);
    // Row 2, under the selection only.
    g->addLayout(lists, 2, 2);
    addRest(p, g, 3);
    return page;
}

namespace {

// A caption with its three-digit counter beside it.
QHBoxLayout* counted(QWidget* caption, QWidget* counter) {
    auto* h = new QHBoxLayout;
    h->addWidget(caption);
    h->addWidget(counter);
    // The stretch keeps the caption and counter together at the left.
    h->addStretch(1);
    return h;
}

// A label showing a text the program puts in (an address, an engine name)
// that must not widen the window however long it is.
QLabel* runText(QLabel* l) {
    // With the Ignored horizontal policy the layout disregards the text's width, so only these 40
    // pixels remain as a floor.
    l->setMinimumWidth(40);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// Puts a label's caption into its tool tip when the mouse moves over it.
class CaptionTip : public QObject {
public:
    // Parented to the widget, so it is deleted with it; the Label must outlive the widget.
    CaptionTip(QWidget* w, Label& c) : QObject(w), label_(c) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // Refreshed on each move or entry, so the tip follows a caption that changes during a run;
        // returning false lets the widget still get the event.
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) label_.setHint(label_.caption());
        return false;
    }

private:
    Label& label_;
};

}  // namespace

// Three bands stacked: the lists with stretch 4, the run panel with none, and the results with
// stretch 5.
QWidget* MainWindow::buildSubmit(ControlPlacer& p) {
    SubmitTab& s = form_.submit;
    auto* page = new QWidget;
    auto* top = new QVBoxLayout(page);

    // The sites to submit and the engines still to submit, side by side.
    auto* lists = new QHBoxLayout;
    auto* sites = new QGridLayout;
    sites->setColumnStretch(0, 1);
    sites->addWidget(p.widget(s.sitestosubmitl), 0, 0, 1, 2);
    auto* cb = p.get<QComboBox>(s.sitestosubmitcb);
    cb->setMinimumContentsLength(20);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sites->addWidget(cb, 1, 0);
    sites->addWidget(p.widget(s.addbtn), 1, 1);
    // The site list spans rows 2 to 5; row 3 stretches, so Remove stays at the top and Load and
    // Save sit at the bottom beside it.
    sites->addWidget(p.widget(s.ListBox4), 2, 0, 4, 1);
    sites->addWidget(p.widget(s.removebtn), 2, 1);
    sites->setRowStretch(3, 1);
    sites->addWidget(p.widget(s.loadlistbtn), 4, 1);
    sites->addWidget(p.widget(s.savelistbtn), 5, 1);
    // The sites and the remaining engines share the width 3 to 2.
    lists->addLayout(sites, 3);
    auto* still = new QVBoxLayout;
    still->addLayout(counted(p.widget(s.Label2), p.widget(s.ledn1)));
    still->addWidget(p.widget(s.ListBox3), 1);
    lists->addSpacing(8);
    lists->addLayout(still, 2);
    top->addLayout(lists, 4);

    // The run: its buttons, what it is doing, how far it has come.
    auto* runBox = new QFrame;
    runBox->setObjectName("runpanel");
    runBox->setFrameShape(QFrame::StyledPanel);
    auto* run = new QGridLayout(runBox);
    auto* buttons = new QHBoxLayout;
    auto* submitb = p.get<QPushButton>(s.submitbtn);
    // A bold copy of the button's font, which is also used for the status text.
    QFont bold = submitb->font();
    bold.setBold(true);
    submitb->setFont(bold);
    submitb->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    buttons->addWidget(submitb);
    p.get<QPushButton>(s.pausebtn)->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    p.get<QPushButton>(s.skipbtn)->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    p.get<QPushButton>(s.cancelbtn)->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    for (Button* b : {&s.pausebtn, &s.skipbtn, &s.cancelbtn}) buttons->addWidget(p.widget(*b));
    buttons->addStretch(1);
    run->addLayout(buttons, 0, 0, 1, 2);

    auto* status = new QHBoxLayout;
    auto* lamp = p.widget(s.Led);
    // A fixed 18 by 18 square, whatever the layout offers.
    lamp->setFixedSize(18, 18);
    status->addWidget(lamp);
    auto* statusl = runText(p.get<QLabel>(s.statusl));
    statusl->setFont(bold);
    status->addWidget(statusl, 1);
    run->addLayout(status, 1, 0, 1, 2);
    auto* site = runText(p.get<QLabel>(s.beingsubmittedl));
    // Owned by the label; shows its full caption, which may not fit in the label.
    new CaptionTip(site, s.beingsubmittedl);
    run->addWidget(site, 2, 0, 1, 2);
    run->addWidget(runText(p.get<QLabel>(s.currentenginel)), 3, 0, 1, 2);

    auto* gauges = new QGridLayout;
    gauges->setColumnStretch(1, 1);
    gauges->addWidget(p.widget(s.completedlabel), 0, 0);
    gauges->addWidget(p.widget(s.ProgressBar1), 0, 1);
    gauges->addWidget(p.widget(s.ledn6), 0, 2);
    gauges->addWidget(p.widget(s.remaininglabel), 1, 0);
    gauges->addWidget(p.widget(s.ProgressBar2), 1, 1);
    gauges->addWidget(p.widget(s.ledn7), 1, 2);
    // The site's score so far under them.
    auto* score = new QHBoxLayout;
    score->addStretch(1);
    score->addWidget(new QLabel(tr("Succeeded")));
    score->addWidget(p.widget(s.ledn4));
    score->addSpacing(12);
    score->addWidget(new QLabel(tr("Failed")));
    score->addWidget(p.widget(s.ledn5));
    gauges->addLayout(score, 2, 0, 1, 3);
    // The gauges sit in column 2 beside all four rows of buttons and texts, at least 340 pixels
    // wide.
    run->addLayout(gauges, 0, 2, 4, 1);
    run->setColumnMinimumWidth(2, 340);
    run->setColumnStretch(1, 1);
    run->setColumnStretch(2, 1);
    top->addWidget(runBox);

    // The outcome of the site: what succeeded, what failed, and the reports.
    auto* results = new QGridLayout;
    results->setColumnStretch(0, 1);
    results->setColumnStretch(1, 1);
    results->addLayout(counted(p.widget(s.successlabel), p.widget(s.ledn2)), 0, 0);
    results->addWidget(p.widget(s.successlist), 1, 0);
    results->addLayout(counted(p.widget(s.failedlabel), p.widget(s.ledn3)), 0, 1);
    results->addWidget(p.widget(s.failedlist), 1, 1);
    auto* reports = new QHBoxLayout;
    reports->addStretch(1);
    for (Button* b : {&s.htmlbtn, &s.textbtn, &s.emailbtn}) reports->addWidget(p.widget(*b));
    results->addLayout(reports, 2, 0, 1, 2);
    top->addLayout(results, 5);

    // Does what addRest does, for a box layout instead of a grid.
    if (!p.unplaced().empty()) {
        auto* rest = new QGridLayout;
        rest->setContentsMargins(0, 0, 0, 0);
        p.layoutGeneric(rest, p.unplaced());
        top->addLayout(rest);
    }
    return page;
}

// Two columns of stacked groups, with widths in the ratio 4 to 5.
QWidget* MainWindow::buildOptions(ControlPlacer& p) {
    OptionsTab& o = form_.options;
    auto* page = new QWidget;
    auto* top = new QGridLayout(page);
    top->setColumnStretch(0, 4);
    top->setColumnStretch(1, 5);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left, 0, 0);
    top->addLayout(right, 0, 1);

    // Every group's grid lets its field column stretch.
    auto form = [](QGroupBox* box) {
        auto* g = new QGridLayout(box);
        g->setColumnStretch(1, 1);
        return g;
    };

    QGroupBox* report = p.group(o.reportgroup);
    QGridLayout* rg = form(report);
    row(rg, 0, 0, p.widget(o.goldnamelabel), p.widget(o.goldname));
    row(rg, 1, 0, p.widget(o.goldurllabel), p.widget(o.goldurl));
    left->addWidget(report);

    QGroupBox* mail = p.group(o.emailgroup);
    QGridLayout* mg = form(mail);
    row(mg, 0, 0, p.widget(o.smtpservlabel), p.widget(o.smtpserv));
    row(mg, 1, 0, p.widget(o.fromaddrlabel), p.widget(o.fromaddr));
    row(mg, 2, 0, p.widget(o.emailfromlabel), p.widget(o.emailfrom));
    row(mg, 3, 0, p.widget(o.emailsubjlabel), p.widget(o.emailsubj));
    row(mg, 4, 0, p.widget(o.smtpuserlabel), p.widget(o.smtpuser));
    auto* password = p.get<QLineEdit>(o.smtppass);
    password->setEchoMode(QLineEdit::Password);
    row(mg, 5, 0, p.widget(o.smtppasslabel), password);
    left->addWidget(mail);

    left->addWidget(p.widget(o.custmemolabel));
    auto* memo = p.get<QPlainTextEdit>(o.custmemo);
    memo->setTabChangesFocus(true);
    left->addWidget(memo, 1);

    QGroupBox* proxy = p.group(o.proxygroup);
    auto* pg = new QHBoxLayout(proxy);
    pg->addWidget(p.widget(o.proxycheck));
    pg->addWidget(p.widget(o.proxyserver), 1);
    pg->addWidget(p.widget(o.proxyportlabel));
    auto* port = p.get<QLineEdit>(o.proxyport);
    // Room for six zero digits plus 16 pixels.
    port->setMaximumWidth(port->fontMetrics().horizontalAdvance("000000") + 16);
    pg->addWidget(port);
    right->addWidget(proxy);

    QGroupBox* tls = p.group(o.tlsgroup);
    auto* tg = new QHBoxLayout(tls);
    tg->addWidget(p.widget(o.cafilelabel));
    tg->addWidget(p.widget(o.cafile), 1);
    auto* caBrowse = p.get<QPushButton>(o.cafilebtn);
    caBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    caBrowse->setAccessibleName("Browse");
    tg->addWidget(caBrowse);
    right->addWidget(tls);

    QGroupBox* wav = p.group(o.wavgroup);
    QGridLayout* wg = form(wav);
    // The browse column keeps its width; the path column takes the rest.
    wg->setColumnStretch(0, 0);
    wg->setColumnStretch(1, 1);
    // Each row of the sound group holds a browse button, a path and a check box, in the order of
    // rows.
    struct WavRow {
        Button& browse;
        Edit& path;
        CheckBox& check;
    };
    const WavRow rows[] = {{o.BitBtn12, o.subwav, o.subwavchk},
                           {o.BitBtn15, o.sitewav, o.sitewavchk},
                           {o.BitBtn16, o.completewav, o.completewavchk},
                           {o.BitBtn17, o.failwav, o.failwavchk}};
    int wr = 0;
    for (const WavRow& w : rows) {
        auto* browse = p.get<QPushButton>(w.browse);
        // The browse buttons show a folder picture in place of a caption.
        browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        browse->setAccessibleName("Browse");
        // A tool tip the control already has is kept.
        if (browse->toolTip().isEmpty()) browse->setToolTip("Select a WAV Sound");
        wg->addWidget(browse, wr, 0);
        wg->addWidget(p.widget(w.path), wr, 1);
        wg->addWidget(p.widget(w.check), wr, 2);
        ++wr;
    }
    right->addWidget(wav);

    QGroupBox* autoReports = p.group(o.autogroup);
    auto* ag = new QVBoxLayout(autoReports);
    auto* autolabel = p.get<QLabel>(o.autolabel);
    autolabel->setWordWrap(true);
    ag->addWidget(autolabel);
    auto* checks = new QHBoxLayout;
    checks->addWidget(p.widget(o.emailcheck));
    checks->addWidget(p.widget(o.htmlcheck));
    checks->addWidget(p.widget(o.textcheck));
    checks->addStretch(1);
    ag->addLayout(checks);
    right->addWidget(autoReports);
    right->addWidget(buildAlertOptions(p, o));

    auto* timeout = new QHBoxLayout;
    timeout->addWidget(p.widget(o.timeoutlabel));
    auto* tcb = p.get<QComboBox>(o.timeoutcb);
    tcb->setMinimumContentsLength(4);
    tcb->setMaxVisibleItems(15);
    timeout->addWidget(tcb);
    timeout->addWidget(p.widget(o.secondslabel));
    timeout->addStretch(1);
    right->addLayout(timeout);
    // Pushes the button row to the bottom of the right column.
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(p.widget(o.Updatebtn));
    buttons->addWidget(p.widget(o.clearlogbtn));
    buttons->addWidget(p.widget(o.viewlogbtn));
    buttons->addStretch(1);
    right->addLayout(buttons);

    // Leftover controls go to row 1, across both columns.
    addRest(p, top, 1);
    return page;
}

// closed_ makes the stops and FormClose happen once, however many close events arrive; the event
// is always accepted, so the window closes even when FormClose throws.
void MainWindow::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        // A run in progress stops; it unwinds once this handler returns.
        form_.stopRunForClose();
        form_.stopRankForClose();
        try {
            // Called only after both runs have been told to stop.
            form_.FormClose();
        } catch (const AppError& err) {
            // The window closes anyway; what could be written has been.
            form_.ui().showMessage(err.what());
        }
    }
    e->accept();
}

}  // namespace halvex
