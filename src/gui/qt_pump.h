// The program's event pump over the Qt event loop.
//
// A long action that waits for a socket calls waitFds from inside a button
// handler; each round blocks in a local Qt event loop until a descriptor is
// ready, a Qt event (input, paint, timer) arrives or the bound passes, so the
// windows keep repainting and Pause or Cancel can be pressed meanwhile.
#pragma once

#include <QObject>
#include <map>

#include "pump/event_pump.h"

class QTimer;

namespace halvex {

class QtPump : public QObject, public EventPump {
    Q_OBJECT
public:
    explicit QtPump(QObject* parent = nullptr);
    ~QtPump() override;

    void processEvents() override;
    int waitFds(pollfd* fds, std::size_t count, int maxMs) override;
    TimerId startTimer(int intervalMs, bool singleShot, std::function<void()> cb) override;
    void stopTimer(TimerId id) override;
    void post(std::function<void()> fn) override;

private:
    struct Entry {
        QTimer* timer = nullptr;
        std::function<void()> cb;
        bool running = false;
    };
    void fire(TimerId id);

    std::map<TimerId, Entry> timers_;
    TimerId nextId_ = 1;
};

}  // namespace halvex
