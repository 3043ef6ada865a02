// The network session: the one network game of the program. It opens the links for hosting or
// joining, chooses the first that comes up, builds the session (on the host through its relay hub),
// exchanges players and login texts, rewrites the controller records so that the peer's players
// become network-fed controllers, and then carries whole messages, chat, sync handshakes and
// agreement points.
#include "net/net.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/inputdevices.h"
#include "engine/random.h"
#include "league/rosterdb.h"
#include "league/rosterfile.h"
#include "match/matchinput.h"
#include "match/state.h"
#include "net/keyedmsg.h"
#include "net/lanbrowser.h"
#include "net/netpump.h"
#include "net/relayhub.h"
#include "net/session.h"
#include "net/sessionlayer.h"
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The ways of connecting fill the slots from 0 up and use at most two; when several are ready in
// the same step, the lowest index wins.
constexpr int32_t SLOTS = 4;
// One entry is left empty to tell a full ring from an empty one, so at most 15 whole messages wait
// here.
constexpr int32_t RINGENTRIES = 16;
constexpr int32_t MAXLOCALPLAYERS = 4;
constexpr int32_t MAXGAMEPLAYERS = 8;           // two machines of at most 4 each
constexpr uint32_t MAXMESSAGE = 64 * 1024;      // the largest message a peer may announce
constexpr int32_t SMALLMAX = 233;               // 'smal' payload with tag and trailer in one packet
constexpr int32_t CHUNK = 234;                  // 'bigd' payload likewise
constexpr int32_t SYNCTEXT = 236;
// Five seconds at 60 ticks a second, in which the UDP slot can still be chosen first.
constexpr uint32_t TCPTICKS = 300;              // the TCP fallback must stay up this long first
constexpr const char* VERSIONTEXT = "V0.22";
constexpr const char* GAMEID = "TOLVAR2000";

// A candidate link while hosting or joining. The slot owns its transport until `linkchosen` takes
// it out; a null transport marks an unused slot.
struct Slot {
    Transport* transport;
    uint32_t firstup;    // tick the link was first seen up, 0 = not yet
    uint32_t required;   // ticks it must stay up before it is chosen
};

// A message buffer from `malloc`, freed by whichever entry holds it. In the ring `received` equals
// `total`; while assembling it counts the bytes copied so far. A cleared entry has null data.
struct RingEntry {
    uint8_t* data;
    uint32_t total;
    uint32_t received;
};

// `NET_reset` clears what belongs to one connection. The build flags, the saved controllers and
// the link statistics outlive it.
struct NetGame {
    // Also the index into the tag table of `NET_statetag`, so the order of the states and of that
    // table must agree.
    int32_t state;
    int32_t reason;
    Slot slots[SLOTS];
    LanBrowser* browser;
    HubObj* hub;
    SessionObj* session;
    RingEntry ring[RINGENTRIES];
    // The big message each machine (0 the peer, 1 this one) is sending, until its last chunk: the
    // hub may put the other machine's messages between its chunks.
    RingEntry assembling[2];
    // The next entry to fill; `readindex` is the oldest whole message, and equal indices mean an
    // empty ring.
    int32_t writeindex;
    int32_t readindex;
    int32_t syncstate;   // 0 idle, 1 waiting, 2 withdrawn, 3 answer received, 4 refused
    uint32_t syncdeadline;
    char synctext[SYNCTEXT];
    int32_t pointstate;  // 1 idle, 2 waiting, n + 3 point n requested, 0 failed
    // The point being waited for, kept here because `pointstate` becomes 2 once the request has
    // been sent.
    int32_t pointnumber;
    // What this machine last reported, 0 or 1, while `busycount` is the number of busy machines, 0
    // to 2.
    uint8_t busylocal;
    int8_t busycount;
    uint32_t starttime;
    char name[64];
    char password[64];
    uint32_t buildflags;
    // The build flags of both logins ORed together by `authstep`.
    uint32_t combinedflags;
    bool host;
    bool sessionowned;      // false only for a session a test lent
    ControllerRec* saved;   // NET_statesaveload's copy
    // Borrowed for reading its counters: the hub or the session owns it and frees it.
    Transport* link;        // the chosen link while the session runs
    uint32_t linkstart;     // when it was chosen
    NetLinkStats linkstats; // its traffic, kept after the session closes
    int32_t savedcount;
};

NetGame g;
// Test builds' login overrides.
const char* versionoverride;
bool rosteroverride;
uint32_t rosterwordoverride;

// 60 ticks in 1000 ms is 3 in 50, so 1000 ms gives 1000 * 3 / 50 = 60. The product is taken in 64
// bits so that it cannot overflow.
uint32_t ticksnow() {
    // The 60 Hz tick count on the platform clock, the one the frame step advances by.
    return static_cast<uint32_t>(static_cast<uint64_t>(PLAT_millis()) * 3 / 50);
}

// Indexed by `g.reason` in `NET_event`, so the order must follow the end reasons 0 to 6.
const uint32_t reasontags[] = {NETTAG("none"), NETTAG("vers"), NETTAG("pass"), NETTAG("rost"),
                               NETTAG("sync"), NETTAG("user"), NETTAG("disc")};

void freering() {
    for (RingEntry& e : g.ring) {
        std::free(e.data);
        e = RingEntry{};
    }
    for (RingEntry& e : g.assembling) {
        std::free(e.data);
        e = RingEntry{};
    }
    g.writeindex = 0;
    g.readindex = 0;
}

// Destroys the links still in their slots. A link that is to survive must have its slot cleared
// first, as `linkchosen` does.
void destroyslots() {
    for (Slot& s : g.slots) {
        if (s.transport) s.transport->ops.destroy(s.transport);
        s = Slot{};
    }
}

// The advertisement is withdrawn while the browser still exists. Without a browser, as on a
// joining machine, nothing happens.
void releasebrowser() {
    if (!g.browser) return;
    unadvertisegame(g.browser, GAMEID, nullptr);
    stopbrowser(g.browser);
    g.browser = nullptr;
}

Transport* maketransport(Transport* (*create)(int32_t, int32_t, int32_t)) { return create(250, 128, 128); }

// The text after a prefix, or null when the address does not begin with it.
const char* after(const char* address, const char* prefix) {
    // The result points into the address itself. An address equal to the prefix gives an empty
    // text, not null.
    const size_t n = std::strlen(prefix);
    return std::strncmp(address, prefix, n) == 0 ? address + n : nullptr;
}

// Fields 0 to 4 are name, password, roster word, version and build flags, with tabs between them;
// `authstep` reads them by these numbers. The login travels as a sync text, so the answer brings
// the lines of both machines together.
void sendlogin() {
    const uint32_t roster = rosteroverride ? rosterwordoverride : ROST_headerword(ROST_header(), 1);
    char login[SESS_MAXPAYLOAD];
    std::snprintf(login, sizeof login, "%s\t%s\t%d\t%s\t%d", g.name, g.password, static_cast<int32_t>(roster),
                  versionoverride ? versionoverride : VERSIONTEXT, static_cast<int32_t>(g.buildflags));
    SESS_sendtext(g.session, NETTAG("sync"), login);
}

// The link is chosen: the session (on the host through the hub), then players, name and login.
void linkchosen(int32_t chosen) {
    Transport* link = g.slots[chosen].transport;
    // The slot is emptied before `destroyslots` runs, which would otherwise destroy the chosen
    // link with the losing ones.
    g.slots[chosen] = Slot{};
    g.link = link;
    g.linkstart = PLAT_millis();
    g.linkstats = NetLinkStats{};
    destroyslots();
    releasebrowser();
    // A joining machine runs its session straight on the link. The host puts the relay hub in
    // between and reaches it over a loopback pair, so its own session is a client of the hub like
    // the peer's.
    if (!g.host) {
        g.session = SESS_create(link, true);
    } else {
        Transport* first = maketransport(LOOP_create);
        Transport* second = maketransport(LOOP_create);
        char number[64] = {};
        if (first && second) {
            // The loopback end must listen before its address is asked for, since the second end
            // connects to the text returned here.
            first->ops.listen(first, "");
            first->ops.addresstext(first, "localhost", number, sizeof number, 0);
            second->ops.connect(second, number);
            Transport* links[] = {first, link, nullptr};
            g.hub = HUB_create(links);
        }
        // Without a hub nobody has taken these transports over, so they are destroyed here, and
        // `second` just below. If the hub exists and only the session fails, the hub keeps its two
        // links until `NET_reset`.
        if (!g.hub) {
            if (first) first->ops.destroy(first);
            link->ops.destroy(link);
        }
        g.session = g.hub ? SESS_create(second, true) : nullptr;
        if (!g.session && second) second->ops.destroy(second);
    }
    if (!g.session) {
        g.state = NET_ENDED;
        g.reason = NETEND_DISCONNECT;
        return;
    }
    // The load puts back and frees a copy left from an earlier game, because a save does nothing
    // while a copy exists. The save then keeps this machine's own records before `takeplayers`
    // rewrites them.
    NET_statesaveload(NETTAG("load"));
    NET_statesaveload(NETTAG("save"));
    // Four players from each machine keep the merged table within the eight that `takeplayers`
    // accepts.
    if (controllercount > MAXLOCALPLAYERS) controllercount = MAXLOCALPLAYERS;
    const int32_t n = controllercount < 0 ? 0 : controllercount;
    uint8_t kinds[MAXCONTROLLERS] = {};
    JOY_ctrlkinds(kinds, n);
    SessionPlayer table[SESS_MAXPLAYERS];
    for (int32_t k = 0; k < n; k++) {
        SessionPlayer& p = table[k];
        std::strcpy(p.name, "Default");
        p.devtype = controllers[k].type;
        p.devsubtype = controllers[k].subtype;
        p.flags = controllers[k].flags;
        p.afterword = controllers[k].mapset;
        p.kind = kinds[k];
        // Counted from 1, so that 0 can mean no local record; `takeplayers` uses it to find this
        // machine's own entries in the merged table.
        p.localref = static_cast<uint32_t>(k + 1);
    }
    // The players go before the login, because `takeplayers` reads the merged table as soon as the
    // login answer has been checked.
    SESS_sendplayers(g.session, n, table);
    SESS_sendtext(g.session, NETTAG("name"), g.name);
    sendlogin();
    g.state = NET_AUTH;
}

// Waits until a link has been up long enough. With `required` 0 it is chosen in the step that
// first sees it up; with 300 and a first sighting at tick 1000, at tick 1300.
void choosestep() {
    const uint32_t now = ticksnow();
    for (int32_t i = 0; i < SLOTS; i++) {
        Slot& s = g.slots[i];
        if (!s.transport || s.transport->ops.linkstate(s.transport) != TRANSPORT_UP) continue;
        // Zero means not seen yet, so a sighting at tick 0 is stored as 1.
        if (s.firstup == 0) s.firstup = now ? now : 1;
        if (now - s.firstup >= s.required) {
            // The other slots are destroyed by this call, so the loop must not go on.
            linkchosen(i);
            return;
        }
    }
}

// Splits a text into lines (at "\n") of fields (at every control character).
std::vector<std::vector<std::string>> splitlines(const char* text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields;
    std::string field;
    // True once the current line has any content, so a text ending in a newline does not get an
    // extra empty line. "a\tb\nc" gives {a, b} and {c}; an empty text gives no lines.
    bool any = false;
    for (const char* p = text; *p; p++) {
        // Unsigned, so that bytes from 128 up count as letters and not as negative values below
        // 32.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            fields.push_back(field);
            lines.push_back(fields);
            fields.clear();
            field.clear();
            any = false;
        } else if (c < 32) {
            fields.push_back(field);
            field.clear();
            any = true;
        } else {
            field += static_cast<char>(c);
            any = true;
        }
    }
    // The last line needs no newline to be counted.
    if (any) {
        fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

// The session and the hub stay allocated until `NET_reset`, so the caller can still ask for the
// reason; `NET_pump` does nothing more in this state.
void fail(int32_t reason) {
    g.state = NET_FAILED;
    g.reason = reason;
}

// The controller records from the merged player table: local entries get their own record back,
// the peer's become cleared records fed by the network.
void takeplayers() {
    const int32_t count = controllercount < 0 ? 0 : (controllercount > MAXCONTROLLERS ? MAXCONTROLLERS : controllercount);
    // The records are overwritten in place, so the local ones are read from this copy. If two peer
    // players come first, record 0 is already replaced when entry 2 asks for local record 1.
    ControllerRec aside[MAXCONTROLLERS];
    std::memcpy(aside, controllers, sizeof aside);
    SessionPlayer table[SESS_MAXPLAYERS];
    const int32_t used = SESS_getplayers(g.session, SESS_MAXPLAYERS, table);
    // Checked before any record changes, so a refused table leaves the controllers as they were.
    if (used > MAXGAMEPLAYERS) {
        fail(NETEND_SYNC);
        return;
    }
    uint8_t kinds[MAXCONTROLLERS] = {};
    int32_t n = 0;
    for (int32_t k = 0; k < used; k++) {
        const SessionPlayer& p = table[k];
        // The kind may come from the other machine, so a value outside 0 to 4 becomes 0.
        kinds[k] = p.kind >= 0 && p.kind <= 4 ? static_cast<uint8_t>(p.kind) : 0;
        // The upper bound keeps the index inside the copied records; an entry with 0 or a larger
        // number is treated as the peer's.
        if (p.localref != 0 && p.localref <= static_cast<uint32_t>(count)) {
            controllers[k] = aside[p.localref - 1];
        } else {
            ControllerRec rec{};
            rec.type = p.devtype;
            rec.subtype = p.devsubtype;
            rec.mapset = p.afterword;
            rec.flags = p.flags | CTRLF_REMOTE;
            controllers[k] = rec;
        }
        n++;
    }
    controllercount = n;
    JOY_setctrlorder(kinds, n);
    g.state = NET_PLAYING;
}

// Called on each pump until the login answer arrives. Any other control text at this stage ends
// the attempt as a sync failure.
void authstep() {
    char text[256];
    const int32_t tag = SESS_recvcontrol(g.session, text, sizeof text);
    if (tag == 0) return;
    if (tag != static_cast<int32_t>(NETTAG("sync"))) {
        fail(NETEND_SYNC);
        return;
    }
    // One digit and one separator, then a line per machine.
    const size_t length = std::strlen(text);
    // A text too short for the prefix gives no lines and so fails as a version mismatch.
    const auto lines = splitlines(length >= 2 ? text + 2 : "");
    g.combinedflags = 0;
    if (lines.empty()) {
        fail(NETEND_VERSION);
        return;
    }
    for (const auto& line : lines) {
        if (line.size() < 5 || lines[0].size() < 5) {
            fail(NETEND_VERSION);   // a line with missing fields counts as another version
            return;
        }
        // Flags 1 and 1 stay 1, while 1 and 2 give 3; `NET_isstate` compares this result.
        g.combinedflags |= static_cast<uint32_t>(std::strtoul(line[4].c_str(), nullptr, 10));
        // Every line is compared with the first. The order of the tests decides which reason is
        // reported when several fields differ: version, then roster, then password.
        if (line[3] != lines[0][3]) return fail(NETEND_VERSION);
        if (line[2] != lines[0][2]) return fail(NETEND_ROSTER);
        if (line[1] != lines[0][1]) return fail(NETEND_PASSWORD);
    }
    takeplayers();
}

void dropentry(RingEntry& e) {
    std::free(e.data);
    e = RingEntry{};
}

// With the write index at 15 and the read index at 0, (15 + 1) % 16 is 0, so the ring is full with
// 15 messages. The warning is printed here, so a caller must drop its message on true.
bool ringfull() {
    if ((g.writeindex + 1) % RINGENTRIES != g.readindex) return false;
    std::fprintf(stderr, "net: received-message ring full, a message is dropped\n");
    return true;
}

// A whole message into the ring (its bytes owned by the ring from here), or dropped when it is full.
void completeentry(RingEntry& whole) {
    if (ringfull()) {
        dropentry(whole);
        return;
    }
    // The bytes change owner: the source entry is cleared right after the copy so that they are
    // not freed twice.
    g.ring[g.writeindex] = whole;
    whole = RingEntry{};
    g.writeindex = (g.writeindex + 1) % RINGENTRIES;
}

// Handles one data packet from the session. `own` marks data this machine sent itself; it goes
// into the same ring as the peer's but has its own assembling entry.
void takedata(uint32_t tag, const uint8_t* data, int32_t length, bool own) {
    RingEntry& big = g.assembling[own ? 1 : 0];
    switch (tag) {
    case NETTAG("busy"):
        // This machine's own change was already counted in `NET_setbusy`; counting it again here
        // would make it two.
        if (own || length < 1) return;
        if (data[0] != 0) {
            if (g.busycount < 2) g.busycount++;
        } else if (g.busycount > 0) {
            g.busycount--;
        }
        return;
    case NETTAG("smal"): {
        // The ring is tested before allocating, so a message that has no room costs no memory.
        if (length < 1 || ringfull()) return;
        RingEntry e{static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length))), 0, 0};
        if (!e.data) return;
        std::memcpy(e.data, data, static_cast<size_t>(length));
        e.total = e.received = static_cast<uint32_t>(length);
        completeentry(e);
        return;
    }
    case NETTAG("bigh"): {
        dropentry(big);   // a big message of the same machine left unfinished is given up
        if (length < 4) return;
        // The lowest byte comes first, as `NET_send` writes it: 44, 1, 0, 0 is 44 + 256 = 300. The
        // top byte is widened before the shift so that it cannot reach the sign bit of an int.
        const uint32_t total = static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) | static_cast<uint32_t>(data[3]) << 24;
        // A refused size leaves no buffer, so the chunks that follow are ignored.
        if (total == 0 || total > MAXMESSAGE) return;
        big.data = static_cast<uint8_t*>(std::malloc(total));
        if (!big.data) return;
        big.total = total;
        big.received = 0;
        return;
    }
    case NETTAG("bigd"): {
        if (!big.data) return;   // no 'bigh' announced it
        // Compared with the room left, which cannot go below zero. With 300 announced and 234
        // received, at most 66 more bytes fit.
        if (length < 0 || static_cast<uint32_t>(length) > big.total - big.received) {
            dropentry(big);   // it would pass the announced total
            return;
        }
        std::memcpy(big.data + big.received, data, static_cast<size_t>(length));
        big.received += static_cast<uint32_t>(length);
        // This also clears the assembling entry, so further chunks need a new 'bigh'.
        if (big.received == big.total) completeentry(big);
        return;
    }
    default:
        // Every other tag is a keyed message's key.
        KEYED_incoming(tag, data, length, own ? 1 : 0);
        return;
    }
}

// Empties both queues of the session in one pass, data first, then the control texts.
void linkedstep() {
    uint8_t data[256];
    for (;;) {
        uint32_t tag = 0;
        int32_t length = 0;
        const int32_t got = SESS_recvdata(g.session, &tag, &length, data, sizeof data);
        if (got != 1) break;
        // The top bit marks data this machine sent. It is masked off so that the rest matches the
        // tags in `takedata`.
        const bool own = (tag & 0x80000000u) != 0;
        takedata(tag & 0x7FFFFFFFu, data, length, own);
    }
    for (;;) {
        char text[256];
        const int32_t tag = SESS_recvcontrol(g.session, text, sizeof text);
        if (tag == 0 || tag == -1) break;
        switch (static_cast<uint32_t>(tag)) {
        case NETTAG("brok"):
            g.state = NET_ENDED;
            g.reason = NETEND_DISCONNECT;
            return;
        case NETTAG("sync"):
            // Only noted here; `NET_syncwait` hands the answer out and sets the state back to
            // idle.
            g.syncstate = 3;
        {
            // The control buffer is longer than `synctext`, so the answer is cut to 235 bytes and
            // its terminator.
            const size_t n = strnlen(text, sizeof g.synctext - 1);
            std::memcpy(g.synctext, text, n);
            g.synctext[n] = 0;
        }
            break;
        case NETTAG("usyn"):
            g.synctext[0] = 0;
            g.syncstate = 4;
            break;
        case NETTAG("chat"):
            // The line arrives as name, tab, text, although `NET_chathandler` sends only the text.
            // A line without a tab is skipped.
            if (char* tab = std::strchr(text, '\t')) {
                *tab = 0;
                addchatline(text, tab + 1);
            }
            break;
        default: break;
        }
    }
}

// True from the moment a link is chosen, and still true after a failure or an end, until
// `NET_reset` drops the session.
bool sessionup() { return g.session != nullptr; }

}  // namespace

SessionObj* NET_currentsession() { return g.session; }
HubObj* NET_currenthub() { return g.hub; }

// Takes effect at the next login; a null version brings back the built-in text.
void NET_testlogin(const char* version, bool userroster, uint32_t rosterword) {
    versionoverride = version;
    rosteroverride = userroster;
    rosterwordoverride = rosterword;
}

void NET_testsession(SessionObj* session, int32_t state, bool owns) {
    NET_reset();
    g.session = session;
    // Set after the reset, which puts it back to true. With false, the next reset forgets the
    // session and leaves destroying it to the lender.
    g.sessionowned = owns;
    g.state = state;
    g.starttime = PLAT_millis();
}

void NET_init() {
    // Frees links, session and ring before the assignment below overwrites their pointers.
    NET_reset();
    g = NetGame{};
    g.sessionowned = true;
    g.buildflags = 1;
    g.pointstate = 1;
    setchathook(NET_chathandler);
    NET_reset();
}

// The saved controller records are freed, not put back; whoever wants them restored must ask
// `NET_statesaveload` to load first.
void NET_shutdown() {
    NET_reset();
    KEYED_freehandlers();
    std::free(g.saved);
    g.saved = nullptr;
}

// The chosen link's counters, read before the hub or session that owns it frees it.
static void notelink() {
    // Without a link the last numbers stay, so `NET_linkstats` still answers for a game that has
    // closed.
    if (!g.link) return;
    g.linkstats.chosen = true;
    g.linkstats.bytessent = g.link->wirebytessent.load();
    g.linkstats.bytesreceived = g.link->wirebytesreceived.load();
    g.linkstats.packetssent = g.link->wirepacketssent.load();
    g.linkstats.packetsreceived = g.link->wirepacketsreceived.load();
    g.linkstats.ms = PLAT_millis() - g.linkstart;
}

NetLinkStats NET_linkstats() {
    notelink();
    return g.linkstats;
}

// Returns to the offline state from any other. Each pointer is cleared once freed, so it may be
// called repeatedly. The controller records are not restored here.
void NET_reset() {
    // Must come first: the counters disappear with the hub or session that owns the link.
    notelink();
    g.link = nullptr;
    KEYED_reset();
    freering();
    destroyslots();
    if (g.session && g.sessionowned) SESS_destroy(g.session);
    g.session = nullptr;
    g.sessionowned = true;
    if (g.hub) HUB_destroy(g.hub);
    g.hub = nullptr;
    releasebrowser();
    g.state = NET_OFFLINE;
    g.reason = NETEND_NONE;
    g.syncstate = 0;
    g.pointstate = 1;
    g.starttime = 0;
    g.busylocal = 0;
    g.busycount = 0;
    g.host = false;
}

void NET_close() { NET_reset(); }

// Answers 1 when links have been started, not when they are up; `NET_pump` carries the attempt on
// from there. Answers -1, with everything reset, when the kind or address does not fit or a
// transport could not be made.
int32_t NET_connect(int32_t host, uint32_t kind, const char* address, const char* peer, const char* name,
                    const char* gamename, const char* password) {
    NET_reset();
    // The reset keeps the numbers of the last game, so a new attempt clears them itself.
    g.linkstats = NetLinkStats{};
    g.reason = NETEND_NONE;
    std::snprintf(g.name, sizeof g.name, "%s", name ? name : "");
    std::snprintf(g.password, sizeof g.password, "%s", password ? password : "");
    g.starttime = PLAT_millis();
    if (!address) address = "";
    if (!peer) peer = "";
    g.host = host != 0;
    const char* text;
    if (host) {
        switch (kind) {
        case NETKIND_SERIAL:
            // `text` is what follows the prefix. With neither prefix the slot stays empty and the
            // attempt fails below.
            if ((text = after(address, "SER:"))) g.slots[0].transport = maketransport(SERIAL_create);
            else if ((text = after(address, "TAP:"))) g.slots[0].transport = maketransport(MODEM_create);
            if (!g.slots[0].transport) break;
            g.slots[0].transport->ops.listen(g.slots[0].transport, text);
            g.state = NET_HOSTING;
            return 1;
        case NETKIND_LAN:
            // The host listens on both LAN protocols at once and plays over whichever comes up
            // first.
            g.slots[0].transport = maketransport(IPX_create);
            g.slots[1].transport = maketransport(UDP_create);
            if (!g.slots[0].transport || !g.slots[1].transport) break;
            g.slots[0].transport->ops.listen(g.slots[0].transport, ":1791");
            g.slots[1].transport->ops.listen(g.slots[1].transport, ":1791");
            g.state = NET_HOSTING;
            g.browser = startbrowser();
            // A missing browser does not stop the hosting; the game is just not advertised.
            if (g.browser)
                advertisegame(g.browser, GAMEID, gamename ? gamename : "", "", "UDP:~1:1791\tIPX:~2:1791", 0);
            return 1;
        case NETKIND_INTERNET: {
            g.slots[0].transport = maketransport(UDP_create);
            g.slots[1].transport = maketransport(TCP_create);
            if (!g.slots[0].transport || !g.slots[1].transport) break;
            char out[256];
            g.slots[0].transport->ops.addresstext(g.slots[0].transport, "internet", out, sizeof out, 0);
            PLAT_sleep(100);
            // UDP in slot 0 has no such wait and is chosen as soon as it is up. TCP is used only
            // when UDP has not come up by the end of the wait.
            g.slots[1].required = TCPTICKS;
            g.slots[0].transport->ops.listen(g.slots[0].transport, ":1791");
            g.slots[1].transport->ops.listen(g.slots[1].transport, ":1791");
            g.state = NET_HOSTING;
            return 1;
        }
        default: break;
        }
        // Reached by each failed case; the reset also destroys a first transport whose partner
        // could not be made.
        NET_reset();
        return -1;
    }
    switch (kind) {
    case NETKIND_SERIAL:
        if ((text = after(address, "SER:"))) {
            g.slots[0].transport = maketransport(SERIAL_create);
            if (g.slots[0].transport) g.slots[0].transport->ops.connect(g.slots[0].transport, text);
        } else if ((text = after(address, "TAP:")) && peer[0]) {
            g.slots[0].transport = maketransport(MODEM_create);
            char dial[256];
            std::snprintf(dial, sizeof dial, "%s:%s", text, peer);
            if (g.slots[0].transport) g.slots[0].transport->ops.connect(g.slots[0].transport, dial);
        }
        break;
    case NETKIND_LAN:
        if ((text = after(address, "IPX:"))) g.slots[0].transport = maketransport(IPX_create);
        else if ((text = after(address, "UDP:"))) g.slots[0].transport = maketransport(UDP_create);
        if (g.slots[0].transport) g.slots[0].transport->ops.connect(g.slots[0].transport, text);
        break;
    case NETKIND_INTERNET: {
        if (!peer[0]) break;
        g.slots[0].transport = maketransport(UDP_create);
        g.slots[1].transport = maketransport(TCP_create);
        // Emptying both slots makes the test after the switch report the failure.
        if (!g.slots[0].transport || !g.slots[1].transport) {
            destroyslots();
            break;
        }
        char out[256];
        g.slots[0].transport->ops.addresstext(g.slots[0].transport, "internet", out, sizeof out, 0);
        PLAT_sleep(100);
        g.slots[1].required = TCPTICKS;
        char target[256];
        std::snprintf(target, sizeof target, "%s:1791", peer);
        g.slots[0].transport->ops.connect(g.slots[0].transport, target);
        g.slots[1].transport->ops.connect(g.slots[1].transport, target);
        break;
    }
    default: break;
    }
    // Each way of joining fills slot 0, so this one test covers them all.
    if (!g.slots[0].transport) {
        NET_reset();
        return -1;
    }
    g.state = NET_JOINING;
    return 1;
}

// Ends the game on this side and tells the peer. The session is kept until `NET_reset`, so the
// message can still go out and the reason can be read.
void NET_disconnect() {
    if (g.state == NET_OFFLINE) return;
    g.state = NET_ENDED;
    g.reason = NETEND_USER;
    if (g.session) SESS_sendtext(g.session, NETTAG("brok"), "");
}

void NET_pump() {
    switch (g.state) {
    case NET_HOSTING:
    case NET_JOINING:
        choosestep();
        // A link chosen in this very step goes straight on to the login check.
        if (g.state == NET_AUTH) authstep();
        break;
    case NET_AUTH: authstep(); break;
    case NET_PLAYING: linkedstep(); break;
    default: break;
    }
}

int32_t NET_service() {
    if (g.state != NET_OFFLINE) NET_pump();
    // The hub is pumped in any state as long as it exists, so the host goes on relaying after its
    // own game has ended.
    if (g.hub) HUB_pump(g.hub);
    return 0;
}

uint32_t NET_statetag() {
    static const uint32_t tags[] = {NETSTATE_OFFLINE, NETSTATE_HOST, NETSTATE_JOIN, NETSTATE_AUTH,
                                    NETSTATE_PLAY,    NETSTATE_FAIL, NETSTATE_TERM};
    return g.state >= 0 && g.state <= NET_ENDED ? tags[g.state] : NETSTATE_OFFLINE;
}

// Answers 0 without a session. Asked for the end while no reason is set, it gives the 'none' tag,
// which is not 0.
int32_t NET_event(uint32_t tag) {
    if (!g.session) return 0;
    if (tag == NETEVENT_LATE) return SESS_stat(g.session, NETTAG("late"));
    if (tag == NETEVENT_TERM) return static_cast<int32_t>(reasontags[g.reason >= 0 && g.reason <= 6 ? g.reason : 0]);
    return 0;
}

// Only the host has a hub, which tells codes 2 and 3 apart. Codes 4 to 6 depend on the logins
// `authstep` has read: with own flags 1 and a peer's 2 the combined value is 3, so code 6 holds.
int NET_isstate(int code) {
    switch (code) {
    case 0: return !sessionup();
    case 1: return sessionup();
    case 2: return sessionup() && !g.hub;
    case 3: return sessionup() && g.hub;
    case 4: return sessionup() && g.combinedflags == 1;
    case 5: return sessionup() && g.combinedflags == 2;
    case 6: return sessionup() && g.combinedflags != g.buildflags;
    default: return 0;
    }
}

uint32_t NET_elapsed() { return g.starttime ? PLAT_elapsed(PLAT_millis(), g.starttime) : 0; }

// Lets a waiting loop be broken off. `endnetgame` is called only when quitting has been asked for.
int32_t NET_escape() {
    if (keyboarddevice >= 0) {
        InputState keys{};
        INPUT_devicestate(keyboarddevice, &keys);
        if (INPUT_keydown(keys, 0x01)) return 1;   // the Escape key's code
    }
    const uint32_t app = AppState.load();
    if (app == APPSTATE_EXITING) return 1;
    return app == APPSTATE_QUITASKED && endnetgame() ? 1 : 0;
}

bool NET_sendkeyed(uint32_t key, const uint8_t* payload, int32_t length) {
    if (g.state != NET_PLAYING || !g.session) return false;
    SESS_senddata(g.session, key, length, payload);
    return true;
}

// Answers 0 when handed to the session, -1 when refused. Up to 233 bytes go in one packet; 500
// bytes go as a 'bigh' and chunks of 234, 234 and 32.
int32_t NET_send(const void* data, uint32_t size) {
    if (size == 0 || size > MAXMESSAGE || !data || !g.session) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size <= static_cast<uint32_t>(SMALLMAX)) {
        SESS_senddata(g.session, NETTAG("smal"), static_cast<int32_t>(size), bytes);
        return 0;
    }
    const uint8_t header[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
    SESS_senddata(g.session, NETTAG("bigh"), 4, header);
    for (uint32_t at = 0; at < size; at += CHUNK) {
        const uint32_t n = size - at < static_cast<uint32_t>(CHUNK) ? size - at : CHUNK;
        SESS_senddata(g.session, NETTAG("bigd"), static_cast<int32_t>(n), bytes + at);
    }
    return 0;
}

// Answers the length of the message taken, 0 when there is none, -1 when the buffer is too small
// and -2 outside play. Null data only asks for the length. In those last cases the message stays
// in the ring.
int32_t NET_receive(void* data, uint32_t size) {
    if (g.state != NET_PLAYING) return -2;
    if (g.readindex == g.writeindex) {
        NET_service();
        // The state is tested again because servicing may have ended the game.
        if (g.state != NET_PLAYING || g.readindex == g.writeindex) return 0;
    }
    RingEntry& e = g.ring[g.readindex];
    if (!data) return static_cast<int32_t>(e.total);
    if (size < e.total) return -1;
    std::memcpy(data, e.data, e.total);
    const auto length = static_cast<int32_t>(e.total);
    std::free(e.data);
    e = RingEntry{};
    g.readindex = (g.readindex + 1) % RINGENTRIES;
    return length;
}

// Answers a percentage: 234 of 500 bytes gives 46, a whole message 100, and nothing under way -1.
int32_t NET_receiveprogress(uint32_t* total, uint32_t* received) {
    // The oldest whole message, else the one arriving (the peer's before this machine's own).
    const RingEntry& e = g.readindex != g.writeindex ? g.ring[g.readindex]
                         : g.assembling[0].data ? g.assembling[0] : g.assembling[1];
    if (!e.data || e.total == 0) {
        if (total) *total = 0;
        if (received) *received = 0;
        return -1;
    }
    if (total) *total = e.total;
    if (received) *received = e.received;
    return static_cast<int32_t>(static_cast<uint64_t>(e.received) * 100 / e.total);
}

// A negative value only asks. The peer is told only of a change, and the answer stays 1 while
// either machine is busy: from 2, one machine finishing leaves 1.
int32_t NET_setbusy(int32_t busy) {
    if (g.state == NET_PLAYING && busy >= 0 && static_cast<uint8_t>(busy != 0) != g.busylocal) {
        if (busy != 0) {
            if (g.busycount < 2) g.busycount++;
        } else if (g.busycount > 0) {
            g.busycount--;
        }
        g.busylocal = busy != 0;
        const uint8_t byte = g.busylocal;
        SESS_senddata(g.session, NETTAG("busy"), 1, &byte);
    }
    return g.busycount > 0;
}

// With a session the line is not added here; `linkedstep` adds chat lines as the session delivers
// them.
void NET_chathandler(const char* text) {
    if (!g.session) {
        addchatline("Player", text);
        return;
    }
    SESS_sendtext(g.session, NETTAG("chat"), text ? text : "");
}

// Only one handshake can wait at a time. A time of 0 or less means 1,000,000 ms, nearly 17
// minutes.
int32_t NET_syncbegin(int32_t ms, const char* text) {
    if (g.syncstate == 1) return -1;
    g.syncstate = 1;
    g.syncdeadline = PLAT_millis() + static_cast<uint32_t>(ms <= 0 ? 1000000 : ms);
    if (g.session) SESS_sendtext(g.session, NETTAG("sync"), text ? text : "");
    return 0;
}

// Works only while waiting. The state stays withdrawn until the session delivers a 'sync' or
// 'usyn', which may still turn it into answered or refused.
int32_t NET_syncrelease() {
    if (g.syncstate != 1) return -1;
    g.syncstate = 2;
    if (g.session) SESS_sendtext(g.session, NETTAG("usyn"), "");
    return 0;
}

// Polls without blocking. Answers 1 with the text, 0 for not yet, -1 refused, -2 past the deadline
// and -3 when the game is not playing. After -2 the handshake is still waiting, so a later call
// can yet succeed.
int32_t NET_syncwait(char* buf, int32_t size) {
    NET_service();
    if (g.syncstate == 1 && g.state == NET_PLAYING) {
        PLAT_sleep(0);
        NET_service();
    }
    if (g.state != NET_PLAYING) return -3;
    switch (g.syncstate) {
    case 3:
        if (buf && size > 0) std::snprintf(buf, static_cast<size_t>(size), "%s", g.synctext);
        g.syncstate = 0;
        return 1;
    case 4:
        if (buf && size > 0) buf[0] = 0;
        g.syncstate = 0;
        return -1;
    case 1: return PLAT_timereached(PLAT_millis(), g.syncdeadline) ? -2 : 0;
    default: return 0;
    }
}

// Only files the request; `NET_syncpointstep` sends it. The 3 added keeps the number clear of
// states 0 to 2, so point 0 is stored as 3 and the number must not be negative.
int32_t NET_syncpoint(const char*, int32_t value) {
    if (!g.session || g.pointstate != 1) return 0;
    g.pointstate = value + 3;
    return 1;
}

// Called repeatedly until the point is settled. Answers 1 when there is nothing to wait for, 0
// while waiting or after a failure, and the number plus 3 once agreed, so point 2 gives 5.
int32_t NET_syncpointstep() {
    if (!g.session || g.pointstate == 1) return 1;
    if (g.pointstate == 0) return 0;
    if (g.pointstate >= 3) {
        g.pointnumber = g.pointstate - 3;
        char text[64];
        // The random word and the frame count go into the text so that machines whose games have
        // drifted apart send different lines.
        const uint32_t word = RandStreams ? RandStreams[0] : 0;   // read, never drawn
        std::snprintf(text, sizeof text, "%d,%u,%d", g.pointnumber, word, static_cast<int32_t>(framecounter));
        NET_syncbegin(0, text);
        g.pointstate = 2;
    }
    char answer[SYNCTEXT];
    const int32_t got = NET_syncwait(answer, sizeof answer);
    // On -3 the game had already ended, and its reason is kept; `NET_disconnect` would replace it
    // with the user's.
    if (got < 0) {
        // The point cannot complete (the peer never came to it, or it was withdrawn): the link ends
        // here, so that the match goes on alone and reports the ended game instead of holding still
        // for ever with the link up.
        if (g.state == NET_PLAYING) NET_disconnect();
        g.pointstate = 0;
        return 0;
    }
    if (got == 0) return 0;
    const auto lines = splitlines(std::strlen(answer) >= 2 ? answer + 2 : "");
    // Both machines must have sent the same number, random word and frame count.
    if (lines.size() == 2 && lines[0] == lines[1]) {
        g.pointstate = 1;
        return g.pointnumber + 3;
    }
    NET_disconnect();
    g.pointstate = 0;
    return 0;
}

// The first save counts: later ones return the same copy until a load has put it back and freed
// it. A load answers null whether or not there was a copy.
void* NET_statesaveload(uint32_t tag) {
    if (tag == NETTAG("save")) {
        if (!g.saved) {
            const int32_t count = controllercount < 0 ? 0 : (controllercount > MAXCONTROLLERS ? MAXCONTROLLERS : controllercount);
            g.saved = static_cast<ControllerRec*>(std::malloc(sizeof(ControllerRec) * MAXCONTROLLERS));
            if (!g.saved) return nullptr;
            std::memcpy(g.saved, controllers, sizeof(ControllerRec) * static_cast<size_t>(count));
            g.savedcount = count;
        }
        return g.saved;
    }
    if (tag == NETTAG("load")) {
        if (!g.saved) return nullptr;
        std::memcpy(controllers, g.saved, sizeof(ControllerRec) * static_cast<size_t>(g.savedcount));
        controllercount = g.savedcount;
        std::free(g.saved);
        g.saved = nullptr;
        // Both lists are emptied, since they were made for the merged controllers and not for the
        // restored ones.
        ctrlactive[0] = CTRLLIST_END;
        ctrlsetaside[0] = CTRLLIST_END;
    }
    return nullptr;
}
