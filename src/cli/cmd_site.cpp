// The commands of the Site Data and Options tabs: option, site, clear, profile.
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <ostream>

#include "app/main_form.h"
#include "command.h"
#include "fileio/files.h"
#include "forms/scripted_ui.h"
#include "profiles/profile_dialogs.h"
#include "util/text.h"

namespace halvex::cli {
namespace {

// The password as typed at the terminal (not shown), or the first line of
// what standard input holds.
std::string readPassword(Context& ctx) {
    // saved holds the terminal settings to restore. terminal is true only when standard input is a
    // terminal and its settings could be read, so if tcgetattr fails, echo is never touched.
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also throws away input typed before the prompt, so earlier keystrokes cannot
        // become part of the password. The same flush happens again when echo is restored.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        *ctx.err << "SMTP password: " << std::flush;
    }
    std::string line;
    // Only the first line counts; at end of input the password is empty.
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        *ctx.err << "\n";
    }
    // getline has already dropped the LF, so only a single trailing CR is left to remove.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Reads or writes a setting through MainForm. optionValue gives nothing for an unknown name, and
// setOptionValue returns error text, which is empty on success.
int runOption(Context& ctx, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) return usageError(ctx, "usage: halvex-cli option NAME [VALUE]");
    MainForm& m = *ctx.form;
    // A password is never printed, and never taken from the command line,
    // where other users of the machine can see it.
    const bool password = equalsNoCase(args[0], "SMTPPassword");
    // Without a value, the password prints as "(set)" when it is non-empty and as an empty line
    // when it is unset; every other setting prints as stored. The case-insensitive match makes
    // "smtppassword" count as the password too.
    if (args.size() == 1) {
        auto v = m.optionValue(args[0]);
        if (!v) return usageError(ctx, "no setting named " + args[0]);
        *ctx.out << (password ? (v->empty() ? "" : "(set)") : *v) << "\n";
        return kExitOk;
    }
    // The name is checked before the password is read, so a misspelt name never waits for input.
    if (!m.optionValue(args[0])) return usageError(ctx, "no setting named " + args[0]);
    std::string value = args[1];
    if (password) {
        if (value != "-")
            return usageError(ctx, "SMTPPassword is read from standard input: give - (halvex-cli option SMTPPassword -)");
        // The line read may be empty, and it is passed on as the value unchanged.
        value = readPassword(ctx);
    }
    // A setting can also fail by showing a message instead of returning text. A grown message
    // count turns an empty error into exit status 1.
    std::size_t before = ctx.ui->messages.size();
    std::string err = m.setOptionValue(args[0], value);
    if (!err.empty()) {
        *ctx.err << "halvex: " << err << "\n";
        return kExitFailed;
    }
    return ctx.ui->messages.size() == before ? kExitOk : kExitFailed;
}

// The Site Data fields in the order the command prints them.
const char* const kSiteFields[] = {"url1",  "url2",  "title", "desc",  "category", "key1",    "key2",  "key3",
                                   "key4",  "key5",  "key6",  "key7",  "key8",     "key9",    "key10", "key11",
                                   "key12", "key13", "key14", "key15", "key16",    "key17",   "key18", "name",
                                   "company", "city", "country", "email", "address", "state", "zip", "phone", "fax",
                                   "indexnowkey", "sitemap", "changedonly"};

// Splits on the two characters backslash and n, not on a real line end. "a\nb" gives a and b, a
// trailing \n gives a final empty line, and an empty value gives one empty line.
std::vector<std::string> splitBackslashN(const std::string& v) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves past both characters of each separator found.
    for (std::size_t p; (p = v.find("\\n", start)) != std::string::npos; start = p + 2) lines.push_back(v.substr(start, p - start));
    lines.push_back(v.substr(start));
    return lines;
}

// Applies each FIELD=VALUE in order, then prints every field. A bad argument stops the command
// before anything is printed, but the arguments before it have already been applied to the form.
int runSite(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    for (const auto& a : args) {
        // Only the first '=' splits the argument, so "title=a=b" sets title to "a=b".
        auto eq = a.find('=');
        if (eq == std::string::npos) return usageError(ctx, "expected FIELD=VALUE, got '" + a + "'");
        std::string field = a.substr(0, eq), value = a.substr(eq + 1);
        bool known = false;
        // The field must be listed in kSiteFields before MainForm::find is asked for it.
        for (const char* f : kSiteFields) known = known || field == f;
        if (!known) return usageError(ctx, "no Site Data field named " + field);
        Control* c = m.find(field);
        // How the value is applied depends on the control's type. A CheckBox is checked only by
        // exactly "1"; anything else unchecks it. A control of none of these four types ignores
        // the value.
        if (auto* e = dynamic_cast<Edit*>(c)) e->setText(value);
        else if (auto* cb = dynamic_cast<ComboBox*>(c)) cb->setText(value);
        else if (auto* memo = dynamic_cast<Memo*>(c)) memo->setLines(splitBackslashN(value));
        else if (auto* check = dynamic_cast<CheckBox*>(c)) check->setChecked(value == "1");
    }
    // url2Exit runs once, after every field is set and before anything is read back, so the
    // printed values are the ones it leaves.
    m.url2Exit();
    for (const char* f : kSiteFields) {
        Control* c = m.find(f);
        std::string v;
        if (auto* e = dynamic_cast<Edit*>(c)) v = e->text();
        else if (auto* cb = dynamic_cast<ComboBox*>(c)) v = cb->text();
        else if (auto* memo = dynamic_cast<Memo*>(c)) {
            // Memo lines are joined with the same two characters that splitBackslashN splits on,
            // so a printed desc line can be passed back in unchanged.
            for (std::size_t i = 0; i < memo->lines().size(); ++i) v += (i ? "\\n" : "") + memo->lines()[i];
        } else if (auto* check = dynamic_cast<CheckBox*>(c)) {
            // A CheckBox prints as 1 or 0, the same form it accepts.
            v = check->checked() ? "1" : "0";
        }
        *ctx.out << f << "=" << v << "\n";
    }
    *ctx.out << "url=" << m.site.url.text() << "\n";
    *ctx.out << "lastruntext=" << m.site.lastruntext.caption() << "\n";
    return kExitOk;
}

int runClear(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) return usageError(ctx, "usage: halvex-cli clear");
    // Presses "Clear All Fields"; the command exits 0 whatever the click does.
    ctx.form->site.cleardbb.click();
    return kExitOk;
}

// save, load and delete press Site Data buttons that open dialogs. The dialogScripts entries,
// keyed by the dialog's type name, run when the dialog opens: they fill its name box and press its
// buttons.
int runProfile(Context& ctx, const std::vector<std::string>& args) {
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;
    if (args.size() == 1 && args[0] == "list") {
        // list reads the names straight from ProfileStore under the base directory, without
        // opening any dialog.
        ProfileStore store(m.BaseDir());
        for (const auto& n : store.loadNames()) *ctx.out << n << "\n";
        return kExitOk;
    }
    if (args.size() != 2 || (args[0] != "save" && args[0] != "load" && args[0] != "delete"))
        return usageError(ctx, "usage: halvex-cli profile save|load|delete NAME, or profile list");
    const std::string& name = args[1];
    // Any message shown during the dialog means the action failed.
    const std::size_t before = ui.messages.size();
    if (args[0] == "save") {
        // The script captures name by reference. It runs only during the click below, while name
        // is still in scope.
        ui.dialogScripts["Tsitesave"] = [&](Form& f) {
            auto& d = static_cast<SiteSaveDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.site.savedbb.click();
    } else if (args[0] == "load") {
        ui.dialogScripts["Tsiteload"] = [&](Form& f) {
            auto& d = static_cast<SiteLoadDialog&>(f);
            d.namebox.setText(name);
            d.okbtn.click();
        };
        m.site.loaddbb.click();
    } else {
        bool known = false;
        // delete goes through the load dialog. known records whether the name was in the dialog's
        // list before Delete is pressed, and Cancel then closes the dialog without loading
        // anything.
        ui.dialogScripts["Tsiteload"] = [&](Form& f) {
            auto& d = static_cast<SiteLoadDialog&>(f);
            known = d.namebox.indexOf(name) >= 0;
            d.namebox.setText(name);
            d.deletebtn.click();
            d.cancelbtn.click();
        };
        m.site.loaddbb.click();
        // A name that the list did not hold and that raised no message is reported here. If a
        // message was shown, the final check returns failure instead.
        if (ui.messages.size() == before && !known) {
            *ctx.err << "halvex: no saved profile named " << name << "\n";
            return kExitFailed;
        }
    }
    return ui.messages.size() == before ? kExitOk : kExitFailed;
}

// The four commands of this file register here as option, site, clear and profile, each with its
// synopsis and help text.
CommandRegistration regOption({"option", "option NAME [VALUE]      print or set a setting of the Options tab",
                               "Usage: halvex-cli option NAME [VALUE]\n"
                               "\n"
                               "Without VALUE prints the setting's current value; with VALUE sets it through its\n"
                               "control on the Options tab, and the close writes it. NAME is a value name of the\n"
                               "settings (GoldName, GoldURL, Proxy, ProxyServer, ProxyPort, HTTPTimeOut, AutoMail,\n"
                               "AutoHTML, AutoText, PBForward, FirstTime, SMTPServer, EMAILaddr, EMAILFrom,\n"
                               "EMAILSubject, SMTPUser, SMTPPassword, CAFile, WAVSubmission, WAVSiteRun,\n"
                               "WAVComplete, WAVFailure, SubmissionWAV, SiteRunWAV, CompleteWAV, FailureWAV,\n"
                               "AlertPlaces, AlertAddress), in any case. Switches take 1 or 0. The proxy fields\n"
                               "can be set only while Proxy is 1.\n"
                               "\n"
                               "SMTPPassword is never given on the command line: 'option SMTPPassword -' reads\n"
                               "it from standard input (typed at a terminal, it is not shown), and 'option\n"
                               "SMTPPassword' prints only whether one is set. The settings file keeps it only\n"
                               "while the file is readable by its owner alone (mode 0600). For one command,\n"
                               "HALVEX_SMTP_PASSWORD in the environment takes the place of the stored one.\n",
                               true, runOption});
CommandRegistration regSite({"site", "site [FIELD=VALUE ...]   set and print the Site Data fields",
                             "Usage: halvex-cli site [FIELD=VALUE ...]\n"
                             "\n"
                             "Sets Site Data fields by name, then prints every field as name=value, followed\n"
                             "by url= (the full address) and lastruntext=. Fields: url1 url2 title desc category\n"
                             "key1..key18 name company city country email address state zip phone fax, and for\n"
                             "IndexNow indexnowkey, sitemap and changedonly (1 or 0). In desc, the two\n"
                             "characters \\n separate the description's lines. The close stores the fields for\n"
                             "the next start.\n",
                             true, runSite});
CommandRegistration regClear({"clear", "clear                    press \"Clear All Fields\"",
                              "Usage: halvex-cli clear\n\nEmpties every Site Data field, as \"Clear All Fields\" does.\n", true,
                              runClear});
CommandRegistration regProfile({"profile", "profile save|load|delete NAME | profile list   the saved site profiles",
                                "Usage: halvex-cli profile save NAME\n"
                                "       halvex-cli profile load NAME\n"
                                "       halvex-cli profile delete NAME\n"
                                "       halvex-cli profile list\n"
                                "\n"
                                "save: \"Save Current Site\" with NAME and OK. load: \"Load Saved Site\" with NAME\n"
                                "and OK. delete: \"Load Saved Site\", NAME and \"Delete\". list: the saved profile\n"
                                "names in the order they were first saved.\n",
                                true, runProfile});

}  // namespace
}  // namespace halvex::cli
