/*
 * Reads page addresses out of sitemaps and sitemap indexes, plain or gzipped, from a local file, a
 * fetched web address or memory. read and readBytes count the document and pass its bytes through
 * a ByteSource, which detects gzip and enforces the size limit, into a Parse. Parse drives
 * libxml2's SAX2 push parser and adds the site's own addresses to one shared SitemapResult. An
 * index only gathers its child addresses while it is parsed; readChildren reads them afterwards,
 * one level deep, each with a null child list so that a nested index is counted and skipped. The
 * first failure is the one kept in the result's error, and it stops further reading.
 */
#include "indexnow/sitemap_reader.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fileio/files.h"
#include "indexnow/web_url.h"
#include "util/errors.h"

namespace halvex {

namespace {

// Used for both the raw input buffer inside ByteSource and the chunk buffer in Parse::run, so each
// holds 64 KiB. ByteSource carries its buffer inline and is created with make_unique.
constexpr std::size_t kInputChunk = 64 * 1024;
// A lastmod longer than this is dropped whole, not cut short: the address is still taken, with an
// empty lastmod.
constexpr std::size_t kMaxLastmod = 64;

// The parser may open nothing on its own: no DTD, no external entity, no
// network. (The options below already ask for that; this makes sure.)
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The function-local static runs the setup once per process, before the first parse. Its
// initialisation is thread-safe by C++ rules, and the entity loader it installs applies to the
// whole process.
void initLibxml() {
    static const bool done = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
        return true;
    }();
    (void)done;
}

std::string megabytes(std::uint64_t bytes) {
    // Rounds up to whole megabytes: 100*1024*1024 bytes gives "100 MB", and one byte more gives
    // "101 MB".
    return std::to_string((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + " MB";
}

bool isWebAddress(std::string_view s) {
    auto lower = [](std::string_view p, std::string_view prefix) {
        if (p.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(p[i])) != prefix[i]) return false;
        return true;
    };
    return lower(s, "http://") || lower(s, "https://");
}

std::string trimmed(std::string_view s) {
    // Only ASCII blanks and line ends are trimmed; other whitespace stays and then fails the
    // address check.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The bytes of one sitemap as the parser asks for them: from a file or from
// memory, unpacked on the way when they begin as gzip does. Counts what it
// hands out and fails beyond the limit.
class ByteSource {
public:
    // Takes ownership of fd and closes it in the destructor; the memory form reads from bytes,
    // which must outlive the source.
    ByteSource(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}
    ByteSource(std::string_view bytes, std::uint64_t limit) : mem_(bytes), limit_(limit) {}
    ~ByteSource() {
        if (fd_ >= 0) ::close(fd_);
        if (inflating_) inflateEnd(&zs_);
    }
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Up to len bytes into buf: the count, 0 at the end, -1 on failure
    // (error() says why).
    int read(char* buf, int len) {
        // A failure sticks: once error_ is set, every later read returns -1 at once without
        // touching the input again.
        if (!error_.empty()) return -1;
        // The gzip check runs on the first read only, so it sees the very first bytes of the input
        // before anything is handed out.
        if (!decided_ && !decide()) return -1;
        int n = gzip_ ? unpack(buf, len) : plain(buf, len);
        if (n < 0) return -1;
        handedOut_ += static_cast<std::uint64_t>(n);
        // handedOut_ counts what the parser receives, which is after unpacking, so a small gzip
        // that expands past the limit fails here.
        if (handedOut_ > limit_) {
            error_ = (gzip_ ? "it unpacks to more than " : "it is larger than ") + megabytes(limit_);
            return -1;
        }
        return n;
    }
    const std::string& error() const { return error_; }

private:
    // Fills the input buffer when it is empty; false at the end of the input.
    bool fill() {
        // Returns at once while unread bytes remain, so a refill never overwrites bytes zlib or
        // plain() have not taken yet.
        if (inPos_ < inLen_) return true;
        if (inputEnded_) return false;
        inPos_ = inLen_ = 0;
        if (fd_ >= 0) {
            ssize_t n;
            // A read interrupted by a signal is retried instead of being reported as an error.
            do n = ::read(fd_, in_, sizeof in_);
            while (n < 0 && errno == EINTR);
            if (n < 0) {
                error_ = ioErrorText(errno);
                return false;
            }
            inLen_ = static_cast<std::size_t>(n);
        } else {
            inLen_ = std::min(mem_.size(), sizeof in_);
            std::memcpy(in_, mem_.data(), inLen_);
            mem_.remove_prefix(inLen_);
        }
        // A zero-byte read marks the end for good; later calls return false without reading again.
        if (inLen_ == 0) inputEnded_ = true;
        return inLen_ > 0;
    }

    bool decide() {
        decided_ = true;
        // Two bytes tell gzip (1f 8b) from a document.
        while (inLen_ - inPos_ < 2 && !inputEnded_) {
            std::size_t have = inLen_ - inPos_;
            std::memmove(in_, in_ + inPos_, have);
            inPos_ = 0;
            inLen_ = have;
            std::size_t got;
            if (fd_ >= 0) {
                ssize_t n;
                do n = ::read(fd_, in_ + have, sizeof in_ - have);
                while (n < 0 && errno == EINTR);
                if (n < 0) {
                    error_ = ioErrorText(errno);
                    return false;
                }
                got = static_cast<std::size_t>(n);
            } else {
                got = std::min(mem_.size(), sizeof in_ - have);
                std::memcpy(in_ + have, mem_.data(), got);
                mem_.remove_prefix(got);
            }
            if (got == 0) inputEnded_ = true;
            inLen_ += got;
        }
        // Input shorter than two bytes, including empty input, is treated as plain and left for
        // the parser to judge.
        gzip_ = inLen_ - inPos_ >= 2 && static_cast<unsigned char>(in_[inPos_]) == 0x1f &&
                static_cast<unsigned char>(in_[inPos_ + 1]) == 0x8b;
        if (gzip_) {
            // 16 + MAX_WBITS tells zlib to expect a gzip header and trailer, not a bare zlib
            // stream.
            if (inflateInit2(&zs_, 16 + MAX_WBITS) != Z_OK) {
                error_ = "zlib cannot start";
                return false;
            }
            inflating_ = true;
        }
        return true;
    }

    int plain(char* buf, int len) {
        // Returns 0 at a clean end and -1 when fill() recorded a read error.
        if (!fill()) return error_.empty() ? 0 : -1;
        std::size_t n = std::min(inLen_ - inPos_, static_cast<std::size_t>(len));
        std::memcpy(buf, in_ + inPos_, n);
        inPos_ += n;
        return static_cast<int>(n);
    }

    // Hands zlib the next piece of input when it has used up the last one.
    void feedZlib() {
        // zlib's next_in points into in_, so in_ is refilled only after zlib has used every byte
        // of it (avail_in is 0).
        if (zs_.avail_in > 0 || !fill()) return;
        zs_.next_in = reinterpret_cast<Bytef*>(in_ + inPos_);
        zs_.avail_in = static_cast<uInt>(inLen_ - inPos_);
        // Marks the whole buffer as taken, so the next fill() reads fresh input instead of handing
        // zlib the same bytes twice.
        inPos_ = inLen_;  // zlib holds the rest now
    }

    int unpack(char* buf, int len) {
        if (streamEnded_) return 0;
        for (;;) {
            feedZlib();
            if (!error_.empty()) return -1;
            zs_.next_out = reinterpret_cast<Bytef*>(buf);
            zs_.avail_out = static_cast<uInt>(len);
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            // produced is how much of buf this inflate call wrote, taken from what is left of
            // avail_out.
            const int produced = len - static_cast<int>(zs_.avail_out);
            if (rc == Z_STREAM_END) {
                // Another gzip member may follow (concatenated files).
                feedZlib();
                if (!error_.empty()) return -1;
                // Leftover input after a member's end is another gzip member: resetting keeps the
                // same output going, e.g. "a.gz" followed by "b.gz" unpacks as one document.
                if (zs_.avail_in > 0) inflateReset(&zs_);
                else streamEnded_ = true;
                // A member that ended with no output in this call, while another follows, loops
                // on; returning 0 would tell the parser the input had ended.
                if (produced > 0 || streamEnded_) return produced;
                continue;
            }
            // No output, no input left and the file at its end means the stream stopped before its
            // trailer.
            if (rc == Z_BUF_ERROR && produced == 0 && zs_.avail_in == 0 && inputEnded_) {
                error_ = "the gzip data ends early";
                return -1;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                error_ = "the gzip data is damaged";
                return -1;
            }
            // Z_OK or Z_BUF_ERROR with nothing written loops to give zlib more input.
            if (produced > 0) return produced;
        }
    }

    // Stays -1 for a source read from memory; otherwise it is owned here and closed by the
    // destructor.
    int fd_ = -1;
    std::string_view mem_;
    std::uint64_t limit_;
    std::uint64_t handedOut_ = 0;
    std::string error_;
    char in_[kInputChunk];
    std::size_t inPos_ = 0, inLen_ = 0;
    bool inputEnded_ = false;
    bool decided_ = false;
    bool gzip_ = false;
    // Set only after inflateInit2 succeeds, so the destructor calls inflateEnd only on a started
    // stream.
    bool inflating_ = false;
    // Set once the last gzip member has ended with no input after it; later reads return 0.
    bool streamEnded_ = false;
    z_stream zs_{};
};

// Frees any document the context holds as well as the context itself, for use with unique_ptr in
// Parse::run.
struct ParserDeleter {
    void operator()(xmlParserCtxtPtr c) const {
        if (c->myDoc) xmlFreeDoc(c->myDoc);
        xmlFreeParserCtxt(c);
    }
};

}  // namespace

// One document through libxml2's SAX2 push parser: the bytes go in a piece
// at a time and the elements come out as they are parsed, so no tree is
// built and every address before a fault is seen before the fault is.
struct SitemapReader::Parse {
    Parse(SitemapReader& o, SitemapResult& result, std::vector<std::string>* c, std::string n)
        : owner(o), r(result), children(c), name(std::move(n)) {}

    SitemapReader& owner;
    SitemapResult& r;
    std::vector<std::string>* children;  // null: an index here is not read (nested)
    std::string name;
    xmlParserCtxtPtr ctxt = nullptr;
    std::string parserError;

    // Set from the root element; it decides whether entries are <url> or <sitemap>.
    enum class Kind { Unknown, UrlSet, Index } kind = Kind::Unknown;
    // Which field of the open entry receives text now; None outside <loc> and <lastmod>.
    enum class Field { None, Loc, Lastmod } field = Field::None;
    // The root element's namespace, whatever it is; entries and their fields must have the same
    // one to count.
    std::string ns;
    int depth = 0;  // of the elements open
    bool inEntry = false;
    std::string loc, lastmod;
    bool locTooLong = false, lastmodTooLong = false;
    // Makes every callback return at once, even if the parser delivers more after xmlStopParser.
    bool stop = false;

    void halt() {
        stop = true;
        if (ctxt) xmlStopParser(ctxt);
    }

    void fail(const std::string& what) {
        // Only the first failure is kept, e.g. a DOCTYPE error is not overwritten by a later one;
        // each call still halts.
        if (r.error.empty()) r.error = name + ": " + what;
        halt();
    }

    void startEntry() {
        inEntry = true;
        loc.clear();
        lastmod.clear();
        locTooLong = lastmodTooLong = false;
    }

    // An index entry adds a child sitemap of the site's own host; a urlset entry adds a page
    // address. Anything else only adds to a count.
    void finishEntry() {
        inEntry = false;
        field = Field::None;
        const std::string address = trimmed(loc);
        std::optional<WebUrl> url;
        // An overlong loc is never parsed, so it counts as invalid.
        if (!locTooLong) url = parseWebUrl(address);
        if (kind == Kind::Index) {
            if (!url) ++r.invalid;
            else if (url->authority() != owner.site_) ++r.foreignSitemaps;
            else children->push_back(address);
            return;
        }
        if (!url) {
            ++r.invalid;
            return;
        }
        if (url->authority() != owner.site_) {
            ++r.foreign;
            return;
        }
        // r is shared by every sitemap of one read, so this cap counts addresses from all of them.
        // Hitting it keeps the addresses taken and leaves the result incomplete.
        if (r.urls.size() >= owner.limits_.maxUrls) {
            fail("more than " + std::to_string(owner.limits_.maxUrls) + " addresses; the rest were not read");
            return;
        }
        r.urls.push_back({address, lastmodTooLong ? std::string() : trimmed(lastmod)});
        // Called on the 1000th, 2000th and each further thousandth address taken.
        if (owner.onProgress && r.urls.size() % 1000 == 0) owner.onProgress(r.urls.size());
    }

    // ---- the parser's calls
    static Parse& self(void* p) { return *static_cast<Parse*>(p); }

    static void onStart(void* p, const xmlChar* local, const xmlChar*, const xmlChar* uri, int, const xmlChar**, int,
                        int, const xmlChar**) {
        Parse& s = self(p);
        if (s.stop) return;
        // d is the depth before this element opens: 0 for the root, 1 for an entry, 2 for a field
        // of an entry.
        const int d = s.depth++;
        const std::string_view localName = local ? reinterpret_cast<const char*>(local) : "";
        const std::string_view nsUri = uri ? reinterpret_cast<const char*>(uri) : "";
        if (d == 0) {
            s.ns = nsUri;
            if (localName == "urlset") {
                s.kind = Kind::UrlSet;
            } else if (localName == "sitemapindex") {
                s.kind = Kind::Index;
                // A null child list means this document is itself a child of an index, so its own
                // children are not gathered.
                if (!s.children) {
                    // An index inside an index: not read.
                    ++s.r.nestedIndexes;
                    s.halt();
                }
            } else {
                s.fail("this is no sitemap (its first element is <" + std::string(localName) + ">)");
            }
            return;
        }
        const bool sameNs = nsUri == s.ns;
        // A root that is neither kind has already failed and halted, so here kind is UrlSet or
        // Index.
        if (d == 1 && sameNs && localName == (s.kind == Kind::UrlSet ? "url" : "sitemap")) {
            s.startEntry();
        } else if (d == 2 && s.inEntry && sameNs) {
            if (localName == "loc") s.field = Field::Loc;
            else if (localName == "lastmod") s.field = Field::Lastmod;
        }
    }

    static void onEnd(void* p, const xmlChar*, const xmlChar*, const xmlChar*) {
        Parse& s = self(p);
        if (s.stop) return;
        const int d = --s.depth;
        // d is the depth of the element that just closed: 2 ends a field, 1 ends an entry.
        if (d == 2) s.field = Field::None;
        else if (d == 1 && s.inEntry) s.finishEntry();
    }

    static void onText(void* p, const xmlChar* ch, int len) {
        Parse& s = self(p);
        // Only text directly inside <loc> or <lastmod> (depth 3) counts; text in deeper elements
        // is ignored. The parser may give one value in several pieces, which are appended.
        if (s.stop || s.depth != 3 || s.field == Field::None) return;
        const std::string_view value(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
        if (s.field == Field::Loc) {
            // The flag stays set for the rest of the entry, so the value is discarded whole even
            // if a later, shorter piece would fit.
            if (s.loc.size() + value.size() > kMaxUrlLength) s.locTooLong = true;
            else s.loc.append(value);
        } else {
            // Same rule for lastmod, against the smaller kMaxLastmod limit.
            if (s.lastmod.size() + value.size() > kMaxLastmod) s.lastmodTooLong = true;
            else s.lastmod.append(value);
        }
    }

    // A DOCTYPE could declare entities: the document is refused as soon as
    // one begins, before any declaration in it is read.
    static void onDoctype(void* p, const xmlChar*, const xmlChar*, const xmlChar*) {
        self(p).fail("a sitemap with a DOCTYPE is not read (it could declare entities)");
    }

    // No entity but the five of XML itself (which the parser knows without
    // asking) is ever known, so none can be expanded or fetched.
    static xmlEntityPtr noEntity(void*, const xmlChar*) { return nullptr; }
    // Leaves nothing external to open, so no external entity or DTD reaches the parser through
    // this handler.
    static xmlParserInputPtr noInput(void*, const xmlChar*, const xmlChar*) { return nullptr; }

    static void onError(void* p, xmlErrorPtr e) {
        Parse& s = self(p);
        // Keeps only the first message of level error or fatal; warnings are ignored.
        if (!e || e->level < XML_ERR_ERROR || !s.parserError.empty()) return;
        std::string m = e->message ? e->message : "malformed XML";
        while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
        s.parserError = (e->line > 0 ? "line " + std::to_string(e->line) + ": " : std::string()) + m;
    }

    void run(ByteSource& source) {
        initLibxml();
        // Only these calls: everything else the parser finds (a DTD's
        // declarations, comments, processing instructions) goes nowhere.
        xmlSAXHandler sax{};
        // The SAX2 marker makes libxml2 call startElementNs/endElementNs with namespace URIs
        // instead of the SAX1 callbacks.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &Parse::onStart;
        sax.endElementNs = &Parse::onEnd;
        sax.characters = &Parse::onText;
        // CDATA sections reach the same text handler, so a <loc> written as CDATA is read like
        // plain text.
        sax.cdataBlock = &Parse::onText;
        sax.internalSubset = &Parse::onDoctype;
        sax.externalSubset = &Parse::onDoctype;
        sax.getEntity = &Parse::noEntity;
        sax.getParameterEntity = &Parse::noEntity;
        sax.resolveEntity = &Parse::noInput;
        sax.serror = &Parse::onError;

        char buf[kInputChunk];
        // Only the first four bytes go into creating the context, which is enough for libxml2 to
        // detect the encoding; the rest go through xmlParseChunk.
        int n = source.read(buf, 4);
        if (n < 0) {
            fail(source.error());
            return;
        }
        std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(
            xmlCreatePushParserCtxt(&sax, this, buf, n, nullptr));
        if (!parser) {
            fail("the XML parser cannot start");
            return;
        }
        ctxt = parser.get();
        // XML_PARSE_NOERROR and XML_PARSE_NOWARNING stop libxml2 from printing its own reports;
        // errors still reach onError through serror.
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
        bool ok = true;
        while (!stop) {
            n = source.read(buf, sizeof buf);
            if (n < 0) {
                fail(source.error());
                break;
            }
            // A zero-length chunk with terminate set tells the parser the input has ended; an
            // unclosed document is reported then.
            if (xmlParseChunk(ctxt, n > 0 ? buf : nullptr, n, n == 0) != 0 || !ctxt->wellFormed) {
                ok = false;
                break;
            }
            if (n == 0) break;
        }
        // Cleared before the parser is freed, so a later fail() does not call xmlStopParser on a
        // finished context.
        ctxt = nullptr;
        // After a halt, the cause has already been recorded, or there is none to record, as for a
        // skipped nested index.
        if (stop) return;
        if (!ok) {
            fail(parserError.empty() ? "malformed XML" : parserError);
            return;
        }
        // Covers input that got through the parser without ever opening an element.
        if (kind == Kind::Unknown) fail("this is no sitemap (it holds no element)");
    }
};

SitemapReader::SitemapReader(std::string siteAuthority, Fetch fetch, SitemapLimits limits)
    : site_(std::move(siteAuthority)), fetch_(std::move(fetch)), limits_(limits) {}

// Removes the temporary directory and everything left in it; errors are ignored because a
// destructor must not throw.
SitemapReader::~SitemapReader() {
    if (!tempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

// On first use, creates one private directory per reader with mkdtemp, under TMPDIR or /tmp. Files
// inside it are then numbered sitemap-1, sitemap-2 and so on.
std::string SitemapReader::tempFile() {
    if (tempDir_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvex-sitemap-XXXXXX";
        if (!mkdtemp(tmpl.data())) throw FileError("Cannot create file " + tmpl, errno);
        tempDir_ = tmpl;
    }
    return tempDir_ + "/sitemap-" + std::to_string(++tempCount_);
}

void SitemapReader::readSource(const std::string& source, SitemapResult& r, std::vector<std::string>* children) {
    // Counted before fetching, so a sitemap that fails to fetch still counts toward maxSitemaps.
    ++r.sitemaps;
    std::string file = source;
    std::string fetched;
    if (isWebAddress(source)) {
        try {
            // fetched is set before fetch_ runs, so a partial file left by a failing fetch is
            // removed.
            fetched = file = tempFile();
            if (!fetch_) throw AppError("no way to fetch it");
            fetch_(source, file);
        } catch (const AppError& e) {
            if (!fetched.empty()) ::unlink(fetched.c_str());
            r.error = source + ": " + e.what();
            return;
        } catch (...) {
            // Any other exception, FetchStopped among them, passes on to the caller once the
            // temporary file is gone.
            if (!fetched.empty()) ::unlink(fetched.c_str());
            throw;
        }
    }
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // On POSIX an unlinked file stays readable through an open descriptor, so the fetched copy
    // disappears as soon as the read ends.
    if (!fetched.empty()) ::unlink(fetched.c_str());  // the open descriptor keeps it readable
    if (fd < 0) {
        r.error = source + ": " + ioErrorText(errno);
        return;
    }
    auto bytes = std::make_unique<ByteSource>(fd, limits_.maxBytes);
    Parse p(*this, r, children, source);
    p.run(*bytes);
}

void SitemapReader::readChildren(const std::vector<std::string>& children, SitemapResult& r) {
    for (const std::string& child : children) {
        // Stops at the first error, whether from a child or from a limit; addresses from children
        // already read remain in r.
        if (!r.error.empty()) return;
        // r.sitemaps already counts the index, so with maxSitemaps of 1000 the index and 999
        // children are read before this fires.
        if (r.sitemaps >= limits_.maxSitemaps) {
            r.error = "the sitemap index lists more than " + std::to_string(limits_.maxSitemaps) +
                      " sitemaps; the rest were not read";
            return;
        }
        // Children are read with no child list, so an index among them is counted in nestedIndexes
        // and skipped.
        readSource(child, r, nullptr);
    }
}

SitemapResult SitemapReader::read(const std::string& source) {
    SitemapResult r;
    std::vector<std::string> children;
    readSource(source, r, &children);
    readChildren(children, r);
    return r;
}

SitemapResult SitemapReader::readBytes(std::string_view bytes, const std::string& name) {
    SitemapResult r;
    std::vector<std::string> children;
    ++r.sitemaps;
    {
        // The block ends the ByteSource and Parse before any child is fetched; bytes must stay
        // valid until the block ends.
        auto source = std::make_unique<ByteSource>(bytes, limits_.maxBytes);
        Parse p(*this, r, &children, name);
        p.run(*source);
    }
    readChildren(children, r);
    return r;
}

}  // namespace halvex
