// halvex-cli mail and submit --email-report end to end, against aiosmtpd.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/mail/smtp_test_server.h"
#include "core/net/tls_test_support.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

using namespace halvex::test;

namespace {

struct Base : CliBase {
    Base() {
        dir.write("sites/custmsg.hvx", "Hello from the custom message\r\n");
        dir.write("reports/.keep", "");
    }
    void mailSettings(const std::string& server) {
        dir.write("config/Tolvane/Halvex/init",
                  "SMTPServer=" + server + "\nEMAILaddr=reports@example.com\nGoldName=Acme\n");
    }
};

// The lines the mail command writes to standard error for a send that succeeds, in this order. The
// failing runs below print only the first one or two lines before their error.
const std::string kStatus =
    "Opening Connection\nPreparing Message\nSending Mail\nMail Sent\nClosing Connection\nConnection Closed\n";

}  // namespace

TEST(MailCli, SendsOneMessageAndSaysWhatHappens) {
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << sink.error();
    Base b;
    b.mailSettings(sink.server());
    // The body holds a line that is a lone dot and ends in a bare LF. The message checked below
    // shows the dot line unchanged and the LF turned into CRLF.
    b.dir.write("body.txt", "First line\r\n.\r\nLast line\n");
    CliRun r = b.run({"mail", "--to", "owner@example.org", "--subject", "Settings check", "--body-file",
                      b.dir.file("body.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kStatus);
    // The sink records one line per MAIL FROM and RCPT TO, with the addresses written without
    // angle brackets.
    EXPECT_EQ(sink.envelope(), "MAIL FROM:reports@example.com\nRCPT TO:owner@example.org\n");
    // The header values start at a fixed column. The To line has an empty name, so one more blank
    // comes before "<". One extra CRLF follows the last body line.
    EXPECT_EQ(sink.message(),
              "From:     Halvex by Tolvane <reports@example.com>\r\nTo:        <owner@example.org>\r\n"
              "Subject:  Settings check\r\nMime-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n"
              "Content-Transfer-Encoding: 7bit\r\n\r\nFirst line\r\n.\r\nLast line\r\n\r\n");

    // A port that refuses: the window's texts, the failure, status 1.
    b.mailSettings("127.0.0.1:" + std::to_string(freePort()));
    r = b.run({"mail", "--to", "owner@example.org"});
    EXPECT_EQ(r.status, 1);
    // Only "Opening Connection" is printed here, with none of the closing lines, because no
    // connection was ever made.
    EXPECT_EQ(r.err, "Opening Connection\nError Sending Mail\nhalvex: [10061] Connection refused.\n");

    // Missing settings and usage.
    b.dir.write("config/Tolvane/Halvex/init", "");
    // With an empty init file there is no SMTP server, so the command stops before trying any
    // connection.
    r = b.run({"mail", "--to", "owner@example.org"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "halvex: You must specify an SMTP server on the options tab before you can use EMAIL reports\n");
    // Without --to the run is a usage error: status 2, not the 1 of a failed send.
    EXPECT_EQ(b.run({"mail"}).status, 2);
    // A body file that does not exist is a failed run (1), not a usage error.
    EXPECT_EQ(b.run({"mail", "--to", "a@b", "--body-file", b.dir.file("missing.txt")}).status, 1);
}

TEST(MailCli, SubmitMailsTheReportByHandAndAutomatically) {
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << sink.error();
    Base b;
    b.mailSettings(sink.server());
    // The site's email= value is where the automatic report goes, as envelope(1) shows.
    ASSERT_EQ(b.run({"site", "url2=www.site.example", "title=Mine", "email=owner@example.org"}).status, 0);
    ASSERT_EQ(b.run({"option", "AutoMail", "1"}).status, 0);

    CliRun r = b.run({"submit", "--email-report", "boss@example.org"});
    EXPECT_EQ(r.status, 0) << r.err;
    // This looks for the text rather than comparing the whole output, because submit prints other
    // lines first. "Submission Complete." comes straight before the first mail's status lines.
    EXPECT_NE(r.err.find("halvex: Submission Complete.\n" + kStatus), std::string::npos) << r.err;
    // The run's own report to the site's address, then the one asked for.
    EXPECT_EQ(sink.envelope(1), "MAIL FROM:reports@example.com\nRCPT TO:owner@example.org\n");
    EXPECT_EQ(sink.envelope(2), "MAIL FROM:reports@example.com\nRCPT TO:boss@example.org\n");
    for (int n : {1, 2}) {
        const std::string mail = sink.message(n);
        EXPECT_NE(mail.find("\r\n\r\nHello from the custom message\r\n\r\n\r\nAcme Site Submission Report\r\n"),
                  std::string::npos)
            << mail;
        EXPECT_NE(mail.find("Web Page             : http://www.site.example\r\n"), std::string::npos) << mail;
    }

    // Without a subject the automatic report is not sent, and says so.
    b.dir.write("config/Tolvane/Halvex/init",
                "SMTPServer=" + sink.server() + "\nEMAILaddr=reports@example.com\nEMAILSubject=\nAutoMail=1\n");
    // The submission itself still succeeds with status 0; only the automatic mail is skipped, with
    // its own message.
    r = b.run({"submit"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("halvex: Cannot Auto-Mail - Settings not filled in\n"), std::string::npos) << r.err;

    // A failed send by hand: its message, status 1.
    b.dir.write("config/Tolvane/Halvex/init", "SMTPServer=127.0.0.1:" + std::to_string(freePort()) +
                                                  "\nEMAILaddr=reports@example.com\n");
    // AutoMail is not in this init file, so only the send asked for by hand is tried, and its
    // failure alone gives status 1.
    r = b.run({"submit", "--email-report", "boss@example.org"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error Sending Mail\nhalvex: [10061] Connection refused.\n"), std::string::npos) << r.err;
}

// The account from the command line: the user name as any setting, the
// password from standard input only, or from the environment for one
// command; the mail then goes over STARTTLS, signed in.
TEST(MailCli, SignsInWithTheStoredOrTheEnvironmentsPassword) {
    TempDir ca;
    // makeTestCa returns an empty string when it succeeds, and an error text otherwise.
    ASSERT_EQ(makeTestCa(ca.path()), "");
    SmtpSink sink;
    ASSERT_TRUE(sink.start(signInSinkOptions(ca))) << sink.error();
    Base b;
    b.mailSettings(sink.server());
    // Written by the test with the usual mode: the password needs it private.
    ::chmod(b.dir.file("config/Tolvane/Halvex/init").c_str(), 0600);
    // Points the client at the test CA's certificate, the same CA the sink's options were built
    // from.
    ASSERT_EQ(b.run({"option", "CAFile", ca.file("ca.pem")}).status, 0);
    ASSERT_EQ(b.run({"option", "SMTPUser", "me"}).status, 0);

    CliRun r = b.run({"option", "SMTPPassword", "pass word"});
    // A password given as an argument is refused with usage status 2; only "-", which reads
    // standard input, is accepted.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "halvex: SMTPPassword is read from standard input: give - (halvex-cli option SMTPPassword -)\n");
    // Reading the option back gives an empty line while no password is stored, and "(set)" once
    // one is, not the password itself.
    EXPECT_EQ(b.run({"option", "SMTPPassword"}).out, "\n");
    // runCli is called directly so the password can be fed on standard input. XDG_CONFIG_HOME
    // names the same config directory whose init file the test wrote.
    r = runCli({"--base", b.dir.path(), "option", "SMTPPassword", "-"}, {"XDG_CONFIG_HOME=" + b.dir.file("config")}, {},
               "pass word\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(b.run({"option", "SMTPPassword"}).out, "(set)\n");

    r = b.run({"mail", "--to", "owner@example.org"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kStatus);
    // "TLS" and "AUTH:me" in the envelope show that the sink saw STARTTLS and a sign-in as the
    // user "me".
    EXPECT_EQ(sink.envelope(1), "MAIL FROM:reports@example.com\nRCPT TO:owner@example.org\nTLS\nAUTH:me\n");

    // The environment's password comes first, for this command alone.
    auto withEnv = [&](const std::string& password) {
        // HALVEX_SMTP_PASSWORD holds the password for this one run; the stored password is not
        // changed.
        return runCli({"--base", b.dir.path(), "mail", "--to", "owner@example.org"},
                      {"XDG_CONFIG_HOME=" + b.dir.file("config"), "HALVEX_SMTP_PASSWORD=" + password});
    };
    r = withEnv("wrong");
    EXPECT_EQ(r.status, 1);
    // Unlike the refused port, the closing lines do appear here, since the connection was open
    // when sign-in failed. The error quotes the server's reply.
    EXPECT_EQ(r.err, "Opening Connection\nError Sending Mail\nClosing Connection\nConnection Closed\nhalvex: The SMTP "
                     "server 127.0.0.1 refused the user name or password: 535 5.7.8 Authentication credentials invalid\n");
    // The rejected sign-in delivered nothing, so there is no second message yet.
    EXPECT_FALSE(sink.received(2));
    EXPECT_EQ(b.run({"option", "SMTPPassword"}).out, "(set)\n");
    r = withEnv("pass word");
    EXPECT_EQ(r.status, 0) << r.err;
    // The message from this run is the second one the sink received, because the failed run added
    // none.
    EXPECT_EQ(sink.envelope(2), "MAIL FROM:reports@example.com\nRCPT TO:owner@example.org\nTLS\nAUTH:me\n");
}
