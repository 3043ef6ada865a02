/*
 * Puts loop transports through their ops tables and checks the answers. The first test runs a
 * table of steps over three transports, so a row depends on the links and queued packets that
 * earlier rows left behind. The second checks address texts against buffers of different sizes.
 * The third lets a data-arrived notice send back from another thread while the first send is still
 * running.
 */
#include "net/transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives the text that another transport connects to. The answer is a list of zero-ended entries,
// and returning it as a C string keeps only the first.
std::string addressof(Transport* t) {
    char out[64];
    EXPECT_EQ(t->ops.addresstext(t, "localhost", out, sizeof out, 0), 1);
    return out;
}

enum class Op { Listen, ConnectTo, ConnectText, Send, SendNull, Peek, Receive, LinkState, Disconnect, Destroy, Fill };

// One step: the operation on side `side` (0, 1 or 2), its argument (a side for ConnectTo, a length
// for Send, a buffer size for Peek) and the expected answer.
struct Step {
    const char* what;
    Op op;
    int side;
    int arg;
    int32_t expect;
};

TEST(LoopTransport, OperationsAnswerAsTheTableSays) {
    const Step steps[] = {
        {"a number that names no loopback pairs nobody", Op::ConnectText, 0, 0, 0},
        {"  ...and leaves the caller down", Op::LinkState, 0, 0, TRANSPORT_DOWN},
        {"a peer that does not listen is not paired", Op::ConnectTo, 0, 1, 0},
        {"  ...the caller stays down", Op::LinkState, 0, 0, TRANSPORT_DOWN},
        {"  ...the peer stays down", Op::LinkState, 1, 0, TRANSPORT_DOWN},
        {"a destroyed listener's number names nobody", Op::Listen, 2, 0, 0},
        {"  ...destroyed", Op::Destroy, 2, 0, 0},
        {"  ...connecting to it does nothing", Op::ConnectTo, 0, 2, 0},
        {"  ...the caller stays down", Op::LinkState, 0, 0, TRANSPORT_DOWN},
        {"listening is pending", Op::Listen, 1, 0, 0},
        {"  ...", Op::LinkState, 1, 0, TRANSPORT_PENDING},
        {"not up: send refuses", Op::Send, 0, 10, TRANSPORT_WRONGSTATE},
        {"not up: the queue depth is refused too", Op::SendNull, 0, 0, TRANSPORT_WRONGSTATE},
        {"connecting to the listener pairs them", Op::ConnectTo, 0, 1, 0},
        {"  ...caller up", Op::LinkState, 0, 0, TRANSPORT_UP},
        {"  ...listener up", Op::LinkState, 1, 0, TRANSPORT_UP},
        {"nothing waits", Op::Peek, 1, 64, TRANSPORT_NOTHING},
        {"depth of an empty queue", Op::SendNull, 0, 0, 1},
        {"send 1", Op::Send, 0, 10, 1},
        {"send 2", Op::Send, 0, 20, 2},
        {"send 3", Op::Send, 0, 30, 3},
        {"send 4", Op::Send, 0, 40, 4},
        {"send 5", Op::Send, 0, 250, 5},
        {"five queued: depth + 1", Op::SendNull, 0, 0, 6},
        {"above the maximum packet", Op::Send, 0, 251, TRANSPORT_TOOLARGE},
        {"a short buffer still learns the full length", Op::Peek, 1, 3, 10},
        {"receive takes the oldest", Op::Receive, 1, 64, 10},
        {"then the next", Op::Receive, 1, 64, 20},
        {"fill the ring: 127 packets fit 128 elements", Op::Fill, 0, 127, 127},
        {"the 128th send answers 0", Op::Send, 0, 10, 0},
        {"one side disconnects", Op::Disconnect, 0, 0, 0},
        {"  ...the other is down at once", Op::LinkState, 1, 0, TRANSPORT_DOWN},
        {"  ...and has nothing to receive", Op::Peek, 1, 64, TRANSPORT_NOTHING},
        {"  ...the one that left may not send", Op::Send, 0, 10, TRANSPORT_WRONGSTATE},
    };
    Transport* t[3];
    for (Transport*& x : t) {
        x = LOOP_create(250, 128, 128);
        ASSERT_NE(x, nullptr);
        EXPECT_STREQ(x->kind, "MEM");
    }
    std::vector<uint8_t> data(256);
    // The odd factor makes all 256 bytes different (1, 8, 15, ...). Sends start at the front, so a
    // received packet of whatever length must equal the start of this pattern.
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i * 7 + 1);
    std::string stalenumber;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Transport* x = t[s.side];
        int32_t got = 0;
        switch (s.op) {
        case Op::Listen: got = x->ops.listen(x, ""); break;
        case Op::ConnectTo: {
            const std::string number = t[s.arg] ? addressof(t[s.arg]) : stalenumber;
            got = x->ops.connect(x, number.c_str());
            break;
        }
        case Op::ConnectText: got = x->ops.connect(x, "999999999"); break;
        case Op::Send: got = x->ops.send(x, data.data(), s.arg); break;
        case Op::SendNull: got = x->ops.send(x, nullptr, 0); break;
        case Op::Peek:
        case Op::Receive: {
            // Eight spare bytes of 0xEE follow the size given to the call. The peek with 3 answers
            // 10, so min(10, 3) = 3 bytes are compared and buf[3] must still be 0xEE.
            std::vector<uint8_t> buf(static_cast<size_t>(s.arg) + 8, 0xEE);
            uint32_t tick = 0;
            got = s.op == Op::Peek ? x->ops.peek(x, buf.data(), s.arg, &tick) : x->ops.receive(x, buf.data(), s.arg, &tick);
            if (got > 0) {
                const size_t copied = static_cast<size_t>(std::min(got, s.arg));
                EXPECT_EQ(std::memcmp(buf.data(), data.data(), copied), 0);
                EXPECT_EQ(buf[copied], 0xEE) << "copied past the buffer's size";
            }
            break;
        }
        case Op::LinkState: got = x->ops.linkstate(x); break;
        case Op::Disconnect: got = x->ops.disconnect(x); break;
        case Op::Destroy:
            // The number has to be read while the transport still exists. Clearing the slot sends
            // later steps to stalenumber and keeps the final loop from destroying the transport
            // twice.
            stalenumber = addressof(x);
            x->ops.destroy(x);
            t[s.side] = nullptr;
            break;
        // Packets of 30, 40 and 250 bytes are still queued on side 1 here. The drain relies on
        // receive removing a packet even when it is given no buffer.
        case Op::Fill:
            // Empty the ring first, then count what fits.
            while (t[1]->ops.receive(t[1], nullptr, 0, nullptr) > 0) {
            }
            // Only successful sends count: after 127 the next answers 0 and ends the loop. The
            // bound of 1000 stops a ring that never fills from hanging the test.
            got = 0;
            while (x->ops.send(x, data.data(), 10) > 0 && got < 1000) got++;
            break;
        }
        EXPECT_EQ(got, s.expect);
    }
    for (Transport* x : t)
        if (x) x->ops.destroy(x);
}

TEST(LoopTransport, AddressTextsFollowTheCommonRules) {
    Transport* t = LOOP_create(250, 8, 8);
    char out[80];
    char small[63];
    EXPECT_EQ(t->ops.addresstext(t, "", out, sizeof out, 0), TRANSPORT_EMPTYTEXT);
    EXPECT_EQ(t->ops.addresstext(t, nullptr, out, sizeof out, 0), TRANSPORT_EMPTYTEXT);
    EXPECT_EQ(t->ops.addresstext(t, "localhost", small, sizeof small, 0), TRANSPORT_TOOLARGE);
    // 79 characters and their zero fill the 80 bytes exactly, which leaves no room for the empty
    // entry that closes the list.
    const std::string longtext(79, 'x');
    EXPECT_EQ(t->ops.addresstext(t, longtext.c_str(), out, sizeof out, 0), TRANSPORT_TOOLARGE);
    // The filling shows that the call itself wrote the zero at out[10]: the text takes 0 to 8 and
    // its own zero is at 9.
    std::memset(out, 'z', sizeof out);
    ASSERT_EQ(t->ops.addresstext(t, "some text", out, sizeof out, 0), 1);
    EXPECT_STREQ(out, "some text");
    EXPECT_EQ(out[10], 0) << "the list is closed by an empty entry";
    t->ops.destroy(t);
}

// The data-arrived notice runs with the loopback lock released: a notice that hands the work to
// another thread, which sends on the same pair, must not wait for the first send to return.
std::atomic<bool> noticesentback{false};
Transport* noticepeer = nullptr;

void sendbackfromanotherthread(Transport*, uint32_t flags) {
    EXPECT_EQ(flags, 1u);
    std::atomic<bool> done{false};
    std::thread other([&] {
        noticepeer->ops.send(noticepeer, "back", 4);
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read before the join, since after it the flag would be true in any case. The join must still
    // come before the return, because the thread uses the local done by reference.
    noticesentback = done.load();
    other.join();
}

// Only b is given a notice here, so the answer arriving at a starts no further round. The flag is
// checked straight after send, so the notice has to finish before send returns.
TEST(LoopTransport, DataArrivedNoticeRunsOutsideTheLock) {
    Transport* a = LOOP_create(250, 16, 16);
    Transport* b = LOOP_create(250, 16, 16);
    b->ops.listen(b, "");
    a->ops.connect(a, addressof(b).c_str());
    ASSERT_EQ(b->ops.linkstate(b), TRANSPORT_UP);
    noticepeer = b;
    b->dataarrived = sendbackfromanotherthread;
    EXPECT_EQ(a->ops.send(a, "ping", 4), 1);
    EXPECT_TRUE(noticesentback);
    char buf[8] = {};
    EXPECT_EQ(a->ops.receive(a, buf, sizeof buf, nullptr), 4);
    EXPECT_STREQ(buf, "back");
    a->ops.destroy(a);
    b->ops.destroy(b);
}

}  // namespace
