/*
 * Runs the engine-data update window. Button1Click downloads the archive with HTTP4 into the
 * target path plus ".download". It renames that file onto the target only after the timeout,
 * close, write-error and length checks pass, then calls Button2Click to unpack it into baseDir_ +
 * "data" and delete it. The HTTP4 handlers refresh lastActivity_, record the announced and
 * received lengths, and move the shared bar state. The idle_ timer and the form listener stop a
 * running transfer by setting the idle action. outcome_ and libraryErrors_ record how the last run
 * ended.
 */
#include "update/httpgetf.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "fileio/files.h"
#include "forms/ui.h"
#include "ini/ini_store.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {

// Equals INT_MAX, so clampToInt leaves it unchanged; gotLength_, not this value, decides whether
// the received count is checked.
constexpr std::int64_t kUnknownLength = 2147483647;

// Saturates instead of wrapping: 5000000000 becomes INT_MAX and -5000000000 becomes INT_MIN, which
// keeps the gauge range valid.
int clampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// Strips spaces and tabs at both ends; an all-blank value yields an empty string, which
// updateAddress treats as no host configured.
std::string trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

// A steady clock keeps the idle check unaffected by changes to the wall clock.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string updateAddress(const std::string& baseDir) {
    std::string host;
    const std::string hosts = dataPath(baseDir, "data/hosts.hvx");
    if (fileExists(hosts)) {
        IniStoreEx ini(hosts);
        host = trimmed(ini.ReadString("Update", "host", ""));
    }
    if (host.empty()) host = kUpdateDefaultHost;
    // A host written as an address keeps its scheme; the path is always ours.
    if (host.find("://") == std::string::npos) host = "http://" + host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + kUpdatePath;
}

GetengForm::GetengForm(Ui& ui, std::string baseDir)
    : Form(ui, "Tgeteng", "Update Data Files", 400, 180), zip(ui), baseDir_(std::move(baseDir)) {
    // Every path built from baseDir_ relies on this separator, both here and in Button2Click.
    if (baseDir_.empty() || baseDir_.back() != '/') baseDir_ += '/';
    for (Control* c : std::initializer_list<Control*>{&tURL, &tDiskfile, &lTrack, &Button2}) c->setVisible(false);
    tURL.setText(updateAddress(baseDir_));
    // This is the final archive path; download() writes to it plus ".download" first.
    tDiskfile.setText(baseDir_ + kUpdateArchive);

    HTTP4.setUserAgent(HttpClient::kProgramUserAgent);
    HTTP4.OnConnected = [this](int code, const std::string& d) { HTTP4Connected(code, d); };
    HTTP4.OnDisconnected = [this](int code, const std::string& d) { HTTP4Disconnected(code, d); };
    HTTP4.OnHeader = [this](const std::string& f, const std::string& v) { HTTP4Header(f, v); };
    HTTP4.OnTransfer = [this](std::int64_t n, std::string_view t) { HTTP4Transfer(n, t); };
    // A client error reported with code 0 is still stored as EIO, so the nonzero check in
    // download() sees it.
    HTTP4.OnError = [this](int code, const std::string&) { writeError_ = code ? code : EIO; };

    // The options are reset first so no earlier flag carries over; unpacking then replaces files
    // already in data.
    zip.ExtractOptions = {};
    zip.ExtractOptions.OverwriteExisting = true;
    zip.Verbose = false;
    zip.Trace = false;
    zip.OnProgress = [this](int type, const std::string& name, int size) { zipProgress(type, name, size); };
    zip.OnMessage = [this](int code, const std::string& m) { zipMessage(code, m); };

    Button1.onClick = [this] { Button1Click(); };
    Button2.onClick = [this] { Button2Click(); };
    // A download that stalls is stopped; so is one whose window is closed.
    idle_.setInterval(1000);
    // Runs once a second. With the default of 60 the limit is 60000 ms without a connect, header
    // or transfer. timedOut_ lets download() report a stall instead of the client's own error.
    idle_.onTimer = [this] {
        if (HTTP4.busy() && nowMs() - lastActivity_ >= std::int64_t{idleTimeoutSeconds} * 1000) {
            timedOut_ = true;
            HTTP4.setAction(httpIdle);
        }
    };
    // Any modal result means the form is closing; download() then sees modalResult() set and fails
    // without a message.
    formListener_ = subscribe([this] {
        if (modalResult() != ModalResult::None && HTTP4.busy()) HTTP4.setAction(httpIdle);
    });
}

// Stops the two callbacks that capture this before the form goes away.
GetengForm::~GetengForm() {
    unsubscribe(formListener_);
    idle_.setEnabled(false);
}

void GetengForm::setStatus(const std::string& text) { Label4.setCaption(text); }

// Stores the logical range and shows it on the gauge shifted to start at 0. The position is
// clamped into the range, and an inverted range collapses to min. Example: setBar(1, 10, 15)
// stores 10 and shows 9 of 9, while setBar(0, 0, 5) shows a full gauge.
void GetengForm::setBar(int min, int max, int position) {
    barMin_ = min;
    barMax_ = max;
    barPos_ = std::clamp(position, min, std::max(min, max));
    // The gauge shows the position within the range; an empty range is full.
    if (barMax_ > barMin_) {
        bar.setMaxValue(barMax_ - barMin_);
        bar.setProgress(barPos_ - barMin_);
    } else {
        bar.setMaxValue(1);
        bar.setProgress(1);
    }
}

void GetengForm::setBarPosition(int position) { setBar(barMin_, barMax_, position); }

// Starts a per-file bar at 1 of 1..10; zipProgress then narrows the max to the file's step count.
void GetengForm::resetBar() {
    barStep_ = 1;
    setBar(1, 10, 1);
}

void GetengForm::stepBar() { setBarPosition(barPos_ + barStep_); }

// ---------------------------------------------------------------- download

void GetengForm::Button1Click() {
    // Reset per run so outcome() and libraryErrors() describe only this update.
    outcome_ = Outcome::NotRun;
    libraryErrors_ = 0;
    // One update at a time: the button waits until this one has ended.
    Button1.setEnabled(false);
    // The guard re-enables the button on every exit, including exceptions thrown from download()
    // or Button2Click.
    struct Enable {
        Button& b;
        ~Enable() { b.setEnabled(true); }
    } enable{Button1};
    if (!download()) {
        outcome_ = Outcome::DownloadFailed;
        return;
    }
    // Position 0 is clamped into whatever range the last header left.
    setBarPosition(0);
    setStatus("Unzipping Data Files...");
    // Button2Click sets outcome_ and closes the form on success.
    Button2Click();  // the hidden "unzip" button, pressed by the program
}

// Returns true once the archive is in place or the server sent no body. Returns false after a
// message, shown only if the form is not closing. The per-download state is reset first because
// the handlers and the timer read it while httpGet runs.
bool GetengForm::download() {
    expectedLength_ = kUnknownLength;
    gotLength_ = false;
    received_ = 0;
    timedOut_ = false;
    writeError_ = 0;
    const std::string target = tDiskfile.text();
    const std::string part = target + ".download";
    HTTP4.setWinsockLoaded(true);
    HTTP4.setURL(tURL.text());
    HTTP4.setLocalFile(part);
    setStatus("Logging in to Tolvane Server");
    removeFile(part);  // left over by a program that was killed

    // Every failure goes through here, so the partial file is always removed.
    auto fail = [&](const std::string& message) {
        removeFile(part);
        // Closing the window is how the person stopped it: nothing to say.
        if (modalResult() == ModalResult::None) ui().showMessage(message);
        return false;
    };
    // Read after setURL, so the messages name the server of this URL.
    const std::string host = HTTP4.host();
    const std::string stalled = "The download from " + host + " stopped: nothing arrived for " +
                                std::to_string(idleTimeoutSeconds) + " seconds.";
    lastActivity_ = nowMs();
    idle_.setEnabled(true);
    try {
        HTTP4.setAction(httpGet);
    } catch (const HttpError& e) {
        idle_.setEnabled(false);
        // An error that follows a timer stop is reported as the stall, the more precise message.
        if (timedOut_) return fail(stalled);
        // The client cannot make the file: say which.
        if (e.code() == kHttpErrFile) return fail(format("Cannot create file %s", target));
        return fail(e.what());
    } catch (const AppError& e) {
        idle_.setEnabled(false);
        return fail(e.what());
    }
    idle_.setEnabled(false);
    if (timedOut_) return fail(stalled);
    // The window was closed during the transfer: the part file is removed and nothing is shown.
    if (modalResult() != ModalResult::None) return fail("");
    if (writeError_) return fail(format("Cannot create file %s", target) + ": " + ioErrorText(writeError_));
    // Only an announced length is enforced. Content-Length 1000 with 600 bytes received fails,
    // while with no header any count is accepted.
    if (gotLength_ && received_ != expectedLength_) {
        return fail("The download from " + host + " ended after " + std::to_string(received_) + " of " +
                    std::to_string(expectedLength_) + " bytes; the engine data are unchanged.");
    }
    if (!fileExists(part)) {
        // The server answered without a body: there is no archive to unpack.
        removeFile(target);
        return true;
    }
    // Renaming only after all checks means the target is either a complete file or untouched.
    if (std::rename(part.c_str(), target.c_str()) != 0) return fail(format("Cannot create file %s", target));
    return true;
}

void GetengForm::HTTP4Connected(int, const std::string& description) {
    lastActivity_ = nowMs();
    lTrack.addItem("Connected: " + description);
}

void GetengForm::HTTP4Disconnected(int, const std::string& description) {
    lTrack.addItem("Disconnected: " + description);
}

// A non-integer Content-Length, or one above kUpdateMaxArchiveSize, throws AppError. A negative
// value is stored, but gotLength_ stays false, so no length check follows.
void GetengForm::HTTP4Header(const std::string& field, const std::string& value) {
    lastActivity_ = nowMs();
    lTrack.addItem("Header: " + field + ":" + value);
    if (equalsNoCase(field, "Content-Length")) {
        long long n;
        if (!parseInteger(value, n)) throw AppError(format("'%s' is not a valid integer value", value));
        if (n > kUpdateMaxArchiveSize) {
            throw AppError("The download from " + HTTP4.host() + " stopped: its archive of " + std::to_string(n) +
                           " bytes is larger than " + std::to_string(kUpdateMaxArchiveSize) + " bytes.");
        }
        expectedLength_ = n;
        gotLength_ = n >= 0;
    }
    // Every header re-ranges the bar, so until Content-Length arrives the range is 0..INT_MAX.
    setBar(0, clampToInt(expectedLength_), barPos_);
}

// bytes is the running total, so it replaces received_ and drives the bar directly.
void GetengForm::HTTP4Transfer(std::int64_t bytes, std::string_view) {
    lastActivity_ = nowMs();
    received_ = bytes;
    if (bytes > kUpdateMaxArchiveSize) {
        throw AppError("The download from " + HTTP4.host() + " stopped: its archive is larger than " +
                       std::to_string(kUpdateMaxArchiveSize) + " bytes.");
    }
    const std::string line = std::to_string(bytes) + " bytes written";
    if (lTrack.count() > 0) lTrack.deleteItem(lTrack.count() - 1);
    lTrack.addItem(line);
    setBarPosition(clampToInt(bytes));
    setStatus("Received " + std::to_string(bytes / 1024) + "K of " + std::to_string(expectedLength_ / 1024) + "K");
    // With 300 KiB of 1200 KiB received the share is 25. Under the unknown-length value it stays
    // near 0, and it is clamped to 0..100.
    const std::int64_t share = expectedLength_ > 0 ? bytes * 100 / expectedLength_ : 0;
    percent.setValue(static_cast<int>(std::clamp<std::int64_t>(share, 0, 100)));
}

// ---------------------------------------------------------------- unzip

void GetengForm::Button2Click() {
    const std::string archive = baseDir_ + kUpdateArchive;
    // After a bodyless download the target was removed, so the run ends here as NoArchive with no
    // message.
    if (!fileExists(archive)) {
        outcome_ = Outcome::NoArchive;
        return;
    }
    try {
        zip.setArchiveName(archive);
    } catch (const AppError& e) {
        outcome_ = Outcome::ArchiveError;
        ui().showMessage(e.what());
        return;
    }
    zip.ExtractDir = baseDir_ + "data";
    zip.Extract();
    // Skipped entries still count as unpacked; Failed, Cancelled and kNotRun (library not loaded)
    // do not.
    const bool unpacked = zip.lastResult() == kUnzipResultOk || zip.lastResult() == kUnzipResultSkipped;
    setStatus("Deleting Archive...");
    // The archive is deleted whether or not unpacking worked, so another try downloads it again.
    if (fileExists(archive)) removeFile(archive);
    if (!unpacked) {
        // The library did not run or read nothing: no success to report.
        outcome_ = Outcome::UnzipFailed;
        setStatus("Data Update Failed");
        return;
    }
    setStatus("Data Update Complete");
    outcome_ = Outcome::Complete;
    ui().showMessage("Data File Update Complete");
    setModalResult(ModalResult::Ok);
}

// The bar range is the number of 32768-byte steps the library reports. 100000 bytes gives max 3,
// and anything under 65536 gets max 1. A file under 32768 bytes gets its one step at once, since
// it produces no progress step.
void GetengForm::zipProgress(int progressType, const std::string&, int fileSize) {
    if (progressType == Unzipper::kProgressNewFile) {
        resetBar();
        std::int64_t size = fileSize;
        if (size < 0) size += 32767;
        setBar(barMin_, size < 65536 ? 1 : clampToInt(size / 32768), barPos_);
        if (size < 32768) stepBar();
    } else if (progressType == Unzipper::kProgressStep) {
        if (barPos_ < barMax_) stepBar();
    } else if (progressType == Unzipper::kProgressEnd) {
        resetBar();
    }
    // Pumps UI events from inside the library callback so the window repaints during a long
    // extraction.
    EventPump::instance().processEvents();
}

void GetengForm::zipMessage(int errorCode, const std::string& message) {
    setStatus(message);
    setBarPosition(barPos_ + 1);
    // Only positive codes are errors (0 is information); each is counted and shown.
    if (errorCode > 0) {
        ++libraryErrors_;
        ui().showMessage("Error message from unzip library: " + message);
    }
    EventPump::instance().processEvents();
}

}  // namespace halvex
