// The submission run: every site to submit, to every selected engine, one
// request at a time, inside the "Submit!" handler. Pause, Skip, Cancel and
// the time-out timer run as nested handlers while the client waits, and talk
// to the run only through the run's flags and the client's action.
#include "app/main_form.h"
#include "engines/engine_definition.h"
#include "engines/request.h"
#include "fileio/files.h"
#include "forms/ui.h"
#include "indexnow/run_state.h"
#include "ini/ini_store.h"
#include "profiles/profile_dialogs.h"
#include "submit/error_log.h"
#include "submit/run_windows.h"
#include "util/clock.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {
// LED colours: green while a request is being sent, red after a failure, orange while paused.
constexpr std::uint32_t kGreen = 0x00ff00;
constexpr std::uint32_t kRed = 0xff0000;
constexpr std::uint32_t kOrange = 0xff8040;
// Fifty dots, the caption the run labels show when no site or engine is in progress.
const std::string kIdleDots(50, '.');
}  // namespace

// Lets queued UI events run inside the running handler. Pause, Skip, Cancel and the timer tick
// only reach the run's flags through calls like this one.
void MainForm::pumpEvents() { EventPump::instance().processEvents(); }

// Plays only when the box is ticked, the file exists and a player callback is set.
void MainForm::playIf(const CheckBox& check, const Edit& file) {
    if (check.checked() && fileExists(file.text()) && playSound) playSound(file.text());
}

// run.running is the flag the other handlers check first. Submit, the report buttons, the
// engine-list buttons and the site-list buttons are enabled only when idle; Cancel, Pause and Skip
// only while running.
void MainForm::setRunButtons(bool running) {
    run.running = running;
    submit.submitbtn.setEnabled(!running);
    for (Button* b : {&submit.cancelbtn, &submit.pausebtn, &submit.skipbtn}) b->setEnabled(running);
    submit.htmlbtn.setEnabled(!running);
    submit.textbtn.setEnabled(!running);
    submit.emailbtn.setEnabled(!running);
    for (Button* b : {&engines.Button1, &engines.Button2, &engines.BitBtn5, &engines.Button3}) b->setEnabled(!running);
    // The sites to submit are read by index during a run: they must not change.
    for (Button* b : {&submit.addbtn, &submit.removebtn, &submit.loadlistbtn}) b->setEnabled(!running);
}

// Moves one engine from remaining to done. For example, with 5 engines bar 1 goes from 0 to 1, bar
// 2 from 5 to 4, and the two counters copy the bars.
void MainForm::moveGauges() {
    submit.ProgressBar1.setProgress(submit.ProgressBar1.progress() + 1);
    submit.ProgressBar2.setProgress(submit.ProgressBar2.progress() - 1);
    submit.ledn6.setValue(submit.ProgressBar1.progress());
    submit.ledn7.setValue(submit.ProgressBar2.progress());
}

// ListBox3 holds the engines still to submit for the current site, with the current engine first;
// this drops it and shows how many remain.
void MainForm::removeFirstToSubmit() {
    submit.ListBox3.deleteItem(0);
    submit.ledn1.setValue(submit.ListBox3.count());
}

// The whole run happens inside this click. The run.running check keeps a pumped second click from
// starting a nested run.
void MainForm::submitbtnClick() {
    if (run.running) return;
    int timeoutMs;
    try {
        // The box holds seconds, and appending "000" makes milliseconds as text, so "30" becomes
        // 30000. A text that is not a number raises AppError, and the run does not start.
        timeoutMs = strToInt(options.timeoutcb.text() + "000");
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return;
    }
    Timer1.setInterval(timeoutMs);
    if (submit.ListBox4.count() == 0) {
        ui().showMessage(
            "You don't have any websites listed in the Sites To Submit Box.  Select a saved site to submit and try "
            "again.");
        return;
    }
    if (run.autoBatchOpen) {
        if (closeAutoBatch) closeAutoBatch();
        run.autoBatchOpen = false;
    }
    ui().showMessage("Make sure you have an internet connection established and then hit OK");
    // The flags are reset before setRunButtons enables the buttons whose handlers set them.
    run.cancelRequested = false;
    run.skipRequested = false;
    run.timedOut = false;
    run.categoryNumber = 0;
    run.profileName.clear();
    run.startText = longTimeText();
    setRunButtons(true);
    runHistory_.started(historyDatabase());
    submit.statusl.setCaption("");
    submit.beingsubmittedl.setCaption("");
    submit.currentenginel.setCaption("");
    submit.successlist.clear();
    submit.failedlist.clear();

    // The count is fixed at the start, but the live count is checked too, so the index stays
    // inside the list if it ever shrinks.
    const int sites = submit.ListBox4.count();
    for (int i = 0; i < sites && i < submit.ListBox4.count(); ++i) {
        RunEnd end;
        try {
            end = submitSite(i);
        } catch (const std::exception& e) {
            // An error the run does not handle itself: shown, and the run ends.
            Timer1.setEnabled(false);
            ui().showMessage(e.what());
            end = RunEnd::Early;
        }
        // Cancel resets the displays through cancelEnding; Early only gives the buttons back.
        if (end == RunEnd::Cancel) {
            cancelEnding();
            runEnded("cancelled");
            return;
        }
        if (end == RunEnd::Early) {
            // Only the buttons go back: the displays stay as the run left them.
            setRunButtons(false);
            runEnded("ended early");
            return;
        }
    }

    // The normal ending.
    submit.sitestosubmitl.setColor(0x000000);
    submit.sitestosubmitl.setCaption("Sites to submit:");
    // "Complete" blinks on when the last engine failed, was skipped or timed out.
    submit.statusl.setCaption("Complete");
    submit.beingsubmittedl.setCaption(kIdleDots);
    submit.currentenginel.setCaption(kIdleDots);
    playIf(options.completewavchk, options.completewav);
    pumpEvents();
    submit.Led.setLit(false);
    ui().showMessage("Submission Complete.");
    run.completeText = longTimeText();
    setRunButtons(false);
    // A cancel that arrives after the last site's own cancel check still ends the run as
    // cancelled.
    if (run.cancelRequested) cancelEnding();
    runEnded(run.cancelRequested ? "cancelled" : "complete");
}

// Submits ListBox4's entry at index to each engine in ListBox2, in order. The first engine result
// other than Next ends the site and is passed up. The gauges are sized from ListBox3, so it must
// already hold the engines to submit.
MainForm::RunEnd MainForm::submitSite(int index) {
    submit.successlist.clear();
    submit.failedlist.clear();
    const int n = submit.ListBox3.count();
    for (Gauge* g : {&submit.ProgressBar1, &submit.ProgressBar2}) g->setMaxValue(n);
    submit.ProgressBar1.setProgress(0);
    submit.ProgressBar2.setProgress(n);
    submit.ledn6.setValue(0);
    submit.ledn7.setValue(n);
    run.skipRequested = false;
    indexNowSiteStarts();
    // Held by value, so the address stays valid whatever happens to the list box's items later.
    const std::string address = submit.ListBox4.items()[index];
    submit.beingsubmittedl.setCaption(address);

    // The site's profile, by its address.
    if (fileExists(path("sites\\hvxurlsrev.hvx"))) {
        IniStoreEx rev(path("sites\\hvxurlsrev.hvx"));
        run.profileName = rev.ReadString(cutText(address), "profile", "");
    }
    if (!run.profileName.empty()) {
        // A profile that cannot be loaded ends the run: its error reaches
        // the run, and no engine gets the data the fields held before.
        SiteLoadDialog load(*this, DialogErrors::Raised);
        load.namebox.setText(run.profileName);
        load.okbtn.click();
        recomputeUrl();
    }

    // A copy of the selected engines, so the loop does not depend on the list box while handlers
    // run.
    const std::vector<std::string> engineNames = engines.ListBox2.items();
    for (const std::string& name : engineNames) {
        RunEnd end = submitEngine(name);
        if (end != RunEnd::Next) return end;
    }

    playIf(options.sitewavchk, options.sitewav);
    pumpEvents();
    submit.ProgressBar1.setProgress(0);
    submit.ProgressBar2.setProgress(0);
    // ledn1 keeps the count the run left (a tab change shows the selection's).
    submit.ListBox3.setItems(engines.ListBox2.items());
    submit.ledn7.setValue(0);
    submit.Led.setLit(false);
    // A cancel skips the reports and the profile stamp.
    if (run.cancelRequested) return RunEnd::Cancel;

    // The automatic reports, each when ticked.
    if (options.htmlcheck.checked()) {
        run.completeText = longTimeText();
        run.autoReport = true;
        autoSaveHtm();
    }
    if (options.textcheck.checked()) {
        run.completeText = longTimeText();
        run.autoReport = true;
        autoSaveText();
    }
    if (options.emailcheck.checked()) {
        run.completeText = longTimeText();
        run.autoReport = true;
        sendmail();
    }

    // Only a site with a profile name gets the last-run stamp, using today's short date.
    if (!run.profileName.empty()) {
        ProfileStore(BaseDir()).stampLastRun(run.profileName, "Last Submission: " + shortDateText());
    }
    return RunEnd::Next;
}

// Sends the current site to one engine and records the outcome. It returns Next to go on, Cancel
// after a user cancel, and Early for a missing definition or a site with no address.
MainForm::RunEnd MainForm::submitEngine(const std::string& name) {
    run.skipRequested = false;
    run.currentEngine = name;
    submit.currentenginel.setCaption(name);

    // The definition is read once. An engine whose definition says
    // PROTOCOL=IndexNow is no form: it is sent the site's addresses as
    // IndexNow asks.
    std::optional<EngineDefinition> def;
    try {
        // A missing definition file ends the whole run, not just this engine.
        def.emplace(readEngineDefinition(BaseDir(), name));
    } catch (const DefinitionMissing& e) {
        ui().showMessage(e.what());
        return RunEnd::Early;
    }
    // For an IndexNow engine the form builder is bypassed: only the description, the address
    // check, POST, the endpoint and the home URL are filled in.
    const std::optional<IndexNowEngine> indexNow = indexNowEngine(name, *def);
    EngineRequest req;
    if (indexNow) {
        const std::string desc = joinedDescription();
        req.descText = desc.empty() ? "No Description Entered" : desc;
        req.noAddress = site.url.text().empty();
        req.method = "POST";
        req.target = indexNow->endpoint;
        req.homeUrl = indexNow->homeUrl;
    } else {
        req = buildEngineRequest(BaseDir(), site, name, *def, run.categoryNumber);
    }
    run.descText = req.descText;
    // Without a site address nothing can be sent, so the run stops.
    if (req.noAddress) return RunEnd::Early;
    if (run.cancelRequested) return RunEnd::Cancel;

    // From here on this local shadows the member site used above; the lambdas and listings use the
    // label's caption.
    const std::string site = submit.beingsubmittedl.caption();
    // Shared by every failure path: it counts the failure, moves the gauges and notifies
    // onEngineDone. When timedOutOrSkipped is true, the caption already set by skipped is kept
    // instead of "Site Failed".
    auto failure = [&](const std::string& entry, bool timedOutOrSkipped) {
        if (!timedOutOrSkipped) {
            pumpEvents();
            submit.statusl.setBlinking(true);
            submit.statusl.setCaption("Site Failed");
        }
        submit.Led.setColor(kRed);
        submit.failedlist.addItem(entry);
        submit.ledn3.setValue(submit.failedlist.count());
        submit.ledn5.setValue(submit.failedlist.count());
        moveGauges();
        submit.currentenginel.setCaption(name);
        pumpEvents();
        if (onEngineDone) onEngineDone(site, name, "FAILED " + entry);
        playIf(options.failwavchk, options.failwav);
    };
    auto success = [&] {
        submit.statusl.setBlinking(false);
        submit.statusl.setCaption("Posted Site");
        submit.successlist.addItem(name);
        submit.ledn2.setValue(submit.successlist.count());
        submit.ledn4.setValue(submit.successlist.count());
        moveGauges();
        pumpEvents();
        runListed(site, name, SubmitOutcome::Submitted);
        if (onEngineDone) onEngineDone(site, name, "OK");
        playIf(options.subwavchk, options.subwav);
    };
    // A time-out or a skip: logged, then listed unless the run is cancelled.
    // removeFirst: the engine still stands first in ListBox3 (the request
    // ended without an error); a cancelled engine stays there.
    auto skipped = [&](bool removeFirst) -> bool {
        // Returns false on a cancel: the engine is listed as Cancelled, not counted as failed, and
        // the caller returns Cancel.
        if (run.timedOut) ErrorLog::appendTimedOut(name);
        else ErrorLog::appendSkipped(name);
        pumpEvents();
        submit.statusl.setBlinking(true);
        submit.statusl.setCaption(run.timedOut ? "Site Timed Out" : "Site Skipped");
        if (run.cancelRequested) {
            runListed(site, name, SubmitOutcome::Cancelled);
            return false;
        }
        runListed(site, name, run.timedOut ? SubmitOutcome::TimedOut : SubmitOutcome::Skipped);
        if (removeFirst) removeFirstToSubmit();
        failure((run.timedOut ? "Timed Out: " : "Skipped: ") + name, true);
        return true;
    };

    // A Stopped outcome is treated as a skip. skipRequested is set so that skipped() logs it as
    // skipped, or as timed out if the timer fired.
    if (indexNow) {
        const IndexNowRunOutcome outcome = submitIndexNow(*indexNow);
        switch (outcome.kind) {
        case IndexNowRunOutcome::Kind::Accepted:
            removeFirstToSubmit();
            success();
            break;
        case IndexNowRunOutcome::Kind::Failed:
            removeFirstToSubmit();
            ErrorLog::appendFailure(outcome.logText, name, req.homeUrl, req.method, req.target);
            failure(outcome.failedEntry, false);
            break;
        case IndexNowRunOutcome::Kind::Stopped:
            run.skipRequested = true;
            if (!skipped(true)) return RunEnd::Cancel;
            break;
        }
        if (run.cancelRequested) return RunEnd::Cancel;
        return RunEnd::Next;
    }

    // sendRequest returns normally even after a time-out, with skipRequested set, so the engine is
    // dequeued before it is reported either way.
    try {
        sendRequest(req);
        if (!run.skipRequested) {
            removeFirstToSubmit();
            success();
        } else if (!skipped(true)) {
            return RunEnd::Cancel;
        }
    } catch (const HttpError& e) {
        // The request raised, so the engine is dequeued here, which is why skipped(false) must not
        // dequeue it again.
        Timer1.setEnabled(false);
        removeFirstToSubmit();
        const std::string message = e.what();
        if (run.timedOut || run.skipRequested) {
            if (!skipped(false)) return RunEnd::Cancel;
        } else if (message == "151: 302 Found" || message == "151: 302 Moved Temporarily" ||
                   message == "151: 302 Document Found") {
            pumpEvents();
            success();
        } else {
            ErrorLog::appendFailure(message, name, req.homeUrl, req.method, req.target);
            runListed(site, name, SubmitOutcome::Failed, message);
            failure(name, false);
        }
    }
    // Picks up a cancel set by handlers pumped during any of the steps above.
    if (run.cancelRequested) return RunEnd::Cancel;
    return RunEnd::Next;
}

// Sets up HTTP1 and then waits in setAction while Timer1 runs. Whether the call returns or throws,
// a timer tick is turned into skipRequested for submitEngine.
void MainForm::sendRequest(const EngineRequest& req) {
    submit.Led.setColor(kGreen);
    submit.Led.setLit(true);
    if (!HTTP1.WinsockLoaded()) HTTP1.setWinsockLoaded(true);
    HTTP1.setURL(req.target);
    HTTP1.setContentType("application/x-www-form-urlencoded");
    // Only a POST carries the body.
    if (req.method == "POST") HTTP1.setPostData(req.body);
    submit.currentenginel.setCaption(run.currentEngine);
    submit.statusl.setCaption("Attempting to Post Site");
    submit.statusl.setBlinking(true);
    pumpEvents();
    // Cleared before the timer is armed, so an earlier tick cannot count against this request.
    run.timedOut = false;
    Timer1.setEnabled(true);
    // Only the exact method texts send anything.
    try {
        if (req.method == "POST") HTTP1.setAction(httpPost);
        else if (req.method == "GET") HTTP1.setAction(httpGet);
    } catch (...) {
        Timer1.setEnabled(false);
        if (run.timedOut) run.skipRequested = true;
        throw;
    }
    Timer1.setEnabled(false);
    pumpEvents();
    if (run.timedOut) run.skipRequested = true;
}

// Fires at most once per request: it disables itself, flags the time-out and sets HTTP1 idle, the
// same action Skip and Cancel use.
void MainForm::Timer1Timer() {
    Timer1.setEnabled(false);
    run.timedOut = true;
    HTTP1.setAction(httpIdle);
}

// This handler runs nested inside the run's waiting or pumping, so the run cannot go on until the
// modal pause window closes and this returns.
void MainForm::pausebtnClick() {
    if (!run.running) return;
    submit.Led.setColor(kOrange);
    submit.Led.setBlinkInterval(1000);
    submit.statusl.setCaption("Paused");
    PauseForm pause(ui());
    ui().showModal(pause);
    submit.statusl.setCaption("Attempting to Post Site");
    submit.Led.setColor(kGreen);
    submit.Led.setBlinkInterval(1000);
}

// skipRequested is what submitEngine reads to list the engine as skipped rather than submitted.
void MainForm::skipbtnClick() {
    if (!run.running) return;
    HTTP1.setAction(httpIdle);
    run.skipRequested = true;
    HTTP1.setAction(httpIdle);
    pumpEvents();
}

// Cancel also sets skipRequested, so the current request ends through skipped(), which then sees
// cancelRequested; the displays reset at once.
void MainForm::cancelbtnClick() {
    if (!run.running) return;
    HTTP1.setAction(httpIdle);
    run.cancelRequested = true;
    run.skipRequested = true;
    showCancelled();
    pumpEvents();
    ui().showMessage("Current submission run is being cancelled.  This may take a moment.");
}

// Sets the same flags as Cancel, without the messages or display changes.
void MainForm::stopRunForClose() {
    if (!run.running) return;
    run.cancelRequested = true;
    run.skipRequested = true;
    HTTP1.setAction(httpIdle);
}

// Stops the timer, resets the displays and gives the buttons back.
void MainForm::cancelEnding() {
    Timer1.setEnabled(false);
    showCancelled();
    setRunButtons(false);
}

// Clears the LED, the labels and the gauges to their idle look, with "Cancelled" as the status.
void MainForm::showCancelled() {
    submit.Led.setLit(false);
    submit.Led.setBlinkInterval(0);
    submit.statusl.setBlinking(false);
    submit.beingsubmittedl.setCaption(kIdleDots);
    submit.currentenginel.setCaption(kIdleDots);
    submit.statusl.setCaption("Cancelled");
    pumpEvents();
    submit.ProgressBar1.setProgress(0);
    submit.ProgressBar2.setProgress(0);
    submit.ledn7.setValue(0);
}

// Opens the viewer at most once: while the raw pointer is set, further calls return. Ownership
// passes to ui() as a modeless window, and each HTTP1 callback checks the pointer before use.
void MainForm::switchResponseViewerOn() {
    if (responseViewer_) {
        return;
    }
    auto viewer = std::make_unique<ResponseViewerForm>(ui());
    responseViewer_ = viewer.get();
    responseViewerOn = true;
    HTTP1.OnStartTransfer = [this] {
        if (responseViewer_) responseViewer_->setCaption(submit.currentenginel.caption());
    };
    HTTP1.OnTransfer = [this](std::int64_t, std::string_view piece) {
        if (responseViewer_) responseViewer_->addPiece(piece);
    };
    HTTP1.OnEndTransfer = [this] {
        if (!responseViewer_) return;
        const std::string file = path("temp.htm");
        try {
            // The page keeps its own line breaks: a <pre> block or a script
            // comment means what it meant.
            writeFileAtomic(file, responseViewer_->text());
            // "file://" and the absolute path: three slashes in all.
            responseViewer_->WebBrowser1.navigate("file://" + file);
        } catch (const AppError&) {
            // The viewer is a looking glass: a page it cannot save is simply not shown.
        }
        // Cleared whether or not the save worked, so the next transfer starts empty.
        responseViewer_->clearText();
    };
    ui().showModeless(std::move(viewer));
}

}  // namespace halvex
