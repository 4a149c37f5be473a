// The e-mail reports: the Submit tab's "E-Mail" button, and the report a run
// mails after each site when "E-Mail" is ticked among the automatic reports.
#include "app/main_form.h"
#include "forms/ui.h"

namespace halvex {

namespace {
constexpr std::uint32_t kRed = 0xff0000;
}  // namespace

// Checks the server, then the From name, then the return address, and shows the message for the
// first empty one only. The subject is not required here, unlike in sendmail.
bool MainForm::emailSettingsFilled() {
    const OptionsTab& o = options;
    const char* refusal = nullptr;
    if (o.smtpserv.text().empty())
        refusal = "You must specify an SMTP server on the options tab before you can use EMAIL reports";
    else if (o.emailfrom.text().empty())
        refusal = "You must specify a FROM NAME on the options tab before you can use EMAIL reports";
    else if (o.fromaddr.text().empty())
        refusal = "You must specify a return address on the options tab before you can use EMAIL reports";
    if (!refusal) return true;
    ui().showMessage(refusal);
    return false;
}

// A set smtpPasswordOverride takes precedence over the password typed on the Options tab.
MailAccount MainForm::mailAccount() const {
    MailAccount a;
    a.server = options.smtpserv.text();
    a.user = options.smtpuser.text();
    a.password = smtpPasswordOverride ? *smtpPasswordOverride : options.smtppass.text();
    a.caFile = options.cafile.text();
    return a;
}

// Both lambdas capture this and read the Options fields and emailReportKind each time they are
// invoked, not when the window is built. A kind set after this call still decides which report
// they produce.
std::unique_ptr<EmailReportForm> MainForm::newEmailReport() {
    auto settings = [this] {
        EmailReportSettings s;
        s.account = mailAccount();
        s.fromaddr = options.fromaddr.text();
        s.emailfrom = options.emailfrom.text();
        s.emailsubj = options.emailsubj.text();
        s.custmemo = options.custmemo.lines();
        s.goldname = options.goldname.text();
        s.goldurl = options.goldurl.text();
        return s;
    };
    auto report = [this]() -> std::vector<std::string> {
        if (emailReportKind == EmailReportKind::submission) return submissionMailReport(reportData());
        return rankingMailReport(rankReportData());
    };
    return std::make_unique<EmailReportForm>(ui(), settings, report);
}

// Clears run.autoReport before any check, so it is cleared even when the settings are incomplete.
void MainForm::emailbtnClick() {
    run.autoReport = false;
    if (!emailSettingsFilled()) return;
    emailReportKind = EmailReportKind::submission;
    if (submit.ListBox4.count() >= 2)
        ui().showMessage(
            "If you submitted multiple websites the report will only show the last submitted site.  To have multiple "
            "submission reports, use the auto-report feature on the options tab.");
    std::unique_ptr<EmailReportForm> window = newEmailReport();
    ui().showModal(*window);
}

// The unattended form used after each site of a run. It shows no message boxes; a missing setting,
// the subject included, is reported in red in the sites caption instead.
void MainForm::sendmail() {
    const OptionsTab& o = options;
    if (o.smtpserv.text().empty() || o.fromaddr.text().empty() || o.emailfrom.text().empty() ||
        o.emailsubj.text().empty()) {
        submit.sitestosubmitl.setCaption("Cannot Auto-Mail - Settings not filled in");
        submit.sitestosubmitl.setColor(kRed);
        return;
    }
    std::unique_ptr<EmailReportForm> window = newEmailReport();
    // Set after the window exists; the report lambda reads it when it runs.
    emailReportKind = EmailReportKind::submission;
    window->loaddata();
    // The report goes to the address in the site's E-mail field.
    window->mailto.setText(site.email.text());
    window->send();
}

}  // namespace halvex
