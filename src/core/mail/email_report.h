// The e-mail report window "Halvex E-Mail Report" (Temailreport).
//
// The report of a submission (or of a rank check) is composed into an
// editable text; the person adds the recipient, may change the subject and
// the text, and presses "Send". The window's SMTP client smtp1 sends it; its
// events drive the status line mailprog and the progress bar. A run that
// mails its reports by itself uses the same window without showing it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "mail/mail_account.h"
#include "mail/mail_message.h"
#include "mail/smtp_client.h"
#include "rank/ranking_report.h"
#include "submit/submission_report.h"

namespace halvex {

// Which report the window composes; the caller chooses before it fills itself.
enum class EmailReportKind { submission, ranking };

// What the window reads from the Options tab, at the moment it reads it.
struct EmailReportSettings {
    MailAccount account;    // "SMTP Server:", the sign-in and trust
    std::string fromaddr;   // "Mail From Address:", also the envelope sender
    std::string emailfrom;  // "Mail From Name:"
    std::string emailsubj;  // "Subject:", the default subject
    std::vector<std::string> custmemo;  // the custom message on top of every mailed report
    std::string goldname;   // name on reports
    std::string goldurl;    // URL on reports
};

// The lines of a submission report as it is mailed (they follow the custom
// message and its two empty lines).
std::vector<std::string> submissionMailReport(const SubmissionReportData& d);
// The same for a ranking report.
std::vector<std::string> rankingMailReport(const RankingReportData& d);

class EmailReportForm : public Form {
public:
    // settings: read when the window fills itself and when it sends;
    // reportLines: the report of the chosen kind, composed when it fills itself.
    EmailReportForm(Ui& ui, std::function<EmailReportSettings()> settings,
                    std::function<std::vector<std::string>()> reportLines);
    ~EmailReportForm() override;

    Label tolabel{*this, "tolabel", "To:"};
    Edit mailto{*this, "mailto"};
    Label subjectlabel{*this, "subjectlabel", "Subject:"};
    Edit subject{*this, "subject"};
    Memo body{*this, "body"};
    Label mailprog{*this, "mailprog"};
    Gauge ProgressBar1{*this, "ProgressBar1"};
    Button BitBtn1{*this, "BitBtn1", "Send"};
    Button BitBtn2{*this, "BitBtn2", "Close"};

    MailMessage message1;
    SmtpClient smtp1;

    // Fills the window: the subject, the custom message, the report, the footer.
    void loaddata();
    void FormShow() override { loaddata(); }

    // "Send": a failed send is shown in a message box; once a send was
    // attempted the window closes.
    void BitBtn1Click();
    // "Close": during a send, cancels it.
    void BitBtn2Click();

    // The work of "Send": its two checks (each shows its message and gives
    // false), then the send with bodyLines as the message's body (the memo's
    // lines for "Send"). Throws EMailError when the send failed.
    bool send(std::vector<std::string> bodyLines);
    bool send() { return send(body.lines()); }
    // Whether a send was attempted, and its failure's message (empty when it
    // succeeded).
    bool sendAttempted() const { return sendAttempted_; }
    const std::string& sendFailure() const { return sendFailure_; }

    // smtp1's events.
    void smtp1Open();
    void smtp1Prepare();
    void smtp1Sending();
    void smtp1Progress(int percent);
    void smtp1MailSent();
    void smtp1AddressRejected();
    void smtp1Error();
    void smtp1Closing();
    void smtp1Closed();

private:
    std::function<EmailReportSettings()> settings_;
    std::function<std::vector<std::string>()> reportLines_;
    bool sendAttempted_ = false;
    std::string sendFailure_;
    int selfListener_ = 0;
};

}  // namespace halvex
