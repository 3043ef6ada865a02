// The serial transport (kind "SERIAL"): a link thread per transport reads frames off the port,
// writes the queued ones through two write buffers, and runs the timers; the callers' send flushes
// at once under the record's lock.
#include "net/serialtransport.h"

#include "net/reliablelink.h"
#include "platform/clock.h"
#include "platform/serialport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr int32_t BUFFER_SIZE = 2048;
constexpr int32_t INFLIGHT_BUDGET = 2048;
constexpr uint32_t SILENCE_LIMIT = 120000;
constexpr uint32_t REQUEST_PERIOD = 1000;   // connect requests and keep-alives
constexpr uint32_t WAIT_PERIOD = 100;
// Once this many packets are owed an acknowledgement goes out at once: a sender whose in-flight
// budget is spent would otherwise wait for the next keep-alive.
constexpr uint32_t PROMPT_ACKNOWLEDGE = 4;

struct SerialTransport : Transport {
    int fd = -1;
    int32_t state = LINK_IDLE;
    uint32_t connid = 0;
    int32_t maxpacket = 0;
    PacketRing recv;
    uint32_t expected = RELINK_FIRSTSEQUENCE;
    uint32_t lastacked = RELINK_FIRSTSEQUENCE;
    PacketRing out;   // write = out.write, oldest unacknowledged = out.read
    uint32_t totransmit = 0;
    uint32_t nextseq = RELINK_FIRSTSEQUENCE;
    uint8_t readbuf[BUFFER_SIZE];
    int32_t readfill = 0;
    uint8_t writebuf[2][BUFFER_SIZE];
    int32_t writefill[2] = {0, 0};
    int current = 0;       // the buffer frames are appended to
    int writing = -1;      // the buffer on its way to the port, -1 none
    int32_t writepos = 0;  // how far that buffer got
    uint32_t writefailures = 0;
    uint32_t lastqueued = 0;
    uint32_t lastdata = 0;   // the last data frame queued
    uint32_t lastrecv = 0;
    std::recursive_mutex lock;
    uint32_t notice = 0;
    std::thread thread;
    Transport* counters = this;   // where the wire figures go: the modem's record when inside one
};

SerialTransport* self(Transport* t) { return static_cast<SerialTransport*>(t); }

void resetrings(SerialTransport* s, uint32_t now) {
    s->recv.write = s->recv.read = 0;
    s->out.write = s->out.read = 0;
    s->totransmit = 0;
    s->expected = s->lastacked = RELINK_FIRSTSEQUENCE;
    s->nextseq = RELINK_FIRSTSEQUENCE;
    s->lastqueued = s->lastdata = now - 5000;
    s->lastrecv = now;
}

bool outputleft(const SerialTransport* s) { return s->writing >= 0 || s->writefill[s->current] > 0; }

// Moves the write buffers on: continues the write under way, then starts the current buffer and
// makes the other one current. A failed write drops the buffer's frames (their packets stay queued
// and go again on a resend request); answers false then.
bool pumpwrite(SerialTransport* s) {
    for (;;) {
        if (s->writing < 0) {
            if (s->writefill[s->current] == 0) return true;
            s->writing = s->current;
            s->writepos = 0;
            s->current ^= 1;
        }
        const int32_t fill = s->writefill[s->writing];
        const int n = PLAT_serialwrite(s->fd, s->writebuf[s->writing] + s->writepos, fill - s->writepos);
        if (n < 0) {
            s->writefill[s->writing] = 0;
            s->writing = -1;
            s->writefailures++;
            return false;
        }
        s->writepos += n;
        s->counters->wirebytessent += uint64_t(n);
        if (s->writepos < fill) return true;
        s->writefill[s->writing] = 0;
        s->writing = -1;
    }
}

// Appends a frame to the current write buffer; false when it does not fit (nothing is written).
bool queueframe(SerialTransport* s, uint32_t word0, uint32_t word1, const uint8_t* data, int32_t length, uint32_t now) {
    int32_t& fill = s->writefill[s->current];
    if (fill + SERIAL_FRAMEOVERHEAD + length > BUFFER_SIZE) {
        s->writefailures++;
        return false;
    }
    fill += SERIAL_makeframe(s->writebuf[s->current] + fill, word0, word1, data, length);
    s->counters->wirepacketssent++;
    s->lastqueued = now;
    pumpwrite(s);
    return true;
}

void sendcontrol(SerialTransport* s, uint32_t word0, uint32_t word1, uint32_t now) {
    queueframe(s, word0, word1, nullptr, 0, now);
}

int32_t inflight(const SerialTransport* s) {
    int32_t bytes = 0;
    for (uint32_t p = s->out.read; p != s->totransmit; p = RING_next(s->out, p)) bytes += RELINK_elem(s->out, p)->length;
    return bytes;
}

// Writes the packets from next-to-transmit on, one per frame with a fresh acknowledgement, while each
// is the oldest unacknowledged one or fits the in-flight budget, up to the first frame the write
// buffer cannot take.
void flush(SerialTransport* s, uint32_t now) {
    int32_t budget = INFLIGHT_BUDGET - inflight(s);
    while (s->totransmit != s->out.write) {
        const TransportQueueElem* e = RELINK_elem(s->out, s->totransmit);
        if (s->totransmit != s->out.read && e->length > budget) break;
        const uint8_t* data = RELINK_data(s->out, s->totransmit);
        if (!queueframe(s, e->sequence, s->expected - 1, data, e->length, now)) break;
        s->lastacked = s->expected;
        s->lastdata = now;
        if (s->sendmonitor) s->sendmonitor(s, data, e->length, 0);
        budget -= e->length;
        s->totransmit = RING_next(s->out, s->totransmit);
    }
}

// A frame without data carrying the acknowledgement.
void sendacknowledgement(SerialTransport* s, uint32_t word0, uint32_t now) {
    sendcontrol(s, word0, s->expected - 1, now);
    s->lastacked = s->expected;
}

// A sequence number the peer already has or expects next, for an acknowledgement that must not make
// the peer ask for a resend: the oldest unacknowledged packet's, else the next to be given.
uint32_t heldnumber(const SerialTransport* s) {
    return s->out.read != s->out.write ? RELINK_elem(s->out, s->out.read)->sequence : s->nextseq;
}

// Packets wait to be transmitted but the in-flight budget holds them back.
bool budgetspent(const SerialTransport* s) {
    return s->totransmit != s->out.write && s->totransmit != s->out.read &&
           RELINK_elem(s->out, s->totransmit)->length > INFLIGHT_BUDGET - inflight(s);
}

void controlstep(SerialTransport* s, const SerialFrame& f, uint32_t now) {
    if (f.length != 0 || s->connid == 0 || f.word1 != s->connid) return;
    if (f.word0 == RELINK_CONNECT && s->state == LINK_UP) sendcontrol(s, RELINK_ACCEPT, s->connid, now);
    else if (f.word0 == RELINK_ACCEPT && s->state == LINK_CONNECTING) s->state = LINK_UP;
    else if (f.word0 == RELINK_DISCONNECT && s->state == LINK_UP) s->state = SERIAL_CLOSING;
}

// The receive path of one frame. Under the record's lock.
void handleframe(SerialTransport* s, const SerialFrame& f, uint32_t now) {
    if (s->state == LINK_CONNECTING || s->state == LINK_UP) {
        if (f.word0 >= RELINK_CONNECT && f.word0 <= RELINK_DISCONNECT) {
            controlstep(s, f, now);
        } else if (s->state == LINK_UP) {
            if (f.word0 == RELINK_RESEND) {
                if (RELINK_acknowledge(s, f.word0, f.word1)) flush(s, now);
            } else {
                RELINK_acknowledge(s, f.word0, f.word1);
                if (RELINK_deliver(s, f.word0, f.data, f.length, now) == -1) sendcontrol(s, RELINK_RESEND, s->expected, now);
                if (s->expected - s->lastacked >= PROMPT_ACKNOWLEDGE) sendacknowledgement(s, heldnumber(s), now);
            }
        }
        s->lastrecv = now;
    } else if (s->state == LINK_LISTENING && f.length == 0 && f.word1 != 0 && f.word0 == RELINK_CONNECT) {
        s->connid = f.word1;
        s->state = LINK_UP;
        s->lastrecv = now;
        sendcontrol(s, RELINK_ACCEPT, s->connid, now);
    }
}

// Takes the first frame out of the read buffer and runs it; answers true when one was taken.
bool takeframe(SerialTransport* s, uint32_t now) {
    SerialFrame f;
    int32_t drop = 0;
    const bool found = SERIAL_scanframe(s->readbuf, s->readfill, &f, &drop);
    if (found) {
        s->counters->wirepacketsreceived++;
        handleframe(s, f, now);
    }
    drop = std::min(drop, s->readfill);
    std::memmove(s->readbuf, s->readbuf + drop, static_cast<size_t>(s->readfill - drop));
    s->readfill -= drop;
    return found;
}

void readport(SerialTransport* s) {
    if (s->fd < 0 || s->readfill >= BUFFER_SIZE) return;
    const int n = PLAT_serialread(s->fd, s->readbuf + s->readfill, BUFFER_SIZE - s->readfill);
    if (n > 0) {
        s->readfill += n;
        s->counters->wirebytesreceived += uint64_t(n);
    }
}

void closeport(SerialTransport* s) {
    if (s->fd >= 0) {
        PLAT_serialpurge(s->fd);
        PLAT_serialclose(s->fd);
    }
    s->fd = -1;
    s->readfill = 0;
    s->writefill[0] = s->writefill[1] = 0;
    s->writing = -1;
}

// The connection id of the first request: the time and the record's identity, never 0.
uint32_t makeconnid(const SerialTransport* s, uint32_t now) {
    const uint32_t identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(s) >> 4);
    uint32_t id = 0;
    for (uint32_t draw = now; id == 0; draw++) id = draw ^ identity;
    return id;
}

// The timed steps of one pass. Under the record's lock.
void timersteps(SerialTransport* s, uint32_t now) {
    pumpwrite(s);
    if (s->state == LINK_UP && PLAT_elapsed(now, s->lastrecv) > SILENCE_LIMIT) s->state = SERIAL_DISCONNECTING;
    if (s->state == SERIAL_DISCONNECTING) {
        sendcontrol(s, RELINK_DISCONNECT, s->connid, now);
        s->connid = 0;
        s->state = SERIAL_CLOSING;
    }
    if (s->state == LINK_UP && s->totransmit != s->out.write) flush(s, now);
    if (s->state == LINK_CONNECTING && PLAT_elapsed(now, s->lastqueued) > REQUEST_PERIOD) {
        if (s->connid == 0) s->connid = makeconnid(s, now);
        sendcontrol(s, RELINK_CONNECT, s->connid, now);
    }
    // Packets held back by a spent budget wait as if none were waiting: when every frame in flight
    // was lost only the keep-alive makes the peer ask for them again.
    if (s->state == LINK_UP && (s->totransmit == s->out.write || budgetspent(s))) {
        // The acknowledgements a spent budget sends keep the line busy: a second without data
        // sent is quiet enough for the keep-alive too.
        const bool quiet = PLAT_elapsed(now, s->lastqueued) > REQUEST_PERIOD ||
                           (budgetspent(s) && PLAT_elapsed(now, s->lastdata) > REQUEST_PERIOD);
        if (quiet) {
            sendacknowledgement(s, s->nextseq, now);
            s->lastdata = now;
        }
        // Both sides with spent budgets would each wait for the other's acknowledgement: an owed one
        // goes out at once when no data can carry it.
        else if (s->totransmit != s->out.write && s->expected != s->lastacked) sendacknowledgement(s, heldnumber(s), now);
    }
}

void linkthread(SerialTransport* s) {
    bool more = false;   // a frame was taken: the read buffer may hold the next one
    for (;;) {
        int32_t state;
        int fd;
        bool writing;
        {
            std::lock_guard<std::recursive_mutex> hold(s->lock);
            if (s->state == SERIAL_ENDING) return;
            if (s->state == SERIAL_STOPPING) s->state = LINK_IDLE;
            state = s->state;
            fd = s->fd;
            writing = outputleft(s);
            if (state == SERIAL_CLOSING && writing) pumpwrite(s);
        }
        if (state == LINK_IDLE || state == LINK_BROKEN || state == SERIAL_CLOSING) {
            more = false;
            PLAT_serialwait(-1, false, state == SERIAL_CLOSING && writing ? 25 : 50);
            continue;
        }
        if (!more) PLAT_serialwait(fd, writing, WAIT_PERIOD);
        uint32_t notice;
        {
            std::lock_guard<std::recursive_mutex> hold(s->lock);
            const uint32_t now = PLAT_millis();
            more = false;
            if (s->state == LINK_CONNECTING || s->state == LINK_LISTENING || s->state == LINK_UP ||
                s->state == SERIAL_DISCONNECTING) {
                readport(s);
                more = takeframe(s, now);
                timersteps(s, now);
            }
            notice = s->notice;
            s->notice = 0;
        }
        const TransportNotice arrived = s->dataarrived.load();
        if (notice && arrived) arrived(s, notice);
    }
}

// "name[:settings]": opens the port (a "TAPI<n>" name adopts the modem's call handle n). Under the
// record's lock. From state 1 the rings are reset first and the state becomes 5; from 5 the link
// goes straight back up.
int32_t openport(SerialTransport* s, const char* text) {
    const uint32_t now = PLAT_millis();
    const char* colon = std::strchr(text, ':');
    const size_t namelength = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
    if (namelength == 0 || namelength > 31) return TRANSPORT_NOSOCKET;
    char name[32];
    std::memcpy(name, text, namelength);
    name[namelength] = 0;
    int fd = -1;
    if (std::strncmp(name, "TAPI", 4) == 0) {
        // Only a call handle the telephony stand-in handed out: never some other descriptor the
        // number happens to name.
        int handle = 0;
        const char* p = name + 4;
        if (!*p) return TRANSPORT_NOSOCKET;
        for (; *p; p++) {
            if (*p < '0' || *p > '9' || handle > 100000000) return TRANSPORT_NOSOCKET;
            handle = handle * 10 + (*p - '0');
        }
        fd = PLAT_serialadopt(handle);
    } else {
        PlatSerialSettings settings;
        for (const char* p = colon ? colon + 1 : nullptr; p && *p;) {
            const char* end = std::strchr(p, ',');
            const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
            if (n == 4 && std::strncmp(p, "+RTS", 4) == 0) settings.rts = 1;
            else if (n == 4 && std::strncmp(p, "-RTS", 4) == 0) settings.rts = -1;
            else if (n == 4 && std::strncmp(p, "+CTS", 4) == 0) settings.cts = 1;
            else if (n == 4 && std::strncmp(p, "-CTS", 4) == 0) settings.cts = -1;
            else if (n > 0 && n < 10 && p[0] >= '0' && p[0] <= '9') settings.baud = static_cast<uint32_t>(std::atol(p));
            p = end ? end + 1 : nullptr;
        }
        fd = PLAT_serialopen(name, settings);
    }
    if (fd < 0) return TRANSPORT_NOSOCKET;
    if (s->state == LINK_IDLE) resetrings(s, now);
    closeport(s);
    s->fd = fd;
    s->lastrecv = now;
    if (s->state == LINK_IDLE) {
        s->state = LINK_BROKEN;
    } else if (s->state == LINK_BROKEN) {
        // Back after a dropped line: a keep-alive goes at once, so the peer asks straight away for
        // what the gap swallowed.
        s->state = LINK_UP;
        s->lastqueued = s->lastdata = now - 5000;
    }
    return 0;
}

int32_t openlink(Transport* t, const char* text, int32_t state) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    if (s->state != LINK_IDLE || !text || !*text) return TRANSPORT_WRONGSTATE;
    const int32_t r = openport(s, text);
    if (r < 0) return r;
    s->connid = 0;
    s->state = state;
    return 0;
}

int32_t seriallisten(Transport* t, const char* text) { return openlink(t, text, LINK_LISTENING); }
int32_t serialconnect(Transport* t, const char* text) { return openlink(t, text, LINK_CONNECTING); }

int32_t currentstate(SerialTransport* s) {
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    return s->state;
}

// Waits (yielding) up to two seconds of real time for the condition.
template <class F>
bool awaitthread(SerialTransport* s, F condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> hold(s->lock);
            if (condition(s)) return true;
        }
        if (std::chrono::steady_clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Up: the thread sends the disconnect (6, 7); then it stops (8, 1) and the port is closed.
int32_t serialdisconnect(Transport* t) {
    SerialTransport* s = self(t);
    {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        if (s->state == LINK_IDLE) return 0;
        if (s->state == LINK_UP) s->state = SERIAL_DISCONNECTING;
    }
    awaitthread(s, [](SerialTransport* r) { return r->state != SERIAL_DISCONNECTING; });
    // The disconnect frame leaves before the port closes (a gone peer cannot hold this up long).
    awaitthread(s, [](SerialTransport* r) { return !outputleft(r) || r->fd < 0; });
    {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        s->state = SERIAL_STOPPING;
    }
    const bool answered = awaitthread(s, [](SerialTransport* r) { return r->state == LINK_IDLE; });
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    if (!answered) s->state = LINK_IDLE;
    closeport(s);
    s->connid = 0;
    return 0;
}

void serialdestroy(Transport* t) {
    if (!t) return;
    SerialTransport* s = self(t);
    serialdisconnect(t);
    {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        s->state = SERIAL_ENDING;
    }
    if (s->thread.joinable()) s->thread.join();
    RING_free(s->recv);
    RING_free(s->out);
    delete s;
}

int32_t seriallinkstate(Transport* t) {
    switch (currentstate(self(t))) {
    case LINK_IDLE:
    case SERIAL_CLOSING: return TRANSPORT_DOWN;
    case LINK_CONNECTING:
    case LINK_LISTENING: return TRANSPORT_PENDING;
    case LINK_UP:
    case LINK_BROKEN: return TRANSPORT_UP;
    default: return TRANSPORT_FAILED;
    }
}

int32_t serialsend(Transport* t, const void* data, int32_t length) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    if (s->state != LINK_UP && s->state != LINK_BROKEN) return TRANSPORT_WRONGSTATE;
    if (length > SERIAL_MAXDATA) return TRANSPORT_TOOLARGE;
    const uint32_t now = PLAT_millis();
    const int32_t r = RELINK_queue(s, data, length, now);
    if (r > 0 && length > 0 && s->state == LINK_UP) flush(s, now);
    return r;
}

int32_t serialpeek(Transport* t, void* buf, int32_t size, uint32_t* tick) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    return RELINK_take(s, buf, size, tick, false);
}

int32_t serialreceive(Transport* t, void* buf, int32_t size, uint32_t* tick) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    return RELINK_take(s, buf, size, tick, true);
}

void serialidle(Transport*) {}

// "localhost": the ports among COM1 to COM4 that can be opened; any other text is copied.
int32_t serialaddresstext(Transport*, const char* text, char* out, int32_t outsize, char separator) {
    const int32_t check = TRANSPORT_checkaddresstext(text, out, outsize);
    if (check < 0) return check;
    if (std::strcmp(text, "localhost") != 0) {
        TRANSPORT_writeentry(out, outsize, text);
        return 1;
    }
    char list[32] = {};
    int32_t at = 0;
    for (int i = 1; i <= 4; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "COM%d", i);
        if (!PLAT_serialprobe(name)) continue;
        if (at > 0) list[at++] = separator;
        std::memcpy(list + at, name, 4);
        at += 4;
    }
    list[at++] = 0;
    list[at++] = 0;
    std::memcpy(out, list, static_cast<size_t>(at));   // at most 22 bytes; out holds 64 or more
    return 1;
}

}  // namespace

uint16_t SERIAL_hash(const uint8_t* body, int32_t length) {
    uint32_t h = 0;
    for (int32_t i = 0; i < length; i++) h = (h * 13 + body[i]) & 0xFFFFu;
    return static_cast<uint16_t>(h);
}

int32_t SERIAL_makeframe(uint8_t* out, uint32_t word0, uint32_t word1, const uint8_t* data, int32_t length) {
    if (length < 0 || length > SERIAL_MAXDATA || (length > 0 && !data)) return 0;
    const int32_t n = length + 8;
    out[0] = 'G';
    out[1] = 'S';
    out[2] = static_cast<uint8_t>(n);
    out[3] = static_cast<uint8_t>(255 - n);
    RELINK_wr32(out + 4, word0);
    RELINK_wr32(out + 8, word1);
    if (length > 0) std::memcpy(out + 12, data, static_cast<size_t>(length));
    const uint16_t h = SERIAL_hash(out + 4, n);
    out[4 + n] = static_cast<uint8_t>(h);
    out[5 + n] = static_cast<uint8_t>(h >> 8);
    out[6 + n] = '\r';
    out[7 + n] = '\n';
    return n + 8;
}

// A header can start at p as far as the bytes are there: 'G', 'S', a length that holds the two words,
// and its complement.
static bool headerat(const uint8_t* b, int32_t p, int32_t fill) {
    if (b[p] != 'G') return false;
    if (p + 1 < fill && b[p + 1] != 'S') return false;
    if (p + 2 < fill && b[p + 2] < 8) return false;
    if (p + 3 < fill && b[p + 3] != static_cast<uint8_t>(255 - b[p + 2])) return false;
    return true;
}

bool SERIAL_scanframe(const uint8_t* bytes, int32_t fill, SerialFrame* frame, int32_t* drop) {
    int32_t p = 0;
    for (;;) {
        while (p < fill && !headerat(bytes, p, fill)) p++;
        if (fill - p < 4) {
            *drop = p;
            return false;
        }
        const int32_t n = bytes[p + 2];
        if (fill - p < n + 8) {
            *drop = p;
            return false;
        }
        const uint8_t* body = bytes + p + 4;
        const uint16_t h = static_cast<uint16_t>(body[n] | (body[n + 1] << 8));
        if (body[n + 2] == '\r' && body[n + 3] == '\n' && SERIAL_hash(body, n) == h) {
            frame->word0 = RELINK_rd32(body);
            frame->word1 = RELINK_rd32(body + 4);
            frame->data = body + 8;
            frame->length = n - 8;
            *drop = p + n + 8;
            return true;
        }
        p++;   // damaged: only its first byte goes
    }
}

Transport* SERIAL_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount) {
    if (maxpacket <= 0 || maxpacket > 4096) return nullptr;
    SerialTransport* s = new (std::nothrow) SerialTransport;
    if (!s) return nullptr;
    const uint32_t elemsize = static_cast<uint32_t>(maxpacket) + sizeof(TransportQueueElem);
    if (!RING_alloc(s->recv, recvcount, elemsize) || !RING_alloc(s->out, sendcount, elemsize)) {
        RING_free(s->recv);
        RING_free(s->out);
        delete s;
        return nullptr;
    }
    s->maxpacket = maxpacket;
    s->ops = TransportOps{SERIAL_create, serialdestroy, serialaddresstext, serialidle, seriallisten, serialdisconnect,
                          serialconnect, serialdisconnect, seriallinkstate, serialsend, serialpeek, serialreceive};
    std::memcpy(s->kind, "SERIAL", 7);
    resetrings(s, PLAT_millis());
    try {
        s->thread = std::thread(linkthread, s);
    } catch (...) {
        RING_free(s->recv);
        RING_free(s->out);
        delete s;
        return nullptr;
    }
    return s;
}

int32_t SERIAL_reopen(Transport* t, const char* text) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    if (!text || !*text) {
        if (s->state == LINK_UP) {
            closeport(s);
            s->state = LINK_BROKEN;
        }
        return 0;
    }
    if (s->state != LINK_BROKEN) return TRANSPORT_WRONGSTATE;
    return openport(s, text);
}

int32_t SERIAL_state(Transport* t) { return currentstate(self(t)); }

void SERIAL_forcestate(Transport* t, int32_t state, uint32_t connid) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    closeport(s);
    resetrings(s, PLAT_millis());
    s->state = state;
    s->connid = connid;
}

uint32_t SERIAL_feedbytes(Transport* t, const uint8_t* bytes, int32_t length, uint32_t now) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    int32_t at = 0;
    while (at < length || s->readfill > 0) {
        const int32_t n = std::min(length - at, BUFFER_SIZE - s->readfill);
        std::memcpy(s->readbuf + s->readfill, bytes + at, static_cast<size_t>(n));
        s->readfill += n;
        at += n;
        const int32_t before = s->readfill;
        while (takeframe(s, now)) {
        }
        if (at >= length || s->readfill == before) break;
    }
    const uint32_t notice = s->notice;
    s->notice = 0;
    return notice;
}

uint32_t SERIAL_writefailures(Transport* t) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    return s->writefailures;
}

void SERIAL_countinto(Transport* t, Transport* counters) {
    SerialTransport* s = self(t);
    std::lock_guard<std::recursive_mutex> hold(s->lock);
    s->counters = counters ? counters : t;
}
