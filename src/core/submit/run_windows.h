// The windows of a submission run: the pause window and the viewer of the
// engines' answers.
#pragma once

#include <string>
#include <string_view>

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

    // A received piece of the answer, appended to the text box as a line of
    // its own. Its own line breaks stay what they are: the box shows them
    // as breaks, and the text keeps their bytes.
    void addPiece(std::string_view piece);
    // The text box's text, the bytes as received: each piece followed by
    // CR LF. What is saved as temp.htm.
    const std::string& text() const { return text_; }
    // Empties the text box.
    void clearText();

private:
    std::string text_;
};

}  // namespace halvex
