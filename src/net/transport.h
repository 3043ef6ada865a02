// Transports: every link of a network game is a record that begins with one table of twelve
// operations, so the layers above drive loopback, UDP, TCP and IPX links alike. A transport moves
// whole packets of at most its maximum packet size and stamps each received packet with its arrival
// time on the platform clock.
#pragma once
#include <atomic>
#include <cstdint>

struct Transport;

struct TransportOps {
    // The kind's constructor: (maximum packet, receive ring count, send ring count) -> new transport
    // in state 1, null when memory runs out.
    Transport* (*create)(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
    // Closes the link as disconnect does, stops listening, frees everything.
    void (*destroy)(Transport* t);
    // Address words ("localhost", "remotehost", "internet", names, addresses) into a list of
    // NUL-terminated entries closed by an empty entry.
    int32_t (*addresstext)(Transport* t, const char* text, char* out, int32_t outsize, char separator);
    // Cancels a host lookup that still runs.
    void (*idle)(Transport* t);
    int32_t (*listen)(Transport* t, const char* text);
    int32_t (*stoplisten)(Transport* t);
    // Starts linking to the peer the text names; the caller polls linkstate.
    int32_t (*connect)(Transport* t, const char* text);
    int32_t (*disconnect)(Transport* t);
    // TRANSPORT_DOWN, TRANSPORT_PENDING, TRANSPORT_UP or TRANSPORT_FAILED.
    int32_t (*linkstate)(Transport* t);
    // Queues a copy: packets now queued, 0 when the send ring is full, negative on failure. A null
    // packet of length 0 queues nothing and answers the queue depth + 1.
    int32_t (*send)(Transport* t, const void* data, int32_t length);
    // The oldest received packet's length, its first min(length, size) bytes copied and its arrival
    // tick stored (tick may be null); TRANSPORT_NOTHING when none waits. receive also removes it.
    int32_t (*peek)(Transport* t, void* buf, int32_t size, uint32_t* tick);
    int32_t (*receive)(Transport* t, void* buf, int32_t size, uint32_t* tick);
};

using TransportSendMonitor = void (*)(Transport* t, const void* data, int32_t length, uint32_t zero);
using TransportRecvMonitor = void (*)(Transport* t, const void* data, int32_t length, uint32_t tick);
// Called after packets arrived; flags bit 0: packets were added to the receive ring.
using TransportNotice = void (*)(Transport* t, uint32_t flags);

// The header every transport record begins with.
struct Transport {
    TransportOps ops;
    TransportSendMonitor sendmonitor = nullptr;
    TransportRecvMonitor recvmonitor = nullptr;
    // Set by the layer above while the transport's threads run: atomic, read at each notice.
    std::atomic<TransportNotice> dataarrived{nullptr};
    std::atomic<void*> user{nullptr};
    char kind[16] = {};
    // What crossed the wire (datagram headers and stream frame words included), for the traffic
    // figures; written by the transport's service thread.
    std::atomic<uint64_t> wirebytessent{0};
    std::atomic<uint64_t> wirebytesreceived{0};
    std::atomic<uint32_t> wirepacketssent{0};
    std::atomic<uint32_t> wirepacketsreceived{0};
};

// Link states inside a transport.
enum : int32_t {
    LINK_FAILED = 0,
    LINK_IDLE = 1,
    LINK_CONNECTING = 2,
    LINK_LISTENING = 3,
    LINK_UP = 4,
    LINK_BROKEN = 5,
};

// What linkstate reports.
enum : int32_t {
    TRANSPORT_DOWN = 1,
    TRANSPORT_PENDING = 2,
    TRANSPORT_UP = 3,
    TRANSPORT_FAILED = 4,
};

// Results shared by all transports.
enum : int32_t {
    TRANSPORT_EMPTYTEXT = -1,
    TRANSPORT_WRONGSTATE = -2,
    TRANSPORT_NOADDRESS = -3,
    TRANSPORT_NOSOCKET = -4,
    TRANSPORT_BINDFAILED = -5,
    TRANSPORT_TOOLARGE = -6,
    TRANSPORT_NOTHING = -7,
    TRANSPORT_LOOKUPBUSY = -8,
};

constexpr uint16_t NET_GAMEPORT = 1791;

// The element header of the loopback, UDP and IPX rings.
struct TransportQueueElem {
    int32_t length;
    uint32_t tick;
    uint32_t sequence;
    uint32_t acknowledgement;
};
static_assert(sizeof(TransportQueueElem) == 16);

int32_t TRANSPORT_linkstatefor(int32_t state);

// A ring of count elements of elemsize bytes; offsets in bytes. Empty when write == read; full when
// advancing write would meet read, so it holds at most count - 1 packets.
struct PacketRing {
    uint8_t* bytes = nullptr;
    uint32_t elemsize = 0;
    uint32_t size = 0;   // count * elemsize
    uint32_t write = 0;
    uint32_t read = 0;
};
bool RING_alloc(PacketRing& ring, int32_t count, uint32_t elemsize);
void RING_free(PacketRing& ring);
inline uint32_t RING_next(const PacketRing& ring, uint32_t offset) {
    offset += ring.elemsize;
    return offset >= ring.size ? 0 : offset;
}
inline uint32_t RING_prev(const PacketRing& ring, uint32_t offset) {
    return (offset == 0 ? ring.size : offset) - ring.elemsize;
}
inline bool RING_full(const PacketRing& ring) { return RING_next(ring, ring.write) == ring.read; }
inline bool RING_empty(const PacketRing& ring) { return ring.write == ring.read; }
// Elements from `from` up to (not including) `to`.
inline uint32_t RING_count(const PacketRing& ring, uint32_t from, uint32_t to) {
    if (ring.elemsize == 0) return 0;
    return ((to + ring.size - from) % ring.size) / ring.elemsize;
}
inline uint8_t* RING_at(const PacketRing& ring, uint32_t offset) { return ring.bytes + offset; }

// The common address-text rules: -1 for an empty or missing text, -6 when out has fewer than 64 bytes
// or less than the text's length + 2; otherwise out starts as "*" and 0 is answered.
int32_t TRANSPORT_checkaddresstext(const char* text, char* out, int32_t outsize);
// Writes one entry followed by the closing empty entry (cut to fit outsize).
void TRANSPORT_writeentry(char* out, int32_t outsize, const char* entry);
// Writes "*" and the closing empty entry.
void TRANSPORT_writeunknown(char* out, int32_t outsize);

// Kinds ("MEM", "UDP", "TCP", "IPX").
Transport* LOOP_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
Transport* UDP_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
Transport* IPX_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
Transport* TCP_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
// The serial cable ("COM") and the modem line ("TAP") over it.
Transport* SERIAL_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
Transport* MODEM_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount);
