// The lockstep traffic of a network match below the game: the host's relay hub and session and the
// joining machine's session over a UDP pair on loopback, or over a serial cable (two pseudo-terminals
// joined by a relay thread), 15 input frames a second for 10 minutes of network time at clock rate 16,
// the records changing as a scripted pad's do (a stick pushed and let go, buttons pressed and
// released every 0.6 s), with one and with four players on each machine.
// Counters: bytes per second per player each way (UDP: datagrams with their 8-byte header; serial:
// the frames' bytes on the line) and datagrams (frames) per second, both in network time. Targets:
// UDP at most 1,000 bytes/s per player each way with one player a machine, at most 500 with four;
// serial at most 2,000 bytes/s each way with four players a machine (a third of a 57,600-baud cable).
// Measured: 343 bytes/s per player each way with one player, 206 with four, about 31 datagrams a
// second either way. A real match of tests/e2e/netmatch.sh over UDP (one player a machine) reported
// "NETSTATS 120249 105719 663414": about 181 bytes/s each way, the play-calling screens sending no
// frames. Serial: 370 bytes/s each way with one player a machine, 685 with four, about 30 frames a
// second; a real match over the cable (one player a machine) reported "NETSTATS 177073 171459
// 496611": about 357 bytes/s each way.
#include "net/relayhub.h"
#include "net/serialtransport.h"
#include "net/sessionlayer.h"
#include "net/sockettransport.h"
#include "net/transport.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int32_t FRAMESPERSECOND = 15;
constexpr int32_t NETWORKSECONDS = 600;
constexpr uint32_t CLOCKRATE = 16;

bool waitfor(const auto& done, int ms) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A scripted pad's record at a frame: every 9 frames (0.6 s) the stick goes down, then a button.
void padrecord(int32_t frame, int32_t player, uint8_t* out) {
    std::memset(out, 0, SESS_INPUTSIZE);
    const int32_t phase = (frame + 3 * player) % 9;
    uint32_t buttons = 0;
    if (phase < 2) buttons |= 0x00400000u;   // down
    if (phase == 3 || phase == 4) buttons |= 0x40000000u;
    if (phase == 6) buttons |= 0x20000000u;
    for (int i = 0; i < 4; i++) out[i] = uint8_t(buttons >> (8 * i));
    out[4] = 16;
    out[5] = phase < 2 ? 31 : 16;
}

// Two pseudo-terminals whose masters a thread joins, as a null-modem cable joins two ports.
struct Cable {
    int master[2] = {-1, -1};
    std::string path[2];
    std::atomic<bool> quit{false};
    std::thread thread;
    bool open() {
        for (int i = 0; i < 2; i++) {
            master[i] = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (master[i] < 0 || ::grantpt(master[i]) != 0 || ::unlockpt(master[i]) != 0) return false;
            path[i] = ::ptsname(master[i]);
        }
        thread = std::thread([this] {
            uint8_t buf[4096];
            std::string pending[2];
            while (!quit) {
                pollfd p[2] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}};
                ::poll(p, 2, 2);
                for (int dir = 0; dir < 2; dir++) {
                    const ssize_t n = ::read(master[dir], buf, sizeof buf);
                    if (n > 0) pending[dir].append(reinterpret_cast<const char*>(buf), size_t(n));
                    if (pending[dir].empty()) continue;
                    const ssize_t w = ::write(master[1 - dir], pending[dir].data(), pending[dir].size());
                    if (w > 0) pending[dir].erase(0, size_t(w));
                }
            }
        });
        return true;
    }
    ~Cable() {
        quit = true;
        if (thread.joinable()) thread.join();
        for (int fd : master)
            if (fd >= 0) ::close(fd);
    }
};

struct Match {
    Cable cable;
    Transport* hublink = nullptr;    // the two ends of the UDP pair, for their wire counters
    Transport* guestlink = nullptr;
    Transport* listener = nullptr;
    Transport* joiner = nullptr;
    HubObj* hub = nullptr;
    SessionObj* host = nullptr;
    SessionObj* guest = nullptr;

    // The sessions linked, each with its players in the merged table; false when they never were.
    bool start(int32_t players, bool serial) {
        if (serial) {
            listener = SERIAL_create(250, 128, 128);
            joiner = SERIAL_create(250, 128, 128);
            if (!listener || !joiner || !cable.open() ||
                listener->ops.listen(listener, (cable.path[0] + ":57600,-RTS,-CTS").c_str()) != 0)
                return false;
            joiner->ops.connect(joiner, cable.path[1].c_str());
        } else {
            listener = UDP_create(250, 128, 128);
            joiner = UDP_create(250, 128, 128);
            if (!listener || !joiner || listener->ops.listen(listener, ":0") != 0) return false;
            const std::string target = "127.0.0.1:" + std::to_string(UDP_localport(listener));
            joiner->ops.connect(joiner, target.c_str());
        }
        if (!waitfor([&] {
                return listener->ops.linkstate(listener) == TRANSPORT_UP && joiner->ops.linkstate(joiner) == TRANSPORT_UP;
            }, 5000))
            return false;
        Transport* loop = LOOP_create(250, 128, 128);
        loop->ops.listen(loop, "");
        char number[64] = {};
        loop->ops.addresstext(loop, "localhost", number, sizeof number, 0);
        Transport* hostside = LOOP_create(250, 128, 128);
        hostside->ops.connect(hostside, number);
        hublink = listener;
        guestlink = joiner;
        Transport* links[] = {loop, listener, nullptr};
        hub = HUB_create(links);
        listener = nullptr;   // the hub's now
        host = SESS_create(hostside, true);
        guest = SESS_create(joiner, true);
        joiner = nullptr;
        SessionPlayer table[4] = {};
        for (SessionObj* s : {host, guest}) {
            for (int32_t p = 0; p < players; p++) {
                table[p] = SessionPlayer{};
                std::snprintf(table[p].name, sizeof table[p].name, "%s%d", s == host ? "Host" : "Guest", int(p));
                table[p].localref = uint32_t(p + 1);
                table[p].kind = s == host ? (p == 0 ? 1 : 3) : (p == 0 ? 2 : 4);
            }
            SESS_sendplayers(s, players, table);
        }
        for (SessionObj* s : {host, guest}) SESS_sendtext(s, NETTAG("sync"), "bench");
        char text[256];
        bool synced[2] = {false, false};
        return waitfor([&] {
            for (int i = 0; i < 2; i++)
                while (!synced[i]) {
                    const int32_t tag = SESS_recvcontrol(i == 0 ? host : guest, text, sizeof text);
                    if (tag == 0 || tag == -1) break;
                    if (uint32_t(tag) == NETTAG("sync")) synced[i] = true;
                }
            HUB_pump(hub);
            return synced[0] && synced[1] && host->localcount == players && guest->localcount == players;
        }, 5000);
    }

    ~Match() {
        if (guest) SESS_destroy(guest);
        if (host) SESS_destroy(host);
        if (hub) HUB_destroy(hub);
        if (listener) listener->ops.destroy(listener);
        if (joiner) joiner->ops.destroy(joiner);
    }
};

void BM_LockstepTraffic(benchmark::State& state) {
    const auto players = int32_t(state.range(0));
    const bool serial = state.range(1) != 0;
    const uint32_t rate = PLAT_clockrate();
    PLAT_setclockrate(CLOCKRATE);
    for (auto _ : state) {
        Match match;
        if (!match.start(players, serial)) {
            state.SkipWithError("the sessions did not link");
            break;
        }
        const uint64_t bytesstart[2] = {match.hublink->wirebytessent.load(), match.guestlink->wirebytessent.load()};
        const uint32_t packetsstart[2] = {match.hublink->wirepacketssent.load(), match.guestlink->wirepacketssent.load()};
        const uint32_t networkstart = PLAT_millis();
        uint8_t records[4 * SESS_INPUTSIZE];
        uint8_t frame[SESS_MAXPLAYERS * SESS_INPUTSIZE];
        const int32_t frames = FRAMESPERSECOND * NETWORKSECONDS;
        for (int32_t f = 0; f < frames; f++) {
            // Paced on the network clock, as the sampler is.
            const uint32_t due = networkstart + uint32_t(int64_t(f) * 1000 / FRAMESPERSECOND);
            while (int32_t(PLAT_millis() - due) < 0) PLAT_realsleep(1);
            for (SessionObj* s : {match.host, match.guest}) {
                for (int32_t p = 0; p < players; p++) padrecord(f, p + (s == match.guest ? 4 : 0), records + p * SESS_INPUTSIZE);
                SESS_sendinput(s, players, SESS_INPUTSIZE, records);
            }
            HUB_pump(match.hub);
            for (SessionObj* s : {match.host, match.guest}) {
                if (!waitfor([&] {
                        HUB_pump(match.hub);
                        return SESS_nextframe(s, SESS_MAXPLAYERS, SESS_INPUTSIZE, frame) > 0;
                    }, 5000)) {
                    state.SkipWithError("a frame did not arrive");
                    PLAT_setclockrate(rate);
                    return;
                }
            }
        }
        const double seconds = double(PLAT_millis() - networkstart) / 1000.0;
        // Each way: the host's hub to the joining machine and back; the larger of the two counts.
        const double out = double(match.hublink->wirebytessent.load() - bytesstart[0]);
        const double back = double(match.guestlink->wirebytessent.load() - bytesstart[1]);
        const double packets = double(match.hublink->wirepacketssent.load() - packetsstart[0]) +
                               double(match.guestlink->wirepacketssent.load() - packetsstart[1]);
        state.counters["bytes_per_s_per_player_each_way"] = (out > back ? out : back) / seconds / players;
        state.counters["bytes_per_s_each_way"] = (out > back ? out : back) / seconds;
        state.counters["datagrams_per_s"] = packets / seconds;
    }
    PLAT_setclockrate(rate);
}

}  // namespace

// Arguments: players a machine, link (0 UDP, 1 serial).
BENCHMARK(BM_LockstepTraffic)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
