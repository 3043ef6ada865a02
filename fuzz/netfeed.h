// A transport that hands out packets a test or fuzz target queued, whole and in order, and keeps what
// is sent through it; always up unless told otherwise. For feeding the session layers directly.
#pragma once
#include "net/transport.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace netfeed {

// Packets queued by push wait in incoming until the peek or receive operation takes them from the
// front, while feedsend copies outgoing ones into sent, so nothing touches a network. One mutex
// guards both lists and the state; code that reaches into these fields directly while another
// thread may use the transport has to hold it too. The link state gates sending only: packets
// already queued can still be received after a disconnect.
struct FeedTransport : Transport {
    std::mutex lock;
    std::deque<std::vector<uint8_t>> incoming;
    std::vector<std::vector<uint8_t>> sent;
    int32_t state = TRANSPORT_UP;
    int32_t maxpacket = 250;
    int32_t queuedepth = 0;   // what send(null, 0) reports as packets queued
};

// Valid only for transports made by feedcreate, since the cast is unchecked.
inline FeedTransport* self(Transport* t) { return static_cast<FeedTransport*>(t); }

inline void feeddestroy(Transport* t) { delete self(t); }
inline int32_t feedaddresstext(Transport*, const char*, char* out, int32_t outsize, char) {
    TRANSPORT_writeunknown(out, outsize);
    return 1;
}
inline void feedidle(Transport*) {}
inline int32_t feedzero(Transport*, const char*) { return 0; }
inline int32_t feedstoplisten(Transport*) { return 0; }
inline int32_t feeddisconnect(Transport* t) {
    std::lock_guard<std::mutex> hold(self(t)->lock);
    self(t)->state = TRANSPORT_DOWN;
    return 0;
}
inline int32_t feedlinkstate(Transport* t) {
    std::lock_guard<std::mutex> hold(self(t)->lock);
    return self(t)->state;
}
inline int32_t feedsend(Transport* t, const void* data, int32_t length) {
    FeedTransport* f = self(t);
    std::lock_guard<std::mutex> hold(f->lock);
    if (f->state != TRANSPORT_UP) return TRANSPORT_WRONGSTATE;
    // Answered before the data check, so a null pointer is fine here; a queuedepth of 3 gives 4.
    if (length == 0) return f->queuedepth + 1;
    if (length < 0 || length > f->maxpacket || !data) return TRANSPORT_TOOLARGE;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Past 4096 kept packets the send still reports success but stores nothing, which bounds
    // memory.
    if (f->sent.size() < 4096) f->sent.emplace_back(bytes, bytes + length);
    return 1;
}
inline int32_t feedtake(Transport* t, void* buf, int32_t size, uint32_t* tick, bool remove) {
    FeedTransport* f = self(t);
    std::lock_guard<std::mutex> hold(f->lock);
    if (f->incoming.empty()) return TRANSPORT_NOTHING;
    const std::vector<uint8_t>& p = f->incoming.front();
    const auto length = static_cast<int32_t>(p.size());
    // A short buffer gets a cut copy, yet the full length is returned: 250 bytes into a 100-byte
    // buffer copies 100 and answers 250.
    if (buf && size > 0 && length > 0) std::memcpy(buf, p.data(), static_cast<size_t>(size < length ? size : length));
    if (tick) *tick = 0;
    if (remove) f->incoming.pop_front();
    return length;
}
inline int32_t feedpeek(Transport* t, void* buf, int32_t size, uint32_t* tick) { return feedtake(t, buf, size, tick, false); }
inline int32_t feedreceive(Transport* t, void* buf, int32_t size, uint32_t* tick) { return feedtake(t, buf, size, tick, true); }
inline Transport* feedcreate(int32_t, int32_t, int32_t) {
    auto* f = new FeedTransport;
    // Filled by position, so the order must match the fields of TransportOps.
    f->ops = TransportOps{feedcreate, feeddestroy, feedaddresstext, feedidle, feedzero, feedstoplisten,
                          feedzero, feeddisconnect, feedlinkstate, feedsend, feedpeek, feedreceive};
    std::memcpy(f->kind, "FEED", 5);
    return f;
}
inline FeedTransport* create() { return self(feedcreate(250, 0, 0)); }

inline void push(FeedTransport* f, const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> hold(f->lock);
    // Copies the bytes, so the caller's buffer may go at once; maxpacket is not applied here,
    // which lets oversized packets in.
    f->incoming.emplace_back(data, data + length);
}

}  // namespace netfeed
