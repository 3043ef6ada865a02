// Helpers of the network tests: bounded waits, linked pairs and checked packet streams.
#pragma once
#include "net/transport.h"
#include "platform/clock.h"
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace nettest {

// Polls the condition for up to ms of real time.
inline bool waitfor(const std::function<bool()>& condition, int ms) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool linkup(Transport* t) { return t->ops.linkstate(t) == TRANSPORT_UP; }

// A listener on the port and a transport connected to it on 127.0.0.1; both up, or the test fails.
struct Pair {
    Transport* listener = nullptr;
    Transport* joiner = nullptr;
    ~Pair() {
        if (joiner) joiner->ops.destroy(joiner);
        if (listener) listener->ops.destroy(listener);
    }
};

inline void makepair(Pair& pair, Transport* (*create)(int32_t, int32_t, int32_t), const char* listentext,
                     const char* connecttext) {
    pair.listener = create(250, 128, 128);
    pair.joiner = create(250, 128, 128);
    ASSERT_NE(pair.listener, nullptr);
    ASSERT_NE(pair.joiner, nullptr);
    ASSERT_EQ(pair.listener->ops.listen(pair.listener, listentext), 0);
    ASSERT_EQ(pair.joiner->ops.connect(pair.joiner, connecttext), 0);
    ASSERT_TRUE(waitfor([&] { return linkup(pair.listener) && linkup(pair.joiner); }, 5000))
        << "link states " << pair.listener->ops.linkstate(pair.listener) << " " << pair.joiner->ops.linkstate(pair.joiner);
}

// Packet i of direction dir: a length of 1 to maxlength from the seeded generator, bytes from (i, dir).
struct Stream {
    std::vector<int32_t> lengths;
    int dir;
    Stream(int count, uint32_t seed, int direction, int32_t maxlength = 250) : dir(direction) {
        std::mt19937 random(seed);
        for (int i = 0; i < count; i++) lengths.push_back(1 + static_cast<int32_t>(random() % static_cast<uint32_t>(maxlength)));
    }
    void fill(int i, uint8_t* out) const {
        for (int32_t j = 0; j < lengths[static_cast<size_t>(i)]; j++) out[j] = static_cast<uint8_t>(i * 31 + j * 7 + dir * 101);
    }
};

// Sends count packets each way and checks that each side receives the other's complete and in
// order. pause(i) may hold the receiver of side b (true: do not read now) to fill its ring. Packets
// are 1 to maxlength bytes long.
inline void exchange(Transport* a, Transport* b, int count, int seconds,
                     const std::function<bool(int)>& holdb = nullptr, int32_t maxlength = 250) {
    const Stream ab(count, 11, 0, maxlength), ba(count, 12, 1, maxlength);
    Transport* side[2] = {a, b};
    const Stream* outgoing[2] = {&ab, &ba};
    int sent[2] = {0, 0}, got[2] = {0, 0};
    uint8_t packet[256], buf[256];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((got[0] < count || got[1] < count) && std::chrono::steady_clock::now() < limit) {
        for (int s = 0; s < 2; s++) {
            Transport* t = side[s];
            while (sent[s] < count) {
                outgoing[s]->fill(sent[s], packet);
                const int32_t r = t->ops.send(t, packet, outgoing[s]->lengths[static_cast<size_t>(sent[s])]);
                ASSERT_GE(r, 0) << "send failed";
                if (r == 0) break;
                sent[s]++;
            }
            if (s == 1 && holdb && holdb(got[1])) continue;
            const Stream* incoming = outgoing[1 - s];
            for (;;) {
                const int32_t n = t->ops.receive(t, buf, sizeof buf, nullptr);
                if (n == TRANSPORT_NOTHING) break;
                ASSERT_LT(got[s], count) << "more packets than were sent";
                ASSERT_EQ(n, incoming->lengths[static_cast<size_t>(got[s])]) << "side " << s << " packet " << got[s];
                incoming->fill(got[s], packet);
                ASSERT_EQ(std::memcmp(buf, packet, static_cast<size_t>(n)), 0) << "side " << s << " packet " << got[s];
                got[s]++;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(got[0], count);
    EXPECT_EQ(got[1], count);
}

// Sets TOLVAR_NETSHIM for the scope.
struct ShimScope {
    explicit ShimScope(const char* value) {
        setenv("TOLVAR_NETSHIM", value, 1);
        PLAT_shimconfigure();
    }
    ~ShimScope() {
        unsetenv("TOLVAR_NETSHIM");
        PLAT_shimconfigure();
    }
};

}  // namespace nettest
