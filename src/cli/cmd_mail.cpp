// halvex-cli mail: one message through the configured SMTP server, sent by
// the e-mail report window's own client, to check the mail settings.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "command.h"
#include "mail/mail_errors.h"

namespace halvex::cli {
namespace {

const char kUsage[] = "usage: halvex-cli mail --to ADDRESS [--subject TEXT] [--body-file FILE]";
const char kTestBody[] = "This message was sent by halvex-cli mail to check the mail settings of Halvex.";

// The file's lines: a line ends at LF or CR LF (a CR elsewhere also ends a
// line when the message is written). A body may be large: the lines are
// counted first, so the list is made once at its size, and each line takes
// only the room it needs.
bool readBody(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    std::size_t count = 0;
    while (std::getline(in, line)) ++count;
    if (in.bad()) return false;
    in.clear();
    in.seekg(0);
    lines.reserve(count);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.emplace_back(line);
    }
    return !in.bad();
}

int runMail(Context& ctx, const std::vector<std::string>& args) {
    std::string to, subject, bodyFile;
    bool haveSubject = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (args[i] == "--to" && value(to)) {
        } else if (args[i] == "--subject" && value(subject)) {
            haveSubject = true;
        } else if (args[i] == "--body-file" && value(bodyFile)) {
        } else {
            return usageError(ctx, kUsage);
        }
    }
    if (to.empty()) return usageError(ctx, kUsage);

    MainForm& m = *ctx.form;
    if (!m.emailSettingsFilled()) return kExitFailed;
    std::vector<std::string> lines;
    if (bodyFile.empty()) {
        lines.push_back(kTestBody);
    } else if (!readBody(bodyFile, lines)) {
        *ctx.err << "halvex: Cannot open file " << bodyFile << "\n";
        return kExitFailed;
    }

    std::string shown;
    std::unique_ptr<EmailReportForm> window = m.newEmailReport();
    window->mailprog.subscribe([&] {
        const std::string& now = window->mailprog.caption();
        if (now == shown) return;
        shown = now;
        *ctx.err << now << std::endl;
    });
    window->mailto.setText(to);
    window->subject.setText(haveSubject ? subject : m.options.emailsubj.text());
    try {
        if (!window->send(std::move(lines))) return kExitFailed;
    } catch (const EMailError& e) {
        *ctx.err << "halvex: " << e.what() << std::endl;
        return kExitFailed;
    }
    return kExitOk;
}

CommandRegistration reg({"mail", "mail --to ADDRESS [--subject TEXT] [--body-file FILE]",
                         "Usage: halvex-cli mail --to ADDRESS [--subject TEXT] [--body-file FILE]\n"
                         "\n"
                         "Sends one message through the SMTP server of the settings with Halvex's own\n"
                         "mail client, the one the e-mail reports use, to check the mail settings:\n"
                         "SMTPServer (host, or host:port), EMAILaddr and EMAILFrom (set them with\n"
                         "halvex-cli option).\n"
                         "  --to ADDRESS      the recipient\n"
                         "  --subject TEXT    the subject (default: the EMAILSubject setting)\n"
                         "  --body-file FILE  the text to send, line by line (default: a line saying\n"
                         "                    that this is a test)\n"
                         "\n"
                         "The status texts of the e-mail report window (\"Opening Connection\", ...,\n"
                         "\"Connection Closed\") go to standard error as they change. Exit status 0 when\n"
                         "the server took the message; 1 with the failure's message otherwise.\n",
                         true, runMail});

}  // namespace
}  // namespace halvex::cli
