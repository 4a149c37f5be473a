/*
 * Answers Ui requests from data that a script or test prepared. Each request is recorded, and
 * queued answers are taken front first. showModal runs the form's FormShow and then the script
 * registered under its name.
 */
#include "forms/scripted_ui.h"

namespace halvex {

ModalResult ScriptedUi::messageBox(const std::string& text, MsgButtons buttons) {
    messages.push_back(text);
    if (onMessage) onMessage(text);
    // A single-button box needs no answer and takes none from the queue.
    if (buttons == MsgButtons::Ok) return ModalResult::Ok;
    if (!messageAnswers.empty()) {
        ModalResult r = messageAnswers.front();
        messageAnswers.pop_front();
        return r;
    }
    if (defaultAnswer) return *defaultAnswer;
    // With nothing queued or set, YesNo answers Yes and OkCancel answers Ok.
    return buttons == MsgButtons::YesNo ? ModalResult::Yes : ModalResult::Ok;
}

std::optional<std::string> ScriptedUi::openFileDialog(const FileDialogSpec& spec) {
    fileDialogsShown.push_back(spec);
    if (fileAnswers.empty()) return std::nullopt;
    auto r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
}

// Save dialogs share the open dialogs' answer queue and record.
std::optional<std::string> ScriptedUi::saveFileDialog(const FileDialogSpec& spec) { return openFileDialog(spec); }

ModalResult ScriptedUi::showModal(Form& form) {
    dialogsShown.push_back(form.name());
    // The result is reset first, so the check below sees only a result that this showing's script
    // set.
    form.setModalResult(ModalResult::None);
    form.FormShow();
    auto it = dialogScripts.find(form.name());
    if (it != dialogScripts.end() && it->second) it->second(form);
    if (form.modalResult() == ModalResult::None) form.setModalResult(ModalResult::Cancel);
    return form.modalResult();
}

void ScriptedUi::showModeless(std::unique_ptr<Form> form) {
    form->FormShow();
    modeless.push_back(std::move(form));
}

void ScriptedUi::closeModeless(Form& form) {
    for (auto it = modeless.begin(); it != modeless.end(); ++it) {
        if (it->get() != &form) continue;
        // The form is moved rather than destroyed, because the caller may be one of its own
        // handlers.
        closedModeless.push_back(std::move(*it));
        modeless.erase(it);
        return;
    }
}

bool ScriptedUi::openUrl(const std::string& url) {
    openedUrls.push_back(url);
    return browserWorks;
}

}  // namespace halvex
