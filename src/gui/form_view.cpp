/*
 * Builds dialogs for the program's forms. ControlPlacer creates and caches one bound widget per
 * control; each hand-made layout asks it for the widgets it places, then gives the remainder to
 * layoutGeneric. FormView chooses a layout by the form's name or type, picks a default button,
 * sizes itself from the form and listens to the form for caption and modal-result changes. The
 * modal result is shared state: runModal, reject and formChanged read and set it on the form, and
 * a result that is set is what ends exec().
 */
#include "form_view.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/about_form.h"
#include "autobatch_view.h"
#include "binder.h"
#include "email_report_view.h"
#include "forms/control.h"
#include "history/history_form.h"
#include "history_window.h"
#include "mail/email_report.h"
#include "rank/rank_engines_form.h"
#include "rank_engines_view.h"
#include "schedule/schedule_form.h"
#include "splash.h"
#include "submit/autobatch_form.h"
#include "submit/error_log.h"
#include "submit/run_windows.h"
#include "update/httpgetf.h"
#include "update_window.h"

namespace halvex {

namespace {

bool isField(const Control* c) {
    // A field fits the right-hand column beside a label. A simple combo box is not one, since its
    // list is always open.
    if (auto* cb = dynamic_cast<const ComboBox*>(c)) return !cb->simple();
    return dynamic_cast<const Edit*>(c) || dynamic_cast<const Gauge*>(c) || dynamic_cast<const LedNumber*>(c) ||
           dynamic_cast<const Lamp*>(c);
}

bool isTall(const Control* c) {
    // These controls can use extra height; a visible one gets the row stretch in layoutGeneric.
    if (auto* cb = dynamic_cast<const ComboBox*>(c)) return cb->simple();
    return dynamic_cast<const Memo*>(c) || dynamic_cast<const ListBox*>(c) || dynamic_cast<const HtmlView*>(c);
}

bool isToggle(const Control* c) { return dynamic_cast<const CheckBox*>(c) || dynamic_cast<const RadioButton*>(c); }

QString plainCaption(const QString& s) {
    // Strips accelerator markers so captions compare as they are shown: "&OK" becomes "OK".
    QString r = s;
    return r.remove('&');
}

}  // namespace

// ---------------------------------------------------------------- placer

QWidget* ControlPlacer::widget(Control& c) {
    auto it = widgets_.find(&c);
    if (it != widgets_.end()) return it->second;
    QWidget* w = createControlWidget(c);
    // A control with no widget is recorded as nullptr too, so from then on it counts as placed and
    // is not asked for again.
    widgets_[&c] = w;
    return w;
}

QGroupBox* ControlPlacer::group(Label& caption) {
    auto it = widgets_.find(&caption);
    if (it != widgets_.end()) return qobject_cast<QGroupBox*>(it->second);
    auto* g = new QGroupBox;
    bindControl(g, caption);
    // Recorded under the label, so the label counts as placed and never gets a separate widget.
    widgets_[&caption] = g;
    return g;
}

std::vector<Control*> ControlPlacer::unplaced() const {
    std::vector<Control*> r;
    for (Control* c : controls_)
        if (!placed(*c) && !dynamic_cast<MenuItem*>(c)) r.push_back(c);
    return r;
}

int ControlPlacer::layoutGeneric(QGridLayout* grid, const std::vector<Control*>& all, int row) {
    const int first = row;
    grid->setColumnStretch(1, 1);
    // Hidden controls go last, so they split no run of buttons or fields.
    std::vector<Control*> cs, hidden;
    // The split keeps the original order among the visible controls and among the hidden ones.
    for (Control* c : all) (c->visible() ? cs : hidden).push_back(c);
    cs.insert(cs.end(), hidden.begin(), hidden.end());
    bool stretched = false;
    for (std::size_t i = 0; i < cs.size(); ++i) {
        Control* c = cs[i];
        if (placed(*c) || dynamic_cast<MenuItem*>(c)) continue;
        // A label pairs with the next control only if that one is a field not yet placed: Label
        // then Edit puts both on one row, and the Edit is skipped by the outer loop.
        if (dynamic_cast<Label*>(c) && i + 1 < cs.size() && isField(cs[i + 1]) && !placed(*cs[i + 1])) {
            grid->addWidget(widget(*c), row, 0);
            grid->addWidget(widget(*cs[i + 1]), row, 1);
            ++i;
        } else if (dynamic_cast<Button*>(c)) {
            auto* h = new QHBoxLayout;
            h->addStretch(1);
            for (; i < cs.size() && dynamic_cast<Button*>(cs[i]); ++i) h->addWidget(widget(*cs[i]));
            // The inner loop stops on the first non-button; stepping back one lets the outer ++i
            // land on that control.
            --i;
            grid->addLayout(h, row, 0, 1, 2);
        } else if (isToggle(c)) {
            auto* g = new QGridLayout;
            int n = 0;
            // Toggles fill rows of four: six check boxes take cells (0,0) to (0,3), then (1,0) and
            // (1,1), all inside a single row of the outer grid.
            for (; i < cs.size() && isToggle(cs[i]); ++i, ++n) g->addWidget(widget(*cs[i]), n / 4, n % 4);
            --i;
            grid->addLayout(g, row, 0, 1, 2);
        } else {
            QWidget* w = widget(*c);
            if (!w) continue;  // a kind of control that has no widget
            // Captions over 50 characters wrap, so the label is not laid out at its full
            // single-line width.
            if (auto* l = qobject_cast<QLabel*>(w); l && l->text().size() > 50) l->setWordWrap(true);
            grid->addWidget(w, row, 0, 1, 2);
            if (isTall(c) && c->visible()) {
                grid->setRowStretch(row, 1);
                stretched = true;
            }
        }
        // Skipped controls never reach this line, so they use no row.
        ++row;
    }
    // Without a tall control the rows keep together at the top.
    if (!stretched) grid->setRowStretch(row, 1);
    // Counts only the rows used, so a caller can continue below at firstRow plus this value.
    return row - first;
}

// ---------------------------------------------------------------- dialog

FormView::FormView(Form& form, QWidget* parent, std::unique_ptr<Form> owned)
    : QDialog(parent), form_(form), owned_(std::move(owned)), placer_(form.controls()) {
    setObjectName(qs(form.name()));
    setWindowTitle(qs(form.caption()));
    // The About box is chosen by its form name and each other hand layout by the form's dynamic
    // type; everything else gets the generic grid.
    if (form.name() == "TAboutBox") layoutAbout();
    else if (auto* viewer = dynamic_cast<ResponseViewerForm*>(&form)) layoutResponses(*viewer);
    else if (auto* batch = dynamic_cast<AutoBatchForm*>(&form)) layoutAutoBatch(this, placer_, *batch);
    else if (auto* mail = dynamic_cast<EmailReportForm*>(&form)) layoutEmailReport(*this, placer_, *mail);
    else if (auto* update = dynamic_cast<GetengForm*>(&form)) layoutUpdateWindow(*update, placer_, this);
    else if (auto* log = dynamic_cast<LogViewForm*>(&form)) layoutLog(*log);
    else if (auto* engines = dynamic_cast<RankEnginesForm*>(&form)) layoutRankEngines(*this, placer_, *engines);
    else if (auto* schedule = dynamic_cast<ScheduleForm*>(&form)) layoutSchedule(*this, placer_, *schedule);
    else if (auto* history = dynamic_cast<HistoryForm*>(&form)) layoutHistoryWindow(*this, placer_, *history);
    else layoutGeneric();
    // Runs after the layout, because it searches the widgets the layout created.
    chooseDefaultButton();
    // The form's width; its height unless the layout needs less (a viewer,
    // a window that is one text to read, or the history with its chart,
    // takes its whole size: its panes use the room).
    const bool reader = (form.controls().size() == 1 && dynamic_cast<Memo*>(form.controls()[0])) ||
                        dynamic_cast<HistoryForm*>(&form);
    // A form 400 high whose layout wants 250 opens 250 high, while a viewer or reader opens 400
    // high; in every case the size is at least the minimum size hint.
    int height = dynamic_cast<ResponseViewerForm*>(&form) || reader ? form.height()
                                                                    : std::min(form.height(), sizeHint().height());
    resize(QSize(form.width(), height).expandedTo(minimumSizeHint()));
    // Subscribed last, so the form's changes during construction never reach a half-built view.
    formListener_ = form.subscribe([this] { formChanged(); });
}

FormView::~FormView() {
    // Members are destroyed after this body, and QDialog deletes its children only after that,
    // when owned_ may already have deleted the form. Deleting the widgets here lets their bindings
    // unsubscribe while the controls still exist.
    form_.unsubscribe(formListener_);
    // The widgets go first: they listen to controls of the form.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void FormView::layoutGeneric() {
    auto* grid = new QGridLayout(this);
    placer_.layoutGeneric(grid, placer_.controls());
}

void FormView::layoutResponses(ResponseViewerForm& f) {
    // The answer as it arrives above, the page it makes below; the person
    // moves the border between them.
    auto* v = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("responsesplitter");
    auto* memo = placer_.get<QPlainTextEdit>(f.Memo1);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    split->addWidget(memo);
    split->addWidget(placer_.widget(f.WebBrowser1));
    // Extra height is shared 2:3 between the text and the page: 500 extra pixels become 200 and
    // 300.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    // Neither pane can be dragged shut.
    split->setChildrenCollapsible(false);
    v->addWidget(split, 1);
    if (!placer_.unplaced().empty()) {
        auto* rest = new QGridLayout;
        placer_.layoutGeneric(rest, placer_.unplaced());
        v->addLayout(rest);
    }
}

void FormView::layoutAbout() {
    // Only reached for the form named TAboutBox, which is taken to be an AboutForm.
    auto& a = dynamic_cast<AboutForm&>(form_);
    auto* v = new QVBoxLayout(this);
    auto* banner = new BannerWidget(this);
    banner->setMinimumHeight(70);
    v->addWidget(banner);
    QFont big = font();
    // The product name is shown 1.3 times the dialog's font size, and bold.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    QWidget* product = placer_.widget(a.product);
    product->setFont(big);
    for (Control* c : {static_cast<Control*>(&a.product), static_cast<Control*>(&a.maker), static_cast<Control*>(&a.web)}) {
        auto* l = qobject_cast<QLabel*>(placer_.widget(*c));
        l->setAlignment(Qt::AlignHCenter);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(l);
    }
    // The debug switch has no size: only its accelerator (Alt+D) reaches it.
    auto* debug = placer_.get<QPushButton>(a.debugb);
    debug->setFixedSize(0, 0);
    debug->setFocusPolicy(Qt::NoFocus);
    // Without auto-default it never becomes the default button on receiving focus; its zero size
    // also makes chooseDefaultButton skip it.
    debug->setAutoDefault(false);
    // It is in no layout, so it needs the dialog as parent to be part of the window. Fetching it
    // through the placer already marked it placed, so the generic grid below leaves it out.
    debug->setParent(this);
    auto* rest = new QGridLayout;
    placer_.layoutGeneric(rest, placer_.unplaced());
    v->addStretch(1);
    v->addLayout(rest);
}

void FormView::chooseDefaultButton() {
    QPushButton* chosen = nullptr;
    for (auto* b : findChildren<QPushButton*>()) {
        // Skips zero-sized buttons, such as the About box's debug switch.
        if (b->width() == 0 && b->maximumWidth() == 0) continue;
        // OK is matched in any case after removing accelerator markers, and it wins over button
        // order; findChildren also finds buttons inside group boxes.
        if (plainCaption(b->text()).compare("OK", Qt::CaseInsensitive) == 0) {
            chosen = b;
            break;
        }
    }
    if (!chosen) {
        // Otherwise the first button of the window, in the order of its controls.
        for (Control* c : form_.controls()) {
            // Only placed buttons count, and a maximumWidth of 0 rules a button out.
            if (!dynamic_cast<Button*>(c) || !placer_.placed(*c)) continue;
            auto* b = qobject_cast<QPushButton*>(placer_.widget(*c));
            if (b && b->maximumWidth() > 0) {
                chosen = b;
                break;
            }
        }
    }
    if (chosen) chosen->setDefault(true);
}

void FormView::formChanged() {
    if (windowTitle() != qs(form_.caption())) setWindowTitle(qs(form_.caption()));
    // Ok and Yes accept the dialog and any other result rejects it. A hidden view is not closed,
    // so a result set before exec() runs does not call done().
    if (form_.modalResult() != ModalResult::None && isVisible()) {
        done(form_.modalResult() == ModalResult::Ok || form_.modalResult() == ModalResult::Yes ? Accepted : Rejected);
    }
}

void FormView::reject() {
    // As pressing the window's Cancel button, when it has one.
    if (form_.modalResult() == ModalResult::None) {
        for (Control* c : form_.controls()) {
            auto* b = dynamic_cast<Button*>(c);
            if (b && b->enabled() && b->visible() && plainCaption(qs(b->caption())) == "Cancel") {
                b->click();
                break;
            }
        }
    }
    // A window without such a button, or whose handler set no result, is cancelled.
    if (form_.modalResult() == ModalResult::None) form_.setModalResult(ModalResult::Cancel);
    // Skipped when formChanged already closed the dialog during the click.
    if (isVisible()) QDialog::reject();
}

ModalResult FormView::runModal() {
    // Clears any result left from an earlier showing, so a stale result cannot end this one at
    // once.
    form_.setModalResult(ModalResult::None);
    form_.FormShow();
    // FormShow may set a result itself, in which case the window is never shown.
    if (form_.modalResult() != ModalResult::None) return form_.modalResult();
    exec();
    if (form_.modalResult() == ModalResult::None) form_.setModalResult(ModalResult::Cancel);
    return form_.modalResult();
}

}  // namespace halvex
