// Binding widgets to the headless controls of a window.
//
// A bound widget carries the control's name as its object name, shows the
// control's state (and follows every change of it), and forwards a person's
// input back as calls on the control (setText, click, pick, ...). The view
// holds no behaviour of its own; the handlers run in the core.
//
// A binding lives as long as its widget. The form must outlive its views.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;

namespace halvex {

class Control;
class MenuItem;

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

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
