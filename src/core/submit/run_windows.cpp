/*
 * Builds the pause window, whose Resume button ends its modal loop with Ok, and the response
 * viewer, which keeps the received bytes in text_ beside the memo's lines.
 */
#include "submit/run_windows.h"

#include "fileio/files.h"

namespace halvex {

PauseForm::PauseForm(Ui& ui) : Form(ui, "TPause", "Halvex Paused", 380, 130) {
    resumebtn.onClick = [this] { setModalResult(ModalResult::Ok); };
}

ResponseViewerForm::ResponseViewerForm(Ui& ui) : Form(ui, "Tdebugfrm", "HTTP Responses", 720, 560) {
    Memo1.setReadOnly(true);
}

void ResponseViewerForm::addPiece(std::string_view piece) {
    text_.append(piece);
    // text_ ends every piece with CR LF, so a piece "ab" adds four bytes: a, b, CR, LF.
    text_ += "\r\n";
    std::vector<std::string> lines = splitLines(piece);
    if (piece.empty() || piece.back() == '\r' || piece.back() == '\n') lines.emplace_back();  // after its own last break
    Memo1.addLines(std::move(lines));
}

void ResponseViewerForm::clearText() {
    text_.clear();
    Memo1.clear();
}

}  // namespace halvex
