// The modem transport (kind "TAPI"): a telephone line of the telephony stand-in dials or answers, and
// the call's data runs over an inner serial transport opened on the call's handle. When the call
// drops while linked, the dialing side dials again and the answering side waits for the call; the
// inner link keeps its sequence state across the gap.
#include "net/modemtransport.h"

#include "engine/debug.h"
#include "net/serialtransport.h"

#include "platform/telephony.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Runs a packet link over a telephone call as a small state machine guarded by the telephony lock.
// Listening or dialing sets a waiting state and then enters linecallback with the call gone, so a
// first attempt and a later retry share one path through callgone. A connected notice gives the
// call's handle to the inner serial transport and moves the state to MODEM_CALLUP; a drop with the
// link up leads to MODEM_REDIALING or MODEM_REWAITING and back. Packets bypass these states and go
// straight to the inner transport.
enum : int32_t {
    MODEM_STARTING = 0,
    MODEM_UNAVAILABLE = 1,
    MODEM_IDLE = 2,
    MODEM_DIALING = 3,
    MODEM_ANSWERING = 4,
    MODEM_CALLUP = 5,
    MODEM_REDIALING = 6,
    MODEM_REWAITING = 7,
    MODEM_FAILED = 8,
    MODEM_ENDING = 9,
};

// The object is the context given to the line's callback, so it must outlive any open line. A line
// or call of -1 means there is none.
struct ModemTransport : Transport {
    Transport* inner = nullptr;
    int32_t device = 0;
    int32_t devices = 0;
    int32_t line = -1;
    int32_t call = -1;
    int32_t state = MODEM_STARTING;
    int32_t calls = 0;
    char number[128] = {};   // empty on the answering side
};

ModemTransport* self(Transport* t) { return static_cast<ModemTransport*>(t); }

void linecallback(void* context, int32_t line, int32_t call, int32_t callstate);

// Clearing the line number makes linecallback drop late notices that still carry the old one. The
// state is left alone: the caller decides what closing means.
void closeline(ModemTransport* m) {
    if (m->line >= 0) PLAT_lineclose(m->line);
    m->line = -1;
    m->call = -1;
}

// Opens the line for answering; false (state 8) when it cannot be had.
bool openanswering(ModemTransport* m) {
    closeline(m);
    // A failed negotiation leaves the -1 set by closeline, so the one test below covers both
    // failures.
    if (PLAT_linenegotiate(m->device)) m->line = PLAT_lineopen(m->device, true, linecallback, m);
    if (m->line >= 0) return true;
    m->state = MODEM_FAILED;
    return false;
}

// Opens the line for dialing and dials the number; false (line closed, state 8) on failure.
bool dial(ModemTransport* m) {
    closeline(m);
    if (PLAT_linenegotiate(m->device)) m->line = PLAT_lineopen(m->device, false, linecallback, m);
    if (m->line >= 0 && PLAT_linemakecall(m->line, m->number) >= 0) return true;
    closeline(m);
    m->state = MODEM_FAILED;
    return false;
}

// The state still tells why the call was made, and that picks the inner operation: a first dialed
// call connects, a first answered call listens, and a call after a gap reopens the existing link.
// So MODEM_CALLUP may be set only after that choice.
void connected(ModemTransport* m, int32_t call) {
    const int32_t handle = PLAT_linegetid(call);
    if (handle < 0) {
        closeline(m);
        m->state = MODEM_FAILED;
        return;
    }
    m->call = call;
    char text[32];
    // The handle travels as address text: handle 7 becomes "TAPI7:".
    std::snprintf(text, sizeof text, "TAPI%d:", handle);
    int32_t r = -1;
    if (m->state == MODEM_DIALING) r = m->inner->ops.connect(m->inner, text);
    else if (m->state == MODEM_ANSWERING) r = m->inner->ops.listen(m->inner, text);
    else if (m->state == MODEM_REDIALING || m->state == MODEM_REWAITING) r = SERIAL_reopen(m->inner, text);
    else return;
    if (r < 0) {
        closeline(m);
        m->state = MODEM_FAILED;
        return;
    }
    m->state = MODEM_CALLUP;
    m->calls++;
}

// A call lost while still waiting is simply tried again on a fresh line. Only a loss in
// MODEM_CALLUP has to ask the inner link whether there is anything to restore.
void callgone(ModemTransport* m) {
    switch (m->state) {
    case MODEM_ANSWERING:
    case MODEM_REWAITING: openanswering(m); break;
    case MODEM_DIALING:
    case MODEM_REDIALING: dial(m); break;
    case MODEM_CALLUP:
        if (m->inner->ops.linkstate(m->inner) != TRANSPORT_UP || SERIAL_state(m->inner) != LINK_UP) {
            // The call ended before the link came up, or after it closed: nothing to restore.
            m->inner->ops.disconnect(m->inner);
            closeline(m);
            m->state = MODEM_FAILED;
            break;
        }
        SERIAL_reopen(m->inner, nullptr);   // the port closes, the link's sequence state stays
        format_message("callgone - the call dropped with the link up: %s\n",
                       m->number[0] ? "dialling again" : "waiting for the call again");
        if (m->number[0]) {
            // Set before dialing, because dial writes MODEM_FAILED when it cannot start; the other
            // order would overwrite that failure. The answering branch keeps the same order.
            m->state = MODEM_REDIALING;
            dial(m);
        } else {
            m->state = MODEM_REWAITING;
            openanswering(m);
        }
        break;
    default: break;
    }
}

// Call-state notices, on the telephony stand-in's thread with its lock held; also called directly
// with the call gone to start dialing or answering.
void linecallback(void* context, int32_t line, int32_t call, int32_t callstate) {
    ModemTransport* m = static_cast<ModemTransport*>(context);
    // Notices from a line already closed or replaced are dropped. The -1 lets modemlisten and
    // modemconnect through, as they call before a line is open.
    if (line != m->line && line != -1) return;
    switch (callstate) {
    case PLAT_CALLOFFERED:
        if (m->state == MODEM_ANSWERING || m->state == MODEM_REWAITING) PLAT_lineanswer(call);
        break;
    case PLAT_CALLCONNECTED: connected(m, call); break;
    case PLAT_CALLGONE: callgone(m); break;
    case PLAT_CALLFAILED:
        closeline(m);
        m->state = MODEM_FAILED;
        break;
    default: break;
    }
}

// A line named by its device number, or by its name ignoring case; -1 when there is none.
int32_t finddevice(ModemTransport* m, const char* text, size_t length) {
    // Digits are read up to the first other character, so "12x" gives 12. The loop stops once the
    // value reaches 100000, so it never passes 999999 and cannot overflow.
    if (length > 0 && std::isdigit(static_cast<unsigned char>(text[0]))) {
        int32_t n = 0;
        for (size_t i = 0; i < length && std::isdigit(static_cast<unsigned char>(text[i])) && n < 100000; i++)
            n = n * 10 + (text[i] - '0');
        return n;
    }
    for (int32_t d = 0; d < m->devices; d++) {
        char name[128];
        if (!PLAT_linename(d, name, sizeof name)) continue;
        if (std::strlen(name) == length && strncasecmp(name, text, length) == 0) return d;
    }
    return -1;
}

// "localhost" lists the names of the lines that can be negotiated; another name becomes its device
// number. A text that starts with a digit, or names no line, gives an empty list.
int32_t modemaddresstext(Transport* t, const char* text, char* out, int32_t outsize, char separator) {
    ModemTransport* m = self(t);
    const int32_t check = TRANSPORT_checkaddresstext(text, out, outsize);
    if (check < 0) return check;
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    int32_t at = 0;
    if (std::strcmp(text, "localhost") == 0) {
        for (int32_t d = 0; d < m->devices; d++) {
            char name[128];
            if (!PLAT_linenegotiate(d) || !PLAT_linename(d, name, sizeof name)) continue;
            const int32_t n = static_cast<int32_t>(std::strlen(name));
            // The 3 leaves room for a separator and the two closing nulls. With outsize 20, names
            // of 8 and 9 characters just fit: 8 + 9 + 3 is 20, and the nulls land at 18 and 19.
            if (at + n + 3 > outsize) break;
            if (at > 0) out[at++] = separator;
            std::memcpy(out + at, name, static_cast<size_t>(n));
            at += n;
        }
    } else {
        const int32_t d = finddevice(m, text, std::strlen(text));
        if (d >= 0 && !std::isdigit(static_cast<unsigned char>(text[0]))) at = std::snprintf(out, 16, "%d", d);
    }
    out[at] = 0;
    out[at + 1] = 0;
    return 1;
}

// Returns 0 once the attempt has begun, even if the line could not be opened; that failure shows
// as TRANSPORT_DOWN from modemlinkstate.
int32_t modemlisten(Transport* t, const char* text) {
    ModemTransport* m = self(t);
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    if (m->state != MODEM_IDLE) return TRANSPORT_WRONGSTATE;
    if (!text || !*text) return TRANSPORT_EMPTYTEXT;
    const int32_t device = finddevice(m, text, std::strlen(text));
    if (device < 0) return TRANSPORT_NOADDRESS;
    m->device = device;
    // The empty number marks the answering side, which callgone reads after a drop to choose
    // between waiting and dialing.
    m->number[0] = 0;
    m->state = MODEM_ANSWERING;
    linecallback(m, -1, -1, PLAT_CALLGONE);
    return 0;
}

// The text is a line, a colon and the number to dial: "1:123" dials 123 on device 1. The first
// colon splits it, and the number may have at most 127 characters.
int32_t modemconnect(Transport* t, const char* text) {
    ModemTransport* m = self(t);
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    if (m->state != MODEM_IDLE) return TRANSPORT_WRONGSTATE;
    if (!text || !*text) return TRANSPORT_EMPTYTEXT;
    const char* colon = std::strchr(text, ':');
    if (!colon) return TRANSPORT_NOADDRESS;
    const int32_t device = finddevice(m, text, static_cast<size_t>(colon - text));
    if (device < 0 || std::strlen(colon + 1) >= sizeof m->number) return TRANSPORT_NOADDRESS;
    m->device = device;
    std::snprintf(m->number, sizeof m->number, "%s", colon + 1);
    // The state must be set before the notice, since callgone acts on it and would do nothing in
    // MODEM_IDLE.
    m->state = MODEM_DIALING;
    linecallback(m, -1, -1, PLAT_CALLGONE);
    return 0;
}

int32_t modemdisconnect(Transport* t) {
    ModemTransport* m = self(t);
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    // Both range tests rely on the order of the state values: from MODEM_CALLUP up the inner link
    // may have been used, and from MODEM_DIALING up there is an attempt to end. A failed transport
    // also returns to MODEM_IDLE here, which listening and connecting require.
    if (m->state >= MODEM_CALLUP && m->state <= MODEM_FAILED) m->inner->ops.disconnect(m->inner);
    closeline(m);
    if (m->state >= MODEM_DIALING && m->state <= MODEM_FAILED) m->state = MODEM_IDLE;
    return 0;
}

// Only the inner link is told; the telephone line and the modem's state stay as they are, and
// modemdisconnect is what ends the wait for a call.
int32_t modemstoplisten(Transport* t) {
    ModemTransport* m = self(t);
    return m->inner->ops.stoplisten(m->inner);
}

void modemdestroy(Transport* t) {
    if (!t) return;
    ModemTransport* m = self(t);
    {
        std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
        closeline(m);   // no notice of the line comes after this
        m->inner->ops.destroy(m->inner);
        m->inner = nullptr;
        m->state = MODEM_ENDING;
    }
    // Pairs with the PLAT_lineinitialize in MODEM_create, whose failure paths make the same call.
    PLAT_lineshutdown();
    delete m;
}

int32_t modemlinkstate(Transport* t) {
    ModemTransport* m = self(t);
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    switch (m->state) {
    case MODEM_IDLE:
    case MODEM_FAILED: return TRANSPORT_DOWN;
    case MODEM_DIALING:
    case MODEM_ANSWERING: return TRANSPORT_PENDING;
    case MODEM_CALLUP: return m->inner->ops.linkstate(m->inner);
    // A gap between calls is reported as up, so the user of the transport does not take the link
    // for lost while the call is being restored.
    case MODEM_REDIALING:
    case MODEM_REWAITING: return TRANSPORT_UP;
    default: return TRANSPORT_FAILED;
    }
}

// The inner serial transport carries the packets: no telephony lock is needed for them.
int32_t modemsend(Transport* t, const void* data, int32_t length) {
    // The inner pointer stays the same from MODEM_create until modemdestroy, so it is read without
    // the lock; packet calls must have ended before the transport is destroyed.
    Transport* inner = self(t)->inner;
    return inner->ops.send(inner, data, length);
}
int32_t modempeek(Transport* t, void* buf, int32_t size, uint32_t* tick) {
    Transport* inner = self(t)->inner;
    return inner->ops.peek(inner, buf, size, tick);
}
int32_t modemreceive(Transport* t, void* buf, int32_t size, uint32_t* tick) {
    Transport* inner = self(t)->inner;
    return inner->ops.receive(inner, buf, size, tick);
}

void modemidle(Transport*) {}

// Hands the inner link's data-arrived notices on as the modem's own.
void innerarrived(Transport* inner, uint32_t flags) {
    Transport* outer = static_cast<Transport*>(inner->user.load());
    // The notice is loaded once and kept, so a change between the test and the call cannot lead to
    // calling null.
    const TransportNotice notice = outer ? outer->dataarrived.load() : nullptr;
    if (notice) notice(outer, flags);
}

}  // namespace

Transport* MODEM_create(int32_t maxpacket, int32_t recvcount, int32_t sendcount) {
    const int32_t devices = PLAT_lineinitialize();
    if (devices <= 0) {
        PLAT_lineshutdown();
        return nullptr;
    }
    ModemTransport* m = new (std::nothrow) ModemTransport;
    Transport* inner = m ? SERIAL_create(maxpacket, recvcount, sendcount) : nullptr;
    // One test covers both failures: without the outer object no inner one is made, and deleting
    // null does nothing.
    if (!inner) {
        delete m;
        PLAT_lineshutdown();
        return nullptr;
    }
    m->ops = TransportOps{MODEM_create, modemdestroy, modemaddresstext, modemidle, modemlisten, modemstoplisten,
                          modemconnect, modemdisconnect, modemlinkstate, modemsend, modempeek, modemreceive};
    std::memcpy(m->kind, "TAPI", 5);
    m->inner = inner;
    m->devices = devices;
    // The owner is stored before the notice function, so innerarrived finds it from the first
    // notice on.
    inner->user.store(m);
    inner->dataarrived.store(innerarrived);
    SERIAL_countinto(inner, m);
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    m->line = -1;
    m->call = -1;
    m->state = MODEM_IDLE;
    return m;
}

// Gives the raw state, which tells apart cases that modemlinkstate merges, such as dialing and
// answering.
int32_t MODEM_state(Transport* t) {
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    return self(t)->state;
}

int32_t MODEM_line(Transport* t) {
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    return self(t)->line;
}

// Counts calls that reached MODEM_CALLUP, so one successful redial after a drop makes it 2.
// Disconnecting does not reset it.
int32_t MODEM_calls(Transport* t) {
    std::lock_guard<std::recursive_mutex> hold(PLAT_telephonylock());
    return self(t)->calls;
}
