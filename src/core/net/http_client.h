// The program's HTTP/1.0 client.
//
// Writing Action performs a whole request and returns only when the exchange
// is over, that is when the server has closed the connection. While it waits
// the client runs the event pump (pump/event_pump.h), so timers and buttons
// keep working as nested handlers; one of them may write httpIdle to abort
// the request, which then ends with 301 "Interrupted" (or normally, when the
// server's close was noticed first). The answer arrives through the events,
// in this order: OnConnected, OnHeader per header line, OnStartTransfer,
// OnTransfer per piece of the body, OnEndTransfer, OnDisconnected. Failures
// are raised as HttpError, whose message is "code: text" ("151: 302 Found",
// "11001: [11001] Host not found.", "10061: Interrupted.").
//
// An https:// address is fetched over TLS (net/tls_connection.h), through a
// proxy inside a CONNECT tunnel; the certificate is verified against CaFile or
// the system's trust store, and a certificate that fails never lets the
// request be sent. The codes 160 to 165 are the TLS failures.
//
// One thread only; the client keeps no time-out of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

class TlsConnection;
class TlsError;

enum HttpActions {
    httpIdle = 0,
    httpGet = 1,
    httpPost = 2,
    httpHead = 3,
    httpResetHeaders = 4,
    httpPut = 5,
};

// Codes of the errors a running action raises besides the socket codes
// (socket_errors.h).
constexpr int kHttpErrInvalidAddress = 102;    // the host is 0.0.0.0
constexpr int kHttpErrAlreadyConnected = 104;  // a second action while one is waiting
constexpr int kHttpErrPortZero = 116;
constexpr int kHttpErrStatus = 151;            // the answer's status code does not begin with "2"
constexpr int kHttpErrNoServer = 152;
constexpr int kHttpErrBadScheme = 153;
constexpr int kHttpErrLineBreak = 154;         // CR or LF in a value that goes into the request head
constexpr int kHttpErrHeaderLine = 155;        // a received header line is longer than kHttpMaxHeaderLine
constexpr int kHttpErrHeaderBlock = 156;       // the received head is larger than kHttpMaxHeaderBlock
constexpr int kHttpErrProxy = 157;             // the proxy did not open a CONNECT tunnel (its status is the text)
constexpr int kHttpErrInterrupted = 301;
constexpr int kHttpErrFile = 302;

// What a server can make us hold of its answer's head.
constexpr std::size_t kHttpMaxHeaderLine = 64 * 1024;
constexpr std::size_t kHttpMaxHeaderBlock = 1024 * 1024;

// The largest piece of body handed to OnTransfer.
constexpr std::size_t kHttpPieceSize = 2048;

class HttpError : public std::runtime_error {
public:
    HttpError(int code, const std::string& text);
    int code() const { return code_; }
    const std::string& text() const { return text_; }

private:
    int code_;
    std::string text_;
};

class HttpClient {
public:
    static constexpr const char* kDefaultUserAgent = "Kestrov's HTTP Component";
    // What every instance of the program stores as its UserAgent.
    static constexpr const char* kProgramUserAgent = "Kestrov's HTTP Component V1.0";

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // ---- events (called from inside the wait of a running action) ----

    // Errors outside the action's own outcome: "Error writing to LocalFile"
    // with the errno value. The action is not failed by them.
    std::function<void(int errorCode, const std::string& description)> OnError;
    // The connection attempt ended: 0 and "OK", or the socket code and its text.
    std::function<void(int statusCode, const std::string& description)> OnConnected;
    // The connection was closed: 0 and "OK", or the socket code and its text.
    std::function<void(int statusCode, const std::string& description)> OnDisconnected;
    // One call per header line of the answer (not for the status line).
    std::function<void(const std::string& field, const std::string& value)> OnHeader;
    // The head of the answer has ended; the body follows.
    std::function<void()> OnStartTransfer;
    // One piece of the body (at most kHttpPieceSize bytes); bytesTransferred
    // is the running total including this piece.
    std::function<void(std::int64_t bytesTransferred, std::string_view text)> OnTransfer;
    // The server has closed the connection (after the body, if any).
    std::function<void()> OnEndTransfer;

    // ---- properties ----

    // The local address of the open connection in dotted form, or when not
    // connected the machine's host name (on failure the error text).
    std::string LocalHost() const;

    // Starts (true) or stops (false) the socket layer; requests work either way.
    bool WinsockLoaded() const { return winsockLoaded_; }
    void setWinsockLoaded(bool on);
    const std::string& WinsockInfo() const { return winsockInfo_; }
    const std::string& WinsockStatus() const { return winsockStatus_; }

    // Writing performs the action; see the top of this file. Raises HttpError
    // for a failed request and std::invalid_argument for a value outside
    // HttpActions.
    HttpActions Action() const { return action_; }
    void setAction(HttpActions action);

    // When set, the body of an answer whose status code begins with "2" is
    // written to this file. It is written to a temporary file beside it and
    // renamed into place when the answer has ended, so a failed download
    // leaves no half file under this name.
    const std::string& LocalFile() const { return localFile_; }
    void setLocalFile(std::string path) { localFile_ = std::move(path); }

    // Writing splits the address into scheme, host, port and path. A host
    // other than the previous one clears User and Password.
    const std::string& URL() const { return url_; }
    void setURL(std::string url);

    // The certificates (PEM) that https:// servers are verified against;
    // empty: the system's trust store. Kept by httpResetHeaders.
    const std::string& CaFile() const { return caFile_; }
    void setCaFile(std::string path) { caFile_ = std::move(path); }

    const std::string& ProxyServer() const { return proxyServer_; }
    void setProxyServer(std::string host) { proxyServer_ = std::move(host); }
    std::uint16_t ProxyPort() const { return proxyPort_; }
    void setProxyPort(std::uint16_t port) { proxyPort_ = port; }

    // Basic authorization is sent when both are non-empty.
    const std::string& User() const { return user_; }
    void setUser(std::string user);
    const std::string& Password() const { return password_; }
    void setPassword(std::string password);

    const std::string& Accept() const { return accept_; }
    void setAccept(std::string v) { accept_ = std::move(v); }
    const std::string& UserAgent() const { return userAgent_; }
    void setUserAgent(std::string v) { userAgent_ = std::move(v); }

    // The request body of httpPost and httpPut (bytes) and its Content-Type.
    const std::string& PostData() const { return postData_; }
    void setPostData(std::string v) { postData_ = std::move(v); }
    const std::string& ContentType() const { return contentType_; }
    void setContentType(std::string v) { contentType_ = std::move(v); }

    // Further request values; empty unless set.
    const std::string& From() const { return from_; }
    void setFrom(std::string v) { from_ = std::move(v); }
    const std::string& IfModifiedSince() const { return ifModifiedSince_; }
    void setIfModifiedSince(std::string v) { ifModifiedSince_ = std::move(v); }
    const std::string& Referer() const { return referer_; }
    void setReferer(std::string v) { referer_ = std::move(v); }
    const std::string& Pragma() const { return pragma_; }
    void setPragma(std::string v) { pragma_ = std::move(v); }
    // Whole header lines ("Name: value", without CR LF) sent after Pragma.
    const std::vector<std::string>& ExtraHeaders() const { return extraHeaders_; }
    void setExtraHeaders(std::vector<std::string> lines) { extraHeaders_ = std::move(lines); }
    // A file whose contents follow PostData in the body of httpPost and httpPut.
    const std::string& UploadFile() const { return uploadFile_; }
    void setUploadFile(std::string path) { uploadFile_ = std::move(path); }

    // ---- state ----

    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    const std::string& path() const { return path_; }
    // "Basic " and the Base64 of user, ":" and password, or empty.
    const std::string& authorization() const { return authorization_; }
    // The status line of the last answer (at most 1023 characters).
    const std::string& statusLine() const { return statusLine_; }
    int lastErrorCode() const { return lastErrorCode_; }
    const std::string& lastErrorText() const { return lastErrorText_; }
    // True while an action waits.
    bool busy() const { return busy_; }

private:
    struct Exchange;

    void resetHeaders();
    void recomputeAuthorization();
    void perform(const char* method, bool withBody);
    void connectTo(Exchange& x, const std::string& host, std::uint16_t port);
    void openTunnel(Exchange& x);
    void startTls(Exchange& x, std::unique_ptr<TlsConnection> tls);
    [[noreturn]] void tlsFailed(Exchange& x, const TlsError& e);
    bool answerComplete(const Exchange& x) const;
    void sendRequest(Exchange& x, const char* method, bool withBody);
    void sendBytes(Exchange& x, const char* data, std::size_t size);
    void receive(Exchange& x);
    void feed(Exchange& x, const char* data, std::size_t size);
    void headerLine(Exchange& x, std::string& line);
    void endOfHead(Exchange& x);
    void deliverBody(Exchange& x, const char* data, std::size_t size);
    void finishFile(Exchange& x);
    void closeConnection(Exchange& x, int code, const std::string& description = {});
    short waitRound(Exchange& x, short events);
    void checkInterrupted();

    bool winsockLoaded_ = false;
    std::string winsockInfo_;
    std::string winsockStatus_ = "Down";

    HttpActions action_ = httpIdle;
    std::string localFile_;
    std::string url_;
    std::string caFile_;
    std::string proxyServer_;
    std::uint16_t proxyPort_ = 80;
    std::string user_;
    std::string password_;
    std::string accept_;
    std::string userAgent_ = kDefaultUserAgent;
    std::string postData_;
    std::string contentType_;
    std::string from_;
    std::string ifModifiedSince_;
    std::string referer_;
    std::string pragma_;
    std::vector<std::string> extraHeaders_;
    std::string uploadFile_;

    std::string scheme_ = "http";
    std::string host_;
    std::uint16_t port_ = 80;
    std::string path_ = "/";
    std::string authorization_;
    std::string statusLine_;
    int lastErrorCode_ = 0;
    std::string lastErrorText_;

    bool busy_ = false;
    bool interruptRequested_ = false;
    Exchange* exchange_ = nullptr;  // the running request, for LocalHost
};

}  // namespace halvex
