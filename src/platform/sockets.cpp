/*
 * Wraps non-blocking IPv4 sockets, wake-ups, background name lookups and interface listing, with
 * addresses and ports in host order outside the system calls. Sends pass two gates: a
 * loopback-only setting that refuses other destinations for connects and datagrams, and a shim
 * that can drop or delay traffic. Delayed writes wait in one queue under the shim's mutex until a
 * detached thread sends them through the raw functions. Those raw functions must not ask for the
 * shim's settings, because the thread calls them with that mutex held. Lookups run on detached
 * threads and share ownership of their record with the caller.
 */
#include "platform/sockets.h"

#include "platform/clock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The test setting TOLVAR_NETPORTSHIFT (see the header); port 0 (any port) is never moved.
static uint16_t portshift() {
    // Read once, at the first address conversion; later changes of the environment have no effect.
    // Anything outside 1..29999 counts as no shift.
    static const uint16_t shift = [] {
        const char* env = std::getenv("TOLVAR_NETPORTSHIFT");
        const long n = env ? std::strtol(env, nullptr, 10) : 0;
        return uint16_t(n > 0 && n < 30000 ? n : 0);
    }();
    return shift;
}

static sockaddr_in toSockaddr(PlatAddr a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    // The sum wraps in 16 bits and fromSockaddr wraps back: with a shift of 1000, port 65000 goes
    // out as 464 and reads as 65000 again.
    sa.sin_port = htons(a.port ? uint16_t(a.port + portshift()) : 0);
    return sa;
}

static PlatAddr fromSockaddr(const sockaddr_in& sa) {
    const uint16_t port = ntohs(sa.sin_port);
    return PlatAddr{ntohl(sa.sin_addr.s_addr), port ? uint16_t(port - portshift()) : uint16_t(0)};
}

// Every socket made here is non-blocking, which the 0 and -1 answers of the transfer functions
// depend on, and is not inherited by programs the process starts.
static int newsocket(int type) {
    const int s = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return s < 0 ? -1 : s;
}

int PLAT_udpsocket() { return newsocket(SOCK_DGRAM); }
int PLAT_tcpsocket() { return newsocket(SOCK_STREAM); }

static void shimdropsocket(int sock);

void PLAT_closesocket(int sock) {
    if (sock < 0) return;
    // Must come before the close: the system may give the number to a new socket at once, and held
    // writes would then leave through that one.
    shimdropsocket(sock);
    ::close(sock);
}

bool PLAT_bind(int sock, PlatAddr local) {
    const sockaddr_in sa = toSockaddr(local);
    return ::bind(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool PLAT_listen(int sock) { return ::listen(sock, 5) == 0; }

// The address is in host order, so the top byte is the first octet, and 127 is loopback. That test
// runs first and spares local traffic the shim's lock.
static bool offmachine(PlatAddr to) { return (to.ip >> 24) != 127 && PLAT_loopbackonly(); }

bool PLAT_connect(int sock, PlatAddr peer) {
    if (offmachine(peer)) {
        errno = ENETUNREACH;
        return false;
    }
    const sockaddr_in sa = toSockaddr(peer);
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    // True means connected or under way. EINPROGRESS is the usual answer of a non-blocking stream
    // socket; EALREADY and EISCONN come from calling again. PLAT_connectfailed tells later whether
    // the attempt broke down.
    return errno == EINPROGRESS || errno == EALREADY || errno == EISCONN;
}

int PLAT_accept(int sock, PlatAddr* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so it is
    // asked for here.
    const int s = ::accept4(sock, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return -1;
    if (peer) *peer = fromSockaddr(sa);
    return s;
}

static bool setflag(int sock, int level, int name) {
    const int one = 1;
    return ::setsockopt(sock, level, name, &one, sizeof one) == 0;
}

bool PLAT_setnodelay(int sock) { return setflag(sock, IPPROTO_TCP, TCP_NODELAY); }
bool PLAT_setbroadcast(int sock) { return setflag(sock, SOL_SOCKET, SO_BROADCAST); }
bool PLAT_setreuseaddr(int sock) { return setflag(sock, SOL_SOCKET, SO_REUSEADDR); }

bool PLAT_peeraddr(int sock, PlatAddr* peer) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return false;
    if (peer) *peer = fromSockaddr(sa);
    return true;
}

// Reading SO_ERROR also clears it, so a failure is reported once and a second call can answer
// false. An attempt still under way has no error yet and answers false as well.
bool PLAT_connectfailed(int sock) {
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0;
}

bool PLAT_localaddr(int sock, PlatAddr* local) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return false;
    if (local) *local = fromSockaddr(sa);
    return true;
}

// Counts what callers ask to send, before the shim or the system has a say: dropped and failed
// datagrams are included, refused destinations are not. Relaxed order is enough, as no other data
// depends on the number.
static std::atomic<uint64_t> datagrambytes{0};

uint64_t PLAT_datagrambytes() { return datagrambytes.load(std::memory_order_relaxed); }

// Any failure is -1, a full send buffer included; rawsend differs and answers 0 there, because a
// stream's bytes have to be offered again.
static int rawsendto(int sock, const void* data, int length, PlatAddr to) {
    const sockaddr_in sa = toSockaddr(to);
    const ssize_t n = ::sendto(sock, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    return n < 0 ? -1 : static_cast<int>(n);
}

static int rawsend(int sock, const void* data, int length) {
    const ssize_t n = ::send(sock, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

static bool shimhold(int sock, const void* data, int length, const PlatAddr* to, int kind);

// A datagram the shim takes, even one it drops, reports its full length, so loss looks to the
// caller as it does on a real network.
int PLAT_sendto(int sock, const void* data, int length, PlatAddr to, int shimkind) {
    if (sock < 0 || length < 0 || offmachine(to)) return -1;
    datagrambytes.fetch_add(static_cast<uint64_t>(length), std::memory_order_relaxed);
    if (shimkind != PLAT_SHIM_NONE && PLAT_shimactive(shimkind) && shimhold(sock, data, length, &to, shimkind))
        return length;
    return rawsendto(sock, data, length, to);
}

int PLAT_recvfrom(int sock, void* data, int size, PlatAddr* from) {
    if (sock < 0 || size < 0) return -1;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // MSG_TRUNC makes Linux return the datagram's real length even when it exceeds the buffer. The
    // result is cut to size below: 1500 bytes read into 512 answer 512, and the rest is gone.
    const ssize_t n = ::recvfrom(sock, data, static_cast<size_t>(size), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return -1;
    if (from) *from = fromSockaddr(sa);
    return static_cast<int>(std::min<ssize_t>(n, size));
}

// A held write is reported as sent in full, and later failures of it do not reach the caller. A
// direct send may take fewer bytes than offered, or none.
int PLAT_send(int sock, const void* data, int length, int shimkind) {
    if (sock < 0 || length < 0) return -1;
    if (shimkind == PLAT_SHIM_TCP && PLAT_shimactive(shimkind) && shimhold(sock, data, length, nullptr, shimkind))
        return length;
    return rawsend(sock, data, length);
}

// Here 0 is the peer's orderly end of the stream, so "nothing waiting" needs its own value: -1
// means try later, -2 means failed.
int PLAT_recv(int sock, void* data, int size) {
    if (sock < 0 || size < 0) return -2;
    const ssize_t n = ::recv(sock, data, static_cast<size_t>(size), 0);
    if (n >= 0) return static_cast<int>(n);
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
}

bool PLAT_hostname(char* out, int size) {
    if (!out || size <= 1) return false;
    if (::gethostname(out, static_cast<size_t>(size)) != 0) return false;
    // A name that was cut to fit may come back without its ending zero.
    out[size - 1] = 0;
    return out[0] != 0;
}

bool PLAT_parseip(const char* text, uint32_t* ip) {
    in_addr a{};
    if (!text || ::inet_pton(AF_INET, text, &a) != 1) return false;
    if (ip) *ip = ntohl(a.s_addr);
    return true;
}

void PLAT_formatip(uint32_t ip, char* out) {
    // The longest text has 15 characters, so out needs 16 bytes with the zero.
    std::snprintf(out, 16, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

// ---- wake-ups and waits ----

struct PlatWake {
    int fd = -1;
};

// An eventfd is a counter that poll sees as readable while it is above 0. A wake sent before the
// wait begins is therefore kept and ends that wait at once; several wakes before it merge into
// one.
PlatWake* PLAT_createwake() {
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return nullptr;
    PlatWake* wake = new (std::nothrow) PlatWake;
    if (!wake) {
        ::close(fd);
        return nullptr;
    }
    wake->fd = fd;
    return wake;
}

void PLAT_deletewake(PlatWake* wake) {
    if (!wake) return;
    ::close(wake->fd);
    delete wake;
}

void PLAT_wake(PlatWake* wake) {
    if (!wake) return;
    const uint64_t one = 1;
    // The write can fail only when the counter is nearly full, and then the descriptor is readable
    // anyway.
    [[maybe_unused]] const ssize_t n = ::write(wake->fd, &one, sizeof one);
}

// Answers how many sockets are ready; 0 means time ran out or only the wake fired, and the caller
// cannot tell which. Sockets with an error or hang-up count as ready, so the next receive reports
// it.
int PLAT_waitsockets(const int* socks, int count, PlatWake* wake, uint32_t timeoutms, bool* readable) {
    std::vector<pollfd> fds;
    fds.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i < count; i++) fds.push_back(pollfd{socks[i], POLLIN, 0});
    // Added last, because the check after the poll finds it with fds.back().
    if (wake) fds.push_back(pollfd{wake->fd, POLLIN, 0});
    if (readable)
        for (int i = 0; i < count; i++) readable[i] = false;
    // The platform clock may be virtual: wait in short real slices and look at it between them, so
    // a moved virtual clock ends the wait as soon as a real one would.
    const uint32_t start = PLAT_millis();
    const auto realstart = std::chrono::steady_clock::now();
    for (;;) {
        const uint32_t spent = PLAT_elapsed(PLAT_millis(), start);
        const auto realspent = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - realstart).count());
        // Capping the elapsed time at timeoutms keeps the unsigned difference from wrapping: 70
        // spent of 50 gives 0, not a huge wait. A timeout of 0 still polls once.
        const uint32_t left = timeoutms - std::min(timeoutms, std::max(spent, realspent));
        const int slice = static_cast<int>(std::min<uint32_t>(left, 10));
        const int n = ::poll(fds.data(), fds.size(), slice);
        if (n > 0) {
            int ready = 0;
            for (int i = 0; i < count; i++) {
                if (fds[static_cast<size_t>(i)].revents & (POLLIN | POLLERR | POLLHUP)) {
                    ready++;
                    if (readable) readable[i] = true;
                }
            }
            if (wake && fds.back().revents) {
                // One read sets the counter back to 0, taking all wakes so far; without it each
                // later wait would return at once.
                uint64_t value = 0;
                [[maybe_unused]] const ssize_t r = ::read(wake->fd, &value, sizeof value);
            }
            return ready;
        }
        if (left == 0) return 0;
    }
}

// ---- host lookups ----

struct PlatLookup {
    // Guards the fields below, which the lookup's thread and the caller share. done and abandoned
    // settle who frees the record: whichever side comes second under this mutex.
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    std::vector<uint32_t> addrs;
    PlatWake* wake = nullptr;
};

// The slow resolver call runs without the lock, so PLAT_lookupresult does not stall behind it. The
// name is a copy, since the caller's text may be gone by the time the thread reads it.
static void lookupthread(PlatLookup* lookup, std::string name) {
    std::vector<uint32_t> found;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0) {
        for (addrinfo* a = list; a && found.size() < 16; a = a->ai_next) {
            if (a->ai_family != AF_INET || !a->ai_addr) continue;
            const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            if (std::find(found.begin(), found.end(), ip) == found.end()) found.push_back(ip);
        }
        ::freeaddrinfo(list);
    }
    bool abandoned;
    {
        std::lock_guard<std::mutex> hold(lookup->mutex);
        lookup->addrs = std::move(found);
        lookup->done = true;
        abandoned = lookup->abandoned;
        // Woken while the lock is held: PLAT_endlookup clears the pointer under the same lock, so
        // once it has returned the caller may delete the wake.
        if (!abandoned) PLAT_wake(lookup->wake);
    }
    // Outside the block above, because the mutex must be unlocked before it is destroyed with the
    // record.
    if (abandoned) delete lookup;
}

PlatLookup* PLAT_startlookup(const char* name, PlatWake* wake) {
    PlatLookup* lookup = new (std::nothrow) PlatLookup;
    if (!lookup) return nullptr;
    lookup->wake = wake;
    try {
        // Starting a thread can throw when the system has none to give. The record has no other
        // owner then and is freed here.
        std::thread(lookupthread, lookup, std::string(name ? name : "")).detach();
    } catch (...) {
        delete lookup;
        return nullptr;
    }
    return lookup;
}

// Answers -1 while the lookup runs, otherwise the number of addresses copied. A null lookup gives
// 0, so one that could not start reads like a name without addresses.
int PLAT_lookupresult(PlatLookup* lookup, uint32_t* addrs, int max) {
    if (!lookup) return 0;
    std::lock_guard<std::mutex> hold(lookup->mutex);
    if (!lookup->done) return -1;
    const int n = static_cast<int>(std::min<size_t>(lookup->addrs.size(), static_cast<size_t>(std::max(max, 0))));
    for (int i = 0; i < n; i++) addrs[i] = lookup->addrs[static_cast<size_t>(i)];
    return n;
}

void PLAT_endlookup(PlatLookup* lookup) {
    if (!lookup) return;
    bool running;
    {
        std::lock_guard<std::mutex> hold(lookup->mutex);
        // If the thread is done, nobody else uses the record and it is deleted below. If not, the
        // abandoned flag passes it to the thread; the caller must not touch it again in either
        // case.
        running = !lookup->done;
        lookup->abandoned = true;
        lookup->wake = nullptr;
    }
    if (!running) delete lookup;   // otherwise the lookup's thread frees it
}

void PLAT_touchinternet() {
    try {
        std::thread([] {
            const int s = PLAT_udpsocket();
            if (s < 0) return;
            // PLAT_connect would refuse the address in this mode anyway; leaving early also skips
            // the pause.
            if (PLAT_loopbackonly()) {
                ::close(s);
                return;
            }
            // A documentation address stands in for "somewhere on the internet": connecting a UDP
            // socket only picks a route, nothing is sent.
            PLAT_connect(s, PlatAddr{0xC0000201u, 1024});
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(s);
        }).detach();
    } catch (...) {
    }
}

// ---- interfaces and the IPX stand-in ----

static std::mutex ifacemutex;
static std::vector<PlatIface> ifacestub;
// Kept apart from the list, because an empty stub is meaningful: it stands for a machine without
// interfaces.
static bool ifacestubbed = false;

// A count of 0 or more replaces the system's list; a negative one brings the real interfaces back.
void PLAT_stubinterfaces(const PlatIface* list, int count) {
    std::lock_guard<std::mutex> hold(ifacemutex);
    ifacestubbed = count >= 0;
    ifacestub.assign(list, list + std::max(count, 0));
}

// Lists IPv4 addresses of interfaces that are up, at most max of them. A failed query answers 0,
// the same as a machine with none.
int PLAT_interfaces(PlatIface* out, int max) {
    {
        std::lock_guard<std::mutex> hold(ifacemutex);
        if (ifacestubbed) {
            const int n = std::min(max, static_cast<int>(ifacestub.size()));
            for (int i = 0; i < n; i++) out[i] = ifacestub[static_cast<size_t>(i)];
            return n;
        }
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    int n = 0;
    for (ifaddrs* a = list; a && n < max; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP)) continue;
        PlatIface iface{};
        iface.ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        iface.netmask = a->ifa_netmask ? ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr) : 0;
        iface.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        out[n++] = iface;
    }
    ::freeifaddrs(list);
    return n;
}

// Builds an IPX-style address from an IPv4 one: the network is the subnet, the node two zero bytes
// and the full IP. An ip of 0x0A010214 with netmask 0xFFFFFF00 gives network 0A 01 02 00 and node
// 00 00 0A 01 02 14. The first interface that is not loopback is taken, and loopback only when
// there is no other.
bool PLAT_ipxlocal(uint8_t network[4], uint8_t node[6], uint32_t* ipout) {
    PlatIface list[32];
    const int n = PLAT_interfaces(list, 32);
    const PlatIface* chosen = nullptr;
    for (int i = 0; i < n && !chosen; i++)
        if (!list[i].loopback) chosen = &list[i];
    for (int i = 0; i < n && !chosen; i++)
        if (list[i].loopback) chosen = &list[i];
    if (!chosen) return false;
    const uint32_t ip = chosen->ip;
    const uint32_t net = ip & chosen->netmask;
    for (int i = 0; i < 4; i++) network[i] = static_cast<uint8_t>(net >> (24 - 8 * i));
    node[0] = node[1] = 0;
    for (int i = 0; i < 4; i++) node[2 + i] = static_cast<uint8_t>(ip >> (24 - 8 * i));
    if (ipout) *ipout = ip;
    return true;
}

// Undoes the node layout of PLAT_ipxlocal; the two leading bytes are not looked at.
uint32_t PLAT_ipxnodeip(const uint8_t node[6]) {
    return (uint32_t{node[2]} << 24) | (uint32_t{node[3]} << 16) | (uint32_t{node[4]} << 8) | node[5];
}

// ---- the loss-and-latency shim ----

namespace {

struct Held {
    int sock;
    int kind;
    PlatAddr to;
    // Platform clock time in milliseconds. It wraps at 32 bits, so it is compared through the
    // signed difference, never directly.
    uint32_t due;
    // Rises with each held write and breaks ties between equal due times.
    uint64_t order;
    std::vector<uint8_t> bytes;
};

struct Shim {
    std::mutex mutex;
    std::condition_variable changed;
    bool configured = false;
    int kinds = 0;
    int loss = 0;
    uint32_t delaymin = 0, delaymax = 0;
    std::mt19937 random;
    std::deque<Held> held;
    uint64_t nextorder = 0;
    bool threadstarted = false;
    bool loopbackonly = false;
};

Shim& shim() {
    static Shim* s = new Shim;   // lives for the process: its thread may outlast static destruction
    return *s;
}

// The caller holds s.mutex. Settings start from their defaults each time, so a second call drops
// earlier ones; writes already held stay queued with their due times.
void configurelocked(Shim& s) {
    s.configured = true;
    s.kinds = 0;
    s.loss = 0;
    s.delaymin = s.delaymax = 0;
    const char* loopback = std::getenv("TOLVAR_NETLOOPBACK");
    s.loopbackonly = loopback && *loopback && std::strcmp(loopback, "0") != 0;
    uint32_t seed = 1;
    const char* env = std::getenv("TOLVAR_NETSHIM");
    // Without the variable kinds stays 0, which leaves the shim inactive.
    if (!env || !*env) return;
    std::string text(env);
    bool inkinds = false, kindsgiven = false;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        std::string token = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = token.find('=');
        std::string key = eq == std::string::npos ? "kinds" : token.substr(0, eq);
        std::string value = eq == std::string::npos ? token : token.substr(eq + 1);
        // The comma separates both settings and kinds, so a token without '=' belongs to a kinds
        // list just before it. In "loss=10,kinds=udp,ipx" the last token adds IPX; in
        // "kinds=udp,loss=10,tcp" the tcp is ignored, as loss ended the list.
        if (eq == std::string::npos && !inkinds) continue;
        inkinds = false;
        if (key == "loss") {
            s.loss = std::clamp(std::atoi(value.c_str()), 0, 100);
        } else if (key == "delay") {
            const size_t dash = value.find('-');
            s.delaymin = static_cast<uint32_t>(std::max(0, std::atoi(value.c_str())));
            s.delaymax = dash == std::string::npos ? s.delaymin
                                                   : static_cast<uint32_t>(std::max(0, std::atoi(value.c_str() + dash + 1)));
            // "80-20" is taken as 20-80; shimhold subtracts the two unsigned and needs them in
            // order.
            if (s.delaymax < s.delaymin) std::swap(s.delaymin, s.delaymax);
        } else if (key == "seed") {
            seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (key == "kinds") {
            inkinds = true;
            kindsgiven = true;
            if (value == "udp") s.kinds |= PLAT_SHIM_UDP;
            else if (value == "ipx") s.kinds |= PLAT_SHIM_IPX;
            else if (value == "tcp") s.kinds |= PLAT_SHIM_TCP;
        }
        if (end == text.size()) break;
    }
    // "loss=10" alone touches UDP and IPX but not TCP. A kinds list with no known name leaves
    // kinds at 0 instead.
    if (!kindsgiven) s.kinds = PLAT_SHIM_UDP | PLAT_SHIM_IPX;
    // The seed is 1 unless given, so the same sequence of sends meets the same losses and delays
    // on each run.
    s.random.seed(seed);
}

// Sends held writes when due, for as long as the process lives. The mutex is held throughout
// except in the waits, so a socket's entries cannot be dropped halfway through a send. After a
// wait the search starts afresh, because the queue may have changed and old iterators are void.
void shimthread() {
    Shim& s = shim();
    std::unique_lock<std::mutex> hold(s.mutex);
    for (;;) {
        const uint32_t now = PLAT_millis();
        // The earliest due entry goes first; TCP writes of one socket keep their order (their due
        // times never decrease, and ties go by order).
        auto next = s.held.end();
        for (auto it = s.held.begin(); it != s.held.end(); ++it)
            if (next == s.held.end() || static_cast<int32_t>(it->due - next->due) < 0 ||
                (it->due == next->due && it->order < next->order))
                next = it;
        if (next == s.held.end() || !PLAT_timereached(now, next->due)) {
            // Wakes every millisecond even without a notice, since the platform clock may jump to
            // a due time by itself.
            s.changed.wait_for(hold, std::chrono::milliseconds(1));
            continue;
        }
        if (next->kind == PLAT_SHIM_TCP) {
            const int n = rawsend(next->sock, next->bytes.data(), static_cast<int>(next->bytes.size()));
            // A failed stream write is given up. A partial or refused one keeps its entry, due
            // time and order, so the remaining bytes still go before that socket's later writes:
            // 300 taken of 1000 leaves 700 at the front.
            if (n < 0 || n == static_cast<int>(next->bytes.size())) {
                s.held.erase(next);
            } else {
                next->bytes.erase(next->bytes.begin(), next->bytes.begin() + n);
                s.changed.wait_for(hold, std::chrono::milliseconds(1));
            }
        } else {
            rawsendto(next->sock, next->bytes.data(), static_cast<int>(next->bytes.size()), next->to);
            s.held.erase(next);
        }
    }
}

}  // namespace

void PLAT_shimconfigure() {
    Shim& s = shim();
    std::lock_guard<std::mutex> hold(s.mutex);
    configurelocked(s);
}

// Takes the mutex itself, so it must not be called with it held. A loss setting alone makes TCP
// active too, although shimhold never drops TCP.
bool PLAT_shimactive(int shimkind) {
    Shim& s = shim();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.configured) configurelocked(s);
    return (s.kinds & shimkind) != 0 && (s.loss > 0 || s.delaymax > 0);
}

bool PLAT_loopbackonly() {
    Shim& s = shim();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.configured) configurelocked(s);
    return s.loopbackonly;
}

static bool shimhold(int sock, const void* data, int length, const PlatAddr* to, int kind) {
    Shim& s = shim();
    std::lock_guard<std::mutex> hold(s.mutex);
    // Checked again, because the lock was released after PLAT_shimactive and the settings may have
    // changed since. False sends the write out directly.
    if (!(s.kinds & kind)) return false;
    // With loss 10 the draws 0 to 9 of 0..99 drop the datagram, and 100 drops all. TCP is exempt:
    // a missing piece would corrupt the stream.
    if (kind != PLAT_SHIM_TCP && s.loss > 0 &&
        static_cast<int>(s.random() % 100u) < s.loss)
        return true;   // dropped
    // For a delay of 20-80 the span is 60 and the draw 0..60, so both ends can occur. Equal ends
    // draw no number.
    const uint32_t span = s.delaymax - s.delaymin;
    uint32_t due = PLAT_millis() + s.delaymin + (span ? s.random() % (span + 1) : 0);
    if (kind == PLAT_SHIM_TCP) {
        // A stream keeps its order: a write never leaves before the ones held before it.
        for (const Held& h : s.held)
            if (h.sock == sock && static_cast<int32_t>(h.due - due) > 0) due = h.due;
    }
    Held h{sock, kind, to ? *to : PlatAddr{}, due, s.nextorder++, {}};
    // The bytes are copied, as the caller may reuse its buffer once the call returns.
    h.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    s.held.push_back(std::move(h));
    // The thread starts with the first held write, so a process that never delays anything does
    // not have one.
    if (!s.threadstarted) {
        s.threadstarted = true;
        std::thread(shimthread).detach();
    }
    s.changed.notify_all();
    return true;
}

// Waits for the mutex, so on return the shim's thread is neither sending on this socket nor
// holding writes for it. Datagrams and stream bytes not yet due are lost.
static void shimdropsocket(int sock) {
    Shim& s = shim();
    std::lock_guard<std::mutex> hold(s.mutex);
    s.held.erase(std::remove_if(s.held.begin(), s.held.end(), [sock](const Held& h) { return h.sock == sock; }),
                 s.held.end());
}
