// Pseudo-terminal pairs and a null-modem relay between two of them, for the serial and modem tests.
#pragma once
#include "net/serialtransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace serialtest {

// A pseudo-terminal: the master end stays here, the transport opens the slave by its path.
struct Pty {
    int master = -1;
    std::string path;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        path = ::ptsname(master);
    }
    ~Pty() { closemaster(); }
    void closemaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
};

// Copies bytes between the masters of two pseudo-terminals, as a null-modem cable joins two ports.
// Per direction (0: a to b, 1: b to a) it can swallow the first bytes, damage one byte in `damage`
// (seeded), or hold everything back (the bytes held are kept for inspection).
struct Relay {
    Pty a, b;
    std::atomic<bool> quit{false};
    std::atomic<bool> cut{false};
    std::atomic<int> swallow[2] = {0, 0};
    std::atomic<uint32_t> damage{0};
    std::mt19937 random{5};
    std::mutex heldlock;
    std::vector<uint8_t> held[2];
    std::atomic<uint64_t> damaged{0};
    std::thread thread;

    void start() { thread = std::thread([this] { run(); }); }
    ~Relay() { stop(); }
    void stop() {
        quit = true;
        if (thread.joinable()) thread.join();
    }
    std::vector<uint8_t> takeheld(int dir) {
        std::lock_guard<std::mutex> hold(heldlock);
        std::vector<uint8_t> out;
        out.swap(held[dir]);
        return out;
    }
    void run() {
        uint8_t buf[4096];
        std::vector<uint8_t> pending[2];
        while (!quit) {
            pollfd p[2] = {{a.master, POLLIN, 0}, {b.master, POLLIN, 0}};
            ::poll(p, 2, 5);
            for (int dir = 0; dir < 2; dir++) {
                const int from = dir == 0 ? a.master : b.master;
                const int to = dir == 0 ? b.master : a.master;
                if (from < 0) continue;
                const ssize_t n = ::read(from, buf, sizeof buf);
                for (ssize_t i = 0; i < n; i++) {
                    if (swallow[dir] > 0) {
                        swallow[dir]--;
                        continue;
                    }
                    if (cut) {
                        std::lock_guard<std::mutex> hold(heldlock);
                        held[dir].push_back(buf[i]);
                        continue;
                    }
                    uint8_t byte = buf[i];
                    const uint32_t every = damage.load();
                    if (every && random() % every == 0) {
                        byte ^= static_cast<uint8_t>(1 + random() % 255);
                        damaged++;
                    }
                    pending[dir].push_back(byte);
                }
                if (!pending[dir].empty() && to >= 0) {
                    const ssize_t w = ::write(to, pending[dir].data(), pending[dir].size());
                    if (w > 0) pending[dir].erase(pending[dir].begin(), pending[dir].begin() + w);
                }
            }
        }
    }
};

// The control codes (word 0 of 1 to 4) of the frames in a byte stream, in order.
inline std::vector<uint32_t> controlcodes(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> codes;
    int32_t at = 0;
    while (at < static_cast<int32_t>(bytes.size())) {
        SerialFrame f;
        int32_t drop = 0;
        const bool found = SERIAL_scanframe(bytes.data() + at, static_cast<int32_t>(bytes.size()) - at, &f, &drop);
        if (found && f.word0 >= 1 && f.word0 <= 4) codes.push_back(f.word0);
        if (!found && drop == 0) break;
        at += drop;
    }
    return codes;
}

}  // namespace serialtest
