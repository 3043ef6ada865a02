/*
 * Runs a relay hub between two loopback links and checks what comes out at either end. HubFixture
 * puts a host session on link 0 and a bare transport on link 1, so a test can write any packet as
 * the joining machine and read the hub's answer byte for byte. Packets carry their type in the
 * last byte; the small builders below append it. Results are read by polling in real time with a
 * limit, and an empty result stands for silence. Only the last two tests call HUB_pump themselves.
 */
#include "net/relayhub.h"

#include "nettestutil.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The address is asked for after listen and handed straight to connect, so no fixed address is
// needed. The caller gets the connecting end and still holds the listener.
Transport* pairedwith(Transport* listener, int32_t maxpacket = 250) {
    listener->ops.listen(listener, "");
    char number[64];
    listener->ops.addresstext(listener, "localhost", number, sizeof number, 0);
    Transport* t = LOOP_create(maxpacket, 128, 128);
    t->ops.connect(t, number);
    return t;
}

// Least significant byte first: 0x01020304 is appended as 04 03 02 01.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

// The tag leads and the type trails, so body "abc" makes 4 + 3 + 1 = 8 bytes.
Bytes tagged(uint8_t type, uint32_t tag, const std::string& body) {
    Bytes b;
    put32(b, tag);
    b.insert(b.end(), body.begin(), body.end());
    b.push_back(type);
    return b;
}

// Control text travels with its terminating zero, placed before the type byte: "b" makes 4 + 1 + 1
// + 1 = 7 bytes.
Bytes text(uint32_t tag, const std::string& body) { return tagged(SESS_CONTROL, tag, body + std::string(1, '\0')); }

// The host's arrangement: its session over a loopback pair to link 0; link 1 a second pair whose far
// end the test drives as the joining machine.
struct HubFixture {
    HubObj* hub = nullptr;
    SessionObj* session = nullptr;
    Transport* raw = nullptr;
    HubFixture() {
        Transport* link0 = LOOP_create(250, 128, 128);
        Transport* sessionside = pairedwith(link0);
        Transport* link1 = LOOP_create(250, 128, 128);
        raw = pairedwith(link1);
        Transport* links[] = {link0, link1, nullptr};
        hub = HUB_create(links);
        session = SESS_create(sessionside, true);
    }
    // The fixture keeps no pointer to link0, link1 or the session's transport, so raw is the one
    // transport destroyed directly here.
    ~HubFixture() {
        SESS_destroy(session);
        HUB_destroy(hub);
        raw->ops.destroy(raw);
    }
    // A failed ASSERT returns from this function alone; the calling test goes on.
    void send(const Bytes& packet) const { ASSERT_GT(raw->ops.send(raw, packet.data(), int32_t(packet.size())), 0); }
    // The joining side's next packet other than timing messages, trailer removed; empty after ms.
    Bytes next(int ms = 2000) const {
        Bytes out;
        nettest::waitfor([&] {
            uint8_t buf[256];
            for (;;) {
                const int32_t n = raw->ops.receive(raw, buf, sizeof buf, nullptr);
                if (n <= 0) return false;
                out.assign(buf, buf + n);
                // Bit 0x40 in the type byte marks an 11-byte trailer whose last byte is the type
                // itself. A 17-byte packet becomes its first 6 bytes plus the type with the bit
                // cleared, so tests can compare it with a packet built without a trailer.
                if (n >= 11 && (buf[n - 1] & 0x40)) {
                    out.resize(size_t(n - 11));
                    out.push_back(buf[n - 1] & 0xBF);
                }
                // A lone zero type byte is a timing message. It is cleared before reading on, so a
                // timeout after nothing but timing messages still returns empty.
                if (out.size() == 1 && out[0] == 0) {
                    out.clear();
                    continue;
                }
                return true;
            }
        }, ms);
        return out;
    }
    // The host session's next control message.
    std::string control(uint32_t* tag, int ms = 2000) const {
        // Zeroed so that a timeout returns an empty string; the tag is then 0.
        char buf[256] = {};
        int32_t got = 0;
        nettest::waitfor([&] {
            got = SESS_recvcontrol(session, buf, sizeof buf);
            return got != 0;
        }, ms);
        *tag = uint32_t(got);
        return buf;
    }
    // Waits for the host's name because a chat addressed to it needs the name in place. The
    // joiner's name needs no wait: it goes ahead of later packets on the same link.
    void names() const {
        ASSERT_EQ(SESS_sendtext(session, NETTAG("name"), "Host"), 1);
        send(text(NETTAG("name"), "Guest"));
        ASSERT_TRUE(nettest::waitfor([&] { return std::strcmp(hub->links[0]->name, "Host") == 0; }, 2000));
    }
};

Bytes playerpacket(int32_t index, const char* name, uint32_t localref) {
    SessionPlayer p;
    p.index = index;
    std::strncpy(p.name, name, sizeof p.name - 1);
    p.localref = localref;
    // Not zero, so that a test can see the hub clear it in the copy for another machine.
    p.afterref = 0x55;
    p.kind = index + 1;
    Bytes b(SESS_PLAYERSIZE);
    SESS_writeplayer(p, b.data());
    b.push_back(SESS_PLAYER);
    return b;
}

TEST(RelayHub, InputGoesStraightToTheOtherLinkWithItsTypeByte) {
    HubFixture f;
    ASSERT_TRUE(HUB_istwoplayer(f.hub));
    EXPECT_FALSE(HUB_isnottwoplayer(f.hub));
    // The merged table: the host's entry 0, the joiner's entry 1.
    f.send(playerpacket(0, "Guest", 0));
    SessionPlayer players[2] = {};
    std::strcpy(players[0].name, "Default");
    players[0].localref = 1;
    SESS_sendplayers(f.session, 1, players);
    // The joiner's text is sent first, yet the merged text lists link 0's "b" before link 1's "a":
    // the order is that of the links.
    f.send(text(NETTAG("sync"), "a"));
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("sync"), "b"), 1);
    uint32_t tag;
    ASSERT_EQ(f.control(&tag), "0\fb\na\n");
    ASSERT_EQ(f.session->localcount, 1);
    ASSERT_EQ(f.session->firstlocal, 0);
    // The joiner's frame with backlog 3 reaches the host's window unchanged.
    f.send({1 * 9 + 2, 7, 8, 32 + 19});
    const uint8_t mine[8] = {0, 0, 0, 9};
    ASSERT_EQ(SESS_sendinput(f.session, 1, 8, mine), 1);
    // Eight bytes per entry: the joiner's input starts at frame[8], and the host's 9 stands at
    // frame[3].
    uint8_t frame[32 * 8] = {};
    ASSERT_TRUE(nettest::waitfor([&] { return SESS_nextframe(f.session, 32, 8, frame) == 2; }, 2000));
    EXPECT_EQ(frame[8], 7);
    EXPECT_EQ(frame[9], 8);
    EXPECT_EQ(frame[3], 9);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("rbal")), 3);
    // ...and the host's own input reaches the joiner with its type byte.
    Bytes got;
    // Skips the table and sync packets sent earlier. An empty result ends the loop too, so a
    // missing input packet fails the comparison instead of hanging.
    do got = f.next(); while (!got.empty() && (got.back() == SESS_PLAYER || got.back() == SESS_CONTROL));
    // The host gave 8 bytes, but its trailing zeros are not sent: the last nonzero byte is the
    // fourth, hence count 4.
    EXPECT_EQ(got, (Bytes{0 * 9 + 4, 0, 0, 0, 9, 32 + 16}));
}

// A name before the tab selects the link, whatever its case, and the receiver sees the sender's
// name in its place.
TEST(RelayHub, ChatIsRoutedByPlayerName) {
    HubFixture f;
    f.names();
    uint32_t tag;
    f.send(text(NETTAG("chat"), "hOsT\thello"));
    EXPECT_EQ(f.control(&tag), "Guest\thello");
    EXPECT_EQ(tag, NETTAG("chat"));
    EXPECT_EQ(f.next(200), Bytes{}) << "only the named link gets it";
    // An unknown name reaches nobody: the next text at either end is the one sent after it.
    f.send(text(NETTAG("chat"), "nobody\thello"));
    f.send(text(NETTAG("chat"), "to all"));
    EXPECT_EQ(f.control(&tag), "Guest\tto all");
    EXPECT_EQ(f.next(), text(NETTAG("chat"), "Guest\tto all")) << "the sender gets it too";
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("chat"), "guest\tback"), 1);
    EXPECT_EQ(f.next(), text(NETTAG("chat"), "Host\tback"));
}

// The merged text starts with the receiver's own link number and a form feed, so the host reads
// "0" where the joiner reads "1".
TEST(RelayHub, SyncTextsAreMergedOnceEveryLinkHasOne) {
    HubFixture f;
    uint32_t tag;
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("sync"), "first"), 1);
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("sync"), "second"), 1);
    EXPECT_EQ(f.control(&tag, 300), "") << "link 0 alone produces nothing";
    f.send(text(NETTAG("sync"), "theirs"));
    EXPECT_EQ(f.control(&tag), "0\ffirst\ntheirs\n") << "the second pending text was ignored";
    EXPECT_EQ(tag, NETTAG("sync"));
    EXPECT_EQ(f.next(), text(NETTAG("sync"), "1\ffirst\ntheirs\n"));
    // A withdrawn 'sync' is answered with 'usyn' to that link alone.
    f.send(text(NETTAG("sync"), "again"));
    f.send(text(NETTAG("usyn"), ""));
    EXPECT_EQ(f.next(), text(NETTAG("usyn"), ""));
    EXPECT_FALSE(f.hub->links[1]->syncpending);
    EXPECT_EQ(f.control(&tag, 200), "");
    // Control tags below the letters pass to every link; a text too long is cut to one message.
    f.send(text(0x01020304, "raw"));
    EXPECT_EQ(f.control(&tag), "raw");
    EXPECT_EQ(tag, 0x01020304u);
    EXPECT_EQ(f.next(), text(0x01020304, "raw"));
    // Two texts of 200 cannot both fit. The expected size is the tag, the capped text, its
    // terminating zero and the type byte.
    const std::string big(200, 'q');
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("sync"), big.c_str()), 1);
    f.send(text(NETTAG("sync"), big));
    const Bytes merged = f.next();
    ASSERT_EQ(merged.size(), size_t(4 + HUB_MAXSYNCTEXT + 1 + 1));
}

TEST(RelayHub, PlayerTablesAreMergedAndEachMachineSeesItsOwnAsLocal) {
    HubFixture f;
    SessionPlayer mine[2] = {};
    std::strcpy(mine[0].name, "H0");
    std::strcpy(mine[1].name, "H1");
    mine[0].localref = 1;
    mine[1].localref = 2;
    SESS_sendplayers(f.session, 2, mine);
    // The joiner numbers its own players from 0. The host has two, so this one becomes entry 2 of
    // the merged table.
    f.send(playerpacket(0, "J0", 3));
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("sync"), "x"), 1);
    f.send(text(NETTAG("sync"), "y"));
    uint32_t tag;
    // The table is complete once this text arrives, as the entries are sent ahead of it; the
    // joiner likewise reads three entries first.
    ASSERT_EQ(f.control(&tag), "0\fx\ny\n");
    SessionPlayer table[32];
    ASSERT_EQ(SESS_getplayers(f.session, 32, table), 3);
    EXPECT_STREQ(table[2].name, "J0");
    EXPECT_EQ(table[0].localref, 1u);
    EXPECT_EQ(table[1].localref, 2u);
    EXPECT_EQ(table[2].localref, 0u) << "another machine's entry loses its local reference";
    EXPECT_EQ(table[2].afterref, 0u);
    EXPECT_EQ(f.session->localcount, 2);
    // The joiner sees entries 0 to 2 with only its own marked.
    for (int k = 0; k < 3; k++) {
        const Bytes p = f.next();
        ASSERT_EQ(p.size(), size_t(SESS_PLAYERSIZE + 1));
        SessionPlayer entry;
        SESS_readplayer(p.data(), entry);
        EXPECT_EQ(entry.index, k);
        EXPECT_EQ(entry.localref, k == 2 ? 3u : 0u);
    }
}

TEST(RelayHub, DataGoesToEveryLinkTheSendersCopyMarked) {
    HubFixture f;
    f.send(tagged(SESS_DATA, NETTAG("smal"), "abc"));
    // The sender's copy comes back with the top bit of its tag flipped, while the host sees the
    // plain tag.
    EXPECT_EQ(f.next(), tagged(SESS_DATA, NETTAG("smal") ^ 0x80000000u, "abc"));
    uint32_t tag = 0;
    int32_t length = 0;
    char buf[16];
    ASSERT_TRUE(nettest::waitfor([&] { return SESS_recvdata(f.session, &tag, &length, buf, sizeof buf) == 1; }, 2000));
    EXPECT_EQ(tag, NETTAG("smal"));
    EXPECT_EQ(length, 3);
    // Data shorter than its tag, a player entry past the table, an echo without its count and an
    // empty-looking trailer packet are dropped.
    f.send({1, 2, SESS_DATA});
    f.send(playerpacket(40, "Far", 0));
    f.send({3, SESS_ECHO});
    f.send({1, 2, 3, 0x40 | SESS_DATA});
    f.send({3, 0, 'e', SESS_ECHO});
    // The echo's first byte drops from 3 to 2. A reply to one of the earlier packets would have
    // been read in its place.
    EXPECT_EQ(f.next(), (Bytes{2, 0, 'e', SESS_ECHO})) << "only the echo comes back";
    EXPECT_EQ(f.hub->links[1]->table[0].name[0], 0);
}

TEST(RelayHub, ALinkDownTurnsTheKeepAliveIntoADisconnect) {
    HubFixture f;
    f.raw->ops.disconnect(f.raw);
    uint32_t tag = 0;
    std::string got;
    ASSERT_TRUE(nettest::waitfor([&] {
        HUB_pump(f.hub);
        char buf[64];
        // The wait ends at the first control message of any tag, so another one arriving before
        // 'brok' fails the test.
        tag = uint32_t(SESS_recvcontrol(f.session, buf, sizeof buf));
        return tag != 0;
    }, 5000));
    EXPECT_EQ(tag, NETTAG("brok")) << "the host's session hears of the peer's departure";
    EXPECT_TRUE(f.hub->linkdown.load());
}

TEST(RelayHub, OnlyOneThreadPumpsAtATime) {
    HubFixture f;
    // Taken the way a pump takes it: a notice's pump may be under way right now.
    while (f.hub->busy.exchange(1) != 0) std::this_thread::yield();
    f.send(tagged(SESS_DATA, NETTAG("smal"), "x"));
    EXPECT_EQ(HUB_pump(f.hub), 0) << "another pump is under way";
    EXPECT_EQ(f.next(100), Bytes{});
    // Holding the flag kept the packet waiting in the link, and the next pump delivers it.
    f.hub->busy = 0;
    EXPECT_EQ(HUB_pump(f.hub), 1);
    EXPECT_EQ(f.next(), tagged(SESS_DATA, NETTAG("smal") ^ 0x80000000u, "x"));
    // Two threads pumping while both sides send: every message arrives once, in order.
    std::atomic<bool> stop{false};
    std::thread a([&] { while (!stop) HUB_pump(f.hub); });
    std::thread b([&] { while (!stop) HUB_pump(f.hub); });
    for (int i = 0; i < 50; i++) {
        f.send(tagged(SESS_DATA, NETTAG("seqn"), std::string(1, char(i))));
        // With length 1 the message carries the first byte of i in memory, which is its value on a
        // little-endian machine.
        SESS_senddata(f.session, NETTAG("back"), 1, &i);
    }
    // Order is checked per sender, as the two streams may interleave freely. The flipped tag bit
    // tells the joiner's own copies from the host's messages.
    int own = 0, back = 0;
    while (own + back < 100) {
        const Bytes p = f.next();
        ASSERT_EQ(p.size(), 6u) << own << " " << back;
        if (p == tagged(SESS_DATA, NETTAG("seqn") ^ 0x80000000u, std::string(1, char(own)))) own++;
        else if (p == tagged(SESS_DATA, NETTAG("back"), std::string(1, char(back)))) back++;
        else FAIL() << "out of order at " << own << " " << back;
    }
    // Both threads use the hub and the stop flag, so they are joined before either goes out of
    // scope.
    stop = true;
    a.join();
    b.join();
    EXPECT_LE(HUB_lateness(f.hub), 2500);
}

}  // namespace
