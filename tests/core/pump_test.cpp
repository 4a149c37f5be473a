/*
 * Checks PollPump as the installed EventPump. A repeating timer fires inside waitFds rounds until
 * its own callback disables it. A wait returns early once a posted call has run or a pipe end
 * becomes readable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "pump/event_pump.h"

using namespace halvex;

TEST(EventPump, TimersFireInsideAWaitAndCanStopThemselves) {
    PollPump pump;
    EventPump::install(&pump);
    int ticks = 0;
    Timer t(5);
    t.onTimer = [&] {
        if (++ticks == 3) t.setEnabled(false);
    };
    t.setEnabled(true);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (t.enabled() && std::chrono::steady_clock::now() < end) pump.waitFds(nullptr, 0, 100);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(t.enabled());
    EventPump::install(nullptr);
}

TEST(EventPump, WaitReturnsWhenADescriptorIsReadyOrAPostedCallRan) {
    PollPump pump;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    bool ran = false;
    pump.post([&] { ran = true; });
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(pump.waitFds(&p, 1, 1000), 0);  // the posted call makes the round short
    EXPECT_TRUE(ran);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(pump.waitFd(fds[0], POLLIN, 1000) & POLLIN, POLLIN);
    close(fds[0]);
    close(fds[1]);
}
