// A mail message as the e-mail reports fill it: sender, recipients, subject,
// body lines and a few header options. The encoder (mail_encoder.h) turns it
// into the text that is sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The most bytes a name, an address or a subject holds; longer texts are cut
// (never inside a UTF-8 sequence).
constexpr std::size_t kMailFieldMax = 255;

class MailAddress {
public:
    MailAddress() = default;
    MailAddress(std::string_view name, std::string_view address);
    const std::string& Name() const { return name_; }
    const std::string& Address() const { return address_; }
    void setName(std::string_view name);
    void setAddress(std::string_view address);

private:
    std::string name_;
    std::string address_;
};

// An ordered list of addresses.
class MailAddressList {
public:
    void add(std::string_view name, std::string_view address) { items_.emplace_back(name, address); }
    void clear() { items_.clear(); }
    std::size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const MailAddress& operator[](std::size_t i) const { return items_[i]; }
    std::vector<MailAddress>::const_iterator begin() const { return items_.begin(); }
    std::vector<MailAddress>::const_iterator end() const { return items_.end(); }

private:
    std::vector<MailAddress> items_;
};

enum MailCharSet { csUSASCII, csISO8859 };
enum MailEncoding { meMIME, meUU };
enum MailPriority { ptLow, ptNormal, ptHigh };

class MailMessage {
public:
    MailAddress Sender;
    const std::string& Subject() const { return subject_; }
    void setSubject(std::string_view subject);
    // The text, one line each; a CR or LF inside a line also ends a line.
    std::vector<std::string> Body;
    // Further header lines ("Name: value"); those the encoder writes itself
    // are left out when the message is encoded.
    std::vector<std::string> Headers;
    std::string ContentType = "text/plain";
    MailCharSet CharSet = csUSASCII;
    MailEncoding Encoding = meMIME;
    MailAddressList Recipients;
    MailAddressList CC;
    MailAddressList BCC;
    MailPriority Priority = ptNormal;
    bool ReturnReceipt = false;

private:
    std::string subject_;
};

// Throws EMessageError when a value that goes into the dialogue or into a
// header line (an address, a name, the subject, a header line) holds a CR or
// LF: it could end the line early and add lines of its own.
void refuseLineBreaks(const MailMessage& m);

// Throws EMessageError "The address of sender is required" or "At least one
// Recipient, CC or BCC must be entered".
void checkMessage(const MailMessage& m);

}  // namespace halvex
