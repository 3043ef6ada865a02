/*
 * Relays messages between transports without a thread of its own: a transport's data-arrived
 * notice runs HUB_pump, which repeats receive, route and flush until a pass takes nothing.
 * Receiving settles what concerns one link and puts the rest in that link's inbound ring; routing
 * moves those messages to the outbound rings, and flushing sends them as far as each transport
 * accepts. Once the notices are set, rings, player tables and sync flags may be touched only while
 * the busy flag is held.
 */
#include "net/relayhub.h"

#include "platform/clock.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void hubnotice(Transport* t, uint32_t) {
    if (void* hub = t->user.load()) HUB_pump(static_cast<HubObj*>(hub));
}

bool sameignoringcase(const char* a, const char* b) {
    // The loop stops where either text ends, so the last comparison holds only when both do: "Ann"
    // against "Anna" compares 0 with 'a'.
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// A control message of the tag and text (cut to fit one message).
void controlmsg(SessionMsg& m, uint32_t tag, const char* text) {
    m.type = SESS_CONTROL;
    put32(m.payload, tag);
    size_t n = std::strlen(text);
    // The length counts tag, text and closing zero: an empty text gives 5, one of 300 characters
    // is cut to 233 and gives 238.
    if (n > static_cast<size_t>(HUB_MAXSYNCTEXT)) n = HUB_MAXSYNCTEXT;
    std::memcpy(m.payload + 4, text, n);
    m.payload[4 + n] = 0;
    m.length = static_cast<int16_t>(4 + n + 1);
}

// Sends the link's outbound ring as far as its transport accepts; what is refused stays queued.
void sendqueued(HubObj* hub, HubLink* link) {
    SessionMsg m;
    // A message is dropped only after the transport took it, so a refusal keeps it and the order
    // of those behind it.
    while (RING_peek(link->outbound, m)) {
        if (!HUB_sendlink(hub, link, m)) return;
        RING_drop(link->outbound);
    }
}

}  // namespace

HubObj* HUB_create(Transport* const* transports) {
    HubObj* hub = new (std::nothrow) HubObj;
    if (!hub) return nullptr;
    const uint32_t now = PLAT_millis();
    for (int32_t i = 0; transports[i] && i < HUB_MAXLINKS; i++) {
        HubLink* link = new (std::nothrow) HubLink;
        if (link) {
            link->inbound = RING_create(SESS_RINGELEM, SESS_RINGCOUNT);
            link->outbound = RING_create(SESS_RINGELEM, SESS_RINGCOUNT);
        }
        if (!link || !link->inbound || !link->outbound) {
            if (link) {
                RING_free(link->inbound);
                RING_free(link->outbound);
                delete link;
            }
            // Frees the links finished so far together with their transports; the transports not
            // yet reached stay the caller's.
            HUB_destroy(hub);
            return nullptr;
        }
        link->transport = transports[i];
        link->timing.lastarrival.store(now, std::memory_order_relaxed);
        // Backdated beyond the 500 ms quiet limit in HUB_flush, so the first pump can send a
        // timing message.
        link->timing.lastsend.store(now - 5000, std::memory_order_relaxed);
        hub->links[hub->linkcount++] = link;
    }
    // The notices are set last: a pump may start as soon as the first is in place.
    for (int32_t i = 0; i < hub->linkcount; i++) {
        Transport* t = hub->links[i]->transport;
        t->user = hub;
        t->dataarrived = hubnotice;
    }
    return hub;
}

void HUB_destroy(HubObj* hub) {
    if (!hub) return;
    // A pump already under way (a notice from a transport thread) finishes first; notices that come
    // while the transports are destroyed find the hub busy and return at once.
    while (hub->busy.exchange(1, std::memory_order_acq_rel) != 0) std::this_thread::yield();
    for (int32_t i = 0; i < hub->linkcount; i++) {
        HubLink* link = hub->links[i];
        // Notices still read the busy flag while the transports shut down, so the hub is deleted
        // last and the flag stays taken.
        link->transport->ops.destroy(link->transport);
        RING_free(link->inbound);
        RING_free(link->outbound);
        delete link;
    }
    delete hub;
}

bool HUB_istwoplayer(const HubObj* hub) { return hub->linkcount == 2; }
bool HUB_isnottwoplayer(const HubObj* hub) { return hub->linkcount != 2; }

// Takes the largest half of pavg + pdev and the largest late over the links. Two links use the
// larger figure, other counts the sum: 60, 20 and 25 give 40 with two links, 65 with three.
int32_t HUB_lateness(HubObj* hub) {
    int32_t a = 0, b = 0;
    for (int32_t i = 0; i < hub->linkcount; i++) {
        const SessionTiming& t = hub->links[i]->timing;
        const int32_t half = (t.pavg.load(std::memory_order_relaxed) + t.pdev.load(std::memory_order_relaxed)) / 2;
        if (half > a) a = half;
        const int32_t late = t.late.load(std::memory_order_relaxed);
        if (late > b) b = late;
    }
    return hub->linkcount == 2 ? (a > b ? a : b) : a + b;
}

int32_t HUB_sendlink(HubObj* hub, HubLink* link, SessionMsg& record) {
    int32_t late = HUB_lateness(hub);
    if (late > 32767) late = 32767;
    return SESS_sendwith(link->transport, link->timing, record, static_cast<int16_t>(late));
}

int32_t HUB_recvlink(HubObj* hub, HubLink* link) {
    SessionMsg m;
    uint32_t arrival = 0;
    const int32_t got = link->transport->ops.receive(link->transport, m.payload, SESS_MAXPACKET, &arrival);
    if (got == TRANSPORT_NOTHING || got < 0) return 0;
    // A packet of unusable size is still consumed, so 1 keeps HUB_receiveall reading the ones
    // behind it.
    if (got == 0 || got > SESS_MAXPACKET) return 1;
    int32_t length = got - 1;
    uint8_t type = m.payload[length];
    if (type & SESS_TRAILERBIT) {
        if (length < SESS_TRAILERSIZE) return 1;
        length -= SESS_TRAILERSIZE;
        SESS_evaltrailer(link->timing, m.payload + length, arrival);
        type &= static_cast<uint8_t>(~SESS_TRAILERBIT);
    }
    if (length > SESS_MAXPAYLOAD) return 1;   // larger than a ring element
    m.type = type;
    m.length = static_cast<int16_t>(length);
    if (type >= SESS_INPUT) {
        // With two links input skips the inbound ring and goes out now; otherwise it waits there
        // for HUB_route to merge it with the input of the others.
        if (hub->linkcount == 2) {
            HubLink* other = hub->links[hub->links[0] == link ? 1 : 0];
            RING_put(other->outbound, m, true);
            sendqueued(hub, other);
        } else {
            RING_put(link->inbound, m, false);
        }
        return 1;
    }
    switch (type) {
    case SESS_PLAYER: {
        if (length < SESS_PLAYERSIZE) break;
        SessionPlayer entry;
        SESS_readplayer(m.payload, entry);
        const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(entry.index) & 0xFFFF);
        if (index >= SESS_MAXPLAYERS) break;
        // Entry 0 begins a fresh table: old players go first, so a shorter list leaves none
        // behind.
        if (index == 0)
            for (SessionPlayer& p : link->table) p = SessionPlayer{};
        entry.index = index;
        link->table[index] = entry;
        // An empty first name marks the merged table as stale, so the next HUB_broadcastplayers
        // rebuilds it.
        hub->merged[0] = SessionPlayer{};
        break;
    }
    case SESS_ECHO: {
        if (length < 2) break;
        // The hop count is little-endian and falls by one on each return: 3 goes back as 2, and 0
        // or less ends the exchange.
        const int16_t hops = static_cast<int16_t>(m.payload[0] | m.payload[1] << 8);
        if (hops <= 0) break;
        m.payload[0] = static_cast<uint8_t>(hops - 1);
        m.payload[1] = static_cast<uint8_t>(static_cast<uint16_t>(hops - 1) >> 8);
        HUB_sendlink(hub, link, m);
        break;
    }
    case SESS_TIMING: break;
    default: RING_put(link->inbound, m, false); break;
    }
    return 1;
}

int32_t HUB_receiveall(HubObj* hub) {
    int32_t taken = 0;
    for (int32_t i = 0; i < hub->linkcount; i++) {
        HubLink* link = hub->links[i];
        while (HUB_recvlink(hub, link)) taken++;
        if (link->transport->ops.linkstate(link->transport) == TRANSPORT_DOWN)
            hub->linkdown.store(true, std::memory_order_relaxed);
    }
    return taken;
}

// In the merged table index holds the source link; the running number is set only in the copies
// sent. Two players on link 0 and one on link 1 are kept as 0, 0, 1 and sent as 0, 1, 2.
void HUB_broadcastplayers(HubObj* hub) {
    if (hub->merged[0].name[0] != 0) return;
    int32_t count = 0;
    for (int32_t l = 0; l < hub->linkcount && count < SESS_MAXPLAYERS; l++) {
        for (const SessionPlayer& p : hub->links[l]->table) {
            if (p.name[0] == 0) continue;
            if (count == SESS_MAXPLAYERS) break;
            hub->merged[count] = p;
            hub->merged[count].index = l;
            count++;
        }
    }
    if (count < SESS_MAXPLAYERS) hub->merged[count] = SessionPlayer{};
    for (int32_t l = 0; l < hub->linkcount; l++) {
        for (int32_t k = 0; k < count; k++) {
            SessionPlayer entry = hub->merged[k];
            // localref and afterref go back only to the link whose table supplied them.
            if (entry.index != l) {
                entry.localref = 0;
                entry.afterref = 0;
            }
            entry.index = k;
            SessionMsg m;
            m.type = SESS_PLAYER;
            SESS_writeplayer(entry, m.payload);
            m.length = SESS_PLAYERSIZE;
            RING_put(hub->links[l]->outbound, m, true);
        }
    }
}

static void routecontrol(HubObj* hub, int32_t from, SessionMsg& m) {
    HubLink* link = hub->links[from];
    if (m.length < 5) return;
    const uint32_t tag = get32(m.payload);
    char text[SESS_MAXPAYLOAD];
    // The search stops at the message's end, so a missing closing zero does no harm; the 4 tag
    // bytes leave text room for its own.
    const size_t n = strnlen(reinterpret_cast<const char*>(m.payload + 4), static_cast<size_t>(m.length - 4));
    std::memcpy(text, m.payload + 4, n);
    text[n] = 0;
    switch (tag) {
    case NETTAG("sync"):
        if (!link->syncpending) {
            link->syncpending = true;
            hub->syncflag = true;
            std::memcpy(link->synctext, text, n + 1);
        }
        break;
    case NETTAG("usyn"):
        if (link->syncpending) {
            link->syncpending = false;
            // Other links may still have a sync pending, so the flag is worked out again from
            // them.
            hub->syncflag = false;
            for (int32_t i = 0; i < hub->linkcount; i++)
                if (hub->links[i]->syncpending) hub->syncflag = true;
            SessionMsg answer;
            controlmsg(answer, NETTAG("usyn"), "");
            RING_put(link->outbound, answer, true);
        }
        break;
    case NETTAG("name"):
    {
        const size_t keep = n < sizeof link->name - 1 ? n : sizeof link->name - 1;
        std::memcpy(link->name, text, keep);
        link->name[keep] = 0;
    }
        break;
    case NETTAG("chat"): {
        const char* message = text;
        char target[SESS_MAXPAYLOAD] = {};
        // Text before the first tab names the receiver; with none, every link gets the message,
        // the sender too. From Ann, "Bob", tab, "hi" reaches links named bob in whatever case as
        // "Ann", tab, "hi".
        if (const char* tab = std::strchr(text, '\t')) {
            std::memcpy(target, text, static_cast<size_t>(tab - text));
            message = tab + 1;
        }
        const std::string line = std::string(link->name) + "\t" + message;
        SessionMsg chat;
        controlmsg(chat, NETTAG("chat"), line.c_str());
        for (int32_t i = 0; i < hub->linkcount; i++)
            if (target[0] == 0 || sameignoringcase(hub->links[i]->name, target))
                RING_put(hub->links[i]->outbound, chat, true);
        break;
    }
    // An unknown tag can still be relayed: the test after the switch takes its top byte as signed,
    // so 0x80 and above pass too.
    default: break;
    }
    // Control tags below the letters go to every link; lettered ones stop at the hub.
    if (static_cast<int8_t>(tag >> 24) <= 0x40)
        for (int32_t i = 0; i < hub->linkcount; i++) RING_put(hub->links[i]->outbound, m, true);
}

void HUB_route(HubObj* hub) {
    SessionMsg input;
    input.type = SESS_INPUT;
    input.length = 0;
    bool anyinput = false;
    for (int32_t l = 0; l < hub->linkcount; l++) {
        HubLink* link = hub->links[l];
        SessionMsg m;
        while (RING_get(link->inbound, m)) {
            if (m.type >= SESS_INPUT) {
                if (hub->linkcount != 2 && input.length + m.length <= SESS_MAXPAYLOAD) {
                    std::memcpy(input.payload + input.length, m.payload, static_cast<size_t>(m.length));
                    input.length = static_cast<int16_t>(input.length + m.length);
                    anyinput = true;
                }
            } else if (m.type == SESS_DATA) {
                if (m.length < 4) continue;
                const uint32_t tag = get32(m.payload);
                for (int32_t i = 0; i < hub->linkcount; i++) {
                    // The sender's copy has the top bit flipped: tag 5 returns as 0x80000005. The
                    // tag is read before the loop because each pass overwrites it.
                    put32(m.payload, i == l ? tag ^ 0x80000000u : tag);
                    RING_put(hub->links[i]->outbound, m, true);
                }
            } else if (m.type == SESS_CONTROL) {
                routecontrol(hub, l, m);
            }
        }
    }
    if (anyinput)
        for (int32_t i = 0; i < hub->linkcount; i++) RING_put(hub->links[i]->outbound, input, true);
    HUB_flush(hub);
    // Until each link has a pending sync the function returns and the early ones stay pending. The
    // body clears the flag, so it runs at most once.
    while (hub->syncflag) {
        for (int32_t i = 0; i < hub->linkcount; i++)
            if (!hub->links[i]->syncpending) return;
        char merged[SESS_MAXPAYLOAD * HUB_MAXLINKS];
        size_t at = 2;
        merged[0] = '0';
        merged[1] = 12;
        for (int32_t i = 0; i < hub->linkcount; i++) {
            const int n = std::snprintf(merged + at, sizeof merged - at, "%s\n", hub->links[i]->synctext);
            // snprintf answers the length it wanted, not what it wrote, so the position is clamped
            // afterwards to the last byte.
            if (n > 0) at += static_cast<size_t>(n);
            if (at >= sizeof merged) at = sizeof merged - 1;
        }
        // Queued ahead of the sync messages, so each link is sent the current player table first.
        HUB_broadcastplayers(hub);
        hub->syncflag = false;
        for (int32_t i = 0; i < hub->linkcount; i++) {
            hub->links[i]->syncpending = false;
            // Only this digit differs between links: with texts a and b, link 1 gets '1', byte 12,
            // a, newline, b, newline.
            merged[0] = static_cast<char>('0' + i);
            SessionMsg sync;
            controlmsg(sync, NETTAG("sync"), merged);
            RING_put(hub->links[i]->outbound, sync, true);
        }
    }
}

void HUB_flush(HubObj* hub) {
    const uint32_t now = PLAT_millis();
    for (int32_t i = 0; i < hub->linkcount; i++) {
        HubLink* link = hub->links[i];
        sendqueued(hub, link);
        if (!RING_isempty(link->outbound)) continue;
        if (PLAT_elapsed(now, link->timing.lastsend.load(std::memory_order_relaxed)) <= 500) continue;
        // A null packet of length 0 queues nothing; the serial transport answers it with the queue
        // depth plus one, so 1 to 7 means at most 6 packets waiting.
        const int32_t queued = link->transport->ops.send(link->transport, nullptr, 0);
        if (queued < 1 || queued > 7) continue;
        SessionMsg m;
        m.type = hub->linkdown.load(std::memory_order_relaxed) ? SESS_DISCONNECT : (SESS_TIMING | SESS_TRAILERBIT);
        m.length = 0;
        HUB_sendlink(hub, link, m);
    }
}

int32_t HUB_pump(HubObj* hub) {
    if (hub->busy.exchange(1, std::memory_order_acq_rel) != 0) return 0;
    int32_t taken;
    // One pass runs even when no message came, so HUB_flush still reaches its check for quiet
    // links.
    do {
        taken = HUB_receiveall(hub);
        HUB_route(hub);
        HUB_flush(hub);
    } while (taken > 0);
    hub->busy.store(0, std::memory_order_release);
    return 1;
}
