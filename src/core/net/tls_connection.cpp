/*
 * Runs OpenSSL's client side over a non-blocking socket that the caller has connected, through a
 * custom BIO, so every read or write that would block comes back as WANT_READ or WANT_WRITE. The
 * connection turns that into a wait through the caller's Wait function or the event pump, then
 * retries. A process-wide cache holds up to four client contexts, one per CA file or for the
 * system store, and each keeps the last resumable session of each "host:port". The constructor
 * picks a context and offers that session, and OpenSSL's new-session callback replaces it when the
 * server sends a new one. handshake attaches the socket BIO, so it comes before read, readSome and
 * write, and shutdown does nothing without it. Every failure goes through fail, which drops the
 * server's kept session and turns the socket's errno, the verify result or OpenSSL's error queue
 * into one TlsError.
 */
#include "net/tls_connection.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "net/socket_errors.h"
#include "pump/event_pump.h"

namespace halvex {

namespace {

// This is the bound of one pump round when no Wait function was given; the loops go back into
// OpenSSL after each round, so a round that ends with the socket not yet ready is simply retried.
constexpr int kWaitRoundMs = 250;
// Once four contexts are cached, clientContext drops the front of the vector before it adds
// another.
constexpr std::size_t kContextsKept = 4;
// This is the limit per context: when 64 servers are held, keepSession drops the entry whose key
// sorts first in the map, not the oldest one.
constexpr std::size_t kSessionsKept = 64;

// One client context per trust source, made once: reading the system's
// trust store costs far more than a handshake. A CA file that changes on
// disk is read again. Each keeps the last session of every server
// ("host:port") it verified, so that the next connection resumes it, as
// browsers do; a new trust source starts without any.
struct CachedContext {
    // Empty for the system's trust store; this is what clientContext matches on.
    std::string caFile;
    // The CA file's stat taken when the context was made, compared with sameFile to notice a
    // changed file; it stays zeroed for the system store, where it is never compared.
    struct stat st {};
    SSL_CTX* ctx = nullptr;
    // Holds one reference to each session: keepSession takes over the one OpenSSL passes to the
    // callback by returning 1, and forget and the destructor free it.
    std::map<std::string, SSL_SESSION*> sessions;
    // The sessions are freed before the context they belong to.
    ~CachedContext() {
        for (auto& [key, session] : sessions) SSL_SESSION_free(session);
        SSL_CTX_free(ctx);
    }
    // An unknown key is ignored, so this can be called for a server with no session kept.
    void forget(const std::string& key) {
        auto it = sessions.find(key);
        if (it == sessions.end()) return;
        SSL_SESSION_free(it->second);
        sessions.erase(it);
    }
};

// Each call checks the result of the one-time OpenSSL set-up, so a failed set-up throws on every
// call, not only the first.
std::vector<std::unique_ptr<CachedContext>>& contexts() {
    // OpenSSL is set up before the cache exists, so that the cache is gone
    // before OpenSSL cleans up at exit.
    static const bool initialised = OPENSSL_init_ssl(0, nullptr) == 1;
    static std::vector<std::unique_ptr<CachedContext>> cache;
    if (!initialised) throw TlsError(kTlsErrHandshake, "Cannot set up TLS.");
    return cache;
}

// Matches by the SSL object's SSL_CTX pointer and returns null when no cached entry holds that
// context; keepSession and fail then skip the session bookkeeping.
CachedContext* contextOf(const SSL* ssl) {
    SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
    for (auto& c : contexts())
        if (c->ctx == ctx) return c.get();
    return nullptr;
}

// The key of the connection's server, kept with the SSL object.
int sessionKeyIndex() {
    // Allocated once and kept for the process. The slot holds a pointer to the connection's own
    // sessionKey_, so it is valid only while that TlsConnection lives.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// A session the server has handed out (TLS 1.3 sends them after the
// handshake); it replaces the one kept for that server.
int keepSession(SSL* ssl, SSL_SESSION* session) {
    // Without a key, a cached context or a resumable session, returning 0 leaves the session's
    // reference with OpenSSL.
    auto* key = static_cast<const std::string*>(SSL_get_ex_data(ssl, sessionKeyIndex()));
    CachedContext* c = contextOf(ssl);
    if (!key || !c || !SSL_SESSION_is_resumable(session)) return 0;
    // The old session is forgotten first, so the size check below counts the map without this
    // server, and refreshing a server that is already held never evicts another.
    c->forget(*key);
    if (c->sessions.size() >= kSessionsKept) c->forget(c->sessions.begin()->first);
    c->sessions[*key] = session;
    return 1;  // ours now
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The reason of a failure, taken from OpenSSL's error queue: a system error
// when there is one (a file that cannot be read), else OpenSSL's last word.
std::string lastReason(const char* fallback) {
    // Drains the whole queue, so later OpenSSL calls start clean. The last system error wins over
    // every library reason; otherwise the last library reason that has a text wins.
    std::string system, last = fallback;
    while (unsigned long e = ERR_get_error()) {
        if (ERR_SYSTEM_ERROR(e)) system = std::strerror(ERR_GET_REASON(e));
        else if (const char* r = ERR_reason_error_string(e)) last = r;
    }
    return system.empty() ? last : system;
}

// The client context verifies the peer, refuses anything below TLS 1.2 and stores sessions only
// through keepSession. NO_INTERNAL_STORE turns off OpenSSL's own cache, so resumption depends
// entirely on the sessions map.
SSL_CTX* newContext(const std::string& caFile) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) throw TlsError(kTlsErrHandshake, "Cannot set up TLS (" + lastReason("out of memory") + ").");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_verify_depth(ctx, kTlsMaxVerifyDepth);
    SSL_CTX_set_max_cert_list(ctx, kTlsMaxCertList);
    // Partial writes let SSL_write_ex accept part of a buffer, and write() loops over the rest; a
    // moving buffer lets a retry come from another address that holds the same bytes.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Fewer, larger reads from the socket during a long download.
    SSL_CTX_set_read_ahead(ctx, 1);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, keepSession);
    bool loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                 : SSL_CTX_load_verify_file(ctx, caFile.c_str()) == 1;
    if (!loaded) {
        // The reason is taken before the queue is cleared, which would lose it.
        std::string reason = lastReason("no certificate found");
        SSL_CTX_free(ctx);
        ERR_clear_error();
        if (caFile.empty()) throw TlsError(kTlsErrCaFile, "Cannot read the system's trusted certificates (" + reason + ").");
        throw TlsError(kTlsErrCaFile, "Cannot read the CA file " + caFile + " (" + reason + ").");
    }
    // Clearing keeps whatever loading left on the queue out of the reason of a later failure.
    ERR_clear_error();
    return ctx;
}

// Returns the cached context for caFile or makes one. A CA file is stat'ed first, so a missing
// file fails with errno's text before any OpenSSL work. A cached entry whose file has changed is
// dropped and rebuilt, and the rebuilt entry starts with no sessions.
CachedContext& clientContext(const std::string& caFile) {
    auto& cache = contexts();

    struct stat st {};
    if (!caFile.empty() && ::stat(caFile.c_str(), &st) != 0)
        throw TlsError(kTlsErrCaFile, "Cannot read the CA file " + caFile + " (" + std::strerror(errno) + ").");
    for (std::size_t i = 0; i < cache.size(); ++i) {
        CachedContext& c = *cache[i];
        if (c.caFile != caFile) continue;
        // The system store is never re-read; its entry is reused for as long as it stays cached.
        if (caFile.empty() || sameFile(c.st, st)) return c;
        // At most one entry per caFile ever exists, so the search can stop here.
        cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    auto entry = std::make_unique<CachedContext>();
    entry->caFile = caFile;
    entry->st = st;
    // If newContext throws, entry is destroyed and the cache stays as it was, minus any stale
    // entry erased above.
    entry->ctx = newContext(caFile);
    // Eviction takes the front, which is the entry made or rebuilt longest ago; a cache hit does
    // not move an entry.
    if (cache.size() >= kContextsKept) cache.erase(cache.begin());
    cache.push_back(std::move(entry));
    return *cache.back();
}

bool isDottedAddress(const std::string& host) {
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1;
}

}  // namespace

// The socket underneath OpenSSL: send() without SIGPIPE, recv(), and the
// errno of a failure kept for the error.
struct TlsConnection::SocketBio {
    // Set by handshake on each call; the BIO never closes it.
    int fd = -1;
    // Set when recv returns 0, meaning the peer closed its side of TCP; fail uses it to tell an
    // abrupt close apart from other errors.
    bool eof = false;
    // The errno of the last hard socket failure; fail reports it as a socket code in place of any
    // OpenSSL reason.
    int err = 0;

    // EINTR is retried at once. EAGAIN sets the retry flag, so OpenSSL reports WANT_WRITE. Any
    // other errno is kept in err, and -1 goes up as a hard failure.
    static int write(BIO* b, const char* data, int size) {
        auto* s = static_cast<SocketBio*>(BIO_get_data(b));
        BIO_clear_retry_flags(b);
        for (;;) {
            ssize_t n = ::send(s->fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                BIO_set_retry_write(b);
            } else {
                s->err = errno;
            }
            return -1;
        }
    }
    // Works like write, except that 0 from recv marks eof and returns 0, which OpenSSL takes as
    // the end of the stream.
    static int read(BIO* b, char* data, int size) {
        auto* s = static_cast<SocketBio*>(BIO_get_data(b));
        BIO_clear_retry_flags(b);
        for (;;) {
            ssize_t n = ::recv(s->fd, data, static_cast<std::size_t>(size), 0);
            if (n > 0) return static_cast<int>(n);
            if (n == 0) {
                s->eof = true;
                return 0;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                BIO_set_retry_read(b);
            } else {
                s->err = errno;
            }
            return -1;
        }
    }
    // Only flush and EOF are answered. Flush has nothing to do because write sends straight to the
    // socket, and every other command gets 0.
    static long ctrl(BIO* b, int cmd, long, void*) {
        auto* s = static_cast<SocketBio*>(BIO_get_data(b));
        switch (cmd) {
        case BIO_CTRL_FLUSH: return 1;
        case BIO_CTRL_EOF: return s && s->eof ? 1 : 0;
        default: return 0;
        }
    }
    // There is nothing to set up here: the SocketBio is attached later with BIO_set_data, and the
    // destructor deletes it separately from the BIO.
    static int create(BIO* b) {
        BIO_set_init(b, 1);
        return 1;
    }
    // Built once per process and never freed; the BIO of every connection shares it.
    static BIO_METHOD* method() {
        static BIO_METHOD* m = [] {
            BIO_METHOD* bm = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "halvex socket");
            BIO_meth_set_write(bm, write);
            BIO_meth_set_read(bm, read);
            BIO_meth_set_ctrl(bm, ctrl);
            BIO_meth_set_create(bm, create);
            return bm;
        }();
        return m;
    }
};

// what() reads as "code: text", for example "161: The certificate of ... is not trusted (...)";
// for a socket failure the text is empty.
TlsError::TlsError(int code, const std::string& text, bool fromSocket)
    : std::runtime_error(std::to_string(code) + ": " + text), code_(code), text_(text), fromSocket_(fromSocket) {}

// sessionKey_ can use host_ because host_ is declared first and so is initialised first.
TlsConnection::TlsConnection(const std::string& caFile, std::string host, std::uint16_t port)
    : host_(std::move(host)), sessionKey_(host_ + ":" + std::to_string(port)) {
    CachedContext& context = clientContext(caFile);
    ssl_ = SSL_new(context.ctx);
    if (!ssl_) throw TlsError(kTlsErrHandshake, "Cannot set up TLS (" + lastReason("out of memory") + ").");
    // The pointer to the member is stored, not a copy; keepSession reads it whenever the server
    // hands out a session during this connection's life.
    SSL_set_ex_data(ssl_, sessionKeyIndex(), &sessionKey_);
    // Offering the kept session here puts it into the first ClientHello; whether the server
    // accepts it shows later in resumed().
    if (auto it = context.sessions.find(sessionKey_); it != context.sessions.end()) SSL_set_session(ssl_, it->second);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    // A wildcard must cover a whole label: "*.example.org" matches, "w*.example.org" does not.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (isDottedAddress(host_)) {
        // An address is checked against the certificate's addresses and is
        // not sent as a server name.
        X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str());
    } else {
        // set1_host is what verification checks; the SNI name tells the server which certificate
        // to send.
        SSL_set1_host(ssl_, host_.c_str());
        SSL_set_tlsext_host_name(ssl_, host_.c_str());
    }
    SSL_set_connect_state(ssl_);
    // Drops anything the set-up calls queued, so it cannot turn up in the reason of the first
    // failure.
    ERR_clear_error();
}

// The SSL object, and with it the BIO, is freed before the SocketBio that the BIO points to; the
// socket itself stays open for the caller.
TlsConnection::~TlsConnection() {
    if (ssl_) SSL_free(ssl_);  // frees the BIO too
    delete bio_;
}

// The caller's Wait takes precedence; without one, this runs one pump round on the socket for up
// to kWaitRoundMs. It reads bio_->fd, so it needs handshake to have run.
void TlsConnection::waitFor(short events) {
    if (wait_) wait_(events);
    else EventPump::instance().waitFd(bio_->fd, events, kWaitRoundMs);
}

// May be called again; the BIO is made once and only its fd and the Wait are replaced.
void TlsConnection::handshake(int fd, Wait wait) {
    wait_ = std::move(wait);
    if (!bio_) {
        // bio_ is assigned before BIO_new, so the destructor still deletes it if BIO_new fails and
        // this throws.
        bio_ = new SocketBio;
        BIO* b = BIO_new(SocketBio::method());
        if (!b) throw TlsError(kTlsErrHandshake, "Cannot set up TLS (" + lastReason("out of memory") + ").");
        BIO_set_data(b, bio_);
        // One BIO serves both directions, and ssl_ owns it from here on.
        SSL_set_bio(ssl_, b, b);
    }
    bio_->fd = fd;
    for (;;) {
        // Cleared on each round so that SSL_get_error and fail see only this attempt's errors.
        ERR_clear_error();
        int rc = SSL_connect(ssl_);
        if (rc == 1) return;
        int e = SSL_get_error(ssl_, rc);
        // Each want costs one wait, after which SSL_connect resumes where it stopped; a Wait that
        // throws leaves the handshake unfinished.
        if (e == SSL_ERROR_WANT_READ) waitFor(POLLIN);
        else if (e == SSL_ERROR_WANT_WRITE) waitFor(POLLOUT);
        else fail(e, true);
    }
}

// Checks run in this order: a socket errno first, giving a fromSocket TlsError with a socket code;
// then, during the handshake, a failed certificate check; then a handshake failure. After the
// handshake come an unclean close, then any other failure.
void TlsConnection::fail(int sslError, bool inHandshake) {
    failed_ = true;  // no TLS close after a failure
    if (CachedContext* c = contextOf(ssl_)) c->forget(sessionKey_);  // the next connection starts afresh
    if (bio_ && bio_->err) {
        int code = socketErrorFromErrno(bio_->err);
        ERR_clear_error();
        throw TlsError(code, "", true);
    }
    unsigned long e = ERR_peek_last_error();
    // An abrupt TCP close counts as eof when OpenSSL reports it either as a syscall error or with
    // its unexpected-eof reason; for example, a server that drops the socket mid-download ends
    // with kTlsErrNoClose.
    bool eof = (bio_ && bio_->eof && (sslError == SSL_ERROR_SYSCALL || ERR_GET_REASON(e) == SSL_R_UNEXPECTED_EOF_WHILE_READING));
    std::string reason = eof ? "unexpected eof while reading" : lastReason("no reason given");
    ERR_clear_error();

    // With X509_V_OK the failure was not about the certificate, and it falls through to the
    // handshake message.
    long verify = SSL_get_verify_result(ssl_);
    if (inHandshake && verify != X509_V_OK) {
        std::string why = X509_verify_cert_error_string(verify);
        switch (verify) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            throw TlsError(kTlsErrExpired, "The certificate of " + host_ + " has expired or is not yet valid (" + why + ").");
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            throw TlsError(kTlsErrHostMismatch, "The certificate of " + host_ + " does not match the host name (" + why + ").");
        default:
            throw TlsError(kTlsErrUntrusted, "The certificate of " + host_ + " is not trusted (" + why + ").");
        }
    }
    if (inHandshake) throw TlsError(kTlsErrHandshake, "The TLS handshake with " + host_ + " failed (" + reason + ").");
    if (eof) throw TlsError(kTlsErrNoClose, host_ + " closed the connection without a TLS close (" + reason + ").");
    throw TlsError(kTlsErrHandshake, "The TLS connection with " + host_ + " failed (" + reason + ").");
}

ssize_t TlsConnection::readSome(char* buffer, std::size_t size) {
    // After the peer's TLS close, each call returns 0 again without touching OpenSSL.
    if (peerClosed_) return 0;
    ERR_clear_error();
    std::size_t got = 0;
    if (SSL_read_ex(ssl_, buffer, size, &got) == 1) return static_cast<ssize_t>(got);
    // 0 is passed as the return code because that is what SSL_read_ex returns on failure.
    int e = SSL_get_error(ssl_, 0);
    switch (e) {
    case SSL_ERROR_ZERO_RETURN:
        peerClosed_ = true;
        return 0;
    // OpenSSL may need to write while reading, so the direction is recorded in want_ for read()
    // and the caller rather than assumed.
    case SSL_ERROR_WANT_READ:
        want_ = POLLIN;
        return -1;
    case SSL_ERROR_WANT_WRITE:
        want_ = POLLOUT;
        return -1;
    default:
        fail(e, false);
    }
}

// Waits only after readSome returns -1, so bytes that OpenSSL already holds come back without a
// wait.
std::size_t TlsConnection::read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = readSome(buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        waitFor(want_);
    }
}

// Each success may take only part of the data because partial writes are on; for example, 20000
// bytes may go out as 16384 and then 3616.
void TlsConnection::write(const char* data, std::size_t size) {
    while (size > 0) {
        ERR_clear_error();
        std::size_t n = 0;
        if (SSL_write_ex(ssl_, data, size, &n) == 1) {
            data += n;
            size -= n;
            continue;
        }
        int e = SSL_get_error(ssl_, 0);
        if (e == SSL_ERROR_WANT_WRITE) waitFor(POLLOUT);
        else if (e == SSL_ERROR_WANT_READ) waitFor(POLLIN);
        else fail(e, false);
    }
}

void TlsConnection::shutdown() {
    // Also in answer to the peer's close. A connection ended without it
    // cannot be resumed.
    if (!bio_ || failed_ || shutdownSent_ || !SSL_is_init_finished(ssl_)) return;
    // Set before the attempt, so a close that fails is not tried again.
    shutdownSent_ = true;
    // A few rounds at most: the close is one small record.
    for (int round = 0; round < 8; ++round) {
        ERR_clear_error();
        // Either 0 (our close sent, the peer's not yet seen) or 1 ends the loop, because the
        // peer's close is not waited for.
        int rc = SSL_shutdown(ssl_);
        if (rc >= 0) break;
        // Only WANT_WRITE is waited for; any other result stops the attempt without raising an
        // error.
        if (SSL_get_error(ssl_, rc) != SSL_ERROR_WANT_WRITE) break;
        waitFor(POLLOUT);
    }
    ERR_clear_error();
}

std::string TlsConnection::protocol() const { return SSL_get_version(ssl_); }

bool TlsConnection::resumed() const { return SSL_session_reused(ssl_) == 1; }

std::string TlsConnection::cipher() const {
    // A null name becomes an empty string instead of being used to build a std::string.
    const char* c = SSL_get_cipher_name(ssl_);
    return c ? c : "";
}

}  // namespace halvex
