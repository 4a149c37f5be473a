// How a window's handlers ask a person: message boxes, file dialogs, modal
// windows, the web browser. The gui answers on the screen; the cli and the
// tests answer from a script.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "forms/form.h"

namespace halvex {

enum class MsgButtons { Ok, OkCancel, YesNo };

// The common open and save dialogs.
struct FileDialogSpec {
    std::string title;
    std::string filter;      // "WAV files|*.WAV"
    std::string defaultExt;  // "WAV"
    std::string fileName;    // the proposed name
    std::string initialDir;
};

class Ui {
public:
    virtual ~Ui() = default;

    // A modal message box with the text; returns the button pressed.
    virtual ModalResult messageBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok) = 0;
    // The shorthand the handlers use for a plain message.
    void showMessage(const std::string& text) { messageBox(text, MsgButtons::Ok); }
    // A message box with a title of its own instead of the application's.
    // Without a screen the title is not shown: the text is the message.
    virtual ModalResult titledMessageBox(const std::string& title, const std::string& text,
                                         MsgButtons buttons = MsgButtons::Ok) {
        (void)title;
        return messageBox(text, buttons);
    }

    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> openFileDialog(const FileDialogSpec& spec) = 0;
    virtual std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) = 0;

    // Shows the window modally; returns when its modal result is set (a
    // window closed otherwise counts as Cancel). Runs its FormShow first.
    virtual ModalResult showModal(Form& form) = 0;

    // Shows a window without waiting (viewers). Runs its FormShow first.
    // The Ui owns it and keeps it for the rest of the session: closing it
    // (its modal result is set, or the person closes it) only hides it, so
    // its owner may still reach it.
    virtual void showModeless(std::unique_ptr<Form> form) = 0;
    // Takes a window shown with showModeless off the screen for good: it is
    // hidden at once, and it and its form are destroyed later, once the
    // handler that asked (and any handler of the window below it on the
    // stack) has returned. Its owner must forget it now.
    virtual void closeModeless(Form& form) = 0;

    // Opens a web address or a local file in the browser; false when that failed.
    virtual bool openUrl(const std::string& url) = 0;

    // The system's information beep; nothing without a screen.
    virtual void beep() {}
};

}  // namespace halvex
