// The Ui of the desktop program: message boxes, file dialogs and windows on
// the screen, the browser through the desktop's URL handler.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "forms/ui.h"

class QWidget;

namespace halvex {

class FormView;

class QtUi : public Ui {
public:
    ~QtUi() override;

    ModalResult messageBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok) override;
    std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
    std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
    ModalResult showModal(Form& form) override;
    void showModeless(std::unique_ptr<Form> form) override;
    void closeModeless(Form& form) override;
    bool openUrl(const std::string& url) override;
    void beep() override;

    // The title of message boxes: the application's title.
    QString title = "Halvex";
    // Called before any message box or dialog comes up (the start-up uses
    // it to take the splash window out of the way).
    std::function<void()> beforeDialog;

    // A filter as the handlers write it ("WAV files|*.WAV") in the file
    // dialog's form ("WAV files (*.WAV *.wav)").
    static QStringList nameFilters(const std::string& filter);

private:
    std::optional<std::string> fileDialog(const FileDialogSpec& spec, bool save);
    // The window a dialog belongs to: the one in front, if any.
    static QWidget* owner();
    // The modeless windows, kept (hidden when closed) for the session.
    std::vector<QPointer<FormView>> modeless_;
};

}  // namespace halvex
