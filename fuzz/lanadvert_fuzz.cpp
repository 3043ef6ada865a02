// Arbitrary datagrams heard by the LAN browser, then its game lists asked for with small and large
// sizes: no list may run past the size it was given, and each ends within it.
#include "net/lanbrowser.h"
#include "netfuzz_input.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    LanBrowser* b = startbrowser();
    const uint8_t* at = data;
    uint8_t selector = 0;
    const uint8_t* datagram;
    size_t length;
    uint32_t now = 1000;
    while (netfuzz::next(at, data + size, &selector, &datagram, &length)) {
        LAN_feeddatagram(b, selector & 1, datagram, static_cast<int32_t>(length), 0x7F000001u + selector, now);
        now += 100;
    }
    static char out[2048 + 16];
    for (int32_t outsize : {5, 6, 17, 64, 300, 2048}) {
        for (const char* kinds : {"", "IPX\tUDP", "UDP"}) {
            std::memset(out, '#', sizeof out);
            const int32_t lines = querygames(b, "TOLVAR2000", kinds, out, outsize, 1, selector & 2 ? 1 : 0);
            if (lines < 0 || std::memchr(out, 0, static_cast<size_t>(outsize)) == nullptr) std::abort();
            for (size_t i = static_cast<size_t>(outsize); i < sizeof out; i++)
                if (out[i] != '#') std::abort();
        }
    }
    stopbrowser(b);
    return 0;
}
