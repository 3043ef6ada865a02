// Arbitrary keyed messages and game frames into the linked network game, with the channels the game
// registers: 'paus' (the match's pause channel), 'pcal' (play calling) and 'cust' (custom-team
// transfer, bound as the program binds it). Records are {selector, u16 length, bytes}: selector bits
// 0-2 pick the key ('paus', 'cust', 'pcal', 'coin', a key without handler, or the record's first four
// bytes), bit 3 marks the relay's own copy, bit 4 goes through the session instead of straight into
// the handler, bit 5 sends the bytes on the key's channel (bit 3: stamped), bit 7 makes the record a
// frame: NET_deliverupto with its first four bytes. Whatever arrives, delivery answers 0 or 1 and a
// handler's waiting messages fit the largest keyed message.
#include "engine/memory.h"
#include "league/customteams.h"
#include "league/players.h"
#include "match/gameloop.h"
#include "net/keyedmsg.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "netfeed.h"
#include "netfuzz_input.h"
#include "presentation/pcalmsg.h"

#include <cstdlib>
#include <vector>

namespace {

netfeed::FeedTransport* feed;
SessionObj* session;
const uint32_t keys[7] = {NETTAG("paus"), NETTAG("cust"), NETTAG("pcal"), NETTAG("coin"), NETTAG("none"),
                          NETTAG("pcal"), NETTAG("paus")};

void custhook(MsgHandler*, const uint8_t* data, uint32_t length, int32_t own) {
    if (!own) customteamnetcallback(data, length);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
    RosterState.teamcount = 223;
    initcustomteams();
    feed = netfeed::create();
    session = SESS_create(feed, true);
    NET_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000) return 0;
    {
        std::lock_guard<std::mutex> hold(feed->lock);
        feed->incoming.clear();
        feed->sent.clear();
        feed->state = TRANSPORT_UP;
    }
    NET_testsession(session, 4, false);
    GAME_registerpausechannel();
    PCALLMSG_open();
    if (MsgHandler* cust = NET_addhandler(NETKEY_CUSTOMTEAMS)) cust->hook = custhook;
    freecustomteamtransfer();
    alloccustomteams(0);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &bytes, &length)) {
        if (selector & 0x80) {
            const int32_t hold = NET_deliverupto(length >= 4 ? get32(bytes) : uint32_t(length));
            if (hold != 0 && hold != 1) std::abort();
            continue;
        }
        uint32_t key = keys[(selector & 7) == 7 ? 4 : selector & 7];
        if ((selector & 7) == 7 && length >= 4) {
            key = get32(bytes) & 0x7FFFFFFFu;
            bytes += 4;
            length -= 4;
        }
        if (selector & 0x20) {
            if (MsgHandler* h = NET_findhandler(key)) h->send(h, bytes, uint32_t(length), (selector & 8) ? 1 : 0);
            continue;
        }
        if (selector & 0x10) {
            std::vector<uint8_t> packet;
            const uint32_t tag = (selector & 8) ? key | 0x80000000u : key;
            for (int i = 0; i < 4; i++) packet.push_back(static_cast<uint8_t>(tag >> (8 * i)));
            packet.insert(packet.end(), bytes, bytes + (length > 240 ? 240 : length));
            packet.push_back(SESS_DATA);
            netfeed::push(feed, packet.data(), packet.size());
            NET_pump();
        } else if (MsgHandler* h = NET_findhandler(key)) {
            NET_handlerincoming(h, bytes, int32_t(length > 0x7FFF ? 0x7FFF : length), (selector & 8) ? 1 : 0);
        } else {
            KEYED_incoming(key, bytes, int32_t(length > 0x7FFF ? 0x7FFF : length), (selector & 8) ? 1 : 0);
        }
    }
    NET_peektimed();
    for (MsgHandler* h = NET_findhandler(NETTAG("paus")); h;) {
        uint8_t buf[KEYED_MAXDATA];
        const int32_t n = h->recv(h, buf, sizeof buf, 1);
        if (n == -1) break;
        if (n < 0 || n > int32_t(KEYED_MAXDATA)) std::abort();
    }
    PCALLMSG_close();
    NET_removehandler(NET_findhandler(NETKEY_CUSTOMTEAMS));
    NET_reset();
    return 0;
}
