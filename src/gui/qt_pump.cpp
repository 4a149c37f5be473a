#include "qt_pump.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

namespace halvex {

namespace {

// Fills revents without waiting; returns how many descriptors are ready.
int pollNow(pollfd* fds, std::size_t count) {
    if (count == 0) return 0;
    int n = ::poll(fds, count, 0);
    if (n <= 0) {
        for (std::size_t i = 0; i < count; ++i) fds[i].revents = 0;
        return n < 0 ? 0 : n;
    }
    return n;
}

}  // namespace

QtPump::QtPump(QObject* parent) : QObject(parent) {}

QtPump::~QtPump() {
    for (auto& [id, e] : timers_) delete e.timer;
    if (&EventPump::instance() == this) EventPump::install(nullptr);
}

void QtPump::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int QtPump::waitFds(pollfd* fds, std::size_t count, int maxMs) {
    // Something may be ready already: then there is nothing to wait for.
    if (pollNow(fds, count) > 0) {
        processEvents();
        return pollNow(fds, count);
    }

    QEventLoop loop;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    auto watch = [&](int fd, QSocketNotifier::Type type) {
        auto n = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(n.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        notifiers.push_back(std::move(n));
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i].fd < 0) continue;
        if (fds[i].events & (POLLIN | POLLPRI)) watch(fds[i].fd, QSocketNotifier::Read);
        if (fds[i].events & POLLOUT) watch(fds[i].fd, QSocketNotifier::Write);
    }
    QTimer bound;
    bound.setSingleShot(true);
    if (maxMs >= 0) {
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(maxMs);
    }
    // One round: block until something arrives, dispatch it, return. A
    // handler run in this round may have changed the caller's flags, so the
    // caller looks at them before waiting again.
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    notifiers.clear();
    return pollNow(fds, count);
}

TimerId QtPump::startTimer(int intervalMs, bool singleShot, std::function<void()> cb) {
    TimerId id = nextId_++;
    auto* t = new QTimer(this);
    t->setSingleShot(singleShot);
    t->setInterval(std::max(intervalMs, 0));
    connect(t, &QTimer::timeout, this, [this, id] { fire(id); });
    timers_[id] = Entry{t, std::move(cb)};
    t->start();
    return id;
}

void QtPump::fire(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.running) return;  // no re-entry while its handler waits
    auto cb = it->second.cb;  // the handler may stop (erase) its own timer
    if (it->second.timer->isSingleShot()) {
        it->second.timer->deleteLater();
        timers_.erase(it);
    } else {
        it->second.running = true;
    }
    if (cb) cb();
    auto again = timers_.find(id);
    if (again != timers_.end()) again->second.running = false;
}

void QtPump::stopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second.timer->stop();
    it->second.timer->deleteLater();
    timers_.erase(it);
}

void QtPump::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

}  // namespace halvex
