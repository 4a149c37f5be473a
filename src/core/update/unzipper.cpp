/*
 * Wraps the dynamically loaded unzip library. setArchiveName records the archive path and rebuilds
 * the entry list with scanZipEntries. Extract loads the library if no handle is held and calls
 * run; a scope guard then clears FileSpecs, unloads a library loaded by this call and clears
 * busy_. run changes into ExtractDir, fills an UnzipParams record with owned string buffers and
 * calls UnzipExec. The static callback finds its Unzipper through caller and turns each record
 * into OnProgress or OnMessage, parking handler exceptions in pending_ until the library returns.
 */
#include "update/unzipper.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "fileio/files.h"
#include "forms/ui.h"
#include "install/program_paths.h"
#include "util/errors.h"

namespace halvex {

namespace {

constexpr const char* kLibraryName = "libhvunzip.so";

// The buffers the record points at hold 256 bytes as they always have, or
// more for a longer path: a path is never cut.
std::unique_ptr<char[]> textBuffer(const std::string& s) {
    // A 10-byte path gets a 256-byte buffer and a 300-byte path gets 301; the terminator is copied
    // too.
    std::size_t size = std::max<std::size_t>(256, s.size() + 1);
    auto b = std::make_unique<char[]>(size);
    std::memcpy(b.get(), s.c_str(), s.size() + 1);
    return b;
}

std::string currentDir() {
    std::string buf(PATH_MAX, '\0');
    // On failure the empty result disables both the restore of the directory and the resolution of
    // a relative archive name in run.
    if (!getcwd(buf.data(), buf.size())) return {};
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

}  // namespace

Unzipper::Unzipper(Ui& ui) : LibraryPath(defaultLibraryPath()), ui_(ui) {}

Unzipper::~Unzipper() = default;

std::string Unzipper::defaultLibraryPath() { return findPrivateLibrary(kLibraryName); }

// The list is cleared even when the file is missing, and OnListUpdate is raised then too. A scan
// exception leaves the entries read so far and skips OnListUpdate.
void Unzipper::setArchiveName(std::string path) {
    archiveName_ = std::move(path);
    entries_.clear();
    if (fileExists(archiveName_)) {
        std::ifstream in(archiveName_, std::ios::binary | std::ios::ate);
        if (!in) throw FileError("Cannot open file " + archiveName_, errno);
        const auto size = static_cast<std::uint64_t>(in.tellg());
        in.seekg(0);
        if (!scanZipEntries(in, size, entries_)) ui_.showMessage("No valid zip entries found");
    }
    if (OnListUpdate) OnListUpdate();
}

void Unzipper::Extract() {
    // A call made from a handler during an extraction returns without doing anything.
    if (busy_) return;
    busy_ = true;
    cancel_ = false;
    lastResult_ = kNotRun;
    bool loadedHere = false;
    // Runs on every exit, including a rethrow from run, so FileSpecs is emptied and busy_ cleared
    // after a failure too.
    struct Done {
        Unzipper& z;
        bool& loadedHere;
        ~Done() {
            z.FileSpecs.clear();
            if (loadedHere) {
                dlclose(handle_);
                handle_ = nullptr;
                exec_ = nullptr;
            }
            z.busy_ = false;
        }
    } done{*this, loadedHere};

    // The handle is static: a library already loaded is used as it is and left loaded; only a load
    // made here is closed afterwards.
    if (!handle_) {
        void* h = dlopen(LibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            ui_.showMessage("Unzip library not found");
            return;
        }
        if (Trace) ui_.showMessage("Unzip library loaded");
        // Both symbols must exist although only UnzipExec is called; when one is missing the
        // library is unloaded again and lastResult_ stays kNotRun.
        auto exec = reinterpret_cast<UnzipExecFn>(dlsym(h, "UnzipExec"));
        void* version = dlsym(h, "UnzipVersion");
        if (!exec) ui_.showMessage("UnzipExec function not found in the unzip library");
        if (!version) ui_.showMessage("UnzipVersion function not found in the unzip library");
        if (!exec || !version) {
            dlclose(h);
            return;
        }
        handle_ = h;
        exec_ = exec;
        loadedHere = true;
    }
    run();
}

void Unzipper::run() {
    // The library writes into the current directory: ExtractDir for the
    // call, the previous one again afterwards.
    struct Cwd {
        std::string old = currentDir();
        ~Cwd() {
            if (!old.empty() && chdir(old.c_str()) != 0) {
            }
        }
    } cwd;
    // An empty ExtractDir extracts into the current directory.
    if (!ExtractDir.empty()) {
        if (!dirExists(ExtractDir) && mkdir(ExtractDir.c_str(), 0777) != 0) {
            ui_.showMessage("Cannot create folder " + ExtractDir + ": " + ioErrorText(errno));
            return;
        }
        if (chdir(ExtractDir.c_str()) != 0) {
            ui_.showMessage("Cannot open folder " + ExtractDir + ": " + ioErrorText(errno));
            return;
        }
    }

    const std::size_t specs = FileSpecs.size();
    // Owns every string the record points to until the call returns.
    std::vector<std::unique_ptr<char[]>> buffers;
    // UnzipParams ends in a flexible array, so room for one pointer per spec is allocated after it
    // and the record is value-initialised in place.
    auto raw = std::make_unique<unsigned char[]>(sizeof(UnzipParams) + specs * sizeof(char*));
    auto* p = new (raw.get()) UnzipParams{};
    const bool trace = Trace;
    p->windowHandle = nullptr;
    p->caller = this;
    p->version = kUnzipRecordVersion;
    p->callback = &Unzipper::callback;
    p->trace = trace ? kUnzipTrue : kUnzipFalse;
    p->reserved40 = -1;
    // Trace implies verbose, and FreshenOnly is dropped when UpdateOnly is set, so at most one of
    // update and freshen is true.
    p->verbose = Verbose || trace ? kUnzipTrue : kUnzipFalse;
    p->update = ExtractOptions.UpdateOnly ? kUnzipTrue : kUnzipFalse;
    p->freshen = ExtractOptions.FreshenOnly && !ExtractOptions.UpdateOnly ? kUnzipTrue : kUnzipFalse;
    p->directoryNames = ExtractOptions.KeepDirNames ? kUnzipTrue : kUnzipFalse;
    p->overwrite = ExtractOptions.OverwriteExisting ? kUnzipTrue : kUnzipFalse;
    p->specCount = static_cast<int32_t>(specs);
    // A relative archive name is taken from the directory current before the call.
    const bool relative = !archiveName_.empty() && archiveName_[0] != '/' && !cwd.old.empty();
    buffers.push_back(textBuffer(relative ? cwd.old + "/" + archiveName_ : archiveName_));
    p->archiveName = buffers.back().get();
    p->reserved72 = 7;
    for (std::size_t i = 0; i < specs; ++i) {
        buffers.push_back(textBuffer(FileSpecs[i]));
        p->specs[i] = buffers.back().get();
    }

    // An exception escaping the library is caught and shown, leaving lastResult_ at kNotRun. A
    // handler's exception is rethrown only after the library has returned, and cwd is restored
    // during the unwind.
    pending_ = nullptr;
    try {
        lastResult_ = exec_(p);
    } catch (...) {
        ui_.showMessage("Fatal unzip library error: abort exception");
    }
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
}

int32_t Unzipper::callback(UnzipCallbackRecord* r) {
    // A null record or caller answers true, asking the library to stop.
    auto* z = static_cast<Unzipper*>(r ? r->caller : nullptr);
    if (!z) return kUnzipTrue;
    try {
        // strnlen keeps the read within the array even without a terminator.
        const std::string text(r->text, strnlen(r->text, sizeof r->text));
        switch (r->actionCode) {
            case kUnzipActionNewFile:
                if (z->OnProgress) z->OnProgress(kProgressNewFile, text, r->fileSize);
                break;
            case kUnzipActionProgress:
                if (z->OnProgress) z->OnProgress(kProgressStep, " ", 0);
                break;
            case kUnzipActionEnd:
                if (z->OnProgress) z->OnProgress(kProgressEnd, " ", 0);
                break;
            case kUnzipActionMessage: {
                std::string m = text;
                // Drops up to two trailing CR or LF characters: "done\r\n" becomes "done".
                for (int i = 0; i < 2 && !m.empty() && (m.back() == '\r' || m.back() == '\n'); ++i) m.pop_back();
                if (z->OnMessage) z->OnMessage(r->errorCode, m);
                break;
            }
            default:
                break;
        }
    } catch (...) {
        // Never through the library: the extraction stops and Extract rethrows.
        z->pending_ = std::current_exception();
        z->cancel_ = true;
    }
    // Also answers true after cancel() was called while the extraction runs.
    return z->cancel_ ? kUnzipTrue : kUnzipFalse;
}

}  // namespace halvex
