/*
 * Announces this program's games on the local network and keeps a list of the games it hears, both
 * through one shared LanBrowser and its thread. Callers change the lists and flags under the
 * browser's lock, and pass, run by the thread, does the sending, receiving, expiring and the
 * freeing of withdrawn adverts. Datagrams go through hear into the heard list, which querygames
 * turns into lines of text. The use count belongs to globallock, the lists, sockets and flags to
 * the browser's own lock, which the thread lets go while it waits. A family must be open before
 * adverts leave or arrive on it.
 */
#include "net/lanbrowser.h"

#include "platform/clock.h"
#include "platform/sockets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

constexpr uint32_t PASS_PERIOD = 500;
// The fields lie end to end: signature in bytes 0 to 2, lifetime in 3, game id from 4, name from
// 36, extra from 68, addresses from 100 to 227, together the 228 bytes of LAN_ADVERTSIZE. Moving
// one changes what other machines read.
constexpr int OFFSET_LIFETIME = 3, OFFSET_GAMEID = 4, OFFSET_NAME = 36, OFFSET_EXTRA = 68, OFFSET_ADDRESSES = 100;
constexpr int FIELD = 32, ADDRESSFIELD = 128;
constexpr uint8_t SIGNATURE[3] = {0x00, 0x78, 0x31};

// Node of both lists. A heard advert gathers iptext and ipxtext separately, as the same game
// arrives over one family or the other, so one of them may stay empty.
struct Advert {
    Advert* next = nullptr;
    uint32_t time = 0;          // own: next send time; heard: expiry
    bool withdraw = false;      // own: send once more with an empty list, then free
    uint8_t bytes[LAN_ADVERTSIZE] = {};
    char iptext[16] = {};
    char ipxtext[24] = {};
    bool own = false;           // heard: one of this machine's own adverts
};

// Guarded by the browser's lock. sock is -1 whenever uses is 0, and the sending and receiving code
// goes by sock alone.
struct Family {
    int uses = 0;
    int sock = -1;
    uint16_t port = 0;
};

}  // namespace

struct LanBrowser {
    std::recursive_mutex lock;
    Advert* own = nullptr;
    Advert* heard = nullptr;
    Family family[2];
    std::thread thread;
    PlatWake* wake = nullptr;
    bool quit = false;
    // Set by openfamily and cleared by pass, so the query leaves from the thread and not from the
    // caller that opened the family.
    bool querydue[2] = {false, false};
    int uses = 0;
};

namespace {

std::mutex globallock;
LanBrowser* global = nullptr;

// A text field of the advert: up to its end, cut there when it holds no NUL.
std::string field(const uint8_t* bytes, int offset, int width) {
    const char* p = reinterpret_cast<const char*>(bytes + offset);
    return std::string(p, strnlen(p, static_cast<size_t>(width)));
}

void setfield(uint8_t* bytes, int offset, int width, const char* text) {
    std::memset(bytes + offset, 0, static_cast<size_t>(width));
    if (!text) return;
    // Text is cut to leave a closing NUL: 31 characters in a 32-byte field, 127 in the address
    // list. The clearing above also removes the tail of a longer earlier text, and is all that
    // happens for a null one.
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(width - 1));
    std::memcpy(bytes + offset, text, n);
}

// Both families are UDP sockets told apart by port. The bind and the broadcasts take the port from
// here, so they cannot drift apart.
uint16_t familyport(int family) {
    return family == LAN_FAMILY_IPX ? static_cast<uint16_t>(LAN_BROWSEPORT + PLAT_IPXPORTBASE) : LAN_BROWSEPORT;
}

// Every advert and query goes to the broadcast address and, last, to the loopback broadcast, so
// programs on one machine (and machines without a network) hear each other. A send that fails on one
// address does not keep it from the other.
void broadcast(LanBrowser* b, int family, const uint8_t* bytes) {
    const int sock = b->family[family].sock;
    if (sock < 0) return;
    PLAT_sendto(sock, bytes, LAN_ADVERTSIZE, PlatAddr{0xFFFFFFFFu, familyport(family)}, PLAT_SHIM_NONE);
    PLAT_sendto(sock, bytes, LAN_ADVERTSIZE, PlatAddr{0x7FFFFFFFu, familyport(family)}, PLAT_SHIM_NONE);
}

void ipxtextof(uint32_t ip, char* out) {
    // The sender's IPX address: its network is the address masked as this machine's interface of the
    // same network is, its node 00 00 and the address.
    uint32_t mask = (ip >> 24) == 127 ? 0xFF000000u : 0xFFFFFF00u;
    PlatIface list[32];
    const int n = PLAT_interfaces(list, 32);
    // The first interface whose network holds the address decides the mask. Without a match it
    // stays at 8 bits for loopback and 24 for the rest.
    for (int i = 0; i < n; i++)
        if (list[i].netmask && (list[i].ip & list[i].netmask) == (ip & list[i].netmask)) {
            mask = list[i].netmask;
            break;
        }
    const uint32_t net = ip & mask;
    // Eight hex digits, a comma and twelve more make 21 characters, which with the NUL fit the 24
    // bytes of ipxtext.
    std::snprintf(out, 24, "%02x%02x%02x%02x,0000%02x%02x%02x%02x", net >> 24, (net >> 16) & 255, (net >> 8) & 255,
                  net & 255, ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

// Takes one datagram with the lock held. A short one or a wrong signature is dropped, a query only
// hastens this program's own adverts, and an advert updates the heard entry of the same id and
// name or adds one.
void hear(LanBrowser* b, int family, const uint8_t* d, int32_t length, uint32_t fromip, uint32_t now) {
    if (length < LAN_ADVERTSIZE || std::memcmp(d, SIGNATURE, 3) != 0) return;
    if (d[OFFSET_GAMEID] == '?' && d[OFFSET_GAMEID + 1] == 0) {
        // Answers within about a second: at now 3000 an advert due at 25000 moves to 4000, while
        // one due at 3400 keeps its time. The signed difference keeps this right when the
        // millisecond counter wraps.
        for (Advert* a = b->own; a; a = a->next)
            if (static_cast<int32_t>(a->time - (now + 1000)) > 0) a->time = now + 1000;
        return;
    }
    const std::string gameid = field(d, OFFSET_GAMEID, FIELD);
    const std::string name = field(d, OFFSET_NAME, FIELD);
    Advert* a = b->heard;
    for (; a; a = a->next)
        if (field(a->bytes, OFFSET_GAMEID, FIELD) == gameid && field(a->bytes, OFFSET_NAME, FIELD) == name) break;
    if (!a) {
        a = new (std::nothrow) Advert;
        if (!a) return;
        std::memcpy(a->bytes, d, LAN_ADVERTSIZE);
        a->next = b->heard;
        b->heard = a;
    }
    // Its texts are only ever read within their fields (a field without NUL ends at its end).
    std::memcpy(a->bytes, d, LAN_ADVERTSIZE);
    // Two lifetimes and a second: a lifetime of 30 keeps the entry for 61000 ms, so one lost
    // broadcast does not drop the game from the list.
    a->time = now + uint32_t{d[OFFSET_LIFETIME]} * 2000u + 1000u;
    a->own = false;
    // This machine's broadcasts come back to it too. They are known by all 228 bytes being equal
    // to an advert in the own list, so a changed address list counts as own once the new bytes are
    // heard.
    for (Advert* o = b->own; o && !a->own; o = o->next) a->own = std::memcmp(o->bytes, d, LAN_ADVERTSIZE) == 0;
    if (family == LAN_FAMILY_UDP) PLAT_formatip(fromip, a->iptext);
    else ipxtextof(fromip, a->ipxtext);
}

// One round of work, with the lock held by the caller. Receiving comes before the sweep of the
// heard list, so a farewell that arrives now removes its game in the same round.
void pass(LanBrowser* b, uint32_t now) {
    for (int f = 0; f < 2; f++) {
        if (!b->querydue[f]) continue;
        b->querydue[f] = false;
        uint8_t query[LAN_ADVERTSIZE];
        LAN_makeadvert(query, nullptr, nullptr, nullptr, nullptr, 0);
        broadcast(b, f, query);
    }
    uint8_t d[LAN_ADVERTSIZE + 1];
    for (int f = 0; f < 2; f++) {
        // Bounded: a flood cannot keep the thread here.
        for (int reads = 0; reads < 1024 && b->family[f].sock >= 0; reads++) {
            PlatAddr from;
            const int n = PLAT_recvfrom(b->family[f].sock, d, sizeof d, &from);
            // Only a negative result ends the reading. A result of 0 goes on to hear, which drops
            // it for its length.
            if (n < 0) break;
            hear(b, f, d, n, from.ip, now);
        }
    }
    for (Advert** p = &b->heard; *p;) {
        Advert* a = *p;
        // An empty address list is a farewell and goes at once; the rest go when their expiry has
        // passed. The walk holds the link to the node, so unlinking needs no special case for the
        // head.
        if (a->bytes[OFFSET_ADDRESSES] == 0 || static_cast<int32_t>(now - a->time) > 0) {
            *p = a->next;
            delete a;
        } else {
            p = &a->next;
        }
    }
    for (Advert** p = &b->own; *p;) {
        Advert* a = *p;
        // The farewell is the same advert without addresses, which makes the receivers drop the
        // game. After it the node is freed, and stopbrowser waits for exactly this by watching the
        // own list run empty.
        if (a->withdraw) {
            setfield(a->bytes, OFFSET_ADDRESSES, ADDRESSFIELD, "");
            for (int f = 0; f < 2; f++) broadcast(b, f, a->bytes);
            *p = a->next;
            delete a;
            continue;
        }
        if (PLAT_timereached(now, a->time)) {
            for (int f = 0; f < 2; f++) broadcast(b, f, a->bytes);
            a->time = now + uint32_t{a->bytes[OFFSET_LIFETIME]} * 1000u;
        }
        p = &a->next;
    }
}

void browserthread(LanBrowser* b) {
    uint32_t lastpass = PLAT_millis();
    for (;;) {
        int socks[2];
        int count = 0;
        {
            std::lock_guard<std::recursive_mutex> hold(b->lock);
            if (b->quit) break;
            // The sockets are copied so that the wait below runs without the lock. Holding it
            // there would block every caller for up to half a second.
            for (const Family& f : b->family)
                if (f.sock >= 0) socks[count++] = f.sock;
        }
        const uint32_t since = PLAT_elapsed(PLAT_millis(), lastpass);
        PLAT_waitsockets(socks, count, b->wake, since >= PASS_PERIOD ? 0 : PASS_PERIOD - since, nullptr);
        std::lock_guard<std::recursive_mutex> hold(b->lock);
        if (b->quit) break;
        const uint32_t now = PLAT_millis();
        // Wakes and arriving datagrams also run a pass but leave lastpass alone until the period
        // is over. With 180 ms gone the wait is 320 ms, so frequent wakes cannot push the periodic
        // round back.
        if (PLAT_elapsed(now, lastpass) >= PASS_PERIOD) lastpass = now;
        pass(b, now);
    }
    // The thread frees what is left in the own list, such as adverts whose farewell did not go out
    // in time. The heard list is left to stopbrowser, after the join.
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    while (b->own) {
        Advert* a = b->own;
        b->own = a->next;
        delete a;
    }
}

// The first use makes and binds the socket; later ones only count. After a failure nothing is left
// open and the count stays 0, so a later call tries again.
bool openfamily(LanBrowser* b, int family) {
    if (!b) return false;
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    Family& f = b->family[family];
    if (f.uses > 0) {
        f.uses++;
        return true;
    }
    const int s = PLAT_udpsocket();
    if (s < 0) return false;
    // Two programs on one machine both hold the port: broadcasts reach each of them.
    PLAT_setreuseaddr(s);
    PLAT_setbroadcast(s);
    if (!PLAT_bind(s, PlatAddr{0, familyport(family)})) {
        PLAT_closesocket(s);
        return false;
    }
    f.sock = s;
    f.uses = 1;
    b->querydue[family] = true;
    PLAT_wake(b->wake);
    return true;
}

void closefamily(LanBrowser* b, int family) {
    if (!b) return;
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    Family& f = b->family[family];
    // A close without a matching open is ignored, which keeps the count from going negative.
    if (f.uses <= 0) return;
    if (--f.uses == 0) {
        PLAT_closesocket(f.sock);
        f.sock = -1;
    }
}

}  // namespace

void LAN_makeadvert(uint8_t* out, const char* gameid, const char* gamename, const char* extra, const char* addresses,
                    int32_t lifetime) {
    std::memset(out, 0, LAN_ADVERTSIZE);
    std::memcpy(out, SIGNATURE, 3);
    // A query is the id "?" followed by the NUL from the clearing above, the very pair of bytes
    // hear tests for.
    if (!gameid) {
        out[OFFSET_GAMEID] = '?';
        return;
    }
    out[OFFSET_LIFETIME] = static_cast<uint8_t>(std::clamp(lifetime, 0, 255));
    setfield(out, OFFSET_GAMEID, FIELD, gameid);
    setfield(out, OFFSET_NAME, FIELD, gamename);
    setfield(out, OFFSET_EXTRA, FIELD, extra);
    setfield(out, OFFSET_ADDRESSES, ADDRESSFIELD, addresses);
}

LanBrowser* startbrowser() {
    std::lock_guard<std::mutex> hold(globallock);
    if (global) {
        global->uses++;
        return global;
    }
    LanBrowser* b = new (std::nothrow) LanBrowser;
    if (!b) return nullptr;
    b->wake = PLAT_createwake();
    if (!b->wake) {
        delete b;
        return nullptr;
    }
    // Starting a thread can throw. The browser is published in global only after this has worked,
    // so a failed start leaves nothing behind and the next call starts afresh.
    try {
        b->thread = std::thread(browserthread, b);
    } catch (...) {
        PLAT_deletewake(b->wake);
        delete b;
        return nullptr;
    }
    b->uses = 1;
    global = b;
    return b;
}

void stopbrowser(LanBrowser* b) {
    if (!b) return;
    {
        std::lock_guard<std::mutex> hold(globallock);
        if (--b->uses > 0) return;
        // Cleared before the shutdown, so a startbrowser call from now on makes a new browser
        // instead of taking a use of the dying one.
        global = nullptr;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(b->lock);
        for (Advert* a = b->own; a; a = a->next) a->withdraw = true;
        PLAT_wake(b->wake);
    }
    // The thread sends the farewells at its next pass; wait for it (bounded), yielding.
    for (int i = 0; i < 2000; i++) {
        {
            std::lock_guard<std::recursive_mutex> hold(b->lock);
            if (!b->own) break;
        }
        PLAT_realsleep(1);
    }
    {
        std::lock_guard<std::recursive_mutex> hold(b->lock);
        b->quit = true;
        PLAT_wake(b->wake);
    }
    // The lock must be free here, since the thread takes it on its way out and the join would
    // otherwise not return. After the join no thread of the browser is left, so the cleanup below
    // needs no lock.
    b->thread.join();
    for (int f = 0; f < 2; f++) {
        if (b->family[f].sock >= 0) PLAT_closesocket(b->family[f].sock);
        b->family[f] = Family{};
    }
    while (b->heard) {
        Advert* a = b->heard;
        b->heard = a->next;
        delete a;
    }
    PLAT_deletewake(b->wake);
    delete b;
}

bool openbrowseudp(LanBrowser* b) { return openfamily(b, LAN_FAMILY_UDP); }
bool openbrowseipx(LanBrowser* b) { return openfamily(b, LAN_FAMILY_IPX); }
void closebrowseudp(LanBrowser* b) { closefamily(b, LAN_FAMILY_UDP); }
void closebrowseipx(LanBrowser* b) { closefamily(b, LAN_FAMILY_IPX); }

int32_t advertisegame(LanBrowser* b, const char* gameid, const char* gamename, const char* extra,
                      const char* addresses, int32_t lifetime) {
    if (!b || !gameid) return 0;
    // 0 becomes 30, 1 and negative values become 2, and 900 becomes 250, which fits the advert's
    // single lifetime byte.
    if (lifetime == 0) lifetime = 30;
    else if (lifetime <= 1) lifetime = 2;
    else if (lifetime > 250) lifetime = 250;
    uint8_t bytes[LAN_ADVERTSIZE];
    LAN_makeadvert(bytes, gameid, gamename, extra, addresses, lifetime);
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    const uint32_t now = PLAT_millis();
    for (Advert* a = b->own; a; a = a->next) {
        // Both sides are compared as cut to their fields, so an over-long name still finds its
        // advert. One being withdrawn is passed over because pass is about to free it. A match
        // takes the new addresses but keeps its extra text and lifetime.
        if (!a->withdraw && field(a->bytes, OFFSET_GAMEID, FIELD) == field(bytes, OFFSET_GAMEID, FIELD) &&
            field(a->bytes, OFFSET_NAME, FIELD) == field(bytes, OFFSET_NAME, FIELD)) {
            setfield(a->bytes, OFFSET_ADDRESSES, ADDRESSFIELD, addresses);
            a->time = now;
            return 0;
        }
    }
    Advert* a = new (std::nothrow) Advert;
    if (!a) return 0;
    std::memcpy(a->bytes, bytes, LAN_ADVERTSIZE);
    a->time = now;
    a->next = b->own;
    b->own = a;
    PLAT_wake(b->wake);
    return 0;
}

int32_t unadvertisegame(LanBrowser* b, const char* gameid, const char* gamename) {
    if (!b || !gameid) return -1;
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    for (Advert* a = b->own; a; a = a->next)
        if (field(a->bytes, OFFSET_GAMEID, FIELD) == gameid &&
            (!gamename || field(a->bytes, OFFSET_NAME, FIELD) == gamename))
            a->withdraw = true;
    PLAT_wake(b->wake);
    return -1;
}

int32_t querygames(LanBrowser* b, const char* gameid, const char* kinds, char* out, int32_t size, int32_t includeown,
                   int32_t max) {
    // Five bytes are the least that hold "...\n" and its NUL.
    if (!out || size < 5) return -1;
    out[0] = 0;
    if (!b || !gameid) return 0;
    if (max <= 0) max = 9999;
    const std::string kindlist = kinds ? kinds : "";
    int32_t lines = 0;
    size_t used = 0;
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    for (const Advert* a = b->heard; a; a = a->next) {
        if (field(a->bytes, OFFSET_GAMEID, FIELD) != gameid || (a->own && !includeown)) continue;
        const std::string name = field(a->bytes, OFFSET_NAME, FIELD);
        const std::string extra = field(a->bytes, OFFSET_EXTRA, FIELD);
        const std::string list = field(a->bytes, OFFSET_ADDRESSES, ADDRESSFIELD);
        int32_t pergame = 0;
        size_t at = 0;
        while (at <= list.size() && pergame < max) {
            size_t end = list.find('\t', at);
            if (end == std::string::npos) end = list.size();
            std::string entry = list.substr(at, end - at);
            at = end + 1;
            // An entry is a three-character kind, a colon and at least one more character; others
            // are skipped and do not count towards max.
            if (entry.size() < 5 || entry[3] != ':') continue;
            if (!kindlist.empty() && kindlist.find(entry.substr(0, 3)) == std::string::npos) continue;
            bool missing = false;
            std::string expanded;
            for (size_t i = 0; i < entry.size(); i++) {
                if (entry[i] == '~' && i + 1 < entry.size() && (entry[i + 1] == '1' || entry[i + 1] == '2')) {
                    const char* text = entry[i + 1] == '1' ? a->iptext : a->ipxtext;
                    // "~1" stands for the sender's address as heard over UDP and "~2" for the one
                    // over IPX. An entry that needs a text not heard yet is left out.
                    if (!*text) missing = true;
                    expanded += text;
                    i++;
                } else {
                    expanded += entry[i];
                }
            }
            if (missing) continue;
            const std::string line = name + "\t" + extra + "\t" + expanded + "\n";
            // A line is stored only if 5 bytes remain after it, so the closing "...\n" fits at any
            // time. With size 40, a line of 30 goes in; a next one of 8 needs 13 of the 10 left,
            // so the mark is written at 30. The mark is not counted in the answer.
            if (static_cast<size_t>(size) - used < line.size() + 5) {
                std::memcpy(out + used, "...\n", 5);
                return lines;
            }
            std::memcpy(out + used, line.c_str(), line.size() + 1);
            used += line.size();
            lines++;
            pergame++;
        }
    }
    return lines;
}

void LAN_feeddatagram(LanBrowser* b, int family, const uint8_t* datagram, int32_t length, uint32_t fromip,
                      uint32_t now) {
    if (!b || family < 0 || family > 1 || !datagram) return;
    std::lock_guard<std::recursive_mutex> hold(b->lock);
    // The thread goes on sweeping the heard list by PLAT_millis, so a now far from that clock
    // makes the entry expire early or late.
    hear(b, family, datagram, length, fromip, now);
}
