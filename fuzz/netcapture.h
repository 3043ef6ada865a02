// What the transports' real send paths put on the wire, captured over loopback for the network fuzz
// targets' seeds: a raw socket plays the peer and keeps every datagram or stream byte it receives.
#pragma once
#include "net/sockettransport.h"
#include "platform/clock.h"
#include "platform/sockets.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace netcapture {

using Bytes = std::vector<uint8_t>;

inline Bytes control(uint32_t word0, uint32_t word1) {
    Bytes d(8);
    for (int i = 0; i < 4; i++) {
        d[static_cast<size_t>(i)] = static_cast<uint8_t>(word0 >> (8 * i));
        d[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(word1 >> (8 * i));
    }
    return d;
}

// Datagrams arriving at the socket for ms of real time.
inline void collect(int sock, int ms, std::vector<Bytes>& out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    uint8_t d[1024];
    while (std::chrono::steady_clock::now() < end) {
        const int n = PLAT_recvfrom(sock, d, sizeof d, nullptr);
        if (n >= 0) out.emplace_back(d, d + n);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Connect request, acceptance, data datagrams of 1 to 8 packets with and without repeated ones,
// keep-alives, a resend request, the resent packets and the disconnect exchange.
inline std::vector<Bytes> udpdatagrams() {
    std::vector<Bytes> out;
    const int raw = PLAT_udpsocket();
    PLAT_bind(raw, PlatAddr{PLAT_LOOPBACK, 0});
    PlatAddr rawaddr;
    PLAT_localaddr(raw, &rawaddr);
    const std::string rawtext = "127.0.0.1:" + std::to_string(rawaddr.port);

    Transport* joiner = UDP_create(250, 32, 32);
    joiner->ops.connect(joiner, rawtext.c_str());
    collect(raw, 200, out);
    joiner->ops.destroy(joiner);

    Transport* t = UDP_create(250, 32, 32);
    t->ops.listen(t, ":0");
    const PlatAddr to{PLAT_LOOPBACK, UDP_localport(t)};
    auto tell = [&](const Bytes& d) { PLAT_sendto(raw, d.data(), static_cast<int>(d.size()), to, PLAT_SHIM_NONE); };
    tell(control(1, 77));
    collect(raw, 150, out);
    uint8_t packet[250];
    for (int i = 0; i < 250; i++) packet[i] = static_cast<uint8_t>('a' + i % 26);
    // Fifteen flushed one by one (older small ones repeated), then eight more left to the service
    // thread, which sends them as one batch.
    for (int i = 0; i < 23; i++) t->ops.send(t, packet, 1 + (i * 7) % 20);
    collect(raw, 250, out);
    tell(control(124, 123));                 // a keep-alive acknowledging all 23
    collect(raw, 150, out);
    t->ops.send(t, packet, 200);
    t->ops.send(t, packet, 250);
    collect(raw, 150, out);
    tell(control(130, 100));                 // a keep-alive above the expected number: a resend request
    collect(raw, 150, out);
    tell(control(4, 124));                   // ask for what was not acknowledged
    collect(raw, 150, out);
    t->ops.disconnect(t);
    collect(raw, 100, out);
    t->ops.destroy(t);
    PLAT_closesocket(raw);
    return out;
}

// A TCP stream of several frames and keep-alives.
inline Bytes tcpstream() {
    Bytes stream;
    const int listener = PLAT_tcpsocket();
    PLAT_bind(listener, PlatAddr{PLAT_LOOPBACK, 0});
    PLAT_listen(listener);
    PlatAddr addr;
    PLAT_localaddr(listener, &addr);
    Transport* t = TCP_create(250, 16, 16);
    const std::string text = "127.0.0.1:" + std::to_string(addr.port);
    t->ops.connect(t, text.c_str());
    int peer = -1;
    const auto until = [](int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); };
    for (auto end = until(2000); peer < 0 && std::chrono::steady_clock::now() < end;) {
        peer = PLAT_accept(listener, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto end = until(2000); t->ops.linkstate(t) != TRANSPORT_UP && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint8_t packet[250];
    for (int i = 0; i < 250; i++) packet[i] = static_cast<uint8_t>(i);
    auto read = [&](int ms) {
        uint8_t b[4096];
        for (auto end = until(ms); std::chrono::steady_clock::now() < end;) {
            const int n = PLAT_recv(peer, b, sizeof b);
            if (n > 0) stream.insert(stream.end(), b, b + n);
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    for (int32_t length : {1, 10, 64}) t->ops.send(t, packet, length);
    read(130);   // quiet: keep-alives follow
    for (int32_t length : {100, 3, 250}) t->ops.send(t, packet, length);
    read(100);
    t->ops.destroy(t);
    PLAT_closesocket(peer);
    PLAT_closesocket(listener);
    return stream;
}

}  // namespace netcapture
