/*
 * Tests the UDP transport's own reliability layer at three levels: two real transports linked
 * together, a raw socket that speaks the datagrams by hand, and datagrams fed straight into the
 * receive path. A datagram starts with two words, either a control code from 1 to 4 with its
 * argument or a sequence number with an acknowledgement, and packets may follow; numbering starts
 * at 101. Tests that depend on timers put the platform clock in virtual mode, advance it by hand
 * and restore the real clock at the end, because it is shared by the whole process. The IPX
 * addressing and the host lookups of the socket transports are covered at the end.
 */
#include "net/sockettransport.h"
#include "nettestutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

using namespace nettest;

namespace {

// Widens each byte before shifting, so a top byte of 0x80 or more does not run into the sign bit
// of an int.
uint32_t rd32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }

// In word 0, code 1 asks for a connection, 2 accepts, 3 disconnects and 4 asks for a resend. Word
// 1 is then the connection id, or for code 4 the number wanted. With a data number in word 0, word
// 1 acknowledges the peer's packets, and 100 means none yet.
std::vector<uint8_t> datagram(uint32_t word0, uint32_t word1, const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> d(8);
    for (int i = 0; i < 4; i++) {
        d[static_cast<size_t>(i)] = static_cast<uint8_t>(word0 >> (8 * i));
        d[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(word1 >> (8 * i));
    }
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A raw UDP socket playing the peer of a transport: it speaks the datagrams by hand.
struct RawPeer {
    int sock = -1;
    PlatAddr to{PLAT_LOOPBACK, NET_GAMEPORT};
    RawPeer() {
        sock = PLAT_udpsocket();
        // Port 0 lets the system choose a free port, so the peer does not collide with the
        // transport on the game port.
        EXPECT_TRUE(PLAT_bind(sock, PlatAddr{PLAT_LOOPBACK, 0}));
    }
    ~RawPeer() { PLAT_closesocket(sock); }
    void send(const std::vector<uint8_t>& d) { EXPECT_EQ(PLAT_sendto(sock, d.data(), static_cast<int>(d.size()), to, 0), static_cast<int>(d.size())); }
    // The next datagram within ms, empty when none came.
    std::vector<uint8_t> next(int ms = 2000) {
        std::vector<uint8_t> d(600);
        int n = -1;
        // n stays -1 when the time runs out, which the resize below turns into an empty result.
        waitfor([&] { return (n = PLAT_recvfrom(sock, d.data(), 600, nullptr)) >= 0; }, ms);
        d.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return d;
    }
    // The next datagram whose word 0 is the control code, skipping others.
    std::vector<uint8_t> nextcode(uint32_t code, int ms = 2000) {
        // The limit runs on the steady clock because the platform clock may be frozen by the test,
        // and a wait measured on it would not end.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < limit) {
            std::vector<uint8_t> d = next(50);
            // Datagrams with another code are lost to the caller, so codes have to be asked for in
            // the order in which they are expected.
            if (d.size() >= 8 && rd32(d.data()) == code) return d;
        }
        return {};
    }
    void drain() {
        uint8_t d[600];
        while (PLAT_recvfrom(sock, d, 600, nullptr) >= 0) {
        }
    }
};

// The sequence numbers a data datagram carries.
std::set<uint32_t> carried(const std::vector<uint8_t>& d) {
    std::set<uint32_t> s;
    if (d.size() < 8) return s;
    const uint32_t w0 = rd32(d.data());
    if (w0 <= 4) return s;
    // The top four bits count the packets carried besides the newest, and the low 28 bits are the
    // newest number. 0x20000069 has k = 2 and newest 105, so it carries 105, 104 and 103.
    const uint32_t k = w0 >> 28, newest = w0 & 0x0FFFFFFF;
    for (uint32_t i = 0; i <= k; i++) s.insert(newest - i);
    return s;
}

// A listener on the game port linked to a raw peer with connection id 77, on a frozen virtual clock
// so that no timer step of the service thread interferes.
struct RawLink : ::testing::Test {
    Transport* t = nullptr;
    RawPeer peer;
    void SetUp() override {
        // The clock is frozen before the transport exists, so its timers start from the virtual
        // time.
        PLAT_usevirtualclock(50000, 1);
        t = UDP_create(250, 16, 32);
        ASSERT_EQ(t->ops.listen(t, ":1791"), 0);
        // The handshake by hand: a request with id 77 must be accepted with the same id, and the
        // listener has to be up by the time the acceptance is seen.
        peer.send(datagram(1, 77));
        const std::vector<uint8_t> accept = peer.nextcode(2);
        ASSERT_EQ(accept.size(), 8u);
        EXPECT_EQ(rd32(accept.data() + 4), 77u);
        ASSERT_TRUE(linkup(t));
    }
    void TearDown() override {
        // The transport goes first, so that the clock does not jump under a live link.
        t->ops.destroy(t);
        PLAT_userealclock();
    }
};

TEST_F(RawLink, LostAcceptanceIsAnsweredAgainByTheUpListener) {
    // The same id tells the listener that this is a repeat from its own peer, so it answers and
    // keeps the link.
    peer.send(datagram(1, 77));
    const std::vector<uint8_t> again = peer.nextcode(2);
    ASSERT_EQ(again.size(), 8u);
    EXPECT_EQ(rd32(again.data() + 4), 77u);
}

TEST_F(RawLink, GapsBringResendRequestsForTheExpectedNumber) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> before;   // datagrams delivered first
        std::vector<uint8_t> gap;                   // the datagram above the expected number
        uint32_t request;                           // the number the resend request names
    };
    const Case cases[] = {
        {"data above the expected number", {}, datagram(102, 100, bytes("x")), 101},
        {"a keep-alive carrying 105 at 104",
         {datagram(101, 100, bytes("a")), datagram(102, 100, bytes("b")), datagram(103, 100, bytes("c"))},
         datagram(105, 100), 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatAddr local;
        ASSERT_TRUE(PLAT_localaddr(peer.sock, &local));
        // Forcing the link up again starts the numbering afresh, so that 101 is the expected
        // number in each case, whatever the case before delivered.
        UDP_forcestate(t, LINK_UP, PlatAddr{PLAT_LOOPBACK, local.port}, 77);
        // A request left over from the previous case would otherwise be taken for the answer to
        // this one.
        peer.drain();
        for (const auto& d : c.before) peer.send(d);
        // The gap may be sent only after the earlier packets are counted. In the second case the
        // expected number has then moved from 101 to 104, which the request must name.
        ASSERT_TRUE(waitfor([&] { return UDP_expected(t) == 101 + c.before.size(); }, 2000));
        peer.send(c.gap);
        const std::vector<uint8_t> request = peer.nextcode(4);
        ASSERT_EQ(request.size(), 8u);
        EXPECT_EQ(rd32(request.data() + 4), c.request);
        EXPECT_EQ(UDP_expected(t), c.request) << "the packet above the gap must not be delivered";
        // Receiving into no buffer discards the packet, which empties the ring for the next case.
        while (t->ops.receive(t, nullptr, 0, nullptr) >= 0) {
        }
    }
}

TEST_F(RawLink, ResendRequestSendsEveryUnacknowledgedPacketFromThatNumber) {
    const char* packets[] = {"one", "two", "three", "four", "five"};   // 101 .. 105
    for (const char* p : packets) ASSERT_GT(t->ops.send(t, p, static_cast<int32_t>(std::strlen(p))), 0);
    std::set<uint32_t> first;
    // Collects until 200 ms pass in silence. A datagram may repeat earlier packets still
    // unacknowledged, so the numbers go into a set and the count of datagrams does not matter.
    for (std::vector<uint8_t> d = peer.next(500); !d.empty(); d = peer.next(200)) {
        const auto s = carried(d);
        first.insert(s.begin(), s.end());
    }
    EXPECT_EQ(first, (std::set<uint32_t>{101, 102, 103, 104, 105}));
    peer.send(datagram(4, 103));   // releases 101 and 102, asks for 103 on
    std::set<uint32_t> again;
    for (std::vector<uint8_t> d = peer.next(500); !d.empty(); d = peer.next(200)) {
        const auto s = carried(d);
        again.insert(s.begin(), s.end());
    }
    EXPECT_EQ(again, (std::set<uint32_t>{103, 104, 105}));
    // Asking for 103 also acknowledges what lies below it, so 103, 104 and 105 are the ones still
    // held.
    EXPECT_EQ(UDP_unacknowledged(t), 3);
}

TEST_F(RawLink, RepetitionLimitDoublesUntilAWalkReachesTheOldestUnacknowledged) {
    // The limit is set without naming a transport, so it is shared state, and the test has to
    // choose its own starting value.
    UDP_setrepetitionlimit(0x20000000u);
    const std::vector<uint8_t> packet(60, 'p');   // two of them never fit the 64 repetition bytes
    // The first packet is itself the oldest in flight, so the limit stays. After that the walk
    // falls short and each send doubles it, until doubling 0x80000000 would overflow 32 bits and
    // it stops at 0xF0000000.
    const uint32_t expected[] = {0x20000000u, 0x40000000u, 0x80000000u, 0xF0000000u, 0xF0000000u};
    for (uint32_t limit : expected) {
        ASSERT_GT(t->ops.send(t, packet.data(), 60), 0);
        EXPECT_EQ(UDP_repetitionlimit(), limit);
    }
    peer.send(datagram(106, 105));   // a keep-alive acknowledging all five
    ASSERT_TRUE(waitfor([&] { return UDP_unacknowledged(t) == 0; }, 2000));
    // Starts high so that the fall shows: with nothing else in flight the next send reaches the
    // oldest packet and brings the limit back to 0x20000000.
    UDP_setrepetitionlimit(0x80000000u);
    ASSERT_GT(t->ops.send(t, packet.data(), 60), 0);
    EXPECT_EQ(UDP_repetitionlimit(), 0x20000000u);
}

TEST(UdpTransport, ConnectTextsWithoutAddressOrPortAreRefused) {
    struct Case {
        Transport* (*create)(int32_t, int32_t, int32_t);
        const char* text;
    };
    // Each text lacks an address, a port or both. The refusal must come before any connecting
    // starts, which is why the link state is still down afterwards.
    const Case cases[] = {{UDP_create, "127.0.0.1"}, {UDP_create, ":1791"}, {UDP_create, "  :  "},
                          {TCP_create, "127.0.0.1"}, {TCP_create, ":1791"}, {TCP_create, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Transport* t = c.create(250, 8, 8);
        EXPECT_EQ(t->ops.connect(t, c.text), TRANSPORT_NOADDRESS);
        EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_DOWN);
        t->ops.destroy(t);
    }
}

TEST(UdpTransport, LinksOnTheGamePortAndCarriesTenThousandPacketsEachWay) {
    Pair pair;
    makepair(pair, UDP_create, ":1791", "127.0.0.1:1791");
    // Both ends run on one machine and the listener holds 1791, so the joiner is on the next port.
    EXPECT_EQ(UDP_localport(pair.joiner), 1792);
    char out[64];
    ASSERT_EQ(pair.listener->ops.addresstext(pair.listener, "remotehost", out, sizeof out, 0), 1);
    EXPECT_STREQ(out, "127.0.0.1");
    exchange(pair.listener, pair.joiner, 10000, 60);
}

TEST(UdpTransport, LossDelayAndAFullReceiverAreRepaired) {
    ShimScope shim("loss=5,delay=0-200,seed=7,kinds=udp");
    Pair pair;
    makepair(pair, UDP_create, ":1791", "127.0.0.1:1791");
    // The joiner stops reading for a second after 300 packets: its ring fills and arrivals are dropped.
    std::chrono::steady_clock::time_point heldsince{};
    // The callback answers true while reading should pause. The first call with 300 packets notes
    // the time, and the pause ends a second later; a default time point stands for "not started
    // yet".
    exchange(pair.listener, pair.joiner, 1000, 90, [&](int got) {
        if (got < 300) return false;
        if (heldsince == std::chrono::steady_clock::time_point{}) heldsince = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - heldsince < std::chrono::seconds(1);
    });
}

// Everything in flight is lost while more packets wait behind the spent budget: the link must
// still recover once datagrams get through again.
TEST(UdpTransport, LosingEveryDatagramInFlightDoesNotStallTheLink) {
    Pair pair;
    makepair(pair, UDP_create, ":1791", "127.0.0.1:1791");
    const std::vector<uint8_t> packet(200, 'q');
    {
        ShimScope blackout("loss=100,kinds=udp");
        for (int i = 0; i < 20; i++) ASSERT_GT(pair.joiner->ops.send(pair.joiner, packet.data(), 200), 0);
        // Gives the service thread time to send, and lose, what its budget allows before the block
        // ends and datagrams pass again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    int got = 0;
    // The first copies were lost, so reaching 20 depends on the joiner sending them again without
    // any prompt from the listener, which has seen nothing to ask for.
    waitfor([&] {
        while (pair.listener->ops.receive(pair.listener, nullptr, 0, nullptr) >= 0) got++;
        return got == 20;
    }, 10000);
    EXPECT_EQ(got, 20);
}

TEST(UdpTransport, DisconnectReachesThePeer) {
    {
        Pair pair;
        makepair(pair, UDP_create, ":1791", "127.0.0.1:1791");
        EXPECT_EQ(pair.joiner->ops.disconnect(pair.joiner), 0);
        EXPECT_TRUE(waitfor([&] { return !linkup(pair.listener); }, 2000));
        EXPECT_EQ(pair.joiner->ops.linkstate(pair.joiner), TRANSPORT_DOWN);
    }
}

TEST(UdpTransport, SilenceOf120SecondsBreaksAnUpLink) {
    PLAT_usevirtualclock(10000, 1);
    Transport* t = UDP_create(250, 8, 8);
    ASSERT_EQ(t->ops.listen(t, ":1791"), 0);
    {
        // The peer lives just long enough to link. Its socket closes at the end of the block, and
        // from then on the transport hears nothing.
        RawPeer peer;
        peer.send(datagram(1, 9));
        ASSERT_FALSE(peer.nextcode(2).empty());
    }
    ASSERT_TRUE(linkup(t));
    PLAT_advanceclock(60000);
    // The pause is in real time: the service thread needs a chance to look at the advanced clock,
    // or the link would seem up merely because nobody had checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(linkup(t));
    // Brings the silence to 120001 ms, just past the limit.
    PLAT_advanceclock(60001);
    EXPECT_TRUE(waitfor([&] { return !linkup(t); }, 3000));
    t->ops.destroy(t);
    PLAT_userealclock();
}

TEST(UdpTransport, ConnectRequestsRepeatEvery2000Ms) {
    PLAT_usevirtualclock(10000, 1);
    RawPeer listener;
    PlatAddr local;
    ASSERT_TRUE(PLAT_localaddr(listener.sock, &local));
    Transport* t = UDP_create(250, 8, 8);
    const std::string text = "127.0.0.1:" + std::to_string(local.port);
    ASSERT_EQ(t->ops.connect(t, text.c_str()), 0);
    const std::vector<uint8_t> first = listener.nextcode(1);
    ASSERT_EQ(first.size(), 8u);
    const uint32_t id = rd32(first.data() + 4);
    EXPECT_NE(id, 0u);
    // The acceptance is "lost": nothing is answered. No new request before 2000 ms have passed.
    PLAT_advanceclock(1900);
    EXPECT_TRUE(listener.nextcode(1, 400).empty());
    PLAT_advanceclock(200);
    const std::vector<uint8_t> second = listener.nextcode(1);
    ASSERT_EQ(second.size(), 8u);
    // The repeat keeps its id, so an acceptance of either request fits the connection.
    EXPECT_EQ(rd32(second.data() + 4), id);
    PlatAddr joiner{PLAT_LOOPBACK, UDP_localport(t)};
    std::vector<uint8_t> accept = datagram(2, id);
    // Sent directly to the joiner's own port, because RawPeer's send goes to the game port.
    PLAT_sendto(listener.sock, accept.data(), 8, joiner, 0);
    EXPECT_TRUE(waitfor([&] { return linkup(t); }, 2000));
    t->ops.destroy(t);
    PLAT_userealclock();
}

// Datagrams fed straight into the receive path of an up transport (peer 127.0.0.1:5000, id 77).
TEST(UdpTransport, ReceivePathTrustsNothingInTheDatagram) {
    const PlatAddr peer{PLAT_LOOPBACK, 5000};
    struct Case {
        const char* what;
        std::vector<uint8_t> d;
        PlatAddr from;
        std::vector<std::string> delivered;
        int32_t state;
    };
    auto multi = [](uint32_t newest, uint32_t k, const std::vector<uint8_t>& payload) {
        return datagram((k << 28) | newest, 100, payload);
    };
    // The newest packet comes first without a length, and each older one is followed by its length
    // byte. Reading goes from the end: 1 gives "a", 2 gives "bb", and the rest, "ccc", is the
    // newest.
    std::vector<uint8_t> three = bytes("ccc");
    for (uint8_t b : bytes("bb")) three.push_back(b);
    three.push_back(2);
    three.push_back('a');
    three.push_back(1);
    std::vector<uint8_t> badlength = bytes("ccc");
    badlength.push_back('x');
    badlength.push_back(9);   // 9 bytes claimed, 4 left
    // With k = 3 and newest 104 the oldest is 101, which is "bb". The next length byte is then the
    // letter c, value 99 with two bytes left, so the reading stops and what was delivered stays.
    std::vector<uint8_t> onlyone = bytes("ccc");
    onlyone.push_back('b');
    onlyone.push_back('b');
    onlyone.push_back(2);
    const Case cases[] = {
        {"one packet", datagram(101, 100, bytes("abc")), peer, {"abc"}, LINK_UP},
        {"three packets, oldest first", multi(103, 2, three), peer, {"a", "bb", "ccc"}, LINK_UP},
        {"a length byte longer than the bytes left", multi(102, 1, badlength), peer, {}, LINK_UP},
        {"k larger than the packets held keeps those delivered", multi(104, 3, onlyone), peer, {"bb"}, LINK_UP},
        {"numbers that would start below 101", multi(101, 3, three), peer, {}, LINK_UP},
        {"from another address", datagram(101, 100, bytes("abc")), PlatAddr{PLAT_LOOPBACK, 5001}, {}, LINK_UP},
        {"a disconnect with another id", datagram(3, 78), peer, {}, LINK_UP},
        {"a disconnect from another address", datagram(3, 77), PlatAddr{0x7F000002u, 5000}, {}, LINK_UP},
        {"a disconnect with the link's id", datagram(3, 77), peer, {}, LINK_BROKEN},
        {"a packet above the maximum is not stored", datagram(101, 100, std::vector<uint8_t>(20, 'L')), peer, {}, LINK_UP},
        {"a datagram shorter than 8 bytes", std::vector<uint8_t>{0x65, 0, 0, 0, 0x64}, peer, {}, LINK_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A maximum of 16 bytes lets the 20-byte case exceed it while the other payloads stay
        // small.
        Transport* t = UDP_create(16, 8, 8);
        UDP_forcestate(t, LINK_UP, peer, 77);
        // Passing the arrival time by hand lets the loop below check that receive gives back the
        // tick of the datagram that brought the packet.
        UDP_feeddatagram(t, c.d.data(), static_cast<int32_t>(c.d.size()), c.from, 1234);
        std::vector<std::string> got;
        char buf[32];
        uint32_t tick = 0;
        for (int32_t n; (n = t->ops.receive(t, buf, sizeof buf, &tick)) >= 0;) {
            got.emplace_back(buf, static_cast<size_t>(std::min<int32_t>(n, 32)));
            EXPECT_EQ(tick, 1234u);
        }
        EXPECT_EQ(got, c.delivered);
        EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_linkstatefor(c.state));
        t->ops.destroy(t);
    }
}

TEST(UdpTransport, AFullReceiveRingDropsWithoutAdvancing) {
    const PlatAddr peer{PLAT_LOOPBACK, 5000};
    Transport* t = UDP_create(16, 3, 8);   // holds 2 packets
    UDP_forcestate(t, LINK_UP, peer, 77);
    // 101 and 102 fill the ring. 103 finds no room and must leave the expected number at 103, or
    // the peer would never be asked for it again.
    for (uint32_t q = 101; q <= 103; q++) {
        const auto d = datagram(q, 100, bytes("p"));
        UDP_feeddatagram(t, d.data(), static_cast<int32_t>(d.size()), peer, 1);
    }
    EXPECT_EQ(UDP_expected(t), 103u);
    char buf[16];
    // Taking one packet frees the one place that the repeated 103 needs.
    EXPECT_EQ(t->ops.receive(t, buf, 1, nullptr), 1);
    const auto again = datagram(103, 100, bytes("p"));
    UDP_feeddatagram(t, again.data(), static_cast<int32_t>(again.size()), peer, 1);
    EXPECT_EQ(UDP_expected(t), 104u) << "the resent packet fits now";
    t->ops.destroy(t);
}

TEST(IpxTransport, AddressesMapOntoUdp) {
    const PlatIface loopbackonly[] = {{PLAT_LOOPBACK, 0xFF000000u, true}};
    PLAT_stubinterfaces(loopbackonly, 1);
    Transport* t = IPX_create(250, 8, 8);
    EXPECT_STREQ(t->kind, "IPX");
    char out[64];
    EXPECT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, 0), 0);
    EXPECT_STREQ(out, "7f000000,00007f000001");
    EXPECT_EQ(t->ops.addresstext(t, "remotehost", out, sizeof out, 0), 0);
    // There is no link yet, so the name itself comes back in place of an address.
    EXPECT_STREQ(out, "remotehost");
    // A count of 0 plays a machine without any interface, where neither an address nor a listening
    // socket can be had.
    PLAT_stubinterfaces(nullptr, 0);
    EXPECT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, 0), TRANSPORT_NOSOCKET);
    EXPECT_EQ(t->ops.listen(t, ":1791"), TRANSPORT_NOSOCKET);
    t->ops.destroy(t);
    PLAT_stubinterfaces(loopbackonly, 1);
    {
        Pair pair;
        makepair(pair, IPX_create, ":1791", "7f000000,00007f000001:1791");
        // The IPX transport uses the UDP port 20000 above the one named: 1791 becomes 21791, and
        // the joiner's 1792 becomes 21792.
        EXPECT_EQ(UDP_localport(pair.listener), 21791);
        EXPECT_EQ(UDP_localport(pair.joiner), 21792);
        exchange(pair.listener, pair.joiner, 200, 20);
    }
    PLAT_stubinterfaces(nullptr, -1);
}

TEST(SocketTransport, HostLookupsAnswerThroughTheServiceThread) {
    for (auto create : {UDP_create, TCP_create}) {
        Transport* t = create(250, 8, 8);
        SCOPED_TRACE(t->kind);
        char out[64];
        char other[64];
        // 0 means that the lookup has started and that the service thread will write the answer
        // into `out` later, so the buffer must outlive the lookup.
        ASSERT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, '\t'), 0);
        EXPECT_EQ(t->ops.addresstext(t, "localhost", other, sizeof other, '\t'), TRANSPORT_LOOKUPBUSY);
        // A '~' in the first character marks a pending answer. It is read atomically because the
        // service thread may be writing it at that moment.
        ASSERT_TRUE(waitfor([&] { return std::atomic_ref<char>(out[0]).load() != '~'; }, 5000));
        const std::string answer(out);
        uint32_t ip;
        // The separator passed in was a tab, so the text up to the first tab is one address;
        // without a tab the whole text is used.
        EXPECT_TRUE(PLAT_parseip(answer.substr(0, answer.find('\t')).c_str(), &ip)) << answer;
        EXPECT_EQ(t->ops.addresstext(t, "127.0.0.1", other, sizeof other, 0), TRANSPORT_LOOKUPBUSY)
            << "the lookup stays set until idle";
        t->ops.idle(t);
        EXPECT_STREQ(out, "*");
        // Once idle has ended the lookup, a numeric address needs none and is answered at once
        // with 1.
        EXPECT_EQ(t->ops.addresstext(t, "127.0.0.1", other, sizeof other, 0), 1);
        EXPECT_STREQ(other, "127.0.0.1");
        // Cancelled at once: the answer that comes later is dropped.
        ASSERT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, 0), 0);
        t->ops.idle(t);
        // Leaves time for the cancelled lookup to finish, so that a late write into `out` would
        // show in the check below.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_STREQ(out, "*");
        EXPECT_EQ(t->ops.addresstext(t, "remotehost", out, sizeof out, 0), TRANSPORT_WRONGSTATE);
        EXPECT_EQ(t->ops.addresstext(t, "internet", out, sizeof out, 0), 0);
        t->ops.destroy(t);
    }
}

}  // namespace
