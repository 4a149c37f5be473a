// lookup: one engine's search for a site or phrase, in the browser, through
// the Search tab.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "util/text.h"

namespace halvex::cli {
namespace {

const char* const kUsage = "usage: halvex-cli lookup ENGINE TEXT [--print]";

// Fills in the Search tab, prints the address the form builds, and unless --print was given clicks
// the tab's button to open it. A click that adds a message to the scripted UI's messages, such as
// the browser failing to start, gives exit status 1.
int runLookup(Context& ctx, const std::vector<std::string>& args) {
    std::vector<std::string> words;
    bool print = false;
    // "--print" may stand anywhere among the arguments. Every other argument counts as a word, so
    // "lookup Yahoo a b" has three words and is refused.
    for (const std::string& a : args) {
        if (a == "--print") print = true;
        else words.push_back(a);
    }
    if (words.size() != 2) return usageError(ctx, kUsage);

    MainForm& m = *ctx.form;
    SearchTab& t = m.searchtab;
    RadioButton* chosen = nullptr;
    std::string captions;
    for (int i = 0; i < SearchTab::kRadios; ++i) {
        RadioButton& r = t.radio(i);
        // The first caption that equals ENGINE, ignoring case, wins: "yahoo" picks the "Yahoo"
        // button. Later buttons are still visited so that their captions go into the list.
        if (!chosen && equalsNoCase(r.caption(), words[0])) chosen = &r;
        // Builds the quoted, comma-separated list of every caption for the error text, e.g.
        // "InfoSeek", "Yahoo", ...
        captions += (i ? ", \"" : "\"") + r.caption() + "\"";
    }
    if (!chosen) return usageError(ctx, "unknown engine '" + words[0] + "' (give one of " + captions + ")");
    // The engine and the text are set on the tab before the address is read and before the button
    // is clicked.
    chosen->setChecked(true);
    t.search.setText(words[1]);

    *ctx.out << m.lookupAddress() << std::endl;
    if (print) return kExitOk;
    // Only messages added by the click count; earlier messages in the list are left out by this
    // count.
    const std::size_t before = ctx.ui->messages.size();
    t.BitBtn11.click();
    return ctx.ui->messages.size() == before ? kExitOk : kExitFailed;
}

CommandRegistration reg({"lookup", "lookup ENGINE TEXT [--print]",
                         "Usage: halvex-cli lookup ENGINE TEXT [--print]\n"
                         "\n"
                         "Builds ENGINE's search address for TEXT, as \"Check Site\" on the Search tab\n"
                         "does, prints it on standard output and opens it in your web browser\n"
                         "(xdg-open). ENGINE is one of \"InfoSeek\", \"Yahoo\", \"Alta Vista\", \"Lycos\",\n"
                         "\"AOL Net Find\", \"Excite\", \"Hot Bot\", \"Web Crawler\" (any case). TEXT is sent\n"
                         "exactly as given: a site's address, or keywords.\n"
                         "  --print   only print the address\n"
                         "\n"
                         "The lookup hosts are those of data/hosts.hvx, section [Lookup]. Exit status 1\n"
                         "with \"Couldn't launch default browser\" when the browser cannot be started.\n",
                         true, runLookup});

}  // namespace
}  // namespace halvex::cli
