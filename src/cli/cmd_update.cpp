// update: "Update Engine Data" on the Options tab, and "Start Update" in the
// window it opens.
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"
#include "update/httpgetf.h"

namespace halvex::cli {
namespace {

// Prints the window's status texts as they change. The "Received" count
// changes with every piece of the download: it is printed when its
// percentage moves (or every 256K when the size is unknown) and once more
// before the next status, so the last figure is always seen.
class StatusPrinter {
public:
    StatusPrinter(GetengForm& w, std::ostream& err) : w_(w), err_(err) {
        id_ = w.Label4.subscribe([this] { changed(); });
    }
    ~StatusPrinter() {
        flush();
        w_.Label4.unsubscribe(id_);
    }

private:
    void changed() {
        const std::string& text = w_.Label4.caption();
        if (text == last_) return;
        last_ = text;
        if (text.rfind("Received ", 0) == 0) {
            const int kb = static_cast<int>(std::stoll(text.substr(9)));
            if (w_.percent.value() != printedPercent_ || kb - printedKb_ >= 256 || kb < printedKb_) {
                printedPercent_ = w_.percent.value();
                printedKb_ = kb;
                print(text);
            } else {
                pending_ = text;
            }
            return;
        }
        flush();
        print(text);
    }
    void print(const std::string& text) {
        err_ << text << std::endl;
        pending_.clear();
    }
    void flush() {
        if (!pending_.empty()) print(pending_);
    }

    GetengForm& w_;
    std::ostream& err_;
    int id_ = 0;
    std::string last_;
    std::string pending_;
    int printedPercent_ = -1;
    int printedKb_ = 0;
};

int runUpdate(Context& ctx, const std::vector<std::string>& args) {
    std::string url;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--url" && i + 1 < args.size()) url = args[++i];
        else return usageError(ctx, "usage: halvex-cli update [--url URL]");
    }
    ScriptedUi& ui = *ctx.ui;
    bool pressed = false;
    bool succeeded = false;
    ui.dialogScripts["Tgeteng"] = [&](Form& f) {
        auto& w = static_cast<GetengForm&>(f);
        StatusPrinter printer(w, *ctx.err);
        if (!url.empty()) w.tURL.setText(url);
        pressed = true;
        w.Button1.click();
        succeeded = w.outcome() == GetengForm::Outcome::Complete && w.libraryErrors() == 0;
    };
    ctx.form->options.Updatebtn.click();
    ui.dialogScripts.erase("Tgeteng");
    if (!pressed) return kExitFailed;
    *ctx.out << ctx.form->engines.label1.caption() << "\n";
    return succeeded ? kExitOk : kExitFailed;
}

CommandRegistration reg({"update", "update [--url URL]       download and unpack new engine data",
                         "Usage: halvex-cli update [--url URL]\n"
                         "\n"
                         "\"Update Engine Data\" on the Options tab, then \"Start Update\": downloads hveng.zip\n"
                         "from the maker's server (the host of [Update] host= in data/hosts.hvx, or\n"
                         "www.tolvane.example; path /halvex/engines/hveng.zip), or from URL when given,\n"
                         "unpacks it into data/ and reloads the available engines. The window's status texts\n"
                         "print on standard error as they change; the new engine count on standard output.\n"
                         "Exit status 1 when the download or the unpacking failed (the engine data are then\n"
                         "unchanged, apart from files the unpacking had already written).\n",
                         true, runUpdate});

}  // namespace
}  // namespace halvex::cli
