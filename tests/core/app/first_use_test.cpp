// The first-use window's sign-up: what it sends for what was typed.
#include <gtest/gtest.h>

#include "app/about_form.h"
#include "forms/scripted_ui.h"

using namespace halvex;

TEST(FirstUse, RegisterSendsTheTypedValuesFormEncoded) {
    ScriptedUi ui;
    FirstUseForm welcome(ui);
    std::string sent;
    welcome.sendSignUp = [&](const std::string& body) {
        sent = body;
        return std::string();
    };
    welcome.username.setText("Ann & Co=1");
    welcome.useremail.setText("ann+x@example.org");
    welcome.registerbtn.click();
    // Form encoding turns spaces into + and &, = , + and @ into percent escapes, so typed text
    // cannot add or split fields: "Ann & Co=1" becomes Ann+%26+Co%3D1.
    EXPECT_EQ(sent, "name=Ann+%26+Co%3D1&email=ann%2Bx%40example.org");
    EXPECT_EQ(ui.messages.back(), "Thank you for registering Halvex.");
}
