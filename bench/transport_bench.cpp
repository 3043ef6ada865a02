// A UDP transport pair on loopback: packets per second each way, and the bytes put on the wire per
// payload byte (headers, repeated packets, acknowledgements and resends included). Targets: above
// 20,000 packets a second each way, and at most 1.3 wire bytes per payload byte for 200-byte packets.
#include "net/sockettransport.h"
#include "platform/sockets.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Calls both ends of the link from one thread: a listens, b connects to it, and each iteration
// passes 1000 packets in both directions at once. Linking may take 5 seconds and a batch 20, after
// which an error with the progress so far is reported for the batch.
void BM_UdpPairExchange(benchmark::State& state) {
    const int32_t length = static_cast<int32_t>(state.range(0));
    Transport* a = UDP_create(250, 128, 128);
    Transport* b = UDP_create(250, 128, 128);
    // Port 0 lets the system pick a free port, which UDP_localport then supplies for b's address.
    a->ops.listen(a, ":0");
    const std::string text = "127.0.0.1:" + std::to_string(UDP_localport(a));
    b->ops.connect(b, text.c_str());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((a->ops.linkstate(a) != TRANSPORT_UP || b->ops.linkstate(b) != TRANSPORT_UP) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (a->ops.linkstate(a) != TRANSPORT_UP || b->ops.linkstate(b) != TRANSPORT_UP) {
        state.SkipWithError("the pair did not link");
        return;
    }
    std::vector<uint8_t> packet(static_cast<size_t>(length), 0x5A);
    uint8_t buf[256];
    constexpr int BATCH = 1000;   // packets each way per iteration
    int64_t packets = 0;
    // Read once the link is up, so the traffic of linking stays out of the ratio.
    const uint64_t wirestart = PLAT_datagrambytes();
    for (auto _ : state) {
        int sent[2] = {0, 0}, got[2] = {0, 0};
        Transport* side[2] = {a, b};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got[0] < BATCH || got[1] < BATCH) {
            if (std::chrono::steady_clock::now() > deadline) {
                const std::string why = "stalled: sent " + std::to_string(sent[0]) + "/" + std::to_string(sent[1]) +
                                        " received " + std::to_string(got[0]) + "/" + std::to_string(got[1]) +
                                        " unacknowledged " + std::to_string(UDP_unacknowledged(a)) + "/" +
                                        std::to_string(UDP_unacknowledged(b)) + " expected " +
                                        std::to_string(UDP_expected(a)) + "/" + std::to_string(UDP_expected(b));
                state.SkipWithError(why.c_str());
                break;
            }
            // Each side sends until send takes no more, then receives until nothing is waiting.
            // Taking turns matters because this same thread has to empty the other side too.
            for (int s = 0; s < 2; s++) {
                while (sent[s] < BATCH && side[s]->ops.send(side[s], packet.data(), length) > 0) sent[s]++;
                while (side[s]->ops.receive(side[s], buf, sizeof buf, nullptr) >= 0) got[s]++;
            }
            std::this_thread::yield();
        }
        packets += BATCH;
    }
    const double wire = static_cast<double>(PLAT_datagrambytes() - wirestart);
    state.SetItemsProcessed(packets);   // each way
    // packets counts one direction while wire covers both, hence the 2. After 3 iterations of
    // 200-byte packets the payload is 2 * 3000 * 200 = 1,200,000 bytes, so 1,500,000 wire bytes
    // would give 1.25.
    state.counters["wire_per_payload"] = wire / (2.0 * static_cast<double>(packets) * length);
    a->ops.destroy(a);
    b->ops.destroy(b);
}
BENCHMARK(BM_UdpPairExchange)->Arg(10)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
