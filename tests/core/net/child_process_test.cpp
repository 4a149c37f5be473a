// The servers the tests start: a port that answers counts only when the
// server itself listens on it, so a server that lost its port to another
// process (tests run in parallel) is never taken for started.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/net_test_support.h"

using namespace halvex::test;

TEST(ChildProcess, CountsOnlyItsOwnListener) {
    // This process holds a port; a child that never listens is not taken
    // for the server on it.
    int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // Never accepted: the queue holds every connection the waits make.
    ASSERT_EQ(::listen(held, SOMAXCONN), 0);
    socklen_t len = sizeof sa;
    ::getsockname(held, reinterpret_cast<sockaddr*>(&sa), &len);
    const std::uint16_t taken = ntohs(sa.sin_port);
    TempDir dir;
    ChildProcess other;
    EXPECT_FALSE(other.start({"/bin/sleep", "1"}, dir.file("sleep.log"), taken));

    // A server on fresh ports, tried first on the port that is taken.
    int tries = 0;
    ChildProcess web;
    std::uint16_t port = 0;
    EXPECT_TRUE(web.startOnFreePorts(
        [&] {
            port = ++tries == 1 ? taken : freePort();
            return ChildProcess::Launch{
                {"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"}, port};
        },
        dir.file("web.log")))
        << web.error();
    EXPECT_EQ(tries, 2);
    EXPECT_NE(port, taken);
    ::close(held);
}
