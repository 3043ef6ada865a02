/*
 * Tests the serial transport in three layers, from bare bytes to a working cable. The SerialFrame
 * tests build and scan frames in memory. The Fed tests force a transport into a link state without
 * a port and hand it bytes, so each reaction can be checked at once. The Cable tests join two
 * transports through pseudo-terminals and a relay thread that can lose, damage or hold back bytes.
 * Where a time limit matters they run on a virtual clock, which is set before linking and put back
 * in TearDown.
 */
#include "net/reliablelink.h"
#include "net/serialtransport.h"
#include "nettestutil.h"
#include "platform/serialport.h"
#include "serialtestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace nettest;
using namespace serialtest;

namespace {

// The buffer is sized for the data plus overhead, then cut to the length reported. Data too long
// for a frame reports 0 and gives an empty vector.
std::vector<uint8_t> frame(uint32_t word0, uint32_t word1, const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> out(SERIAL_FRAMEOVERHEAD + data.size());
    const int32_t n = SERIAL_makeframe(out.data(), word0, word1, data.data(), static_cast<int32_t>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Inside the Cable tests this name is hidden by the fixture's transport of the same name.
std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Byte i is first + 3 * i modulo 256: filled(3, 7) is 7, 10, 13. Up to 256 bytes no value repeats,
// so lost or swapped bytes show in a comparison.
std::vector<uint8_t> filled(size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(first + i * 3);
    return v;
}

// Every frame a reader finds in the stream, as the scan goes: (word 0, data length).
std::vector<std::pair<uint32_t, int32_t>> scanall(const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<uint32_t, int32_t>> out;
    int32_t at = 0;
    // Each step moves on by drop, which covers a found frame as well as skipped noise. No frame
    // and no drop means an incomplete frame at the end; the guard bounds a scan that would find
    // frames without advancing.
    for (int guard = 0; guard < 10000 && at < static_cast<int32_t>(bytes.size()); guard++) {
        SerialFrame f;
        int32_t drop = 0;
        const bool found = SERIAL_scanframe(bytes.data() + at, static_cast<int32_t>(bytes.size()) - at, &f, &drop);
        if (found) out.emplace_back(f.word0, f.length);
        if (!found && drop == 0) break;
        at += drop;
    }
    return out;
}

TEST(SerialFrame, LayoutOfTheLargestPacket) {
    const std::vector<uint8_t> data = filled(SERIAL_MAXDATA, 9);
    const std::vector<uint8_t> f = frame(0x01020304, 0xA0B0C0D0, data);
    // 263 is 4 header bytes, 8 for the two words, 247 of data, 2 of hash and 2 of line end.
    ASSERT_EQ(f.size(), 263u);
    EXPECT_EQ(f[0], 'G');
    EXPECT_EQ(f[1], 'S');
    // The length byte counts the words and the data, 8 + 247 = 255, and the next byte is its
    // complement to 255.
    EXPECT_EQ(f[2], 255);
    EXPECT_EQ(f[3], 0);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 4, f.begin() + 12),
              (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 12, f.begin() + 259), data);
    // The hash covers the words and the data, not the header, and is stored low byte first.
    uint32_t h = 0;
    for (size_t i = 4; i < 259; i++) h = (h * 13 + f[i]) % 65536;
    EXPECT_EQ(f[259] | (f[260] << 8), static_cast<int>(h));
    EXPECT_EQ(f[261], '\r');
    EXPECT_EQ(f[262], '\n');
    // One more data byte would make the length 256, which a single byte cannot hold, so nothing is
    // built.
    std::vector<uint8_t> tooBig(SERIAL_MAXFRAME + 1);
    EXPECT_EQ(SERIAL_makeframe(tooBig.data(), 101, 100, filled(248, 0).data(), 248), 0);
}

TEST(SerialFrame, ScanFindsTheSoundFrames) {
    const auto good = frame(105, 104, filled(20, 1));
    const auto other = frame(106, 104, filled(3, 7));
    std::vector<uint8_t> wronghash = frame(107, 104, filled(12, 2));
    // Byte 14 is the third data byte, as data starts at 12; the stored hash no longer matches.
    wronghash[14] ^= 0x40;
    std::vector<uint8_t> wrongend = frame(108, 104, filled(5, 2));
    wrongend.back() = '\r';
    // 'G' 'S' 20 and a complement that is not 235, then bytes that must be passed one by one.
    const std::vector<uint8_t> badcomplement = {'G', 'S', 20, 234, 'G', 'S', 28, 'G', 'G', 'S'};
    // A length of 5 cannot hold the two words: a frame "sound" in every other respect.
    std::vector<uint8_t> shortlength = {'G', 'S', 5, 250, 1, 2, 3, 4, 5};
    // Hash and line end are made right so that the length is the one thing left to reject.
    const uint16_t h = SERIAL_hash(shortlength.data() + 4, 5);
    shortlength.insert(shortlength.end(), {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), '\r', '\n'});
    using Found = std::vector<std::pair<uint32_t, int32_t>>;
    // In the bad complement case the leading bytes end in 'G' 'S', so with the good frame's own
    // 'G' 'S' they look like a header of length 71 and complement 83; these do not add up to 255
    // and the scan moves on. In the last case 30 + 225 is 255, so a frame of 4 + 30 + 4 = 38 bytes
    // is claimed. The 40 bytes present are enough to reject it and find the real frame inside.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        Found frames;
    } cases[] = {
        {"one frame", good, {{105, 20}}},
        {"noise before a frame", join({{0x00, 'G', 'x', 'S', 0xFF, '\r', '\n', 'G'}, good}), {{105, 20}}},
        {"bad complement skipped byte by byte", join({badcomplement, good}), {{105, 20}}},
        {"wrong hash, next frame found", join({wronghash, other}), {{106, 3}}},
        {"wrong line end, next frame found", join({wrongend, good}), {{105, 20}}},
        {"back to back", join({good, other, good}), {{105, 20}, {106, 3}, {105, 20}}},
        {"length 5 never a packet", join({shortlength, other}), {{106, 3}}},
        {"length 5 alone", shortlength, {}},
        {"a frame inside a damaged one", join({{'G', 'S', 30, 225}, good}), {{105, 20}}},
    };
    for (const auto& c : cases) EXPECT_EQ(scanall(c.bytes), c.frames) << c.what;
}

TEST(SerialFrame, IncompleteFramesWaitAndNoiseGoes) {
    const auto good = frame(101, 100, filled(40, 3));
    SerialFrame f;
    int32_t drop = -1;
    // Every cut of a frame behind noise keeps the frame's start and drops only the noise.
    std::vector<uint8_t> bytes = join({{1, 2, 3}, good});
    // The first cut holds the noise alone, the second a single 'G', which must already be kept as
    // a possible start. The last lacks just the final line feed.
    for (int32_t cut = 3; cut < static_cast<int32_t>(bytes.size()); cut++) {
        EXPECT_FALSE(SERIAL_scanframe(bytes.data(), cut, &f, &drop)) << cut;
        EXPECT_EQ(drop, 3) << cut;
    }
    EXPECT_TRUE(SERIAL_scanframe(bytes.data(), static_cast<int32_t>(bytes.size()), &f, &drop));
    // On success drop takes in the noise and the frame: 3 + 16 + 40 = 59 bytes.
    EXPECT_EQ(drop, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(f.word0, 101u);
    EXPECT_EQ(f.word1, 100u);
    EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.length), filled(40, 3));
    // Pure noise goes entirely.
    const std::vector<uint8_t> noise = {1, 'S', 'x', 0};
    EXPECT_FALSE(SERIAL_scanframe(noise.data(), 4, &f, &drop));
    EXPECT_EQ(drop, 4);
}

// A transport put up without a port, fed bytes as if read from it.
struct Fed : ::testing::Test {
    Transport* t = nullptr;
    void SetUp() override {
        t = SERIAL_create(250, 8, 8);
        ASSERT_NE(t, nullptr);
        // 77 is the link's id, which control frames must carry in word 1 to be heeded.
        SERIAL_forcestate(t, LINK_UP, 77);
    }
    void TearDown() override { t->ops.destroy(t); }
    std::vector<std::vector<uint8_t>> drain() {
        std::vector<std::vector<uint8_t>> got;
        uint8_t buf[300];
        int32_t n;
        while ((n = t->ops.receive(t, buf, sizeof buf, nullptr)) >= 0) got.emplace_back(buf, buf + n);
        return got;
    }
};

TEST_F(Fed, AFrameSplitAcrossTwoReadsIsTakenOnce) {
    const auto packet = filled(100, 5);
    // Packets are numbered from 101 in word 0. Frame 102 has no data and delivers nothing, hence
    // one packet per round. The first and last cuts make one of the two reads empty.
    const auto bytes = join({{'G', 0}, frame(101, 100, packet), frame(102, 100, {})});
    for (size_t cut = 0; cut <= bytes.size(); cut++) {
        // Forcing the state again starts the numbering afresh; without it 101 would be a duplicate
        // from the second round on.
        SERIAL_forcestate(t, LINK_UP, 77);
        SERIAL_feedbytes(t, bytes.data(), static_cast<int32_t>(cut), 1000);
        SERIAL_feedbytes(t, bytes.data() + cut, static_cast<int32_t>(bytes.size() - cut), 1000);
        const auto got = drain();
        ASSERT_EQ(got.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(got[0], packet) << "cut at " << cut;
    }
}

TEST_F(Fed, DeliveryInOrderDuplicatesAndOversizedData) {
    // Takes packets of up to 16 bytes, so that a sound frame can carry more than the receiver
    // accepts.
    Transport* small = SERIAL_create(16, 8, 8);
    ASSERT_NE(small, nullptr);
    SERIAL_forcestate(small, LINK_UP, 5);
    // 101 arrives, 103 is early (not delivered), 101 again is a duplicate, 102 and 103 follow.
    const auto bytes = join({frame(101, 100, {1}), frame(103, 100, {3}), frame(101, 100, {1}), frame(102, 100, {2}),
                             frame(103, 100, {3})});
    EXPECT_EQ(SERIAL_feedbytes(t, bytes.data(), static_cast<int32_t>(bytes.size()), 1000) & 1u, 1u);
    EXPECT_EQ(drain(), (std::vector<std::vector<uint8_t>>{{1}, {2}, {3}}));
    // Data longer than the receiver's packets is dropped, never stored; the next one arrives.
    const auto big = join({frame(101, 100, filled(17, 0)), frame(102, 100, filled(16, 1))});
    SERIAL_feedbytes(small, big.data(), static_cast<int32_t>(big.size()), 1000);
    uint8_t buf[64];
    EXPECT_EQ(small->ops.receive(small, buf, sizeof buf, nullptr), 16);
    EXPECT_EQ(small->ops.receive(small, buf, sizeof buf, nullptr), TRANSPORT_NOTHING);
    small->ops.destroy(small);
}

// A request is word 0 of 1 with a nonzero id and no data; each other case breaks one of these
// conditions.
TEST_F(Fed, ListenerTakesOnlyAProperConnectRequest) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t state;
    } cases[] = {
        {"request", frame(1, 99), LINK_UP},
        {"request with data", frame(1, 99, {1}), LINK_LISTENING},
        {"request without id", frame(1, 0), LINK_LISTENING},
        {"acceptance", frame(2, 99), LINK_LISTENING},
        {"data", frame(101, 99, {1}), LINK_LISTENING},
    };
    for (const auto& c : cases) {
        // Each case starts from listening again, since an accepted request leaves the link up.
        SERIAL_forcestate(t, LINK_LISTENING, 0);
        SERIAL_feedbytes(t, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), 1000);
        EXPECT_EQ(SERIAL_state(t), c.state) << c.what;
    }
    // Control frames of the link: a wrong id changes nothing, the right one's disconnect closes.
    SERIAL_forcestate(t, LINK_UP, 77);
    auto bytes = frame(3, 78);
    SERIAL_feedbytes(t, bytes.data(), static_cast<int32_t>(bytes.size()), 1000);
    EXPECT_EQ(SERIAL_state(t), LINK_UP);
    bytes = frame(3, 77);
    SERIAL_feedbytes(t, bytes.data(), static_cast<int32_t>(bytes.size()), 1000);
    EXPECT_EQ(SERIAL_state(t), SERIAL_CLOSING);
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_DOWN);
    // An acceptance, ignored while listening, completes the link when connecting with the same id.
    SERIAL_forcestate(t, LINK_CONNECTING, 77);
    bytes = frame(2, 77);
    SERIAL_feedbytes(t, bytes.data(), static_cast<int32_t>(bytes.size()), 1000);
    EXPECT_EQ(SERIAL_state(t), LINK_UP);
}

TEST(SerialTransport, LinkStatesAsReported) {
    Transport* t = SERIAL_create(250, 8, 8);
    ASSERT_NE(t, nullptr);
    // Indexed by the state number: 2 and 3 both report pending, 4 and 5 both up.
    const int32_t expected[] = {TRANSPORT_FAILED, TRANSPORT_DOWN, TRANSPORT_PENDING, TRANSPORT_PENDING, TRANSPORT_UP,
                                TRANSPORT_UP, TRANSPORT_FAILED, TRANSPORT_DOWN};
    for (int32_t state = 0; state <= 7; state++) {
        SERIAL_forcestate(t, state, 1);
        EXPECT_EQ(t->ops.linkstate(t), expected[state]) << state;
    }
    // The loop ends in state 7; the transport is put back to idle before it is destroyed.
    SERIAL_forcestate(t, LINK_IDLE, 0);
    t->ops.destroy(t);
}

TEST(SerialTransport, OpeningAndAddressTexts) {
    Pty one, three;
    // COM2 and COM4 lead to a path that does not exist, so the listing below must leave them out.
    const std::string map = "COM1=" + one.path + ",COM2=/nonexistent/tty,COM3=" + three.path + ",COM4=/nonexistent/tty";
    setenv("TOLVAR_COMPORTS", map.c_str(), 1);
    Transport* t = SERIAL_create(250, 8, 8);
    ASSERT_NE(t, nullptr);
    char out[64];
    EXPECT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, ','), 1);
    // The list ends with two zeros: 9 characters and 2 zeros make 11. The length is given because
    // a plain C string would end at the first zero.
    EXPECT_EQ(std::string(out, 11), std::string("COM1,COM3\0\0", 11));
    EXPECT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, 0), 1);
    EXPECT_EQ(std::string(out, 11), std::string("COM1\0COM3\0\0", 11));
    EXPECT_EQ(t->ops.addresstext(t, "COM3", out, sizeof out, ','), 1);
    EXPECT_STREQ(out, "COM3");
    EXPECT_EQ(t->ops.addresstext(t, "", out, sizeof out, ','), TRANSPORT_EMPTYTEXT);
    // This list needs 11 bytes, yet a buffer of 32 is refused: the size asked for does not follow
    // the text's actual length.
    EXPECT_EQ(t->ops.addresstext(t, "localhost", out, 32, ','), TRANSPORT_TOOLARGE);

    // Ports that cannot be opened, and descriptors that are no call handle.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // A valid open descriptor, refused until it is registered as a call handle.
    const std::string stray = "TAPI" + std::to_string(pair[0]);
    for (const char* text : {"COM2:57600", "COM9", "/nonexistent/tty", "TAPI0", "TAPI", stray.c_str(),
                             "A-name-longer-than-thirty-one-chars:9600"})
        EXPECT_EQ(t->ops.connect(t, text), TRANSPORT_NOSOCKET) << text;
    // The failed attempts leave the transport down and ready for another try.
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_DOWN);
    EXPECT_EQ(t->ops.send(t, "x", 1), TRANSPORT_WRONGSTATE);
    // A registered call handle opens; a second listen or connect is refused in that state.
    PLAT_registercallhandle(pair[0]);
    // A colon with no settings after it is accepted.
    EXPECT_EQ(t->ops.listen(t, (stray + ":").c_str()), 0);
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_PENDING);
    EXPECT_EQ(t->ops.connect(t, "COM1:57600,-RTS,-CTS"), TRANSPORT_WRONGSTATE);
    EXPECT_EQ(t->ops.disconnect(t), 0);
    EXPECT_EQ(SERIAL_state(t), LINK_IDLE);
    // Withdrawing the handle makes the very same text fail again.
    PLAT_withdrawcallhandle(pair[0]);
    EXPECT_EQ(t->ops.listen(t, stray.c_str()), TRANSPORT_NOSOCKET);
    // A mapped pseudo-terminal opens with the settings a pseudo-terminal cannot follow skipped.
    EXPECT_EQ(t->ops.connect(t, "COM1:57600,-RTS,-CTS"), 0);
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_PENDING);
    t->ops.destroy(t);
    ::close(pair[0]);
    ::close(pair[1]);
    // The variable belongs to the whole process; later tests must not see this map.
    unsetenv("TOLVAR_COMPORTS");
}

// Two transports on two pseudo-terminals joined by a relay.
struct Cable : ::testing::Test {
    Relay relay;
    Transport* host = nullptr;
    Transport* join = nullptr;
    void SetUp() override {
        relay.start();
        host = SERIAL_create(250, 128, 128);
        join = SERIAL_create(250, 128, 128);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(join, nullptr);
    }
    // The transports go while the relay still runs, and the real clock comes back for the tests
    // that follow. Stopping a relay twice does no harm, as it joins its thread just once.
    void TearDown() override {
        if (join) join->ops.destroy(join);
        if (host) host->ops.destroy(host);
        relay.stop();
        PLAT_userealclock();
    }
    // Usable again after both ends have disconnected. A failed ASSERT returns from this function
    // alone.
    void link() {
        ASSERT_EQ(host->ops.listen(host, (relay.a.path + ":57600,-RTS,-CTS").c_str()), 0);
        ASSERT_EQ(join->ops.connect(join, relay.b.path.c_str()), 0);
        ASSERT_TRUE(waitfor([&] { return linkup(host) && linkup(join); }, 5000))
            << host->ops.linkstate(host) << " " << join->ops.linkstate(join);
    }
};

TEST_F(Cable, ConnectRequestsASecondApartRepairALostOne) {
    PLAT_usevirtualclock(10000, 1);
    // A request has no data, so it is exactly the overhead, 16 bytes, and is swallowed whole.
    relay.swallow[1] = SERIAL_FRAMEOVERHEAD;   // the joiner's first request
    ASSERT_EQ(host->ops.listen(host, relay.a.path.c_str()), 0);
    ASSERT_EQ(join->ops.connect(join, (relay.b.path + ":57600").c_str()), 0);
    ASSERT_TRUE(waitfor([&] { return relay.swallow[1] == 0; }, 2000)) << "no first request";
    PLAT_advanceclock(999);
    // The wait runs in real time while the virtual clock stands at 999 ms after the request,
    // giving a too early one 300 ms to show itself.
    EXPECT_FALSE(waitfor([&] { return linkup(host); }, 300)) << "a request came sooner than 1000 ms";
    // Now 1001 ms have passed, so the second request is due and gets through.
    PLAT_advanceclock(2);
    EXPECT_TRUE(waitfor([&] { return linkup(host) && linkup(join); }, 2000));
}

TEST_F(Cable, TenThousandPacketsEachWay) {
    link();
    // Packets are held to 247 bytes, since the default maximum of 250 would produce some that the
    // transport refuses.
    exchange(host, join, 10000, 60, nullptr, SERIAL_MAXDATA);
}

// The traffic figures count every byte that crossed the port, frame overhead included: once the
// line is quiet, what one side wrote is what the other read.
TEST_F(Cable, TheWireFiguresCountWhatCrossedThePort) {
    link();
    // A maximum of 1 makes each packet one byte, so 300 packets put at least 300 * 17 = 5100 bytes
    // on the wire. Acknowledgements, requests and repeats may add more.
    exchange(host, join, 300, 30, nullptr, 1);
    for (Transport* t : {host, join}) {
        EXPECT_GE(t->wirebytessent.load(), 300u * (SERIAL_FRAMEOVERHEAD + 1));
        EXPECT_GE(t->wirepacketssent.load(), 300u);
        EXPECT_GE(t->wirepacketsreceived.load(), 300u);
    }
    EXPECT_TRUE(waitfor([&] {
        return host->wirebytessent.load() == join->wirebytesreceived.load() &&
               join->wirebytessent.load() == host->wirebytesreceived.load();
    }, 3000)) << host->wirebytessent.load() << " " << join->wirebytesreceived.load() << " "
              << join->wirebytessent.load() << " " << host->wirebytesreceived.load();
}

TEST_F(Cable, TenThousandPacketsEachWayOverADamagedLine) {
    // About one byte in 5000 is changed. Packets average 124 bytes plus 16 of overhead, so 20000
    // of them are some 2.8 million bytes and about 560 damaged ones, well above the 100 checked
    // below.
    relay.damage = 5000;
    link();
    exchange(host, join, 10000, 90, nullptr, SERIAL_MAXDATA);
    EXPECT_GT(relay.damaged.load(), 100u);
}

TEST_F(Cable, PacketsAboveAFrameAreRefused) {
    link();
    const auto big = filled(250, 0);
    // 248 is within the 250 the transport was created with but over what a frame holds; 251 is
    // over both.
    EXPECT_EQ(host->ops.send(host, big.data(), 248), TRANSPORT_TOOLARGE);
    EXPECT_EQ(host->ops.send(host, big.data(), 251), TRANSPORT_TOOLARGE);
    // An empty send queues nothing and returns the place the next packet would take, which is why
    // the real packet after it also gets 1.
    EXPECT_EQ(host->ops.send(host, nullptr, 0), 1);
    EXPECT_EQ(host->ops.send(host, big.data(), 247), 1);
    uint8_t buf[256];
    // Peeking reads the length and leaves the packet in place.
    ASSERT_TRUE(waitfor([&] { return join->ops.peek(join, buf, sizeof buf, nullptr) == 247; }, 2000));
}

TEST_F(Cable, SilenceEndsTheLink) {
    PLAT_usevirtualclock(10000, 1);
    link();
    relay.cut = true;   // from now on nothing gets through
    // One millisecond short of a silence limit of 120000; the next advance passes it.
    PLAT_advanceclock(119999);
    EXPECT_FALSE(waitfor([&] { return !linkup(host) || !linkup(join); }, 300)) << "went down before the limit";
    PLAT_advanceclock(2);
    ASSERT_TRUE(waitfor([&] { return SERIAL_state(host) == SERIAL_CLOSING && SERIAL_state(join) == SERIAL_CLOSING; }, 2000));
    EXPECT_EQ(host->ops.linkstate(host), TRANSPORT_DOWN);
    // Each side sent its disconnect (into the cut line).
    for (int dir = 0; dir < 2; dir++) {
        // Gathered over several polls because a frame may arrive in pieces. The comparison wants
        // exactly one control frame; frames with other values in word 0 are not counted.
        std::vector<uint8_t> held;
        EXPECT_TRUE(waitfor([&] {
            const auto more = relay.takeheld(dir);
            held.insert(held.end(), more.begin(), more.end());
            return controlcodes(held) == std::vector<uint32_t>{RELINK_DISCONNECT};
        }, 2000)) << "direction " << dir;
    }
}

TEST_F(Cable, DisconnectClosesBothEnds) {
    link();
    EXPECT_EQ(join->ops.disconnect(join), 0);
    EXPECT_EQ(SERIAL_state(join), LINK_IDLE);
    // The side that disconnects is idle at once, while its peer is closing when the notice arrives
    // and refuses to send.
    ASSERT_TRUE(waitfor([&] { return SERIAL_state(host) == SERIAL_CLOSING; }, 2000));
    EXPECT_EQ(host->ops.linkstate(host), TRANSPORT_DOWN);
    // The peer needs its own disconnect to leave the closing state before it can listen again.
    EXPECT_EQ(host->ops.send(host, "x", 1), TRANSPORT_WRONGSTATE);
    // The closed side can link again.
    EXPECT_EQ(host->ops.disconnect(host), 0);
    link();
}

TEST_F(Cable, APeerThatWentAwayFailsWritesNotTheProcess) {
    link();
    // The relay thread polls and reads this master, so it must end before the descriptor is
    // closed.
    relay.stop();
    relay.a.closemaster();   // the host's port now answers EIO
    const auto packet = filled(200, 1);
    int32_t queued = 0;
    for (int i = 0; i < 40; i++) queued = host->ops.send(host, packet.data(), 200);
    // The last result is the packet's place in the queue: 40 sends with none released give 40.
    EXPECT_EQ(queued, 40) << "the packets stay queued";
    EXPECT_GT(SERIAL_writefailures(host), 0u);
    // An empty send reports the next place, 41, without adding a packet.
    EXPECT_EQ(host->ops.send(host, nullptr, 0), 41);
}

}  // namespace
