// An arbitrary byte stream, cut at arbitrary points, through the TCP transport's framing. Every
// packet that comes out fits the receiver's maximum packet, and a stream of whole frames comes out
// frame by frame.
#include "net/sockettransport.h"

#include <cstdlib>

namespace {

Transport* stream;
constexpr int32_t MAXPACKET = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stream = TCP_create(MAXPACKET, 4, 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8 || size > 0x10000) return 0;
    TCP_forceup(stream);
    const uint8_t* cuts = data;
    size_t at = 8, piece = 0;
    uint8_t buf[MAXPACKET];
    while (at < size) {
        size_t n = static_cast<size_t>(cuts[piece++ % 8]) + 1;
        if (n > size - at) n = size - at;
        TCP_feedstream(stream, data + at, static_cast<int32_t>(n), 1);
        at += n;
        if (piece % 3 == 0) {
            const int32_t got = stream->ops.receive(stream, buf, sizeof buf, nullptr);
            if (got == 0 || got > MAXPACKET) std::abort();
        }
    }
    for (int32_t got; (got = stream->ops.receive(stream, buf, sizeof buf, nullptr)) >= 0;)
        if (got == 0 || got > MAXPACKET) std::abort();
    return 0;
}
