/*
 * Tests an exchange in which two linked machines take turns sending messages made of tagged items,
 * from the bare turn rules up to match settings, cameras, profiles and teams. message builds the
 * bytes a peer would send, Linked::push splits them into session packets, recvexchange writes
 * accepted values through the registered slot pointers, and Linked::sent joins the packets that
 * sendexchange produced. Exchange objects are released with MEM_free, so they must go before the
 * Linked that set the memory up. Many adopted values are game globals, so the tests first give
 * them known values.
 */
#include "net/exchange.h"

#include "../fuzz/netfeed.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "engine/devices.h"
#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/profiles.h"
#include "match/matchinput.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "presentation/cameras.h"
#include "frontend/usersettings.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, the order get32 reads back: 0x12345678 becomes 78 56 34 12.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}
// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// bit of an int.
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// An exchange message: header, then items of {tag, slot count, bytes}.
struct Item {
    uint32_t tag;
    // Written as given and not derived from bytes, so a test can state a count that disagrees with
    // the receiver's item.
    uint32_t slots;
    Bytes bytes;
};
// An item carries no byte length. The receiver has to know the size from its own registered slots,
// which is why a tag it does not know leaves it no way to find the next item.
Bytes message(uint32_t tag, uint32_t sequence, const std::vector<Item>& items) {
    Bytes b;
    put32(b, tag);
    put32(b, sequence);
    for (const Item& item : items) {
        put32(b, item.tag);
        put32(b, item.slots);
        b.insert(b.end(), item.bytes.begin(), item.bytes.end());
    }
    return b;
}

constexpr uint32_t TAG = NETTAG("test");

// The network game linked over a fed session (the joining side: no relay hub), with an arena and tasks.
struct Linked {
    // Stays null when Linked is made with false; push and sent need a linked one.
    netfeed::FeedTransport* feed = nullptr;
    // The arena comes up first and goes down last, since tasks, network and exchanges are set up
    // after it; the destructor runs the same steps backwards.
    explicit Linked(bool linked = true) {
        static const MemStartup startup = {0, 1u << 20, 512, 8};
        MEM_init(&startup);
        TASK_init(16);
        NET_init();
        if (linked) {
            feed = netfeed::create();
            NET_testsession(SESS_create(feed, true), 4, true);
        }
    }
    ~Linked() {
        NET_shutdown();
        TASK_shutdown();
        MEM_shutdown();
    }
    // A whole message from the peer as the session carries it: a small one in one packet, a larger
    // one announced, then in pieces.
    void packet(uint32_t tag, const uint8_t* bytes, size_t size) const {
        Bytes p;
        put32(p, tag);
        p.insert(p.end(), bytes, bytes + size);
        p.push_back(SESS_DATA);
        netfeed::push(feed, p.data(), p.size());
    }
    void push(const Bytes& m) const {
        // 233 bytes is the most that goes in one packet here. A message of 500 bytes becomes a
        // 'bigh' packet holding the total 500 and then 'bigd' pieces of 200, 200 and 100.
        if (m.size() <= 233) return packet(NETTAG("smal"), m.data(), m.size());
        Bytes total;
        put32(total, uint32_t(m.size()));
        packet(NETTAG("bigh"), total.data(), total.size());
        for (size_t at = 0; at < m.size(); at += 200) packet(NETTAG("bigd"), m.data() + at, std::min<size_t>(200, m.size() - at));
    }
    // The whole messages sent so far.
    std::vector<Bytes> sent() const {
        // The feed's list is read and not emptied, so the result grows over a test: a second send
        // is found at index 1.
        std::vector<Bytes> out;
        Bytes big;
        uint32_t bigtotal = 0;
        std::lock_guard<std::mutex> hold(feed->lock);
        for (const Bytes& p : feed->sent) {
            if (p.empty() || (p.back() & 0x3F) != SESS_DATA) continue;
            // The type byte is last and an optional trailer lies just before it; both are cut off
            // so that only the tag and payload remain.
            size_t end = p.size() - 1 - ((p.back() & SESS_TRAILERBIT) ? SESS_TRAILERSIZE : 0);
            if (end < 4) continue;
            const Bytes payload(p.begin() + 4, p.begin() + long(end));
            switch (get32(p.data())) {
            case NETTAG("smal"): out.push_back(payload); break;
            case NETTAG("bigh"):
                bigtotal = payload.size() >= 4 ? get32(payload.data()) : 0;
                big.clear();
                break;
            case NETTAG("bigd"):
                big.insert(big.end(), payload.begin(), payload.end());
                // A large message counts as sent only when its pieces add up to exactly the
                // announced total. Zeroing the total afterwards keeps stray pieces from completing
                // it a second time.
                if (bigtotal && big.size() == bigtotal) out.push_back(big), bigtotal = 0;
                break;
            default: break;
            }
        }
        return out;
    }
};

// Two items: 'nums' {u16, u32} and 'text' {6 bytes}.
struct Fixture {
    uint16_t word = 0x1111;
    uint32_t dword = 0x22222222;
    char text[6] = "local";
    // Its slots point at the three members above, so a received item changes word, dword or text
    // directly, and the fixture must not move while the exchange is in use.
    ExchangeObj* exchange;
    explicit Fixture(bool host) {
        exchange = createexchange(TAG, 4, 2);
        exchange->host = host;
        ExchangeItem* nums = addexchangeitem(exchange, NETTAG("nums"), 2);
        setexchangeslot(nums, 0, &word, 2);
        setexchangeslot(nums, 1, &dword, 4);
        ExchangeItem* words = addexchangeitem(exchange, NETTAG("text"), 1);
        setexchangeslot(words, 0, text, 6);
    }
    ~Fixture() { MEM_free(0, exchange); }
};

// The second word of a message is a turn bit: the host sends 0 and the joining side 1.
// recvexchange gives the message length when it accepts, 0 when nothing waits and -1 when it
// refuses.
TEST(Exchange, TurnsGoHostFirstAndEachSideTogglesItsBit) {
    Linked net;
    {
        // The joining side: not its turn until the host's message is in.
        Fixture f(false);
        // An item is flagged before the first send, so the 0 that follows is due to the turn and
        // not to an empty message.
        setexchangeitem(f.exchange, NETTAG("text"), 1);
        EXPECT_EQ(sendexchange(f.exchange), 0);
        EXPECT_EQ(recvexchange(f.exchange), 0) << "nothing waits";
        // Slot values lie back to back without padding: 34 12 fills the 16-bit slot with 0x1234,
        // and the next four bytes fill the 32-bit slot with 0x12345678.
        const Bytes host = message(TAG, 0, {{NETTAG("nums"), 2, {0x34, 0x12, 0x78, 0x56, 0x34, 0x12}}});
        net.push(host);
        EXPECT_EQ(recvexchange(f.exchange), int32_t(host.size()));
        EXPECT_EQ(f.word, 0x1234);
        EXPECT_EQ(f.dword, 0x12345678u);
        EXPECT_EQ(sendexchange(f.exchange), 1);
        EXPECT_EQ(sendexchange(f.exchange), 0) << "one message a turn";
        std::vector<Bytes> sent = net.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], message(TAG, 1, {{NETTAG("text"), 1, {'l', 'o', 'c', 'a', 'l', 0}}}));
        EXPECT_EQ(f.exchange->items[1].send, 0) << "the flag is cleared by sending";
        // Its own message coming back is out of turn.
        net.push(sent[0]);
        EXPECT_EQ(recvexchange(f.exchange), -1);
    }
    {
        // The host sends first, skips its own message and takes the joining side's.
        Fixture f(true);
        setexchangeitem(f.exchange, NETTAG("nums"), 1);
        EXPECT_EQ(sendexchange(f.exchange), 1);
        std::vector<Bytes> sent = net.sent();
        // Both blocks share one feed, so index 0 is still the joining side's message and index 1
        // is the host's.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(get32(sent[1].data() + 4), 0u);
        EXPECT_EQ(sendexchange(f.exchange), 0);
        net.push(sent[1]);
        EXPECT_EQ(recvexchange(f.exchange), -1);
        net.push(message(TAG, 1, {{NETTAG("text"), 1, {'p', 'e', 'e', 'r', '!', 0}}}));
        EXPECT_GT(recvexchange(f.exchange), 0);
        EXPECT_STREQ(f.text, "peer!");
        EXPECT_EQ(f.word, 0x1111) << "an item not in the message keeps its value";
    }
}

// Every case gives a fresh joining side one message with bit 0 expected. A bad header refuses the
// whole message with -1, while a bad item only stops the reading: the message is still accepted
// and the items before the fault keep their effect.
TEST(Exchange, AMessageIsReadOnlyWithinItsLengthAndKnownItems) {
    struct Case {
        const char* what;
        Bytes m;
        int32_t answer;   // > 0: the message's length
        uint16_t word;
        const char* text;
    };
    const Bytes nums = {0x02, 0x00, 0x03, 0x00, 0x00, 0x00};
    const Bytes text = {'p', 'e', 'e', 'r', '!', 0};
    // Appends raw bytes behind a finished message, which gives a trailing fragment too short to be
    // an item header.
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // 'nums' is whole and 'text' has 2 of its 6 bytes, so word becomes 2 and text must stay
    // "local" without a partial copy.
    const Bytes cut = message(TAG, 0, {{NETTAG("nums"), 2, nums}, {NETTAG("text"), 1, {'p', 'e'}}});
    // The short header holds 7 of 8 bytes with the right tag, so only its length can refuse it.
    // With another slot count for 'nums', the sound 'text' behind it is not read either.
    const Case cases[] = {
        {"whole", message(TAG, 0, {{NETTAG("nums"), 2, nums}, {NETTAG("text"), 1, text}}), 1, 2, "peer!"},
        {"a short header", Bytes{'t', 's', 'e', 't', 0, 0, 0}, -1, 0x1111, "local"},
        {"another exchange's tag", message(NETTAG("else"), 0, {{NETTAG("nums"), 2, nums}}), -1, 0x1111, "local"},
        {"the wrong bit", message(TAG, 1, {{NETTAG("nums"), 2, nums}}), -1, 0x1111, "local"},
        {"an item cut short", cut, 1, 2, "local"},
        {"an item header cut short", join(message(TAG, 0, {{NETTAG("nums"), 2, nums}}), {'t', 'x'}), 1, 2, "local"},
        {"an unknown tag ends the reading", message(TAG, 0, {{NETTAG("what"), 1, {1, 2}}, {NETTAG("nums"), 2, nums}}), 1,
         0x1111, "local"},
        {"another slot count", message(TAG, 0, {{NETTAG("nums"), 1, {9, 9}}, {NETTAG("text"), 1, text}}), 1, 0x1111,
         "local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Linked net;
        Fixture f(false);
        net.push(c.m);
        const int32_t got = recvexchange(f.exchange);
        // A positive answer in the table is only a marker; the value expected is the length of
        // that case's message.
        EXPECT_EQ(got, c.answer > 0 ? int32_t(c.m.size()) : c.answer);
        EXPECT_EQ(f.word, c.word);
        EXPECT_STREQ(f.text, c.text);
        EXPECT_EQ(f.exchange->sequence, c.answer > 0 ? 0u : 1u) << "only an accepted message toggles the bit";
    }
}

// Each host setting is checked by itself: a value out of range leaves the local one in place and
// does not stop its neighbours from being adopted.
TEST(Exchange, TheSyncExchangeAdoptsTheHostsCheckedSettings) {
    Linked net;
    RAND_init(10);
    matchstadium = 7;
    matchweather = 1;
    nightgame = 0;
    matchstyle = 0;
    // A value that differs from the host's word, so that the adoption shows.
    RandStreams[0] = 0xAAAAAAAA;
    std::memset(rosterchecksums, 0, sizeof rosterchecksums);
    ExchangeObj* sync = buildsyncexchange();
    ASSERT_NE(sync, nullptr);
    ASSERT_FALSE(sync->host);
    for (const uint32_t tag : {NETTAG("hset"), NETTAG("chk0")})
        EXPECT_EQ(findexchangeitem(sync, tag)->send, 0) << "the host's items are not sent from the joining side";
    struct Settings {
        uint16_t stadium, weather, night;
        uint8_t style;
    };
    // Builds the item as the host packs it: 7 bytes of settings, the 4-byte word that lands in
    // RandStreams[0], and 55 zero bytes, 66 in all. Only the stadium gets its high byte written,
    // so the other two 16-bit values must stay below 256.
    auto hset = [](const Settings& s, uint32_t word) {
        Bytes b = {uint8_t(s.stadium), uint8_t(s.stadium >> 8), uint8_t(s.weather), 0, uint8_t(s.night), 0, s.style};
        put32(b, word);
        b.resize(b.size() + 55, 0);
        return b;
    };
    // One checksum for the away team, then one for the home team; they land in row 0 of
    // rosterchecksums, the host's row.
    Bytes checks;
    put32(checks, 0x01010101);
    put32(checks, 0x02020202);
    net.push(message(NETTAG("sync"), 0, {{NETTAG("hset"), 6, hset({12, 9, 1, 1}, 0x12345678)}, {NETTAG("chk0"), 1, checks}}));
    ASSERT_GT(recvexchange(sync), 0);
    EXPECT_EQ(matchstadium, 12);
    EXPECT_EQ(matchweather, 1) << "weather 9 does not exist: the local value stays";
    EXPECT_EQ(nightgame, 1);
    EXPECT_EQ(matchstyle, 1);
    EXPECT_EQ(RandStreams[0], 0x12345678u);
    EXPECT_EQ(rosterchecksums[0][0], 0x01010101u);
    EXPECT_EQ(rosterchecksums[0][1], 0x02020202u);
    net.push(message(NETTAG("sync"), 0, {{NETTAG("hset"), 6, hset({900, 3, 7, 5}, 1)}}));
    // Accepting the first message left the bit at 0, and a second message with bit 0 would be
    // refused. Setting 1 puts the exchange where it would be after its own reply.
    sync->sequence = 1;
    ASSERT_GT(recvexchange(sync), 0);
    EXPECT_EQ(matchstadium, 12) << "no such stadium";
    EXPECT_EQ(matchweather, 3);
    EXPECT_EQ(nightgame, 1);
    EXPECT_EQ(matchstyle, 1);
    // The joining side answers with its controller bytes and its own checksums only.
    rosterchecksums[1][0] = 5;
    ASSERT_EQ(sendexchange(sync), 1);
    const std::vector<Bytes> sent = net.sent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& m = sent[0];
    // The message header, then 'xchg', 'chk1', 'ucmC' and 'camC', each with 8 bytes of item
    // header. 'xchg' starts at 8 and takes 8 + 16, which puts 'chk1' at 32, 'ucmC' at 48 and
    // 'camC' at 94; the total is 103.
    ASSERT_EQ(m.size(), 8u + 8 + 16 + 8 + 8 + 8 + 38 + 8 + 1);
    EXPECT_EQ(get32(m.data() + 8), NETTAG("xchg"));
    EXPECT_EQ(get32(m.data() + 32), NETTAG("chk1"));
    EXPECT_EQ(get32(m.data() + 40), 5u);
    EXPECT_EQ(get32(m.data() + 48), NETTAG("ucmC"));
    EXPECT_EQ(get32(m.data() + 94), NETTAG("camC"));
    MEM_free(0, sync);
    RAND_shutdown();
}

// Each side's camera setting and user camera block land in the other side's peer-camera record; a
// camera setting past the last one keeps the record's value.
TEST(Exchange, ThePeersCameraArrivesInThePeerCameraRecord) {
    Linked net;
    uint8_t* peerchoice = CAM_getsettings1();
    uint8_t* peercams = CAM_getsettings2();
    const uint8_t ownchoice = usersettings[USET_CAMERA];
    const uint8_t owncam0 = usersettings[USERCAM_OFFSET];
    struct Case {
        uint8_t camera;
        uint8_t expected;
    };
    // 13 is the last camera accepted and 14 the first refused. The 4 expected for refused values
    // is the one stored in the record at the start of each round.
    for (const Case c : {Case{11, 11}, Case{13, 13}, Case{14, 4}, Case{255, 4}}) {
        SCOPED_TRACE(int(c.camera));
        peerchoice[0] = 4;
        std::memset(peercams, 0, 38);
        // Built anew for each case, because an exchange that has taken the host's message would
        // refuse another with bit 0.
        ExchangeObj* sync = buildsyncexchange();
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("camH"))->send, 0) << "the joining side receives the host's camera";
        EXPECT_EQ(findexchangeitem(sync, NETTAG("camC"))->send, 1);
        // The bytes run from 1 to 38, so checking the first and last is enough to notice a shifted
        // or shortened copy.
        Bytes block(38);
        for (size_t i = 0; i < block.size(); i++) block[i] = uint8_t(i + 1);
        net.push(message(NETTAG("sync"), 0, {{NETTAG("ucmH"), 1, block}, {NETTAG("camH"), 1, {c.camera}}}));
        ASSERT_GT(recvexchange(sync), 0);
        EXPECT_EQ(peerchoice[0], c.expected);
        EXPECT_EQ(peercams[0], 1);
        EXPECT_EQ(peercams[37], 38);
        EXPECT_EQ(usersettings[USET_CAMERA], ownchoice) << "this machine's own camera is untouched";
        EXPECT_EQ(usersettings[USERCAM_OFFSET], owncam0);
        MEM_free(0, sync);
    }
}

// The peer's 16 bytes are held aside by recvexchange and merged by syncexchangedone, which takes a
// byte only where this machine has a controller flagged CTRLF_REMOTE.
TEST(Exchange, ControllerBytesOfNetworkFedControllersComeFromThePeer) {
    Linked net;
    // The controller table is global and shared with other tests, so it is saved here and restored
    // at the end together with the count.
    ControllerRec saved[MAXCONTROLLERS];
    std::memcpy(saved, controllers, sizeof saved);
    const int32_t savedcount = controllercount;
    controllercount = 3;
    for (int c = 0; c < 3; c++) {
        controllers[c] = ControllerRec{};
        controllers[c].flags = CTRLF_MAPPED | (c == 1 ? uint32_t(CTRLF_REMOTE) : 0u);
    }
    // Each byte holds its own index and the peer sends 0xEE everywhere, so any byte taken by
    // mistake stands out.
    for (uint8_t c = 0; c < 16; c++) netcontrollerbytes[c] = c;
    ExchangeObj* sync = buildsyncexchange();
    Bytes peer(16, 0xEE);
    net.push(message(NETTAG("sync"), 0, {{NETTAG("xchg"), 1, peer}}));
    ASSERT_GT(recvexchange(sync), 0);
    EXPECT_EQ(netcontrollerbytes[1], 1) << "nothing replaced before the exchange ends";
    syncexchangedone(sync);
    EXPECT_EQ(netcontrollerbytes[0], 0);
    EXPECT_EQ(netcontrollerbytes[1], 0xEE);
    EXPECT_EQ(netcontrollerbytes[2], 2);
    EXPECT_EQ(netcontrollerbytes[5], 5) << "past the controllers";
    MEM_free(0, sync);
    std::memcpy(controllers, saved, sizeof saved);
    controllercount = savedcount;
}

// A side's two checksums are compared only if its team is a standard one. With 3 at 205 and home
// sums 2 and 9, the difference is ignored and the result is 1; with 3 at 4 the same sums give 0.
TEST(Exchange, RosterChecksumsDecideOnlyForStandardTeams) {
    Linked net;
    const uint16_t savedteams = RosterState.teamcount;
    // Puts teams 3 and 4 among the standard teams, and 201 and 205 past them.
    RosterState.teamcount = 200;
    struct Case {
        int16_t away, home;
        uint32_t awaysums[2], homesums[2];   // host, joining side
        int32_t done;
    } cases[] = {
        {3, 4, {1, 1}, {2, 2}, 1},
        {3, 4, {1, 9}, {2, 2}, 0},
        {3, 4, {1, 1}, {2, 9}, 0},
        {3, 205, {1, 1}, {2, 9}, 1},     // a custom home team: only the away team decides
        {3, 205, {1, 8}, {2, 2}, 0},
        {201, 205, {1, 8}, {2, 9}, 1},
    };
    for (const Case& c : cases) {
        awayteam = c.away;
        hometeam = c.home;
        // The first index is the machine, 0 for the host and 1 for the joining side; the second is
        // the team, 0 for away and 1 for home.
        rosterchecksums[0][0] = c.awaysums[0];
        rosterchecksums[1][0] = c.awaysums[1];
        rosterchecksums[0][1] = c.homesums[0];
        rosterchecksums[1][1] = c.homesums[1];
        EXPECT_EQ(rostersyncdone(), c.done) << c.away << " " << c.home;
    }
    NET_reset();
    EXPECT_EQ(rostersyncdone(), 1) << "outside 'play'";
    RosterState.teamcount = savedteams;
}

// The joining side of a match with user profiles, custom teams and uniform choices: controller 0 is
// this machine's, controller 1 the peer's; the away team is a custom team made here, the home team
// one of the peer's, known here by its header only.
struct PlayersAndTeams {
    // Must stay the first member: it is built before the constructor body allocates the custom
    // teams, and destroyed after the destructor body has freed them.
    Linked net;
    std::filesystem::path folder = TEST_maketempdir("tolvar-exchange-");
    // Copied by the member initialiser, before the constructor body changes the team count.
    RosterTables savedroster = RosterState;
    ControllerRec savedcontrollers[MAXCONTROLLERS];
    int32_t savedcount = controllercount;
    CustomTeam* own = nullptr;
    CustomTeam* peers = nullptr;
    PlayersAndTeams() {
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVEDIR_setpath((folder.string() + "/").c_str());
        PROF_init();
        std::memcpy(savedcontrollers, controllers, sizeof savedcontrollers);
        controllercount = 2;
        for (int c = 0; c < 2; c++) {
            controllers[c] = ControllerRec{};
            controllers[c].flags = CTRLF_MAPPED | (c == 1 ? uint32_t(CTRLF_REMOTE) : 0u);
        }
        // Makes 224 a uniform team that the data lacks, which one of the refused records below
        // relies on.
        RosterState.teamcount = 223;
        alloccustomteams(2);
        peers = newcustomteamslot();
        own = newcustomteamslot();
        numbercustomteams();
        // CUSTOMFLAG_SPECIAL marks a team known by its header only and is cleared once the peer's
        // full record is adopted; CUSTOMFLAG_PEER stays set.
        peers->flags = CUSTOMFLAG_SPECIAL | CUSTOMFLAG_PEER;
        own->uniformteam = 5;
        own->header.stadium = 9;
        std::strcpy(own->header.name, "OWNERS");
        // The first 30 places name roster slots 0 to 29 and the rest hold -1 for none.
        for (int k = 0; k < ROSTER_SLOTS; k++) own->order[k] = int16_t(k < 30 ? k : -1);
        awayteam = int16_t(own->header.teamid);
        hometeam = int16_t(peers->header.teamid);
        uniformvariant[0] = uniformvariant[1] = UNIFORM_AUTOMATIC;
    }
    // Undoes the changes to the shared globals. freecustomteams runs while the arena of net still
    // exists, and the folder is removed only after the profile and save code has shut down.
    ~PlayersAndTeams() {
        freecustomteams();
        RosterState = savedroster;
        std::memcpy(controllers, savedcontrollers, sizeof savedcontrollers);
        controllercount = savedcount;
        ctrlactive[0] = CTRLLIST_END;
        uniformvariant[0] = uniformvariant[1] = UNIFORM_AUTOMATIC;
        PROF_shutdown();
        SAVE_shutdown();
        SAVEDIR_setpath(nullptr);
        std::filesystem::remove_all(folder);
    }
    // The bytes of a custom team as the exchange carries it.
    static Bytes teambytes(const CustomTeam* team) {
        // The first 6 bytes of the record are not carried, so an index into these bytes is 6 less
        // than the offset in CustomTeam: byte 223 here is byte 229 of the record.
        const auto* b = reinterpret_cast<const uint8_t*>(team);
        return Bytes(b + 6, b + sizeof(CustomTeam));
    }
};

// Who sends a side's profile and uniform choice follows the first controller of that side: this
// machine's own (with a profile for the profile), or for a side nobody plays, a chosen uniform.
TEST(Exchange, ProfilesAndUniformChoicesGoFromTheMachineThatPlaysTheSide) {
    struct Case {
        const char* what;
        // Parallel lists: numbers[k] plays on sides[k]. The order matters, since the first entry
        // on a side decides who sends for it.
        std::vector<uint8_t> numbers, sides;   // the active controllers in order
        bool profile;                          // controller 0 has a profile
        int16_t variant1;
        int16_t pro0, pro1, alt0, alt1;        // send flags
    } cases[] = {
        {"own side 0, peer side 1", {0, 1}, {0, 1}, true, 1, 1, 0, 1, 0},
        {"no profile", {0, 1}, {0, 1}, false, -1, 0, 0, 1, 0},
        {"side 1 unplayed, a uniform chosen", {0}, {0}, true, 1, 1, 0, 1, 1},
        {"side 1 unplayed, automatic", {0}, {0}, true, -1, 1, 0, 1, 0},
        {"the peer's controller first on side 0", {1, 0}, {0, 0}, true, -1, 0, 0, 0, 0},
        {"own controller on side 1", {1, 0}, {0, 1}, true, 0, 0, 1, 0, 1},
    };
    // In the fifth case controllers 1 and 0 both play side 0. The peer's comes first, so neither
    // the profile nor the uniform is sent from here, although controller 0 has a profile. In the
    // third case nobody plays side 1 and variant 1 is chosen, so 'alt1' is sent; with -1,
    // automatic, it is not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayersAndTeams world;
        if (c.profile) {
            // PROF_setname takes no index, so it follows the creation directly; the index is
            // needed only to tie the profile to controller 0.
            const int i = PROF_create();
            PROF_setname("ALICE");
            PROF_assign(0, i);
        }
        JOY_setctrllist(c.numbers.data(), c.sides.data(), int(c.numbers.size()));
        uniformvariant[1] = c.variant1;
        ExchangeObj* sync = buildsyncexchange();
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("pro0"))->send, c.pro0);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("pro1"))->send, c.pro1);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("alt0"))->send, c.alt0);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("alt1"))->send, c.alt1);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("cus0"))->send, 1) << "the away team is made here";
        EXPECT_EQ(findexchangeitem(sync, NETTAG("cus1"))->send, 0) << "only the peer holds the home team";
        MEM_free(0, sync);
    }
    // The joining side's answer carries its items in the exchange's order, each whole.
    PlayersAndTeams world;
    const int i = PROF_create();
    PROF_setname("ALICE");
    PROF_assign(0, i);
    const uint8_t numbers[] = {0, 1}, sides[] = {0, 1};
    JOY_setctrllist(numbers, sides, 2);
    uniformvariant[0] = 1;
    ExchangeObj* sync = buildsyncexchange();
    sync->sequence = 0;   // the host's message is in
    ASSERT_EQ(sendexchange(sync), 1);
    // The team record alone is over 2,400 bytes, so this reply travels as 'bigh' and 'bigd'
    // packets and arrives here joined into one message.
    const std::vector<Bytes> sent = world.net.sent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& m = sent[0];
    size_t at = 8;
    // Checks the tag at the running position, steps over the 8-byte item header and returns the
    // item's bytes. Since the position only moves forward, the calls below also fix the order of
    // the items, and the final comparison with m.size() shows that nothing follows them.
    auto item = [&](uint32_t tag, size_t bytes) {
        EXPECT_EQ(get32(m.data() + at), tag);
        at += 8;
        const Bytes b(m.begin() + long(at), m.begin() + long(at + bytes));
        at += bytes;
        return b;
    };
    item(NETTAG("xchg"), 16);
    const Bytes profile = item(NETTAG("pro0"), 1 + PROF_SIZE);
    EXPECT_EQ(profile[0], 0) << "the profile's controller";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&profile[1])), "ALICE");
    EXPECT_EQ(item(NETTAG("cus0"), CUSTOMTEAM_SIZE - 6), PlayersAndTeams::teambytes(world.own));
    EXPECT_EQ(item(NETTAG("alt0"), 2), (Bytes{1, 0}));
    item(NETTAG("chk1"), 8);
    item(NETTAG("ucmC"), 38);
    item(NETTAG("camC"), 1);
    EXPECT_EQ(at, m.size());
    MEM_free(0, sync);
}

// The peer's profile goes into the network slot of its side, its custom team replaces the header-only
// record and its uniform choice the local word, each only when its values are sound.
TEST(Exchange, ThePeersProfileTeamAndUniformAreTakenWhenSound) {
    struct Case {
        const char* what;
        uint8_t owner;             // the profile's controller byte
        int16_t variant;
        // Damages one spot in an otherwise sound team record, so that a refusal has a single
        // cause.
        void (*spoil)(Bytes& team);
        bool team;                 // the team record adopted
    } cases[] = {
        {"sound", 1, 1, [](Bytes&) {}, true},
        {"no controller, automatic", 255, -1, [](Bytes&) {}, true},
        {"controller 16, variant 2, another team's id", 16, 2, [](Bytes& t) { t[2] ^= 1; }, false},
        {"controller 200, variant -2, stadium 166", 200, -2, [](Bytes& t) { t[2 + 98] = 166; }, false},
        {"a base uniform team the data lacks", 255, 7, [](Bytes& t) { t[223] = 224; t[224] = 0; }, false},
        {"an order value past the slots", 255, 7, [](Bytes& t) { t[2373 + 2 * 40] = 55; }, false},
        {"an order value below -1", 255, 7, [](Bytes& t) { t[2373] = 0xFE; t[2374] = 0xFF; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayersAndTeams world;
        // Controller 1, the peer's, plays side 1 and this machine's controller 0 plays side 0, so
        // the profile is expected in slot 1.
        const uint8_t numbers[] = {1, 0}, sides[] = {1, 0};
        JOY_setctrllist(numbers, sides, 2);
        uniformvariant[0] = 0;
        // Kept for comparison: a refused team must leave the record byte for byte as it was.
        const Bytes before = PlayersAndTeams::teambytes(world.peers);
        // The peer's record of its own team: whole, with players and its uniform team.
        Bytes team = before;
        team[2 + 98] = 40;
        team[223] = 12;
        // Order values are 16 bits, low byte first: places 0 to 24 hold their own index, the
        // others FF FF, which is -1.
        for (int k = 0; k < ROSTER_SLOTS; k++) {
            team[2373 + 2 * k] = uint8_t(k < 25 ? k : 0xFF);
            team[2373 + 2 * k + 1] = uint8_t(k < 25 ? 0 : 0xFF);
        }
        c.spoil(team);
        Bytes profile(PROF_SIZE, 0);
        std::memcpy(profile.data(), "BOB", 4);
        profile.insert(profile.begin(), c.owner);
        ExchangeObj* sync = buildsyncexchange();
        ASSERT_EQ(findexchangeitem(sync, NETTAG("pro1"))->send, 0);
        // 'alt0' is taken from the peer although this machine plays side 0, so receiving an item
        // does not depend on its own send flag. A variant of -2 goes out as FE FF.
        world.net.push(message(NETTAG("sync"), 0,
                               {{NETTAG("pro1"), 2, profile},
                                {NETTAG("cus1"), 1, team},
                                {NETTAG("alt0"), 1, {uint8_t(c.variant), uint8_t(uint16_t(c.variant) >> 8)}}}));
        ASSERT_GT(recvexchange(sync), 0);
        syncexchangedone(sync);
        // Controllers 0 to 15 are accepted, and so is 255 for none, which still delivers the name.
        // With 16 or 200 the slot keeps 255 and an empty name.
        const bool owner = c.owner == 255 || c.owner < 16;
        EXPECT_EQ(*PROF_netcontroller(1), owner ? c.owner : 255);
        EXPECT_STREQ(reinterpret_cast<const char*>(PROF_netrecord(1)->bytes), owner ? "BOB" : "");
        EXPECT_EQ(PROF_netrecord(0)->bytes[0], 0) << "the other side's slot";
        // Each item is judged alone: in the case with owner 255 and variant 7 the profile is
        // adopted while the uniform stays 0 and the team is refused.
        const bool variant = c.variant == -1 || c.variant == 0 || c.variant == 1;
        EXPECT_EQ(uniformvariant[0], variant ? c.variant : 0);
        EXPECT_EQ(PlayersAndTeams::teambytes(world.peers), c.team ? team : before);
        EXPECT_EQ(world.peers->flags & CUSTOMFLAG_SPECIAL, c.team ? 0 : CUSTOMFLAG_SPECIAL)
            << "a team that did not arrive stays a header only";
        EXPECT_EQ(world.peers->flags & CUSTOMFLAG_PEER, CUSTOMFLAG_PEER);
        MEM_free(0, sync);
    }
}

// Counts the calls of the end callback, which must come exactly once per finished exchange.
int ended;
void countend(ExchangeObj*) { ended++; }

// Drives the exchange through the task instead of direct calls. An offline start returns
// NETSTATE_OFFLINE and leaves no task to wait for.
TEST(Exchange, TheTaskRunsTheJoiningSidesTurnsAndEnds) {
    {
        Linked offline(false);
        Fixture f(false);
        EXPECT_EQ(startexchange(f.exchange, nullptr, countend), NETSTATE_OFFLINE);
        EXPECT_TRUE(isnetsynctaskdone());
    }
    Linked net;
    ended = 0;
    ExchangeObj* exchange = createexchange(TAG, 2, 1);
    static uint8_t value;
    value = 1;
    ExchangeItem* item = addexchangeitem(exchange, NETTAG("byte"), 1);
    setexchangeslot(item, 0, &value, 1);
    item->send = 1;
    EXPECT_EQ(startexchange(exchange, nullptr, countend), 0u);
    EXPECT_FALSE(isnetsynctaskdone());
    EXPECT_TRUE(net.sent().empty()) << "the joining side waits for the host";
    auto run = [] {
        frameticks = 6;   // a task of period 5 is due every 6 ticks
        TASK_tick();
        TASK_run();
    };
    run();
    EXPECT_FALSE(isnetsynctaskdone());
    net.push(message(TAG, 0, {{NETTAG("byte"), 1, {7}}}));
    // One run both takes the host's message and sends the reply, yet the task is still active
    // afterwards.
    run();
    EXPECT_EQ(value, 7);
    const std::vector<Bytes> sent = net.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(isnetsynctaskdone());
    EXPECT_EQ(ended, 0);
    // The reply carries bit 1 and comes back out of turn; in the run that meets it the task ends
    // and calls countend once.
    net.push(sent[0]);
    run();
    EXPECT_TRUE(isnetsynctaskdone());
    EXPECT_EQ(ended, 1);
}

}  // namespace
