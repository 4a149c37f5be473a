// The "Ranking Information" window (Trankinf): how the rank check searches
// each engine, in one scrollable text box.
#pragma once

#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"

namespace halvex {

class RankInfoForm : public Form {
public:
    // lycosHost: the Lycos Pro search host the check uses, named in the text.
    RankInfoForm(Ui& ui, const std::string& lycosHost);
    Memo Memo1{*this, "Memo1"};

    // The window's text, a line each: paragraphs separated by an empty line,
    // each engine's heading on its own line above its paragraph.
    static std::vector<std::string> text(const std::string& lycosHost);
};

}  // namespace halvex
