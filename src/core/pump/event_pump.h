// The program's one-thread event model.
//
// Everything runs on one thread. A long action (a submission run, a download)
// runs inside the handler that started it; while it waits for a socket it
// calls the pump, which dispatches due timers and posted calls, so that
// buttons like Pause and Cancel and the time-out timer run as nested handlers.
//
// The gui installs a pump over the Qt event loop; the cli and the tests use
// PollPump, built on poll().
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace halvex {

using TimerId = int;

class EventPump {
public:
    virtual ~EventPump() = default;

    // Dispatches whatever is due now (timers, posted calls, window input) and
    // returns without blocking.
    virtual void processEvents() = 0;

    // One round of waiting: sleeps until one of the descriptors is ready, a
    // timer or other event is due, or maxMs milliseconds pass (maxMs < 0: no
    // bound but the events); then dispatches what is due. Fills revents and
    // returns the number of ready descriptors, 0 when none is. Callers loop
    // and look at their own flags between rounds, since a handler that ran
    // inside the round may have asked them to stop.
    virtual int waitFds(pollfd* fds, std::size_t count, int maxMs) = 0;

    // Starts a timer that calls cb every intervalMs (once when singleShot).
    virtual TimerId startTimer(int intervalMs, bool singleShot, std::function<void()> cb) = 0;
    virtual void stopTimer(TimerId id) = 0;

    // Calls fn from the pump soon, outside the current handler.
    virtual void post(std::function<void()> fn) = 0;

    // Dispatches events for about ms milliseconds.
    void sleepFor(int ms);

    // Waits for one descriptor; returns its revents (0 when the bound passed).
    short waitFd(int fd, short events, int maxMs);

    // The pump of this thread. Until one is installed, a PollPump is used.
    static EventPump& instance();
    static void install(EventPump* pump);
};

// A pump over poll() with its own timer list.
class PollPump : public EventPump {
public:
    PollPump();
    ~PollPump() override;

    void processEvents() override;
    int waitFds(pollfd* fds, std::size_t count, int maxMs) override;
    TimerId startTimer(int intervalMs, bool singleShot, std::function<void()> cb) override;
    void stopTimer(TimerId id) override;
    void post(std::function<void()> fn) override;

    // A descriptor that, when readable, makes a wait return to dispatch
    // (used by signal handlers: write one byte to wakeWriteFd()).
    int wakeWriteFd() const { return wakePipe_[1]; }

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int intervalMs;
        bool singleShot;
        Clock::time_point due;
        std::function<void()> cb;
        bool running = false;
    };
    int msToNextTimer() const;
    void dispatchDue();

    std::map<TimerId, Timer> timers_;
    std::vector<std::function<void()>> posted_;
    TimerId nextId_ = 1;
    int wakePipe_[2] = {-1, -1};
};

// A timer control in the manner of the window's timers: an interval, an
// enabled switch and a handler. Enabling (re)starts it from now.
class Timer {
public:
    Timer() = default;
    explicit Timer(int intervalMs) : interval_(intervalMs) {}
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    std::function<void()> onTimer;

private:
    void restart();
    int interval_ = 1000;
    bool enabled_ = false;
    TimerId id_ = 0;
};

}  // namespace halvex
