// The UDP transport and its IPX twin: packets over datagrams with sequence numbers,
// acknowledgements, resend requests and redundant repetition of recent unacknowledged packets. One
// service thread serves every UDP and IPX transport.
#include "net/sockettransport.h"

#include "net/reliablelink.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// The 8 header bytes and PAYLOAD_MAX: 8 + 512 = 520. The service thread's read buffer has this
// size, so flush must keep its payload within 512 bytes.
constexpr int32_t DATAGRAM_MAX = 520;
constexpr int32_t PAYLOAD_MAX = 512;
// Checked before a batch is chosen, so the last packet may overrun it: with 2000 bytes in flight a
// 512-byte packet still goes out, which makes 2512.
constexpr int32_t INFLIGHT_BUDGET = 2048;
constexpr int32_t REPEAT_PAYLOAD = 64;
constexpr uint32_t FIRST_SEQUENCE = RELINK_FIRSTSEQUENCE;
constexpr uint32_t CODE_CONNECT = RELINK_CONNECT, CODE_ACCEPT = RELINK_ACCEPT, CODE_DISCONNECT = RELINK_DISCONNECT,
                   CODE_RESEND = RELINK_RESEND;
constexpr uint32_t PASS_PERIOD = 100;
constexpr uint32_t SILENCE_LIMIT = 120000;
constexpr uint32_t REQUEST_PERIOD = 2000;
constexpr uint32_t PROMPT_ACKNOWLEDGE = 8;

// The kind's lock guards the list, this record's lock guards its rings, state and lookup. Code
// that needs both takes the kind's lock first; the other order could deadlock against a service
// pass. Both are recursive, so a notice called during a pass may lock again.
struct UdpTransport : Transport {
    UdpTransport* next = nullptr;
    int sock = -1;
    uint16_t localport = 0;
    PlatAddr peer;
    int32_t state = LINK_IDLE;
    uint32_t connid = 0;
    int32_t maxpacket = 0;
    bool ipx = false;
    PacketRing recv;
    uint32_t expected = FIRST_SEQUENCE;
    // The value of expected when the last acknowledgement was written. The two differ while the
    // peer is owed one.
    uint32_t lastacked = FIRST_SEQUENCE;
    PacketRing out;              // write = out.write, oldest unacknowledged = out.read
    // Splits the out ring: from out.read up to here packets were transmitted and await
    // acknowledgement, from here up to out.write they have yet to go out.
    uint32_t totransmit = 0;
    uint32_t nextseq = FIRST_SEQUENCE;
    uint32_t lastsent = 0;
    uint32_t lastrecv = 0;
    PlatLookup* lookup = nullptr;
    bool lookupanswered = false;
    char* lookupout = nullptr;
    int32_t lookupsize = 0;
    char lookupsep = 0;
    std::recursive_mutex lock;
    uint32_t notice = 0;
};

// A datagram as the pass sees it.
struct Datagram {
    int sock = -1;
    PlatAddr from;
    uint32_t tick = 0;
    uint32_t word0 = 0, word1 = 0;
    const uint8_t* payload = nullptr;
    int32_t length = 0;   // payload bytes
    bool used = false;
};

struct UdpKind {
    std::recursive_mutex lock;   // the list, and each service pass
    UdpTransport* list = nullptr;
    int count = 0;
    std::thread thread;
    PlatWake* wake = nullptr;
    bool quit = false;
};

UdpKind& kind() {
    // Allocated and never deleted, so no static destructor runs on the thread or the mutex at
    // program exit.
    static UdpKind* k = new UdpKind;
    return *k;
}

// Compared with a whole word 0, whose top 4 bits count the packets added to the newest. At
// 0x20000000 repeating stops once two are added, since 0x2000006B is above it. flush raises the
// limit through 0x40000000 and 0x80000000 to 0xF0000000, where 15 added packets fill the 4 bits.
std::atomic<uint32_t> repetitionlimit{0x20000000u};

UdpTransport* self(Transport* t) { return static_cast<UdpTransport*>(t); }

constexpr auto rd32 = RELINK_rd32;
constexpr auto wr32 = RELINK_wr32;
constexpr auto elemat = RELINK_elem;
constexpr auto elemdata = RELINK_data;

void resetrings(UdpTransport* u, uint32_t now) {
    u->recv.write = u->recv.read = 0;
    u->out.write = u->out.read = 0;
    u->totransmit = 0;
    u->expected = u->lastacked = FIRST_SEQUENCE;
    u->nextseq = FIRST_SEQUENCE;
    // Dating the last send 5 s back makes the first pass act at once: it is past REQUEST_PERIOD
    // for a connecting link and past the 2500 ms of quiet for one that is up.
    u->lastsent = now - 5000;
    u->lastrecv = now;
}

void senddatagram(UdpTransport* u, const uint8_t* bytes, int32_t length, uint32_t now) {
    PLAT_sendto(u->sock, bytes, length, u->peer, u->ipx ? PLAT_SHIM_IPX : PLAT_SHIM_UDP);
    u->wirebytessent += uint64_t(length);
    u->wirepacketssent++;
    u->lastsent = now;
}

void sendcontrol(UdpTransport* u, uint32_t word0, uint32_t word1, uint32_t now) {
    uint8_t d[8];
    wr32(d, word0);
    wr32(d + 4, word1);
    senddatagram(u, d, 8, now);
}

// Bytes transmitted and not yet acknowledged.
int32_t inflight(const UdpTransport* u) {
    int32_t bytes = 0;
    for (uint32_t p = u->out.read; p != u->totransmit; p = RING_next(u->out, p)) bytes += elemat(u->out, p)->length;
    return bytes;
}

// Packets wait to be transmitted but the in-flight budget is spent.
bool budgetspent(const UdpTransport* u) {
    return u->totransmit != u->out.write && inflight(u) >= INFLIGHT_BUDGET;
}

// Sends batches from next-to-transmit while the in-flight budget lasts. Under the record's lock.
void flush(UdpTransport* u, uint32_t now) {
    int32_t budget = INFLIGHT_BUDGET - inflight(u);
    while (budget > 0 && u->totransmit != u->out.write) {
        // The batch: at most 8 fresh packets within min(budget, 512) bytes, ending after a long one.
        int32_t room = std::min(budget, PAYLOAD_MAX);
        uint32_t p = u->totransmit;
        uint32_t newest = p;
        int taken = 0;
        while (p != u->out.write) {
            const int32_t length = elemat(u->out, p)->length;
            // The first packet is taken whatever its length, otherwise a 512-byte one, which
            // leaves room at -1, could never be sent. After it the sum must leave something over:
            // lengths 100, 100 and 300 bring 512 down to 411, 310 and 9, so the three share a
            // datagram.
            if (taken > 0 && room - (length + 1) <= 0) break;
            room -= length + 1;
            taken++;
            newest = p;
            p = RING_next(u->out, p);
            // A packet older than the newest has its length in one byte, so one of more than 255
            // bytes has to end its batch as the newest; the cut at 250 ensures that.
            if (taken == 8 || length > 250) break;
        }
        const uint32_t batchend = p;
        uint8_t d[8 + PAYLOAD_MAX + REPEAT_PAYLOAD + 256];
        int32_t size = 0;
        // Word 0 is the newest packet's number plus 0x10000000 for each older packet behind it.
        // Numbers 105 to 107 give 0x2000006B and the payload data107, data106, length106, data105,
        // length105, which unpack reads from the end.
        uint32_t word0 = elemat(u->out, newest)->sequence;
        const int32_t newestlength = elemat(u->out, newest)->length;
        std::memcpy(d + 8, elemdata(u->out, newest), static_cast<size_t>(newestlength));
        size = newestlength;
        if (u->sendmonitor) u->sendmonitor(u, elemdata(u->out, newest), newestlength, 0);
        for (uint32_t q = newest; q != u->totransmit;) {
            q = RING_prev(u->out, q);
            const int32_t length = elemat(u->out, q)->length;
            std::memcpy(d + 8 + size, elemdata(u->out, q), static_cast<size_t>(length));
            d[8 + size + length] = static_cast<uint8_t>(length);
            size += length + 1;
            word0 += 0x10000000u;
            if (u->sendmonitor) u->sendmonitor(u, elemdata(u->out, q), length, 0);
        }
        // Redundancy: older unacknowledged packets ride along while the datagram stays small.
        const uint32_t limit = repetitionlimit.load(std::memory_order_relaxed);
        // Starts just below the batch, so the repeated packets continue the run downwards without
        // a gap. With 20 bytes in the datagram an older packet of 30 brings it to 51; a second one
        // would make 82 and is left out.
        uint32_t q = u->totransmit;
        while (word0 <= limit && q != u->out.read) {
            const uint32_t older = RING_prev(u->out, q);
            const int32_t length = elemat(u->out, older)->length;
            if (size + length + 1 > REPEAT_PAYLOAD) break;
            std::memcpy(d + 8 + size, elemdata(u->out, older), static_cast<size_t>(length));
            d[8 + size + length] = static_cast<uint8_t>(length);
            size += length + 1;
            word0 += 0x10000000u;
            q = older;
        }
        // Once the repeats reach the oldest unacknowledged packet the limit falls back to its
        // start; while some stay uncovered it widens for the next datagram.
        if (q == u->out.read) repetitionlimit.store(0x20000000u, std::memory_order_relaxed);
        else if (limit < 0x80000000u) repetitionlimit.store(limit * 2, std::memory_order_relaxed);
        else repetitionlimit.store(0xF0000000u, std::memory_order_relaxed);
        wr32(d, word0);
        wr32(d + 4, u->expected - 1);
        u->lastacked = u->expected;
        // A failed send leaves totransmit where it was, so the batch still counts as waiting and a
        // later flush takes it up again.
        if (PLAT_sendto(u->sock, d, 8 + size, u->peer, u->ipx ? PLAT_SHIM_IPX : PLAT_SHIM_UDP) < 0) return;
        u->wirebytessent += uint64_t(8 + size);
        u->wirepacketssent++;
        u->lastsent = now;
        u->totransmit = batchend;
        budget -= size;
    }
}

// Releases the packets the peer has; a resend request then sends every unacknowledged one again.
void acknowledge(UdpTransport* u, uint32_t word0, uint32_t word1, uint32_t now) {
    if (RELINK_acknowledge(u, word0, word1)) flush(u, now);
}

// Answers 1 stored, 0 duplicate or empty, -1 a gap (a resend request went out), 2 dropped.
int deliver(UdpTransport* u, uint32_t sequence, const uint8_t* data, int32_t length, uint32_t tick, uint32_t now) {
    const int r = RELINK_deliver(u, sequence, data, length, tick);
    if (r == -1) sendcontrol(u, CODE_RESEND, u->expected, now);
    return r;
}

// Unpacks a datagram of several packets from the end of its payload: older ones as data + length
// byte, the newest first without one. Lengths and k are checked against the bytes left.
void unpack(UdpTransport* u, const Datagram& dg, uint32_t now) {
    const uint32_t k = dg.word0 >> 28;
    const uint32_t newest = dg.word0 & 0x0FFFFFFFu;
    // 0x2000006B gives k 2, newest 107 and a first number of 105. The first test keeps newest - k
    // from wrapping below zero, the second turns away numbers before the first a link uses.
    if (newest < k || newest - k < FIRST_SEQUENCE) return;
    uint32_t sequence = newest - k;
    int32_t left = dg.length;
    for (uint32_t i = 0; i <= k; i++, sequence++) {
        const uint8_t* data;
        int32_t length;
        if (i < k) {
            if (left < 1) return;
            // The last byte left is the length of the data just before it. It may claim at most
            // left - 1 bytes, or data would point ahead of the payload.
            length = dg.payload[left - 1];
            if (length > left - 1) return;
            data = dg.payload + (left - 1 - length);
            left -= length + 1;
        } else {
            data = dg.payload;
            length = left;
        }
        acknowledge(u, dg.word0, dg.word1, now);
        // After a gap the remaining packets are newer still and would meet the same gap, so the
        // rest is dropped.
        if (deliver(u, sequence, data, length, dg.tick, now) == -1) return;
    }
}

void controlstep(UdpTransport* u, const Datagram& dg, uint32_t now) {
    // A control datagram must be empty and carry this link's id, so a leftover one with another id
    // from the same peer changes nothing.
    if (dg.length != 0 || u->connid == 0 || dg.word1 != u->connid) return;
    // A connecting peer repeats its request until an acceptance reaches it, so a link that is
    // already up answers again instead of ignoring the repeat.
    if (dg.word0 == CODE_CONNECT && u->state == LINK_UP) sendcontrol(u, CODE_ACCEPT, u->connid, now);
    else if (dg.word0 == CODE_ACCEPT && u->state == LINK_CONNECTING) u->state = LINK_UP;
    else if (dg.word0 == CODE_DISCONNECT && u->state == LINK_UP) u->state = LINK_BROKEN;
}

// Says goodbye twice because a datagram can be lost and no answer is awaited. Callers hold the
// kind's and the record's locks through both sleeps, 20 ms in all, or 260 ms when packets are
// still in the out ring. Ends in LINK_BROKEN; udpdisconnect moves on to LINK_IDLE itself.
void disconnectexchange(UdpTransport* u) {
    const uint32_t id = u->connid;
    sendcontrol(u, CODE_DISCONNECT, id, PLAT_millis());
    PLAT_sleep(10);
    sendcontrol(u, CODE_DISCONNECT, id, PLAT_millis());
    PLAT_sleep(u->out.read == u->out.write ? 10 : 250);
    u->connid = 0;
    u->state = LINK_BROKEN;
}

// A datagram without payload: word 0 the next number to go on the link (the first packet waiting,
// else the next to be given), word 1 the acknowledgement.
void sendacknowledgement(UdpTransport* u, uint32_t now) {
    const uint32_t next = u->totransmit != u->out.write ? elemat(u->out, u->totransmit)->sequence : u->nextseq;
    sendcontrol(u, next, u->expected - 1, now);
    u->lastacked = u->expected;
}

void keepalive(UdpTransport* u, uint32_t now) {
    // Repeats the last transmitted packet by moving totransmit back one and flushing, which
    // carries the acknowledgement along. Moving back also frees budget: with 2100 bytes in flight
    // and a last packet of 300, 1800 remain and flush has 248 to spend, enough to send that packet
    // alone.
    if (u->out.read != u->out.write && u->totransmit != u->out.read &&
        (u->totransmit == u->out.write || budgetspent(u))) {
        u->totransmit = RING_prev(u->out, u->totransmit);
        flush(u, now);
    } else {
        sendacknowledgement(u, now);
    }
}

void writelookup(UdpTransport* u) {
    if (!u->lookup || u->lookupanswered || !u->lookupout) return;
    uint32_t addrs[4];
    const int n = PLAT_lookupresult(u->lookup, addrs, 4);
    if (n < 0) return;
    u->lookupanswered = true;
    char text[80];
    int32_t at = 0;
    for (int i = 0; i < n; i++) {
        char ip[16];
        PLAT_formatip(addrs[i], ip);
        const int32_t len = static_cast<int32_t>(std::strlen(ip));
        std::memcpy(text + at, ip, static_cast<size_t>(len));
        at += len;
        // A separator of 0 makes each address an entry of its own, another character joins them
        // into one entry. The last address ends in a NUL, and the one added below closes the list.
        text[at++] = i + 1 < n ? u->lookupsep : 0;
    }
    if (n == 0) {
        text[at++] = '*';
        text[at++] = 0;
    }
    text[at++] = 0;
    if (at > u->lookupsize) return;   // the 64-byte minimum always holds four addresses
    // The first character goes last: a reader polling it sees "~" until the whole text is there.
    for (int32_t i = at - 1; i >= 0; i--) std::atomic_ref<char>(u->lookupout[i]).store(text[i], std::memory_order_release);
}

// One service pass over the list (or over one transport), with the datagram read for it, if any.
// Under the kind's lock.
uint32_t servicepass(UdpTransport* only, Datagram* dg, bool timer, uint32_t now, bool notify) {
    // Remembers the first listening transport that could take a connect request. It gets the
    // datagram only after the whole list was walked, so a link that already talks to that peer on
    // the shared socket comes first.
    UdpTransport* candidate = nullptr;
    UdpTransport* first = only ? only : kind().list;
    for (UdpTransport* u = first; u; u = only ? nullptr : u->next) {
        std::lock_guard<std::recursive_mutex> hold(u->lock);
        writelookup(u);
        if (u->state == LINK_UP && timer && PLAT_elapsed(now, u->lastrecv) > SILENCE_LIMIT) disconnectexchange(u);
        if (u->state == LINK_UP && u->totransmit != u->out.write) flush(u, now);
        if (u->state == LINK_CONNECTING && PLAT_elapsed(now, u->lastsent) > REQUEST_PERIOD) {
            const uint32_t identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(u) >> 4);
            // The loop runs while connid is 0, so repeated requests keep the id first drawn. 0
            // stands for no id: if now equals identity the first draw gives 0 and the next one,
            // now + 1, is taken.
            for (uint32_t draw = now; u->connid == 0; draw++) u->connid = draw ^ identity;
            sendcontrol(u, CODE_CONNECT, u->connid, now);
        }
        // Packets waiting behind a spent budget wait as if none were waiting: when every datagram in
        // flight was lost nothing else would ever send again.
        if (u->state == LINK_UP && (u->totransmit == u->out.write || budgetspent(u))) {
            // An owed acknowledgement or unacknowledged packets of our own bring a keepalive after
            // 100 ms without a send. An idle link sends after 2500 ms, far inside the 120000 ms of
            // SILENCE_LIMIT.
            const uint32_t quiet = PLAT_elapsed(now, u->lastsent);
            const bool owed = u->expected != u->lastacked || u->out.read != u->out.write;
            if ((quiet > 100 && owed) || quiet > 2500) keepalive(u, now);
            // Both sides with their budgets spent would each wait for the other's acknowledgement: an
            // owed one goes out at once when no data can carry it.
            else if (u->totransmit != u->out.write && u->expected != u->lastacked) sendacknowledgement(u, now);
        }
        // Links that came up on one listening socket share it, so the peer's address decides which
        // of them a datagram belongs to.
        if (dg && !dg->used && dg->sock == u->sock && dg->from == u->peer &&
            (u->state == LINK_UP || u->state == LINK_CONNECTING)) {
            dg->used = true;
            u->wirebytesreceived += uint64_t(8 + dg->length);
            u->wirepacketsreceived++;
            if (dg->word0 == CODE_RESEND) {
                if (u->state == LINK_UP) acknowledge(u, dg->word0, dg->word1, now);
            } else if (dg->word0 >= CODE_CONNECT && dg->word0 <= CODE_DISCONNECT) {
                controlstep(u, *dg, now);
            } else if (u->state == LINK_UP) {
                // A zero count in the top 4 bits means one packet and no length byte: 0x0000006B
                // is packet 107 alone, while 0x1000006B goes to unpack as 106 and 107.
                if (dg->word0 < 0x10000001u) {
                    acknowledge(u, dg->word0, dg->word1, now);
                    deliver(u, dg->word0, dg->payload, dg->length, dg->tick, now);
                } else {
                    unpack(u, *dg, now);
                }
            }
            u->lastrecv = now;
            // A sender that keeps its budget in flight waits for acknowledgements: once 8 packets are
            // owed one goes out at once rather than after 100 ms of quiet.
            if (u->state == LINK_UP && u->expected - u->lastacked >= PROMPT_ACKNOWLEDGE) sendacknowledgement(u, now);
            // Budget the datagram's acknowledgement freed is used now, not at the next pass.
            if (u->state == LINK_UP && u->totransmit != u->out.write) flush(u, now);
        }
        if (dg && !dg->used && !candidate && dg->sock == u->sock && u->state == LINK_LISTENING &&
            dg->length == 0 && dg->word1 != 0 && dg->word0 == CODE_CONNECT)
            candidate = u;
    }
    if (candidate) {
        std::lock_guard<std::recursive_mutex> hold(candidate->lock);
        dg->used = true;
        // The listening transport itself becomes the link, so further peers need another one
        // listening on the port. Its state must be LINK_UP before controlstep runs, because only
        // then is the connect request answered with an acceptance.
        resetrings(candidate, now);
        candidate->peer = dg->from;
        candidate->connid = dg->word1;
        candidate->state = LINK_UP;
        controlstep(candidate, *dg, now);
        candidate->lastrecv = now;
    }
    uint32_t flags = 0;
    for (UdpTransport* u = first; u; u = only ? nullptr : u->next) {
        uint32_t pending;
        {
            // The flags are taken under the record's lock, but the notice runs after it is
            // released, still under the kind's lock. A notice must not destroy the transport,
            // since the walk goes on from it.
            std::lock_guard<std::recursive_mutex> hold(u->lock);
            pending = u->notice;
            u->notice = 0;
        }
        flags |= pending;
        if (TransportNotice notice = u->dataarrived.load(); notify && pending && notice) notice(u, pending);
    }
    return flags;
}

void servicethread(PlatWake* wake) {
    UdpKind& k = kind();
    uint32_t lasttimer = PLAT_millis();
    std::vector<int> socks;
    std::vector<uint8_t> readable;
    uint8_t buffer[DATAGRAM_MAX];
    for (;;) {
        socks.clear();
        {
            // The sockets are copied under the lock and waited on without it, so other threads can
            // use the list meanwhile. A socket shared by several transports is listed once.
            std::lock_guard<std::recursive_mutex> hold(k.lock);
            if (k.quit) return;
            for (UdpTransport* u = k.list; u; u = u->next)
                if (u->sock >= 0 && std::find(socks.begin(), socks.end(), u->sock) == socks.end()) socks.push_back(u->sock);
        }
        const uint32_t since = PLAT_elapsed(PLAT_millis(), lasttimer);
        PLAT_waitsockets(socks.data(), static_cast<int>(socks.size()), wake, since >= PASS_PERIOD ? 0 : PASS_PERIOD - since,
                         nullptr);
        std::lock_guard<std::recursive_mutex> hold(k.lock);
        if (k.quit) return;
        uint32_t now = PLAT_millis();
        bool timer = PLAT_elapsed(now, lasttimer) >= PASS_PERIOD;
        if (timer) lasttimer = now;
        // Every datagram waiting on a socket of the list gets a pass of its own (bounded per wake).
        int passes = 0;
        for (size_t i = 0; i < socks.size() && passes < 256; i++) {
            const int sock = socks[i];
            bool live = false;
            // A socket may have been closed while the lock was released, so it is read only if a
            // transport in the list still has it.
            for (UdpTransport* u = k.list; u && !live; u = u->next) live = u->sock == sock;
            while (live && passes < 256) {
                PlatAddr from;
                const int n = PLAT_recvfrom(sock, buffer, DATAGRAM_MAX, &from);
                if (n < 0) break;
                if (n < 8) continue;   // too short to be ours
                Datagram dg;
                dg.sock = sock;
                dg.from = from;
                dg.tick = now;
                dg.word0 = rd32(buffer);
                dg.word1 = rd32(buffer + 4);
                dg.payload = buffer + 8;
                dg.length = n - 8;
                servicepass(nullptr, &dg, timer, now, true);
                timer = false;
                passes++;
                now = PLAT_millis();
            }
        }
        // Without a datagram one pass still runs, for connect requests, keepalives, waiting
        // packets and finished lookups.
        if (passes == 0) servicepass(nullptr, nullptr, timer, now, true);
    }
}

void startkind() { SOCKT_startservice(kind(), servicethread); }

void stopkind() { SOCKT_stopservice(kind()); }

bool socketshared(const UdpTransport* u) {
    for (const UdpTransport* o = kind().list; o; o = o->next)
        if (o != u && o->sock == u->sock) return true;
    return false;
}

void closesocket(UdpTransport* u) {
    // The last transport on a shared socket closes it. The search walks the list, so the kind's
    // lock must be held.
    if (u->sock >= 0 && !socketshared(u)) PLAT_closesocket(u->sock);
    u->sock = -1;
    u->localport = 0;
}

// Waits up to 200 ms (25 ms steps) while the link is up and packets are unacknowledged.
void awaitacks(UdpTransport* u) {
    // The lock is dropped during each sleep, and callers do not hold the kind's lock yet, so the
    // service thread can take in the acknowledgements waited for.
    for (int i = 0; i < 8; i++) {
        {
            std::lock_guard<std::recursive_mutex> hold(u->lock);
            if (u->state != LINK_UP || u->out.read == u->out.write) return;
        }
        PLAT_sleep(25);
    }
}

// Serves as stoplisten as well as disconnect. It ends in LINK_IDLE, the one state listenon and
// connectto start from, so a failed or broken transport has to come through here before it is used
// again.
int32_t udpdisconnect(Transport* t) {
    UdpTransport* u = self(t);
    awaitacks(u);
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->state == LINK_LISTENING) {
        // The socket may be shared with the transports that came up on it.
        closesocket(u);
    } else if (u->sock >= 0) {
        // A connecting link says goodbye too: its peer may have come up on a lost acceptance.
        if (u->connid != 0) disconnectexchange(u);
        closesocket(u);
    }
    u->connid = 0;
    u->state = LINK_IDLE;
    return 0;
}

void udpdestroy(Transport* t) {
    if (!t) return;
    UdpTransport* u = self(t);
    awaitacks(u);
    {
        UdpKind& k = kind();
        std::lock_guard<std::recursive_mutex> kindhold(k.lock);
        std::lock_guard<std::recursive_mutex> hold(u->lock);
        if (u->state == LINK_UP) disconnectexchange(u);
        closesocket(u);
        // Once the record is out of the list no service pass can reach it. It is freed after the
        // block, since a mutex must not be destroyed while it is held.
        for (UdpTransport** p = &k.list; *p; p = &(*p)->next)
            if (*p == u) {
                *p = u->next;
                break;
            }
        if (u->lookup) PLAT_endlookup(u->lookup);
        u->lookup = nullptr;
    }
    stopkind();
    RING_free(u->recv);
    RING_free(u->out);
    delete u;
}

int32_t udplinkstate(Transport* t) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    return TRANSPORT_linkstatefor(u->state);
}

int32_t udpsend(Transport* t, const void* data, int32_t length) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->state != LINK_UP) return TRANSPORT_WRONGSTATE;
    const uint32_t now = PLAT_millis();
    const int32_t r = RELINK_queue(u, data, length, now);
    if (r <= 0 || length == 0) return r;
    // A short queue is sent on the caller's thread without waiting for the service thread. From 16
    // unacknowledged packets on, the new one is left to the next pass and the thread is woken for
    // it.
    if (RING_count(u->out, u->out.read, u->out.write) < 16) flush(u, now);
    else if (kind().wake) PLAT_wake(kind().wake);
    return r;
}

int32_t udptake(Transport* t, void* buf, int32_t size, uint32_t* tick, bool remove) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    return RELINK_take(u, buf, size, tick, remove);
}

int32_t udppeek(Transport* t, void* buf, int32_t size, uint32_t* tick) { return udptake(t, buf, size, tick, false); }
int32_t udpreceive(Transport* t, void* buf, int32_t size, uint32_t* tick) { return udptake(t, buf, size, tick, true); }

void udpidle(Transport* t) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (!u->lookup) return;
    PLAT_endlookup(u->lookup);
    u->lookup = nullptr;
    if (u->lookupout) {
        // The closing NULs are stored first and "*" last over the "~", so a reader polling the
        // first character finds a complete answer.
        for (int32_t i = 2; i >= 0; i--)
            std::atomic_ref<char>(u->lookupout[i]).store(i == 0 ? '*' : 0, std::memory_order_release);
    }
    u->lookupout = nullptr;
}

// Binds a socket for the transport: shares one of the list bound to the same port when share is set.
int32_t bindsocket(UdpTransport* u, uint16_t port, bool share, int32_t* sockout, uint16_t* portout) {
    UdpKind& k = kind();
    if (share && port != 0) {
        for (UdpTransport* o = k.list; o; o = o->next)
            if (o != u && o->sock >= 0 && o->localport == port && o->ipx == u->ipx) {
                *sockout = o->sock;
                *portout = port;
                return 0;
            }
    }
    const int s = PLAT_udpsocket();
    if (s < 0) return TRANSPORT_NOSOCKET;
    if (!PLAT_bind(s, PlatAddr{0, port})) {
        PLAT_closesocket(s);
        return TRANSPORT_BINDFAILED;
    }
    PlatAddr local;
    PLAT_localaddr(s, &local);
    *sockout = s;
    *portout = local.port;
    return 0;
}

int32_t listenon(UdpTransport* u, uint16_t port) {
    UdpKind& k = kind();
    std::lock_guard<std::recursive_mutex> kindhold(k.lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->state != LINK_IDLE) return TRANSPORT_WRONGSTATE;
    int32_t sock = -1;
    uint16_t bound = 0;
    const int32_t r = bindsocket(u, port, true, &sock, &bound);
    // A port that cannot be bound shows up in linkstate as failed; without a socket the transport
    // stays idle and listen can be tried again.
    if (r == TRANSPORT_BINDFAILED) u->state = LINK_FAILED;
    if (r < 0) return r;
    u->sock = sock;
    u->localport = bound;
    u->connid = 0;
    resetrings(u, PLAT_millis());
    u->state = LINK_LISTENING;
    PLAT_wake(k.wake);
    return 0;
}

int32_t connectto(UdpTransport* u, PlatAddr peer) {
    UdpKind& k = kind();
    std::lock_guard<std::recursive_mutex> kindhold(k.lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->state != LINK_IDLE) return TRANSPORT_WRONGSTATE;
    int32_t sock = -1;
    uint16_t bound = 0;
    // Tries the port after the peer's, so 1791 gives 1792, and takes a free one if that cannot be
    // bound. A peer port of 65535 wraps to 0, which asks for a free port straight away.
    int32_t r = bindsocket(u, static_cast<uint16_t>(peer.port + 1), false, &sock, &bound);
    if (r == TRANSPORT_BINDFAILED) r = bindsocket(u, 0, false, &sock, &bound);
    if (r < 0) return r;
    u->sock = sock;
    u->localport = bound;
    resetrings(u, PLAT_millis());
    u->peer = peer;
    u->connid = 0;
    u->state = LINK_CONNECTING;
    PLAT_wake(k.wake);
    return 0;
}

int32_t udplisten(Transport* t, const char* text) {
    uint16_t port = 0;
    if (!NETADDR_parseport(text, &port)) return TRANSPORT_NOADDRESS;
    return listenon(self(t), port);
}

int32_t udpconnect(Transport* t, const char* text) {
    PlatAddr peer;
    if (!NETADDR_parseip(text, &peer, false, false)) return TRANSPORT_NOADDRESS;
    return connectto(self(t), peer);
}

int32_t udpaddresstext(Transport* t, const char* text, char* out, int32_t outsize, char separator) {
    UdpTransport* u = self(t);
    if (text && std::strcmp(text, "internet") == 0) {
        PLAT_touchinternet();
        return 0;
    }
    const int32_t check = TRANSPORT_checkaddresstext(text, out, outsize);
    if (check < 0) return check;
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->lookup) return TRANSPORT_LOOKUPBUSY;
    // The service thread writes its answer here later, so the caller's buffer has to stay valid
    // until the answer is complete or udpidle was called.
    u->lookupout = out;
    u->lookupsize = outsize;
    u->lookupsep = separator;
    if (std::strcmp(text, "remotehost") == 0) {
        if (u->state != LINK_UP) return TRANSPORT_WRONGSTATE;
        char ip[16];
        PLAT_formatip(u->peer.ip, ip);
        TRANSPORT_writeentry(out, outsize, ip);
        return 1;
    }
    char name[256];
    if (std::strcmp(text, "localhost") == 0) {
        if (!PLAT_hostname(name, sizeof name)) return TRANSPORT_BINDFAILED;
    } else {
        std::snprintf(name, sizeof name, "%s", text);
    }
    uint32_t ip;
    if (PLAT_parseip(name, &ip)) {
        TRANSPORT_writeentry(out, outsize, name);
        return 1;
    }
    // Written before the lookup starts: "~" marks an answer still to come, and the held lock keeps
    // writelookup from running in between.
    TRANSPORT_writeentry(out, outsize, "~");
    u->lookupanswered = false;
    u->lookup = PLAT_startlookup(name, kind().wake);
    if (!u->lookup) {
        TRANSPORT_writeunknown(out, outsize);
        return TRANSPORT_BINDFAILED;
    }
    return 0;
}

// ---- IPX: the same transport with IPX-style addresses ----

int32_t ipxaddresstext(Transport*, const char* text, char* out, int32_t outsize, char) {
    const int32_t check = TRANSPORT_checkaddresstext(text, out, outsize);
    if (check < 0) return check;
    if (std::strcmp(text, "localhost") == 0) {
        uint8_t network[4], node[6];
        if (!PLAT_ipxlocal(network, node, nullptr)) return TRANSPORT_NOSOCKET;
        char entry[32];
        std::snprintf(entry, sizeof entry, "%02x%02x%02x%02x,%02x%02x%02x%02x%02x%02x", network[0], network[1],
                      network[2], network[3], node[0], node[1], node[2], node[3], node[4], node[5]);
        TRANSPORT_writeentry(out, outsize, entry);
    } else {
        TRANSPORT_writeentry(out, outsize, text);
    }
    return 0;
}

int32_t ipxlisten(Transport* t, const char* text) {
    uint8_t network[4], node[6];
    if (!PLAT_ipxlocal(network, node, nullptr)) return TRANSPORT_NOSOCKET;
    uint16_t port = 0;
    if (!NETADDR_parseport(text, &port)) return TRANSPORT_NOADDRESS;
    if (port > 0xFFFF - PLAT_IPXPORTBASE) return TRANSPORT_BINDFAILED;
    return listenon(self(t), static_cast<uint16_t>(port + PLAT_IPXPORTBASE));
}

int32_t ipxconnect(Transport* t, const char* text) {
    uint8_t network[4], node[6];
    uint16_t socket = 0;
    if (!NETADDR_parseipx(text, network, node, &socket)) return TRANSPORT_NOADDRESS;
    // One less than ipxlisten allows, because connectto also binds the port after the peer's.
    if (socket > 0xFFFF - PLAT_IPXPORTBASE - 1) return TRANSPORT_BINDFAILED;
    return connectto(self(t), PlatAddr{PLAT_ipxnodeip(node), static_cast<uint16_t>(socket + PLAT_IPXPORTBASE)});
}

UdpTransport* makeudp(int32_t maxpacket, int32_t recvcount, int32_t sendcount) {
    if (maxpacket <= 0 || maxpacket > PAYLOAD_MAX) return nullptr;
    UdpTransport* u = new (std::nothrow) UdpTransport;
    if (!u) return nullptr;
    const uint32_t elemsize = static_cast<uint32_t>(maxpacket) + sizeof(TransportQueueElem);
    if (!RING_alloc(u->recv, recvcount, elemsize) || !RING_alloc(u->out, sendcount, elemsize)) {
        RING_free(u->recv);
        RING_free(u->out);
        delete u;
        return nullptr;
    }
    u->maxpacket = maxpacket;
    u->ops = TransportOps{UDP_create, udpdestroy, udpaddresstext, udpidle, udplisten, udpdisconnect,
                          udpconnect, udpdisconnect, udplinkstate, udpsend, udppeek, udpreceive};
    std::memcpy(u->kind, "UDP", 4);
    resetrings(u, PLAT_millis());
    startkind();
    UdpKind& k = kind();
    std::lock_guard<std::recursive_mutex> hold(k.lock);
    // The record goes into the list last, so a service pass cannot meet it half built.
    u->next = k.list;
    k.list = u;
    return u;
}

}  // namespace

Transport* UDP_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount) {
    return makeudp(maxpacket, recvcount, sendcount);
}

Transport* IPX_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount) {
    UdpTransport* u = makeudp(maxpacket, recvcount, sendcount);
    if (!u) return nullptr;
    // The record is already in the list, so the change of kind is made under its lock. It has no
    // socket yet, and nothing was sent as UDP before.
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    u->ipx = true;
    u->ops.create = IPX_create;
    u->ops.addresstext = ipxaddresstext;
    u->ops.listen = ipxlisten;
    u->ops.connect = ipxconnect;
    std::memcpy(u->kind, "IPX", 4);
    return u;
}

uint32_t UDP_repetitionlimit() { return repetitionlimit.load(); }
void UDP_setrepetitionlimit(uint32_t limit) { repetitionlimit.store(limit); }

uint16_t UDP_localport(Transport* t) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    return u->localport;
}

void UDP_forcestate(Transport* t, int32_t state, PlatAddr peer, uint32_t connid) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    resetrings(u, PLAT_millis());
    u->state = state;
    u->peer = peer;
    u->connid = connid;
}

uint32_t UDP_feeddatagram(Transport* t, const uint8_t* datagram, int32_t length, PlatAddr from, uint32_t now) {
    UdpTransport* u = self(t);
    if (length < 8 || length > DATAGRAM_MAX) return 0;
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    Datagram dg;
    // Using the transport's own socket satisfies that test in servicepass even at -1; from must
    // still equal the peer for a link in progress. No notice is called, the flags are returned
    // instead.
    dg.sock = u->sock;
    dg.from = from;
    dg.tick = now;
    dg.word0 = rd32(datagram);
    dg.word1 = rd32(datagram + 4);
    dg.payload = datagram + 8;
    dg.length = length - 8;
    return servicepass(u, &dg, false, now, false);
}

uint32_t UDP_expected(Transport* t) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    return u->expected;
}

int32_t UDP_unacknowledged(Transport* t) {
    UdpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    // Counts packets still waiting to be transmitted as well as those in flight.
    return static_cast<int32_t>(RING_count(u->out, u->out.read, u->out.write));
}
