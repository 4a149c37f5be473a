#include "main_window.h"

#include <QCloseEvent>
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
#include "util/errors.h"

namespace halvex {

namespace {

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

std::vector<std::vector<Control*>> MainWindow::tabControls(MainForm& m) {
    // A control belongs to the tab whose struct holds it; controls a tab
    // creates on the heap follow the tab's own, in creation order.
    auto tabOf = [&m](const Control* c) {
        if (inside(c, m.site)) return 0;
        if (inside(c, m.engines)) return 1;
        if (inside(c, m.submit)) return 2;
        if (inside(c, m.pagebuilder)) return 3;
        if (inside(c, m.searchtab)) return 4;
        if (inside(c, m.ranking)) return 5;
        if (inside(c, m.options)) return 6;
        return -1;
    };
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
        placers_.push_back(std::make_unique<ControlPlacer>(perTab[i]));
        ControlPlacer& p = *placers_.back();
        QWidget* page = i == 0 ? buildSiteData(p) : i == 6 ? buildOptions(p) : buildGeneric(p);
        const auto& pages = form.PageControl1.pages();
        if (i < pages.size()) {
            page->setObjectName(qs(pages[i].name));
            tabs_->addTab(page, qs(pages[i].caption));
        }
    }
    bindControl(tabs_, form.PageControl1);
    setCentralWidget(tabs_);

    formListener_ = form.subscribe([this] {
        if (windowTitle() != qs(form_.caption())) setWindowTitle(qs(form_.caption()));
    });
    form.onCloseRequest = [this] { close(); };
    resize(QSize(form.width(), form.height()).expandedTo(minimumSizeHint()).expandedTo(QSize(780, 560)));
}

MainWindow::~MainWindow() {
    form_.unsubscribe(formListener_);
    form_.onCloseRequest = nullptr;
    // The widgets go before the placers and the form: they listen to its controls.
    delete takeCentralWidget();
    delete menuBar();
}

void MainWindow::buildMenus() {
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
        auto* a = menu->addAction(QString());
        bindAction(a, *item);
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

void MainWindow::addRest(ControlPlacer& p, QGridLayout* grid, int r) {
    auto rest = p.unplaced();
    if (rest.empty()) return;
    auto* g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    p.layoutGeneric(g, rest);
    grid->addLayout(g, r, 0, 1, grid->columnCount());
}

QWidget* MainWindow::buildSiteData(ControlPlacer& p) {
    SiteDataTab& s = form_.site;
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    int r = 0;

    auto* web = new QHBoxLayout;
    auto* url1 = p.get<QComboBox>(s.url1);
    url1->setMinimumContentsLength(8);
    web->addWidget(url1);
    web->addWidget(p.widget(s.url2), 1);
    web->addWidget(p.widget(s.url));  // the full address: hidden
    g->addWidget(p.widget(s.webpagelabel), r, 0);
    g->addLayout(web, r++, 1, 1, 3);
    row(g, r++, 0, p.widget(s.titlelabel), p.widget(s.title), 3);

    auto* desc = p.get<QPlainTextEdit>(s.desc);
    desc->setTabChangesFocus(true);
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
    for (int i = 0; i < 18; ++i) keys->addWidget(p.widget(s.key(i)), i / 6, i % 6);
    g->addWidget(p.widget(s.keywordslabel), r, 0, Qt::AlignTop);
    g->addLayout(keys, r++, 1, 1, 3);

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
    port->setMaximumWidth(port->fontMetrics().horizontalAdvance("000000") + 16);
    pg->addWidget(port);
    right->addWidget(proxy);

    QGroupBox* wav = p.group(o.wavgroup);
    QGridLayout* wg = form(wav);
    wg->setColumnStretch(0, 0);
    wg->setColumnStretch(1, 1);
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

    auto* timeout = new QHBoxLayout;
    timeout->addWidget(p.widget(o.timeoutlabel));
    auto* tcb = p.get<QComboBox>(o.timeoutcb);
    tcb->setMinimumContentsLength(4);
    tcb->setMaxVisibleItems(15);
    timeout->addWidget(tcb);
    timeout->addWidget(p.widget(o.secondslabel));
    timeout->addStretch(1);
    right->addLayout(timeout);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(p.widget(o.Updatebtn));
    buttons->addWidget(p.widget(o.clearlogbtn));
    buttons->addWidget(p.widget(o.viewlogbtn));
    buttons->addStretch(1);
    right->addLayout(buttons);

    addRest(p, top, 1);
    return page;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        try {
            form_.FormClose();
        } catch (const AppError& err) {
            // The window closes anyway; what could be written has been.
            form_.ui().showMessage(err.what());
        }
    }
    e->accept();
}

}  // namespace halvex
