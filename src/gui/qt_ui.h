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
    ModalResult titledMessageBox(const std::string& title, const std::string& text,
                                 MsgButtons buttons = MsgButtons::Ok) override;
    std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
    std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
    ModalResult showModal(Form& form) override;
    void showModeless(std::unique_ptr<Form> form) override;
    void closeModeless(Form& form) override;
    bool openUrl(const std::string& url) override;
    void beep() override;

    // The title of message boxes: the application's title.
    QString title = "Halvex";
    // The window that message boxes and dialogs belong to, and so sit above,
    // when no dialog is in front: the splash during the start-up.
    QPointer<QWidget> startupOwner;

    // A filter as the handlers write it ("WAV files|*.WAV") in the file
    // dialog's form ("WAV files (*.WAV *.wav)").
    static QStringList nameFilters(const std::string& filter);

private:
    ModalResult showBox(const QString& boxTitle, const std::string& text, MsgButtons buttons);
    std::optional<std::string> fileDialog(const FileDialogSpec& spec, bool save);
    // The window a dialog belongs to: the dialog in front, else the
    // start-up's owner, else the active window, if any.
    QWidget* owner() const;
    // The modeless windows, kept (hidden when closed) for the session.
    std::vector<QPointer<FormView>> modeless_;
};

}  // namespace halvex
