// The about window, and the first-use window of the first start.
#pragma once

#include <functional>
#include <string>

#include "app/maker.h"
#include "forms/control.h"
#include "forms/form.h"

namespace halvex {

class AboutForm : public Form {
public:
    explicit AboutForm(Ui& ui);
    Label product{*this, "product", kMainCaption};
    Label maker{*this, "maker", "by Tolvane"};
    Label web{*this, "web"};
    Button OKButton{*this, "OKButton", "OK"};
    // "&Debug": no size, reachable only by its accelerator (Alt+D). It
    // switches on the HTTP response viewer of the submission run.
    Button debugb{*this, "debugb", "&Debug"};

    bool debugPressed() const { return debugPressed_; }

private:
    bool debugPressed_ = false;
};

// Asks for the user's name and e-mail address at the first start. Nothing is
// sent unless the user presses "Register".
class FirstUseForm : public Form {
public:
    explicit FirstUseForm(Ui& ui);
    Label intro{*this, "intro",
                "Welcome to Halvex.  Register your copy with Tolvane to hear of new engine data and versions.  "
                "Nothing is sent unless you press Register."};
    Label namelabel{*this, "namelabel", "Your Name:"};
    Edit username{*this, "username"};
    Label emaillabel{*this, "emaillabel", "E-Mail:"};
    Edit useremail{*this, "useremail"};
    Button registerbtn{*this, "registerbtn", "Register"};
    Button laterbtn{*this, "laterbtn", "Not Now"};

    // The form body a sign-up sends: "name=...&email=...".
    std::string signUpBody() const;
    // Sends the sign-up; set by whoever owns an HTTP client. Returns an
    // error text, or empty on success.
    std::function<std::string(const std::string& body)> sendSignUp;
};

}  // namespace halvex
