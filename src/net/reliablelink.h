// The reliability scheme the UDP and serial transports share: sequence numbers from 101, the
// acknowledgement step, in-order delivery and the queuing and taking of packets. A record using it
// has the fields recv, out (write, and read = oldest unacknowledged), totransmit, expected, nextseq,
// maxpacket, notice and recvmonitor; the transport sends its own resend requests and flushes.
#pragma once
#include "net/transport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

constexpr uint32_t RELINK_FIRSTSEQUENCE = 101;
constexpr uint32_t RELINK_CONNECT = 1, RELINK_ACCEPT = 2, RELINK_DISCONNECT = 3, RELINK_RESEND = 4;

inline uint32_t RELINK_rd32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void RELINK_wr32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline TransportQueueElem* RELINK_elem(const PacketRing& ring, uint32_t offset) {
    return reinterpret_cast<TransportQueueElem*>(RING_at(ring, offset));
}
inline uint8_t* RELINK_data(const PacketRing& ring, uint32_t offset) {
    return RING_at(ring, offset) + sizeof(TransportQueueElem);
}

// Releases the packets the peer has: every one whose number is not above word 1 (for a resend
// request: not above word 1 - 1). Answers true for a resend request: the caller then sends every
// unacknowledged packet again (next-to-transmit is back at the oldest one).
template <class R>
bool RELINK_acknowledge(R* u, uint32_t word0, uint32_t word1) {
    const bool resend = word0 == RELINK_RESEND;
    const uint32_t upto = resend ? word1 - 1 : word1;
    while (u->out.read != u->out.write && RELINK_elem(u->out, u->out.read)->sequence <= upto) {
        if (u->totransmit == u->out.read) u->totransmit = RING_next(u->out, u->out.read);
        u->out.read = RING_next(u->out, u->out.read);
    }
    if (resend) u->totransmit = u->out.read;
    return resend;
}

// One arriving packet: answers 1 stored, 0 duplicate or empty, -1 a gap (the caller sends a resend
// request naming the expected number), 2 dropped (full ring, or longer than this transport's packets:
// consumed, never stored past its element).
template <class R>
int RELINK_deliver(R* u, uint32_t sequence, const uint8_t* data, int32_t length, uint32_t tick) {
    if (RING_full(u->recv)) return 2;
    if (sequence < u->expected) return 0;
    if (sequence > u->expected) return -1;
    if (length == 0) return 0;
    u->expected++;
    if (length < 0 || length > u->maxpacket) return 2;
    TransportQueueElem* e = RELINK_elem(u->recv, u->recv.write);
    e->length = length;
    e->tick = tick;
    e->sequence = sequence;
    e->acknowledgement = 0;
    std::memcpy(RELINK_data(u->recv, u->recv.write), data, static_cast<size_t>(length));
    if (u->recvmonitor) u->recvmonitor(u, data, length, tick);
    u->recv.write = RING_next(u->recv, u->recv.write);
    u->notice |= 1;
    return 1;
}

// Queues a copy of the packet with the next sequence number: answers the queue depth (at least 1),
// 0 when the ring is full, -6 when too long; a null packet of length 0 answers the depth + 1.
template <class R>
int32_t RELINK_queue(R* u, const void* data, int32_t length, uint32_t now) {
    const int32_t queued = static_cast<int32_t>(RING_count(u->out, u->out.read, u->out.write));
    if (RING_full(u->out)) return 0;
    if (length == 0) return queued + 1;
    if (length < 0 || length > u->maxpacket || !data) return TRANSPORT_TOOLARGE;
    TransportQueueElem* e = RELINK_elem(u->out, u->out.write);
    e->length = length;
    e->tick = now;
    e->sequence = u->nextseq++;
    if (u->nextseq > 0x0FFFFFFFu) u->nextseq = RELINK_FIRSTSEQUENCE;
    e->acknowledgement = u->expected - 1;
    std::memcpy(RELINK_data(u->out, u->out.write), data, static_cast<size_t>(length));
    u->out.write = RING_next(u->out, u->out.write);
    return queued + 1;
}

// peek (remove false) and receive (remove true) on the receive ring.
template <class R>
int32_t RELINK_take(R* u, void* buf, int32_t size, uint32_t* tick, bool remove) {
    if (RING_empty(u->recv)) return TRANSPORT_NOTHING;
    const TransportQueueElem* e = RELINK_elem(u->recv, u->recv.read);
    const int32_t length = e->length;
    if (buf && size > 0) std::memcpy(buf, e + 1, static_cast<size_t>(std::min(size, length)));
    if (tick) *tick = e->tick;
    if (remove) u->recv.read = RING_next(u->recv, u->recv.read);
    return length;
}
