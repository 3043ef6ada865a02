// Arbitrary packets into the session layer's receive path, on a session with two local players among
// four, then the input window is read and written. Whatever arrives, nothing is written past the
// table or a ring element and the table stays within 32 entries.
#include "net/sessionlayer.h"
#include "netfeed.h"
#include "netfuzz_input.h"

#include <cstdlib>
#include <cstring>

namespace {

netfeed::FeedTransport* feed;
SessionObj* session;

void player(int32_t index, uint32_t localref) {
    SessionPlayer p;
    p.index = index;
    std::strcpy(p.name, "P");
    p.localref = localref;
    uint8_t packet[SESS_PLAYERSIZE + 1];
    SESS_writeplayer(p, packet);
    packet[SESS_PLAYERSIZE] = SESS_PLAYER;
    netfeed::push(feed, packet, sizeof packet);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    feed = netfeed::create();
    session = SESS_create(feed, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    std::lock_guard<std::recursive_mutex> hold(session->lock);
    {
        std::lock_guard<std::mutex> feedhold(feed->lock);
        feed->incoming.clear();
        feed->sent.clear();
    }
    // Entries 0 and 3 remote, 1 and 2 local.
    player(0, 0);
    player(1, 1);
    player(2, 2);
    player(3, 0);
    while (SESS_pumpone(session)) {
    }
    SESS_resetwindow(session);
    // Records for as many local players as a table can make local (every entry of it).
    uint8_t mine[SESS_MAXPLAYERS * SESS_INPUTSIZE];
    for (size_t k = 0; k < sizeof mine; k++) mine[k] = static_cast<uint8_t>(k + 1);
    SESS_sendinput(session, 2, 8, mine);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* packet;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &packet, &length)) {
        netfeed::push(feed, packet, length);
        while (SESS_pumpone(session)) {
        }
        if (selector & 1) SESS_sendinput(session, session->localcount, 8, mine);
    }
    if (session->tablelength < 0 || session->tablelength > SESS_MAXPLAYERS) std::abort();
    uint8_t frame[SESS_MAXPLAYERS * SESS_INPUTSIZE];
    for (int32_t n; (n = SESS_nextframe(session, SESS_MAXPLAYERS, 8, frame)) > 0;)
        if (n > SESS_MAXPLAYERS) std::abort();
    char text[256];
    // A down link answers 'brok' for as long as it stays down: read no more than the ring holds.
    for (int k = 0; k < 256 && SESS_recvcontrol(session, text, sizeof text) > 0; k++) {
    }
    uint32_t tag;
    int32_t n;
    while (SESS_recvdata(session, &tag, &n, text, sizeof text) == 1) {
        if (n < 0 || n > SESS_MAXPAYLOAD) std::abort();
    }
    return 0;
}
