/*
 * Turns what the user entered on the connect screen into a network call and follows the
 * connection's progress as a status. startnetwork collects the device names once; makedevicelines,
 * listfield and listnames convert them between raw names, tabbed lines and displayed rows, and
 * CONN_selectdevice stores the chosen device in the link. CONN_hostjoin has connectrequest check
 * the fields before it calls NET_connect, after which repeated CONN_follow calls pick up changes.
 * Apart from this, a probe transport looks up the local address. The device lists and the probe
 * are shared by the whole file, while the rest of the state sits in the caller's ConnectLink.
 */
#include "net/connectscreen.h"

#include "net/addressbook.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "net/transport.h"
#include "platform/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// These three tables share one order, that of the address book's type numbers: 0 local network, 1
// internet, 2 modem or serial.
const char* const connecttypenames[CONNTYPES] = {"LOCAL NETWORK", "INTERNET", "MODEM/SERIAL"};
const char* const connectlisttitles[CONNTYPES] = {"GAMES", "LOCAL IP", "DEVICES"};
const char* const connectcaptions[CONNTYPES] = {"GAME NAME", "ADDRESS", "PHONE #"};

const char* const connectstatustexts[CONNSTATUS_COUNT] = {
    "Error: Missing phone number",
    "Error: Select device from list",
    "Error: Select game to join",
    "Error: Please enter name",
    "Error: Please enter game name",
    "Error: Missing address",
    "Online",
    "Offline",
    "Waiting for player...",
    "Joining...",
    "Authenticating...",
    "Terminated...",
    "Failed to connect...",
    "Error: Synchronization failure",
    "Error: Tolvar version does not match",
    "Error: Roster version does not match",
    "Error: Invalid password",
};

namespace {

constexpr int32_t PROBEPACKET = 250, PROBERING = 32;
constexpr int32_t LOCALADDRESSSIZE = 64;

// NUL-separated names, the serial ones first, so serialdevices tells where the modem names begin.
char devicenames[CONNECT_DEVICESIZE];
int32_t serialdevices, modemdevices;

// Set while an address lookup is under way. localaddress is the buffer the lookup fills, so it has
// to outlive the probe.
Transport* probe;
char localaddress[LOCALADDRESSSIZE];

void copytext(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// A copy of text without its leading blanks.
template <size_t N> void trimmed(char (&out)[N], const char* text) {
    // The cut comes before the trim, so leading blanks use up room: with N = 5, "  ABCD" is cut to
    // "  AB" and ends as "AB".
    copytext(out, N, text);
    trimleading(out);
}

// One transport kind's "localhost" address list appended at `at` (NUL-separated names); the names
// added.
int32_t askdevices(Transport* (*create)(int32_t, int32_t, int32_t), char* buffer, int32_t size, int32_t* at) {
    Transport* t = create(PROBEPACKET, PROBERING, PROBERING);
    if (!t) return 0;
    int32_t count = 0;
    char list[CONNECT_DEVICESIZE] = {};
    if (t->ops.addresstext(t, "localhost", list, sizeof list, 0) > 0) {
        for (const char* name = list; *name && name < list + sizeof list; name += std::strlen(name) + 1) {
            const int32_t n = int32_t(std::strlen(name));
            if (*at + n + 2 > size) break;  // the name, its NUL and the closing NUL
            std::memcpy(buffer + *at, name, size_t(n) + 1);
            *at += n + 1;
            count++;
        }
    }
    t->ops.destroy(t);
    return count;
}

}  // namespace

void trimleading(char* text) {
    size_t blanks = 0;
    while (text[blanks] == ' ') blanks++;
    if (blanks) std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
}

// An unlisted tag gives CONNSTATUS_NONE, which fails the caller's >= 0 test, so the status on show
// stays.
int connectstatusforstate(uint32_t tag) {
    switch (tag) {
    case NETSTATE_AUTH: return CONNSTATUS_AUTH;
    case NETSTATE_FAIL: return CONNSTATUS_FAILED;
    case NETSTATE_HOST: return CONNSTATUS_WAITING;
    case NETSTATE_JOIN: return CONNSTATUS_JOINING;
    case NETSTATE_OFFLINE: return CONNSTATUS_OFFLINE;
    case NETSTATE_PLAY: return CONNSTATUS_ONLINE;
    case NETSTATE_TERM: return CONNSTATUS_TERMINATED;
    default: return CONNSTATUS_NONE;
    }
}

int connectstatusforend(uint32_t tag) {
    switch (tag) {
    case NETTAG("pass"): return CONNSTATUS_PASSWORD;
    case NETTAG("rost"): return CONNSTATUS_ROSTER;
    case NETTAG("sync"): return CONNSTATUS_SYNC;
    case NETTAG("vers"): return CONNSTATUS_VERSION;
    default: return CONNSTATUS_NONE;
    }
}

// Checks the fields for the given action and fills the call, answering CONNSTATUS_NONE when it can
// go out and otherwise the error to show. Without a name the call is left untouched; after a later
// error it may be partly filled, so it must be used only on CONNSTATUS_NONE.
int connectrequest(const ConnectFields& f, int action, ConnectCall* call) {
    char entry[CONNECT_ENTRYMAX + 1], name[CONNECT_NAMEMAX + 1], password[CONNECT_PASSWORDMAX + 1];
    char selected[CONNECT_TEXTSIZE];
    trimmed(entry, f.entry);
    trimmed(name, f.name);
    trimmed(password, f.password);
    trimmed(selected, f.selected);
    if (!name[0]) return CONNSTATUS_NONAME;
    *call = ConnectCall{};
    call->host = action == CONNECT_HOST;
    copytext(call->name, sizeof call->name, name);
    copytext(call->password, sizeof call->password, password);
    switch (f.type) {
    case CONNTYPE_LAN:
        call->kind = NETKIND_LAN;
        copytext(call->address, sizeof call->address, selected);
        if (action == CONNECT_JOIN) {
            if (!selected[0]) return CONNSTATUS_NOGAME;
        } else {
            if (!entry[0]) return CONNSTATUS_NOGAMENAME;
            copytext(call->gamename, sizeof call->gamename, entry);
        }
        return CONNSTATUS_NONE;
    case CONNTYPE_INTERNET:
        call->kind = NETKIND_INTERNET;
        if (action == CONNECT_JOIN && !entry[0]) return CONNSTATUS_NOADDRESS;
        copytext(call->peer, sizeof call->peer, entry);
        return CONNSTATUS_NONE;
    default:
        call->kind = NETKIND_SERIAL;
        // A serial cable needs no number: only a modem join without one is refused.
        if (action == CONNECT_JOIN && selected[0] && std::strncmp(selected, "SER", 3) != 0 && !entry[0])
            return CONNSTATUS_NOPHONE;
        // The phone number check above passes over an empty device, so that case ends here with
        // its own message.
        if (!selected[0]) return CONNSTATUS_NODEVICE;
        copytext(call->address, sizeof call->address, selected);
        copytext(call->peer, sizeof call->peer, entry);
        return CONNSTATUS_NONE;
    }
}

// Depends on the serial names coming first. With one serial device, the names "COM1" and "Modem"
// become "\t\tSER:COM1:57600,-RTS,-CTS\n" and "\t\tTAP:Modem\n"; the two tabs put the device in
// field 2, where listnames and CONN_selectdevice read it. A line that does not fit is left out
// whole and ends the list.
int32_t makedevicelines(const char* names, int32_t serialcount, int32_t modemcount, char* out, int32_t size) {
    if (size <= 0) return 0;
    out[0] = 0;
    int32_t at = 0, lines = 0;
    const char* name = names;
    for (int32_t d = 0; d < serialcount + modemcount && *name; d++, name += std::strlen(name) + 1) {
        char line[CONNECT_DEVICESIZE + 32];
        const int n = d < serialcount ? std::snprintf(line, sizeof line, "\t\tSER:%s:57600,-RTS,-CTS\n", name)
                                      : std::snprintf(line, sizeof line, "\t\tTAP:%s\n", name);
        if (n <= 0 || at + n + 1 > size) break;
        std::memcpy(out + at, line, size_t(n) + 1);
        at += n;
        lines++;
    }
    return lines;
}

bool listfield(const char* list, int32_t line, int32_t n, char* out, int32_t size) {
    if (size <= 0) return false;
    out[0] = 0;
    const char* p = list;
    for (int32_t l = 0; l < line; l++) {
        p = std::strchr(p, '\n');
        if (!p) return false;
        p++;
    }
    if (!*p) return false;
    const char* end = p + std::strcspn(p, "\n");
    for (int32_t f = 0; f < n; f++) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
        if (!tab) return false;
        p = tab + 1;
    }
    const size_t length = std::min<size_t>(std::strcspn(p, "\t\n"), size_t(size - 1));
    std::memcpy(out, p, length);
    out[length] = 0;
    return true;
}

int32_t listnames(const char* list, bool devices, char* out, int32_t size) {
    int32_t at = 0, count = 0;
    if (size < 2) return 0;
    for (int32_t line = 0;; line++) {
        char field[CONNECT_TEXTSIZE];
        if (!listfield(list, line, devices ? 2 : 0, field, sizeof field)) break;
        char name[CONNECT_TEXTSIZE];
        if (devices) {
            // "SER:<name>:<settings>" or "TAP:<name>": the name, cut to the list's width.
            const char* start = std::strchr(field, ':');
            start = start ? start + 1 : field;
            copytext(name, sizeof name, start);
            // The last colon is the one before the settings, which hold none:
            // "SER:COM1:57600,-RTS,-CTS" has become "COM1:57600,-RTS,-CTS" and is cut to "COM1". A
            // colon within the name itself survives.
            if (std::strncmp(field, "SER:", 4) == 0)
                if (char* colon = std::strrchr(name, ':')) *colon = 0;
            char wrapped[CONNECT_TEXTSIZE];
            ADDR_devicename(name, wrapped, sizeof wrapped);
            copytext(name, sizeof name, wrapped);
        } else {
            copytext(name, sizeof name, field);
        }
        const int32_t n = int32_t(std::strlen(name));
        if (at + n + 2 > size) break;
        std::memcpy(out + at, name, size_t(n) + 1);
        at += n + 1;
        count++;
    }
    out[at] = 0;
    return count;
}

int32_t listdevices(char* buffer, int32_t size, int32_t* serialcount, int32_t* modemcount) {
    int32_t at = 0;
    std::memset(buffer, 0, size_t(size));
    *serialcount = askdevices(SERIAL_create, buffer, size, &at);
    *modemcount = askdevices(MODEM_create, buffer, size, &at);
    // "NONE" is a row for display only: the answer is 1 while both counts stay 0, so
    // makedevicelines makes no line from it.
    if (*serialcount + *modemcount == 0) {
        copytext(buffer, size_t(size), "NONE");
        if (size > 5) buffer[5] = 0;
        return 1;
    }
    return *serialcount + *modemcount;
}

const char* getdevicelists(int32_t* serialcount, int32_t* modemcount) {
    if (serialcount) *serialcount = serialdevices;
    if (modemcount) *modemcount = modemdevices;
    return devicenames;
}

void startnetwork() {
    NET_init();
    listdevices(devicenames, sizeof devicenames, &serialdevices, &modemdevices);
}

void stopnetwork() {
    if (probe) probe->ops.destroy(probe);
    probe = nullptr;
    NET_shutdown();
}

void probelocaltcp() {
    // Nothing to do while a lookup runs or once its text is in; after a failure both are empty
    // again, so a later call retries.
    if (probe || localaddress[0]) return;
    probe = TCP_create(PROBEPACKET, PROBERING, PROBERING);
    if (!probe) return;
    if (probe->ops.addresstext(probe, "localhost", localaddress, LOCALADDRESSSIZE, 0) < 0) {
        probe->ops.destroy(probe);
        probe = nullptr;
        copytext(localaddress, sizeof localaddress, "");
    }
}

const char* localaddresstext() {
    // The lookup thread writes the answer: once it is in, the probe goes and the text stays.
    if (probe && localaddress[0] && localaddress[0] != '~') {
        probe->ops.destroy(probe);
        probe = nullptr;
    }
    // "~" stands for a lookup still running; with no probe and no answer the text is empty.
    return probe && !localaddress[0] ? "~" : localaddress;
}

void connectdefaultname(char* out, int32_t size) {
    char login[256];
    PLAT_username(login, sizeof login);
    std::snprintf(out, size_t(std::min(size, CONNECT_NAMEMAX + 1)), "%s", login);
}

void CONN_selectdevice(ConnectLink* link, int n) {
    int32_t serial = 0, modem = 0;
    const char* names = getdevicelists(&serial, &modem);
    char lines[CONNECT_TEXTSIZE];
    const int32_t count = makedevicelines(names, serial, modem, lines, sizeof lines);
    // An index out of range falls back to the first device. With no devices selected stays empty,
    // which connectrequest refuses with CONNSTATUS_NODEVICE.
    if (n < 0 || n >= count) n = 0;
    link->listchoice = n;
    link->selected[0] = 0;
    if (count > 0) listfield(lines, n, 2, link->selected, sizeof link->selected);
}

void CONN_init(ConnectLink* link) {
    *link = ConnectLink{};
    // Starting from the present state and reason makes CONN_follow react only to what changes from
    // here on.
    link->laststate = NET_statetag();
    link->lastreason = uint32_t(NET_event(NETEVENT_TERM));
    link->status = NET_isstate(1) ? CONNSTATUS_ONLINE : CONNSTATUS_OFFLINE;
    link->lastaction = -1;
    link->typeenabled = true;
}

// typeenabled goes off for an attempt and comes back on at once if the fields are refused or
// NET_connect fails, otherwise later in CONN_follow. lastaction is set only when the attempt
// started, since CONN_follow uses it to decide on hosting again.
void CONN_hostjoin(ConnectLink* link, int action) {
    ConnectCall call;
    const ConnectFields fields{link->type, link->entries[link->type], link->name, link->password, link->selected};
    const int error = connectrequest(fields, action, &call);
    if (error >= 0) {
        link->status = error;
        link->typeenabled = true;
        return;
    }
    link->typeenabled = false;
    if (NET_connect(call.host, call.kind, call.address, call.peer, call.name, call.gamename, call.password) < 0) {
        // An address or link the network cannot use: said as a failure, never as a start.
        link->status = CONNSTATUS_FAILED;
        link->typeenabled = true;
        return;
    }
    link->lastaction = action;
}

// Meant to be called repeatedly; answers whether the status changed. The end reason is handled
// after the state so that the more exact text wins: if the state turns to NETSTATE_TERM and the
// reason to "pass" in the same call, CONNSTATUS_PASSWORD replaces CONNSTATUS_TERMINATED.
bool CONN_follow(ConnectLink* link) {
    const int before = link->status;
    const uint32_t state = NET_statetag();
    if (state != link->laststate) {
        link->laststate = state;
        const int status = connectstatusforstate(state);
        if (status >= 0) link->status = status;
        if (state == NETSTATE_FAIL || state == NETSTATE_OFFLINE || state == NETSTATE_TERM) link->typeenabled = true;
    }
    const uint32_t reason = uint32_t(NET_event(NETEVENT_TERM));
    if (reason != link->lastreason) {
        // Changes to 0 or "none" are recorded too, so the same reason counts again after one of
        // them.
        link->lastreason = reason;
        if (reason != 0 && reason != NETTAG("none")) {
            const int status = connectstatusforend(reason);
            if (status >= 0) link->status = status;
            link->typeenabled = true;
            if (link->lastaction == CONNECT_HOST) {
                const int shown = link->status;
                // Hosting starts again from the link's current fields, which turns typeenabled
                // back off if it succeeds.
                CONN_hostjoin(link, CONNECT_HOST);
                // The refusal stays readable while the new attempt waits.
                if (link->status != CONNSTATUS_FAILED && status >= 0) link->status = shown;
            }
        }
    }
    return link->status != before;
}
