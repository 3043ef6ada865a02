// Arbitrary data-message sequences into the linked network game, then every complete message is
// received. Records are {selector, u16 length, bytes}: selector bits 0-2 pick the tag ('smal',
// 'bigh', 'bigd', 'busy', or the record's first four bytes), bit 3 marks the sender's own copy.
// Whatever arrives, each message received is no longer than 64 KB and the busy answer stays 0 or 1.
#include "net/net.h"
#include "net/sessionlayer.h"
#include "netfeed.h"
#include "netfuzz_input.h"

#include <cstdlib>
#include <vector>

namespace {

netfeed::FeedTransport* feed;
SessionObj* session;
const uint32_t tags[] = {NETTAG("smal"), NETTAG("bigh"), NETTAG("bigd"), NETTAG("busy"),
                         NETTAG("smal"), NETTAG("bigd"), NETTAG("bigd")};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
        feed->state = TRANSPORT_UP;
    }
    NET_testsession(session, 4, false);
    static std::vector<uint8_t> buf(70000);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* bytes;
    size_t length;
    while (netfuzz::next(at, data + size, &selector, &bytes, &length)) {
        std::vector<uint8_t> packet;
        if ((selector & 7) == 7) {
            packet.assign(bytes, bytes + length);
        } else {
            uint32_t tag = tags[selector & 7];
            if (selector & 8) tag |= 0x80000000u;
            for (int i = 0; i < 4; i++) packet.push_back(static_cast<uint8_t>(tag >> (8 * i)));
            packet.insert(packet.end(), bytes, bytes + length);
        }
        if (packet.size() > 240) packet.resize(240);
        packet.push_back(SESS_DATA);
        netfeed::push(feed, packet.data(), packet.size());
        if (selector & 16) NET_pump();
    }
    for (int32_t n; (n = NET_receive(buf.data(), static_cast<uint32_t>(buf.size()))) != 0;) {
        if (n < 0 || n > 65536) std::abort();
    }
    uint32_t total, received;
    NET_receiveprogress(&total, &received);
    const int32_t busy = NET_setbusy(-1);
    if (busy != 0 && busy != 1) std::abort();
    return 0;
}
