/*
 * Holds a window's caption, size, modal result, control list and listeners. Changing the caption
 * or the modal result calls every listener, and the control list is changed only through private
 * hooks that are open to Control.
 */
#include "forms/form.h"

#include <algorithm>

namespace halvex {

Form::Form(Ui& ui, std::string name, std::string caption, int width, int height)
    : ui_(ui), name_(std::move(name)), caption_(std::move(caption)), width_(width), height_(height) {}

Form::~Form() = default;

void Form::setCaption(std::string c) {
    // An unchanged caption notifies nobody.
    if (c == caption_) return;
    caption_ = std::move(c);
    notify();
}

Control* Form::find(std::string_view name) const {
    for (Control* c : controls_)
        if (c->name() == name) return c;
    return nullptr;
}

void Form::setModalResult(ModalResult r) {
    modalResult_ = r;
    notify();
}

int Form::subscribe(Control::Listener l) {
    listeners_.emplace_back(nextListener_, std::move(l));
    // Ids start at 1 and only grow, so an id is never handed out twice.
    return nextListener_++;
}

void Form::unsubscribe(int id) {
    std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void Form::removeControl(Control* c) { std::erase(controls_, c); }

void Form::notify() {
    // The loop runs over a copy, so a listener may subscribe or unsubscribe while it is being
    // called.
    auto copy = listeners_;
    for (auto& [id, l] : copy) l();
}

}  // namespace halvex
