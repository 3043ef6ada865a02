// Arbitrary messages into the 'sync' exchange of the linked network game, then its end. Records are
// {selector, u16 length, bytes}: the first record's selector bit 0 makes this machine the host; each
// record is one whole message from the peer (cut to one packet). Whatever arrives, the adopted
// settings stay within their ranges.
#include "engine/controllers.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "net/exchange.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "netfeed.h"
#include "netfuzz_input.h"

#include <cstdlib>
#include <vector>

namespace {

netfeed::FeedTransport* feed;
SessionObj* session;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 1u << 20, 512, 8};
    MEM_init(&startup);
    RAND_init(10);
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
    matchstadium = 3;
    matchweather = 0;
    nightgame = 0;
    matchstyle = 0;
    ExchangeObj* sync = buildsyncexchange();
    if (!sync) return 0;
    sync->host = size > 0 && (data[0] & 1);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &bytes, &length)) {
        std::vector<uint8_t> packet;
        for (uint32_t tag = NETTAG("smal"); packet.size() < 4; tag >>= 8) packet.push_back(static_cast<uint8_t>(tag));
        packet.insert(packet.end(), bytes, bytes + (length > 232 ? 232 : length));
        packet.push_back(SESS_DATA);
        netfeed::push(feed, packet.data(), packet.size());
        const int32_t got = recvexchange(sync);
        if (got < -1 || got > 233) std::abort();
        if (selector & 2) sendexchange(sync);
    }
    syncexchangedone(sync);
    MEM_free(0, sync);
    if (matchweather > 3 || nightgame > 1 || matchstyle > 2) std::abort();
    NET_reset();
    return 0;
}
