// The main window: seven tabs, the File and Help menus, the settings on the
// Options tab, and the start-up and close sequences.
//
// The controls of each tab are grouped in a struct of their own; they carry
// the names the window designer gave them, which are also the object names
// the gui binds its widgets to. The handlers are methods of MainForm, spread
// over one source file per feature.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/control.h"
#include "forms/form.h"
#include "history/history_chart.h"
#include "history/history_recorder.h"
#include "history/rank_alert.h"
#include "mail/email_report.h"
#include "profiles/site_data_tab.h"
#include "profiles/site_profile.h"
#include "net/http_client.h"
#include "page/page_builder_tab.h"
#include "pump/event_pump.h"
#include "rank/rank_check.h"
#include "rank/ranking_report.h"
#include "rank/ranking_tab.h"
#include "rank/url_launcher.h"
#include "submit/submission_report.h"
#include "submit/submission_run.h"

namespace halvex {

class SettingsStore;
class IndexNowHistory;
struct IndexNowEngine;
struct IndexNowRunOutcome;
struct IndexNowRunState;

struct EnginesTab {
    explicit EnginesTab(Form& f);
    Form& f;
    Label label1{f, "label1", "Available Engines:"};
    ListBox ListBox1{f, "ListBox1"};  // available engines
    Button Button1{f, "Button1", "Move Selected"};
    Button Button2{f, "Button2", "Select All Engines"};
    Button BitBtn5{f, "BitBtn5", "Major Engines"};
    Button Button3{f, "Button3", "Clear All"};
    Label Label3{f, "Label3", "Engines to Submit"};
    ListBox ListBox2{f, "ListBox2"};  // engines to submit to
    Button FlatButton4{f, "FlatButton4", "Save"};
    Button FlatButton3{f, "FlatButton3", "Load"};
};

struct SubmitTab {
    explicit SubmitTab(Form& f);
    Form& f;
    // The sites to submit.
    Label sitestosubmitl{f, "sitestosubmitl", "Sites to submit:"};
    ComboBox sitestosubmitcb{f, "sitestosubmitcb"};
    Button addbtn{f, "addbtn", "Add"};
    Button removebtn{f, "removebtn", "Remove"};
    ListBox ListBox4{f, "ListBox4"};  // sites to submit
    Button loadlistbtn{f, "loadlistbtn", "Load List"};
    Button savelistbtn{f, "savelistbtn", "Save List"};
    // The engines still to submit.
    Label Label2{f, "Label2", "Engines to Submit:"};
    LedNumber ledn1{f, "ledn1"};
    ListBox ListBox3{f, "ListBox3"};  // engines still to submit in this run
    // The run's controls and displays.
    Button submitbtn{f, "submitbtn", "Submit!"};
    Button pausebtn{f, "pausebtn", "Pause"};
    Button skipbtn{f, "skipbtn", "Skip"};
    Button cancelbtn{f, "cancelbtn", "Cancel"};
    Lamp Led{f, "Led"};
    Label statusl{f, "statusl"};
    Label beingsubmittedl{f, "beingsubmittedl"};
    Label currentenginel{f, "currentenginel"};
    Label completedlabel{f, "completedlabel", "Engines Completed"};
    Gauge ProgressBar1{f, "ProgressBar1"};
    LedNumber ledn6{f, "ledn6"};
    Label remaininglabel{f, "remaininglabel", "Engines Remaining"};
    Gauge ProgressBar2{f, "ProgressBar2"};
    LedNumber ledn7{f, "ledn7"};
    Label successlabel{f, "successlabel", "Successful Submissions"};
    ListBox successlist{f, "successlist"};
    LedNumber ledn2{f, "ledn2"};
    LedNumber ledn4{f, "ledn4"};
    Label failedlabel{f, "failedlabel", "Failed Submissions"};
    ListBox failedlist{f, "failedlist"};
    LedNumber ledn3{f, "ledn3"};
    LedNumber ledn5{f, "ledn5"};
    Button htmlbtn{f, "htmlbtn", "HTML"};
    Button textbtn{f, "textbtn", "Text"};
    Button emailbtn{f, "emailbtn", "E-Mail"};
};

struct OptionsTab {
    explicit OptionsTab(Form& f);
    Form& f;
    GroupBox reportgroup{f, "reportgroup", "Report Data"};
    Label goldnamelabel{f, "goldnamelabel", "Name on Reports:"};
    Edit goldname{f, "goldname"};
    Label goldurllabel{f, "goldurllabel", "URL on Reports:"};
    Edit goldurl{f, "goldurl"};
    GroupBox proxygroup{f, "proxygroup", "Firewall / Proxy"};
    CheckBox proxycheck{f, "proxycheck", "Proxy Server"};
    Edit proxyserver{f, "proxyserver"};
    Label proxyportlabel{f, "proxyportlabel", "Port"};
    Edit proxyport{f, "proxyport"};
    // The certificates that https:// servers are checked against.
    GroupBox tlsgroup{f, "tlsgroup", "Secure Connections"};
    Label cafilelabel{f, "cafilelabel", "CA File:"};
    Edit cafile{f, "cafile"};
    Button cafilebtn{f, "cafilebtn"};
    GroupBox emailgroup{f, "emailgroup", "E-Mail Reports"};
    Label smtpservlabel{f, "smtpservlabel", "SMTP Server:"};
    Edit smtpserv{f, "smtpserv"};
    Label fromaddrlabel{f, "fromaddrlabel", "Mail From Address:"};
    Edit fromaddr{f, "fromaddr"};
    Label emailfromlabel{f, "emailfromlabel", "Mail From Name:"};
    Edit emailfrom{f, "emailfrom"};
    Label emailsubjlabel{f, "emailsubjlabel", "Subject:"};
    Edit emailsubj{f, "emailsubj"};
    // Signing in at the SMTP server (over an encrypted connection only).
    Label smtpuserlabel{f, "smtpuserlabel", "SMTP User Name:"};
    Edit smtpuser{f, "smtpuser"};
    Label smtppasslabel{f, "smtppasslabel", "SMTP Password:"};
    Edit smtppass{f, "smtppass"};  // shown masked
    GroupBox wavgroup{f, "wavgroup", "Wav Sounds"};
    Button BitBtn12{f, "BitBtn12"};
    Edit subwav{f, "subwav"};
    CheckBox subwavchk{f, "subwavchk", "After Each Submission"};
    Button BitBtn15{f, "BitBtn15"};
    Edit sitewav{f, "sitewav"};
    CheckBox sitewavchk{f, "sitewavchk", "After Each Site Run"};
    Button BitBtn16{f, "BitBtn16"};
    Edit completewav{f, "completewav"};
    CheckBox completewavchk{f, "completewavchk", "After Completion"};
    Button BitBtn17{f, "BitBtn17"};
    Edit failwav{f, "failwav"};
    CheckBox failwavchk{f, "failwavchk", "After Each Failure"};
    GroupBox autogroup{f, "autogroup", "Auto Reports"};
    Label autolabel{f, "autolabel", "Check for each type of report to be auto-generated after each site run:"};
    CheckBox emailcheck{f, "emailcheck", "E-Mail"};
    CheckBox htmlcheck{f, "htmlcheck", "HTML"};
    CheckBox textcheck{f, "textcheck", "Text"};
    Label custmemolabel{f, "custmemolabel", "Custom Message for E-Mail Reports:"};
    Memo custmemo{f, "custmemo"};
    Label timeoutlabel{f, "timeoutlabel", "Time Out:"};
    ComboBox timeoutcb{f, "timeoutcb"};
    Label secondslabel{f, "secondslabel", "seconds"};
    Button Updatebtn{f, "Updatebtn", "Update Engine Data"};
    Button clearlogbtn{f, "clearlogbtn", "Clear Error Log"};
    Button viewlogbtn{f, "viewlogbtn", "View Error Log"};
    // Rank-change alerts.
    GroupBox alertgroup{f, "alertgroup", "Rank Alerts"};
    Label alertplaceslabel{f, "alertplaceslabel", "Alert when a position moves by at least"};
    Edit alertplaces{f, "alertplaces"};
    Label alertplacesunit{f, "alertplacesunit", "places"};
    Label alertaddrlabel{f, "alertaddrlabel", "Alert address"};
    Edit alertaddr{f, "alertaddr"};
};

class MainForm : public Form {
public:
    // baseDir is captured here, once (ending with '/'); settings is where
    // the Options tab is read from and written to.
    MainForm(Ui& ui, std::string baseDir, SettingsStore& settings);
    ~MainForm() override;

    const std::string& BaseDir() const { return baseDir_; }
    // BaseDir followed by a relative path written with '\' or '/'.
    std::string path(std::string_view relative) const;

    // Menus.
    MenuItem updatefiles{*this, "updatefiles", "File", "Update Data Files"};
    MenuItem ImportandAutoRun1{*this, "ImportandAutoRun1", "File", "Import and AutoRun"};
    MenuItem History1{*this, "History1", "File", "History..."};
    MenuItem Exit1{*this, "Exit1", "File", "Exit"};
    MenuItem Help2{*this, "Help2", "Help", "Help"};
    MenuItem HomePage1{*this, "HomePage1", "Help", "Tolvane Home Page"};
    MenuItem Support1{*this, "Support1", "Help", "Tolvane Support Page"};
    MenuItem About1{*this, "About1", "Help", "About Halvex"};

    PageControl PageControl1{*this, "PageControl1"};
    SiteDataTab site{*this};
    EnginesTab engines{*this};
    SubmitTab submit{*this};
    PageBuilderTab pagebuilder{*this};
    SearchTab searchtab{*this};
    RankingTab ranking{*this};
    OptionsTab options{*this};

    Timer Timer1;  // the per-request time-out of a submission run

    // The application's title, set at start.
    const std::string& applicationTitle() const { return appTitle_; }
    // Whether the response viewer is on (switched on from the about window).
    bool responseViewerOn = false;

    // --- start and close
    void FormCreate();
    void FormShow() override;
    // Runs the close sequence. Throws AppError naming every file that could
    // not be written, one a line; the caller shows it.
    void FormClose();
    // Whether the first-use window is due (set by FormCreate), and how it is
    // opened: the gui sets onFirstUse to show it modally; without it (the
    // cli) the window is not opened.
    bool firstUseDue() const { return firstUseDue_; }
    std::function<void()> onFirstUse;
    // The close sequence of a session that must not mark the first use done
    // (the cli): "FirstTime" is written back as it was read.
    bool keepFirstTime = false;

    // --- main window handlers
    void PageControl1Change();
    void PageControl1Enter();
    void url2Exit();
    void proxycheckClick();
    void proxyserverChange();
    void proxyportChange();
    void cafileChange();
    void cafilebtnClick();
    void BitBtn12Click();
    void BitBtn15Click();
    void BitBtn16Click();
    void BitBtn17Click();
    void Help2Click();
    void Exit1Click();
    void About1Click();

    // --- the submission run (main_form_submit.cpp)
    void submitbtnClick();  // "Submit!"
    void pausebtnClick();
    void skipbtnClick();
    void cancelbtnClick();
    void Timer1Timer();
    // The window is closing: a run in progress is cancelled without asking
    // (its request is interrupted, and it ends as a cancelled run does).
    void stopRunForClose();
    // Plays a WAV file to its end; set by the program (no sound without it).
    std::function<void(const std::string& path)> playSound;
    // Called once for every engine's outcome (site, engine, outcome text):
    // "OK", "FAILED <entry>", for progress displays.
    std::function<void(const std::string& site, const std::string& engine, const std::string& outcome)> onEngineDone;
    // Closes the Import and AutoRun window when a run starts from it.
    std::function<void()> closeAutoBatch;
    // The response viewer, when switched on.
    class ResponseViewerForm* responseViewer() const { return responseViewer_; }

    // --- submission reports (main_form_reports.cpp)
    // The run's state, read by the reports.
    SubmissionRun run;
    // What a report shows, read from the window now.
    SubmissionReportData reportData() const;
    // Write the report of the last site to the file. Throw FileError.
    void savetext(const std::string& fileName);
    void savehtm(const std::string& fileName);
    // The automatic reports of the run: into reports/ named after the title.
    void autoSaveText();
    void autoSaveHtm();
    void textbtnClick();
    void htmlbtnClick();

    // --- e-mail reports (main_form_mail.cpp)
    // Which report the e-mail report window composes; kept until the next
    // e-mail report sets it.
    EmailReportKind emailReportKind = EmailReportKind::submission;
    void emailbtnClick();  // "E-Mail" on the Submit tab
    // The checks of the e-mail report buttons: the SMTP server, the sender's
    // name and address must be filled in; the first missing one is shown.
    bool emailSettingsFilled();
    // The automatic e-mail report of a run, to the site's e-mail address.
    // Throws EMailError when the send fails.
    void sendmail();
    // A new e-mail report window over this window's settings and reports.
    std::unique_ptr<EmailReportForm> newEmailReport();
    // The mail account of the Options tab, for reports and alerts alike.
    MailAccount mailAccount() const;
    // The SMTP password to use instead of the Options tab's (halvex-cli
    // takes it from HALVEX_SMTP_PASSWORD); never written to the settings.
    std::optional<std::string> smtpPasswordOverride;
    // "EMAIL Report" on the Ranking tab (main_form_rank.cpp).
    void rankemailbtnClick();
    // --- engine-data update (main_form_update.cpp)
    void UpdatebtnClick();    // "Update Engine Data": the update window, then the catalogue again
    void updatefilesClick();  // File, "Update Data Files": presses "Update Engine Data"
    // --- Ranking and Search tabs (main_form_rank.cpp)
    void rankbtnClick();         // "Rank Site"
    void ranktextbtnClick();     // "TEXT Report"
    void rankhtmlbtnClick();     // "HTML Report"
    void debugbClick();          // shows the page box
    void FlatButton5Click();     // "Search Information"
    void sitetorankeditDropDown();
    void TabSheet6Enter();       // the Search tab is entered
    void BitBtn11Click();        // "Check Site"
    // What a ranking report shows, read from the window now.
    RankingReportData rankReportData() const;
    // Write the ranking reports to the file. Throw FileError.
    void ranktxt(const std::string& fileName);
    void wrhtm(const std::string& fileName);
    // The address "Check Site" opens for the selected engine and the text
    // of the search box; empty when no engine is selected. Throws FileError
    // when data/hosts.hvx cannot be read.
    std::string lookupAddress() const;
    // The window is closing: a rank check in progress ends at once.
    void stopRankForClose() { rankcheck.cancel(); }
    // The engines of data/rank ("More engines"), scheduled checks.
    void rankenginesbtnClick();  // "Rank Engines..."
    void schedulebtnClick();     // "Schedule..."
    // The damaged files of data/rank, read with the window: one message
    // each, shown at start-up.
    std::vector<std::string> rankDefinitionProblems;
    void showRankDefinitionProblems();
    // The time-out of each page of a rank check, from the Options tab, in
    // milliseconds (0: the check's own). Throws AppError for a text that is
    // no whole number.
    int rankTimeoutMs() const;
    // The engines ticked on the tab, as the command line lists them
    // ("is,yh,brave"); why such a list cannot be checked (empty when it
    // can); and ticking exactly the engines of a list.
    std::string rankEngineList() const;
    std::string rankEngineListProblem(const std::string& list) const;
    void tickRankEngines(const std::string& list);

    // --- history of the checks and runs (main_form_history.cpp)
    void historybtnClick();  // "History..." on the Ranking tab
    void History1Click();    // File, "History...": the same window
    // The history database of the base directory.
    std::string historyFile() const { return path(kHistoryFile); }
    // What the alert settings of the Options tab say now; the cli may put
    // others in their place for its check.
    AlertSettings alertSettings();
    std::optional<std::string> alertAddressGiven;
    std::optional<int> alertThresholdGiven;
    // What the alert of the last check came to.
    AlertOutcome lastAlert;

    // --- error log (Options tab and its viewer)
    void viewlogbtnClick();
    void clearlogbtnClick();

    // --- Site Data tab
    void savedbbClick();
    void loaddbbClick();
    void cleardbbClick();
    // The full address from the scheme and address boxes.
    void recomputeUrl();
    // The Site Data fields as a profile, and back.
    SiteProfile siteProfile() const;
    void setSiteProfile(const SiteProfile& p);
    // The description's lines joined, each followed by one blank.
    std::string joinedDescription() const;

    // --- Engines tab: the engine catalogue and the engines to submit
    // (main_form_engines.cpp)
    // Start-up: the engine index becomes the available engines. false when
    // data/sites.hvx is missing (the message is shown; the start-up ends).
    bool loadEngineIndex();
    // Start-up: the custom engines, when data/custeng.hvx exists, are added.
    void appendCustomEngines();
    // After an engine-data update: the available engines again from the
    // index alone, and their count in label1.
    void reloadCatalogue();
    void Button1Click();      // "Move Selected"
    void ListBox1DblClick();
    void ListBox1Click();
    void Button2Click();      // "Select All Engines"
    void BitBtn5Click();      // "Major Engines"
    void Button3Click();      // "Clear All"
    void ListBox2DblClick();
    void FlatButton4Click();  // "Save"
    void FlatButton3Click();  // "Load"
    // Adds the named engines to the engines to submit, each unless it is
    // there already, and mirrors: what "Move Selected" does with the
    // selected available engines.
    void moveEngines(const std::vector<std::string>& names);
    // After every change of the engines to submit: copies them into the
    // engines still to submit (ListBox3) and shows their count in Label3.
    void mirrorSelection();

    // --- IndexNow (main_form_indexnow.cpp)
    // What the IndexNow endpoints accepted, for "only new and changed".
    IndexNowHistory& indexNowHistory();

    // --- Page Builder tab (main_form_page.cpp)
    void TabSheet4Enter();  // the Page Builder tab is entered: the prefill

    // --- Import and AutoRun (main_form_autobatch.cpp)
    // Opens the window (a second opening replaces the first).
    void ImportandAutoRun1Click();
    // The window while it is open, or null.
    class AutoBatchForm* autoBatchWindow() const { return autoBatch_; }

    // --- Submit tab: the sites to submit (main_form_sites.cpp)
    void addbtnClick();           // "Add"
    void removebtnClick();        // "Remove"
    void loadlistbtnClick();      // "Load List"
    void savelistbtnClick();      // "Save List"
    void sitestosubmitcbEnter();  // the saved-site box gains the focus
    void TabSheet3Enter();        // the Submit tab is entered

    // Exit1Click asks the window to close: the gui closes it (which runs
    // the close sequence) through onCloseRequest.
    bool closeRequested() const { return closeRequested_; }
    std::function<void()> onCloseRequest;

    // A setting by its value name (any case), as the close would write it
    // from its control; nothing for a name that is no setting. "FirstTime"
    // has no control: its stored value.
    std::optional<std::string> optionValue(std::string_view name);
    // Sets a setting through its control, as a person would (a switch takes
    // "1" or "0"). Returns an error text, empty when it was set.
    std::string setOptionValue(std::string_view name, std::string_view value);

    // Where the close writes the settings.
    SettingsStore& settings() { return settings_; }

    // The HTTP clients: HTTP1 submits, HTTP2 checks rankings.
    HttpClient HTTP1;
    HttpClient HTTP2;
    // The rank check over HTTP2, and the browser launcher of the lookup.
    RankCheck rankcheck{ranking, HTTP2, ui()};
    UrlLauncher gourl;

private:
    void readSettings();
    void writeSettings();
    void startupSteps();
    void browseWav(Edit& target);

    std::string baseDir_;
    SettingsStore& settings_;
    class LogViewForm* lastLogView_ = nullptr;  // owned by the Ui, kept for the session
    class ResponseViewerForm* responseViewer_ = nullptr;  // owned by the Ui, kept for the session
    class AutoBatchForm* autoBatch_ = nullptr;            // owned by the Ui while it is open
    // The Import and AutoRun window closes for good.
    void closeAutoBatchWindow();
    // Set while Import and AutoRun switches to the Submit tab: a program's
    // switch, which is no entering of the tab by the person.
    bool quietTabSwitch_ = false;
    // The run's steps.
    enum class RunEnd { Next, Cancel, Early };
    RunEnd submitSite(int index);
    RunEnd submitEngine(const std::string& name);
    void sendRequest(const struct EngineRequest& req);
    // An engine whose definition says PROTOCOL=IndexNow, for the current site.
    IndexNowRunOutcome submitIndexNow(const IndexNowEngine& engine);
    void indexNowSiteStarts();
    IndexNowRunState& indexNowState();
    std::shared_ptr<IndexNowRunState> indexNow_;
    void setRunButtons(bool running);
    void cancelEnding();
    void showCancelled();
    void moveGauges();
    void removeFirstToSubmit();
    void playIf(const CheckBox& check, const Edit& file);
    void pumpEvents();
    void switchResponseViewerOn();
    void wireRanking();
    // The history: what a check and a run record, and what follows a check.
    void wireHistory();
    void rankCheckEnded();
    void runListed(const std::string& site, const std::string& engine, SubmitOutcome outcome,
                   const std::string& detail = {});
    void runEnded(const char* ending);
    std::unique_ptr<HistoryFile> historyFile_;  // open for the session once used
    HistoryFile& historyDatabase();
    CheckRecorder checkHistory_;
    RunRecorder runHistory_;
    bool alerting_ = false;
    std::string appTitle_;
    // What start-up restored; the close writes back only these.
    bool settingsRead_ = false;
    bool lastSiteRestored_ = false;
    bool custMsgRestored_ = false;
    std::vector<std::string> settingsAtStart_;
    std::vector<std::string> settingValues();
    bool firstUseDue_ = false;
    // The stored SMTP password was not taken (the settings file is open to
    // others): the close leaves it as it is.
    bool smtpPasswordRefused_ = false;
    std::string firstTimeRead_;
    bool closeRequested_ = false;
};

}  // namespace halvex
