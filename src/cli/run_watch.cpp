#include "run_watch.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <ostream>

#include "app/main_form.h"
#include "forms/scripted_ui.h"
#include "pump/event_pump.h"

namespace halvex::cli {
namespace {

std::atomic<int> gInterrupts{0};
int gWakeFd = -1;

const char* const kNoAutoMail = "Cannot Auto-Mail - Settings not filled in";

void onInterrupt(int) {
    // The first Ctrl-C presses "Cancel"; a second one ends the process.
    if (gInterrupts.fetch_add(1) >= 1) _exit(130);
    if (gWakeFd >= 0) {
        char c = 1;
        if (write(gWakeFd, &c, 1) < 0) {
        }
    }
}

}  // namespace

int watchRun(Context& ctx, const std::function<void()>& press) {
    MainForm& m = *ctx.form;
    ScriptedUi& ui = *ctx.ui;

    // Progress: one line per engine; on a terminal, a bar that redraws. The
    // run's size is known once it runs (the press may fill its lists first).
    const bool tty = isatty(STDERR_FILENO);
    int done = 0;
    int total = 0;
    m.onEngineDone = [&](const std::string& site, const std::string& engine, const std::string& outcome) {
        if (done++ == 0) total = m.submit.ListBox4.count() * m.engines.ListBox2.count();
        if (tty) *ctx.err << "\r\033[K";
        *ctx.err << site << "  " << engine << "  " << outcome << "\n";
        if (tty && total > 0) {
            const int width = 30, filled = std::min(done, total) * width / total;
            *ctx.err << "[" << std::string(filled, '#') << std::string(width - filled, ' ') << "] " << done << "/"
                     << total << std::flush;
        }
    };

    // Ctrl-C presses "Cancel" from inside the run's wait.
    auto* pump = dynamic_cast<PollPump*>(&EventPump::instance());
    gWakeFd = pump ? pump->wakeWriteFd() : -1;
    gInterrupts = 0;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    struct sigaction oldSa {};
    sigaction(SIGINT, &sa, &oldSa);
    bool cancelPressed = false;
    Timer watch(100);
    watch.onTimer = [&] {
        if (gInterrupts > 0 && !cancelPressed) {
            cancelPressed = true;
            m.submit.cancelbtn.click();
        }
    };
    watch.setEnabled(true);

    // An automatic e-mail report that cannot go shows only on the screen's
    // label; here it is said once.
    bool toldNoAutoMail = false;
    const int labelListener = m.submit.sitestosubmitl.subscribe([&] {
        if (toldNoAutoMail || m.submit.sitestosubmitl.caption() != kNoAutoMail) return;
        toldNoAutoMail = true;
        *ctx.err << "halvex: " << kNoAutoMail << std::endl;
    });

    const std::size_t runStart = ui.messages.size();
    press();
    m.submit.sitestosubmitl.unsubscribe(labelListener);
    watch.setEnabled(false);
    sigaction(SIGINT, &oldSa, nullptr);
    m.onEngineDone = nullptr;
    if (tty && done > 0) *ctx.err << "\r\033[K" << std::flush;

    for (const auto& s : m.submit.successlist.items()) *ctx.out << "OK " << s << "\n";
    for (const auto& f : m.submit.failedlist.items()) *ctx.out << "FAILED " << f << "\n";
    ctx.out->flush();

    bool completed = false;
    for (std::size_t i = runStart; i < ui.messages.size(); ++i) completed = completed || ui.messages[i] == "Submission Complete.";
    return completed && !m.run.cancelRequested ? kExitOk : kExitFailed;
}

}  // namespace halvex::cli
