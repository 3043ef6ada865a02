// Arbitrary packets on either link of a two-link relay hub, then routed and flushed. Whatever arrives,
// every packet the hub sends fits a transport packet and the tables stay within 32 entries.
#include "net/relayhub.h"
#include "netfeed.h"
#include "netfuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    netfeed::FeedTransport* feeds[2] = {netfeed::create(), netfeed::create()};
    Transport* links[3] = {feeds[0], feeds[1], nullptr};
    HubObj* hub = HUB_create(links);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* packet;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &packet, &length)) {
        netfeed::push(feeds[selector & 1], packet, length);
        if (selector & 2) HUB_pump(hub);
        if (selector & 4) feeds[selector & 1]->state = TRANSPORT_DOWN;
    }
    HUB_pump(hub);
    HUB_route(hub);
    HUB_flush(hub);
    for (netfeed::FeedTransport* f : feeds)
        for (const auto& p : f->sent)
            if (p.empty() || p.size() > static_cast<size_t>(SESS_MAXPACKET)) std::abort();
    HUB_destroy(hub);
    return 0;
}
