// Binding widgets to the headless controls of a window.
//
// A bound widget carries the control's name as its object name, shows the
// control's state (and follows every change of it), and forwards a person's
// input back as calls on the control (setText, click, pick, ...). The view
// holds no behaviour of its own; the handlers run in the core.
//
// A binding lives as long as its widget. The form must outlive its views.
#pragma once

#include <QObject>
#include <QScopedValueRollback>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "forms/control.h"

class QAction;
class QLineEdit;
class QListWidget;

namespace halvex {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Keeps one widget (or action) in step with one control. It is a child of
// the widget, so it goes when the widget goes, and stops listening then.
class Binding : public QObject {
public:
    Binding(QObject* target, Control& c, std::function<void()> sync)
        : QObject(target), control_(c), sync_(std::move(sync)) {
        id_ = c.subscribe([this] { run(); });
    }
    ~Binding() override { control_.unsubscribe(id_); }

    // Shows the control's state on the widget. Signals the widget emits
    // meanwhile are not input and are ignored (see busy()).
    void run() {
        QScopedValueRollback<bool> guard(busy_, true);
        sync_();
    }
    bool busy() const { return busy_; }

private:
    Control& control_;
    std::function<void()> sync_;
    int id_ = 0;
    bool busy_ = false;
};

// Binds an existing widget to a control. The widget kind must suit the
// control (see createControlWidget); returns false when it does not.
bool bindControl(QWidget* w, Control& c);
// Binds a menu action to a menu item.
void bindAction(QAction* a, MenuItem& item);

// Creates the widget that shows the control, bound to it:
//   Label: QLabel; Button: QPushButton; Edit: QLineEdit; Memo: QPlainTextEdit;
//   ListBox: QListWidget; ComboBox: QComboBox, or SimpleComboWidget when
//   simple(); CheckBox: QCheckBox; RadioButton: QRadioButton; Lamp, LedNumber,
//   Gauge: the painted display widgets; PageControl: QTabWidget; HtmlView:
//   QTextBrowser.
// Returns nullptr for controls that have no widget (menu items).
QWidget* createControlWidget(Control& c, QWidget* parent = nullptr);

// The name box of the profile dialogs: an edit field above an always-open
// list of choices. Up and Down in the field walk the list.
class SimpleComboWidget : public QWidget {
    Q_OBJECT
public:
    explicit SimpleComboWidget(QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const { return list_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* edit_;
    QListWidget* list_;
};

// The lines a memo's text stands for, split as the control splits them.
std::vector<std::string> memoLines(const QString& text);

}  // namespace halvex
