// An arbitrary byte stream, cut at arbitrary points, through the serial frame reader and the receive
// path of a listening, a connecting and an up serial transport. Input: one byte choosing the state,
// eight bytes giving the sizes of the pieces (each byte + 1, used in turn), then the stream. Every
// frame the reader finds is sound (writing it again gives the same bytes), and every packet that
// comes out fits the receiver's maximum packet.
#include "net/serialtransport.h"

#include <cstdlib>
#include <cstring>

namespace {

Transport* serial;
constexpr int32_t MAXPACKET = 64;

void scanall(const uint8_t* data, size_t size) {
    int32_t at = 0;
    const int32_t fill = static_cast<int32_t>(size);
    while (at < fill) {
        SerialFrame f;
        int32_t drop = -1;
        const bool found = SERIAL_scanframe(data + at, fill - at, &f, &drop);
        if (drop < 0 || drop > fill - at) std::abort();
        if (found) {
            uint8_t again[SERIAL_MAXFRAME];
            const int32_t n = SERIAL_makeframe(again, f.word0, f.word1, f.data, f.length);
            if (n == 0 || n > drop || std::memcmp(again, data + at + drop - n, static_cast<size_t>(n)) != 0) std::abort();
        } else if (drop == 0) {
            break;   // a frame's start waits for more bytes
        }
        at += drop;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    serial = SERIAL_create(MAXPACKET, 4, 4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9 || size > 0x10000) return 0;
    scanall(data + 9, size - 9);
    static const int32_t states[] = {LINK_LISTENING, LINK_CONNECTING, LINK_UP, LINK_UP};
    SERIAL_forcestate(serial, states[data[0] & 3], 0x1234);
    const uint8_t* cuts = data + 1;
    size_t at = 9, piece = 0;
    uint8_t buf[MAXPACKET];
    while (at < size) {
        size_t n = static_cast<size_t>(cuts[piece++ % 8]) + 1;
        if (n > size - at) n = size - at;
        SERIAL_feedbytes(serial, data + at, static_cast<int32_t>(n), 1);
        at += n;
        if (piece % 3 == 0) {
            const int32_t got = serial->ops.receive(serial, buf, sizeof buf, nullptr);
            if (got == 0 || got > MAXPACKET) std::abort();
        }
    }
    for (int32_t got; (got = serial->ops.receive(serial, buf, sizeof buf, nullptr)) >= 0;)
        if (got == 0 || got > MAXPACKET) std::abort();
    return 0;
}
