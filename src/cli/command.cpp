/*
 * Keeps the command list that each command's static CommandRegistration fills, derives a command's
 * shell-completion words from its help text, drives an e-mail report window through a one-off
 * dialog script, and prints usage errors. completionWords reads the help twice: first its usage
 * lines for literal words, then the whole text for standalone options.
 */
#include "command.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <sstream>

#include "forms/scripted_ui.h"
#include "mail/email_report.h"

namespace halvex::cli {

namespace {
// A function-local static is built on first use, so registrations made by static objects in other
// files find it constructed whatever their initialization order.
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}
}  // namespace

CommandRegistration::CommandRegistration(const Command& c) { registry().push_back(c); }

const std::vector<Command>& commands() { return registry(); }

namespace {

bool isWordChar(char c) { return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-'; }

void addOnce(std::vector<std::string>& words, const std::string& w) {
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
}

}  // namespace

std::vector<std::string> completionWords(const Command& c) {
    std::vector<std::string> words;
    const std::string help = c.help;
    // "Usage: halvex-cli NAME WORD ..." and its continuation lines.
    const std::string lead = std::string("halvex-cli ") + c.name + " ";
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        auto at = line.find(lead);
        // A line counts only when the lead is the first text after its last colon; with no colon,
        // rfind gives npos and npos + 1 wraps to 0.
        if (at == std::string::npos || line.find_first_not_of(' ', line.rfind(':', at) + 1) != at) continue;
        std::string first = line.substr(at + lead.size());
        first = first.substr(0, first.find(' '));
        std::istringstream alternatives(first);
        for (std::string w; std::getline(alternatives, w, '|');)
            if (!w.empty() && std::islower(static_cast<unsigned char>(w[0])) && std::all_of(w.begin(), w.end(), isWordChar))
                addOnce(words, w);
    }
    // Options: "--name" standing alone, not part of a longer token.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        if (at > 0 && !std::strchr(" \t\n[(|", help[at - 1])) continue;
        std::size_t end = at + 2;
        while (end < help.size() && isWordChar(help[end])) ++end;
        if (end == at + 2 || help[at + 2] == '-') continue;
        // An option followed by a letter or digit is part of a longer token: "--baseDir" stops at
        // 'D' and is skipped.
        if (end < help.size() && std::isalnum(static_cast<unsigned char>(help[end]))) continue;
        addOnce(words, help.substr(at, end - at));
    }
    addOnce(words, "--help");
    return words;
}

bool mailReport(Context& ctx, Button& button, const std::string& address) {
    bool sent = false;
    // The script captures locals by reference, which holds because it is erased before this
    // function returns; it runs when the press opens the window of that name.
    ctx.ui->dialogScripts["Temailreport"] = [&](Form& f) {
        auto& w = static_cast<EmailReportForm&>(f);
        std::string shown;
        const int id = w.mailprog.subscribe([&] {
            if (w.mailprog.caption() == shown) return;
            shown = w.mailprog.caption();
            *ctx.err << shown << std::endl;
        });
        w.mailto.setText(address);
        w.BitBtn1.click();
        w.mailprog.unsubscribe(id);
        sent = w.sendAttempted() && w.sendFailure().empty();
    };
    button.click();
    ctx.ui->dialogScripts.erase("Temailreport");
    return sent;
}

int usageError(Context& ctx, const std::string& text) {
    *ctx.err << "halvex: " << text << "\n";
    return kExitUsage;
}

}  // namespace halvex::cli
