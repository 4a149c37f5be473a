// Laying out a window's controls, and the dialog that shows any window.
#pragma once

#include <QDialog>
#include <map>
#include <memory>
#include <vector>

#include "forms/form.h"

class QGridLayout;
class QGroupBox;
class QPushButton;

namespace halvex {

class Control;
class Label;
class LogViewForm;
class ResponseViewerForm;

// Creates the bound widget of each control on first use and remembers which
// controls have been placed, so a page can lay out its controls by hand and
// then put whatever it did not place into a plain grid: a control added to a
// window later is never invisible, and giving it a place is one line.
class ControlPlacer {
public:
    explicit ControlPlacer(std::vector<Control*> controls) : controls_(std::move(controls)) {}

    // The control's widget, created and bound on first use.
    QWidget* widget(Control& c);
    template <class W>
    W* get(Control& c) {
        return qobject_cast<W*>(widget(c));
    }
    // A group box whose title is the label's caption.
    QGroupBox* group(Label& caption);

    bool placed(const Control& c) const { return widgets_.count(&c) > 0; }
    const std::vector<Control*>& controls() const { return controls_; }
    // The controls not placed yet, in the order they were created.
    std::vector<Control*> unplaced() const;

    // Lays out controls top to bottom in two columns: a label beside the
    // field that follows it, runs of buttons side by side at the right, runs
    // of check boxes and radio buttons in rows, everything else full width.
    // Returns how many rows it used.
    int layoutGeneric(QGridLayout* grid, const std::vector<Control*>& controls, int firstRow = 0);

private:
    std::vector<Control*> controls_;
    std::map<const Control*, QWidget*> widgets_;
};

// Shows a window of the program as a dialog: its caption as the title, its
// controls laid out (by hand for the windows that read better so, otherwise
// generically), its size from the form. Escape or the title bar's close
// button presses its Cancel button (or cancels), Enter its default button.
class FormView : public QDialog {
    Q_OBJECT
public:
    // owned: a form the view keeps and deletes with itself (modeless windows).
    FormView(Form& form, QWidget* parent = nullptr, std::unique_ptr<Form> owned = nullptr);
    ~FormView() override;

    Form& form() const { return form_; }
    // Runs FormShow, then shows the window modally until its modal result
    // is set; a window closed otherwise is cancelled.
    ModalResult runModal();

protected:
    void reject() override;

private:
    void layoutAbout();
    void layoutResponses(ResponseViewerForm& f);
    void layoutLog(LogViewForm& f);  // log_view.cpp
    void layoutGeneric();
    void chooseDefaultButton();
    void formChanged();

    Form& form_;
    std::unique_ptr<Form> owned_;
    ControlPlacer placer_;
    int formListener_ = 0;
};

}  // namespace halvex
