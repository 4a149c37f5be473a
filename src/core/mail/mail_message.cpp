/*
 * Cuts names, addresses and the subject to kMailFieldMax bytes as they are set, and checks a
 * message before it goes out. refuseLineBreaks throws at the first CR or LF found in a value that
 * ends up inside a header or command line; checkMessage requires a sender address and at least one
 * non-empty address in To, CC or BCC.
 */
#include "mail/mail_message.h"

#include "mail/mail_errors.h"
#include "util/text.h"

namespace halvex {

namespace {

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void refuse(const char* what) {
    throw EMessageError(std::string(what) + " contains a carriage return or line feed.");
}

void refuseIn(const MailAddressList& list, const char* nameText, const char* addressText) {
    for (const MailAddress& a : list) {
        if (hasLineBreak(a.Name())) refuse(nameText);
        if (hasLineBreak(a.Address())) refuse(addressText);
    }
}

}  // namespace

// The constructor cuts too, so no MailAddress holds more than kMailFieldMax bytes in either field,
// whichever path set it.
MailAddress::MailAddress(std::string_view name, std::string_view address)
    : name_(cutText(name, kMailFieldMax)), address_(cutText(address, kMailFieldMax)) {}

void MailAddress::setName(std::string_view name) { name_ = cutText(name, kMailFieldMax); }

void MailAddress::setAddress(std::string_view address) { address_ = cutText(address, kMailFieldMax); }

void MailMessage::setSubject(std::string_view subject) { subject_ = cutText(subject, kMailFieldMax); }

void refuseLineBreaks(const MailMessage& m) {
    if (hasLineBreak(m.Sender.Name())) refuse("The sender's name");
    if (hasLineBreak(m.Sender.Address())) refuse("The sender's address");
    if (hasLineBreak(m.Subject())) refuse("The subject");
    refuseIn(m.Recipients, "A recipient's name", "A recipient's address");
    refuseIn(m.CC, "A CC name", "A CC address");
    refuseIn(m.BCC, "A BCC name", "A BCC address");
    for (const std::string& h : m.Headers)
        if (hasLineBreak(h)) refuse("An extra header line");
}

void checkMessage(const MailMessage& m) {
    if (m.Sender.Address().empty()) throw EMessageError("The address of sender is required");
    // An entry with a name but an empty address does not count; the first non-empty address in any
    // of the three lists is enough.
    for (const MailAddressList* list : {&m.Recipients, &m.CC, &m.BCC})
        for (const MailAddress& a : *list)
            if (!a.Address().empty()) return;
    throw EMessageError("At least one Recipient, CC or BCC must be entered");
}

}  // namespace halvex
