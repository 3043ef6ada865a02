/*
 * Delivers keyed messages to the handler registered for their key, at once or, when stamped, at a
 * frame both machines agree on. The sender queues a copy under the frame it proposes; the receiver
 * settles the frame, queues its own copy and answers, and the answer moves the sender's copy.
 * NET_deliverupto then hands over what is due, to the handler's hook or to a waiting list that
 * NET_handlerrecv empties.
 */
#include "net/keyedmsg.h"

#include "engine/debug.h"
#include "net/net.h"

#include <cstring>
#include <new>

// Handlers and records come from the system heap: a channel such as the pause channel stays
// registered for the whole program, longer than any one engine arena lives in the tests.

namespace {

MsgHandler* handlers;
TimedMsg* timed;          // ascending by delivery frame
uint32_t currentframe;

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

TimedMsg* makerecord(uint32_t key, uint32_t stamp, uint32_t agreed, const uint8_t* data, uint32_t length, int32_t own) {
    auto* r = new (std::nothrow) TimedMsg{};
    if (!r) return nullptr;
    r->key = key;
    r->stamp = stamp;
    r->agreed = agreed;
    r->length = length;
    r->own = own;
    if (length) std::memcpy(r->data, data, length);
    return r;
}

void freelist(TimedMsg*& list) {
    while (TimedMsg* r = list) {
        list = r->next;
        delete r;
    }
}

// Added at the tail, so NET_handlerrecv reads messages in the order they were handed over.
void appendwaiting(MsgHandler* handler, TimedMsg* r) {
    r->next = nullptr;
    TimedMsg** at = &handler->waiting;
    while (*at) at = &(*at)->next;
    *at = r;
}

// Before the first record whose frame is not earlier: a new record precedes those of its frame.
void inserttimed(TimedMsg* r) {
    TimedMsg** at = &timed;
    while (*at && (*at)->frame < r->frame) at = &(*at)->next;
    r->next = *at;
    *at = r;
}

// Hook or waiting list.
void handover(MsgHandler* handler, TimedMsg* r) {
    // A hook can use the data only during the call, because the record is deleted right after it.
    if (handler->hook) {
        handler->hook(handler, r->data, r->length, r->own);
        delete r;
    } else {
        appendwaiting(handler, r);
    }
}

void sendpayload(uint32_t key, uint32_t stamp, uint32_t agreed, const uint8_t* data, uint32_t length) {
    uint8_t payload[KEYED_HEADER + KEYED_MAXDATA];
    put32(payload, stamp);
    put32(payload + 4, agreed);
    if (length) std::memcpy(payload + KEYED_HEADER, data, length);
    NET_sendkeyed(key, payload, int32_t(KEYED_HEADER + length));
}

}  // namespace

MsgHandler* NET_addhandler(uint32_t key) {
    if (NET_findhandler(key)) return nullptr;
    auto* h = new (std::nothrow) MsgHandler{};
    if (!h) return nullptr;
    h->key = key;
    h->send = NET_handlersend;
    h->recv = NET_handlerrecv;
    h->next = handlers;
    handlers = h;
    return h;
}

void NET_removehandler(MsgHandler* handler) {
    if (!handler) return;
    for (MsgHandler** at = &handlers; *at; at = &(*at)->next) {
        if (*at == handler) {
            *at = handler->next;
            // Only waiting messages go with the handler; timed ones stay queued, and
            // NET_deliverupto drops them when due if no handler has the key by then.
            freelist(handler->waiting);
            delete handler;
            return;
        }
    }
}

MsgHandler* NET_findhandler(uint32_t key) {
    for (MsgHandler* h = handlers; h; h = h->next)
        if (h->key == key) return h;
    return nullptr;
}

int32_t NET_handlersend(MsgHandler* handler, const void* data, uint32_t length, int32_t stamped) {
    if (!handler) return 0;
    if (length > KEYED_MAXDATA || (length && !data)) {
        format_message("NET_handlersend - %u bytes do not fit a keyed message\n", length);
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (NET_statetag() != NETSTATE_PLAY) {
        // No peer: the message is this machine's own, delivered at once.
        if (TimedMsg* r = makerecord(handler->key, 0, 0, bytes, length, 1)) handover(handler, r);
        return 0;
    }
    // Stamp 0 means unscheduled, and then no local copy is queued here. Otherwise the next frame
    // is proposed: at frame 100 the stamp is 101.
    const uint32_t stamp = stamped ? currentframe + 1 : 0;
    sendpayload(handler->key, stamp, 0, bytes, length);
    if (stamp) {
        if (TimedMsg* r = makerecord(handler->key, stamp, 0, bytes, length, 1)) {
            r->frame = stamp;
            inserttimed(r);
        }
    }
    return 0;
}

int32_t NET_handlerrecv(MsgHandler* handler, void* buf, uint32_t size, int32_t includeown) {
    NET_service();
    if (!handler) return -1;
    while (TimedMsg* r = handler->waiting) {
        if (r->own && !includeown) {
            handler->waiting = r->next;
            delete r;
            continue;
        }
        // The message stays at the head of the list, so a call with a larger buffer can still
        // fetch it.
        if (size < r->length) return -2;
        if (r->length) std::memcpy(buf, r->data, r->length);
        handler->waiting = r->next;
        const auto length = int32_t(r->length);
        delete r;
        return length;
    }
    return -1;
}

void KEYED_incoming(uint32_t key, const uint8_t* payload, int32_t length, int32_t own) {
    // The lower bound keeps the subtraction below from wrapping, the upper one keeps the data
    // within KEYED_MAXDATA for the copies made from it.
    if (!payload || length < int32_t(KEYED_HEADER) || length > int32_t(KEYED_HEADER + KEYED_MAXDATA)) return;
    const uint32_t stamp = get32(payload);
    const uint32_t agreed = get32(payload + 4);
    const uint8_t* data = payload + KEYED_HEADER;
    const uint32_t datalength = uint32_t(length) - KEYED_HEADER;
    MsgHandler* handler = NET_findhandler(key);
    if (stamp == 0) {
        if (!handler) return;
        if (handler->hook) {
            handler->hook(handler, data, datalength, own);
        } else if (TimedMsg* r = makerecord(key, 0, agreed, data, datalength, own)) {
            appendwaiting(handler, r);
        }
        return;
    }
    if (own) return;   // the sender learns its frame from the answer
    if (agreed == 0) {
        // The frame must lie ahead of this machine and not before the sender's proposal. With
        // stamp 101, a machine at frame 98 picks 101 and one at 103 picks 104.
        const uint32_t frame = stamp > currentframe ? stamp : currentframe + 1;
        // The answer repeats the original stamp, since the sender finds its copy by key and stamp.
        sendpayload(key, stamp, frame, data, datalength);
        if (TimedMsg* r = makerecord(key, stamp, frame, data, datalength, 0)) {
            r->frame = frame;
            inserttimed(r);
        }
        return;
    }
    // The answer to this machine's message: its waiting copy moves to the agreed frame.
    for (TimedMsg** at = &timed; *at; at = &(*at)->next) {
        TimedMsg* r = *at;
        if (r->key == key && r->stamp == stamp && r->agreed == 0) {
            *at = r->next;
            // The agreed frame can be later than the proposed one, so the record is unlinked and
            // inserted again to keep the queue ascending.
            r->agreed = agreed;
            r->frame = agreed;
            r->own = 1;
            inserttimed(r);
            return;
        }
    }
}

void NET_handlerincoming(MsgHandler* handler, const uint8_t* payload, int32_t length, int32_t own) {
    if (handler) KEYED_incoming(handler->key, payload, length, own);
}

int32_t NET_deliverupto(uint32_t frame) {
    // Set before NET_service, so a message handled during that call is scheduled against the new
    // frame.
    currentframe = frame;
    NET_service();
    while (timed && timed->frame <= currentframe) {
        TimedMsg* r = timed;
        // A due message without an agreed frame holds back everything behind it; 1 tells the
        // caller that this frame is not settled yet.
        if (r->agreed == 0) return 1;
        timed = r->next;
        if (MsgHandler* handler = NET_findhandler(r->key))
            handover(handler, r);
        else
            delete r;
    }
    return 0;
}

// The answer is also 0 while the first message still waits for its agreed frame.
uint32_t NET_peektimed() { return timed && timed->agreed ? timed->key : 0; }

uint32_t KEYED_currentframe() { return currentframe; }

void KEYED_reset() {
    freelist(timed);
    for (MsgHandler* h = handlers; h; h = h->next) freelist(h->waiting);
}

void KEYED_freehandlers() {
    // Waiting records are freed first, while the handlers that lead to them still exist.
    KEYED_reset();
    while (MsgHandler* h = handlers) {
        handlers = h->next;
        delete h;
    }
}
