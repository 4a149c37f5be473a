/*
 * Implements the Ui interface on Qt: message boxes and file dialogs belong to the window in front,
 * and forms are shown modally or modelessly through FormView. Every method that brings up a box,
 * dialog or modal form first calls beforeDialog when it is set. Modeless views are held as
 * QPointer in modeless_, so a view Qt has already deleted reads as null and is pruned on the next
 * showModeless. closeModeless hides a view and schedules its deletion, and the destructor deletes
 * the views still alive.
 */
#include "qt_ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "binder.h"
#include "form_view.h"

namespace halvex {

// A modal widget comes first, so a box opened from inside a modal form stacks above that form
// rather than under it. The result can be null when no window is active.
QWidget* QtUi::owner() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

ModalResult QtUi::messageBox(const std::string& text, MsgButtons buttons) {
    if (beforeDialog) beforeDialog();
    QMessageBox box(owner());
    box.setWindowTitle(title);
    box.setText(qs(text));
    // Plain text shows any markup in the message literally.
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok: return ModalResult::Ok;
        case QMessageBox::Yes: return ModalResult::Yes;
        case QMessageBox::No: return ModalResult::No;
        // Any other result, such as closing the box when Escape maps to Cancel, counts as Cancel.
        default: return ModalResult::Cancel;
    }
}

QStringList QtUi::nameFilters(const std::string& filter) {
    QStringList parts = qs(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            QString t = p.trimmed();
            patterns << t;
            // The names on this system's disks are case-sensitive.
            if (t.toLower() != t) patterns << t.toLower();
        }
        out << QString("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    // If no complete pair was found, the dialog still gets one filter that matches everything.
    if (out.isEmpty()) out << "All files (*)";
    return out;
}

std::optional<std::string> QtUi::fileDialog(const FileDialogSpec& spec, bool save) {
    if (beforeDialog) beforeDialog();
    QFileDialog dlg(owner(), qs(spec.title));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet, while opening needs an existing file.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setNameFilters(nameFilters(spec.filter));
    if (!spec.defaultExt.empty()) dlg.setDefaultSuffix(qs(spec.defaultExt));
    if (!spec.initialDir.empty()) dlg.setDirectory(qs(spec.initialDir));
    if (!spec.fileName.empty()) dlg.selectFile(qs(spec.fileName));
    // Cancelling or ending with no selection yields nullopt; otherwise only the first selected
    // file is returned.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().first().toStdString();
}

std::optional<std::string> QtUi::openFileDialog(const FileDialogSpec& spec) { return fileDialog(spec, false); }

std::optional<std::string> QtUi::saveFileDialog(const FileDialogSpec& spec) { return fileDialog(spec, true); }

ModalResult QtUi::showModal(Form& form) {
    if (beforeDialog) beforeDialog();
    // The view lives on the stack and is destroyed when runModal returns, while the form itself
    // stays with the caller.
    FormView view(form, owner());
    return view.runModal();
}

QtUi::~QtUi() {
    for (const QPointer<FormView>& v : modeless_) delete v.data();
}

void QtUi::showModeless(std::unique_ptr<Form> form) {
    // The window belongs to the main window, not to a dialog that may be
    // gone in a moment, and lives as long as it: whoever opened it may
    // reach its form later, so closing it only hides it.
    QWidget* parent = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w)) {
            parent = w;
            break;
        }
    }
    if (!parent) parent = owner();
    // The reference is taken before form is moved into the view, which then holds the form.
    Form& f = *form;
    auto* view = new FormView(f, parent, std::move(form));
    view->setModal(false);
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(), [](const QPointer<FormView>& v) { return v.isNull(); }),
                    modeless_.end());
    modeless_.emplace_back(view);
    f.FormShow();
    view->show();
}

void QtUi::closeModeless(Form& form) {
    for (auto it = modeless_.begin(); it != modeless_.end(); ++it) {
        FormView* view = it->data();
        if (!view || &view->form() != &form) continue;
        // Erasing invalidates it, so the loop returns at once; only the first matching view is
        // closed, and a form with no open view is ignored.
        modeless_.erase(it);
        view->hide();
        // The button whose handler asked may still be on the stack: Qt
        // deletes the view, and with it the form, once control is back in
        // the event loop that delivered that press.
        view->deleteLater();
        return;
    }
}

void QtUi::beep() { QApplication::beep(); }

// Tolerant mode accepts some loosely written addresses. The result says whether the desktop's
// handler took the URL.
bool QtUi::openUrl(const std::string& url) { return QDesktopServices::openUrl(QUrl(qs(url), QUrl::TolerantMode)); }

}  // namespace halvex
