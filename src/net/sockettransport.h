// What the UDP, IPX and TCP transports share, and the hooks their tests and fuzz targets use to
// drive the receive paths without sockets.
#pragma once
#include "net/transport.h"
#include "platform/sockets.h"

#include <cstdint>
#include <mutex>
#include <thread>

// "a.b.c.d:port" (characters 1 to 32 before it skipped, blanks around the colon allowed). Answers
// false when the address or the port is missing; a missing port is allowed when portoptional is set
// (the port is then 0), a missing address when addressoptional is set (0.0.0.0).
bool NETADDR_parseip(const char* text, PlatAddr* out, bool addressoptional, bool portoptional);
// "nnnnnnnn[,]hhhhhhhhhhhh:socket": the IPX network, node and socket number.
bool NETADDR_parseipx(const char* text, uint8_t network[4], uint8_t node[6], uint16_t* socket);
// The port after the last colon, false when there is none.
bool NETADDR_parseport(const char* text, uint16_t* port);

// ---- UDP and IPX ----

// The one repetition limit all UDP transports share (see the flush).
uint32_t UDP_repetitionlimit();
void UDP_setrepetitionlimit(uint32_t limit);
// Tests: the local port of the transport's socket (0 when none).
uint16_t UDP_localport(Transport* t);
// Tests and fuzzing: puts the transport into a state with the given peer and connection id and no
// socket, with fresh rings, as if the link had been set up (no service thread is involved).
void UDP_forcestate(Transport* t, int32_t state, PlatAddr peer, uint32_t connid);
// Tests and fuzzing: runs one service pass over the transport alone with the datagram as if it had
// arrived on its socket from the address, at time now. Answers the pending notice flags.
uint32_t UDP_feeddatagram(Transport* t, const uint8_t* datagram, int32_t length, PlatAddr from, uint32_t now);
// Tests: the next sequence number expected from the peer, and the send ring's counts.
uint32_t UDP_expected(Transport* t);
int32_t UDP_unacknowledged(Transport* t);

// ---- TCP ----

// Tests and fuzzing: feeds stream bytes to an up transport's framing as if read from its socket;
// answers the pending notice flags.
uint32_t TCP_feedstream(Transport* t, const uint8_t* bytes, int32_t length, uint32_t now);
// Tests and fuzzing: marks the transport up without a socket, with fresh rings.
void TCP_forceup(Transport* t);
uint16_t TCP_localport(Transport* t);

// The service thread of a transport kind, shared by its transports: the first start makes the
// thread and its wake-up, the last stop wakes it to quit, joins it and frees the wake-up. Kind holds
// lock (recursive), count, thread, wake and quit.
template <class Kind>
void SOCKT_startservice(Kind& k, void (*service)(PlatWake*)) {
    std::lock_guard<std::recursive_mutex> hold(k.lock);
    if (k.count++ > 0) return;
    k.quit = false;
    k.wake = PLAT_createwake();
    k.thread = std::thread(service, k.wake);   // the thread keeps its own copy: the stop clears k.wake
}

template <class Kind>
void SOCKT_stopservice(Kind& k) {
    std::thread thread;
    PlatWake* wake;
    {
        std::lock_guard<std::recursive_mutex> hold(k.lock);
        if (--k.count > 0) return;
        k.quit = true;
        thread = std::move(k.thread);
        wake = k.wake;
        k.wake = nullptr;
        PLAT_wake(wake);
    }
    if (thread.joinable()) thread.join();
    PLAT_deletewake(wake);
}
