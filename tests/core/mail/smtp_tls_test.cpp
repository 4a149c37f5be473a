// The SMTP client over TLS against the real aiosmtpd on 127.0.0.1, with the
// test CA's certificates: STARTTLS, the encrypted port, signing in, and the
// refusals. A refusal sends no message and leaves no connection open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mail/smtp_test_server.h"
#include "core/net/tls_test_support.h"
#include "mail/mail_errors.h"
#include "mail/smtp_client.h"

using namespace halvex;
using namespace halvex::test;

TEST(SmtpTls, EncryptsSignsInAndRefusesAsTheServerSays) {
    TempDir ca;
    // makeTestCa returns an empty string on success and the reason otherwise.
    ASSERT_EQ(makeTestCa(ca.path()), "");
    const std::vector<std::string> tls = {"--starttls", ca.file("valid.pem"), ca.file("valid.key")};
    const std::vector<std::string> account = {"--user", "me", "--password", "pass word"};
    // a is taken by value, so tls and account stay unchanged for the next case.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Start of every expected envelope file; each delivered case adds "TLS" and, when signed in,
    // "AUTH:me".
    const std::string envelope = "MAIL FROM:me@example.com\nRCPT TO:you@example.org\n";
    // Chosen before any sink starts; the same port goes to the sink through --implicit and to the
    // client as its server and implicit TLS port.
    const std::uint16_t implicitPort = freePort();

    struct Case {
        const char* name;
        std::vector<std::string> sink;  // smtp_sink.py's options
        std::string user, password;
        std::string error;  // "" for a delivered message; a trailing "*" matches any rest
        std::string envelope;
        bool implicit = false;  // to the encrypted port
    } cases[] = {
        {"STARTTLS, then AUTH PLAIN", with(tls, account), "me", "pass word", "", envelope + "TLS\nAUTH:me\n"},
        {"AUTH LOGIN where PLAIN is not offered", with(with(tls, account), {"--login-only"}), "me", "pass word", "",
         envelope + "TLS\nAUTH:me\n"},
        {"STARTTLS whenever it is offered, also without a user name", tls, "", "", "", envelope + "TLS\n"},
        {"encrypted from the first byte on the implicit port",
         with(with(tls, account), {"--implicit", std::to_string(implicitPort)}), "me", "pass word", "",
         envelope + "TLS\nAUTH:me\n", true},
        {"a wrong password", with(tls, account), "me", "wrong", "EAuthError: The SMTP server 127.0.0.1 refused the user "
         "name or password: 535 5.7.8 Authentication credentials invalid", ""},
        {"AUTH offered but every method refused", with(tls, {"--refuse-auth"}), "me", "pass word",
         "EAuthError: The SMTP server 127.0.0.1 refused every sign-in method (PLAIN, LOGIN): 504 5.5.4 Unrecognized "
         "authentication type", ""},
        {"no AUTH offered", with(tls, {"--no-auth"}), "me", "pass word",
         "EAuthError: The SMTP server 127.0.0.1 does not offer to sign in (AUTH); check the server and its port, or "
         "clear the SMTP user name.", ""},
        {"a certificate for another host: nothing is sent",
         with({"--starttls", ca.file("wronghost.pem"), ca.file("wronghost.key")}, account), "me", "pass word",
         "ETlsError: The certificate of 127.0.0.1 does not match the host name (*", ""},
    };
    // Each case starts its own sink and client, so nothing carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpSink sink;
        ASSERT_TRUE(sink.start(c.sink)) << sink.error();
        MailMessage m;
        m.Sender = MailAddress("Me", "me@example.com");
        m.Recipients.add("", "you@example.org");
        m.setSubject("Over TLS");
        // The line starting with a dot must arrive in the delivered message exactly as written.
        m.Body = {"Hello", ".dot line"};
        SmtpClient client;
        std::vector<std::string> errors;
        client.OnError = [&](const std::string& e) { errors.push_back(e); };
        client.setWinsockLoaded(true);
        client.setTimeOut(10);
        client.setCaFile(ca.file("ca.pem"));
        // The implicit case connects to the encrypted port, not to the sink's STARTTLS port.
        client.setServer(c.implicit ? "127.0.0.1:" + std::to_string(implicitPort) : sink.server());
        if (c.implicit) client.setImplicitTlsPort(implicitPort);
        client.setUserName(c.user);
        client.setPassword(c.password);
        client.setMailMessage(&m);

        std::string got;
        // The prefix in got names the handler that caught the error, so expected strings check the
        // error's kind as well as its text; any other exception escapes and fails the test.
        try {
            client.Send();
        } catch (const ETlsError& e) {
            got = std::string("ETlsError: ") + e.what();
        } catch (const EAuthError& e) {
            got = std::string("EAuthError: ") + e.what();
        } catch (const EMailError& e) {
            got = std::string("other: ") + e.what();
        }
        // Both outcomes must leave the client disconnected and idle.
        EXPECT_FALSE(client.connected());
        EXPECT_FALSE(client.busy());
        if (c.error.empty()) {
            EXPECT_EQ(got, "");
            // envelope() and message() wait up to about 5 seconds for the sink's files.
            EXPECT_EQ(sink.envelope(), c.envelope);
            EXPECT_EQ(sink.message(),
                      "From:     Me <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Over TLS\r\n"
                      "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n"
                      "Content-Transfer-Encoding: 7bit\r\n\r\nHello\r\n.dot line\r\n\r\n");
            continue;
        }
        // For a trailing "*", both sides drop their last character: the expectation its "*", got
        // the same count from its end, so only the prefix is compared.
        if (c.error.back() == '*') EXPECT_EQ(got.substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1));
        else EXPECT_EQ(got, c.error);
        // Announced once, and nothing was delivered.
        ASSERT_EQ(errors.size(), 1u);
        // The text passed to OnError must equal the caught message without its "Kind: " prefix,
        // cut at the first ": ".
        EXPECT_EQ(errors[0], got.substr(got.find(": ") + 2));
        // received() looks only once, with no wait.
        EXPECT_FALSE(sink.received());
    }
}
