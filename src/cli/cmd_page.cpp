// page: the Page Builder tab from the command line.
#include <filesystem>
#include <optional>
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "forms/scripted_ui.h"

namespace halvex::cli {
namespace {

const char* const kUsage =
    "usage: halvex-cli page [--title T] [--key1 K ... --key16 K] [--desc D] --url U [--image I] [--forward] --out FILE";

// Overwrites only the fields that were given, after the tab has filled them from the site. It then
// feeds the save dialog the output file name and clicks Generate. The command succeeds only when
// exactly one new message appears and it starts with "An HTML file named: ".
int runPage(Context& ctx, const std::vector<std::string>& args) {
    // With std::optional, an absent option is told apart from an empty one. "--desc ''" empties
    // the description, while leaving out --desc keeps the text the tab filled in.
    std::optional<std::string> title, desc, url, image, out;
    std::optional<std::string> keys[16];
    bool forward = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and steps i past it. It returns false when the
        // option is the last argument, which makes a usage error.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = false;
        if (a == "--title") ok = value(title);
        else if (a == "--desc") ok = value(desc);
        else if (a == "--url") ok = value(url);
        else if (a == "--image") ok = value(image);
        else if (a == "--out") ok = value(out);
        else if (a == "--forward") ok = forward = true;
        else if (a.rfind("--key", 0) == 0) {
            // n stays 0 for a malformed key option, and 0 fails the range check below.
            int n = 0;
            const std::string digits = a.substr(5);
            // At most two digits keeps std::stoi far from overflow. "--key" with no digits, or
            // "--keyx", leaves n at 0.
            if (!digits.empty() && digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos)
                n = std::stoi(digits);
            // The round trip through to_string refuses leading zeros: "--key07" gives n = 7, but
            // "7" is not "07". "--key17" is out of range.
            if (n >= 1 && n <= 16 && std::to_string(n) == digits) ok = value(keys[n - 1]);
        }
        if (!ok) return usageError(ctx, kUsage);
    }
    // Only --url and --out are required; every other field may be absent.
    if (!url || !out) return usageError(ctx, kUsage);

    MainForm& m = *ctx.form;
    PageBuilderTab& t = m.pagebuilder;
    // Entering the tab fills title, keywords and description from the site.
    m.PageControl1.setActivePage("TabSheet4");
    // These setters must come after the tab switch, or the switch would overwrite them with the
    // site's values.
    if (title) t.pbtitleedit.setText(*title);
    // Option --keyN goes to key(N - 1), so --key1 fills key(0).
    for (int k = 0; k < 16; ++k)
        if (keys[k]) t.key(k).setText(*keys[k]);
    if (desc) t.pbdescedit.setText(*desc);
    t.pburledit.setText(*url);
    // Unlike the title, the image field is always set: without --image it becomes empty.
    t.pnimage.setText(image.value_or(""));
    // Always set as well: leaving out --forward unchecks the box.
    t.forwardcheck.setChecked(forward);

    // The save dialog answers with the full name of the file, as on the screen.
    std::error_code ec;
    // The error_code overload does not throw. If the path cannot be made absolute, the text of
    // --out is passed on as given.
    std::filesystem::path file = std::filesystem::absolute(*out, ec);
    // Clearing before and after the click means the dialog sees only this answer, and none is left
    // over for a later dialog.
    ctx.ui->fileAnswers.clear();
    // lexically_normal drops "." parts and folds "dir/.." without touching the disk.
    ctx.ui->fileAnswers.push_back(ec ? *out : file.lexically_normal().string());
    const std::size_t before = ctx.ui->messages.size();
    t.BitBtn7.click();
    ctx.ui->fileAnswers.clear();
    // A second message, or one with another text such as a refusal, counts as failure.
    const bool created = ctx.ui->messages.size() == before + 1 &&
                         ctx.ui->messages.back().rfind("An HTML file named: ", 0) == 0;
    return created ? kExitOk : kExitFailed;
}

CommandRegistration reg(
    {"page", "page [--title T] [--key1 K ... --key16 K] [--desc D] --url U [--image I] [--forward] --out FILE",
     "Usage: halvex-cli page [--title T] [--key1 K ... --key16 K] [--desc D] --url U\n"
     "                       [--image I] [--forward] --out FILE\n"
     "\n"
     "Writes the Page Builder's page for the current site to FILE (\"Generate\").\n"
     "Entering the tab fills the title, the sixteen keywords and the description from\n"
     "the Site Data tab (the description from the site's title); the options replace\n"
     "those values.\n"
     "  --title T        the page title (required by \"Generate\": it must not be empty)\n"
     "  --keyN K         keyword N, 1 to 16\n"
     "  --desc D         the one-line description\n"
     "  --url U          the page the generated page links or forwards to; \"http://\"\n"
     "                   alone is refused, an empty U is taken\n"
     "  --image I        an image shown under the title (a file name beside the page)\n"
     "  --forward        forward visitors to U by script (\"Auto-Forward to Home Page\",\n"
     "                   kept as the setting); without it, the page shows a link\n"
     "  --out FILE       where the page goes (a relative FILE is in the base directory)\n"
     "\n"
     "Exit status 0 when the page was written.\n",
     true, runPage});

}  // namespace
}  // namespace halvex::cli
