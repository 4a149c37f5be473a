// The error log's buttons on the Options tab and in its viewer.
#include "app/main_form.h"
#include "forms/ui.h"
#include "submit/error_log.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

void MainForm::viewlogbtnClick() {
    try {
        if (!ErrorLog::exists()) {
            ui().showMessage("There is no error log to view");
            return;
        }
        auto viewer = std::make_unique<LogViewForm>(ui());
        // A server's junk in an entry shows as "?", never as a broken glyph.
        std::vector<std::string> lines = ErrorLog::lines();
        for (std::string& line : lines) line = readableText(line);
        viewer->ListBox1.setItems(std::move(lines));
        viewer->onClear = [this] { clearlogbtnClick(); };
        lastLogView_ = viewer.get();
        ui().showModeless(std::move(viewer));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

void MainForm::clearlogbtnClick() {
    try {
        ErrorLog::clear();
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return;
    }
    if (lastLogView_) lastLogView_->ListBox1.clear();
    ui().showMessage("Error Log Cleared");
}

}  // namespace halvex
