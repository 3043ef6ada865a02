/*
 * Carries player entries, tagged messages and per-frame input over a Transport reached through its
 * ops. A packet is the payload, an optional timing trailer, then one type byte at the very end.
 * Sends are built by SESS_sendwith, and SESS_pumpone sorts what arrives into two message rings,
 * the player table or the input window. A thread started by SESS_create pumps in the background,
 * and the receiving calls pump too when they find nothing. The session lock guards window and
 * table, each ring has its own lock, and timing and balances are atomics. The player table must be
 * in place before input, as it decides which slots are local.
 */
#include "net/sessionlayer.h"

#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Wire integers are written byte by byte, low byte first, so the host's byte order and alignment
// do not matter.
void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// C++ keeps the sign of the dividend in %, so a writer that has wrapped past the reader would give
// a negative distance. Writer 1 and reader SESS_WINDOW - 2 give 3.
int32_t wrapmod(int32_t v) { return ((v % SESS_WINDOW) + SESS_WINDOW) % SESS_WINDOW; }

}  // namespace

// The record is zeroed first, so the gaps between the fields go out as zeros and not as leftover
// memory. The offsets must match SESS_readplayer.
void SESS_writeplayer(const SessionPlayer& player, uint8_t* out) {
    std::memset(out, 0, SESS_PLAYERSIZE);
    put32(out + 0, static_cast<uint32_t>(player.index));
    std::memcpy(out + 36, player.name, sizeof player.name);
    out[67] = 0;
    out[68] = player.devtype;
    out[69] = player.devsubtype;
    put32(out + 72, player.flags);
    put32(out + 76, player.afterword);
    put32(out + 80, static_cast<uint32_t>(player.kind));
    put32(out + 100, player.localref);
    put32(out + 104, player.afterref);
}

void SESS_readplayer(const uint8_t* in, SessionPlayer& player) {
    player = SessionPlayer{};
    player.index = static_cast<int32_t>(get32(in + 0));
    std::memcpy(player.name, in + 36, sizeof player.name);
    // The bytes come from a peer and may hold no NUL, so the last one is forced before the name is
    // used as a string.
    player.name[sizeof player.name - 1] = 0;
    player.devtype = in[68];
    player.devsubtype = in[69];
    player.flags = get32(in + 72);
    player.afterword = get32(in + 76);
    player.kind = static_cast<int32_t>(get32(in + 80));
    player.localref = get32(in + 100);
    player.afterref = get32(in + 104);
}

// ---- message rings ----

MsgRing* RING_create(int32_t elemsize, int32_t count) {
    // An element starts with a type byte and a two-byte length, hence the minimum of 3. One
    // element stays empty at all times, so a ring of one could hold nothing.
    if (elemsize < 3 || count < 2 || elemsize > 0x10000 || count > 0x10000) return nullptr;
    MsgRing* ring = new (std::nothrow) MsgRing;
    if (!ring) return nullptr;
    ring->elemsize = elemsize;
    ring->total = elemsize * count;
    ring->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count), static_cast<size_t>(elemsize)));
    if (!ring->data) {
        delete ring;
        return nullptr;
    }
    return ring;
}

// Positions are byte offsets into data, not element numbers, so a step is elemsize and the wrap is
// at total.
static int32_t ringnext(const MsgRing* ring, int32_t offset) {
    offset += ring->elemsize;
    return offset >= ring->total ? 0 : offset;
}

// Answers 1 when stored, -1 for a null ring, a length that does not fit the element, or a full
// ring without overwrite. The length check here is what lets ringtake copy by the stored length.
int32_t RING_put(MsgRing* ring, const SessionMsg& record, bool overwrite) {
    if (!ring || record.length < 0 || record.length > ring->elemsize - 3) return -1;
    std::lock_guard<std::mutex> hold(ring->lock);
    // Full means that the next write position would meet the read position; equal positions are
    // kept to mean empty. A ring of 4 elements therefore holds 3 records. With overwrite the
    // oldest record gives way.
    if (ringnext(ring, ring->write) == ring->read) {
        if (!overwrite) return -1;
        ring->read = ringnext(ring, ring->read);
    }
    uint8_t* elem = ring->data + ring->write;
    elem[0] = record.type;
    put16(elem + 1, static_cast<uint16_t>(record.length));
    std::memcpy(elem + 3, record.payload, static_cast<size_t>(record.length));
    ring->write = ringnext(ring, ring->write);
    return 1;
}

// Shared body of peek, get and drop: a null record skips the copy, and remove decides whether the
// read position moves. False means a null or empty ring, with the record left as it was.
static bool ringtake(MsgRing* ring, SessionMsg* record, bool remove) {
    if (!ring) return false;
    std::lock_guard<std::mutex> hold(ring->lock);
    if (ring->read == ring->write) return false;
    const uint8_t* elem = ring->data + ring->read;
    if (record) {
        record->type = elem[0];
        record->length = static_cast<int16_t>(get16(elem + 1));
        std::memcpy(record->payload, elem + 3, static_cast<size_t>(record->length));
    }
    if (remove) ring->read = ringnext(ring, ring->read);
    return true;
}

bool RING_peek(MsgRing* ring, SessionMsg& record) { return ringtake(ring, &record, false); }
bool RING_get(MsgRing* ring, SessionMsg& record) { return ringtake(ring, &record, true); }
void RING_drop(MsgRing* ring) { ringtake(ring, nullptr, true); }

bool RING_isempty(MsgRing* ring) {
    if (!ring) return true;
    std::lock_guard<std::mutex> hold(ring->lock);
    return ring->read == ring->write;
}

// Takes no lock, so the ring must have no other user by now; SESS_destroy joins its thread first.
// Null is accepted, which the failure path of SESS_create relies on.
void RING_free(MsgRing* ring) {
    if (!ring) return;
    std::free(ring->data);
    delete ring;
}

// ---- timing ----

void SESS_evaltrailer(SessionTiming& timing, const uint8_t* trailer, uint32_t arrival) {
    const uint32_t echo = get32(trailer);
    const uint32_t peerclock = get32(trailer + 4);
    const int16_t late = static_cast<int16_t>(get16(trailer + 8));
    uint32_t interval = arrival - timing.lastarrival.load(std::memory_order_relaxed);
    // The interval is the weight of the sample below; the floor keeps packets that arrive in the
    // same millisecond from counting for nothing.
    if (interval < 10) interval = 10;
    timing.lastarrival.store(arrival, std::memory_order_relaxed);
    timing.peerclock.store(peerclock, std::memory_order_relaxed);
    timing.peerecho.store(static_cast<int32_t>(echo), std::memory_order_relaxed);
    timing.late.store(late, std::memory_order_relaxed);
    const int32_t rtt = static_cast<int32_t>(arrival - echo);
    // The signed difference stays right across a wrap of the millisecond clock. Negative or
    // over-long samples, such as one from an echo of no real clock, are kept out of the averages.
    if (rtt < 0 || rtt > 2500) return;
    // After a gap of 1024 ms or more the old average has no weight left, so the sample replaces it
    // and the deviation restarts at 0.
    if (interval >= 1024) {
        timing.pavg.store(rtt, std::memory_order_relaxed);
        timing.pdev.store(0, std::memory_order_relaxed);
        return;
    }
    const int64_t w = interval;
    const int64_t avg = timing.pavg.load(std::memory_order_relaxed);
    const int64_t dev = timing.pdev.load(std::memory_order_relaxed);
    const int64_t diff = rtt > avg ? rtt - avg : avg - rtt;
    // Weights are out of 1024. With interval 256, average 100, deviation 20 and a sample of 140,
    // the deviation becomes (256 * 40 + 20 * 768) / 1024 = 25 and the average 110. The difference
    // is taken against the old average.
    timing.pdev.store(static_cast<int32_t>((w * diff + dev * (1024 - w)) / 1024), std::memory_order_relaxed);
    timing.pavg.store(static_cast<int32_t>((w * rtt + avg * (1024 - w)) / 1024), std::memory_order_relaxed);
}

void SESS_writetrailer(const SessionTiming& timing, uint8_t* out, uint32_t now, int16_t half) {
    // Adds the time since the peer's clock value arrived, so the peer measures only the travel
    // time. A peer clock of 5000 that arrived here at 800 and is answered at 830 goes out as 5030;
    // received at 5090, it gives 60.
    const uint32_t echo = timing.peerclock.load(std::memory_order_relaxed) +
                          (now - timing.lastarrival.load(std::memory_order_relaxed));
    put32(out, echo);
    put32(out + 4, now);
    put16(out + 8, static_cast<uint16_t>(half));
}

// Answers 1 when the transport took the packet, 0 otherwise. The trailer and type byte are written
// into the record's payload behind its length, so the record is changed past its data but its
// length and type stay as they were.
int32_t SESS_sendwith(Transport* transport, SessionTiming& timing, SessionMsg& record, int16_t half) {
    if (!transport || record.length < 0 || record.length > SESS_MAXPACKET - 1) return 0;
    const uint32_t now = PLAT_millis();
    const bool asked = (record.type & SESS_TRAILERBIT) != 0;
    // A trailer goes along when the type asks for one, or when the last was sent more than 1000 ms
    // ago, so ordinary traffic keeps the peer's estimate fresh.
    const bool trailer = asked || PLAT_elapsed(now, timing.lasttrailer.load(std::memory_order_relaxed)) > 1000;
    const int16_t length = record.length;
    const uint8_t type = record.type;
    int32_t sent;
    if (trailer && length + SESS_TRAILERSIZE + 1 <= SESS_MAXPACKET) {
        SESS_writetrailer(timing, record.payload + length, now, half);
        record.payload[length + SESS_TRAILERSIZE] = type | SESS_TRAILERBIT;
        sent = transport->ops.send(transport, record.payload, length + SESS_TRAILERSIZE + 1);
        // A link with a smaller packet (the serial cable) takes the message without the trailer.
        if (sent == TRANSPORT_TOOLARGE && !asked) {
            // The type byte overwrites the first trailer byte, right behind the data. lasttrailer
            // is left alone, so the next send tries a trailer again.
            record.payload[length] = type;
            sent = transport->ops.send(transport, record.payload, length + 1);
            if (sent > 0) {
                timing.lastsend.store(now, std::memory_order_relaxed);
                return 1;
            }
            return 0;
        }
        if (sent <= 0) return 0;
        timing.lastsend.store(now, std::memory_order_relaxed);
        timing.lasttrailer.store(now, std::memory_order_relaxed);
        return 1;
    }
    if (asked) return 0;   // a trailer was asked for and cannot fit
    record.payload[length] = type;
    sent = transport->ops.send(transport, record.payload, length + 1);
    if (sent <= 0) return 0;
    timing.lastsend.store(now, std::memory_order_relaxed);
    return 1;
}

// ---- the session ----

static int16_t halfroundtrip(const SessionTiming& timing) {
    // The added 1 rounds the half up: average 110 and deviation 25 give 136 / 2 = 68. The cap
    // keeps the value inside the trailer's 16-bit field.
    const int32_t sum = timing.pavg.load(std::memory_order_relaxed) + timing.pdev.load(std::memory_order_relaxed) + 1;
    const int32_t half = sum / 2;
    return static_cast<int16_t>(half > 32767 ? 32767 : half);
}

int32_t SESS_sendraw(SessionObj* session, SessionMsg& record) {
    return SESS_sendwith(session->transport, session->timing, record, halfroundtrip(session->timing));
}

// Clears the slots from up to but not including to. Both ends are clamped, so an empty or reversed
// range does nothing.
static void clearwindowslot(uint8_t* frame, int32_t from, int32_t to) {
    if (from < 0) from = 0;
    if (to > SESS_MAXPLAYERS) to = SESS_MAXPLAYERS;
    if (from < to) std::memset(frame + from * SESS_INPUTSIZE, 0, static_cast<size_t>((to - from) * SESS_INPUTSIZE));
}

// Local players are taken to be one unbroken run of slots starting at firstlocal.
static bool islocalslot(const SessionObj* s, int32_t slot) {
    return s->localcount > 0 && slot >= s->firstlocal && slot < s->firstlocal + s->localcount;
}

// Unpacks one input packet into the window frame at remotewrite. Local slots in that frame belong
// to SESS_sendinput, which may have filled them already, so only the others are cleared and
// written.
static void takeinput(SessionObj* s, uint8_t type, const uint8_t* payload, int32_t length) {
    uint8_t* frame = s->window[s->remotewrite];
    // Without local players firstlocal is a large marker, so the bound becomes SESS_MAXPLAYERS and
    // the first clear covers the whole frame.
    const int32_t first = s->localcount > 0 ? s->firstlocal : SESS_MAXPLAYERS;
    clearwindowslot(frame, 0, first);
    clearwindowslot(frame, first + s->localcount, s->tablelength);
    // The low five bits carry the sender's balance plus 16, giving -16 to 15.
    s->rbal.store((type & 31) - 16, std::memory_order_relaxed);
    int32_t at = 0;
    while (at < length) {
        // One byte packs slot and byte count as slot * 9 + count: 23 is slot 2 with 5 bytes. Bytes
        // not sent read as zero, matching the trailing zeros that SESS_sendinput cuts off.
        const uint8_t chunk = payload[at++];
        const int32_t slot = chunk / 9;
        const int32_t n = chunk % 9;
        if (at + n > length) break;   // runs past the packet: the rest is not trusted
        // Slots past the table and this machine's own players are never written by a peer.
        if (slot < SESS_MAXPLAYERS && !islocalslot(s, slot)) {
            uint8_t* dst = frame + slot * SESS_INPUTSIZE;
            std::memset(dst, 0, SESS_INPUTSIZE);
            std::memcpy(dst, payload + at, static_cast<size_t>(n));
        }
        at += n;
    }
    s->remotewrite = (s->remotewrite + 1) % SESS_WINDOW;
    // One more remote input taken; SESS_sendinput adds one for each sent, so lbal is the lead of
    // sent over received.
    s->lbal.fetch_sub(1, std::memory_order_relaxed);
}

// Entry 0 starts a new table, and the table length follows the entry received last, so entries
// must come in rising order as SESS_sendplayers sends them.
static void takeplayer(SessionObj* s, const uint8_t* payload, int32_t length) {
    if (length < SESS_PLAYERSIZE) return;
    SessionPlayer entry;
    SESS_readplayer(payload, entry);
    // Only the low 16 bits of the index count; the range check then keeps the write inside
    // players.
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(entry.index) & 0xFFFF);
    if (index >= SESS_MAXPLAYERS) return;
    if (index == 0) {
        for (SessionPlayer& p : s->players) p = SessionPlayer{};
        s->localcount = 0;
        // Larger than any slot, so the first local entry sets the minimum below.
        s->firstlocal = 99999;
    }
    entry.index = index;
    s->players[index] = entry;
    s->tablelength = index + 1;
    if (entry.localref != 0) {
        s->localcount++;
        if (index < s->firstlocal) s->firstlocal = index;
    }
}

// A control or data message into its ring; checked against the ring's element.
static void takering(MsgRing* ring, uint8_t type, const uint8_t* payload, int32_t length, bool text) {
    if (length < 4) return;   // shorter than its tag
    SessionMsg record;
    record.type = type;
    if (text) {
        // A text without its NUL is cut at the packet's end.
        int32_t end = 4;
        while (end < length && payload[end] != 0) end++;
        if (end + 1 > SESS_MAXPAYLOAD) return;
        std::memcpy(record.payload, payload, static_cast<size_t>(end));
        record.payload[end] = 0;
        record.length = static_cast<int16_t>(end + 1);
    } else {
        if (length > SESS_MAXPAYLOAD) return;
        std::memcpy(record.payload, payload, static_cast<size_t>(length));
        record.length = static_cast<int16_t>(length);
    }
    // With overwrite on, a reader that falls behind loses the oldest messages instead of the
    // newest.
    RING_put(ring, record, true);
}

// Handles one packet and answers 1, also for a malformed one, so that callers looping until 0 go
// on to the next. Callers hold the session lock, as the window and table are changed here without
// taking it.
int32_t SESS_pumpone(SessionObj* s) {
    SessionMsg record;
    uint8_t* packet = record.payload;
    uint32_t arrival = 0;
    const int32_t got = s->transport->ops.receive(s->transport, packet, SESS_MAXPACKET, &arrival);
    if (got == TRANSPORT_NOTHING || got < 0) return 0;
    if (got == 0 || got > SESS_MAXPACKET) return 1;   // empty, or longer than a packet: dropped
    int32_t length = got - 1;
    uint8_t type = packet[length];
    // The type byte is last and the trailer sits just before it, so both are peeled off from the
    // end and length is then the payload alone.
    if (type & SESS_TRAILERBIT) {
        if (length < SESS_TRAILERSIZE) return 1;
        length -= SESS_TRAILERSIZE;
        SESS_evaltrailer(s->timing, packet + length, arrival);
        type &= static_cast<uint8_t>(~SESS_TRAILERBIT);
    }
    // Input types form a range, since the balance is added to SESS_INPUT; they are caught before
    // the switch, which knows single values only.
    if (type >= SESS_INPUT) {
        takeinput(s, type, packet, length);
        return 1;
    }
    switch (type) {
    case SESS_PLAYER: takeplayer(s, packet, length); break;
    case SESS_CONTROL: takering(s->controlring, type, packet, length, true); break;
    case SESS_DATA: takering(s->dataring, type, packet, length, false); break;
    case SESS_ECHO: {
        if (length < 2) break;
        const int16_t hops = static_cast<int16_t>(get16(packet));
        if (hops <= 0) break;
        // The count falls by one per reply, so the exchange ends: a 2 is answered with 1, that
        // with 0, and a 0 gets no answer. The reply reuses the received payload in place.
        put16(packet, static_cast<uint16_t>(hops - 1));
        record.type = SESS_ECHO;
        record.length = static_cast<int16_t>(length);
        SESS_sendraw(s, record);
        break;
    }
    case SESS_DISCONNECT: s->transport->ops.disconnect(s->transport); break;
    default: break;
    }
    return 1;
}

// The lock is recursive, so a caller that already holds it can pump.
static void pumpall(SessionObj* s) {
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    while (SESS_pumpone(s)) {
    }
}

static void SESS_thread(SessionObj* s) {
    // Tells SESS_create that the thread runs. The control word is 0 while running, 1 when a stop
    // is asked for and 2 once the loop has ended.
    s->control.store(0, std::memory_order_release);
    while (s->control.load(std::memory_order_acquire) != 1) {
        pumpall(s);
        const uint32_t now = PLAT_millis();
        // After more than 500 ms without a send, a timing message keeps the estimates going. What
        // the transport answers to a send of no bytes decides: only 1 to 7 lets it out.
        if (PLAT_elapsed(now, s->timing.lastsend.load(std::memory_order_relaxed)) > 500) {
            const int32_t queued = s->transport->ops.send(s->transport, nullptr, 0);
            if (queued >= 1 && queued <= 7) {
                SessionMsg timing;
                timing.type = SESS_TIMING | SESS_TRAILERBIT;
                SESS_sendraw(s, timing);
            }
        }
        // 100 ms, in slices so that a stop is seen soon.
        for (int slice = 0; slice < 10 && s->control.load(std::memory_order_acquire) != 1; slice++) PLAT_sleep(10);
    }
    s->control.store(2, std::memory_order_release);
}

// Answers null for a null transport or when memory runs out. With owns, SESS_destroy also destroys
// the transport; on a failure here it stays with the caller.
SessionObj* SESS_create(Transport* transport, bool owns) {
    if (!transport) return nullptr;
    SessionObj* s = new (std::nothrow) SessionObj;
    if (!s) return nullptr;
    s->transport = transport;
    s->owns = owns;
    s->firstlocal = 99999;
    s->dataring = RING_create(SESS_RINGELEM, SESS_RINGCOUNT);
    s->controlring = RING_create(SESS_RINGELEM, SESS_RINGCOUNT);
    if (!s->dataring || !s->controlring) {
        RING_free(s->dataring);
        RING_free(s->controlring);
        delete s;
        return nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        // Set before the thread starts, so the wait below cannot pass on an older 0. Without that
        // wait, an early SESS_destroy could have its stop request erased by the thread's own store
        // of 0.
        s->control.store(1, std::memory_order_release);
        s->thread = std::thread(SESS_thread, s);
    }
    // The start is awaited: the thread has set the control word back to 0.
    while (s->control.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    return s;
}

void SESS_destroy(SessionObj* s) {
    if (!s) return;
    s->control.store(1, std::memory_order_release);
    // The thread uses the rings and the transport until it ends, so the join has to come before
    // they are freed.
    if (s->thread.joinable()) s->thread.join();
    RING_free(s->dataring);
    RING_free(s->controlring);
    if (s->owns && s->transport) s->transport->ops.destroy(s->transport);
    delete s;
}

int32_t SESS_stat(SessionObj* s, uint32_t tag) {
    switch (tag) {
    case NETTAG("inpq"): {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        // Remote frames received but not yet read; outq is the same distance for this machine's
        // own frames.
        return wrapmod(s->remotewrite - s->readpos);
    }
    case NETTAG("outq"): {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        return wrapmod(s->localwrite - s->readpos);
    }
    case NETTAG("lbal"): return s->lbal.load(std::memory_order_relaxed);
    case NETTAG("rbal"): return s->rbal.load(std::memory_order_relaxed);
    case NETTAG("late"): return s->timing.late.load(std::memory_order_relaxed);
    case NETTAG("pavg"): return s->timing.pavg.load(std::memory_order_relaxed);
    case NETTAG("pdev"): return s->timing.pdev.load(std::memory_order_relaxed);
    case NETTAG("ping"):
        return s->timing.pavg.load(std::memory_order_relaxed) + s->timing.pdev.load(std::memory_order_relaxed);
    default: return 0;
    }
}

static int32_t sendtagged(SessionObj* s, uint8_t type, uint32_t tag, const void* data, int32_t length) {
    // Tag, bytes, trailer and type byte must fit one packet, and the receiver's ring element.
    if (length < 0 || 4 + length > SESS_MAXPAYLOAD) return 0;
    SessionMsg record;
    record.type = type;
    put32(record.payload, tag);
    if (length > 0) std::memcpy(record.payload + 4, data, static_cast<size_t>(length));
    record.length = static_cast<int16_t>(4 + length);
    return SESS_sendraw(s, record);
}

int32_t SESS_sendtext(SessionObj* s, uint32_t tag, const char* text) {
    // This tag is not sent as a message: it disconnects the transport. SESS_recvcontrol reports
    // the same tag for a link that is down.
    if (tag == NETTAG("brok")) {
        s->transport->ops.disconnect(s->transport);
        return 0;
    }
    if (!text) text = "";
    const size_t length = std::strlen(text);
    if (length + 1 > static_cast<size_t>(SESS_MAXPAYLOAD)) return 0;
    return sendtagged(s, SESS_CONTROL, tag, text, static_cast<int32_t>(length + 1));
}

int32_t SESS_senddata(SessionObj* s, uint32_t tag, int32_t length, const void* data) {
    return sendtagged(s, SESS_DATA, tag, data, length);
}

// The oldest record of the ring; when it is empty the transport is pumped first.
static bool oldest(SessionObj* s, MsgRing* ring, SessionMsg& record) {
    if (RING_peek(ring, record)) return true;
    pumpall(s);
    return RING_peek(ring, record);
}

// Answers the tag, 0 when nothing waits, or -1 when the text and its NUL do not fit buf. After -1
// the message stays in the ring, so the call can be repeated with more room.
int32_t SESS_recvcontrol(SessionObj* s, char* buf, int32_t size) {
    SessionMsg record;
    if (!oldest(s, s->controlring, record)) {
        // The link is looked at only when the ring is empty, so messages that arrived before the
        // break are handed out first.
        return s->transport->ops.linkstate(s->transport) == TRANSPORT_DOWN ? static_cast<int32_t>(NETTAG("brok")) : 0;
    }
    const uint32_t tag = get32(record.payload);
    const char* text = reinterpret_cast<const char*>(record.payload + 4);
    const size_t length = strnlen(text, static_cast<size_t>(record.length - 4));
    if (!buf || size <= 0 || length >= static_cast<size_t>(size)) return -1;
    std::memcpy(buf, text, length);
    buf[length] = 0;
    RING_drop(s->controlring);
    return static_cast<int32_t>(tag);
}

int32_t SESS_recvdata(SessionObj* s, uint32_t* tag, int32_t* length, void* buf, int32_t size) {
    SessionMsg record;
    if (!oldest(s, s->dataring, record)) return 0;
    const int32_t n = record.length - 4;
    // Tag and length are set before the size check, so a caller that gets -1 learns how much room
    // the record needs; it stays in the ring.
    if (tag) *tag = get32(record.payload);
    if (length) *length = n;
    if (size < n || (n > 0 && !buf)) return -1;
    if (n > 0) std::memcpy(buf, record.payload + 4, static_cast<size_t>(n));
    RING_drop(s->dataring);
    return 1;
}

void SESS_sendplayers(SessionObj* s, int32_t n, SessionPlayer* entries) {
    if (n > SESS_MAXPLAYERS) n = SESS_MAXPLAYERS;
    for (int32_t i = 0; i < n; i++) {
        // Overwrites the caller's index with the position. Entry 0 goes first, which makes the
        // receiver clear its old table. This side's own table is not touched.
        entries[i].index = i;
        SessionMsg record;
        record.type = SESS_PLAYER;
        SESS_writeplayer(entries[i], record.payload);
        record.length = SESS_PLAYERSIZE;
        SESS_sendraw(s, record);
    }
}

int32_t SESS_getplayers(SessionObj* s, int32_t n, SessionPlayer* out) {
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    int32_t run = 0;
    while (run < SESS_MAXPLAYERS && run < s->tablelength && s->players[run].name[0] != 0) run++;
    // All n places are written, the ones past the table as empty entries. The table counts as
    // ending at the first empty name.
    for (int32_t i = 0; i < n; i++) out[i] = i < run ? s->players[i] : SessionPlayer{};
    return run < n ? run : n;
}

// Only positions and balances go back to 0; the player table and the frame bytes stay. Both peers
// need the same start, since input packets carry no frame number and are matched by order alone.
void SESS_resetwindow(SessionObj* s) {
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    s->readpos = 0;
    s->localwrite = 0;
    s->remotewrite = 0;
    s->lbal.store(0, std::memory_order_relaxed);
    s->rbal.store(0, std::memory_order_relaxed);
}

// Stores the local players' input in the window and sends it. Answers -1 for a wrong player count,
// -2 for a wrong record size, 0 when too many frames are waiting to be read, else the number now
// waiting.
int32_t SESS_sendinput(SessionObj* s, int32_t n, int32_t size, const uint8_t* records) {
    SessionMsg record;
    int32_t fill;
    {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        if (n != s->localcount) return -1;
        if (size != SESS_INPUTSIZE) return -2;
        fill = wrapmod(s->localwrite - s->readpos);
        if (fill > 30) return 0;
        uint8_t* frame = s->window[s->localwrite];
        int32_t at = 0;
        for (int32_t i = 0; i < n; i++) {
            const int32_t slot = s->firstlocal + i;
            if (slot >= SESS_MAXPLAYERS) break;
            const uint8_t* in = records + i * SESS_INPUTSIZE;
            std::memcpy(frame + slot * SESS_INPUTSIZE, in, SESS_INPUTSIZE);
            int32_t last = 0;
            for (int32_t b = 0; b < SESS_INPUTSIZE; b++)
                if (in[b]) last = b + 1;
            // An all-zero input is left out of the packet; the receiver has cleared the slot and
            // reads zeros. The packet still goes out, even empty, because each one advances the
            // receiver by a frame.
            if (last == 0) continue;
            record.payload[at++] = static_cast<uint8_t>(slot * 9 + last);
            std::memcpy(record.payload + at, in, static_cast<size_t>(last));
            at += last;
        }
        record.length = static_cast<int16_t>(at);
        s->localwrite = (s->localwrite + 1) % SESS_WINDOW;
    }
    int32_t balance = s->lbal.load(std::memory_order_relaxed) + 16;
    // Clamped to the five bits the type byte has for it: a lead of 3 is sent as 19, one of 40 as
    // 31.
    balance = balance < 0 ? 0 : balance > 31 ? 31 : balance;
    record.type = static_cast<uint8_t>(SESS_INPUT + balance);
    // Stands until the next input from the peer brings its balance; takeinput then replaces it.
    s->rbal.store(999, std::memory_order_relaxed);
    SESS_sendraw(s, record);
    s->lbal.fetch_add(1, std::memory_order_relaxed);
    return fill + 1;
}

// Hands out one complete frame and answers its player count; 0 means that the local or the remote
// half is still lacking. Local input is checked first, so SESS_sendinput has to run before a frame
// can come out.
int32_t SESS_nextframe(SessionObj* s, int32_t capacity, int32_t size, uint8_t* out) {
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    if (s->tablelength > capacity) return -1;
    if (size != SESS_INPUTSIZE) return -2;
    if (s->localwrite == s->readpos) return 0;
    if (s->remotewrite == s->readpos) {
        while (SESS_pumpone(s)) {
        }
        if (s->remotewrite == s->readpos) return 0;
    }
    std::memcpy(out, s->window[s->readpos], static_cast<size_t>(s->tablelength * SESS_INPUTSIZE));
    s->readpos = (s->readpos + 1) % SESS_WINDOW;
    return s->tablelength;
}
