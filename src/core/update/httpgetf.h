// The engine-data update: the window "Update Data Files" (Tgeteng).
//
// "Start Update" downloads hveng.zip from the maker's web server with the
// window's own HTTP client HTTP4, then presses the hidden "unzip" button,
// which scans the archive, unpacks it into BaseDir/data with the unzip
// library (Unzipper) and deletes it. The download goes to a file beside
// hveng.zip and takes its place only when it has arrived whole, so a
// download that fails half way leaves everything as it was. The window
// closes itself after "Data File Update Complete"; after any failure it
// stays open for another try.
#pragma once

#include <cstdint>
#include <string>

#include "forms/control.h"
#include "forms/form.h"
#include "net/http_client.h"
#include "pump/event_pump.h"
#include "update/unzipper.h"

namespace halvex {

// Where the archive comes from: the host of section [Update], key "host" of
// data/hosts.hvx, or the maker's own.
inline constexpr const char* kUpdateDefaultHost = "www.tolvane.example";
inline constexpr const char* kUpdatePath = "/halvex/engines/hveng.zip";
inline constexpr const char* kUpdateArchive = "hveng.zip";
// The largest archive the update takes.
inline constexpr std::int64_t kUpdateMaxArchiveSize = 256LL * 1024 * 1024;

// The download address for the base directory (ending with '/').
std::string updateAddress(const std::string& baseDir);

class GetengForm : public Form {
public:
    // baseDir ends with '/'. Fills tURL and tDiskfile.
    GetengForm(Ui& ui, std::string baseDir);
    ~GetengForm() override;

    Button Button1{*this, "Button1", "Start Update"};
    Label Label4{*this, "Label4", "Status:"};
    Gauge bar{*this, "bar"};
    LedNumber percent{*this, "percent"};
    Label percentlabel{*this, "percentlabel", "% Complete"};
    Edit tURL{*this, "tURL"};            // hidden: the download address
    Edit tDiskfile{*this, "tDiskfile"};  // hidden: BaseDir followed by hveng.zip
    ListBox lTrack{*this, "lTrack"};     // hidden: one line per event of the transfer
    Button Button2{*this, "Button2", "unzip"};  // hidden: pressed by the program

    HttpClient HTTP4;
    Unzipper zip;

    // The archive size the server announced; 2147483647 until a
    // "Content-Length" header arrives.
    std::int64_t expectedLength() const { return expectedLength_; }
    // A download that receives nothing for this long is stopped.
    int idleTimeoutSeconds = 60;

    void Button1Click();  // "Start Update"
    void Button2Click();  // "unzip"
    void HTTP4Connected(int statusCode, const std::string& description);
    void HTTP4Disconnected(int statusCode, const std::string& description);
    void HTTP4Header(const std::string& field, const std::string& value);
    void HTTP4Transfer(std::int64_t bytes, std::string_view text);
    void zipProgress(int progressType, const std::string& fileName, int fileSize);
    void zipMessage(int errorCode, const std::string& message);

    // How the last "Start Update" ended.
    enum class Outcome { NotRun, DownloadFailed, NoArchive, ArchiveError, UnzipFailed, Complete };
    Outcome outcome() const { return outcome_; }
    // The messages with a positive error code the library sent in the last update.
    int libraryErrors() const { return libraryErrors_; }

    // The progress bar as the handlers move it: a range, a step and a
    // position, shown by bar.
    int barMin() const { return barMin_; }
    int barMax() const { return barMax_; }
    int barPosition() const { return barPos_; }

private:
    void setStatus(const std::string& text);
    void setBar(int min, int max, int position);
    void setBarPosition(int position);
    void resetBar();
    void stepBar();
    bool download();

    std::string baseDir_;
    std::int64_t expectedLength_ = 2147483647;
    bool gotLength_ = false;
    std::int64_t received_ = 0;
    int barMin_ = 0;
    int barMax_ = 100;
    int barStep_ = 1;
    int barPos_ = 0;
    Timer idle_;
    std::int64_t lastActivity_ = 0;  // steady clock, milliseconds
    bool timedOut_ = false;
    int writeError_ = 0;  // the errno of a failed write of the download
    Outcome outcome_ = Outcome::NotRun;
    int libraryErrors_ = 0;
    int formListener_ = 0;
};

}  // namespace halvex
