// The engine-data update: the Options tab's "Update Engine Data" and the
// File menu's "Update Data Files" open the update window; when it closes,
// the available engines are read again.
#include "app/main_form.h"
#include "forms/ui.h"
#include "update/httpgetf.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

void MainForm::UpdatebtnClick() {
    try {
        GetengForm window(ui(), BaseDir());
        // The update goes through the same proxy as the submissions.
        window.HTTP4.setProxyServer(HTTP1.ProxyServer());
        window.HTTP4.setProxyPort(HTTP1.ProxyPort());
        long long seconds;
        if (parseInteger(options.timeoutcb.text(), seconds) && seconds > 0 && seconds <= 3600)
            window.idleTimeoutSeconds = static_cast<int>(seconds);
        ui().showModal(window);
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
    reloadCatalogue();
}

void MainForm::updatefilesClick() { options.Updatebtn.click(); }

}  // namespace halvex
