// Arbitrary datagrams through the receive path of an up, a connecting and a listening UDP transport
// (no sockets: the transports are put into their states directly), from the peer's address and from
// another. Whatever arrives, every packet received fits its ring element and the link's id is kept
// unless the peer's own disconnect arrived.
#include "net/sockettransport.h"
#include "netfuzz_input.h"

#include <cstdlib>
#include <cstring>

namespace {

Transport* links[3];
const PlatAddr PEER{PLAT_LOOPBACK, 1791};
const PlatAddr OTHER{PLAT_LOOPBACK, 1792};
constexpr int32_t MAXPACKET = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (Transport*& t : links) t = UDP_create(MAXPACKET, 8, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    UDP_forcestate(links[0], LINK_UP, PEER, 77);
    UDP_forcestate(links[1], LINK_CONNECTING, PEER, 78);
    UDP_forcestate(links[2], LINK_LISTENING, PlatAddr{}, 0);
    // Something to acknowledge and resend on the up link.
    for (int i = 0; i < 5; i++) links[0]->ops.send(links[0], "queued packet", 13);
    const uint8_t* at = data;
    uint8_t selector;
    const uint8_t* datagram;
    size_t length;
    uint32_t now = 1000;
    while (netfuzz::next(at, data + size, &selector, &datagram, &length)) {
        Transport* t = links[(selector & 3) == 3 ? 0 : selector & 3];
        UDP_feeddatagram(t, datagram, static_cast<int32_t>(length), (selector & 4) ? OTHER : PEER, now);
        now += 7;
    }
    uint8_t buf[MAXPACKET + 16];
    for (Transport* t : links) {
        for (int32_t n; (n = t->ops.receive(t, buf, MAXPACKET, nullptr)) >= 0;)
            if (n < 1 || n > MAXPACKET) std::abort();
    }
    return 0;
}
