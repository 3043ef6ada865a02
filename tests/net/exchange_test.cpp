#include "net/exchange.h"

#include "../fuzz/netfeed.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "presentation/cameras.h"
#include "frontend/usersettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// An exchange message: header, then items of {tag, slot count, bytes}.
struct Item {
    uint32_t tag;
    uint32_t slots;
    Bytes bytes;
};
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
    netfeed::FeedTransport* feed = nullptr;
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
    // A whole message from the peer as the session carries a small one.
    void push(const Bytes& m) const {
        Bytes p;
        put32(p, NETTAG("smal"));
        p.insert(p.end(), m.begin(), m.end());
        p.push_back(SESS_DATA);
        netfeed::push(feed, p.data(), p.size());
    }
    // The whole messages sent so far.
    std::vector<Bytes> sent() const {
        std::vector<Bytes> out;
        std::lock_guard<std::mutex> hold(feed->lock);
        for (const Bytes& p : feed->sent) {
            if (p.empty() || (p.back() & 0x3F) != SESS_DATA) continue;
            size_t end = p.size() - 1 - ((p.back() & SESS_TRAILERBIT) ? SESS_TRAILERSIZE : 0);
            if (end < 4 || get32(p.data()) != NETTAG("smal")) continue;
            out.emplace_back(p.begin() + 4, p.begin() + long(end));
        }
        return out;
    }
};

// Two items: 'nums' {u16, u32} and 'text' {6 bytes}.
struct Fixture {
    uint16_t word = 0x1111;
    uint32_t dword = 0x22222222;
    char text[6] = "local";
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

TEST(Exchange, TurnsGoHostFirstAndEachSideTogglesItsBit) {
    Linked net;
    {
        // The joining side: not its turn until the host's message is in.
        Fixture f(false);
        setexchangeitem(f.exchange, NETTAG("text"), 1);
        EXPECT_EQ(sendexchange(f.exchange), 0);
        EXPECT_EQ(recvexchange(f.exchange), 0) << "nothing waits";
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
    auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes cut = message(TAG, 0, {{NETTAG("nums"), 2, nums}, {NETTAG("text"), 1, {'p', 'e'}}});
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
        EXPECT_EQ(got, c.answer > 0 ? int32_t(c.m.size()) : c.answer);
        EXPECT_EQ(f.word, c.word);
        EXPECT_STREQ(f.text, c.text);
        EXPECT_EQ(f.exchange->sequence, c.answer > 0 ? 0u : 1u) << "only an accepted message toggles the bit";
    }
}

TEST(Exchange, TheSyncExchangeAdoptsTheHostsCheckedSettings) {
    Linked net;
    RAND_init(10);
    matchstadium = 7;
    matchweather = 1;
    nightgame = 0;
    matchstyle = 0;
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
    auto hset = [](const Settings& s, uint32_t word) {
        Bytes b = {uint8_t(s.stadium), uint8_t(s.stadium >> 8), uint8_t(s.weather), 0, uint8_t(s.night), 0, s.style};
        put32(b, word);
        b.resize(b.size() + 55, 0);
        return b;
    };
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
    for (const Case c : {Case{11, 11}, Case{13, 13}, Case{14, 4}, Case{255, 4}}) {
        SCOPED_TRACE(int(c.camera));
        peerchoice[0] = 4;
        std::memset(peercams, 0, 38);
        ExchangeObj* sync = buildsyncexchange();
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(findexchangeitem(sync, NETTAG("camH"))->send, 0) << "the joining side receives the host's camera";
        EXPECT_EQ(findexchangeitem(sync, NETTAG("camC"))->send, 1);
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

TEST(Exchange, ControllerBytesOfNetworkFedControllersComeFromThePeer) {
    Linked net;
    ControllerRec saved[MAXCONTROLLERS];
    std::memcpy(saved, controllers, sizeof saved);
    const int32_t savedcount = controllercount;
    controllercount = 3;
    for (int c = 0; c < 3; c++) {
        controllers[c] = ControllerRec{};
        controllers[c].flags = CTRLF_MAPPED | (c == 1 ? uint32_t(CTRLF_REMOTE) : 0u);
    }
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

TEST(Exchange, RosterChecksumsDecideOnlyForStandardTeams) {
    Linked net;
    const uint16_t savedteams = RosterState.teamcount;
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

int ended;
void countend(ExchangeObj*) { ended++; }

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
    run();
    EXPECT_EQ(value, 7);
    const std::vector<Bytes> sent = net.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(isnetsynctaskdone());
    EXPECT_EQ(ended, 0);
    net.push(sent[0]);
    run();
    EXPECT_TRUE(isnetsynctaskdone());
    EXPECT_EQ(ended, 1);
}

}  // namespace
