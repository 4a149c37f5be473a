#include "pump/event_pump.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace halvex {

namespace {
EventPump* gInstalled = nullptr;
}

EventPump& EventPump::instance() {
    if (!gInstalled) {
        static PollPump fallback;
        gInstalled = &fallback;
    }
    return *gInstalled;
}

void EventPump::install(EventPump* pump) { gInstalled = pump; }

void EventPump::sleepFor(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        waitFds(nullptr, 0, static_cast<int>(left));
    }
    processEvents();
}

short EventPump::waitFd(int fd, short events, int maxMs) {
    pollfd p{fd, events, 0};
    return waitFds(&p, 1, maxMs) > 0 ? p.revents : 0;
}

PollPump::PollPump() {
    if (pipe(wakePipe_) == 0) {
        for (int fd : wakePipe_) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
}

PollPump::~PollPump() {
    if (gInstalled == this) gInstalled = nullptr;
    for (int fd : wakePipe_)
        if (fd >= 0) close(fd);
}

TimerId PollPump::startTimer(int intervalMs, bool singleShot, std::function<void()> cb) {
    TimerId id = nextId_++;
    intervalMs = std::max(intervalMs, 0);
    timers_[id] = Timer{intervalMs, singleShot, Clock::now() + std::chrono::milliseconds(intervalMs), std::move(cb)};
    return id;
}

void PollPump::stopTimer(TimerId id) { timers_.erase(id); }

void PollPump::post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

int PollPump::msToNextTimer() const {
    if (!posted_.empty()) return 0;
    int best = -1;
    auto now = Clock::now();
    for (const auto& [id, t] : timers_) {
        if (t.running) continue;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
        int v = ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms + 1, 1 << 30));
        if (best < 0 || v < best) best = v;
    }
    return best;
}

void PollPump::dispatchDue() {
    // Posted calls first, in order; calls posted meanwhile wait for the next round.
    if (!posted_.empty()) {
        auto batch = std::move(posted_);
        posted_.clear();
        for (auto& fn : batch) fn();
    }
    // Collect the due timers first: a handler may start or stop timers.
    auto now = Clock::now();
    std::vector<TimerId> due;
    for (auto& [id, t] : timers_)
        if (!t.running && t.due <= now) due.push_back(id);
    for (TimerId id : due) {
        auto it = timers_.find(id);
        if (it == timers_.end() || it->second.running) continue;
        Timer& t = it->second;
        // The handler runs with a copy, as it may stop (erase) its own timer.
        auto cb = t.cb;
        if (t.singleShot) {
            timers_.erase(it);
        } else {
            t.due = now + std::chrono::milliseconds(std::max(t.intervalMs, 1));
            t.running = true;
        }
        if (cb) cb();
        auto again = timers_.find(id);
        if (again != timers_.end()) again->second.running = false;
    }
}

void PollPump::processEvents() {
    char buf[64];
    while (wakePipe_[0] >= 0 && read(wakePipe_[0], buf, sizeof buf) > 0) {
    }
    dispatchDue();
}

int PollPump::waitFds(pollfd* fds, std::size_t count, int maxMs) {
    // One round: sleep until a descriptor is ready, a timer is due or the
    // bound passes, then dispatch what is due. Callers loop, looking at
    // their own flags between rounds (a handler may have asked them to stop).
    std::vector<pollfd> all(fds, fds + count);
    all.push_back(pollfd{wakePipe_[0], POLLIN, 0});
    int timeout = msToNextTimer();
    if (maxMs >= 0) timeout = timeout < 0 ? maxMs : std::min(timeout, maxMs);
    int n = poll(all.data(), all.size(), timeout);
    if (n < 0 && errno != EINTR) return -1;
    processEvents();
    int ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].revents = n > 0 ? all[i].revents : 0;
        if (fds[i].revents) ++ready;
    }
    return ready;
}

Timer::~Timer() {
    if (id_) EventPump::instance().stopTimer(id_);
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    if (enabled_) restart();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (on) {
        restart();
    } else if (id_) {
        EventPump::instance().stopTimer(id_);
        id_ = 0;
    }
}

void Timer::restart() {
    auto& pump = EventPump::instance();
    if (id_) pump.stopTimer(id_);
    id_ = 0;
    if (interval_ <= 0) return;  // a zero interval never fires, like a window timer
    id_ = pump.startTimer(interval_, false, [this] {
        if (onTimer) onTimer();
    });
}

}  // namespace halvex
