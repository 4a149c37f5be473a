/*
 * Sets up the about window, whose OK closes it and whose Debug only records the press for the
 * caller, and the first-use window, which checks its fields and hands a form-encoded body to an
 * optional sender.
 */
#include "app/about_form.h"

#include "app/maker.h"
#include "forms/ui.h"
#include "util/text.h"

namespace halvex {

AboutForm::AboutForm(Ui& ui) : Form(ui, "TAboutBox", "About Halvex", 360, 220) {
    web.setCaption(kMakerUrl);
    OKButton.onClick = [this] { setModalResult(ModalResult::Ok); };
    debugb.onClick = [this] { debugPressed_ = true; };
}

FirstUseForm::FirstUseForm(Ui& ui) : Form(ui, "TFirstUse", "Welcome to Halvex", 420, 240) {
    laterbtn.onClick = [this] { setModalResult(ModalResult::Cancel); };
    registerbtn.onClick = [this] {
        if (username.text().empty() || useremail.text().find('@') == std::string::npos) {
            this->ui().showMessage("Please enter your name and a valid e-mail address.");
            return;
        }
        // Without a sender the form stays open with a fixed error; a non-empty reply from the
        // sender is shown the same way.
        std::string err = sendSignUp ? sendSignUp(signUpBody()) : std::string("Registration is not available.");
        if (!err.empty()) {
            this->ui().showMessage("Registration failed: " + err);
            return;
        }
        this->ui().showMessage("Thank you for registering Halvex.");
        setModalResult(ModalResult::Ok);
    };
}

// Form-encoded, so an "&" or "=" in a name can never add a field of its own.
std::string FirstUseForm::signUpBody() const {
    return "name=" + formEncode(username.text()) + "&email=" + formEncode(useremail.text());
}

}  // namespace halvex
