/*
 * Runs the TCP transport over real loopback sockets: linking, bulk traffic both ways, delayed
 * writes, a closing peer, a joiner that starts before its host, and ports already in use. The last
 * test needs no socket and feeds a byte stream straight into the framing. A service thread moves
 * the link states, so the tests wait for a state instead of expecting it at once. They share port
 * 1791, so each has to let go of its transports before the next one listens.
 */
#include "net/sockettransport.h"
#include "nettestutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace nettest;

namespace {

TEST(TcpTransport, LinksOnTheGamePortAndCarriesTenThousandPacketsEachWay) {
    Pair pair;
    makepair(pair, TCP_create, ":1791", "127.0.0.1:1791");
    EXPECT_STREQ(pair.listener->kind, "TCP");
    char out[64];
    ASSERT_EQ(pair.joiner->ops.addresstext(pair.joiner, "remotehost", out, sizeof out, 0), 1);
    EXPECT_STREQ(out, "127.0.0.1");
    exchange(pair.listener, pair.joiner, 10000, 60);
}

TEST(TcpTransport, DelayedWritesLeaveInOrder) {
    // Declared ahead of the pair, so the delays apply from the first connection and are still in
    // force while the pair is torn down.
    ShimScope shim("kinds=tcp,delay=0-200,seed=3");
    Pair pair;
    makepair(pair, TCP_create, ":1791", "127.0.0.1:1791");
    exchange(pair.listener, pair.joiner, 1000, 60);
}

TEST(TcpTransport, PeerClosingBreaksTheLink) {
    Pair pair;
    makepair(pair, TCP_create, ":1791", "127.0.0.1:1791");
    EXPECT_EQ(pair.joiner->ops.disconnect(pair.joiner), 0);
    EXPECT_EQ(pair.joiner->ops.linkstate(pair.joiner), TRANSPORT_DOWN);
    // The side that closes is down at once, but the listener finds out through its socket, so its
    // state has to be waited for.
    EXPECT_TRUE(waitfor([&] { return !linkup(pair.listener); }, 2000));
    EXPECT_EQ(pair.listener->ops.send(pair.listener, "x", 1), TRANSPORT_WRONGSTATE);
}

// The joiner may start before the host listens (two machines started together): its refused
// connection is tried again until the listener comes, and then links.
TEST(TcpTransport, ConnectionRefusedIsTriedAgainUntilTheListenerComes) {
    Pair pair;
    pair.joiner = TCP_create(250, 128, 128);
    ASSERT_EQ(pair.joiner->ops.connect(pair.joiner, "127.0.0.1:1791"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));   // refused at least twice
    // A refusal must leave the joiner pending, not failed, or the listener started below would
    // find nobody trying.
    EXPECT_EQ(pair.joiner->ops.linkstate(pair.joiner), TRANSPORT_PENDING);
    pair.listener = TCP_create(250, 128, 128);
    ASSERT_EQ(pair.listener->ops.listen(pair.listener, ":1791"), 0);
    ASSERT_TRUE(waitfor([&] { return linkup(pair.listener) && linkup(pair.joiner); }, 5000));
    exchange(pair.listener, pair.joiner, 100, 30);
}

TEST(TcpTransport, ListenerRefusesASecondListenAndAnUnboundPort) {
    Transport* a = TCP_create(250, 8, 8);
    // TCP and UDP have separate port spaces, which is why this transport can listen on 1791 while
    // the TCP one holds it.
    Transport* b = UDP_create(250, 8, 8);
    ASSERT_EQ(a->ops.listen(a, ":1791"), 0);
    EXPECT_EQ(a->ops.listen(a, ":1791"), TRANSPORT_WRONGSTATE);
    // The refused second call must not disturb the first: the transport goes on waiting for a
    // peer.
    EXPECT_EQ(a->ops.linkstate(a), TRANSPORT_PENDING);
    ASSERT_EQ(b->ops.listen(b, ":1791"), 0);
    Transport* c = UDP_create(250, 8, 8);
    // Another process's socket on the port: a plain bind failure leaves UDP in the failed state.
    const int blocker = PLAT_udpsocket();
    ASSERT_TRUE(PLAT_bind(blocker, PlatAddr{0, 1793}));
    EXPECT_EQ(c->ops.listen(c, ":1793"), TRANSPORT_BINDFAILED);
    EXPECT_EQ(c->ops.linkstate(c), TRANSPORT_FAILED);
    PLAT_closesocket(blocker);
    c->ops.destroy(c);
    a->ops.destroy(a);
    b->ops.destroy(b);
}

// A stream fed to the framing in pieces: whole frames come out in order, keep-alives vanish, and a
// frame longer than the maximum packet is skipped without losing the framing.
TEST(TcpTransport, FramingSurvivesAnyCutOfTheStream) {
    // A frame is a two-byte length, low byte first, and the payload: "first" becomes 5, 0 and five
    // letters. An empty payload gives 0, 0, a keep-alive.
    auto framebytes = [](const std::string& payload) {
        std::vector<uint8_t> f{static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8)};
        for (char c : payload) f.push_back(static_cast<uint8_t>(c));
        return f;
    };
    std::vector<uint8_t> stream;
    for (const std::string& p : {std::string("first"), std::string(), std::string(40, 'L'), std::string("x"),
                                 std::string(), std::string(32, 'm')}) {
        for (uint8_t b : framebytes(p)) stream.push_back(b);
    }
    // The transports below take 32 bytes at most, so the 40-byte frame is missing while the one of
    // exactly 32 arrives.
    const std::vector<std::string> expected = {"first", "x", std::string(32, 'm')};
    // The stream is 90 bytes long. A cut of 1 splits even the length fields, 7 ends exactly on the
    // first frame, 64 falls inside the last one, and the full size feeds it all at once.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, stream.size()}) {
        SCOPED_TRACE(cut);
        Transport* t = TCP_create(32, 8, 8);
        TCP_forceup(t);
        uint32_t flags = 0;
        for (size_t at = 0; at < stream.size(); at += cut)
            flags |= TCP_feedstream(t, stream.data() + at, static_cast<int32_t>(std::min(cut, stream.size() - at)), 5);
        EXPECT_EQ(flags, 1u);
        std::vector<std::string> got;
        char buf[64];
        // A negative result means that nothing is queued. Zero would be an empty packet and is
        // collected, so a keep-alive delivered by mistake would show up in the comparison.
        for (int32_t n; (n = t->ops.receive(t, buf, sizeof buf, nullptr)) >= 0;) got.emplace_back(buf, static_cast<size_t>(n));
        EXPECT_EQ(got, expected);
        t->ops.destroy(t);
    }
}

}  // namespace
