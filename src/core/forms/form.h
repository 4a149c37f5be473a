// A window of the program as a plain object: its controls and its handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "forms/control.h"

namespace halvex {

class Ui;

enum class ModalResult { None, Ok, Cancel, Yes, No, Abort };

class Form {
public:
    Form(Ui& ui, std::string name, std::string caption, int width, int height);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string c);
    int width() const { return width_; }
    int height() const { return height_; }
    Ui& ui() const { return ui_; }

    // The controls in the order they were created, and lookup by name.
    const std::vector<Control*>& controls() const { return controls_; }
    Control* find(std::string_view name) const;
    template <class T>
    T* findAs(std::string_view name) const {
        return dynamic_cast<T*>(find(name));
    }

    // Shown as a modal dialog: the result its buttons set; None while open.
    ModalResult modalResult() const { return modalResult_; }
    void setModalResult(ModalResult r);
    // Runs when the window is about to be shown.
    virtual void FormShow() {}

    // Listeners are told when the caption or the modal result changes.
    int subscribe(Control::Listener l);
    void unsubscribe(int id);

private:
    friend class Control;
    void addControl(Control* c) { controls_.push_back(c); }
    void removeControl(Control* c);
    void notify();

    Ui& ui_;
    std::string name_;
    std::string caption_;
    int width_;
    int height_;
    std::vector<Control*> controls_;
    ModalResult modalResult_ = ModalResult::None;
    std::vector<std::pair<int, Control::Listener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace halvex
