// The windows of a submission run: the pause window and the viewer of the
// engines' answers.
#pragma once

#include "forms/control.h"
#include "forms/form.h"

namespace halvex {

// "Halvex Paused": modal while a run is paused; "Resume" closes it.
class PauseForm : public Form {
public:
    explicit PauseForm(Ui& ui);
    Label message{*this, "message", "The current submission run is paused.  Press 'Resume' to continue."};
    Button resumebtn{*this, "resumebtn", "Resume"};
};

// "HTTP Responses": each engine's answer as text while it arrives, then the
// page as saved to temp.htm.
class ResponseViewerForm : public Form {
public:
    explicit ResponseViewerForm(Ui& ui);
    Memo Memo1{*this, "Memo1"};
    HtmlView WebBrowser1{*this, "WebBrowser1"};
};

}  // namespace halvex
