/*
 * Tests messages that are addressed by key to a handler and, when stamped with a frame, run on
 * both machines at a frame they agree on. A test builds a packet with keyed and pushes it into a
 * fed session; NET_deliverupto then reads it, answers it if needed, and hands it to the handler's
 * hook or leaves it for recv. Hook calls end up in the global deliveries and outgoing packets in
 * Linked::sent. A stamp of 0 means unstamped, and an agreed frame of 0 means that no answer has
 * been given yet.
 */
#include "net/keyedmsg.h"

#include "../fuzz/netfeed.h"
#include "net/net.h"
#include "net/sessionlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t KEY = NETTAG("tkey");

// Lowest byte first, matching get32 and the three header words of a keyed message.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A keyed data message as the session receives it; own sets the relay's own-copy bit.
Bytes keyed(uint32_t key, uint32_t stamp, uint32_t agreed, const std::string& data, bool own = false) {
    // Bit 31 is free for this, because a key made of ASCII letters has its top bit clear.
    Bytes b = u32(own ? key | 0x80000000u : key);
    for (uint8_t x : u32(stamp)) b.push_back(x);
    for (uint8_t x : u32(agreed)) b.push_back(x);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(SESS_DATA);
    return b;
}

struct Sent {
    uint32_t key, stamp, agreed;
    std::string data;
};

// frame is the frame passed to the delivering call, not the agreed one: a message agreed for 101
// and reached by a call for 120 is recorded with 120.
struct Delivery {
    uint32_t frame;
    std::string data;
    int32_t own;
};
std::vector<Delivery> deliveries;
uint32_t frameof;
void record(MsgHandler*, const uint8_t* data, uint32_t length, int32_t own) {
    deliveries.push_back({frameof, std::string(reinterpret_cast<const char*>(data), length), own});
}

// The network game linked over a fed session; every handler goes at the end.
struct Linked {
    netfeed::FeedTransport* feed;
    explicit Linked(int32_t state = 4) {
        NET_init();
        deliveries.clear();
        feed = netfeed::create();
        NET_testsession(SESS_create(feed, true), state, true);
    }
    ~Linked() { NET_shutdown(); }
    void push(const Bytes& packet) const { netfeed::push(feed, packet.data(), packet.size()); }
    // Sets frameof before the call, because record runs inside it and has no other way to learn
    // the frame. The result is 1 while an unanswered message of this machine blocks the frame,
    // otherwise 0.
    int32_t deliver(uint32_t frame) {
        frameof = frame;
        return NET_deliverupto(frame);
    }
    // The data messages sent so far, trailers removed.
    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        std::lock_guard<std::mutex> hold(feed->lock);
        for (Bytes p : feed->sent) {
            if (p.empty()) continue;
            uint8_t type = p.back();
            size_t end = p.size() - 1;
            if (type & SESS_TRAILERBIT) {
                // The size is checked before the subtraction, since an unsigned end would wrap to
                // a huge value on a short packet.
                if (end < SESS_TRAILERSIZE) continue;
                end -= SESS_TRAILERSIZE;
            }
            if ((type & 0x3F) != SESS_DATA || end < 12) continue;
            out.push_back({get32(p.data()), get32(p.data() + 4), get32(p.data() + 8),
                           std::string(p.begin() + 12, p.begin() + long(end))});
        }
        return out;
    }
};

// The agreed frame is the larger of the stamp and the frame after the current one. At frame 100 a
// stamp of 95 gives 101, while at 90 it stays 95. The comparison is plainly unsigned, so at
// 0xFFFFFFF0 a stamp of 5 counts as past.
TEST(KeyedMessages, APeersStampedMessageIsAgreedAnsweredAndDeliveredAtTheAgreedFrame) {
    struct Case {
        uint32_t current, stamp, agreed;
    } cases[] = {
        {100, 95, 101},           // stamped in this machine's past: the next frame
        {90, 95, 95},             // still ahead: its own stamp
        {95, 95, 96},             // the current frame itself is past
        {0xFFFFFFF0u, 5, 0xFFFFFFF1u},   // unsigned comparison
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Linked net;
        MsgHandler* h = NET_addhandler(KEY);
        ASSERT_NE(h, nullptr);
        h->hook = record;
        // Sets the current frame before the message arrives; the second call for the same frame
        // reads and answers it without delivering it.
        net.deliver(c.current);
        net.push(keyed(KEY, c.stamp, 0, "abc"));
        EXPECT_EQ(net.deliver(c.current), 0);
        const std::vector<Sent> sent = net.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].key, KEY);
        EXPECT_EQ(sent[0].stamp, c.stamp);
        EXPECT_EQ(sent[0].agreed, c.agreed);
        EXPECT_EQ(sent[0].data, "abc");
        EXPECT_EQ(NET_peektimed(), KEY);
        EXPECT_TRUE(deliveries.empty());
        EXPECT_EQ(net.deliver(c.agreed - 1), 0);
        EXPECT_TRUE(deliveries.empty());
        EXPECT_EQ(net.deliver(c.agreed), 0);
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].data, "abc");
        EXPECT_EQ(deliveries[0].own, 0);
        EXPECT_EQ(NET_peektimed(), 0u);
    }
}

// A stamped send at frame 50 is marked 51, the next frame. Frame 51 is then held back until the
// peer answers, and the answer may name a later frame, here 53, at which the sender runs its own
// copy too.
TEST(KeyedMessages, TheSenderHoldsItsStampedFrameUntilTheAnswerComes) {
    Linked net;
    MsgHandler* h = NET_addhandler(KEY);
    ASSERT_NE(h, nullptr);
    h->hook = record;
    net.deliver(50);
    EXPECT_EQ(h->send(h, "go", 2, 1), 0);
    std::vector<Sent> sent = net.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].stamp, 51u);
    EXPECT_EQ(sent[0].agreed, 0u);
    EXPECT_EQ(sent[0].data, "go");
    EXPECT_EQ(net.deliver(50), 0);
    EXPECT_EQ(NET_peektimed(), 0u) << "an unanswered copy is not agreed yet";
    EXPECT_EQ(net.deliver(51), 1);
    EXPECT_EQ(net.deliver(51), 1);
    // The relay's own copy of the first send changes nothing; the peer's answer does.
    net.push(keyed(KEY, 51, 0, "go", true));
    EXPECT_EQ(net.deliver(51), 1);
    // The answer repeats the key and stamp of the waiting copy and fills in the agreed frame.
    net.push(keyed(KEY, 51, 53, "go"));
    EXPECT_EQ(net.deliver(51), 0);
    EXPECT_EQ(NET_peektimed(), KEY);
    EXPECT_EQ(net.deliver(52), 0);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(net.deliver(53), 0);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].frame, 53u);
    EXPECT_EQ(deliveries[0].data, "go");
    EXPECT_EQ(deliveries[0].own, 1);
    EXPECT_EQ(net.sent().size(), 1u) << "the sender never answers its own message";
}

// At frame 100 the stamps 95 and 96 are both moved to 101 and 120 stays. The one call for 120
// therefore delivers "second", "first" and then "late".
TEST(KeyedMessages, RecordsOfOneFrameGoNewestFirstAndLaterFramesAfter) {
    Linked net;
    MsgHandler* h = NET_addhandler(KEY);
    h->hook = record;
    net.deliver(100);
    net.push(keyed(KEY, 120, 0, "late"));
    net.push(keyed(KEY, 95, 0, "first"));
    net.push(keyed(KEY, 96, 0, "second"));
    net.deliver(100);
    net.deliver(120);
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].data, "second");
    EXPECT_EQ(deliveries[1].data, "first");
    EXPECT_EQ(deliveries[0].frame, 120u) << "all delivered by the call that reached their frame";
    EXPECT_EQ(deliveries[2].data, "late");
}

TEST(KeyedMessages, UnstampedMessagesAndTheWaitingList) {
    Linked net;
    MsgHandler* h = NET_addhandler(KEY);
    ASSERT_NE(h, nullptr);
    // A key has at most one handler; a second request gets null and the first stays registered.
    EXPECT_EQ(NET_addhandler(KEY), nullptr);
    EXPECT_EQ(NET_findhandler(KEY), h);
    // Without a hook, unstamped messages wait; no handler, no message; a short payload is nothing.
    net.push(keyed(KEY, 0, 0, "own", true));
    net.push(keyed(KEY, 0, 0, "peer"));
    net.push(keyed(NETTAG("none"), 0, 0, "lost"));
    // The right key, but only 7 bytes before the type byte where the header needs 12.
    net.push(Bytes{uint8_t('y'), uint8_t('e'), uint8_t('k'), uint8_t('t'), 0, 0, 0, SESS_DATA});
    net.push(keyed(KEY, 0, 0, "longer than four"));
    net.deliver(10);
    EXPECT_EQ(NET_findhandler(NETTAG("none")), nullptr);
    char buf[32];
    EXPECT_EQ(h->recv(h, buf, 3, 0), -2) << "too small: the message stays";
    EXPECT_EQ(h->recv(h, buf, sizeof buf, 0), 4) << "the own copy is skipped and discarded";
    EXPECT_EQ(std::string(buf, 4), "peer");
    // 16 is the length of the long message. With own copies included, the earlier one would have
    // come first had it not been discarded.
    EXPECT_EQ(h->recv(h, buf, sizeof buf, 1), 16);
    EXPECT_EQ(h->recv(h, buf, sizeof buf, 1), -1);
    // With includeown the own copy is handed out.
    net.push(keyed(KEY, 0, 0, "mine", true));
    net.deliver(11);
    EXPECT_EQ(h->recv(h, buf, sizeof buf, 1), 4);
    EXPECT_EQ(std::string(buf, 4), "mine");
    // A hook takes them at once, with the own flag.
    h->hook = record;
    net.push(keyed(KEY, 0, 0, "now", true));
    net.deliver(12);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].own, 1);
    EXPECT_TRUE(net.sent().empty()) << "unstamped messages are never answered";
}

// Covers oversized data, an answer that matches nothing and a key without a handler. None of them
// may leave a copy behind that blocks a later frame.
TEST(KeyedMessages, FaultsLeaveTheQueueSound) {
    Linked net;
    MsgHandler* h = NET_addhandler(KEY);
    h->hook = record;
    net.deliver(20);
    // More than 226 bytes sends nothing and leaves no copy.
    const std::string big(KEYED_MAXDATA + 1, 'x');
    EXPECT_EQ(h->send(h, big.data(), uint32_t(big.size()), 1), 0);
    EXPECT_TRUE(net.sent().empty());
    // The refused send would have been stamped 21, so a 0 here shows that no copy waits for an
    // answer.
    EXPECT_EQ(net.deliver(21), 0);
    const std::string full(KEYED_MAXDATA, 'y');
    h->send(h, full.data(), uint32_t(full.size()), 0);
    ASSERT_EQ(net.sent().size(), 1u);
    EXPECT_EQ(net.sent()[0].data, full);
    // An answer without a waiting copy (the reset emptied the queue) is dropped and touches nothing.
    h->send(h, "a", 1, 1);   // stamp 22
    // Replaces the session and points net.feed at the new feed, so push and sent work on that one
    // and the earlier packets no longer appear.
    NET_testsession(SESS_create(net.feed = netfeed::create(), true), 4, true);
    net.push(keyed(KEY, 22, 0, "p"));
    net.push(keyed(KEY, 22, 23, "a"));
    EXPECT_EQ(net.deliver(21), 0);
    EXPECT_EQ(NET_peektimed(), KEY);
    EXPECT_EQ(net.deliver(22), 0);
    EXPECT_EQ(net.deliver(25), 0);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].data, "p");
    EXPECT_EQ(deliveries[0].own, 0);
    // A stamped message for a key nobody handles is still agreed, so its sender does not hang.
    net.push(keyed(NETTAG("nobo"), 26, 0, "z"));
    net.deliver(25);
    const std::vector<Sent> sent = net.sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().key, NETTAG("nobo"));
    EXPECT_EQ(sent.back().agreed, 26u);
    EXPECT_EQ(net.deliver(26), 0);
    EXPECT_EQ(deliveries.size(), 1u);
}

// "waits" is held by the handler and goes with it. "timed" sits in the queue of agreed messages,
// outlives the handler and is dropped when frame 3 finds none for its key.
TEST(KeyedMessages, RemovingAHandlerFreesItsMessagesAndQueuedOnesAreDropped) {
    Linked net;
    MsgHandler* h = NET_addhandler(KEY);
    net.deliver(1);
    net.push(keyed(KEY, 0, 0, "waits"));
    net.push(keyed(KEY, 3, 0, "timed"));
    net.deliver(1);
    EXPECT_EQ(NET_peektimed(), KEY);
    NET_removehandler(h);
    EXPECT_EQ(NET_findhandler(KEY), nullptr);
    EXPECT_EQ(net.deliver(3), 0);
    EXPECT_EQ(NET_peektimed(), 0u);
    // A new handler of the key starts empty.
    h = NET_addhandler(KEY);
    ASSERT_NE(h, nullptr);
    char buf[8];
    EXPECT_EQ(h->recv(h, buf, sizeof buf, 1), -1);
}

// With no session the message loops straight back as an own copy, stamped or not, and nothing is
// queued for a later frame.
TEST(KeyedMessages, OutsideTheLinkedStateASendComesBackAsOwn) {
    for (int32_t stamped : {0, 1}) {
        SCOPED_TRACE(stamped);
        NET_init();
        deliveries.clear();
        MsgHandler* h = NET_addhandler(KEY);
        h->send(h, "hi", 2, stamped);
        char buf[8];
        EXPECT_EQ(h->recv(h, buf, sizeof buf, 0), -1) << "own: skipped without includeown";
        // Sent again because the call without includeown already discarded the first copy.
        h->send(h, "hi", 2, stamped);
        EXPECT_EQ(h->recv(h, buf, sizeof buf, 1), 2);
        h->hook = record;
        h->send(h, "yo", 2, stamped);
        // The hook ran inside send, without any delivery call. The two earlier messages went to
        // the waiting list, so only this one is recorded.
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].data, "yo");
        EXPECT_EQ(deliveries[0].own, 1);
        EXPECT_EQ(NET_peektimed(), 0u);
        EXPECT_EQ(NET_deliverupto(5), 0);
        NET_shutdown();
        EXPECT_EQ(NET_findhandler(KEY), nullptr);
    }
}

}  // namespace
