/*
 * Feeds hand-made session packets to the network game and checks its state, its messages and the
 * packets it sends. The helpers at the top build a packet, push hands it to a fake transport, and
 * a pump, service, receive or sync call lets the game take it in. What the game sends is read back
 * with sent. The game and the controller records are global, so a NetFixture sets both up for one
 * test and puts the records back afterwards.
 */
#include "net/net.h"

#include "../fuzz/netfeed.h"
#include "engine/controllers.h"
#include "net/sessionlayer.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Packet layout: the tag in four bytes with the lowest first, then the body, then the type as the
// last byte. The tag's top bit therefore sits in the top bit of byte 3.
Bytes tagged(uint8_t type, uint32_t tag, const Bytes& body) {
    Bytes b;
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(tag >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    b.push_back(type);
    return b;
}
// The text's closing zero is part of the body, so it stands before the type byte.
Bytes text(uint32_t tag, const std::string& s) {
    Bytes body(s.begin(), s.end());
    body.push_back(0);
    return tagged(SESS_CONTROL, tag, body);
}
Bytes data(uint32_t tag, const Bytes& body) { return tagged(SESS_DATA, tag, body); }
// Lowest byte first: 500 becomes F4 01 00 00.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A table entry has no tag: the fixed-size record is followed directly by the type byte.
Bytes player(int32_t index, uint32_t localref, uint8_t devtype, uint32_t flags, uint32_t afterword, int32_t kind) {
    SessionPlayer p;
    p.index = index;
    std::strcpy(p.name, "Default");
    p.localref = localref;
    p.devtype = devtype;
    p.flags = flags;
    p.afterword = afterword;
    p.kind = kind;
    Bytes b(SESS_PLAYERSIZE);
    SESS_writeplayer(p, b.data());
    b.push_back(SESS_PLAYER);
    return b;
}

// The network game over a fed session, with two local controllers; the records come back after.
struct NetFixture {
    netfeed::FeedTransport* feed = nullptr;
    ControllerRec saved[MAXCONTROLLERS];
    int32_t savedcount;
    // The tests use state 3 to start in the login and state 4 to start in play.
    NetFixture(int32_t state) {
        std::memcpy(saved, controllers, sizeof saved);
        savedcount = controllercount;
        controllercount = 2;
        for (int k = 0; k < 2; k++) {
            controllers[k] = ControllerRec{};
            controllers[k].type = uint8_t(k == 0 ? CTRL_PAD : CTRL_KEYBOARD);
            controllers[k].flags = CTRLF_MAPPED;
            controllers[k].mapset = uint32_t(10 + k);
            // Not zero, so that a record kept from here can be told from one that was cleared.
            controllers[k].latched = 0x1234;
        }
        NET_init();
        feed = netfeed::create();
        NET_testsession(SESS_create(feed, true), state, true);
    }
    ~NetFixture() {
        // Shutdown comes first, while the game's own records are still in place. A login may have
        // rewritten the records and their count, so both are restored after it.
        NET_shutdown();
        std::memcpy(controllers, saved, sizeof saved);
        controllercount = savedcount;
    }
    void push(const Bytes& packet) const { netfeed::push(feed, packet.data(), packet.size()); }
    // The packets sent so far of the type (the trailer removed).
    std::vector<Bytes> sent(uint8_t type) const {
        std::vector<Bytes> out;
        // The list is shared with the transport, so it is read under the transport's lock. The
        // loop copies each packet because it may cut it below.
        std::lock_guard<std::mutex> hold(feed->lock);
        for (Bytes p : feed->sent) {
            if (p.empty()) continue;
            uint8_t t = p.back();
            // Bit 0x40 marks an 11-byte trailer whose last byte is the type. It is cut off and the
            // plain type put back: 248 bytes become 237 + 1 = 238. A marked packet shorter than 11
            // bytes is passed over.
            if (t & 0x40) {
                if (p.size() < 11) continue;
                p.resize(p.size() - 11);
                t &= 0x3F;
                p.push_back(t);
            }
            if (t == type) out.push_back(p);
        }
        return out;
    }
};

// Tab-separated login fields. The cases below show the second compared as the password, the third
// as the roster and the fourth as the version.
constexpr const char* LINE = "Alice\tpw\t77\tV0.22\t1\n";

TEST(NetSession, LoginsAreComparedFieldByField) {
    struct Case {
        const char* what;
        uint32_t tag;
        std::string combined;
        uint32_t state;
        uint32_t reason;
    };
    // The combined text is a digit, a form feed and one line for each machine. A version that is
    // not there fails like one that differs, even when both lines are missing.
    const Case cases[] = {
        {"all equal", NETTAG("sync"), std::string("0\f") + LINE + "Bob\tpw\t77\tV0.22\t1\n", NETSTATE_PLAY, NETTAG("none")},
        {"version", NETTAG("sync"), std::string("1\f") + LINE + "Bob\tpw\t77\tV0.23\t1\n", NETSTATE_FAIL, NETTAG("vers")},
        {"roster", NETTAG("sync"), std::string("0\f") + LINE + "Bob\tpw\t78\tV0.22\t1\n", NETSTATE_FAIL, NETTAG("rost")},
        {"password in letter case", NETTAG("sync"), std::string("0\f") + LINE + "Bob\tPW\t77\tV0.22\t1\n", NETSTATE_FAIL,
         NETTAG("pass")},
        {"all differ: the version first", NETTAG("sync"), std::string("0\f") + LINE + "Bob\tx\t1\tV9\t1\n", NETSTATE_FAIL,
         NETTAG("vers")},
        {"missing fields", NETTAG("sync"), std::string("0\f") + LINE + "Bob\tpw\t77\n", NETSTATE_FAIL, NETTAG("vers")},
        {"no lines at all", NETTAG("sync"), "0", NETSTATE_FAIL, NETTAG("vers")},
        {"another control message", NETTAG("chat"), "x\ty", NETSTATE_FAIL, NETTAG("sync")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetFixture f(3);
        f.push(player(0, 1, CTRL_PAD, 1, 10, 1));
        f.push(text(c.tag, c.combined));
        // A login may take several pumps. The limit of 50 turns one that never ends into a failed
        // check instead of a hang.
        for (int i = 0; i < 50 && NET_statetag() == NETSTATE_AUTH; i++) NET_pump();
        EXPECT_EQ(NET_statetag(), c.state);
        EXPECT_EQ(uint32_t(NET_event(NETEVENT_TERM)), c.reason);
    }
}

TEST(NetSession, TheMergedTableRewritesTheControllerRecords) {
    NetFixture f(3);
    // Copies are needed because the merged table moves the second local record to index 2 and puts
    // a remote one at index 1.
    const ControllerRec first = controllers[0], second = controllers[1];
    // The second argument counts this machine's records from one: 1 means controllers[0], 2 means
    // controllers[1], and 0 marks an entry of the other machine.
    f.push(player(0, 1, CTRL_PAD, 1, 10, 1));
    f.push(player(1, 0, CTRL_JOYSTICK, 0x9, 42, 2));
    f.push(player(2, 2, CTRL_KEYBOARD, 1, 11, 7));   // a kind past 4 counts as none
    // A local reference past this machine's records (from a damaged table) names no record here.
    f.push(player(3, 0xFFFFFFFFu, CTRL_MOUSE, 1, 12, 1));
    f.push(text(NETTAG("sync"), std::string("0\f") + LINE + LINE));
    for (int i = 0; i < 50 && NET_statetag() == NETSTATE_AUTH; i++) NET_pump();
    ASSERT_EQ(NET_statetag(), NETSTATE_PLAY);
    EXPECT_EQ(controllercount, 4);
    EXPECT_EQ(controllers[3].type, CTRL_MOUSE);
    EXPECT_TRUE(controllerisremote(3));
    EXPECT_EQ(std::memcmp(&controllers[0], &first, sizeof first), 0) << "a local entry gets its own record back";
    EXPECT_EQ(std::memcmp(&controllers[2], &second, sizeof second), 0);
    EXPECT_EQ(controllers[1].type, CTRL_JOYSTICK);
    // The entry's own flags 0x9 plus 0x20, the mark of a controller fed by the network.
    EXPECT_EQ(controllers[1].flags, 0x29u) << "fed by the network";
    EXPECT_EQ(controllers[1].mapset, 42u);
    EXPECT_EQ(controllers[1].latched, 0u) << "a cleared record";
    EXPECT_TRUE(controllerisremote(1));
    EXPECT_FALSE(controllerisremote(0));
    EXPECT_EQ(NET_isstate(1), 1);
    EXPECT_EQ(NET_isstate(2), 1) << "a session without hub";
    EXPECT_EQ(NET_isstate(4), 1);
    EXPECT_EQ(NET_isstate(6), 0);
}

// Nine entries are one too many. The count of 2 at the end shows that the table is refused before
// the records are rewritten.
TEST(NetSession, MoreThanEightPlayersFailTheLogin) {
    NetFixture f(3);
    for (int i = 0; i < 9; i++) f.push(player(i, 0, CTRL_PAD, 1, 0, 1));
    f.push(text(NETTAG("sync"), std::string("0\f") + LINE + LINE));
    for (int i = 0; i < 50 && NET_statetag() == NETSTATE_AUTH; i++) NET_pump();
    EXPECT_EQ(NET_statetag(), NETSTATE_FAIL);
    EXPECT_EQ(uint32_t(NET_event(NETEVENT_TERM)), NETTAG("sync"));
    EXPECT_EQ(controllercount, 2) << "the records are left alone";
}

TEST(NetSession, WholeMessagesGoOutAsSmallOrChunks) {
    NetFixture f(4);
    Bytes message(500);
    for (size_t i = 0; i < message.size(); i++) message[i] = uint8_t(i * 3);
    EXPECT_EQ(NET_send(message.data(), 0), -1);
    EXPECT_EQ(NET_send(message.data(), 233), 0);
    EXPECT_EQ(NET_send(message.data(), 500), 0);
    const std::vector<Bytes> out = f.sent(SESS_DATA);
    // One packet for the 233 bytes, then a header and three chunks for the 500: 234 + 234 + 32.
    // The sizes below add four bytes of tag and one of type.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].size(), 4u + 233 + 1);
    EXPECT_EQ(out[1], data(NETTAG("bigh"), u32(500)));
    EXPECT_EQ(out[2].size(), 4u + 234 + 1);
    EXPECT_EQ(out[3].size(), 4u + 234 + 1);
    EXPECT_EQ(out[4], data(NETTAG("bigd"), Bytes(message.begin() + 468, message.end())));
    // The hub sends each message back; the own copies are received like the peer's.
    for (const Bytes& p : out) {
        Bytes own = p;
        // Flips the top bit of the tag, which marks a message as this machine's own copy.
        own[3] ^= 0x80;
        f.push(own);
    }
    Bytes buf(600);
    // Without a buffer the call only answers the length of the next message and leaves it waiting.
    EXPECT_EQ(NET_receive(nullptr, 0), 233);
    EXPECT_EQ(NET_receive(buf.data(), 100), -1) << "too small: it stays";
    EXPECT_EQ(NET_receive(buf.data(), 233), 233);
    uint32_t total = 0, received = 0;
    // A big message that is complete but unread still counts as progress, at 100 percent. After it
    // is taken the answer is -1 and the total goes back to 0.
    EXPECT_EQ(NET_receiveprogress(&total, &received), 100);
    EXPECT_EQ(total, 500u);
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 500);
    EXPECT_EQ(std::memcmp(buf.data(), message.data(), 500), 0);
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 0);
    EXPECT_EQ(NET_receiveprogress(&total, &received), -1);
    EXPECT_EQ(total, 0u);
}

// Own and peer messages have to be put together separately, told apart by the tag's top bit. With
// one shared assembly, the own header would throw away the peer's first 234 bytes.
TEST(NetSession, TheHubMayPutTheOtherMachinesMessagesBetweenABigMessagesChunks) {
    NetFixture f(4);
    const uint32_t OWN = 0x80000000u;
    auto chunked = [](uint8_t fill) { return Bytes(300, fill); };
    // The peer's 300-byte message, this machine's own small one and own 300-byte message, chunk
    // between chunk; then a peer's header left unfinished, replaced by its next header.
    f.push(data(NETTAG("bigh"), u32(300)));
    f.push(data(NETTAG("bigd"), Bytes(234, 1)));
    NET_service();
    uint32_t total = 0, received = 0;
    // 234 of 300 bytes is 78 percent.
    EXPECT_EQ(NET_receiveprogress(&total, &received), 78) << "the peer's message on its way";
    EXPECT_EQ(total, 300u);
    f.push(data(NETTAG("smal") | OWN, Bytes{9}));
    f.push(data(NETTAG("bigh") | OWN, u32(300)));
    f.push(data(NETTAG("bigd") | OWN, Bytes(234, 2)));
    f.push(data(NETTAG("bigd"), Bytes(66, 1)));
    // This header gets no chunk. The next peer header replaces it, while the own message in
    // progress still completes with its last 66 bytes.
    f.push(data(NETTAG("bigh"), u32(50)));
    f.push(data(NETTAG("bigd") | OWN, Bytes(66, 2)));
    f.push(data(NETTAG("bigh"), u32(10)));
    f.push(data(NETTAG("bigd"), Bytes(10, 3)));
    Bytes buf(600);
    // Messages come out in the order they were completed, not begun: the small one, the peer's 300
    // (234 + 66), the own 300, then the 10.
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 1);
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 300);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 300), chunked(1));
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 300);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 300), chunked(2));
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 10);
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 0);
}

TEST(NetSession, MalformedBigMessagesAreDropped) {
    NetFixture f(4);
    Bytes buf(70000);
    // A 'bigd' without its 'bigh', a 'bigh' past 64 KB with its data, a chunk past the announced
    // total: nothing arrives. A 'bigh' of 5000 then whole chunks: one message of 5000.
    f.push(data(NETTAG("bigd"), Bytes(10, 1)));
    f.push(data(NETTAG("bigh"), u32(70000)));
    f.push(data(NETTAG("bigd"), Bytes(200, 2)));
    // The chunk of 21 passes the total of 20 and ends the whole message, so the chunk of 20 after
    // it has no header to belong to.
    f.push(data(NETTAG("bigh"), u32(20)));
    f.push(data(NETTAG("bigd"), Bytes(21, 3)));
    f.push(data(NETTAG("bigd"), Bytes(20, 3)));
    // Two bytes are too short for the four-byte total.
    f.push(data(NETTAG("bigh"), Bytes{1, 2}));
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 0);
    f.push(data(NETTAG("bigh"), u32(5000)));
    // 21 full chunks make 4914 bytes and the last one brings 86. Each is filled with its own
    // index, so the final byte must be 5000 / 234 = 21.
    for (int at = 0; at < 5000; at += 234) f.push(data(NETTAG("bigd"), Bytes(size_t(std::min(234, 5000 - at)), uint8_t(at / 234))));
    EXPECT_EQ(NET_receive(buf.data(), uint32_t(buf.size())), 5000);
    EXPECT_EQ(buf[4999], 5000 / 234);
    // Sixteen unread messages: the ring keeps fifteen and drops the rest.
    for (int i = 0; i < 17; i++) f.push(data(NETTAG("smal"), Bytes{uint8_t(i)}));
    // The bytes 0 to 14 come out in order, so a full ring loses the newest messages and not the
    // oldest.
    int got = 0;
    while (NET_receive(buf.data(), uint32_t(buf.size())) == 1) {
        EXPECT_EQ(buf[0], got);
        got++;
    }
    EXPECT_EQ(got, 15);
}

TEST(NetSession, BusyCountsStayInRange) {
    NetFixture f(4);
    // Five notices from one peer still count as one, and the five zeros further down do not take
    // the count below 0. Setting -1 only asks for the count and sends nothing.
    for (int i = 0; i < 5; i++) f.push(data(NETTAG("busy"), Bytes{1}));
    NET_service();
    EXPECT_EQ(NET_setbusy(-1), 1);
    f.push(data(NETTAG("busy") | 0x80000000u, Bytes{0}));   // the own copy is not counted
    for (int i = 0; i < 5; i++) f.push(data(NETTAG("busy"), Bytes{0}));
    NET_service();
    EXPECT_EQ(NET_setbusy(-1), 0);
    EXPECT_EQ(NET_setbusy(1), 1);
    EXPECT_EQ(NET_setbusy(1), 1);
    EXPECT_EQ(f.sent(SESS_DATA).size(), 1u) << "only a change is sent";
    EXPECT_EQ(NET_setbusy(0), 0);
}

TEST(NetSession, SyncHandshakes) {
    NetFixture f(4);
    char buf[64];
    EXPECT_EQ(NET_syncrelease(), -1);
    // One handshake at a time: a second begin is refused until the first has completed.
    EXPECT_EQ(NET_syncbegin(0, "mine"), 0);
    EXPECT_EQ(NET_syncbegin(0, "again"), -1);
    EXPECT_EQ(NET_syncwait(buf, sizeof buf), 0);
    f.push(text(NETTAG("sync"), "0\fmine\ntheirs\n"));
    EXPECT_EQ(NET_syncwait(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "0\fmine\ntheirs\n");
    // The first argument is the time allowed, and the sleep goes past it. The handshake that ran
    // out is still there to be released, and the peer's 'usyn' then ends it with -1 and an empty
    // text.
    EXPECT_EQ(NET_syncbegin(1, "late"), 0);
    PLAT_sleep(5);
    EXPECT_EQ(NET_syncwait(buf, sizeof buf), -2) << "past the deadline";
    EXPECT_EQ(NET_syncrelease(), 0);
    f.push(text(NETTAG("usyn"), ""));
    EXPECT_EQ(NET_syncwait(buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    // Agreement points: equal lines agree, unequal ones end the game on this side.
    EXPECT_EQ(NET_syncpointstep(), 1);
    EXPECT_EQ(NET_syncpoint("PCENTER", 1), 1);
    EXPECT_EQ(NET_syncpoint("PCENTER", 1), 0) << "one point at a time";
    EXPECT_EQ(NET_syncpointstep(), 0);
    f.push(text(NETTAG("sync"), "0\f1,5,0\n1,5,0\n"));
    EXPECT_EQ(NET_syncpointstep(), 4);
    EXPECT_EQ(NET_syncpointstep(), 1);
    NET_syncpoint("PCSHUTDOWN", 2);
    EXPECT_EQ(NET_syncpointstep(), 0);
    // The second field differs, 5 against 6, so the step does not answer 4 and the game goes to
    // its end state.
    f.push(text(NETTAG("sync"), "0\f2,5,0\n2,6,0\n"));
    EXPECT_EQ(NET_syncpointstep(), 0);
    EXPECT_EQ(NET_statetag(), NETSTATE_TERM);
    EXPECT_EQ(uint32_t(NET_event(NETEVENT_TERM)), NETTAG("user"));
}

// A point that cannot complete (withdrawn here; a peer that never comes runs into the deadline the
// same way) ends the link instead of holding the match still for ever with the link up.
TEST(NetSession, AnAgreementPointThatCannotCompleteEndsTheLink) {
    NetFixture f(4);
    EXPECT_EQ(NET_syncpoint("PCENTER", 1), 1);
    EXPECT_EQ(NET_syncpointstep(), 0);
    // Waiting alone leaves the link in play. It is the withdrawal below that ends it.
    EXPECT_EQ(NET_statetag(), NETSTATE_PLAY);
    f.push(text(NETTAG("usyn"), ""));
    EXPECT_EQ(NET_syncpointstep(), 0);
    EXPECT_EQ(NET_statetag(), NETSTATE_TERM);
    EXPECT_EQ(uint32_t(NET_event(NETEVENT_TERM)), NETTAG("user"));
}

TEST(NetSession, ABrokenLinkEndsTheGame) {
    NetFixture f(4);
    // The part before the tab is the sender's name, which the chat history shows in capitals.
    f.push(text(NETTAG("chat"), "Bob\thello"));
    NET_pump();
    EXPECT_STREQ(chathistoryline(0), "BOB : hello");
    f.feed->ops.disconnect(f.feed);
    NET_pump();
    EXPECT_EQ(NET_statetag(), NETSTATE_TERM);
    EXPECT_EQ(uint32_t(NET_event(NETEVENT_TERM)), NETTAG("disc"));
    // An ended link answers -2, so a caller can tell it from an empty queue, which answers 0.
    EXPECT_EQ(NET_receive(nullptr, 0), -2);
}

// Refused connects leave the game offline, and the calls after them must still work there: a sync
// point step answers 1, so a local game never waits, and chat goes to the own history under the
// name PLAYER.
TEST(NetSession, ConnectRefusesWhatItCannotUse) {
    NET_init();
    EXPECT_EQ(NET_connect(0, NETKIND_INTERNET, "", "", "me", "game", nullptr), -1) << "no peer address";
    EXPECT_EQ(NET_connect(1, NETKIND_SERIAL, "COM1", "", "me", "game", nullptr), -1) << "neither a port nor a line";
    EXPECT_EQ(NET_connect(0, NETKIND_SERIAL, "TAP:Line A", "", "me", "game", nullptr), -1) << "a modem join without a number";
    EXPECT_EQ(NET_connect(0, NETKIND_LAN, "XYZ:1", "", "me", "game", nullptr), -1);
    EXPECT_EQ(NET_connect(0, NETTAG("abcd"), "UDP:1", "", "me", "game", nullptr), -1);
    EXPECT_EQ(NET_statetag(), NETSTATE_OFFLINE);
    EXPECT_EQ(NET_elapsed(), 0u);
    EXPECT_EQ(NET_isstate(0), 1);
    EXPECT_EQ(NET_syncpointstep(), 1);
    EXPECT_EQ(NET_event(NETEVENT_LATE), 0);
    NET_chathandler("alone");
    EXPECT_STREQ(chathistoryline(0), "PLAYER : alone");
    NET_shutdown();
}

}  // namespace
