#include "net/modemtransport.h"
#include "net/serialtransport.h"
#include "nettestutil.h"
#include "platform/telephony.h"

#include <gtest/gtest.h>

#include <string>


using namespace nettest;

namespace {

// Two lines of the telephony stand-in for the scope.
struct Lines {
    // The variable has to be set before MODEM_create, so the tests open their scope first. The
    // destructor removes it and does not bring back an earlier value.
    explicit Lines(const char* value) { setenv("TOLVAR_MODEMLINES", value, 1); }
    ~Lines() { unsetenv("TOLVAR_MODEMLINES"); }
};

constexpr const char* TWO_LINES = "Line A=15601;Line B=15602";

TEST(ModemTransport, NoLineNoTransport) {
    for (const char* lines : {"", "Line A", "Line A=0;Line B=70000"}) {
        Lines scope(lines);
        EXPECT_EQ(MODEM_create(250, 32, 32), nullptr) << lines;
    }
    Lines scope("Only=15603");
    Transport* t = MODEM_create(250, 32, 32);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->kind, "TAPI");
    t->ops.destroy(t);
}

TEST(ModemTransport, LinesByName) {
    Lines scope(TWO_LINES);
    Transport* t = MODEM_create(250, 32, 32);
    ASSERT_NE(t, nullptr);
    char out[64];
    const struct {
        const char* text;
        char separator;
        // Built with an explicit length because the answers hold zeros: "Line A,Line B" is 13
        // characters, and two closing zeros make 15.
        std::string answer;
    } cases[] = {
        {"localhost", ',', std::string("Line A,Line B\0\0", 15)},
        {"localhost", 0, std::string("Line A\0Line B\0\0", 15)},
        {"line b", ',', std::string("1\0\0", 3)},
        {"LINE A", ',', std::string("0\0\0", 3)},
        {"Line C", ',', std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t->ops.addresstext(t, c.text, out, sizeof out, c.separator), 1) << c.text;
        EXPECT_EQ(std::string(out, c.answer.size()), c.answer) << c.text;
    }
    EXPECT_EQ(t->ops.addresstext(t, "", out, sizeof out, ','), TRANSPORT_EMPTYTEXT);
    // Without a colon there is no number: nothing starts, and a proper text still can.
    EXPECT_EQ(t->ops.connect(t, "Line B"), TRANSPORT_NOADDRESS);
    EXPECT_EQ(MODEM_state(t), 2);
    EXPECT_EQ(MODEM_line(t), -1);
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_DOWN);
    EXPECT_EQ(t->ops.connect(t, "Line C:127.0.0.1:15601"), TRANSPORT_NOADDRESS);
    // Nobody answers on that port: the attempt ends as failed, and the caller never waited for it.
    EXPECT_EQ(t->ops.connect(t, "Line B:127.0.0.1:1"), 0);
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_PENDING);
    EXPECT_EQ(t->ops.connect(t, "Line B:127.0.0.1:1"), TRANSPORT_WRONGSTATE);
    t->ops.destroy(t);
}

TEST(ModemTransport, UnresolvableNumberFails) {
    Lines scope(TWO_LINES);
    Transport* t = MODEM_create(250, 32, 32);
    ASSERT_NE(t, nullptr);
    // The text before the colon may be an index instead of a name, here 1 for Line B. The reserved
    // .invalid domain never resolves, yet connect answers 0 and the failure shows later as state
    // 8.
    EXPECT_EQ(t->ops.connect(t, "1:no-such-host.invalid"), 0);
    EXPECT_TRUE(waitfor([&] { return MODEM_state(t) == 8; }, 5000));
    EXPECT_EQ(t->ops.linkstate(t), TRANSPORT_DOWN);
    t->ops.destroy(t);
}

// As a member, scope sets the lines before SetUp creates the transports and removes them after
// TearDown. The pointers start as null because TearDown also runs when SetUp stops early.
struct Call : ::testing::Test {
    Lines scope{TWO_LINES};
    Transport* host = nullptr;
    Transport* join = nullptr;
    void SetUp() override {
        host = MODEM_create(250, 128, 128);
        join = MODEM_create(250, 128, 128);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(join, nullptr);
        ASSERT_EQ(host->ops.listen(host, "Line A"), 0);
        ASSERT_EQ(join->ops.connect(join, "Line B:127.0.0.1:15601"), 0);
        ASSERT_TRUE(waitfor([&] { return linkup(host) && linkup(join); }, 5000))
            << MODEM_state(host) << " " << MODEM_state(join);
    }
    void TearDown() override {
        if (join) join->ops.destroy(join);
        if (host) host->ops.destroy(host);
    }
};

TEST_F(Call, PacketsTravelThroughTheCall) {
    EXPECT_EQ(MODEM_state(host), 5);
    EXPECT_EQ(MODEM_state(join), 5);
    exchange(host, join, 2000, 60, nullptr, SERIAL_MAXDATA);
    // The call's traffic counts as the modem's own (the figures a match reports).
    for (Transport* t : {host, join}) {
        EXPECT_GE(t->wirebytessent.load(), 2000u * (SERIAL_FRAMEOVERHEAD + 1));
        EXPECT_GE(t->wirebytesreceived.load(), 2000u * (SERIAL_FRAMEOVERHEAD + 1));
        EXPECT_GE(t->wirepacketsreceived.load(), 2000u);
    }
}

TEST_F(Call, AThirdCallerIsRefused) {
    // A connection to the answering line while its call is up is closed at once.
    const int s = PLAT_tcpsocket();
    ASSERT_TRUE(PLAT_connect(s, PlatAddr{PLAT_LOOPBACK, 15601}));
    char byte;
    // A receive of 0 means the other end closed the connection. The count of 1 and the exchange
    // below show that the first call went on.
    EXPECT_TRUE(waitfor([&] { return PLAT_recv(s, &byte, 1) == 0; }, 2000)) << "the call was taken over";
    PLAT_closesocket(s);
    EXPECT_EQ(MODEM_calls(host), 1);
    exchange(host, join, 200, 20, nullptr, SERIAL_MAXDATA);
}

TEST_F(Call, ADroppedCallIsRestoredWithoutLosingPackets) {
    bool stayedup = true;
    bool dropped = false;
    exchange(host, join, 3000, 60,
             [&](int got) {
                 stayedup = stayedup && host->ops.linkstate(host) == TRANSPORT_UP && join->ops.linkstate(join) == TRANSPORT_UP;
                 // One drop, at 500 of the 3000 packets, so there is traffic before and after it.
                 // Once a callback has seen either link down, stayedup remains false.
                 if (!dropped && got >= 500) {
                     PLAT_dropcall(MODEM_line(join));
                     dropped = true;
                 }
                 return false;
             },
             SERIAL_MAXDATA);
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(stayedup) << "the link went down while the call was restored";
    EXPECT_EQ(MODEM_calls(join), 2);
    EXPECT_EQ(MODEM_calls(host), 2);
    EXPECT_EQ(MODEM_state(join), 5);
}

}  // namespace

namespace {

TEST(ModemDrop, TheDialingSidesCallDropsOnceAtTheTimeGiven) {
    Lines scope(TWO_LINES);
    const std::string at = std::to_string(PLAT_millis() + 400);
    // The drop time is absolute, 400 ms from now. It is set only around the two creates, so they
    // must take it over before it is removed.
    setenv("TOLVAR_MODEMDROP", at.c_str(), 1);
    Transport* host = MODEM_create(250, 128, 128);
    Transport* join = MODEM_create(250, 128, 128);
    unsetenv("TOLVAR_MODEMDROP");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(join, nullptr);
    ASSERT_EQ(host->ops.listen(host, "0"), 0);
    ASSERT_EQ(join->ops.connect(join, "Line B:IP_ADDRESS 127.0.0.1:15601"), 0);
    ASSERT_TRUE(waitfor([&] { return linkup(host) && linkup(join); }, 5000));
    bool waited = false;
    // From 1500 packets on, the callback holds until the second call is counted. Without that wait
    // a fast exchange could be over before the 400 ms have passed.
    exchange(host, join, 2000, 60,
             [&](int got) {
                 // The last packets go after the drop.
                 if (got >= 1500 && !waited) waited = waitfor([&] { return MODEM_calls(join) == 2; }, 3000);
                 return false;
             },
             SERIAL_MAXDATA);
    EXPECT_EQ(MODEM_calls(join), 2) << "dropped and dialled again";
    EXPECT_EQ(MODEM_calls(host), 2);
    join->ops.destroy(join);
    host->ops.destroy(host);
}

}  // namespace

namespace {

// "+MS" counts from the stand-in's start, for runs whose clock has no known origin: the call stays up
// past MS of the clock's own count (long past here) and drops once MS after the start.
TEST(ModemDrop, APlusTimeCountsFromTheStart) {
    Lines scope(TWO_LINES);
    PLAT_usevirtualclock(500000, 1);
    setenv("TOLVAR_MODEMDROP", "+4000", 1);
    Transport* host = MODEM_create(250, 128, 128);
    Transport* join = MODEM_create(250, 128, 128);
    unsetenv("TOLVAR_MODEMDROP");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(join, nullptr);
    ASSERT_EQ(host->ops.listen(host, "Line A"), 0);
    ASSERT_EQ(join->ops.connect(join, "Line B:127.0.0.1:15601"), 0);
    ASSERT_TRUE(waitfor([&] { return linkup(host) && linkup(join); }, 5000));
    // 3990 stays 10 short of the 4000 and 20 more makes 4010. The wait between them is meant to
    // fail: it gives an early drop time to show itself.
    PLAT_advanceclock(3990);
    EXPECT_FALSE(waitfor([&] { return MODEM_calls(join) > 1; }, 300)) << "dropped before its time";
    PLAT_advanceclock(20);
    EXPECT_TRUE(waitfor([&] { return MODEM_calls(join) == 2; }, 3000)) << "never dropped";
    EXPECT_TRUE(waitfor([&] { return linkup(host) && linkup(join); }, 5000)) << "not restored";
    join->ops.destroy(join);
    host->ops.destroy(host);
    // The clock is shared by the whole program, so later tests need the real one back.
    PLAT_userealclock();
}

}  // namespace
