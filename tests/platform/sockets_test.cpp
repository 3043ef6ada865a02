/*
 * Drives the platform layer's sockets over loopback, so that each test is its own peer. The UDP
 * tests share one helper that binds a socket and reports its address, and then send datagrams back
 * to that same socket. Reads and accepts don't block, so the tests poll in bounded loops or sleep
 * in the wait call, which ends on data, a wake-up or a timeout. The clock, interface list and
 * network shim are process-wide settings, so a test that changes one puts it back before it ends.
 */
#include "platform/clock.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Binding to port 0 lets the system pick a free port, which is why the address has to be read back
// into local. The caller closes the socket.
int boundudp(PlatAddr* local) {
    const int s = PLAT_udpsocket();
    EXPECT_GE(s, 0);
    EXPECT_TRUE(PLAT_bind(s, PlatAddr{PLAT_LOOPBACK, 0}));
    EXPECT_TRUE(PLAT_localaddr(s, local));
    return s;
}

TEST(PlatSockets, WaitEndsOnDataOnAWakeUpOrAtItsTimeout) {
    PlatAddr addr;
    const int s = boundudp(&addr);
    PlatWake* wake = PLAT_createwake();
    // Starts true so that the false below proves the wait writes the flag even when nothing is
    // ready.
    bool readable = true;
    EXPECT_EQ(PLAT_waitsockets(&s, 1, wake, 20, &readable), 0);
    EXPECT_FALSE(readable);
    // A wake-up from another thread ends a long wait, which then answers no socket.
    const auto start = Clock::now();
    std::thread waker([wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PLAT_wake(wake);
    });
    // A wake-up and an expired timeout both return 0, so only the elapsed time, under 20 s against
    // a 30 s timeout, tells them apart.
    EXPECT_EQ(PLAT_waitsockets(&s, 1, wake, 30000, &readable), 0);
    waker.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    // The wake-up was consumed: the next wait runs to its timeout.
    EXPECT_EQ(PLAT_waitsockets(&s, 1, wake, 10, nullptr), 0);
    const char hello[] = "hello";
    ASSERT_EQ(PLAT_sendto(s, hello, 5, addr, PLAT_SHIM_NONE), 5);
    EXPECT_EQ(PLAT_waitsockets(&s, 1, wake, 30000, &readable), 1);
    EXPECT_TRUE(readable);
    char buf[3];
    PlatAddr from;
    EXPECT_EQ(PLAT_recvfrom(s, buf, sizeof buf, &from), 3) << "a long datagram is cut to the buffer";
    EXPECT_EQ(from, addr);
    // The cut datagram is gone as a whole: its last two bytes, "lo", are not kept for a second
    // read, and an empty socket answers -1 at once.
    EXPECT_EQ(PLAT_recvfrom(s, buf, sizeof buf, &from), -1);
    PLAT_deletewake(wake);
    PLAT_closesocket(s);
}

TEST(PlatSockets, WaitTimeoutFollowsAMovedVirtualClock) {
    // The clock starts at 1000 ms, so the 50000 ms wait is due at 51000. The mover takes the clock
    // to 61000 after about 30 ms of real time.
    PLAT_usevirtualclock(1000, 1);
    PlatAddr addr;
    const int s = boundudp(&addr);
    const auto start = Clock::now();
    std::thread mover([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PLAT_advanceclock(60000);
    });
    EXPECT_EQ(PLAT_waitsockets(&s, 1, nullptr, 50000, nullptr), 0);
    mover.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << "ended by the virtual clock, not by real time";
    PLAT_closesocket(s);
    PLAT_userealclock();
}

TEST(PlatSockets, WritingToAClosedPeerFailsWithoutEndingTheProcess) {
    const int listener = PLAT_tcpsocket();
    ASSERT_TRUE(PLAT_bind(listener, PlatAddr{PLAT_LOOPBACK, 0}));
    ASSERT_TRUE(PLAT_listen(listener));
    PlatAddr addr;
    ASSERT_TRUE(PLAT_localaddr(listener, &addr));
    const int client = PLAT_tcpsocket();
    ASSERT_TRUE(PLAT_connect(client, addr));
    int server = -1;
    // The accept answers a negative value until the connection is queued, so this retries for
    // about two seconds.
    for (int i = 0; i < 2000 && server < 0; i++) {
        server = PLAT_accept(listener, nullptr);
        if (server < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(server, 0);
    EXPECT_TRUE(PLAT_setnodelay(server));
    PLAT_closesocket(server);
    char block[4096] = {};
    int result = 0;
    // The first sends can still succeed, because the peer's reset arrives only after data has
    // reached the closed socket. By default a later write would raise SIGPIPE and kill the
    // process, so getting past this loop is part of the test.
    for (int i = 0; i < 2000 && result >= 0; i++) {
        result = PLAT_send(client, block, sizeof block, PLAT_SHIM_NONE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(result, -1);
    char b[8];
    EXPECT_TRUE(PLAT_recv(client, b, sizeof b) == 0 || PLAT_recv(client, b, sizeof b) == -2);
    PLAT_closesocket(client);
    PLAT_closesocket(listener);
}

TEST(PlatSockets, IpxAddressesComeFromTheFirstInterfaceThatIsNotLoopback) {
    struct Case {
        const char* what;
        std::vector<PlatIface> ifaces;
        bool found;
        uint8_t network[4];
        uint8_t node[6];
    };
    // The network number is the address under its mask, and the node is two zero bytes followed by
    // the address. For example, 0xC0000202 under 0xFFFFFF00 gives network c0 00 02 00 and node 00
    // 00 c0 00 02 02. Loopback is used when it is the sole interface.
    const Case cases[] = {
        {"loopback only", {{PLAT_LOOPBACK, 0xFF000000u, true}}, true, {0x7f, 0, 0, 0}, {0, 0, 0x7f, 0, 0, 1}},
        {"a network beside loopback",
         {{PLAT_LOOPBACK, 0xFF000000u, true}, {0xC0000202u, 0xFFFFFF00u, false}, {0x0A000001u, 0xFF000000u, false}},
         true, {0xc0, 0, 2, 0}, {0, 0, 0xc0, 0, 2, 2}},
        {"no interface", {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PLAT_stubinterfaces(c.ifaces.data(), static_cast<int>(c.ifaces.size()));
        uint8_t network[4] = {}, node[6] = {};
        ASSERT_EQ(PLAT_ipxlocal(network, node, nullptr), c.found);
        if (!c.found) continue;
        EXPECT_EQ(std::memcmp(network, c.network, 4), 0);
        EXPECT_EQ(std::memcmp(node, c.node, 6), 0);
        EXPECT_EQ(PLAT_ipxnodeip(node), c.ifaces[c.ifaces.size() > 1 ? 1 : 0].ip);
    }
    // The empty case passes a count of 0, perhaps with a null pointer too, so the -1 is what sets
    // this call apart.
    PLAT_stubinterfaces(nullptr, -1);
}

TEST(PlatSockets, LookupsAnswerOrAreDroppedWhenCancelled) {
    PlatWake* wake = PLAT_createwake();
    PlatLookup* lookup = PLAT_startlookup("localhost", wake);
    ASSERT_NE(lookup, nullptr);
    uint32_t addrs[4];
    int n = -1;
    // A negative result means the lookup is still running. The wait has no sockets and sleeps on
    // the wake-up alone, for at most 500 rounds of 20 ms.
    for (int i = 0; i < 500 && n < 0; i++) {
        PLAT_waitsockets(nullptr, 0, wake, 20, nullptr);
        n = PLAT_lookupresult(lookup, addrs, 4);
    }
    ASSERT_GE(n, 1);
    EXPECT_EQ(addrs[0], PLAT_LOOPBACK);
    PLAT_endlookup(lookup);
    // Cancelled while it runs: its thread frees it and touches neither the wake-up nor the caller.
    for (int i = 0; i < 20; i++) PLAT_endlookup(PLAT_startlookup("localhost", wake));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PLAT_deletewake(wake);
}

TEST(PlatSockets, ShimDropsAndHoldsOnlyTheKindsItIsGiven) {
    PlatAddr addr;
    const int s = boundudp(&addr);
    // Sends, waits, then drains the socket until a read fails, so datagrams still held back at
    // that moment are left for the next call to count.
    auto count = [&](int kind, int sends, int waitms) {
        for (int i = 0; i < sends; i++) PLAT_sendto(s, "x", 1, addr, kind);
        std::this_thread::sleep_for(std::chrono::milliseconds(waitms));
        int got = 0;
        char b[4];
        while (PLAT_recvfrom(s, b, sizeof b, nullptr) >= 0) got++;
        return got;
    };
    setenv("TOLVAR_NETSHIM", "loss=100,seed=1,kinds=udp", 1);
    PLAT_shimconfigure();
    EXPECT_TRUE(PLAT_shimactive(PLAT_SHIM_UDP));
    EXPECT_FALSE(PLAT_shimactive(PLAT_SHIM_IPX));
    EXPECT_EQ(count(PLAT_SHIM_UDP, 20, 20), 0);
    EXPECT_EQ(count(PLAT_SHIM_IPX, 20, 20), 20);
    EXPECT_EQ(count(PLAT_SHIM_NONE, 20, 20), 20);
    // The comma also separates kinds, so "ipx" here extends the list. A changed variable is
    // followed by PLAT_shimconfigure to take effect.
    setenv("TOLVAR_NETSHIM", "delay=40-60,kinds=udp,ipx", 1);
    PLAT_shimconfigure();
    // Draining with no wait comes before the shortest delay of 40 ms. The next call sends nothing
    // and collects these same ten.
    EXPECT_EQ(count(PLAT_SHIM_IPX, 10, 0), 0) << "held";
    EXPECT_EQ(count(PLAT_SHIM_IPX, 0, 2000), 10) << "then sent";
    unsetenv("TOLVAR_NETSHIM");
    PLAT_shimconfigure();
    EXPECT_FALSE(PLAT_shimactive(PLAT_SHIM_UDP));
    PLAT_closesocket(s);
}

}  // namespace
