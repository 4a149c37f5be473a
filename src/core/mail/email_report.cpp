/*
 * Builds the plain-text lines of the submission and ranking reports and runs the form that mails
 * one. The form reads its settings and report lines afresh through the two callbacks it was given;
 * loaddata fills the editable body, and the send button hands the body to send, which fills
 * message1 and calls smtp1.Send. The SMTP event handlers report each stage in the caption and
 * progress bar, and a subscription on the form cancels a running send when the window is closed.
 */
#include "mail/email_report.h"

#include "forms/ui.h"
#include "mail/mail_errors.h"

namespace halvex {

namespace {
const std::string kEquals(65, '=');
const std::string kDashes(65, '-');
}  // namespace

// The engine total is the two list sizes added, so 7 successes and 3 failures print 10, 7 and 3;
// each list then follows its own header block and ends with a note and blank lines.
std::vector<std::string> submissionMailReport(const SubmissionReportData& d) {
    const std::string successCount = std::to_string(d.successes.size());
    const std::string failureCount = std::to_string(d.failures.size());
    const std::string total = std::to_string(d.successes.size() + d.failures.size());
    std::vector<std::string> r = {
        d.nameOnReports + " Site Submission Report",
        kEquals,
        "Date                 : " + d.date,
        "Submission Started   : " + d.startText,
        "Submission Completed : " + d.completeText,
        "Engine Total         : " + total,
        "Success Count        : " + successCount,
        "Faliure Count        : " + failureCount,
        kEquals,
        "Web Page             : " + d.webPage,
        "Title                : " + d.title,
        "Category             : " + d.category,
        "Description          : " + d.description,
        "Keywords             : " + d.keywords,
        kEquals,
        "",
        "",
        kDashes,
        successCount + " Successful Submissions...",
        kDashes,
        "",
    };
    r.insert(r.end(), d.successes.begin(), d.successes.end());
    for (const char* line : {"", kDashes.c_str(), "*Many directories and engines take weeks to add your submission.",
                             "*Many directories have limited capacity and may be full.", kEquals.c_str(), "", "",
                             kDashes.c_str()})
        r.emplace_back(line);
    r.push_back(failureCount + " Unsuccessful Submissions...");
    r.push_back(kDashes);
    r.push_back("");
    r.insert(r.end(), d.failures.begin(), d.failures.end());
    for (const char* line : {"", kDashes.c_str(), "Submission failures can be the result of many variables,",
                             "inclduding a down site, heavy traffic, poor connections,", "sites being moved, etc.",
                             kEquals.c_str(), "", "", ""})
        r.emplace_back(line);
    return r;
}

std::vector<std::string> rankingMailReport(const RankingReportData& d) {
    std::vector<std::string> r = {
        d.nameOnReports + " Website Ranking Report",
        kEquals,
        "Date                 : " + d.date,
        "Time                 : " + d.time,
        kEquals,
        "Website Searched For : " + d.site,
        "Using Keywords       : " + d.keywords,
        "Searched in top      : " + d.depth + " Results",
        kEquals,
        "Results:",
        kDashes,
        "Engine                Position",
        kDashes,
    };
    // One line per engine, in the order given, formatted by rankingEngineLine.
    for (const RankingReportEngine& e : d.engines) r.push_back(rankingEngineLine(e));
    for (const char* line : {"", kDashes.c_str(), "* Yahoo defaults to Alta Vista for some searches.  For this",
                             "reason, if your entry is not found in Yahoo, the true Yahoo",
                             "search results may be found in the Alta Vista search results.", kEquals.c_str(), "", "",
                             ""})
        r.emplace_back(line);
    return r;
}

EmailReportForm::EmailReportForm(Ui& ui, std::function<EmailReportSettings()> settings,
                                 std::function<std::vector<std::string>()> reportLines)
    : Form(ui, "Temailreport", "Halvex E-Mail Report", 560, 480),
      settings_(std::move(settings)),
      reportLines_(std::move(reportLines)) {
    message1.ContentType = "text/plain";
    // Port 25 is the default set here; send applies the account settings before each send.
    smtp1.setDefaultPort(25);
    smtp1.setMailMessage(&message1);
    mailto.setHint("The address to mail this report to.");
    BitBtn1.onClick = [this] { BitBtn1Click(); };
    BitBtn2.onClick = [this] { BitBtn2Click(); };
    smtp1.OnOpen = [this] { smtp1Open(); };
    smtp1.OnPrepare = [this] { smtp1Prepare(); };
    smtp1.OnSending = [this] { smtp1Sending(); };
    smtp1.OnProgress = [this](int percent, std::int64_t) { smtp1Progress(percent); };
    smtp1.OnMailSent = [this] { smtp1MailSent(); };
    smtp1.OnAddressRejected = [this](const std::string&, bool&, const std::string&) { smtp1AddressRejected(); };
    smtp1.OnError = [this](const std::string&) { smtp1Error(); };
    smtp1.OnClosing = [this] { smtp1Closing(); };
    smtp1.OnClosed = [this] { smtp1Closed(); };
    // A window closed while it sends (its title bar, Escape) stops the send.
    selfListener_ = subscribe([this] {
        if (modalResult() != ModalResult::None && smtp1.busy()) smtp1.Cancel();
    });
}

// Unsubscribing drops the listener that holds this, so it cannot run on a destroyed form.
EmailReportForm::~EmailReportForm() { unsubscribe(selfListener_); }

// The body is the custom memo, two blank lines, the report and a two-line signature, left editable
// before sending; progress starts at 0.
void EmailReportForm::loaddata() {
    const EmailReportSettings s = settings_();
    body.setReadOnly(false);
    body.clear();
    ProgressBar1.setProgress(0);
    subject.setText(s.emailsubj);
    std::vector<std::string> lines = s.custmemo;
    lines.emplace_back();
    lines.emplace_back();
    std::vector<std::string> report = reportLines_();
    lines.insert(lines.end(), std::make_move_iterator(report.begin()), std::make_move_iterator(report.end()));
    lines.push_back("Site Submissions by " + s.goldname);
    lines.push_back(s.goldurl);
    body.setLines(std::move(lines));
}

bool EmailReportForm::send(std::vector<std::string> bodyLines) {
    const EmailReportSettings s = settings_();
    // Both checks show a message and return false before anything is recorded, so the caller keeps
    // the window open.
    if (s.account.server.empty()) {
        ui().showMessage("You have not defined an SMTP Server on the Options tab of the main form.");
        return false;
    }
    if (mailto.text().empty()) {
        ui().showMessage("You must specify an E-Mail Address to mail this report to.");
        return false;
    }
    // sendAttempted_ marks that a send began; sendFailure_ is emptied so it holds only this
    // attempt's error.
    sendAttempted_ = true;
    sendFailure_.clear();
    if (!smtp1.WinsockLoaded()) smtp1.setWinsockLoaded(true);
    s.account.applyTo(smtp1);
    message1.Recipients.clear();
    message1.Recipients.add("", mailto.text());
    message1.setSubject(subject.text());
    message1.Body = std::move(bodyLines);
    message1.Sender.setAddress(s.fromaddr);
    message1.Sender.setName(s.emailfrom);
    ProgressBar1.setProgress(10);
    // No second send while this one waits.
    BitBtn1.setEnabled(false);
    // Reenable turns the button back on whether send returns or throws.
    struct Reenable {
        Button& b;
        ~Reenable() { b.setEnabled(true); }
    } reenable{BitBtn1};
    try {
        smtp1.Send();
    } catch (const EMailError& e) {
        sendFailure_ = e.what();
        message1.Body.clear();
        throw;
    }
    message1.Body.clear();  // the text is the memo's; no second copy is kept
    return true;
}

// A failed check keeps the window open; a mail error is shown and the window then closes with Ok
// like a success, unless a close already set a result.
void EmailReportForm::BitBtn1Click() {
    try {
        if (!send()) return;  // a check stopped it: the window stays open
    } catch (const EMailError& e) {
        ui().showMessage(e.what());
    }
    // Closed by "Close" meanwhile, it stays closed as it was.
    if (modalResult() == ModalResult::None) setModalResult(ModalResult::Ok);
}

// Cancels any send in progress, empties the body and closes with Cancel.
void EmailReportForm::BitBtn2Click() {
    if (smtp1.busy()) smtp1.Cancel();
    body.clear();
    ProgressBar1.setProgress(0);
    setModalResult(ModalResult::Cancel);
}

// Stages move the bar through fixed values: 10 when send starts, 20 here, 30 at sending, the
// library's percentages during transfer, 40 at closing and 100 once closed.
void EmailReportForm::smtp1Open() {
    mailprog.setCaption("Opening Connection");
    ProgressBar1.setProgress(20);
}

void EmailReportForm::smtp1Prepare() { mailprog.setCaption("Preparing Message"); }

void EmailReportForm::smtp1Sending() {
    mailprog.setCaption("Sending Mail");
    ProgressBar1.setProgress(30);
}

void EmailReportForm::smtp1Progress(int percent) { ProgressBar1.setProgress(percent); }

void EmailReportForm::smtp1MailSent() { mailprog.setCaption("Mail Sent"); }

void EmailReportForm::smtp1AddressRejected() { mailprog.setCaption("Address Rejected"); }

void EmailReportForm::smtp1Error() { mailprog.setCaption("Error Sending Mail"); }

void EmailReportForm::smtp1Closing() {
    mailprog.setCaption("Closing Connection");
    ProgressBar1.setProgress(40);
}

void EmailReportForm::smtp1Closed() {
    mailprog.setCaption("Connection Closed");
    ProgressBar1.setProgress(100);
    ui().beep();
}

}  // namespace halvex
