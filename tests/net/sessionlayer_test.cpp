/*
 * Drives a session from the far end of a loopback transport pair: the tests put hand-built packets
 * in at the peer and check what the session stores, answers or sends back. The session also has a
 * poll thread, so a packet may be taken by that thread or by the test's own pump under the session
 * lock, and the checks have to hold in both cases. Tests about players or input first send a
 * player table, because input frames are laid out by table slot. The ring, wire format and
 * round-trip filter tests need no session and call those functions directly.
 */
#include "net/sessionlayer.h"

#include "../fuzz/netfeed.h"
#include "nettestutil.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A session over one end of a loopback pair; the test drives the other end as a raw peer.
struct SessionFixture {
    Transport* raw = nullptr;
    SessionObj* session = nullptr;
    // The given maximum applies to the session's end alone. The peer stays at 250 bytes, so a test
    // can make the session's own transport refuse a packet without limiting what the peer may
    // send.
    explicit SessionFixture(int32_t sessionmaxpacket = 250) {
        Transport* mine = LOOP_create(sessionmaxpacket, 128, 128);
        raw = LOOP_create(250, 128, 128);
        // The peer has to be listening, and its address known as text, before the session's end
        // can connect to it.
        raw->ops.listen(raw, "");
        char number[64];
        raw->ops.addresstext(raw, "localhost", number, sizeof number, 0);
        mine->ops.connect(mine, number);
        session = SESS_create(mine, true);
    }
    ~SessionFixture() {
        SESS_destroy(session);
        raw->ops.destroy(raw);
    }
    // A packet from the peer; the session's poll thread or the caller's pump takes it.
    void send(const Bytes& packet) const { ASSERT_GT(raw->ops.send(raw, packet.data(), int32_t(packet.size())), 0); }
    // Takes packets until none is left, holding the lock so that the poll thread cannot be in the
    // middle of one. On return the packets sent earlier have been handled, whichever thread took
    // them.
    void pump() const {
        std::lock_guard<std::recursive_mutex> hold(session->lock);
        while (SESS_pumpone(session)) {
        }
    }
    // The next packet the session sent that is not a bare timing message, its trailer removed unless
    // raw is asked for; empty after 2 s.
    Bytes next(bool raw = false) const {
        Bytes out = nextpacket();
        // A trailer is the ten bytes before the type byte, announced by bit 0x40 of that type. A
        // 15-byte packet is cut to its 4 body bytes, then the type goes back on without the bit,
        // which leaves 5 bytes.
        if (!raw && out.size() >= 11 && (out.back() & 0x40)) {
            const uint8_t type = out.back() & 0xBF;
            out.resize(out.size() - 11);
            out.push_back(type);
        }
        return out;
    }
    // Polls the peer's end until a packet other than a timing message comes. It is separate from
    // next, where the parameter `raw` hides the transport of the same name.
    Bytes nextpacket() const {
        Bytes out;
        nettest::waitfor([&] {
            uint8_t buf[256];
            for (;;) {
                const int32_t n = raw->ops.receive(raw, buf, sizeof buf, nullptr);
                if (n <= 0) return false;
                // Eleven bytes with type 0x40 are a trailer and nothing else. The session sends
                // these by itself on an idle link, so one can turn up between any two packets a
                // test waits for.
                if (n == 11 && buf[10] == 0x40) continue;
                out.assign(buf, buf + n);
                return true;
            }
        }, 2000);
        return out;
    }
    // Nothing but timing messages waits at the peer.
    bool quiet() const {
        uint8_t buf[256];
        for (;;) {
            const int32_t n = raw->ops.receive(raw, buf, sizeof buf, nullptr);
            if (n <= 0) return true;
            if (!(n == 11 && buf[10] == 0x40)) return false;
        }
    }
};

// Appends the value with its low byte first, the byte order of the tags and trailers built here.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

// A type-1 packet of one entry.
Bytes playerpacket(int32_t index, const char* name, uint32_t localref, size_t cut = SESS_PLAYERSIZE) {
    SessionPlayer p;
    p.index = index;
    std::strncpy(p.name, name, sizeof p.name - 1);
    p.localref = localref;
    p.kind = index + 1;
    Bytes b(SESS_PLAYERSIZE);
    SESS_writeplayer(p, b.data());
    b.resize(cut);
    b.push_back(SESS_PLAYER);
    return b;
}

// Lays out the tag, the body and then the type as the last byte. The body is a std::string so that
// it can hold a NUL; a caller that wants the terminator on the wire has to count it in the length.
Bytes tagged(uint8_t type, uint32_t tag, const std::string& body) {
    Bytes b;
    put32(b, tag);
    b.insert(b.end(), body.begin(), body.end());
    b.push_back(type);
    return b;
}

// The table: entries 0..count-1, those from `local` on local to the session.
void maketable(const SessionFixture& f, int count, int firstlocal, int localcount) {
    // Entries go out in ascending order because index 0 starts a new table and would wipe the ones
    // sent before it. The local reference is i + 1, so that slot 0 can be local without using the
    // value 0, which means remote.
    for (int i = 0; i < count; i++) {
        const bool local = i >= firstlocal && i < firstlocal + localcount;
        f.send(playerpacket(i, ("P" + std::to_string(i)).c_str(), local ? uint32_t(i + 1) : 0));
    }
    f.pump();
}

TEST(SessionLayer, PlayerEntriesTravelFieldByField) {
    SessionPlayer p;
    p.index = 7;
    std::strcpy(p.name, "Default");
    p.devtype = 3;
    p.devsubtype = 9;
    p.flags = 0x12345678;
    p.afterword = 0xCAFEBABE;
    p.kind = 4;
    p.localref = 2;
    uint8_t wire[SESS_PLAYERSIZE];
    SESS_writeplayer(p, wire);
    // Multi-byte fields travel low byte first: offset 72 holds 0x78, the low byte of flags, and
    // offset 79 holds 0xCA, the high byte of afterword, which ends there.
    EXPECT_EQ(wire[0], 7);
    EXPECT_EQ(std::memcmp(wire + 36, "Default", 8), 0);
    EXPECT_EQ(wire[68], 3);
    EXPECT_EQ(wire[69], 9);
    EXPECT_EQ(wire[72], 0x78);
    EXPECT_EQ(wire[79], 0xCA);
    EXPECT_EQ(wire[80], 4);
    EXPECT_EQ(wire[100], 2);
    // The wire buffer starts uninitialised, so these high bytes and gaps between fields read 0
    // only if the writer fills them itself.
    for (int zero : {4, 35, 70, 71, 84, 99, 104}) EXPECT_EQ(wire[zero], 0) << zero;
    SessionPlayer back;
    SESS_readplayer(wire, back);
    EXPECT_EQ(back.index, 7);
    EXPECT_STREQ(back.name, "Default");
    EXPECT_EQ(back.flags, p.flags);
    EXPECT_EQ(back.afterword, p.afterword);
    EXPECT_EQ(back.kind, 4);
    EXPECT_EQ(back.localref, 2u);
}

TEST(SessionLayer, RingsKeepOrderAndDropTheOldestOnlyWhenAsked) {
    // A ring made with 4 elements holds 3 messages: the fourth put below finds it full.
    MsgRing* ring = RING_create(SESS_RINGELEM, 4);
    ASSERT_NE(ring, nullptr);
    SessionMsg m;
    EXPECT_TRUE(RING_isempty(ring));
    EXPECT_FALSE(RING_peek(ring, m));
    for (int i = 0; i < 3; i++) {
        m.type = uint8_t(i);
        m.length = int16_t(i + 1);
        m.payload[0] = uint8_t(10 + i);
        EXPECT_EQ(RING_put(ring, m, false), 1);
    }
    m.type = 9;
    EXPECT_EQ(RING_put(ring, m, false), -1) << "a full ring refuses without overwrite";
    EXPECT_EQ(RING_put(ring, m, true), 1) << "...and drops the oldest with it";
    SessionMsg out;
    // The overwriting put pushed out the message of type 0, so the next oldest comes first: type
    // 1, length 2, first byte 11.
    ASSERT_TRUE(RING_get(ring, out));
    EXPECT_EQ(out.type, 1);
    EXPECT_EQ(out.length, 2);
    EXPECT_EQ(out.payload[0], 11);
    // The size check comes ahead of the overwrite rule: asking to drop the oldest does not get an
    // oversized message in.
    m.length = SESS_MAXPAYLOAD + 1;
    EXPECT_EQ(RING_put(ring, m, true), -1) << "a payload larger than an element is refused";
    RING_free(ring);
}

// An input message holds one chunk per record that is not all zero: a lead byte of table index x 9
// + used length, then the used bytes. The used length runs to the last nonzero byte, so {0, 5, 0,
// ...} at index 2 becomes 20, 0, 5. Lengths stay within 1 to 8, so dividing the lead byte by 9
// gives back the index and the remainder gives the length.
TEST(SessionLayer, InputMessagesCarryOnlyTheUsedBytesOfEachRecord) {
    struct Case {
        const char* what;
        std::vector<Bytes> records;   // one per local player
        Bytes expect;                 // payload; the type byte is checked apart
    };
    // Local players at indices 1 and 2 of a three-entry table.
    const Case cases[] = {
        {"first and fifth byte: index x 9 + 5 and five bytes",
         {{7, 0, 0, 0, 9, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
         {1 * 9 + 5, 7, 0, 0, 0, 9}},
        {"all-zero records are left out", {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}, {}},
        {"a full record and a one-byte one",
         {{1, 2, 3, 4, 5, 6, 7, 8}, {0, 5, 0, 0, 0, 0, 0, 0}},
         {1 * 9 + 8, 1, 2, 3, 4, 5, 6, 7, 8, 2 * 9 + 2, 0, 5}},
    };
    SessionFixture f;
    maketable(f, 3, 1, 2);
    ASSERT_EQ(f.session->localcount, 2);
    ASSERT_EQ(f.session->firstlocal, 1);
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The session takes the records as one flat array, 8 bytes for each local player in table
        // order.
        Bytes flat;
        for (const Bytes& r : c.records) flat.insert(flat.end(), r.begin(), r.end());
        // The result is the number of own frames now outstanding. The peer sends no input here, so
        // it grows by one per case.
        EXPECT_EQ(SESS_sendinput(f.session, 2, 8, flat.data()), sent + 1);
        EXPECT_EQ(SESS_stat(f.session, NETTAG("rbal")), 999) << "no input came back since this one";
        const Bytes packet = f.next();
        ASSERT_FALSE(packet.empty());
        const uint8_t type = packet.back();
        const size_t end = packet.size() - 1;
        // The type is 32 for input, plus 16, plus the frames outstanding before this one. The
        // three cases therefore give 48, 49 and 50.
        EXPECT_EQ(type, 32 + 16 + sent) << "backlog in the type byte";
        EXPECT_EQ(Bytes(packet.begin(), packet.begin() + long(end)), c.expect);
        sent++;
    }
    // No records are passed, so both refusals must be decided from the counts before the data is
    // read.
    EXPECT_EQ(SESS_sendinput(f.session, 1, 8, nullptr), -1) << "n must be the local count";
    EXPECT_EQ(SESS_sendinput(f.session, 2, 4, nullptr), -2) << "records are 8 bytes";
}

TEST(SessionLayer, AFullWindowRefusesInputAndSendsNothing) {
    SessionFixture f;
    maketable(f, 2, 0, 1);
    const uint8_t record[8] = {1};
    // The window holds 31 frames. No remote input arrives to match them, so the returned count
    // climbs from 1 to 31.
    for (int i = 0; i < 31; i++) ASSERT_EQ(SESS_sendinput(f.session, 1, 8, record), i + 1);
    // Takes the 31 accepted frames off the peer's end, so that a later packet there could come
    // only from the refused send.
    for (int i = 0; i < 31; i++) ASSERT_FALSE(f.next().empty());
    EXPECT_EQ(SESS_stat(f.session, NETTAG("outq")), 31);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("lbal")), 31);
    EXPECT_EQ(SESS_sendinput(f.session, 1, 8, record), 0);
    // The condition is false by design, which turns the wait into a 50 ms pause in which a wrongly
    // sent packet would arrive.
    nettest::waitfor([] { return false; }, 50);
    EXPECT_TRUE(f.quiet()) << "a refused frame is not sent";
    SESS_resetwindow(f.session);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("outq")), 0);
    EXPECT_EQ(SESS_sendinput(f.session, 1, 8, record), 1);
}

TEST(SessionLayer, FramesCompleteWhenBothHalvesArrive) {
    SessionFixture f;
    maketable(f, 3, 1, 1);   // remote 0 and 2, local 1
    uint8_t out[32 * 8];
    // The 4 in the third byte is the mark to look for: as slot 1 starts at byte 8 of the output,
    // it must appear at out[10].
    const uint8_t mine[8] = {0, 0, 4};
    EXPECT_EQ(SESS_nextframe(f.session, 32, 8, out), 0) << "nothing yet";
    EXPECT_EQ(SESS_nextframe(f.session, 2, 8, out), -1) << "table longer than the capacity";
    EXPECT_EQ(SESS_nextframe(f.session, 32, 4, out), -2);
    ASSERT_EQ(SESS_sendinput(f.session, 1, 8, mine), 1);
    EXPECT_EQ(SESS_nextframe(f.session, 32, 8, out), 0) << "the remote half is missing";
    // The peer's frame: slot 0 two bytes, a chunk for this machine's own slot 1 (skipped), slot 2 one
    // byte, slot 40 (past the table: skipped) and a chunk running past the packet.
    f.send({0 * 9 + 2, 0xAA, 0xBB, 1 * 9 + 1, 0xEE, 2 * 9 + 1, 0xCC, 40 * 9 % 256, 8 * 9 + 8, 1, 2, 32 + 16});
    // There is no pump after the send, so this call has to take the waiting packet itself, or the
    // result would depend on the poll thread's timing.
    ASSERT_EQ(SESS_nextframe(f.session, 32, 8, out), 3);
    // Eight bytes per slot: slot 0 has the peer's two bytes padded with zeros, slot 1 has this
    // machine's own record and not the peer's 0xEE, and slot 2 has 0xCC.
    const uint8_t expect[24] = {0xAA, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0xCC, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, expect, 24), 0);
    // The peer's type byte was 32 + 16, a balance of 0. The own balance is 0 as well, because the
    // one frame sent has been matched.
    EXPECT_EQ(SESS_stat(f.session, NETTAG("rbal")), 0);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("lbal")), 0);
    EXPECT_EQ(SESS_nextframe(f.session, 32, 8, out), 0) << "the frame was taken";
    // The next remote frame clears the remote slots the peer leaves out. The own input goes first: the
    // poll thread may take the peer's frame at once, and sending input resets the peer's balance.
    ASSERT_EQ(SESS_sendinput(f.session, 1, 8, mine), 1);
    // A type byte with no chunks is a complete frame in which every slot is zero. Its balance is
    // 20 - 16 = 4, the figure read back at the end.
    f.send({32 + 20});
    ASSERT_EQ(SESS_nextframe(f.session, 32, 8, out), 3);
    // Slots 0 and 2 held 0xAA and 0xCC a frame ago and must not keep them, while slot 1 again
    // shows the own record.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[16], 0);
    EXPECT_EQ(out[10], 4);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("rbal")), 4);
}

TEST(SessionLayer, AnIndexZeroEntryStartsANewTable) {
    SessionFixture f;
    maketable(f, 4, 2, 2);
    SessionPlayer out[32];
    EXPECT_EQ(SESS_getplayers(f.session, 32, out), 4);
    EXPECT_EQ(f.session->localcount, 2);
    // This single local entry replaces four entries, so the local count and the first local index
    // must be worked out afresh and not added to the old ones.
    f.send(playerpacket(0, "Solo", 1));
    f.pump();
    EXPECT_EQ(SESS_getplayers(f.session, 32, out), 1);
    EXPECT_STREQ(out[0].name, "Solo");
    // The first call filled this element with a name, so an empty one shows that the answer clears
    // what lies past the table.
    EXPECT_EQ(out[1].name[0], 0);
    EXPECT_EQ(f.session->localcount, 1);
    EXPECT_EQ(f.session->firstlocal, 0);
    EXPECT_EQ(f.session->tablelength, 1);
    // Entry 2 unused, entry 3 used: only the leading run is answered; the rest is zeroed.
    f.send(playerpacket(1, "Two", 0));
    f.send(playerpacket(3, "Four", 0));
    f.pump();
    // A mark in the caller's array: it must be gone after the call, though entry 2 was never sent.
    out[2].name[0] = 'x';
    EXPECT_EQ(SESS_getplayers(f.session, 32, out), 2);
    EXPECT_EQ(out[2].name[0], 0);
    EXPECT_EQ(out[3].name[0], 0);
}

TEST(SessionLayer, TheRoundTripFilter) {
    SessionTiming t;
    // Builds the ten trailer bytes: the echo of this side's clock, the peer's clock and the signed
    // 16-bit late figure, low bytes first.
    auto trailer = [](uint32_t echo, uint32_t peer, int16_t late) {
        Bytes b;
        put32(b, echo);
        put32(b, peer);
        b.push_back(uint8_t(late));
        b.push_back(uint8_t(uint16_t(late) >> 8));
        return b;
    };
    // The first trailer after 2 s of silence: the sample replaces the figures.
    t.lastarrival = 0xFFFFF000u;   // the clocks wrap in between
    t.pavg = 500;
    t.pdev = 80;
    // The arrival wraps round to 864, which is 4960 ms after the last one in unsigned arithmetic
    // and so counts as silence. The sample is arrival minus echo, 864 - 744 = 120.
    SESS_evaltrailer(t, trailer(0xFFFFFF00u + 1000, 77, 12).data(), 0xFFFFFF00u + 1000 + 120);
    EXPECT_EQ(t.pavg.load(), 120);
    EXPECT_EQ(t.pdev.load(), 0);
    EXPECT_EQ(t.late.load(), 12);
    EXPECT_EQ(t.peerclock.load(), 77u);
    // 100 ms later a 220 ms sample: weight 100/1024, the deviation from the old average.
    const uint32_t arrival = t.lastarrival + 100;
    SESS_evaltrailer(t, trailer(arrival - 220, 78, 13).data(), arrival);
    // The deviation moves first, by |220 - 120| = 100 against the old average: 10000 / 1024 gives
    // 9. The average becomes 132880 / 1024, cut to 129.
    EXPECT_EQ(t.pdev.load(), (100 * 100 + 0 * 924) / 1024);
    EXPECT_EQ(t.pavg.load(), (100 * 220 + 120 * 924) / 1024);
    // Intervals below 10 count as 10; a 3000 ms sample and a negative one change nothing.
    const int32_t avg = t.pavg, dev = t.pdev;
    SESS_evaltrailer(t, trailer(t.lastarrival + 2 - 3000, 79, 0).data(), t.lastarrival + 2);
    // The echo lies 48 ms after the arrival, so the sample is negative. Both clocks are taken
    // relative to lastarrival, so the samples stay 3000 and -48 whether or not a rejected trailer
    // moves it.
    SESS_evaltrailer(t, trailer(t.lastarrival + 50, 80, 0).data(), t.lastarrival + 2);
    EXPECT_EQ(t.pavg.load(), avg);
    EXPECT_EQ(t.pdev.load(), dev);
    const uint32_t close = t.lastarrival + 3;
    // Only 3 ms have passed, yet the weight is 10: (10 * 1000 + 129 * 1014) / 1024 gives 137.
    SESS_evaltrailer(t, trailer(close - 1000, 81, 0).data(), close);
    EXPECT_EQ(t.pavg.load(), int32_t((10 * 1000 + int64_t(avg) * 1014) / 1024));
}

TEST(SessionLayer, TrailersCarryTheHalfRoundTrip) {
    SessionFixture f;
    f.session->timing.pavg = 120;
    f.session->timing.pdev = 30;
    // The ping is the average plus the deviation, 120 + 30, and half of it, 75, is what the
    // trailer below carries.
    EXPECT_EQ(SESS_stat(f.session, NETTAG("ping")), 150);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("pavg")), 120);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("pdev")), 30);
    EXPECT_EQ(SESS_stat(f.session, NETTAG("zzzz")), 0);
    SessionMsg m;
    // Setting the bit in the type asks for a trailer whether or not one is due.
    m.type = SESS_DATA | SESS_TRAILERBIT;
    m.length = 4;
    std::memcpy(m.payload, "abcd", 4);
    ASSERT_EQ(SESS_sendraw(f.session, m), 1);
    EXPECT_EQ(m.type, SESS_DATA | SESS_TRAILERBIT) << "the record is given back as it was";
    EXPECT_EQ(m.length, 4);
    const Bytes packet = f.next(true);
    // Four body bytes, ten of trailer and the type: the echo sits at 4, the session's clock at 8,
    // the half round trip at 12 and the type at 14.
    ASSERT_EQ(packet.size(), 15u);
    EXPECT_EQ(packet[14], SESS_DATA | SESS_TRAILERBIT);
    EXPECT_EQ(packet[12] | packet[13] << 8, 75);
    const uint32_t now = PLAT_millis();
    const uint32_t sent = uint32_t(packet[8] | packet[9] << 8 | packet[10] << 16 | uint32_t(packet[11]) << 24);
    EXPECT_LE(PLAT_elapsed(now, sent), 2000u);
    // A trailer was sent just now: the next message goes without one.
    m.type = SESS_DATA;
    ASSERT_EQ(SESS_sendraw(f.session, m), 1);
    EXPECT_EQ(f.next(true), (Bytes{'a', 'b', 'c', 'd', SESS_DATA}));
}

TEST(SessionLayer, ARefusedPacketGoesAgainWithoutItsTrailer) {
    SessionFixture f(247);   // the session's own transport takes at most 247 bytes
    // With its 4-byte tag and type byte this makes 239 bytes, and a trailer brings it to 249. That
    // is over the session's 247, while 239 fits.
    Bytes body(234, 'x');
    f.session->timing.lasttrailer = PLAT_millis() - 5000;   // a trailer is due
    ASSERT_EQ(SESS_senddata(f.session, NETTAG("bigd"), int32_t(body.size()), body.data()), 1);
    const Bytes packet = f.next(true);
    ASSERT_EQ(packet.size(), 239u) << "249 bytes refused, sent again without the trailer";
    EXPECT_EQ(packet.back(), SESS_DATA);
    // A trailer asked for is never dropped: the message is lost instead.
    SessionMsg m;
    m.type = SESS_DATA | SESS_TRAILERBIT;
    // 238 + 10 + 1 is again 249 bytes, but here the caller set the trailer bit, so there is no
    // shorter form to fall back on.
    m.length = 238;
    EXPECT_EQ(SESS_sendraw(f.session, m), 0);
}

TEST(SessionLayer, ControlAndDataMessages) {
    SessionFixture f;
    ASSERT_EQ(SESS_sendtext(f.session, NETTAG("name"), "Alice"), 1);
    // The terminating NUL travels with the text, hence 6 bytes for five letters.
    EXPECT_EQ(f.next(), tagged(SESS_CONTROL, NETTAG("name"), std::string("Alice\0", 6)));
    f.send(tagged(SESS_CONTROL, NETTAG("chat"), std::string("a long text\0", 12)));
    f.send(tagged(SESS_DATA, NETTAG("smal"), "12345"));
    char buf[64];
    // The text has 11 characters and needs a twelfth byte for its NUL, so 11 is the largest size
    // that must fail.
    EXPECT_EQ(SESS_recvcontrol(f.session, buf, 11), -1) << "the text does not fit";
    EXPECT_EQ(SESS_recvcontrol(f.session, buf, 12), int32_t(NETTAG("chat"))) << "...and stayed queued";
    EXPECT_STREQ(buf, "a long text");
    EXPECT_EQ(SESS_recvcontrol(f.session, buf, sizeof buf), 0);
    uint32_t tag = 0;
    int32_t length = 0;
    // Even when the data does not fit, tag and length are filled in, so a caller can come back
    // with a large enough buffer. The message stays queued for that second call.
    EXPECT_EQ(SESS_recvdata(f.session, &tag, &length, buf, 4), -1);
    EXPECT_EQ(tag, NETTAG("smal"));
    EXPECT_EQ(length, 5);
    EXPECT_EQ(SESS_recvdata(f.session, &tag, &length, buf, 5), 1);
    EXPECT_EQ(std::memcmp(buf, "12345", 5), 0);
    EXPECT_EQ(SESS_recvdata(f.session, &tag, &length, buf, 5), 0);
    // 'brok' breaks the link, and the peer's session then reads 'brok'.
    EXPECT_EQ(SESS_sendtext(f.session, NETTAG("brok"), ""), 0);
    EXPECT_EQ(f.raw->ops.linkstate(f.raw), TRANSPORT_DOWN);
    EXPECT_EQ(SESS_recvcontrol(f.session, buf, sizeof buf), int32_t(NETTAG("brok")));
}

TEST(SessionLayer, EchoesAndDisconnectOrders) {
    SessionFixture f;
    // The first two bytes are a hop count, low byte first. The session lowers 2 to 1 and sends the
    // rest back unchanged.
    f.send({2, 0, 'h', 'i', SESS_ECHO});
    EXPECT_EQ(f.next(), (Bytes{1, 0, 'h', 'i', SESS_ECHO}));
    // The disconnect is queued behind the echo and serves as a marker: once the link is down the
    // echo has been dealt with, so the quiet check needs no further pause.
    f.send({0, 0, 'h', SESS_ECHO});
    f.send({SESS_DISCONNECT});
    ASSERT_TRUE(nettest::waitfor([&] { return f.raw->ops.linkstate(f.raw) == TRANSPORT_DOWN; }, 2000));
    EXPECT_TRUE(f.quiet()) << "an echo at hop count 0 is not returned";
}

TEST(SessionLayer, MalformedPacketsAreDropped) {
    struct Case {
        const char* what;
        Bytes packet;
    };
    // With tag and type these come to 249 and 246 bytes, within the loopback's 250, so it is the
    // session that must turn them down and not the transport.
    Bytes longtext = tagged(SESS_CONTROL, NETTAG("chat"), std::string(244, 'y'));
    Bytes longdata = tagged(SESS_DATA, NETTAG("smal"), std::string(241, 'z'));
    const Case cases[] = {
        {"empty packet", {}},
        {"trailer bit on ten bytes", {1, 1, 1, 1, 1, 1, 1, 1, 1, 0x40 | SESS_DATA}},
        {"player entry of 107 bytes", playerpacket(0, "Short", 1, 107)},
        {"player index 32", playerpacket(32, "Far", 1)},
        {"control text shorter than its tag", {'a', 'b', 'c', SESS_CONTROL}},
        {"data shorter than its tag", {'a', 'b', SESS_DATA}},
        {"echo shorter than its hop count", {5, SESS_ECHO}},
        {"control text larger than a ring element", longtext},
        {"data larger than a ring element", longdata},
        {"unknown type", {1, 2, 3, 17}},
    };
    SessionFixture f;
    // This table has to survive each case: the loop checks that it still has two entries, the
    // first of them named P0.
    maketable(f, 2, 1, 1);
    // The loopback never carries an empty packet: a fed transport brings every case too.
    netfeed::FeedTransport* feed = netfeed::create();
    SessionObj* fed = SESS_create(feed, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Held before the packet is queued, so the poll thread does not take it first.
            std::lock_guard<std::recursive_mutex> hold(fed->lock);
            netfeed::push(feed, c.packet.data(), c.packet.size());
            // A dropped packet still counts as one taken, so a loop on this result carries on past
            // it; the 0 that follows shows that nothing else was queued.
            EXPECT_EQ(SESS_pumpone(fed), 1);
            EXPECT_EQ(SESS_pumpone(fed), 0);
        }
        if (!c.packet.empty()) {
            f.send(c.packet);
            f.pump();
        }
        SessionPlayer out[32];
        EXPECT_EQ(SESS_getplayers(f.session, 32, out), 2);
        EXPECT_STREQ(out[0].name, "P0");
        EXPECT_TRUE(RING_isempty(f.session->controlring));
        EXPECT_TRUE(RING_isempty(f.session->dataring));
    }
    SESS_destroy(fed);
    // A text without its NUL is cut at the packet's end.
    f.send(tagged(SESS_CONTROL, NETTAG("chat"), "no end"));
    char buf[64];
    EXPECT_EQ(SESS_recvcontrol(f.session, buf, sizeof buf), int32_t(NETTAG("chat")));
    EXPECT_STREQ(buf, "no end");
}

TEST(SessionLayer, TheIdleLinkCarriesTimingMessages) {
    SessionFixture f;
    uint8_t buf[256];
    int32_t n = 0;
    // Reads the transport directly because the fixture's next skips the very messages this test
    // looks for.
    ASSERT_TRUE(nettest::waitfor([&] {
        n = f.raw->ops.receive(f.raw, buf, sizeof buf, nullptr);
        return n > 0;
    }, 3000));
    EXPECT_EQ(n, 11);
    EXPECT_EQ(buf[10], 0x40);
    // The peer's reply with an echo of that clock gives a round trip.
    Bytes reply(buf, buf + 10);
    const uint32_t theirs = uint32_t(buf[4] | buf[5] << 8 | buf[6] << 16 | uint32_t(buf[7]) << 24);
    reply.assign(11, 0);
    // The session's clock, found at bytes 4 to 7 of its message, goes back in the echo position at
    // bytes 0 to 3. The peer clock and late figure stay 0.
    for (int i = 0; i < 4; i++) reply[size_t(i)] = uint8_t(theirs >> (8 * i));
    reply[10] = 0x40;
    // A mark well above the final bound. The test relies on the peer's first trailer replacing the
    // average, since blending in one sample would leave it near 9999.
    f.session->timing.pavg = 9999;
    f.send(reply);
    ASSERT_TRUE(nettest::waitfor([&] { return SESS_stat(f.session, NETTAG("pavg")) != 9999; }, 2000));
    EXPECT_LE(SESS_stat(f.session, NETTAG("pavg")), 2500);
}

}  // namespace
