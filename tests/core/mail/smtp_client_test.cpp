// The SMTP client against servers on 127.0.0.1: the dialogue, its events and
// its failures against scripted servers, and one message through a real
// server, delivered byte for byte.
#include "mail/smtp_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/mail/smtp_test_server.h"
#include "mail/mail_errors.h"
#include "pump/event_pump.h"

using namespace halvex;
using namespace halvex::test;

namespace {

// The events of one send as text; progress only at 100 and at the end.
struct Events {
    // The events of the send, in the order they fired.
    std::vector<std::string> log;
    // What the rejection handler sets accept to. It is false by default, which makes a refused
    // recipient fail the send.
    bool acceptRejected = false;

    void attach(SmtpClient& c) {
        c.OnOpen = [this] { log.push_back("Open"); };
        c.OnPrepare = [this] { log.push_back("Prepare"); };
        c.OnSending = [this] { log.push_back("Sending"); };
        // Only the calls with 100 percent or 0 bytes are logged, so the log does not depend on
        // message size. A good send logs "Progress 100" and then "Progress 0".
        c.OnProgress = [this](int percent, std::int64_t bytes) {
            if (percent == 100 || bytes == 0) log.push_back("Progress " + std::to_string(percent));
        };
        c.OnMailSent = [this] { log.push_back("MailSent"); };
        // accept arrives false, and the handler decides whether the refused address is passed
        // over.
        c.OnAddressRejected = [this](const std::string& address, bool& accept, const std::string& reply) {
            EXPECT_FALSE(accept);
            log.push_back("Rejected " + address + " " + reply);
            accept = acceptRejected;
        };
        c.OnError = [this](const std::string& m) { log.push_back("Error " + m); };
        c.OnCancel = [this] { log.push_back("Cancel"); };
        c.OnClosing = [this] { log.push_back("Closing"); };
        c.OnClosed = [this] { log.push_back("Closed"); };
    }
};

// "" when the send succeeded, else the error's kind and message.
std::string outcome(SmtpClient& c) {
    // Each error kind is caught by name so the cases can tell them apart. Any other exception
    // leaves outcome and fails the test.
    try {
        c.Send();
        return "";
    } catch (const EServerError& e) {
        return std::string("EServerError: ") + e.what();
    } catch (const ETlsError& e) {
        return std::string("ETlsError: ") + e.what();
    } catch (const EAuthError& e) {
        return std::string("EAuthError: ") + e.what();
    } catch (const ETimedOutError& e) {
        return std::string("ETimedOutError: ") + e.what();
    } catch (const ECanceledError& e) {
        return std::string("ECanceledError: ") + e.what();
    } catch (const EWinsockDLLError& e) {
        return std::string("EWinsockDLLError: ") + e.what();
    } catch (const EMessageError& e) {
        return std::string("EMessageError: ") + e.what();
    } catch (const ESocketError& e) {
        return std::string("ESocketError: ") + e.what();
    }
}

// The message each dialogue starts from: one recipient, a subject, and a one-line body.
MailMessage message() {
    MailMessage m;
    m.Sender = MailAddress("Halvex by Tolvane", "me@example.com");
    m.Recipients.add("", "you@example.org");
    m.setSubject("Report");
    m.Body = {"Hello"};
    return m;
}

std::string hostName() {
    char name[256] = {};
    // The buffer starts zeroed and gethostname may use one byte less than its size, so the name
    // stays terminated even if it is cut. The client greets with this machine's name, as E and H
    // below expect.
    gethostname(name, sizeof name - 1);
    return name;
}

// The full event sequence of a send that succeeds.
const std::vector<std::string> kDone = {"Open", "Prepare", "Sending", "Progress 100", "Progress 0", "MailSent",
                                        "Closing", "Closed"};

}  // namespace

TEST(SmtpDialogue, RunsAgainstScriptedServers) {
    using Script = SmtpScriptServer::Script;
    // The EHLO and HELO commands exactly as the scripted server records them.
    const std::string E = "EHLO " + hostName(), H = "HELO " + hostName();
    const std::string mailFrom = "MAIL FROM:<me@example.com>", rcpt = "RCPT TO:<you@example.org>";
    // The answers to the commands that begin with these words; the usual
    // answer to the others.
    using Answers = std::vector<std::pair<std::string, std::string>>;
    auto answers = [](Answers list) {
        // The match is a starts-with test, and the first entry that matches wins. nullopt leaves
        // the command to the server's usual reply.
        return [list](const std::string& c) -> std::optional<std::string> {
            for (const auto& [prefix, reply] : list)
                if (c.rfind(prefix, 0) == 0) return reply;
            return std::nullopt;
        };
    };
    // Shorthand for a single prefix and its reply.
    auto answer = [&](std::string prefix, std::string reply) { return answers({{prefix, reply}}); };
    // A multi-line EHLO reply whose last line offers STARTTLS.
    const std::string offersTls = "250-test.example\r\n250-SIZE 1000000\r\n250 STARTTLS\r\n";
    // Setting a user name and password makes the client insist on STARTTLS, as the sign-in cases
    // show.
    auto signIn = [](SmtpClient& c, MailMessage&, Events&) {
        c.setUserName("me");
        c.setPassword("secret");
    };
    // 150 continuation lines, past the 100-line limit.
    std::string manyLines;
    for (int i = 0; i < 150; ++i) manyLines += "220-welcome\r\n";

    struct Case {
        const char* name;
        Script script;
        std::function<void(SmtpClient&, MailMessage&, Events&)> setup;
        std::string error;  // "" for success; a trailing "*" matches any rest
        // The expected event log; it is not checked for the cases whose error ends in "*".
        std::vector<std::string> events;
        // The commands the server received, in order; these are checked for every case.
        std::vector<std::string> commands;
    } cases[] = {
        {"a multi-line greeting, then the whole dialogue",
         Script{.greeting = "220-first line\r\n220-second line\r\n220 ready\r\n"}, nullptr, "", kDone,
         {E, mailFrom, rcpt, "DATA", "QUIT"}},
        {"a multi-line reply may end with its code alone",
         Script{.answer = answer("MAIL", "250-sender\r\n250-fine\r\n250\r\n")}, nullptr, "", kDone,
         {E, mailFrom, rcpt, "DATA", "QUIT"}},
        {"EHLO refused: HELO, and HELO refused with the name is sent again without it",
         Script{.answer = answers({{"EHLO", "500 what is that\r\n"}, {"HELO ", "501 no names please\r\n"}})},
         nullptr, "", kDone, {E, H, "HELO", mailFrom, rcpt, "DATA", "QUIT"}},
        {"EHLO and HELO refused twice ends it",
         Script{.answer = answers({{"EHLO", "500 what is that\r\n"}, {"HELO", "502 not today\r\n"}})}, nullptr,
         "EServerError: 502 not today", {"Open", "Closing", "Closed"}, {E, H, "HELO", "QUIT"}},
        {"a greeting of 5xx ends it", Script{.greeting = "554 go away\r\n"}, nullptr, "EServerError: 554 go away",
         {"Open", "Closing", "Closed"}, {"QUIT"}},
        // Encryption and signing in, as far as a plain server shows them.
        {"a server that offers STARTTLS and then refuses it",
         Script{.answer = answers({{"EHLO", offersTls}, {"STARTTLS", "454 TLS not available\r\n"}})}, nullptr,
         "ETlsError: The SMTP server 127.0.0.1 refused to start encryption (STARTTLS): 454 TLS not available",
         {"Open", "Error The SMTP server 127.0.0.1 refused to start encryption (STARTTLS): 454 TLS not available",
          "Closing", "Closed"},
         {E, "STARTTLS", "QUIT"}},
        {"a server that agrees to STARTTLS and then speaks no TLS",
         Script{.answer = answers({{"EHLO", offersTls}, {"STARTTLS", "220 go ahead\r\n"}}),
                .afterStartTls = "220 go ahead, I said\r\n"},
         nullptr, "ETlsError: The TLS handshake with 127.0.0.1 failed (*", {}, {E, "STARTTLS"}},
        {"a server that agrees to STARTTLS and then says nothing runs into the time-out",
         Script{.answer = answers({{"EHLO", offersTls}, {"STARTTLS", "220 go ahead\r\n"}}),
                .afterStartTls = SmtpScriptServer::kHold},
         [](SmtpClient& c, MailMessage&, Events&) { c.setTimeOut(1); }, "ETimedOutError: Operation timed out",
         {"Open", "Error Operation timed out"}, {E, "STARTTLS"}},
        {"a user name and no STARTTLS: nothing is sent", Script{}, signIn,
         "EAuthError: The SMTP server 127.0.0.1 offers no encryption (STARTTLS), so the user name and password are "
         "not sent to it.",
         {"Open",
          "Error The SMTP server 127.0.0.1 offers no encryption (STARTTLS), so the user name and password are not "
          "sent to it.",
          "Closing", "Closed"},
         {E, "QUIT"}},
        {"a user name, EHLO refused: no STARTTLS either",
         Script{.answer = answer("EHLO", "502 not here\r\n")}, signIn,
         "EAuthError: The SMTP server 127.0.0.1 offers no encryption (STARTTLS), so the user name and password are "
         "not sent to it.",
         {"Open",
          "Error The SMTP server 127.0.0.1 offers no encryption (STARTTLS), so the user name and password are not "
          "sent to it.",
          "Closing", "Closed"},
         {E, H, "QUIT"}},
        {"a refused recipient fails the send when the handler does not accept it",
         Script{.answer = answer("RCPT", "550 no such user\r\n")}, nullptr, "EServerError: 550 no such user",
         {"Open", "Prepare", "Sending", "Rejected you@example.org 550 no such user", "Closing", "Closed"},
         {E, mailFrom, rcpt, "QUIT"}},
        {"a refused recipient the handler accepts is passed over",
         Script{.answer = answer("RCPT TO:<you", "550 no such user\r\n")},
         [](SmtpClient&, MailMessage& m, Events& e) {
             // The prefix "RCPT TO:<you" refuses only the first recipient, so the CC address still
             // takes the message. accept is set true, so the refused one is passed over and DATA
             // follows.
             m.CC.add("Cy", "cy@example.org");
             e.acceptRejected = true;
         },
         "",
         {"Open", "Prepare", "Sending", "Rejected you@example.org 550 no such user", "Progress 100", "Progress 0",
          "MailSent", "Closing", "Closed"},
         {E, mailFrom, rcpt, "RCPT TO:<cy@example.org>", "DATA", "QUIT"}},
        {"DATA refused", Script{.answer = answer("DATA", "554 no data\r\n")}, nullptr, "EServerError: 554 no data",
         {"Open", "Prepare", "Sending", "Closing", "Closed"}, {E, mailFrom, rcpt, "DATA", "QUIT"}},
        {"the message refused after its end", Script{.afterData = "552 too big\r\n"}, nullptr,
         "EServerError: 552 too big", {"Open", "Prepare", "Sending", "Progress 100", "Progress 0", "Closing", "Closed"},
         {E, mailFrom, rcpt, "DATA", "QUIT"}},
        {"QUIT answered with an error", Script{.answer = answer("QUIT", "500 what\r\n")}, nullptr,
         "EServerError: 500 what", {"Open", "Prepare", "Sending", "Progress 100", "Progress 0", "MailSent"},
         {E, mailFrom, rcpt, "DATA", "QUIT"}},
        {"no sender address: refused once connected", Script{},
         [](SmtpClient&, MailMessage& m, Events&) { m.Sender.setAddress(""); },
         "EMessageError: The address of sender is required", {"Open", "Closing", "Closed"}, {E, "QUIT"}},
        {"no recipient address", Script{},
         [](SmtpClient&, MailMessage& m, Events&) {
             // The only address left is a BCC with an empty one. It is refused after connecting:
             // EHLO and then straight to QUIT.
             m.Recipients.clear();
             m.BCC.add("Nobody", "");
         },
         "EMessageError: At least one Recipient, CC or BCC must be entered", {"Open", "Closing", "Closed"},
         {E, "QUIT"}},
        {"no message assigned", Script{}, [](SmtpClient& c, MailMessage&, Events&) { c.setMailMessage(nullptr); },
         "ESocketError: MailMessage property must be assigned",
         {"Open", "Error MailMessage property must be assigned", "Closing", "Closed"}, {E, "QUIT"}},
        {"a server that never answers runs into the time-out", Script{.greeting = ""},
         [](SmtpClient& c, MailMessage&, Events&) { c.setTimeOut(1); }, "ETimedOutError: Operation timed out",
         {"Open", "Error Operation timed out"}, {}},
        {"cancelled while waiting", Script{.greeting = ""},
         [](SmtpClient& c, MailMessage&, Events&) {
             // A nested handler cancels while the client waits for the greeting.
             auto open = c.OnOpen;
             // Wraps the earlier handler so "Open" is still logged. An event-pump timer then calls
             // Cancel while Send waits for a greeting that never comes, giving "Cancel" and then
             // the error, with no closing events.
             c.OnOpen = [&c, open] {
                 open();
                 EventPump::instance().startTimer(100, true, [&c] { c.Cancel(); });
             };
         },
         "ECanceledError: Operation has been canceled",
         {"Open", "Cancel", "Error Operation has been canceled"}, {}},
        {"an endless reply line",
         Script{.greeting = std::string(100000, 'x')}, nullptr,
         "EServerError: The server 127.0.0.1 sent a reply line longer than 4096 bytes.",
         {"Open", "Error The server 127.0.0.1 sent a reply line longer than 4096 bytes."}, {}},
        {"an endless reply", Script{.greeting = manyLines}, nullptr,
         "EServerError: The server 127.0.0.1 sent a reply of more than 100 lines.",
         {"Open", "Error The server 127.0.0.1 sent a reply of more than 100 lines."}, {}},
        {"the server goes away after its greeting", Script{.answer = answer("EHLO", SmtpScriptServer::kDrop)},
         nullptr, "ESocketError: [10054] Connection reset by peer.",
         {"Open", "Error [10054] Connection reset by peer."}, {E}},
        {"the server goes away in the middle of the message", Script{.dropInData = 1000},
         [](SmtpClient&, MailMessage& m, Events&) { m.Body.assign(20000, std::string(70, 'm')); },
         "ESocketError: [1005*", {}, {E, mailFrom, rcpt, "DATA"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpScriptServer server(c.script);
        // A new server, client, message and event log for each case. setup runs last, so it can
        // override the server, the message or the time-out set just before.
        SmtpClient client;
        MailMessage m = message();
        Events events;
        events.attach(client);
        // The socket layer is marked as loaded here; FailsBeforeTalkingWhenItCannot shows that
        // false gives EWinsockDLLError.
        client.setWinsockLoaded(true);
        client.setServer(server.server());
        client.setMailMessage(&m);
        if (c.setup) c.setup(client, m, events);

        const std::string got = outcome(client);
        // With a trailing "*", only the part before it is compared. The event log cannot be listed
        // exactly then, so only its last entry and the absence of MailSent are checked.
        if (!c.error.empty() && c.error.back() == '*') {
            EXPECT_EQ(got.substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1)) << got;
            // The failure was announced and nothing was said as if sent.
            ASSERT_FALSE(events.log.empty());
            const std::size_t text = c.error.find(": ") + 2;
            const std::string begins = c.error.substr(text, c.error.size() - 1 - text);
            EXPECT_EQ(events.log.back().rfind("Error " + begins, 0), 0u) << events.log.back();
            for (const auto& e : events.log) EXPECT_NE(e, "MailSent");
        } else {
            EXPECT_EQ(got, c.error);
            EXPECT_EQ(events.log, c.events);
        }
        // Whatever the outcome, the client ends disconnected and no longer busy.
        EXPECT_FALSE(client.connected());
        EXPECT_FALSE(client.busy());
        EXPECT_EQ(server.commands(), c.commands);
    }
}

TEST(SmtpDialogue, DeliversTheMessageAsEncodedWithProgress) {
    SmtpScriptServer server;
    SmtpClient client;
    MailMessage m = message();
    // With the 194 header bytes, the counted size is 18,794.
    m.Body.assign(300, std::string(60, 'z'));  // 18,600 bytes of text: ten blocks
    std::vector<std::pair<int, std::int64_t>> progress;
    client.OnProgress = [&](int percent, std::int64_t bytes) { progress.emplace_back(percent, bytes); };
    client.setWinsockLoaded(true);
    client.setServer(server.server());
    client.setMailMessage(&m);
    client.Send();

    std::string expected =
        "From:     Halvex by Tolvane <me@example.com>\r\nTo:        <you@example.org>\r\nSubject:  Report\r\n"
        "Mime-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
    for (int i = 0; i < 300; ++i) expected += std::string(60, 'z') + "\r\n";
    expected += "\r\n";  // the empty line before the "."
    EXPECT_EQ(server.message(), expected);

    // The size the client reports is two bytes less than what the server received.
    const auto size = static_cast<std::int64_t>(expected.size() - 2);
    // One call per full block of 2047 bytes, then 100 percent, then 0. Here 18794 / 2047 gives 9
    // blocks, so 11 calls.
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(size / 2047 + 2));
    for (std::size_t i = 0; i + 2 < progress.size(); ++i) {
        const std::int64_t position = static_cast<std::int64_t>(i + 1) * 2047;
        EXPECT_EQ(progress[i].second, position);
        // The percent is rounded to the nearest whole number. For the first block: (204700 + 9397)
        // / 18794 = 11.
        EXPECT_EQ(progress[i].first, static_cast<int>((position * 100 + size / 2) / size));
    }
    EXPECT_EQ(progress[progress.size() - 2], std::make_pair(100, size));
    EXPECT_EQ(progress.back(), std::make_pair(0, std::int64_t{0}));
}

TEST(SmtpDialogue, FailsBeforeTalkingWhenItCannot) {
    // A port on which nothing listens, so a connection to it is refused.
    const std::string nobody = "127.0.0.1:" + std::to_string(freePort());
    struct Case {
        const char* name;
        std::string server;
        std::function<void(SmtpClient&, MailMessage&)> setup;
        std::string error;  // a trailing "*" matches any rest
        // The expected event log, not checked when the error ends in "*". An empty list means no
        // event at all, not even Open: the line-break and password checks fail before any
        // connection.
        std::vector<std::string> events;
    } cases[] = {
        {"no server", "", nullptr, "ESocketError: Server property is required", {"Error Server property is required"}},
        {"the socket layer not started", nobody, [](SmtpClient& c, MailMessage&) { c.setWinsockLoaded(false); },
         "EWinsockDLLError: Winsock is not loaded", {"Open"}},
        {"a port that refuses", nobody, nullptr, "ESocketError: [10061] Connection refused.",
         {"Open", "Error [10061] Connection refused."}},
        {"a host that does not resolve", "no-such-host.invalid", nullptr, "ESocketError: [1100*", {}},
        {"a port that is no port", "127.0.0.1:notaport", nullptr,
         "ESocketError: Invalid port number in the SMTP server \"127.0.0.1:notaport\"",
         {"Open", "Error Invalid port number in the SMTP server \"127.0.0.1:notaport\""}},
        {"a port out of range", "127.0.0.1:65536", nullptr,
         "ESocketError: Invalid port number in the SMTP server \"127.0.0.1:65536\"",
         {"Open", "Error Invalid port number in the SMTP server \"127.0.0.1:65536\""}},
        // A line break would smuggle commands into the dialogue or lines into
        // the header: nothing is sent at all (the port would refuse otherwise).
        {"a recipient with a line break", nobody,
         [](SmtpClient&, MailMessage& m) { m.Recipients.add("", "x@y>\r\nRCPT TO:<z@w"); },
         "EMessageError: A recipient's address contains a carriage return or line feed.", {}},
        {"a subject with a line break", nobody, [](SmtpClient&, MailMessage& m) { m.setSubject("Hi\nBcc: all@x.org"); },
         "EMessageError: The subject contains a carriage return or line feed.", {}},
        {"a user name without a password", nobody,
         [](SmtpClient& c, MailMessage&) { c.setUserName("me"); },
         "EAuthError: An SMTP user name is set but no SMTP password: give the password, or clear the user name.", {}},
        {"a sender name with a line break", nobody,
         [](SmtpClient&, MailMessage& m) { m.Sender.setName("Me\r\nX-Evil: 1"); },
         "EMessageError: The sender's name contains a carriage return or line feed.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpClient client;
        MailMessage m = message();
        Events events;
        events.attach(client);
        client.setWinsockLoaded(true);
        client.setServer(c.server);
        client.setMailMessage(&m);
        if (c.setup) c.setup(client, m);
        const std::string got = outcome(client);
        // A trailing "*" compares only the text before it and leaves the events unchecked.
        if (c.error.back() == '*') {
            EXPECT_EQ(got.substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1)) << got;
        } else {
            EXPECT_EQ(got, c.error);
            EXPECT_EQ(events.log, c.events);
        }
        // The client ends disconnected whether it failed before or after trying to connect.
        EXPECT_FALSE(client.connected());
    }
}

// The ordinary path: a real SMTP server from Debian takes the message; what
// it delivers is exactly what was meant, dots restored.
TEST(SmtpRealServer, DeliversTheMessageByteForByte) {
    SmtpSink sink;
    ASSERT_TRUE(sink.start()) << sink.error();
    SmtpClient client;
    MailMessage m;
    // The full stop in the name makes the From line quote it.
    m.Sender = MailAddress("Halvex by Tolvane Inc.", "reports@example.com");
    m.Recipients.add("", "webmaster@example.org");
    m.CC.add("Second Reader", "second@example.org");
    // The BCC address shows up in the envelope only, never in the header.
    m.BCC.add("", "hidden@example.org");
    m.setSubject("Halvex Report");
    // The line is 9 + 280 + 21 = 310 characters, which makes the whole body quoted-printable. The
    // cut falls before the blank at index 8, then at 64 and three times 65 "w". The last 21 "w"
    // and the tail follow, with "=" escaped.
    const std::string longLine = "The site " + std::string(280, 'w') + " was submitted = done";
    // The lines that begin with dots come back exactly as written, as the expected text shows.
    m.Body = {"Report", ".", ".hidden file", "..", longLine, "", "end."};
    std::vector<std::string> events;
    client.OnMailSent = [&] { events.push_back("MailSent"); };
    client.OnClosed = [&] { events.push_back("Closed"); };
    client.setWinsockLoaded(true);
    client.setServer(sink.server());
    client.setMailMessage(&m);
    ASSERT_NO_THROW(client.Send());
    // Only these two events were hooked, and MailSent comes before Closed.
    EXPECT_EQ(events, (std::vector<std::string>{"MailSent", "Closed"}));

    const std::string expected =
        "From:     \"Halvex by Tolvane Inc.\" <reports@example.com>\r\n"
        "To:        <webmaster@example.org>\r\n"
        "CC:       Second Reader <second@example.org>\r\n"
        "Subject:  Halvex Report\r\n"
        "Mime-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=\"us-ascii\"\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "Report\r\n"
        ".\r\n"
        ".hidden file\r\n"
        "..\r\n"
        "The site=\r\n " +
        std::string(64, 'w') + "=\r\n" + std::string(65, 'w') + "=\r\n" + std::string(65, 'w') + "=\r\n" +
        std::string(65, 'w') + "=\r\n" + std::string(21, 'w') +
        " was submitted =3D done\r\n"
        "\r\n"
        "end.\r\n"
        "\r\n";
    EXPECT_EQ(sink.message(), expected);
    // Every address is in the envelope, the BCC one included.
    EXPECT_EQ(sink.envelope(),
              "MAIL FROM:reports@example.com\nRCPT TO:webmaster@example.org\nRCPT TO:second@example.org\n"
              "RCPT TO:hidden@example.org\n");
}

TEST(SmtpAuthMethods, AsTheExtensionLinesOfferThem) {
    using Methods = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::vector<std::string> extensions;
        // nullopt means no AUTH line was found at all; an empty list means AUTH with no methods.
        Methods methods;
    } cases[] = {
        {"no AUTH line", {"SIZE 1000", "STARTTLS", "AUTHORITY x"}, std::nullopt},
        {"one line", {"8BITMIME", "AUTH PLAIN LOGIN"}, std::vector<std::string>{"PLAIN", "LOGIN"}},
        {"the older form, in lower case, beside the newer",
         {"auth=login", "AUTH CRAM-MD5  XOAUTH2"}, std::vector<std::string>{"login", "CRAM-MD5", "XOAUTH2"}},
        {"AUTH with no method", {"AUTH"}, std::vector<std::string>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "AUTHORITY" is not taken as AUTH. "auth=" is read as well, methods keep their case, and
        // a double blank adds no empty method.
        EXPECT_EQ(smtpAuthMethods(c.extensions), c.methods);
    }
}
