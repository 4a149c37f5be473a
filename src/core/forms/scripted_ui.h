// A Ui without a screen: messages are recorded (and passed to onMessage),
// dialogs are answered by scripts registered per window name, file dialogs
// take queued answers. The cli and the tests drive the windows with it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/ui.h"

namespace halvex {

class ScriptedUi : public Ui {
public:
    ModalResult messageBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok) override;
    std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
    std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
    ModalResult showModal(Form& form) override;
    void showModeless(std::unique_ptr<Form> form) override;
    void closeModeless(Form& form) override;
    bool openUrl(const std::string& url) override;

    // Every message box text, in order.
    std::vector<std::string> messages;
    // Called with each message box text.
    std::function<void(const std::string&)> onMessage;
    // The answer to message boxes with more than one button (Ok or Yes by default).
    std::deque<ModalResult> messageAnswers;
    // When set, the answer to such boxes once messageAnswers is used up.
    std::optional<ModalResult> defaultAnswer;

    // The script that answers a modal window, by window name: it sets
    // controls and presses buttons. A window left open afterwards counts
    // as cancelled. A window without a script is cancelled.
    std::map<std::string, std::function<void(Form&)>> dialogScripts;
    // Names of the modal windows shown, in order.
    std::vector<std::string> dialogsShown;

    // Answers of the file dialogs, in order; nothing left means cancelled.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogSpec> fileDialogsShown;

    // Windows shown without waiting, kept until the session ends.
    std::vector<std::unique_ptr<Form>> modeless;
    // Windows taken off with closeModeless, not destroyed yet: without an
    // event loop, the driver destroys them between its actions, where no
    // handler of theirs can be running (and the session's end does).
    std::vector<std::unique_ptr<Form>> closedModeless;
    void destroyClosedWindows() { closedModeless.clear(); }

    std::vector<std::string> openedUrls;
    bool browserWorks = true;

    void beep() override { ++beeps; }
    int beeps = 0;
};

}  // namespace halvex
