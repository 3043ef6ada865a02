/*
 * Turns a link's internal state into the reported one, allocates and frees packet rings, and opens
 * an address answer with the text checks the transports share. An address list ends with an empty
 * entry, so the writer here closes what it writes with two NULs.
 */
#include "net/transport.h"

#include <cstdlib>
#include <cstring>

int32_t TRANSPORT_linkstatefor(int32_t state) {
    switch (state) {
    case LINK_IDLE:
    case LINK_BROKEN: return TRANSPORT_DOWN;
    case LINK_CONNECTING:
    case LINK_LISTENING: return TRANSPORT_PENDING;
    case LINK_UP: return TRANSPORT_UP;
    default: return TRANSPORT_FAILED;
    }
}

bool RING_alloc(PacketRing& ring, int32_t count, uint32_t elemsize) {
    ring = PacketRing{};
    // A ring of one element would be full and empty at once, because RING_next would bring write
    // back to itself.
    if (count < 2 || count > 65536 || elemsize == 0 || elemsize > 0x10000) return false;
    // Elements start on 4-byte boundaries so their headers can be read in place.
    ring.elemsize = (elemsize + 3u) & ~3u;
    ring.size = static_cast<uint32_t>(count) * ring.elemsize;
    ring.bytes = static_cast<uint8_t*>(std::calloc(ring.size, 1));
    return ring.bytes != nullptr;
}

void RING_free(PacketRing& ring) {
    std::free(ring.bytes);
    ring = PacketRing{};
}

int32_t TRANSPORT_checkaddresstext(const char* text, char* out, int32_t outsize) {
    if (!text || !*text) return TRANSPORT_EMPTYTEXT;
    if (!out || outsize < 64 || static_cast<size_t>(outsize) < std::strlen(text) + 2) return TRANSPORT_TOOLARGE;
    TRANSPORT_writeunknown(out, outsize);
    return 0;
}

void TRANSPORT_writeentry(char* out, int32_t outsize, const char* entry) {
    if (!out || outsize < 2) return;
    size_t n = std::strlen(entry);
    // Both NULs must fit: 64 bytes hold at most 62 characters.
    if (n > static_cast<size_t>(outsize) - 2) n = static_cast<size_t>(outsize) - 2;
    std::memmove(out, entry, n);
    out[n] = 0;
    out[n + 1] = 0;
}

void TRANSPORT_writeunknown(char* out, int32_t outsize) { TRANSPORT_writeentry(out, outsize, "*"); }
