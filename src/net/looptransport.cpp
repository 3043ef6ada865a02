// The loopback transport ("MEM"): two transports of one process paired to each other. Each has one
// ring, of the packets it sends; its peer reads them out of it.
#include "net/transport.h"

#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct LoopTransport : Transport {
    char signature[4] = {'c', 'M', 'e', 'm'};
    uint32_t number = 0;   // this transport's address: its key in the table of live loopbacks
    uint32_t peer = 0;     // the peer's number, 0 when none: a destroyed peer is then simply not found
    int32_t state = LINK_IDLE;
    int32_t maxpacket = 0;
    PacketRing ring;
};

// One lock for all loopbacks (pairing, states of a pair, ring offsets), made on first use and kept
// for the life of the process; with it the table of live loopbacks by number.
struct LoopShared {
    std::recursive_mutex lock;
    std::unordered_map<uint32_t, LoopTransport*> live;
    uint32_t nextnumber = 1;
};

LoopShared& shared() {
    static LoopShared* s = new LoopShared;
    return *s;
}

LoopTransport* self(Transport* t) { return static_cast<LoopTransport*>(t); }

// The live transport of that number; under the lock.
LoopTransport* find(uint32_t number) {
    if (number == 0) return nullptr;
    const auto found = shared().live.find(number);
    return found == shared().live.end() ? nullptr : found->second;
}

int32_t loopaddresstext(Transport* t, const char* text, char* out, int32_t outsize, char) {
    const int32_t check = TRANSPORT_checkaddresstext(text, out, outsize);
    if (check < 0) return check;
    if (std::strcmp(text, "localhost") == 0) {
        char number[16];
        std::snprintf(number, sizeof number, "%u", self(t)->number);
        TRANSPORT_writeentry(out, outsize, number);
    } else {
        TRANSPORT_writeentry(out, outsize, text);
    }
    return 1;
}

void loopidle(Transport*) {}

int32_t looplisten(Transport* t, const char*) {
    LoopTransport* lt = self(t);
    std::lock_guard<std::recursive_mutex> hold(shared().lock);
    if (lt->state == LINK_IDLE && !lt->peer) lt->state = LINK_LISTENING;
    return 0;
}

int32_t loopconnect(Transport* t, const char* text) {
    LoopTransport* lt = self(t);
    uint32_t number = 0;
    for (const char* p = text ? text : ""; *p >= '0' && *p <= '9'; p++) {
        number = number * 10 + static_cast<uint32_t>(*p - '0');
        if (number > 0x7FFFFFFFu) return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(shared().lock);
    LoopTransport* other = find(number);
    if (!other || other == lt || other->peer || other->state != LINK_LISTENING || lt->peer ||
        std::memcmp(other->signature, "cMem", 4) != 0)
        return 0;
    other->peer = lt->number;
    lt->peer = other->number;
    other->state = LINK_UP;
    lt->state = LINK_UP;
    return 0;
}

int32_t loopdisconnect(Transport* t) {
    LoopTransport* lt = self(t);
    std::lock_guard<std::recursive_mutex> hold(shared().lock);
    LoopTransport* peer = find(lt->peer);
    if (peer && peer->peer == lt->number && peer->state == LINK_UP) peer->state = LINK_BROKEN;
    lt->peer = 0;
    lt->state = LINK_IDLE;
    return 0;
}

int32_t looplinkstate(Transport* t) {
    std::lock_guard<std::recursive_mutex> hold(shared().lock);
    return TRANSPORT_linkstatefor(self(t)->state);
}

int32_t loopsend(Transport* t, const void* data, int32_t length) {
    LoopTransport* lt = self(t);
    LoopTransport* peer;
    int32_t queued;
    {
        std::lock_guard<std::recursive_mutex> hold(shared().lock);
        if (lt->state != LINK_UP) return TRANSPORT_WRONGSTATE;
        queued = static_cast<int32_t>(RING_count(lt->ring, lt->ring.read, lt->ring.write));
        if (RING_full(lt->ring)) return 0;
        if (length == 0) return queued + 1;
        if (length < 0 || length > lt->maxpacket || !data) return TRANSPORT_TOOLARGE;
        // Only this transport moves the write offset, so the element can be filled under the lock too:
        // the ring is small and the copy short.
        auto* elem = reinterpret_cast<TransportQueueElem*>(RING_at(lt->ring, lt->ring.write));
        elem->length = length;
        std::memcpy(elem + 1, data, static_cast<size_t>(length));
        elem->tick = PLAT_millis();
        lt->ring.write = RING_next(lt->ring, lt->ring.write);
        queued++;
        peer = find(lt->peer);
    }
    // The notice runs with the lock released: the hub's pump it runs sends into other transports.
    if (TransportNotice notice = peer ? peer->dataarrived.load() : nullptr) notice(peer, 1);
    return queued;
}

int32_t looptake(Transport* t, void* buf, int32_t size, uint32_t* tick, bool remove) {
    LoopTransport* lt = self(t);
    std::lock_guard<std::recursive_mutex> hold(shared().lock);
    if (lt->state != LINK_UP || !lt->peer) return TRANSPORT_NOTHING;
    LoopTransport* peer = find(lt->peer);
    if (!peer || peer->peer != lt->number || peer->state != LINK_UP) {
        lt->peer = 0;
        lt->state = LINK_BROKEN;
        return TRANSPORT_NOTHING;
    }
    if (RING_empty(peer->ring)) return TRANSPORT_NOTHING;
    const auto* elem = reinterpret_cast<const TransportQueueElem*>(RING_at(peer->ring, peer->ring.read));
    const int32_t length = elem->length;
    if (buf && size > 0) std::memcpy(buf, elem + 1, static_cast<size_t>(size < length ? size : length));
    if (tick) *tick = elem->tick;
    if (remove) peer->ring.read = RING_next(peer->ring, peer->ring.read);
    return length;
}

int32_t looppeek(Transport* t, void* buf, int32_t size, uint32_t* tick) { return looptake(t, buf, size, tick, false); }
int32_t loopreceive(Transport* t, void* buf, int32_t size, uint32_t* tick) { return looptake(t, buf, size, tick, true); }

void loopdestroy(Transport* t) {
    if (!t) return;
    LoopTransport* lt = self(t);
    loopdisconnect(t);
    {
        LoopShared& s = shared();
        std::lock_guard<std::recursive_mutex> hold(s.lock);
        s.live.erase(lt->number);
        std::memset(lt->signature, 0, sizeof lt->signature);
    }
    RING_free(lt->ring);
    delete lt;
}

}  // namespace

Transport* LOOP_create(int32_t maxpacket, int32_t, int32_t sendcount) {
    if (maxpacket <= 0 || maxpacket > 0xFFFF) return nullptr;
    LoopTransport* lt = new (std::nothrow) LoopTransport;
    if (!lt) return nullptr;
    lt->ops = TransportOps{LOOP_create, loopdestroy, loopaddresstext, loopidle, looplisten, loopdisconnect,
                           loopconnect, loopdisconnect, looplinkstate, loopsend, looppeek, loopreceive};
    std::memcpy(lt->kind, "MEM", 4);
    lt->maxpacket = maxpacket;
    if (!RING_alloc(lt->ring, sendcount, static_cast<uint32_t>(maxpacket) + sizeof(TransportQueueElem))) {
        delete lt;
        return nullptr;
    }
    LoopShared& s = shared();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    // Numbers are never reused while a transport of that number lives, so a stale number names nobody.
    do {
        lt->number = s.nextnumber++;
        if (s.nextnumber > 0x7FFFFFFFu) s.nextnumber = 1;
    } while (s.live.count(lt->number));
    s.live[lt->number] = lt;
    return lt;
}
