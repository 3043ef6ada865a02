// Sockets: non-blocking IPv4 UDP and TCP sockets, host names and lookups, readiness waits, the
// IPX stand-in's addresses, and an optional loss-and-latency shim for tests. The only code that
// includes the system's socket headers.
#pragma once
#include <cstdint>

// An IPv4 address and port, both in host byte order.
struct PlatAddr {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool operator==(const PlatAddr& o) const { return ip == o.ip && port == o.port; }
};

constexpr uint32_t PLAT_LOOPBACK = 0x7F000001u;

// Sockets are small non-negative numbers; -1 is none. New sockets are non-blocking.
int PLAT_udpsocket();
int PLAT_tcpsocket();
// Closes the socket and drops whatever the shim still holds for it.
void PLAT_closesocket(int sock);
bool PLAT_bind(int sock, PlatAddr local);
bool PLAT_listen(int sock);   // backlog 5
// Starts a connection: true when it is under way or made.
bool PLAT_connect(int sock, PlatAddr peer);
// A pending connection as a new non-blocking socket, or -1 when none waits.
int PLAT_accept(int sock, PlatAddr* peer);
bool PLAT_setnodelay(int sock);
bool PLAT_setbroadcast(int sock);
bool PLAT_setreuseaddr(int sock);
bool PLAT_peeraddr(int sock, PlatAddr* peer);
// True when a connection PLAT_connect started has failed (refused, unreachable): the socket is of no
// further use. False while it is still under way or once it is made.
bool PLAT_connectfailed(int sock);
bool PLAT_localaddr(int sock, PlatAddr* local);

// Kinds of traffic the shim can hold or drop.
enum PlatShimKind : int { PLAT_SHIM_NONE = 0, PLAT_SHIM_UDP = 1, PLAT_SHIM_IPX = 2, PLAT_SHIM_TCP = 4 };

// One datagram: the bytes sent (what the shim dropped counts as sent), or -1 on failure.
int PLAT_sendto(int sock, const void* data, int length, PlatAddr to, int shimkind);
// Bytes of all datagrams this process has sent (the shim's dropped ones included): what went on the wire.
uint64_t PLAT_datagrambytes();
// One datagram: its length (cut to size), -1 when none waits or on failure.
int PLAT_recvfrom(int sock, void* data, int size, PlatAddr* from);
// Stream write without SIGPIPE: bytes accepted (0 when the socket's buffer is full), -1 when the
// connection failed. Through the shim (kind PLAT_SHIM_TCP) every byte is accepted and leaves later.
int PLAT_send(int sock, const void* data, int length, int shimkind);
// Stream read: bytes read, 0 when the peer closed, -1 when nothing waits, -2 on failure.
int PLAT_recv(int sock, void* data, int size);

// This machine's host name; false when it cannot be read.
bool PLAT_hostname(char* out, int size);
// Dotted decimal text to an address and back (out holds at least 16 bytes).
bool PLAT_parseip(const char* text, uint32_t* ip);
void PLAT_formatip(uint32_t ip, char* out);

// Wake-ups for a thread waiting on sockets.
struct PlatWake;
PlatWake* PLAT_createwake();
void PLAT_deletewake(PlatWake* wake);
void PLAT_wake(PlatWake* wake);
// Waits until one of the sockets is readable, the wake-up was set or timeoutms of the platform clock
// passed (on a virtual clock: or the same span in real time); clears the wake-up. Answers the number
// of readable sockets and marks them in readable (may be null).
int PLAT_waitsockets(const int* socks, int count, PlatWake* wake, uint32_t timeoutms, bool* readable);

// Asynchronous host lookup: getaddrinfo on a short-lived thread; the wake-up (may be null) is set when
// the answer is there. PLAT_lookupresult answers -1 while it runs, else the number of IPv4 addresses
// found (0: failed). PLAT_endlookup releases it, cancelling one that still runs (its answer is dropped).
struct PlatLookup;
PlatLookup* PLAT_startlookup(const char* name, PlatWake* wake);
int PLAT_lookupresult(PlatLookup* lookup, uint32_t* addrs, int max);
void PLAT_endlookup(PlatLookup* lookup);

// A short-lived thread that starts a UDP connection to a public address on port 1024 and closes it
// after 100 ms; it sends nothing, and neither blocks nor fails without a network.
void PLAT_touchinternet();

// Network interfaces (IPv4, up).
struct PlatIface {
    uint32_t ip;
    uint32_t netmask;
    bool loopback;
};
int PLAT_interfaces(PlatIface* out, int max);
// Tests replace the interface list; count < 0 puts the real one back.
void PLAT_stubinterfaces(const PlatIface* list, int count);

// ---- the IPX stand-in: IPX datagrams travel as UDP datagrams ----

// IPX socket n is UDP port n + 20000.
constexpr uint16_t PLAT_IPXPORTBASE = 20000;
// The address an IPX socket of this machine has: node = 00 00 + the IPv4 address, network = that
// address masked with its interface's netmask. "This machine" is the first interface that is up and
// not loopback, else the loopback one. False when there is none.
bool PLAT_ipxlocal(uint8_t network[4], uint8_t node[6], uint32_t* ip);
// The IPv4 address an IPX node number stands for.
uint32_t PLAT_ipxnodeip(const uint8_t node[6]);

// ---- the loss-and-latency shim ----

// Reads TOLVAR_NETSHIM ("loss=5,delay=0-200,seed=7,kinds=udp,tcp,ipx"): off when it is unset. Called
// by the send paths on first use; tests call it again after changing the variable.
void PLAT_shimconfigure();
// TOLVAR_NETLOOPBACK=1 (read with the shim's settings) keeps tests on this machine: datagrams and
// connections to addresses outside 127.0.0.0/8 fail as on a machine without a network.
bool PLAT_loopbackonly();
// TOLVAR_NETPORTSHIFT=N (1..29999, read once) moves every named port by N on the wire, both ways, so
// that tests side by side on one machine each have the game's fixed ports to themselves.
bool PLAT_shimactive(int shimkind);
