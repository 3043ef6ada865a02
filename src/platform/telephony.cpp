/*
 * Carries modem calls over TCP, with one background thread that runs pass over the open lines
 * again and again. A dialed call goes from dialing through connecting to connected; an incoming
 * one is offered first and becomes connected through PLAT_lineanswer. State changes are queued by
 * notify and delivered at the end of a pass, with the lock held. PLAT_lineinitialize must come
 * before PLAT_lineopen, and the last PLAT_lineshutdown closes the sockets and ends the thread.
 */
#include "platform/telephony.h"

#include "platform/clock.h"
#include "platform/serialport.h"
#include "platform/sockets.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A line that refuses is tried again this long: as long as a modem waits for the answering carrier.
// The other side may still be starting its game, or reopening its line after a dropped call.
constexpr uint32_t DIAL_PATIENCE = 50000;
// The pause between two attempts: with instant refusals, about 500 attempts fit into the 50000 ms
// of patience.
constexpr uint32_t DIAL_RETRY = 100;

// Between passes a line has a call socket only while connecting, offered or connected; in the
// other two states call is -1.
enum CallState { CALL_NONE, CALL_DIALING, CALL_CONNECTING, CALL_OFFERED, CALL_CONNECTED };

struct Device {
    std::string name;
    uint16_t port;
};

// Here listen and call are socket descriptors, while handle is the line's own number. Callbacks
// get the descriptor as their call value.
struct Line {
    int32_t handle = -1;
    int32_t device = 0;
    bool answer = false;
    PlatLineCallback callback = nullptr;
    void* context = nullptr;
    int listen = -1;
    int call = -1;
    CallState state = CALL_NONE;
    std::string dial;
    uint32_t dialstart = 0;
    uint32_t nextattempt = 0;
    bool dialed = false;   // a call this line dialed (the drop hook's target)
};

// Everything is copied, so a notice keeps its call number after hangup has reset the line, and
// outlives the line itself.
struct Notice {
    PlatLineCallback callback;
    void* context;
    int32_t line, call, state;
};

// The lock is recursive because callbacks run while it is held and may call the PLAT_ functions,
// which take it again.
struct Stand {
    std::recursive_mutex lock;
    int refs = 0;
    std::thread thread;
    std::atomic<bool> quit{false};
    std::vector<Device> devices;
    std::vector<Line> lines;
    std::vector<Notice> pending;
    // Listening sockets of closed answering lines, by device: a line closed and opened again for
    // answering (between two calls) takes its socket back with the calls that came meanwhile.
    std::vector<std::pair<int32_t, int>> parked;
    int32_t nexthandle = 1;
    bool dropdone = false;
    bool dropset = false;
    uint32_t dropat = 0;
};

// Never deleted: destroying it at exit while the thread is still joinable would terminate the
// process.
Stand& stand() {
    static Stand* s = new Stand;
    return *s;
}

// The pointer leads into the lines vector, so it is good only until a line is opened or closed.
Line* findline(int32_t handle) {
    for (Line& l : stand().lines)
        if (l.handle == handle) return &l;
    return nullptr;
}

// The test for call >= 0 keeps -1 from matching an idle line.
Line* findcall(int32_t call) {
    for (Line& l : stand().lines)
        if (call >= 0 && l.call == call) return &l;
    return nullptr;
}

// Must come before hangup when a call ends, since hangup sets the call number to -1.
void notify(const Line& l, int32_t state) {
    stand().pending.push_back(Notice{l.callback, l.context, l.handle, l.call, state});
}

// Ends the line's call; the other end sees the connection close.
void hangup(Line& l) {
    if (l.call >= 0) {
        // Withdrawn before the close: a closed descriptor's number can be given to another socket
        // at once.
        PLAT_withdrawcallhandle(l.call);
        ::shutdown(l.call, SHUT_RDWR);
        PLAT_closesocket(l.call);
    }
    l.call = -1;
    l.state = CALL_NONE;
}

// An unset variable gives the default line, but one set to an empty string gives no devices at
// all.
void readdevices(Stand& s) {
    s.devices.clear();
    const char* text = std::getenv("TOLVAR_MODEMLINES");
    if (!text) {
        s.devices.push_back(Device{"TCP Modem", PLAT_MODEMPORT});
        return;
    }
    // "Name=port;Name=port": entries without a usable port are left out.
    std::string all(text);
    size_t at = 0;
    // The last entry ends at all.size(), so at becomes size + 1 and the loop stops. At most 64
    // devices are kept.
    while (at <= all.size() && s.devices.size() < 64) {
        size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        const std::string entry = all.substr(at, end - at);
        // The last '=' divides the entry, so a name may contain one itself. "Line A=5601" has eq
        // at 6 and gives port 5601; a name must have 1 to 127 bytes.
        const size_t eq = entry.rfind('=');
        if (eq != std::string::npos && eq > 0 && eq < 128) {
            const long port = std::strtol(entry.c_str() + eq + 1, nullptr, 10);
            if (port > 0 && port <= 65535) s.devices.push_back(Device{entry.substr(0, eq), static_cast<uint16_t>(port)});
        }
        at = end + 1;
    }
}

// "host[:port]" to an address (port 1793 when none is given); false when it does not resolve.
bool resolve(const std::string& text, PlatAddr* out) {
    // A dial string may name the kind of address first ("IP_ADDRESS 10.0.0.2:5601"): the address is
    // its last word.
    const size_t blank = text.find_last_of(' ');
    const std::string dial = blank == std::string::npos ? text : text.substr(blank + 1);
    std::string host = dial;
    uint16_t port = PLAT_MODEMPORT;
    const size_t colon = dial.rfind(':');
    if (colon != std::string::npos) {
        host = dial.substr(0, colon);
        const long p = std::strtol(dial.c_str() + colon + 1, nullptr, 10);
        if (p <= 0 || p > 65535) return false;
        port = static_cast<uint16_t>(p);
    }
    if (host.empty()) return false;
    uint32_t ip;
    if (!PLAT_parseip(host.c_str(), &ip)) {
        addrinfo hints{};
        // Only IPv4 is asked for, because the first result is read as a sockaddr_in below.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
        ip = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
        ::freeaddrinfo(found);
    }
    *out = PlatAddr{ip, port};
    return true;
}

// One step of a dialed call: start a connection, or see how the started one did.
void dialstep(Line& l, uint32_t now) {
    if (l.state == CALL_DIALING) {
        if (!PLAT_timereached(now, l.nextattempt)) return;
        PlatAddr to;
        if (!resolve(l.dial, &to)) {
            // A name that does not resolve fails the call at once, without the retries a refused
            // connection gets.
            notify(l, PLAT_CALLFAILED);
            l.state = CALL_NONE;
            return;
        }
        l.call = PLAT_tcpsocket();
        if (l.call < 0 || !PLAT_connect(l.call, to)) {
            if (l.call >= 0) PLAT_closesocket(l.call);
            l.call = -1;
            l.nextattempt = now + DIAL_RETRY;
            // Patience is checked only after an attempt has failed, so an attempt already under
            // way is not cut short.
            if (PLAT_elapsed(now, l.dialstart) > DIAL_PATIENCE) {
                notify(l, PLAT_CALLFAILED);
                l.state = CALL_NONE;
            }
            return;
        }
        l.state = CALL_CONNECTING;
    }
    pollfd p{l.call, POLLOUT, 0};
    // With a zero timeout this never blocks the other lines; a connection still in progress is
    // looked at again in the next pass.
    if (::poll(&p, 1, 0) <= 0) return;
    // The socket also turns ready when the connection has failed, so being ready alone does not
    // prove success.
    if (PLAT_connectfailed(l.call) || (p.revents & (POLLERR | POLLHUP))) {
        // Refused (the other line may be between two calls): try again while patience lasts.
        PLAT_closesocket(l.call);
        l.call = -1;
        l.state = CALL_DIALING;
        l.nextattempt = now + DIAL_RETRY;
        if (PLAT_elapsed(now, l.dialstart) > DIAL_PATIENCE) {
            notify(l, PLAT_CALLFAILED);
            l.state = CALL_NONE;
        }
        return;
    }
    l.state = CALL_CONNECTED;
    l.dialed = true;
    // Registered before the notice is queued, so the data handle is ready for use when the
    // callback hears of the call.
    PLAT_registercallhandle(l.call);
    notify(l, PLAT_CALLCONNECTED);
}

// POLLRDHUP reports the other end's close even while received bytes are still unread.
bool hungup(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// Each line is first checked for a lost call, then for new connections, then for its dialing.
// Callbacks run after this loop, because opening or closing a line inside it would break the
// iteration.
void pass(Stand& s) {
    const uint32_t now = PLAT_millis();
    for (Line& l : s.lines) {
        bool ended = false;
        if ((l.state == CALL_OFFERED || l.state == CALL_CONNECTED) && hungup(l.call)) {
            notify(l, PLAT_CALLGONE);
            hangup(l);
            ended = true;   // the next call waits for the line's answer to this notice
        }
        if (l.answer && l.listen >= 0 && !ended) {
            // Connections while a call is offered or up are refused: nobody takes over a call.
            for (int n = 0; n < 8; n++) {
                const int fd = PLAT_accept(l.listen, nullptr);
                if (fd < 0) break;
                if (l.call >= 0) {
                    PLAT_closesocket(fd);
                    continue;
                }
                l.call = fd;
                l.state = CALL_OFFERED;
                notify(l, PLAT_CALLOFFERED);
            }
        }
        if (l.state == CALL_DIALING || l.state == CALL_CONNECTING) dialstep(l, now);
        if (l.state == CALL_CONNECTED && l.dialed && s.dropset && !s.dropdone && PLAT_timereached(now, s.dropat)) {
            s.dropdone = true;
            notify(l, PLAT_CALLGONE);
            hangup(l);
        }
    }
    // Notices of lines closed meanwhile are dropped; a callback may open and close lines.
    std::vector<Notice> notices;
    // Swapped out first because a callback may queue more: PLAT_lineanswer called on an offered
    // notice adds a connected one, which is delivered in the next pass.
    notices.swap(s.pending);
    for (const Notice& n : notices)
        if (findline(n.line) && n.callback) n.callback(n.context, n.line, n.call, n.state);
}

void standthread() {
    Stand& s = stand();
    while (!s.quit.load()) {
        {
            std::lock_guard<std::recursive_mutex> hold(s.lock);
            pass(s);
        }
        // The wait is outside the lock's scope, which gives other threads their chance to take it.
        PLAT_serialwait(-1, false, 5);
    }
}

}  // namespace

std::recursive_mutex& PLAT_telephonylock() { return stand().lock; }

int32_t PLAT_lineinitialize() {
    Stand& s = stand();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (s.refs++ == 0) {
        readdevices(s);
        const char* drop = std::getenv("TOLVAR_MODEMDROP");
        s.dropset = drop && *drop;
        // "+MS" counts from now: a run on the real clock cannot know its clock's absolute times.
        s.dropat = s.dropset ? static_cast<uint32_t>(std::strtoul(drop + (*drop == '+'), nullptr, 10)) : 0;
        // "+3000" read at clock 10000 gives 13000, while plain "3000" stays the clock value 3000.
        if (s.dropset && *drop == '+') s.dropat += PLAT_millis();
        s.dropdone = false;
        // The last shutdown left this true, so it must be cleared before the new thread tests it.
        s.quit = false;
        s.thread = std::thread(standthread);
    }
    return static_cast<int32_t>(s.devices.size());
}

void PLAT_lineshutdown() {
    Stand& s = stand();
    // Moved out under the lock but joined after its release, since the thread needs the lock to
    // finish its pass. For the same reason another thread must not hold PLAT_telephonylock when it
    // makes the last shutdown.
    std::thread thread;
    {
        std::lock_guard<std::recursive_mutex> hold(s.lock);
        if (s.refs == 0 || --s.refs > 0) return;
        for (Line& l : s.lines) {
            hangup(l);
            if (l.listen >= 0) PLAT_closesocket(l.listen);
        }
        s.lines.clear();
        for (const auto& p : s.parked) PLAT_closesocket(p.second);
        s.parked.clear();
        s.pending.clear();
        s.quit = true;
        thread = std::move(s.thread);
    }
    // A callback may make the last shutdown. It then runs on this very thread, which cannot join
    // itself and is detached.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    else if (thread.joinable()) thread.detach();
}

bool PLAT_linenegotiate(int32_t device) {
    std::lock_guard<std::recursive_mutex> hold(stand().lock);
    return device >= 0 && device < static_cast<int32_t>(stand().devices.size());
}

bool PLAT_linename(int32_t device, char* out, int32_t size) {
    std::lock_guard<std::recursive_mutex> hold(stand().lock);
    if (!PLAT_linenegotiate(device) || !out || size < 1) return false;
    std::snprintf(out, static_cast<size_t>(size), "%s", stand().devices[static_cast<size_t>(device)].name.c_str());
    return true;
}

int32_t PLAT_lineopen(int32_t device, bool answer, PlatLineCallback callback, void* context) {
    Stand& s = stand();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    if (s.refs == 0 || !PLAT_linenegotiate(device)) return -1;
    Line l;
    l.device = device;
    l.answer = answer;
    l.callback = callback;
    l.context = context;
    for (size_t i = 0; answer && i < s.parked.size(); i++) {
        if (s.parked[i].first != device) continue;
        // A parked socket is already bound and listening, so the setup below is skipped.
        l.listen = s.parked[i].second;
        s.parked.erase(s.parked.begin() + static_cast<long>(i));
    }
    if (answer && l.listen < 0) {
        l.listen = PLAT_tcpsocket();
        if (l.listen < 0) return -1;
        // Lets the port be bound again while connections of an earlier socket are still winding
        // down. Address 0 in the bind means every local interface.
        PLAT_setreuseaddr(l.listen);
        if (!PLAT_bind(l.listen, PlatAddr{0, s.devices[static_cast<size_t>(device)].port}) || !PLAT_listen(l.listen)) {
            PLAT_closesocket(l.listen);
            return -1;
        }
    }
    l.handle = s.nexthandle++;
    if (s.nexthandle <= 0) s.nexthandle = 1;
    s.lines.push_back(l);
    return l.handle;
}

// Queues no notice, and those still pending are dropped because pass no longer finds the handle.
void PLAT_lineclose(int32_t line) {
    Stand& s = stand();
    std::lock_guard<std::recursive_mutex> hold(s.lock);
    for (size_t i = 0; i < s.lines.size(); i++) {
        if (s.lines[i].handle != line) continue;
        hangup(s.lines[i]);
        if (s.lines[i].listen >= 0) s.parked.emplace_back(s.lines[i].device, s.lines[i].listen);
        s.lines.erase(s.lines.begin() + static_cast<long>(i));
        return;
    }
}

int32_t PLAT_linemakecall(int32_t line, const char* dial) {
    std::lock_guard<std::recursive_mutex> hold(stand().lock);
    Line* l = findline(line);
    if (!l || l->answer || l->state != CALL_NONE || !dial || !*dial) return -1;
    l->dial = dial;
    l->state = CALL_DIALING;
    // The first attempt is due at once; resolving and connecting are left to the thread's next
    // pass.
    l->dialstart = l->nextattempt = PLAT_millis();
    return l->handle;
}

bool PLAT_lineanswer(int32_t call) {
    std::lock_guard<std::recursive_mutex> hold(stand().lock);
    Line* l = findcall(call);
    // A second answer to the same call returns false, since its state is already connected.
    if (!l || l->state != CALL_OFFERED) return false;
    l->state = CALL_CONNECTED;
    l->dialed = false;
    PLAT_registercallhandle(l->call);
    notify(*l, PLAT_CALLCONNECTED);
    return true;
}

int32_t PLAT_linegetid(int32_t call) {
    std::lock_guard<std::recursive_mutex> hold(stand().lock);
    const Line* l = findcall(call);
    // An offered call has a socket too, but it is not handed out before the call is answered.
    return l && l->state == CALL_CONNECTED ? l->call : -1;
}

void PLAT_dropcall(int32_t line) {
    std::lock_guard<std::recursive_mutex> hold(stand().lock);
    Line* l = findline(line);
    // A line still dialing without a socket is left alone and goes on trying.
    if (!l || l->call < 0) return;
    notify(*l, PLAT_CALLGONE);
    hangup(*l);
}
