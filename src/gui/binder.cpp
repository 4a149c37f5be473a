/*
 * Connects the program's controls to Qt widgets in both directions. createControlWidget picks a
 * widget class for a control and hands both to bindControl, which dispatches on the control's
 * dynamic type to one bind function. Each bind function wraps a sync lambda in a Binding and runs
 * it once. The lambda copies the control's state onto the widget, touching only what differs. The
 * widget's user signals write into the control and run the sync again. The handlers skip their
 * work while the binding reports busy, so changes the sync itself makes to the widget are not
 * written back.
 */
#include "binder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "display_widgets.h"
#include "forms/control.h"

namespace halvex {

namespace {

std::string ss(const QString& s) { return s.toStdString(); }

// Example: 0xFF8000 gives (255, 128, 0); bits above the lowest 24 are ignored.
QColor rgb(std::uint32_t c) { return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

// What every widget shows of its control: enabled, visible, hint.
void syncCommon(QWidget* w, const Control& c) {
    // Each property is set only when it differs from the control's. A control that is not visible
    // also hides a widget that was never explicitly shown or hidden, so a new widget stays hidden
    // when its parent appears.
    if (w->isEnabled() != c.enabled()) w->setEnabled(c.enabled());
    // Hiding is always safe; showing a widget without a parent would make
    // it a window of its own (it shows with its parent later).
    if (!c.visible() && (!w->isHidden() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide))) w->hide();
    else if (c.visible() && w->isHidden() && w->parentWidget()) w->show();
    // The control's hint becomes the tooltip; an empty hint clears it.
    QString tip = qs(c.hint());
    if (w->toolTip() != tip) w->setToolTip(tip);
}

// Runs onExit of an edit when the focus leaves it for another control of
// the program (not when another program's window is activated).
class ExitFilter : public QObject {
public:
    ExitFilter(QObject* parent, Edit& e) : QObject(parent), edit_(e) {}
    // Returning false lets the focus-out event reach the edit as usual. Window activation and
    // popups such as a context menu take the focus without the edit being left, so they do not run
    // exit.
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::FocusOut) {
            auto reason = static_cast<QFocusEvent*>(ev)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edit_.exit();
        }
        return false;
    }

private:
    // The control is held by reference and must outlive the widget that owns this filter.
    Edit& edit_;
};

QStringList toQt(const std::vector<std::string>& items) {
    QStringList l;
    l.reserve(static_cast<qsizetype>(items.size()));
    for (const auto& i : items) l << qs(i);
    return l;
}

// Replaces a list widget's items when they differ from the control's.
void syncItems(QListWidget* lw, const std::vector<std::string>& items) {
    // Any difference in count or text rebuilds the whole list, which drops its selection and
    // current row; the callers set those again after this call.
    bool same = lw->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < lw->count(); ++i) same = lw->item(i)->text() == qs(items[static_cast<std::size_t>(i)]);
    if (same) return;
    lw->clear();
    lw->addItems(toQt(items));
}

// Only a QLabel gets a TextBlinker and plain-text captions, so markup in a caption shows as typed;
// for a group box blinker stays null, and only the title is synced.
void bindLabel(QWidget* w, Label& c) {
    TextBlinker* blinker = nullptr;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setTextFormat(Qt::PlainText);
        blinker = new TextBlinker(l, Label::blinkInterval);
    }
    auto* b = new Binding(w, c, [w, blinker, &c] {
        syncCommon(w, c);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text() != qs(c.caption())) l->setText(qs(c.caption()));
            // A color of 0 means the palette's window text color; any other value is read as
            // 0xRRGGBB by rgb.
            blinker->setColor(c.color() == 0 ? QApplication::palette(l).color(QPalette::WindowText) : rgb(c.color()));
            blinker->setBlinking(c.blinking());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (g->title() != qs(c.caption())) g->setTitle(qs(c.caption()));
        }
    });
    b->run();
}

QUrl pageUrl(const std::string& url) {
    // A local page: "file://" and an absolute path; extra slashes, as an
    // address written for another system may have, are tolerated.
    QString u = qs(url);
    if (u.startsWith("file:", Qt::CaseInsensitive)) {
        QString path = u.mid(5);
        while (path.startsWith('/')) path.remove(0, 1);
        return QUrl::fromLocalFile('/' + path);
    }
    return QUrl(u, QUrl::TolerantMode);
}

void bindHtmlView(QTextBrowser* w, HtmlView& c) {
    // A looking glass: links are not followed.
    w->setOpenLinks(false);
    w->setOpenExternalLinks(false);
    auto* b = new Binding(w, c, [w, &c, shown = 0]() mutable {
        syncCommon(w, c);
        // shown starts at 0, so nothing loads until navigations() is nonzero, and each later
        // change of the count loads once. Example: two navigations to the same address raise the
        // count to 1 and then 2; the second finds that address already shown and reloads it.
        if (c.navigations() == shown) return;
        shown = c.navigations();
        // The file behind the same address may have changed: read it anew.
        QUrl url = pageUrl(c.url());
        if (w->source() == url) w->reload();
        else w->setSource(url);
    });
    b->run();
}

void bindButton(QAbstractButton* w, Button& c) {
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        if (w->text() != qs(c.caption())) w->setText(qs(c.caption()));
    });
    // The click is passed on with no busy check; the connection is tied to b, so it ends with the
    // binding.
    QObject::connect(w, &QAbstractButton::clicked, b, [&c] { c.click(); });
    b->run();
}

void bindEdit(QLineEdit* w, Edit& c) {
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        if (w->text() != qs(c.text())) {
            w->setText(qs(c.text()));
            // A text put in by the program shows from its start.
            if (!w->hasFocus()) w->setCursorPosition(0);
        }
        if (w->isReadOnly() != c.readOnly()) w->setReadOnly(c.readOnly());
        // A maximum of 0 or less means no limit from the control, shown as 32767, QLineEdit's own
        // default.
        int max = c.maxLength() > 0 ? static_cast<int>(c.maxLength()) : 32767;
        if (w->maxLength() != max) w->setMaxLength(max);
    });
    // textEdited is emitted only for the user's typing, not for setText in the sync.
    QObject::connect(w, &QLineEdit::textEdited, b, [b, &c](const QString& t) {
        if (b->busy()) return;
        c.setText(ss(t));
        b->run();  // the control may have changed what was typed (line breaks, length)
    });
    // The filter is a child of the edit widget and goes with it.
    w->installEventFilter(new ExitFilter(w, c));
    b->run();
}

void bindMemo(QPlainTextEdit* w, Memo& c) {
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        if (memoLines(w->toPlainText()) != c.lines()) {
            int pos = w->textCursor().position();
            QStringList lines = toQt(c.lines());
            w->setPlainText(lines.join('\n'));
            QTextCursor cur = w->textCursor();
            // characterCount includes the closing paragraph separator, so count minus 1 is the
            // last valid cursor position; the old position is clamped to it when the text got
            // shorter.
            cur.setPosition(std::min(pos, static_cast<int>(w->document()->characterCount()) - 1));
            w->setTextCursor(cur);
        }
        if (w->isReadOnly() != c.readOnly()) w->setReadOnly(c.readOnly());
    });
    // setPlainText in the sync also emits textChanged, which the busy check drops. A user change
    // becomes the control's lines and is synced back, in case the control altered them.
    QObject::connect(w, &QPlainTextEdit::textChanged, b, [b, w, &c] {
        if (b->busy()) return;
        c.setLines(memoLines(w->toPlainText()));
        b->run();
    });
    b->run();
}

void bindListBox(QListWidget* w, ListBox& c) {
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        syncItems(w, c.items());
        auto mode = c.multiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
        if (w->selectionMode() != mode) w->setSelectionMode(mode);
        for (int i = 0; i < w->count(); ++i) {
            bool on = c.selected(i);
            if (w->item(i)->isSelected() != on) w->item(i)->setSelected(on);
        }
        // An itemIndex of -1 leaves the current row as it is.
        if (c.itemIndex() >= 0 && w->currentRow() != c.itemIndex()) {
            // NoUpdate moves the current row without touching the selection just applied.
            w->setCurrentRow(c.itemIndex(), QItemSelectionModel::NoUpdate);
        }
    });
    QObject::connect(w, &QListWidget::itemSelectionChanged, b, [b, w, &c] {
        if (b->busy()) return;
        if (c.multiSelect()) {
            for (int i = 0; i < w->count(); ++i) c.setSelected(i, w->item(i)->isSelected());
        } else {
            auto sel = w->selectedItems();
            c.setItemIndex(sel.isEmpty() ? -1 : w->row(sel.first()));
        }
        b->run();
        // onClick runs after the sync, so a handler sees the control and the widget agreeing.
        if (c.onClick) c.onClick();
    });
    // In single-select mode itemIndex follows the selection instead; here the current row is
    // recorded without a sync run.
    QObject::connect(w, &QListWidget::currentRowChanged, b, [b, &c](int row) {
        if (b->busy() || !c.multiSelect()) return;
        c.setItemIndex(row);
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, b, [w, &c](QListWidgetItem* item) { c.doubleClick(w->row(item)); });
    b->run();
}

void bindComboBox(QComboBox* w, ComboBox& c) {
    // NoInsert keeps Enter in an editable box from adding the typed text to the list, whose items
    // come only from the control.
    w->setInsertPolicy(QComboBox::NoInsert);
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        if (w->isEditable() != c.editable()) {
            w->setEditable(c.editable());
            // The line edit exists only once the box is editable, so its length limit is set right
            // after the switch.
            if (w->lineEdit()) w->lineEdit()->setMaxLength(32767);
        }
        bool same = w->count() == c.count();
        for (int i = 0; same && i < w->count(); ++i) same = w->itemText(i) == qs(c.items()[static_cast<std::size_t>(i)]);
        if (!same) {
            w->clear();
            w->addItems(toQt(c.items()));
        }
        if (c.editable()) {
            // The index is set first because setting it replaces the edit text with that item's;
            // the control's own text is put back afterwards.
            int at = c.itemIndex() >= 0 ? c.itemIndex() : -1;
            if (w->currentIndex() != at) w->setCurrentIndex(at);
            if (w->currentText() != qs(c.text())) w->setEditText(qs(c.text()));
        } else {
            // Without an index the item is looked up by text. Example: items "a" and "b", index -1
            // and text "b" give row 1.
            int at = c.itemIndex() >= 0 ? c.itemIndex() : c.indexOf(c.text());
            if (w->currentIndex() != at) w->setCurrentIndex(at);
        }
    });
    // activated is emitted only when the user chooses an item.
    QObject::connect(w, &QComboBox::activated, b, [b, &c](int index) {
        if (b->busy()) return;
        c.pick(index);
        b->run();
    });
    QObject::connect(w, &QComboBox::editTextChanged, b, [b, w, &c](const QString& t) {
        if (b->busy() || !w->isEditable()) return;
        c.setText(ss(t));
        b->run();
    });
    b->run();
}

// A combo box that tells its control when its list is about to drop down,
// so a handler can fill the list first.
class DropDownComboBox : public QComboBox {
public:
    DropDownComboBox(ComboBox& c, QWidget* parent) : QComboBox(parent), control_(c) {}
    void showPopup() override {
        control_.dropDown();
        QComboBox::showPopup();
    }

private:
    ComboBox& control_;
};

void bindAppendMemo(QPlainTextEdit* w, AppendMemo& c) {
    w->setReadOnly(true);
    // The text is shown only while the box is visible: a hidden box costs
    // nothing while a long text arrives. What was shown is remembered by the
    // clears counted and the bytes taken, so growth is appended.
    struct Shown {
        // The control's generation when the box was last cleared.
        unsigned generation = 0;
        // How many bytes of the control's text the box already holds.
        std::size_t bytes = 0;
        // False until the first visible run, which forces a first clear.
        bool any = false;
    };
    auto* b = new Binding(w, c, [w, &c, shown = Shown{}]() mutable {
        syncCommon(w, c);
        auto wrap = c.wordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
        if (w->lineWrapMode() != wrap) w->setLineWrapMode(wrap);
        // A hidden box stops here, after enabled state and wrap mode, so no text is converted
        // while it is hidden.
        if (!c.visible()) return;
        const std::string& text = c.text();
        // The box starts over on the first visible run, when the control's generation changed, or
        // when its text got shorter than what is shown.
        if (!shown.any || shown.generation != c.generation() || shown.bytes > text.size()) {
            w->clear();
            shown = Shown{c.generation(), 0, true};
        }
        // Whole UTF-8 sequences only: a piece may end inside one.
        std::size_t end = text.size();
        // Looks back at most three bytes, never into the bytes already shown. Example: text ending
        // E2 82: at back 1 the lead E2 needs 3 bytes but only 2 are there, so end drops by 2 and
        // they wait for the next run; with E2 82 AC the sequence is complete and stays.
        for (std::size_t back = 0; back < 3 && end - back > shown.bytes; ++back) {
            unsigned char ch = static_cast<unsigned char>(text[end - 1 - back]);
            if ((ch & 0xC0) != 0x80) {
                std::size_t need = ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC0 ? 2 : 1;
                if (back + 1 < need) end -= back + 1;
                break;
            }
        }
        // Nothing new, or only an unfinished sequence.
        if (end <= shown.bytes) return;
        QTextCursor cur(w->document());
        cur.movePosition(QTextCursor::End);
        // Only the new bytes are converted and appended at the document's end.
        cur.insertText(QString::fromUtf8(text.data() + shown.bytes, static_cast<qsizetype>(end - shown.bytes)));
        shown.bytes = end;
    });
    b->run();
}

void bindSimpleCombo(SimpleComboWidget* w, ComboBox& c) {
    QLineEdit* edit = w->edit();
    QListWidget* list = w->list();
    auto* b = new Binding(w, c, [w, edit, list, &c] {
        syncCommon(w, c);
        syncItems(list, c.items());
        if (edit->text() != qs(c.text())) edit->setText(qs(c.text()));
        // Typing is possible only while the control is editable; the list stays usable either way.
        edit->setReadOnly(!c.editable());
        // An itemIndex of -1 clears the list's current row.
        if (list->currentRow() != c.itemIndex()) list->setCurrentRow(c.itemIndex());
    });
    QObject::connect(edit, &QLineEdit::textEdited, b, [b, &c](const QString& t) {
        if (b->busy()) return;
        c.setText(ss(t));
        b->run();
    });
    QObject::connect(list, &QListWidget::currentRowChanged, b, [b, &c](int row) {
        // A row below 0 means no current row, as after the list is emptied, and is not passed on
        // as a pick.
        if (b->busy() || row < 0) return;
        c.pick(row);
        b->run();
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, b, [list, &c](QListWidgetItem* item) {
        c.doubleClick(list->row(item));
    });
    b->run();
}

void bindCheckBox(QCheckBox* w, CheckBox& c) {
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        if (w->text() != qs(c.caption())) w->setText(qs(c.caption()));
        if (w->isChecked() != c.checked()) w->setChecked(c.checked());
    });
    // clicked comes only from the user, not from setChecked in the sync.
    QObject::connect(w, &QCheckBox::clicked, b, [b, &c](bool on) {
        if (b->busy()) return;
        c.setChecked(on);
        b->run();
    });
    b->run();
}

void bindRadioButton(QRadioButton* w, RadioButton& c) {
    // The control unchecks the others of its group, wherever their widgets are.
    w->setAutoExclusive(false);
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        if (w->text() != qs(c.caption())) w->setText(qs(c.caption()));
        if (w->isChecked() != c.checked()) w->setChecked(c.checked());
    });
    // Without auto-exclusivity, Qt unchecks a checked radio button on a second click; setting the
    // control checked and running the sync checks it again.
    QObject::connect(w, &QRadioButton::clicked, b, [b, &c] {
        if (b->busy()) return;
        c.setChecked(true);
        b->run();  // a click on the checked button leaves it checked
    });
    b->run();
}

void bindPageControl(QTabWidget* w, PageControl& c) {
    auto* b = new Binding(w, c, [w, &c] {
        syncCommon(w, c);
        const auto& pages = c.pages();
        // Pages are appended and retitled by position; a new tab gets an empty page whose object
        // name is the page's name.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            int at = static_cast<int>(i);
            if (at >= w->count()) {
                auto* page = new QWidget;
                page->setObjectName(qs(pages[i].name));
                w->addTab(page, qs(pages[i].caption));
            } else if (w->tabText(at) != qs(pages[i].caption)) {
                w->setTabText(at, qs(pages[i].caption));
            }
        }
        // Set after the tabs exist, so the index can name a page added just above.
        if (w->currentIndex() != c.activePageIndex()) w->setCurrentIndex(c.activePageIndex());
    });
    // Adding the first tab in the sync also emits currentChanged, which the busy check drops; a
    // user's switch only updates the control, with no sync run.
    QObject::connect(w, &QTabWidget::currentChanged, b, [b, &c](int i) {
        if (b->busy()) return;
        c.setActivePageIndex(i);
    });
    // The focus entering the tabs (a tab or any control on a page) from
    // outside them counts as entering the page control.
    QObject::connect(qApp, &QApplication::focusChanged, b, [w, &c](QWidget* old, QWidget* now) {
        auto inside = [w](QWidget* x) { return x && (x == w || w->isAncestorOf(x)); };
        // The connection is tied to b. Example: the focus moving from an edit outside the tabs to
        // a control on any page calls enter(); moving between controls of two pages does not.
        if (inside(now) && !inside(old)) c.enter();
    });
    b->run();
}

}  // namespace

// Splits at line feeds and drops one empty last part, so a closing line break adds no line:
// "a\nb\n" gives a and b, "" gives no lines, and "\n" gives one empty line. The memo binding
// compares both sides through it.
std::vector<std::string> memoLines(const QString& text) {
    QStringList parts = text.split('\n');
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(parts.size()));
    for (const QString& p : parts) lines.push_back(ss(p));
    return lines;
}

// The edit sits above and the list fills the rest. Focusing the widget focuses the edit, and the
// list takes focus only by a click, so Tab skips it; the edit's key presses go through
// eventFilter.
SimpleComboWidget::SimpleComboWidget(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    edit_ = new QLineEdit(this);
    list_ = new QListWidget(this);
    v->addWidget(edit_);
    v->addWidget(list_, 1);
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    list_->setFocusPolicy(Qt::ClickFocus);
}

bool SimpleComboWidget::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(e)->key();
        // Up and Down in the edit move the list's current row and are consumed. Example: with no
        // current row (-1) both keys go to row 0, and Down on the last row stays there. The row
        // change reaches the control through currentRowChanged. Other keys, other events and
        // arrows on an empty list go on as usual.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && list_->count() > 0) {
            int row = list_->currentRow();
            row = key == Qt::Key_Down ? std::min(row + 1, list_->count() - 1) : std::max(row - 1, 0);
            list_->setCurrentRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

bool bindControl(QWidget* w, Control& c) {
    // The name is set before the type check, so a widget refused below still carries it. The first
    // branch whose type the control casts to decides; false means an unknown control or a widget
    // of the wrong class, and then no binding is made.
    w->setObjectName(qs(c.name()));
    if (auto* l = dynamic_cast<Label*>(&c)) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w)) return false;
        bindLabel(w, *l);
    } else if (auto* bt = dynamic_cast<Button*>(&c)) {
        auto* x = qobject_cast<QAbstractButton*>(w);
        if (!x) return false;
        bindButton(x, *bt);
    } else if (auto* e = dynamic_cast<Edit*>(&c)) {
        auto* x = qobject_cast<QLineEdit*>(w);
        if (!x) return false;
        bindEdit(x, *e);
    } else if (auto* m = dynamic_cast<Memo*>(&c)) {
        auto* x = qobject_cast<QPlainTextEdit*>(w);
        if (!x) return false;
        bindMemo(x, *m);
    } else if (auto* am = dynamic_cast<AppendMemo*>(&c)) {
        auto* x = qobject_cast<QPlainTextEdit*>(w);
        if (!x) return false;
        bindAppendMemo(x, *am);
    } else if (auto* lb = dynamic_cast<ListBox*>(&c)) {
        auto* x = qobject_cast<QListWidget*>(w);
        if (!x) return false;
        bindListBox(x, *lb);
    } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
        if (auto* s = qobject_cast<SimpleComboWidget*>(w)) bindSimpleCombo(s, *cb);
        else if (auto* x = qobject_cast<QComboBox*>(w)) bindComboBox(x, *cb);
        else return false;
    } else if (auto* ch = dynamic_cast<CheckBox*>(&c)) {
        auto* x = qobject_cast<QCheckBox*>(w);
        if (!x) return false;
        bindCheckBox(x, *ch);
    } else if (auto* r = dynamic_cast<RadioButton*>(&c)) {
        auto* x = qobject_cast<QRadioButton*>(w);
        if (!x) return false;
        bindRadioButton(x, *r);
    } else if (auto* lamp = dynamic_cast<Lamp*>(&c)) {
        auto* x = qobject_cast<LampWidget*>(w);
        if (!x) return false;
        (new Binding(x, *lamp, [x, lamp] {
            syncCommon(x, *lamp);
            x->setColor(rgb(lamp->color()));
            x->setBlinkInterval(lamp->blinkInterval());
            x->setLit(lamp->lit());
        }))->run();
    } else if (auto* led = dynamic_cast<LedNumber*>(&c)) {
        auto* x = qobject_cast<LedNumberWidget*>(w);
        if (!x) return false;
        (new Binding(x, *led, [x, led] {
            syncCommon(x, *led);
            x->setValue(led->value());
        }))->run();
    } else if (auto* panel = dynamic_cast<LedPanel*>(&c)) {
        auto* x = qobject_cast<LedNumberWidget*>(w);
        if (!x) return false;
        // Unlike LedNumber, a panel's widget is switched to blank zero once, before its binding.
        x->setBlankZero(true);
        (new Binding(x, *panel, [x, panel] {
            syncCommon(x, *panel);
            x->setValue(panel->value());
        }))->run();
    } else if (auto* g = dynamic_cast<Gauge*>(&c)) {
        auto* x = qobject_cast<GaugeWidget*>(w);
        if (!x) return false;
        (new Binding(x, *g, [x, g] {
            syncCommon(x, *g);
            x->setPercent(g->percent());
        }))->run();
    } else if (auto* hv = dynamic_cast<HtmlView*>(&c)) {
        auto* x = qobject_cast<QTextBrowser*>(w);
        if (!x) return false;
        bindHtmlView(x, *hv);
    } else if (auto* pc = dynamic_cast<PageControl*>(&c)) {
        auto* x = qobject_cast<QTabWidget*>(w);
        if (!x) return false;
        bindPageControl(x, *pc);
    } else {
        return false;
    }
    return true;
}

void bindAction(QAction* a, MenuItem& item) {
    a->setObjectName(qs(item.name()));
    // Unlike the widgets, an action's enabled state, visibility and hint are set on every run, and
    // its text only when it differs.
    auto* b = new Binding(a, item, [a, &item] {
        if (a->text() != qs(item.caption())) a->setText(qs(item.caption()));
        a->setEnabled(item.enabled());
        a->setVisible(item.visible());
        a->setToolTip(qs(item.hint()));
    });
    // A triggered action clicks the item, with no busy check.
    QObject::connect(a, &QAction::triggered, b, [&item] { item.click(); });
    b->run();
}

// Returns nullptr for a control of no known type. Each widget class chosen here is one that
// bindControl accepts for that control, so its result is not checked; the new widget is a child of
// parent.
QWidget* createControlWidget(Control& c, QWidget* parent) {
    QWidget* w = nullptr;
    if (dynamic_cast<Label*>(&c)) w = new QLabel(parent);
    else if (dynamic_cast<Button*>(&c)) w = new QPushButton(parent);
    else if (dynamic_cast<Edit*>(&c)) w = new QLineEdit(parent);
    else if (dynamic_cast<Memo*>(&c) || dynamic_cast<AppendMemo*>(&c)) w = new QPlainTextEdit(parent);
    else if (dynamic_cast<ListBox*>(&c)) {
        // The list that has the keyboard shows it by its frame, empty or not.
        w = new QListWidget(parent);
        w->setStyleSheet("QListWidget:focus { border: 1px solid palette(highlight); }");
    } else if (auto* cb = dynamic_cast<ComboBox*>(&c)) w = cb->simple() ? static_cast<QWidget*>(new SimpleComboWidget(parent)) : new DropDownComboBox(*cb, parent);
    else if (dynamic_cast<CheckBox*>(&c)) w = new QCheckBox(parent);
    else if (dynamic_cast<RadioButton*>(&c)) w = new QRadioButton(parent);
    else if (dynamic_cast<Lamp*>(&c)) w = new LampWidget(parent);
    else if (dynamic_cast<LedNumber*>(&c) || dynamic_cast<LedPanel*>(&c)) w = new LedNumberWidget(parent);
    else if (dynamic_cast<Gauge*>(&c)) w = new GaugeWidget(parent);
    else if (dynamic_cast<PageControl*>(&c)) w = new QTabWidget(parent);
    else if (dynamic_cast<HtmlView*>(&c)) w = new QTextBrowser(parent);
    if (!w) return nullptr;
    bindControl(w, c);
    return w;
}

}  // namespace halvex
