#include "forms/name_list_dialog.h"

namespace halvex {

NameListDialog::NameListDialog(Ui& ui, std::string name, std::string caption, std::string text)
    : Form(ui, std::move(name), std::move(caption), 320, 300), textlabel(*this, "textlabel", std::move(text)) {
    namebox.setSimple(true);
    cancelbtn.onClick = [this] { setModalResult(ModalResult::Cancel); };
}

}  // namespace halvex
