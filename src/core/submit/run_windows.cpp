#include "submit/run_windows.h"

namespace halvex {

PauseForm::PauseForm(Ui& ui) : Form(ui, "TPause", "Halvex Paused", 380, 130) {
    resumebtn.onClick = [this] { setModalResult(ModalResult::Ok); };
}

ResponseViewerForm::ResponseViewerForm(Ui& ui) : Form(ui, "Tdebugfrm", "HTTP Responses", 720, 560) {
    Memo1.setReadOnly(true);
}

}  // namespace halvex
