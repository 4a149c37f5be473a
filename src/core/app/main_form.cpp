/*
 * Builds the main window and runs its start-up and close. The constructor wires each control to
 * its handler; FormCreate restores settings, proxy, categories, engine catalogue, last site and
 * custom message in a fixed order; FormClose writes the custom message, settings and last site
 * back. One table, settingRows, ties each stored setting to its control, so reading, writing,
 * listing and setting by name walk the same rows. Flags raised during start-up decide what the
 * close may write over, so FormCreate must run before FormClose.
 */
#include "app/main_form.h"

#include <cerrno>

#include "app/about_form.h"
#include "app/maker.h"
#include "fileio/file_lock.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "indexnow/site_key.h"
#include "ini/ini_store.h"
#include "settings/settings_store.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

EnginesTab::EnginesTab(Form& form) : f(form) {
    ListBox1.setMultiSelect(true);
    ListBox1.setSorted(true);
    ListBox2.setMultiSelect(true);
    ListBox2.setSorted(true);
}

SubmitTab::SubmitTab(Form& form) : f(form) {
    Led.setColor(0x00ff00);
    Led.setLit(false);
    // Idle: the run's texts show a row of dots; Pause, Skip and Cancel wait for a run.
    const std::string dots(50, '.');
    statusl.setCaption(dots);
    beingsubmittedl.setCaption(dots);
    currentenginel.setCaption(dots);
    for (Button* b : {&pausebtn, &skipbtn, &cancelbtn}) b->setEnabled(false);
    // The reports describe a run: there is none before the first.
    for (Button* b : {&htmlbtn, &textbtn, &emailbtn}) b->setEnabled(false);
}

OptionsTab::OptionsTab(Form& form) : f(form) {
    // The offered time-outs; the combo still takes other text through setText, which
    // setOptionValue checks first.
    timeoutcb.setItems({"5", "10", "15", "20", "25", "30", "40", "50", "60", "70", "80", "90", "100", "110", "120"});
    // The proxy fields start disabled; readSettings and proxycheckClick enable them while "Proxy
    // Server" is checked.
    proxyserver.setEnabled(false);
    proxyport.setEnabled(false);
    cafile.setHint("The certificates (PEM) that https servers are checked against; empty: the system's.");
    cafilebtn.setHint("Select a CA File");
    smtpuser.setHint("The user name to sign in at the SMTP server with; empty: no signing in.");
    smtppass.setHint("The password to sign in with; sent over an encrypted connection only.");
    Updatebtn.setHint("Connect to Tolvane and retrieve updated engine data files.");
    viewlogbtn.setHint("View Halvex Error Log");
    clearlogbtn.setHint("Delete Halvex ErrorLog File.");
    alertplaces.setHint("0: no alerts.");
    alertaddr.setHint("The e-mail address that rank-change alerts are sent to; empty: no alerts.");
}

namespace {

// One value of the settings: the name it is read with, the name it is
// written with, its default, and the control that shows it.
struct SettingRow {
    // Start-up looks rows up by readName and the close writes by writeName, so "goldname" is read
    // but "GoldName" is written; optionValue and setOptionValue accept either name.
    const char* readName;
    const char* writeName;
    const char* def;
    // Each row in settingRows sets exactly one of edit, check and combo; the code below tells a
    // row's kind by which one is non-null.
    Edit* edit = nullptr;
    CheckBox* check = nullptr;
    ComboBox* combo = nullptr;
    bool secret = false;  // kept only in a file its owner alone may read
};

// Rebuilt on every call with pointers into m; the row order fixes the order of settingValues, so
// the start and close snapshots line up entry by entry.
std::vector<SettingRow> settingRows(MainForm& m) {
    auto& o = m.options;
    return {
        {"goldname", "GoldName", "Halvex", &o.goldname},
        {"goldurl", "GoldURL", kMakerUrl, &o.goldurl},
        {"Proxy", "Proxy", "0", nullptr, &o.proxycheck},
        {"ProxyServer", "ProxyServer", "", &o.proxyserver},
        {"ProxyPort", "ProxyPort", "80", &o.proxyport},
        {"CAFile", "CAFile", "", &o.cafile},
        {"HTTPTimeOut", "HTTPTimeOut", "60", nullptr, nullptr, &o.timeoutcb},
        {"AutoMail", "AutoMail", "0", nullptr, &o.emailcheck},
        {"AutoHTML", "AutoHTML", "0", nullptr, &o.htmlcheck},
        {"AutoText", "AutoText", "0", nullptr, &o.textcheck},
        {"PBForward", "PBForward", "0", nullptr, &m.pagebuilder.forwardcheck},
        {"SMTPServer", "SMTPServer", "", &o.smtpserv},
        {"EMAILaddr", "EMAILaddr", "", &o.fromaddr},
        {"EMAILFrom", "EMAILFrom", "Halvex by Tolvane", &o.emailfrom},
        {"EMAILSubject", "EMAILSubject", "Halvex Report", &o.emailsubj},
        {"SMTPUser", "SMTPUser", "", &o.smtpuser},
        {"SMTPPassword", "SMTPPassword", "", &o.smtppass, nullptr, nullptr, true},
        {"WAVSubmission", "WAVSubmission", "0", nullptr, &o.subwavchk},
        {"WAVSiteRun", "WAVSiteRun", "0", nullptr, &o.sitewavchk},
        {"WAVComplete", "WAVComplete", "0", nullptr, &o.completewavchk},
        {"WAVFailure", "WAVFailure", "0", nullptr, &o.failwavchk},
        {"SubmissionWAV", "SubmissionWAV", "", &o.subwav},
        {"SiteRunWAV", "SiteRunWAV", "", &o.sitewav},
        {"CompleteWAV", "CompleteWAV", "", &o.completewav},
        {"FailureWAV", "FailureWAV", "", &o.failwav},
        {"AlertPlaces", "AlertPlaces", "5", &o.alertplaces},
        {"AlertAddress", "AlertAddress", "", &o.alertaddr},
    };
}

// The longest time-out whose milliseconds the run can still count.
constexpr long long kMaxTimeOutSeconds = 2147483;

// Why value is no number from lo to hi (the conversion's own message when it
// is no whole number); empty when it is.
std::string numberProblem(std::string_view value, long long lo, long long hi, const char* what) {
    long long n;
    // For example "abc" gives "'abc' is not a valid integer value", and "70000" checked as a port
    // from 1 to 65535 gives "'70000' is not a valid port: give a whole number from 1 to 65535".
    if (!parseInteger(value, n)) return format("'%s' is not a valid integer value", value);
    if (n < lo || n > hi)
        return format("'%s' is not a valid ", value) + what + ": give a whole number from " + std::to_string(lo) +
               " to " + std::to_string(hi);
    return {};
}

// A switch as stored: a whole number (hex after "0x"); text that is no
// whole number counts as absent and gives the default.
int readSwitch(const SettingsStore& s, const char* name, int def) {
    auto v = s.value(name);
    long long n;
    // An absent key or text such as "yes" gives def; a number comes back as read, so "2" stays 2.
    if (!v || !parseInteger(*v, n)) return def;
    return static_cast<int>(n);
}

}  // namespace

MainForm::MainForm(Ui& ui, std::string baseDir, SettingsStore& settings)
    : Form(ui, "TForm1", kMainCaption, 640, 480), baseDir_(std::move(baseDir)), settings_(settings) {
    // The base always ends in '/'; an empty one becomes "/".
    if (baseDir_.empty() || baseDir_.back() != '/') baseDir_ += '/';
    // PageControl1Change picks the tab by these names, not by position, so Search sits before
    // Ranking while keeping the name TabSheet6.
    PageControl1.addPage("TabSheet1", "Site Data");
    PageControl1.addPage("TabSheet2", "Engines");
    PageControl1.addPage("TabSheet3", "Submit");
    PageControl1.addPage("TabSheet4", "Page Builder");
    PageControl1.addPage("TabSheet6", "Search");
    PageControl1.addPage("TabSheet5", "Ranking");
    PageControl1.addPage("TabSheet7", "Options");

    // Every client of the program introduces itself the same way.
    HTTP1.setUserAgent(HttpClient::kProgramUserAgent);
    HTTP2.setUserAgent(HttpClient::kProgramUserAgent);

    PageControl1.onChange = [this] { PageControl1Change(); };
    PageControl1.onEnter = [this] { PageControl1Enter(); };
    site.url2.onExit = [this] { url2Exit(); };
    site.savedbb.onClick = [this] { savedbbClick(); };
    site.loaddbb.onClick = [this] { loaddbbClick(); };
    site.cleardbb.onClick = [this] { cleardbbClick(); };
    site.newkeybtn.onClick = [this] { newkeybtnClick(site, this->ui()); };
    site.savekeybtn.onClick = [this] { savekeybtnClick(site, this->ui()); };
    // Engines tab and the sites to submit.
    engines.Button1.onClick = [this] { Button1Click(); };
    engines.ListBox1.onDblClick = [this] { ListBox1DblClick(); };
    engines.ListBox1.onClick = [this] { ListBox1Click(); };
    engines.Button2.onClick = [this] { Button2Click(); };
    engines.BitBtn5.onClick = [this] { BitBtn5Click(); };
    engines.Button3.onClick = [this] { Button3Click(); };
    engines.ListBox2.onDblClick = [this] { ListBox2DblClick(); };
    engines.FlatButton4.onClick = [this] { FlatButton4Click(); };
    engines.FlatButton3.onClick = [this] { FlatButton3Click(); };
    submit.addbtn.onClick = [this] { addbtnClick(); };
    submit.removebtn.onClick = [this] { removebtnClick(); };
    submit.loadlistbtn.onClick = [this] { loadlistbtnClick(); };
    submit.savelistbtn.onClick = [this] { savelistbtnClick(); };
    submit.sitestosubmitcb.onEnter = [this] { sitestosubmitcbEnter(); };
    options.proxycheck.onClick = [this] { proxycheckClick(); };
    options.proxyserver.onChange = [this] { proxyserverChange(); };
    options.proxyport.onChange = [this] { proxyportChange(); };
    options.cafile.onChange = [this] { cafileChange(); };
    options.cafilebtn.onClick = [this] { cafilebtnClick(); };
    options.BitBtn12.onClick = [this] { BitBtn12Click(); };
    options.BitBtn15.onClick = [this] { BitBtn15Click(); };
    options.BitBtn16.onClick = [this] { BitBtn16Click(); };
    options.BitBtn17.onClick = [this] { BitBtn17Click(); };
    submit.textbtn.onClick = [this] { textbtnClick(); };
    submit.htmlbtn.onClick = [this] { htmlbtnClick(); };
    submit.emailbtn.onClick = [this] { emailbtnClick(); };
    submit.submitbtn.onClick = [this] { submitbtnClick(); };
    submit.pausebtn.onClick = [this] { pausebtnClick(); };
    submit.skipbtn.onClick = [this] { skipbtnClick(); };
    submit.cancelbtn.onClick = [this] { cancelbtnClick(); };
    Timer1.onTimer = [this] { Timer1Timer(); };
    options.viewlogbtn.onClick = [this] { viewlogbtnClick(); };
    options.clearlogbtn.onClick = [this] { clearlogbtnClick(); };
    ImportandAutoRun1.onClick = [this] { ImportandAutoRun1Click(); };
    closeAutoBatch = [this] { closeAutoBatchWindow(); };
    options.Updatebtn.onClick = [this] { UpdatebtnClick(); };
    updatefiles.onClick = [this] { updatefilesClick(); };
    Help2.onClick = [this] { Help2Click(); };
    Exit1.onClick = [this] { Exit1Click(); };
    About1.onClick = [this] { About1Click(); };
    wireRanking();
    wireHistory();
    HomePage1.onClick = [this] {
        if (!this->ui().openUrl(kMakerUrl)) this->ui().showMessage("Couldn't launch default browser");
    };
    Support1.onClick = [this] {
        if (!this->ui().openUrl(kMakerSupportUrl)) this->ui().showMessage("Couldn't launch default browser");
    };
}

MainForm::~MainForm() = default;

std::string MainForm::path(std::string_view relative) const { return dataPath(baseDir_, relative); }

// ---------------------------------------------------------------- start-up

void MainForm::FormCreate() {
    appTitle_ = kAppTitle;
    // Temporary files of writes that a kill interrupted, in the folders the
    // program writes.
    for (const char* folder : {"", "sites", "data", "reports"}) removeStaleTempFiles(path(folder));
    // The settings file's own folder is cleaned too, cut after its last '/'; with no '/' in the
    // path the folder part is empty.
    removeStaleTempFiles(settings_.path().substr(0, settings_.path().rfind('/') + 1));
    try {
        // startupSteps can also stop early by returning; either way the restored flags it had not
        // reached stay false, so FormClose leaves those files alone.
        startupSteps();
    } catch (const AppError& e) {
        // The rest of the start-up is skipped; the program runs with what it has.
        ui().showMessage(e.what());
    }
}

void MainForm::readSettings() {
    // A settings file that could not be read leaves every control at its default, and
    // writeSettings later refuses to write over it.
    if (!settings_.readError().empty()) {
        ui().showMessage("Cannot read the settings file " + settings_.path() + " (" + settings_.readError() +
                         ").  Halvex uses its default settings this time and leaves the file as it is.");
    }
    for (const SettingRow& r : settingRows(*this)) {
        if (r.check) {
            // Only the stored number 1 checks the box: "1" or "0x1" checks it, "2" does not; def
            // comes from the row's text, "0" for every switch.
            int v = readSwitch(settings_, r.readName, std::atoi(r.def));
            if (v == 1) r.check->setChecked(true);
            else r.check->setChecked(false);  // 0 and any other number leave the box unchecked
            continue;
        }
        // An absent key takes the row's default text, such as "60" for HTTPTimeOut.
        std::string v = settings_.value(r.readName).value_or(r.def);
        // A stored password is refused when the store reports the file as readable by others; the
        // edit is left untouched and smtpPasswordRefused_ tells writeSettings to keep the stored
        // value.
        if (r.secret && !v.empty() && !settings_.exposure().empty()) {
            // Others can read it: it is not used, and stays in the file.
            smtpPasswordRefused_ = true;
            // With a password given for this session through smtpPasswordOverride the refusal
            // stays silent.
            if (!smtpPasswordOverride)
                ui().showMessage("The SMTP password in the settings is not used: " + settings_.exposure() +
                                 ".  Make the file readable by you alone (chmod 600 " + settings_.path() +
                                 ") and start Halvex again.");
            continue;
        }
        if (r.edit) r.edit->setText(v);
        if (r.combo) r.combo->setText(v);
    }
    // The raw text is kept so that a session with keepFirstTime writes back exactly what it read.
    firstTimeRead_ = settings_.value("FirstTime").value_or("1");
    // Any stored number but 0, an absent key, or text that is no number all make the first-use
    // window due.
    firstUseDue_ = readSwitch(settings_, "FirstTime", 1) != 0;
    if (options.proxycheck.checked()) {
        options.proxyserver.setEnabled(true);
        options.proxyport.setEnabled(true);
    }
    // settingsRead_ lets FormClose write the settings at all; the snapshot lets writeSettings see
    // whether this session changed anything.
    settingsRead_ = true;
    settingsAtStart_ = settingValues();
    showRankDefinitionProblems();
}

std::vector<std::string> MainForm::settingValues() {
    std::vector<std::string> v;
    // Every writeName belongs to its own row, so optionValue always finds it and the dereference
    // has a value.
    for (const SettingRow& r : settingRows(*this)) v.push_back(*optionValue(r.writeName));
    return v;
}

void MainForm::startupSteps() {
    // 2. the settings into the Options tab
    readSettings();
    // 3. the time-out as the timer's interval (the run sets the real one)
    Timer1.setInterval(strToInt(options.timeoutcb.text()));
    // 4. both HTTP clients get the proxy
    int port = strToInt(options.proxyport.text());
    // Both clients take the proxy fields whether or not "Proxy Server" is checked.
    for (HttpClient* c : {&HTTP1, &HTTP2}) {
        c->setProxyServer(options.proxyserver.text());
        c->setProxyPort(static_cast<std::uint16_t>(port));
    }
    // Applies the CA file read from the settings to both clients, as an edit of the field would.
    cafileChange();
    // 5. the category list
    if (!fileExists(path("data\\categories.hvx"))) {
        ui().showMessage("Category Data Missing - Please Re-Install Halvex");
        // Returning here skips the catalogue, last site, version notice, first-use window, custom
        // message and custom engines, and leaves lastSiteRestored_ and custMsgRestored_ false.
        return;
    }
    site.category.setItems(readLines(path("data\\categories.hvx")));
    // 6. the engine catalogue
    if (!loadEngineIndex()) return;
    // 7.
    engines.ListBox1.setSorted(true);
    searchtab.isradio.setChecked(true);
    submit.Led.setLit(false);
    // 8. the Site Data tab as it was at the last close
    {
        // Keys missing from the file read as empty text, so a first start fills the Site Data tab
        // with empty fields.
        IniStoreEx last(path("sites\\last.hvx"));
        auto rd = [&](const char* key) { return last.ReadString("LastSaved", key, ""); };
        site.url1.setText(rd("FORWARD"));
        site.url2.setText(rd("URL"));
        recomputeUrl();
        site.title.setText(rd("TITLE"));
        site.desc.setLines(descriptionFromStored(rd("DESC")));
        site.category.setText(rd("CATEGORY"));
        // Keywords are stored as KEY1 to KEY18 for the controls key(0) to key(17).
        for (int i = 0; i < 18; ++i) site.key(i).setText(rd(("KEY" + std::to_string(i + 1)).c_str()));
        site.name.setText(rd("NAME"));
        site.company.setText(rd("COMPANY"));
        site.city.setText(rd("CITY"));
        site.country.setText(rd("COUNTRY"));
        site.email.setText(rd("EMAIL"));
        site.address.setText(rd("ADDRESS"));
        site.state.setText(rd("STATE"));
        site.zip.setText(rd("ZIP"));
        site.phone.setText(rd("PHONE"));
        site.fax.setText(rd("FAX"));
        site.indexnowkey.setText(rd("INDEXNOWKEY"));
        site.sitemap.setText(rd("INDEXNOWSITEMAP"));
        // Only the exact text "1" checks the box; FormClose deletes the key when the box is
        // unchecked.
        site.changedonly.setChecked(rd("INDEXNOWCHANGED") == "1");
        // Set only after every field is filled, so an exception above keeps FormClose from writing
        // over the file.
        lastSiteRestored_ = true;
    }
    // 9. the version notice, once per change of the data files
    {
        // The folder lock is held until the block ends, covering both the read and the rewrite of
        // the version file.
        FileLock lock = lockFolder(baseDir_);
        IniStoreEx ver(path("data\\hvversion.hvx"));
        std::string v = ver.ReadString("VERSION", "version", "");
        // An empty or absent version also differs and shows the notice; writing the current
        // version right after makes it show once per change of the file.
        if (v != kProgramVersion) {
            ui().showMessage(std::string("You are running an outdated version of Halvex.  Please visit Tolvane at ") +
                             kMakerUrl + " to get version " + v + ".  This message will display only once.");
        }
        ver.WriteString("VERSION", "version", kProgramVersion);
        ver.close();
    }
    // 10. the first-use window
    if (firstUseDue_ && onFirstUse) onFirstUse();
    // 11. the custom message for e-mail reports
    options.custmemo.setLines(readLines(path("sites\\custmsg.hvx")));
    // Set after the read, so a failing read keeps FormClose from replacing the user's message with
    // an empty one.
    custMsgRestored_ = true;
    // 12. custom engines
    appendCustomEngines();
}

void MainForm::FormShow() {
    if (site.url1.text().empty()) site.url1.setText("http://");
}

// ---------------------------------------------------------------- close

void MainForm::writeSettings() {
    // After a failed read the file is never written; the close fails only when this session's
    // values differ from the snapshot taken at start.
    if (!settings_.readError().empty()) {
        // The file is never written over; say so only when this session's
        // changes are lost with it.
        if (settingValues() != settingsAtStart_) {
            throw FileError("The settings were not saved: " + settings_.path() + " could not be read at the start (" +
                                settings_.readError() + ")",
                            EACCES);
        }
        return;
    }
    for (const SettingRow& r : settingRows(*this)) {
        if (r.check) settings_.setValue(r.writeName, r.check->checked() ? "1" : "0");
        else if (r.secret) {
            // A refused password stays in the file unless the user typed a new one; otherwise the
            // edit's text, empty included, is stored through setSecretValue.
            if (!smtpPasswordRefused_ || !r.edit->text().empty()) settings_.setSecretValue(r.writeName, r.edit->text());
        } else if (r.edit) settings_.setValue(r.writeName, r.edit->text());
        else if (r.combo) settings_.setValue(r.writeName, r.combo->text());
    }
    // keepFirstTime writes back the text read at start; otherwise "0" keeps the first-use window
    // from being due again.
    settings_.setValue("FirstTime", keepFirstTime ? firstTimeRead_ : "0");
    settings_.save();
}

std::optional<std::string> MainForm::optionValue(std::string_view name) {
    for (const SettingRow& r : settingRows(*this)) {
        // Names match case-insensitively against either row name, so "httptimeout" finds the
        // time-out combo.
        if (!equalsNoCase(name, r.readName) && !equalsNoCase(name, r.writeName)) continue;
        if (r.check) return std::string(r.check->checked() ? "1" : "0");
        if (r.edit) return r.edit->text();
        return r.combo->text();
    }
    // FirstTime has no control, so its value comes from the store as read, "1" when absent.
    if (equalsNoCase(name, "FirstTime")) return settings_.value("FirstTime").value_or("1");
    return std::nullopt;
}

// Returns an empty text on success, otherwise the message for the refusal; nothing is changed when
// a message is returned.
std::string MainForm::setOptionValue(std::string_view name, std::string_view value) {
    for (const SettingRow& r : settingRows(*this)) {
        if (!equalsNoCase(name, r.readName) && !equalsNoCase(name, r.writeName)) continue;
        if (r.check) {
            if (value != "1" && value != "0") return std::string(r.writeName) + " is a switch: give 1 or 0";
            if (r.check->enabled()) r.check->setChecked(value == "1");
            else return std::string(r.writeName) + " cannot be changed now";
        } else if (r.edit) {
            // The proxy fields take input only while "Proxy Server" is checked.
            if (!r.edit->enabled()) {
                return std::string(r.writeName) + " cannot be edited while \"Proxy Server\" is unchecked";
            }
            // The port must be a whole number from 1 to 65535 and AlertPlaces from 0 to 999, both
            // checked before the text is set.
            if (r.edit == &options.proxyport) {
                if (std::string problem = numberProblem(value, 1, 65535, "port"); !problem.empty()) return problem;
            }
            if (r.edit == &options.alertplaces) {
                if (std::string problem = numberProblem(value, 0, 999, "number of places"); !problem.empty())
                    return problem;
            }
            r.edit->setText(value);
        } else {
            // A time-out of 0 or less would never end a hung request.
            if (std::string problem = numberProblem(value, 1, kMaxTimeOutSeconds, "time-out in seconds");
                !problem.empty())
                return problem;
            // Reached only for a whole number from 1 to 2147483; that many seconds is
            // 2,147,483,000 ms, just under the largest 32-bit int, 2,147,483,647.
            r.combo->setText(value);
        }
        return {};
    }
    if (equalsNoCase(name, "FirstTime")) return "FirstTime has no control on the Options tab";
    return "no setting named " + std::string(name);
}

// Each line is followed by one space, so {"a", "b"} gives "a b " and no lines give an empty text.
std::string MainForm::joinedDescription() const {
    std::string r;
    for (const auto& l : site.desc.lines()) {
        r += l;
        r += ' ';
    }
    return r;
}

void MainForm::FormClose() {
    // Each step is tried even when one before failed, so that a folder that
    // cannot be written costs only what goes there; every file that could
    // not be written is named, in one message.
    std::vector<std::string> failed;
    // Collects the message of each AppError so the later steps still run.
    auto step = [&](auto&& fn) {
        try {
            fn();
        } catch (const AppError& e) {
            failed.emplace_back(e.what());
        }
    };
    // What start-up did not restore (it stopped early, or could not read
    // the file) is not written over: the fields of this session are empty
    // and the file holds the user's. A file that does not exist yet loses
    // nothing (the custom message is recreated this way).
    auto mayWrite = [](bool restored, const std::string& file) { return restored || !fileExists(file); };
    const std::string custmsg = path("sites\\custmsg.hvx");
    const std::string last = path("sites\\last.hvx");
    // A folder that cannot be made shows in the files below it.
    try {
        ensureDir(path("sites"));
    } catch (const AppError&) {
    }
    if (mayWrite(custMsgRestored_, custmsg)) step([&] { writeLines(custmsg, options.custmemo.lines()); });
    // Written only when readSettings finished, so a start that failed before it leaves the
    // settings file as it was.
    if (settingsRead_) step([&] { writeSettings(); });
    if (mayWrite(lastSiteRestored_, last)) step([&] {
        // The folder lock covers the whole rewrite of last.hvx, up to its close.
        FileLock lock = lockFolder(baseDir_);
        IniStoreEx ini(last);
        auto wr = [&](const char* key, const std::string& v) { ini.WriteString("LastSaved", key, cutText(v)); };
        wr("FORWARD", site.url1.text());
        wr("URL", site.url2.text());
        wr("TITLE", site.title.text());
        wr("desc", joinedDescription());
        wr("CATEGORY", site.category.text());
        for (int i = 0; i < 18; ++i) wr(("KEY" + std::to_string(i + 1)).c_str(), site.key(i).text());
        wr("NAME", site.name.text());
        wr("COMPANY", site.company.text());
        wr("CITY", site.city.text());
        wr("COUNTRY", site.country.text());
        wr("email", site.email.text());
        wr("address", site.address.text());
        wr("state", site.state.text());
        wr("zip", site.zip.text());
        wr("phone", site.phone.text());
        wr("fax", site.fax.text());
        // Keys that older files do without are written only when set.
        auto later = [&](const char* key, const std::string& v) {
            // An empty value removes the key, so a file with no IndexNow data keeps the older
            // layout.
            if (v.empty()) ini.DeleteKey("LastSaved", key);
            else wr(key, v);
        };
        later("INDEXNOWKEY", site.indexnowkey.text());
        later("INDEXNOWSITEMAP", site.sitemap.text());
        // An unchecked box maps to empty text and so to a deleted key, which start-up reads back
        // as unchecked.
        later("INDEXNOWCHANGED", site.changedonly.checked() ? "1" : "");
        try {
            ini.close();
        } catch (const FileError& e) {
            // The close error is given the file's path while keeping its errno.
            throw FileError(format("Cannot create file %s", last), e.errnum());
        }
    });
    if (!failed.empty()) {
        std::string all;
        // Two failures "A" and "B" become one message "A\nB".
        for (const auto& f : failed) all += (all.empty() ? "" : "\n") + f;
        throw AppError(all);
    }
}

// ---------------------------------------------------------------- handlers

void MainForm::PageControl1Change() {
    const std::string& u = site.url.text();
    if (!u.empty() && u != "http://") submit.sitestosubmitcb.setText(u);
    submit.Label2.setCaption("Engines to Submit:");
    submit.ledn1.setValue(submit.ListBox3.count());
    try {
        // A read error of the search list is shown and the tab change still dispatches below.
        if (fileExists(path("sites\\hvxurls.hvx"))) searchtab.search.setItems(readLines(path("sites\\hvxurls.hvx")));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
    const std::string& page = PageControl1.pages()[PageControl1.activePageIndex()].name;
    // While quietTabSwitch_ is set, switching to the Submit tab skips its enter handler.
    if (page == "TabSheet3" && !quietTabSwitch_) TabSheet3Enter();
    if (page == "TabSheet4") TabSheet4Enter();
    if (page == "TabSheet6") TabSheet6Enter();
}

void MainForm::PageControl1Enter() {
    engines.label1.setCaption(std::to_string(engines.ListBox1.count()) + " Search Engines Available");
}

void MainForm::recomputeUrl() { site.url.setText(site.url1.text() + site.url2.text()); }

// site.url is refreshed when the second URL part loses focus.
void MainForm::url2Exit() { recomputeUrl(); }

void MainForm::proxycheckClick() {
    bool on = options.proxycheck.checked();
    options.proxyserver.setEnabled(on);
    options.proxyport.setEnabled(on);
}

void MainForm::proxyserverChange() { HTTP1.setProxyServer(options.proxyserver.text()); }

void MainForm::proxyportChange() {
    // While the text is no whole number the client keeps its previous port.
    try {
        HTTP1.setProxyPort(static_cast<std::uint16_t>(strToInt(options.proxyport.text())));
    } catch (const AppError& e) {
        ui().showMessage(e.what());
    }
}

// Every client of the window verifies https:// servers against the CA file.
void MainForm::cafileChange() {
    for (HttpClient* c : {&HTTP1, &HTTP2}) c->setCaFile(options.cafile.text());
}

void MainForm::cafilebtnClick() {
    FileDialogSpec spec;
    spec.filter = "Certificate files|*.pem;*.crt;*.cer|All files|*";
    spec.title = "Select a CA File";
    spec.fileName = options.cafile.text();
    // A cancelled dialog returns no value and leaves the field unchanged.
    if (auto chosen = ui().openFileDialog(spec)) options.cafile.setText(*chosen);
}

// Shared by the four WAV browse buttons below; the dialog starts at the field's current file.
void MainForm::browseWav(Edit& target) {
    FileDialogSpec spec;
    spec.filter = "WAV files|*.WAV";
    spec.defaultExt = "WAV";
    spec.title = "Select a WAV Sound";
    spec.fileName = target.text();
    if (auto chosen = ui().openFileDialog(spec)) target.setText(*chosen);
}

void MainForm::BitBtn12Click() { browseWav(options.subwav); }
void MainForm::BitBtn15Click() { browseWav(options.sitewav); }
void MainForm::BitBtn16Click() { browseWav(options.completewav); }
void MainForm::BitBtn17Click() { browseWav(options.failwav); }

void MainForm::Help2Click() {
    std::string help = path("help/index.html");
    if (!fileExists(help)) {
        ui().showMessage(format("Cannot open file %s", help));
        return;
    }
    if (!ui().openUrl("file://" + help)) ui().showMessage("Couldn't launch default browser");
}

void MainForm::Exit1Click() {
    closeRequested_ = true;
    if (onCloseRequest) onCloseRequest();
}

void MainForm::About1Click() {
    AboutForm about(ui());
    ui().showModal(about);
    // Debug only raises a flag without closing the window, so the viewer is switched on after the
    // modal window ends.
    if (about.debugPressed()) switchResponseViewerOn();
}

}  // namespace halvex
