// The TCP transport: packets framed on a stream as {u16 length, payload}; a length of 0 is a
// keep-alive. One service thread serves every TCP transport: a pass every 50 ms, on a wake-up from
// send and whenever a socket is readable.
#include "net/sockettransport.h"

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

// Moves length-prefixed packets between a pair of rings per transport and its stream socket. Sends
// and receives touch only the rings; servicepass does the socket work between them: it completes
// or accepts a connection, reads, queues a keep-alive on a quiet link, then writes. The kind lock
// guards the list of transports and every change of a socket, the transport's own lock its rings
// and state; where both are needed, the kind lock is taken first. A failed read or write leaves
// the link broken until a disconnect makes it idle, the state that listen and connect require.
constexpr uint32_t PASS_PERIOD = 50;
// Measured from the last bytes sent of any frame, so a link with regular traffic sends no
// keep-alives.
constexpr uint32_t KEEPALIVE_QUIET = 50;
// A refused connection is tried again this often: the side that listens may not be listening yet (two
// machines started together by the lobby), and the caller's own patience bounds the attempts.
constexpr uint32_t CONNECT_RETRY = 250;
// The tick fills bytes 0 to 3 of an element, the length 4 and 5, the payload the rest: a maxpacket
// of 250 needs 256 bytes. Length and payload lie as on the wire, so a frame is sent straight from
// the ring.
constexpr uint32_t ELEM_HEADER = 6;   // u32 tick, u16 length

struct TcpTransport : Transport {
    TcpTransport* next = nullptr;
    // Changed only with the kind lock held, so socketshared can compare the sockets of other
    // transports without taking their locks.
    int sock = -1;
    int32_t state = LINK_IDLE;
    int32_t maxpacket = 0;
    PacketRing recv;
    uint32_t recvgot = 0;       // bytes of the frame being read (header included)
    uint32_t discard = 0;       // bytes still to skip of a frame too long to keep
    PacketRing out;
    int32_t sendpos = -1;       // bytes of the frame being sent, -1 when none is under way
    uint32_t lastsent = 0;
    uint32_t lastrecv = 0;
    PlatAddr peer{};            // where a connection goes, kept to try again
    uint32_t retryat = 0;       // when to, while connecting with no socket
    // Stays set after the answer is written, until tcpidle or tcpdestroy ends it; tcpaddresstext
    // answers busy meanwhile.
    PlatLookup* lookup = nullptr;
    bool lookupanswered = false;
    char* lookupout = nullptr;
    int32_t lookupsize = 0;
    char lookupsep = 0;
    std::recursive_mutex lock;
    // Collected during a pass and handed to dataarrived after it, so several packets can share one
    // call. Bit 0: a packet was completed.
    uint32_t notice = 0;
};

// The recursive lock lets a dataarrived callback, which runs with it held, call functions here
// that take it again.
struct TcpKind {
    std::recursive_mutex lock;
    TcpTransport* list = nullptr;
    int count = 0;
    std::thread thread;
    PlatWake* wake = nullptr;
    bool quit = false;
};

TcpKind& kind() {
    // Never deleted: no destructor runs at program exit, where destroying a std::thread that is
    // still joinable would terminate the process.
    static TcpKind* k = new TcpKind;
    return *k;
}

TcpTransport* self(Transport* t) { return static_cast<TcpTransport*>(t); }

uint8_t* frame(const PacketRing& ring, uint32_t offset) { return RING_at(ring, offset) + 4; }
uint16_t framelength(const PacketRing& ring, uint32_t offset) {
    const uint8_t* f = frame(ring, offset);
    return static_cast<uint16_t>(f[0] | (f[1] << 8));
}
void settick(const PacketRing& ring, uint32_t offset, uint32_t tick) { std::memcpy(RING_at(ring, offset), &tick, 4); }
uint32_t gettick(const PacketRing& ring, uint32_t offset) {
    uint32_t tick;
    std::memcpy(&tick, RING_at(ring, offset), 4);
    return tick;
}

// Needed for each new stream: a half-read or half-sent frame left from an earlier connection would
// put the framing of the new one out of step.
void resetrings(TcpTransport* u, uint32_t now) {
    u->recv.write = u->recv.read = 0;
    u->out.write = u->out.read = 0;
    u->recvgot = 0;
    u->discard = 0;
    u->sendpos = -1;
    u->lastsent = u->lastrecv = now;
}

// Takes stream bytes into the receive ring and answers how many it used (fewer when the ring filled).
// A frame too long for an element is read and dropped, so the stream stays framed.
int32_t takebytes(TcpTransport* u, const uint8_t* bytes, int32_t length, uint32_t now) {
    int32_t at = 0;
    while (at < length) {
        // Comes before the check for a full ring, since skipped bytes need no element.
        if (u->discard > 0) {
            const uint32_t n = std::min<uint32_t>(u->discard, static_cast<uint32_t>(length - at));
            u->discard -= n;
            at += static_cast<int32_t>(n);
            continue;
        }
        if (RING_full(u->recv)) break;
        uint8_t* f = frame(u->recv, u->recv.write);
        // The tick is the time the frame's first byte was taken, even if the rest arrives passes
        // later.
        if (u->recvgot == 0) settick(u->recv, u->recv.write, now);
        if (u->recvgot < 2) {
            // The header is taken byte by byte because a read may end between its two bytes.
            f[u->recvgot++] = bytes[at++];
            if (u->recvgot < 2) continue;
            const uint16_t need = framelength(u->recv, u->recv.write);
            // With a maxpacket of 250, the header 2C 01 announces 300 bytes: all 300 are skipped
            // and the element is used again for the next frame.
            if (need > u->maxpacket) {
                u->discard = need;
                u->recvgot = 0;
                continue;
            }
        }
        const uint32_t need = framelength(u->recv, u->recv.write);
        // Takes what is there, up to the frame's end. With need 10 and only the header read, 4
        // bytes bring recvgot to 6 and the next call takes up to 6 more.
        const uint32_t n = std::min<uint32_t>(need + 2 - u->recvgot, static_cast<uint32_t>(length - at));
        std::memcpy(f + u->recvgot, bytes + at, n);
        u->recvgot += n;
        at += static_cast<int32_t>(n);
        if (u->recvgot == need + 2) {
            u->recvgot = 0;
            u->wirepacketsreceived++;
            // The write offset stays put, so the next frame reuses the element and the reader
            // never sees a packet of length 0.
            if (need == 0) continue;   // keep-alive
            if (u->recvmonitor) u->recvmonitor(u, f + 2, static_cast<int32_t>(need), gettick(u->recv, u->recv.write));
            // The element becomes visible to the reader only here, when the frame is complete.
            u->recv.write = RING_next(u->recv, u->recv.write);
            u->notice |= 1;
        }
    }
    return at;
}

// The limit of 64 reads keeps one busy peer from holding up the other transports. A frame with a
// payload takes at least two, one for the header and one for the rest.
void receivefrom(TcpTransport* u, uint32_t now) {
    uint8_t buffer[2048];
    for (int reads = 0; reads < 64 && u->state == LINK_UP; reads++) {
        // Read no more than the ring can take now, so no stream bytes are ever held outside it.
        uint32_t room;
        if (u->discard > 0) {
            room = std::min<uint32_t>(u->discard, sizeof buffer);
        } else {
            // Unread bytes stay in the socket, where TCP's flow control slows the sender until the
            // reader frees an element.
            if (RING_full(u->recv)) return;
            room = u->recvgot < 2 ? 2 - u->recvgot : framelength(u->recv, u->recv.write) + 2 - u->recvgot;
        }
        const int n = PLAT_recv(u->sock, buffer, static_cast<int>(room));
        // These two results end the link; any other negative one means no bytes for now and leaves
        // it up.
        if (n == 0 || n == -2) {
            u->state = LINK_BROKEN;
            return;
        }
        if (n < 0) return;
        u->lastrecv = now;
        u->wirebytesreceived += uint64_t(n);
        takebytes(u, buffer, n, now);
    }
}

void sendframes(TcpTransport* u, uint32_t now) {
    while (u->out.read != u->out.write && u->state == LINK_UP) {
        const uint32_t total = framelength(u->out, u->out.read) + 2u;
        // Only a frame not yet begun gets here, so the monitor sees each one once, however many
        // sends it takes; keep-alives (total 2) are not shown.
        if (u->sendpos < 0) {
            u->sendpos = 0;
            if (u->sendmonitor && total > 2) u->sendmonitor(u, frame(u->out, u->out.read) + 2, static_cast<int32_t>(total - 2), 0);
        }
        const int n = PLAT_send(u->sock, frame(u->out, u->out.read) + u->sendpos, static_cast<int>(total) - u->sendpos,
                                PLAT_SHIM_TCP);
        if (n < 0) {
            u->state = LINK_BROKEN;
            return;
        }
        if (n == 0) return;
        u->lastsent = now;
        u->wirebytessent += uint64_t(n);
        u->sendpos += n;
        // Part of the frame is still unsent: sendpos keeps the place and the frame stays at the
        // read offset, so a later pass continues with its next byte.
        if (static_cast<uint32_t>(u->sendpos) < total) return;
        u->sendpos = -1;
        u->wirepacketssent++;
        u->out.read = RING_next(u->out, u->out.read);
    }
}

// Walks the list, so the caller must hold the kind lock.
bool socketshared(const TcpTransport* u) {
    for (const TcpTransport* o = kind().list; o; o = o->next)
        if (o != u && o->sock == u->sock) return true;
    return false;
}

// Listeners on one address share a socket. If A and B both listen and A leaves, B still holds the
// number and it stays open; when B leaves too, it is closed.
void closesocket(TcpTransport* u) {
    if (u->sock >= 0 && !socketshared(u)) PLAT_closesocket(u->sock);
    u->sock = -1;
}

void writelookup(TcpTransport* u) {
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
        text[at++] = i + 1 < n ? u->lookupsep : 0;
    }
    if (n == 0) {
        text[at++] = '*';
        text[at++] = 0;
    }
    // A second zero ends the text: with a separator of 0 the addresses form a list of strings
    // closed by an empty one.
    text[at++] = 0;
    if (at > u->lookupsize) return;
    // Written from the last byte to the first, so a caller polling the buffer without the lock
    // sees '~' replaced only when the rest is in place.
    for (int32_t i = at - 1; i >= 0; i--) std::atomic_ref<char>(u->lookupout[i]).store(text[i], std::memory_order_release);
}

// Starts the connection to u->peer on a new socket: 0, or why it could not be started.
int32_t startconnect(TcpTransport* u) {
    const int s = PLAT_tcpsocket();
    if (s < 0) return TRANSPORT_NOSOCKET;
    PLAT_setnodelay(s);
    if (!PLAT_connect(s, u->peer)) {
        PLAT_closesocket(s);
        return TRANSPORT_BINDFAILED;
    }
    u->sock = s;
    return 0;
}

// A connection under way: up once made; refused, it is tried again after a while.
void connectstep(TcpTransport* u, uint32_t now) {
    if (u->sock < 0) {
        // An attempt that cannot even start also waits: failing at 1000 it is repeated by the
        // first pass at or after 1250.
        if (PLAT_timereached(now, u->retryat) && startconnect(u) != 0) u->retryat = now + CONNECT_RETRY;
        return;
    }
    // A socket has a peer address only once its connection is made.
    if (PLAT_peeraddr(u->sock, nullptr)) {
        u->state = LINK_UP;
        u->lastsent = u->lastrecv = now;
    } else if (PLAT_connectfailed(u->sock)) {
        closesocket(u);
        u->retryat = now + CONNECT_RETRY;
    }
}

// The caller holds the kind lock throughout, so the list cannot change under either loop from
// another thread.
void servicepass(uint32_t now) {
    TcpKind& k = kind();
    for (TcpTransport* u = k.list; u; u = u->next) {
        std::lock_guard<std::recursive_mutex> hold(u->lock);
        writelookup(u);
        if (u->state == LINK_CONNECTING) connectstep(u, now);
        if (u->state == LINK_LISTENING && u->sock >= 0) {
            const int s = PLAT_accept(u->sock, nullptr);
            if (s >= 0) {
                // Must precede the assignment below, as it acts on the listener still in u->sock.
                // Other transports listening on that socket keep it for their own connections.
                closesocket(u);
                PLAT_setnodelay(s);
                u->sock = s;
                resetrings(u, now);
                u->state = LINK_UP;
            }
        }
        if (u->state == LINK_UP) receivefrom(u, now);
        // The ring is empty here, so the keep-alive has a free element and cannot land inside a
        // frame under way.
        if (u->state == LINK_UP && u->out.read == u->out.write && u->sendpos < 0 &&
            PLAT_elapsed(now, u->lastsent) >= KEEPALIVE_QUIET) {
            settick(u->out, u->out.write, now);
            frame(u->out, u->out.write)[0] = 0;
            frame(u->out, u->out.write)[1] = 0;
            u->out.write = RING_next(u->out, u->out.write);
        }
        if (u->state == LINK_UP) sendframes(u, now);
    }
    for (TcpTransport* u = k.list; u; u = u->next) {
        uint32_t pending;
        {
            std::lock_guard<std::recursive_mutex> hold(u->lock);
            pending = u->notice;
            u->notice = 0;
        }
        // Called without the transport's lock but with the kind lock held: a callback must not
        // wait for a thread that needs the kind lock.
        if (TransportNotice notice = u->dataarrived.load(); pending && notice) notice(u, pending);
    }
}

void servicethread(PlatWake* wake) {
    TcpKind& k = kind();
    std::vector<int> socks;
    for (;;) {
        socks.clear();
        {
            std::lock_guard<std::recursive_mutex> hold(k.lock);
            if (k.quit) return;
            for (TcpTransport* u = k.list; u; u = u->next)
                if (u->sock >= 0) socks.push_back(u->sock);
        }
        // Waits without the kind lock, on a copy of the socket numbers, so other threads can
        // create, connect or destroy transports meanwhile.
        PLAT_waitsockets(socks.data(), static_cast<int>(socks.size()), wake, PASS_PERIOD, nullptr);
        std::lock_guard<std::recursive_mutex> hold(k.lock);
        // The stop sets quit before its wake-up, so a thread woken by it leaves here without
        // another pass.
        if (k.quit) return;
        servicepass(PLAT_millis());
    }
}

void startkind() { SOCKT_startservice(kind(), servicethread); }

void stopkind() { SOCKT_stopservice(kind()); }

// The rings are left alone: packets already received can still be taken until the next listen or
// connect resets them.
int32_t tcpdisconnect(Transport* t) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    closesocket(u);
    u->state = LINK_IDLE;
    return 0;
}

void tcpdestroy(Transport* t) {
    if (!t) return;
    TcpTransport* u = self(t);
    {
        TcpKind& k = kind();
        std::lock_guard<std::recursive_mutex> kindhold(k.lock);
        std::lock_guard<std::recursive_mutex> hold(u->lock);
        if (u->state == LINK_UP) u->state = LINK_BROKEN;
        closesocket(u);
        for (TcpTransport** p = &k.list; *p; p = &(*p)->next)
            if (*p == u) {
                *p = u->next;
                break;
            }
        if (u->lookup) PLAT_endlookup(u->lookup);
        u->lookup = nullptr;
    }
    // Called after both locks are released: the last stop joins the service thread, which needs
    // the kind lock to see quit and leave.
    stopkind();
    RING_free(u->recv);
    RING_free(u->out);
    delete u;
}

int32_t tcplinkstate(Transport* t) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    return TRANSPORT_linkstatefor(u->state);
}

int32_t tcpsend(Transport* t, const void* data, int32_t length) {
    TcpTransport* u = self(t);
    int32_t queued;
    {
        std::lock_guard<std::recursive_mutex> hold(u->lock);
        if (u->state != LINK_UP) return TRANSPORT_WRONGSTATE;
        queued = static_cast<int32_t>(RING_count(u->out, u->out.read, u->out.write));
        // Tested before the length, so a send of length 0 asks for room without queuing anything:
        // 0 when full, else the place the next packet would get.
        if (RING_full(u->out)) return 0;
        if (length == 0) return queued + 1;
        if (length < 0 || length > u->maxpacket || !data) return TRANSPORT_TOOLARGE;
        settick(u->out, u->out.write, PLAT_millis());
        uint8_t* f = frame(u->out, u->out.write);
        // Low byte first: 300 is stored as 2C 01, as framelength reads it.
        f[0] = static_cast<uint8_t>(length);
        f[1] = static_cast<uint8_t>(length >> 8);
        std::memcpy(f + 2, data, static_cast<size_t>(length));
        u->out.write = RING_next(u->out, u->out.write);
    }
    // wake is read without the kind lock: this transport is still counted, and only the stop that
    // brings the count to 0 clears it.
    PLAT_wake(kind().wake);
    return queued + 1;
}

// Answers the packet's whole length even when size is smaller: with size 100, a 250-byte packet
// gives 100 bytes and the answer 250, and removing it loses the rest. The link state is not
// checked, so a broken link can still be read empty.
int32_t tcptake(Transport* t, void* buf, int32_t size, uint32_t* tick, bool remove) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (RING_empty(u->recv)) return TRANSPORT_NOTHING;
    const int32_t length = framelength(u->recv, u->recv.read);
    if (buf && size > 0) std::memcpy(buf, frame(u->recv, u->recv.read) + 2, static_cast<size_t>(std::min(size, length)));
    if (tick) *tick = gettick(u->recv, u->recv.read);
    if (remove) u->recv.read = RING_next(u->recv, u->recv.read);
    return length;
}

int32_t tcppeek(Transport* t, void* buf, int32_t size, uint32_t* tick) { return tcptake(t, buf, size, tick, false); }
int32_t tcpreceive(Transport* t, void* buf, int32_t size, uint32_t* tick) { return tcptake(t, buf, size, tick, true); }

void tcpidle(Transport* t) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (!u->lookup) return;
    PLAT_endlookup(u->lookup);
    u->lookup = nullptr;
    if (u->lookupout)
        for (int32_t i = 2; i >= 0; i--)
            std::atomic_ref<char>(u->lookupout[i]).store(i == 0 ? '*' : 0, std::memory_order_release);
    u->lookupout = nullptr;
}

int32_t tcplisten(Transport* t, const char* text) {
    TcpTransport* u = self(t);
    PlatAddr local;
    if (!NETADDR_parseip(text, &local, true, false)) return TRANSPORT_NOADDRESS;
    TcpKind& k = kind();
    std::lock_guard<std::recursive_mutex> kindhold(k.lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->state != LINK_IDLE) return TRANSPORT_WRONGSTATE;
    // Port 0 asks the system for a free port, so there is no listener to share.
    if (local.port != 0) {
        for (TcpTransport* o = k.list; o; o = o->next) {
            PlatAddr bound;
            if (o != u && o->state == LINK_LISTENING && PLAT_localaddr(o->sock, &bound) && bound == local) {
                u->sock = o->sock;
                resetrings(u, PLAT_millis());
                u->state = LINK_LISTENING;
                return 0;
            }
        }
    }
    const int s = PLAT_tcpsocket();
    if (s < 0) return TRANSPORT_NOSOCKET;
    // A listener that just closed leaves its port in TIME_WAIT; the game port must be reusable at once.
    PLAT_setreuseaddr(s);
    if (!PLAT_bind(s, local) || !PLAT_listen(s)) {
        PLAT_closesocket(s);
        return TRANSPORT_BINDFAILED;
    }
    u->sock = s;
    resetrings(u, PLAT_millis());
    u->state = LINK_LISTENING;
    PLAT_wake(k.wake);
    return 0;
}

int32_t tcpconnect(Transport* t, const char* text) {
    TcpTransport* u = self(t);
    PlatAddr peer;
    if (!NETADDR_parseip(text, &peer, false, false)) return TRANSPORT_NOADDRESS;
    TcpKind& k = kind();
    std::lock_guard<std::recursive_mutex> kindhold(k.lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->state != LINK_IDLE) return TRANSPORT_WRONGSTATE;
    u->peer = peer;
    // A failure here leaves the state idle, so the caller can simply connect again; only attempts
    // that fail later are repeated by connectstep.
    if (const int32_t failed = startconnect(u)) return failed;
    resetrings(u, PLAT_millis());
    u->state = LINK_CONNECTING;
    PLAT_wake(k.wake);
    return 0;
}

// Answers 1 when the text is written at once, 0 when a lookup was started (or for "internet") and
// a negative code on failure. After 0 for a lookup, out must stay valid, since writelookup or
// tcpidle writes to it later.
int32_t tcpaddresstext(Transport* t, const char* text, char* out, int32_t outsize, char separator) {
    TcpTransport* u = self(t);
    if (text && std::strcmp(text, "internet") == 0) {
        PLAT_touchinternet();
        return 0;
    }
    const int32_t check = TRANSPORT_checkaddresstext(text, out, outsize);
    if (check < 0) return check;
    std::lock_guard<std::recursive_mutex> kindhold(kind().lock);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    if (u->lookup) return TRANSPORT_LOOKUPBUSY;
    u->lookupout = out;
    u->lookupsize = outsize;
    u->lookupsep = separator;
    if (std::strcmp(text, "remotehost") == 0) {
        if (u->state != LINK_UP) return TRANSPORT_WRONGSTATE;
        PlatAddr peer;
        if (!PLAT_peeraddr(u->sock, &peer)) return TRANSPORT_BINDFAILED;
        char ip[16];
        PLAT_formatip(peer.ip, ip);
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
    // A numeric address is its own answer and needs no lookup.
    if (PLAT_parseip(name, &ip)) {
        TRANSPORT_writeentry(out, outsize, name);
        return 1;
    }
    TRANSPORT_writeentry(out, outsize, "~");
    u->lookupanswered = false;
    u->lookup = PLAT_startlookup(name, kind().wake);
    if (!u->lookup) {
        TRANSPORT_writeunknown(out, outsize);
        return TRANSPORT_BINDFAILED;
    }
    return 0;
}

}  // namespace

Transport* TCP_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount) {
    // The frame's length field has 16 bits, hence the upper limit.
    if (maxpacket <= 0 || maxpacket > 0xFFFF) return nullptr;
    TcpTransport* u = new (std::nothrow) TcpTransport;
    if (!u) return nullptr;
    const uint32_t elemsize = static_cast<uint32_t>(maxpacket) + ELEM_HEADER;
    if (!RING_alloc(u->recv, recvcount, elemsize) || !RING_alloc(u->out, sendcount, elemsize)) {
        RING_free(u->recv);
        RING_free(u->out);
        delete u;
        return nullptr;
    }
    u->maxpacket = maxpacket;
    u->ops = TransportOps{TCP_create, tcpdestroy, tcpaddresstext, tcpidle, tcplisten, tcpdisconnect,
                          tcpconnect, tcpdisconnect, tcplinkstate, tcpsend, tcppeek, tcpreceive};
    std::memcpy(u->kind, "TCP", 4);
    // Balanced by the stopkind in tcpdestroy; the failures above return before it, so they leave
    // the count alone.
    startkind();
    TcpKind& k = kind();
    std::lock_guard<std::recursive_mutex> hold(k.lock);
    // Linked last, fully set up, because the service thread may already be running passes over the
    // list.
    u->next = k.list;
    k.list = u;
    return u;
}

uint32_t TCP_feedstream(Transport* t, const uint8_t* bytes, int32_t length, uint32_t now) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    int32_t at = 0;
    // Bytes the ring cannot take yet are dropped here; a socket would keep them for the next pass.
    while (at < length) {
        const int32_t used = takebytes(u, bytes + at, length - at, now);
        // Nothing used means the ring is full. Removing the oldest packet lets the feeding go on,
        // so a long stream leaves its newest packets in the ring.
        if (used == 0) {
            if (!RING_full(u->recv)) break;
            u->recv.read = RING_next(u->recv, u->recv.read);   // the reader takes one
        }
        at += used;
    }
    const uint32_t flags = u->notice;
    u->notice = 0;
    return flags;
}

void TCP_forceup(Transport* t) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    resetrings(u, PLAT_millis());
    u->state = LINK_UP;
}

uint16_t TCP_localport(Transport* t) {
    TcpTransport* u = self(t);
    std::lock_guard<std::recursive_mutex> hold(u->lock);
    PlatAddr local;
    // After a listen on port 0 this tells which port the system chose.
    return PLAT_localaddr(u->sock, &local) ? local.port : 0;
}
