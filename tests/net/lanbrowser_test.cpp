/*
 * Feeds LAN game adverts to a browser and checks the tab-separated lines that querygames returns.
 * The first tests pass datagrams straight in through LAN_feeddatagram with a chosen sender
 * address, which the browser then puts into the lines. The last test uses real sockets: a second
 * socket on the browse port picks up what the browser broadcasts and sends it a query. A new
 * browser is started for each test and stopped after it. Where an advert has to vanish, the tests
 * poll with waitfor, because the change need not show in the very next query.
 */
#include "net/lanbrowser.h"
#include "nettestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nettest;

namespace {

const uint32_t FAR_HOST = 0x0A010203u;   // 10.1.2.3, only ever a sender address fed in-process

// Makes a full-size datagram with an empty extra text. An entry such as UDP:~1:1791 leaves the
// address for the receiving browser to fill in, and an empty list makes the datagram a withdrawal.
std::vector<uint8_t> advert(const char* name, const char* addresses, int lifetime = 30, const char* gameid = "TOLVAR2000") {
    std::vector<uint8_t> d(LAN_ADVERTSIZE);
    LAN_makeadvert(d.data(), gameid, name, "", addresses, lifetime);
    return d;
}

// The buffer has 16 bytes of '#' beyond the size passed on, so a write past that size is seen as a
// changed byte. A negative count comes back as an empty string, just like no lines, so a caller
// that must tell the two apart passes lines. The 0 before max leaves out the browser's own
// adverts.
std::string query(LanBrowser* b, const char* kinds, int32_t size, int32_t max, int32_t* lines = nullptr) {
    std::vector<char> out(static_cast<size_t>(size) + 16, '#');
    const int32_t n = querygames(b, "TOLVAR2000", kinds, out.data(), size, 0, max);
    if (lines) *lines = n;
    for (size_t i = static_cast<size_t>(size); i < out.size(); i++) EXPECT_EQ(out[i], '#') << "written past size";
    return n < 0 ? std::string() : std::string(out.data());
}

struct Browser : ::testing::Test {
    LanBrowser* b = nullptr;
    void SetUp() override {
        // Broadcasts stay on this machine, however the test is started.
        setenv("TOLVAR_NETLOOPBACK", "1", 1);
        PLAT_shimconfigure();
        b = startbrowser();
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override { stopbrowser(b); }
};

TEST_F(Browser, HeardAdvertsBecomeLinesOfTheirAddresses) {
    const auto both = advert("Far Game", "UDP:~1:1791\tIPX:~2:1791");
    LAN_feeddatagram(b, LAN_FAMILY_UDP, both.data(), LAN_ADVERTSIZE, FAR_HOST, PLAT_millis());
    struct Case {
        // The kinds choose address types, an empty string takes them all, and max 0 sets no limit.
        // Lines keep the advert's order, not that of kinds: "IPX\tUDP" with max 1 still yields the
        // UDP line.
        const char* kinds;
        int32_t max;
        std::string expected;
    };
    // Heard over UDP only: the IPX entry has no address to put in and makes no line.
    const Case udponly[] = {
        {"IPX\tUDP", 1, "Far Game\t\tUDP:10.1.2.3:1791\n"},
        {"", 0, "Far Game\t\tUDP:10.1.2.3:1791\n"},
        {"IPX", 0, ""},
    };
    for (const Case& c : udponly) {
        SCOPED_TRACE(c.kinds);
        EXPECT_EQ(query(b, c.kinds, 1024, c.max), c.expected);
    }
    LAN_feeddatagram(b, LAN_FAMILY_IPX, both.data(), LAN_ADVERTSIZE, FAR_HOST, PLAT_millis());
    const Case heardboth[] = {
        {"IPX\tUDP", 1, "Far Game\t\tUDP:10.1.2.3:1791\n"},
        {"IPX\tUDP", 0, "Far Game\t\tUDP:10.1.2.3:1791\nFar Game\t\tIPX:0a010200,00000a010203:1791\n"},
        {"IPX", 5, "Far Game\t\tIPX:0a010200,00000a010203:1791\n"},
        {"TCP", 0, ""},
    };
    for (const Case& c : heardboth) {
        SCOPED_TRACE(c.kinds);
        EXPECT_EQ(query(b, c.kinds, 1024, c.max), c.expected);
    }
}

TEST_F(Browser, MalformedAdvertsAndSmallBuffersAreHandled) {
    const uint32_t now = PLAT_millis();
    auto shortone = advert("Short", "UDP:~1:1791");
    // The buffer is whole but the length passed is one byte short, which is enough for the advert
    // to be dropped.
    LAN_feeddatagram(b, LAN_FAMILY_UDP, shortone.data(), LAN_ADVERTSIZE - 1, FAR_HOST, now);
    auto badsig = advert("Unsigned", "UDP:~1:1791");
    badsig[1] = 0;
    LAN_feeddatagram(b, LAN_FAMILY_UDP, badsig.data(), LAN_ADVERTSIZE, FAR_HOST, now);
    auto othergame = advert("Other", "UDP:~1:1791", 30, "SOMEGAME");
    LAN_feeddatagram(b, LAN_FAMILY_UDP, othergame.data(), LAN_ADVERTSIZE, FAR_HOST, now);
    EXPECT_EQ(query(b, "", 1024, 0), "");
    // Texts filling their fields without a NUL end at the field's end; bad entries make no line.
    auto full = advert("x", "");
    // The name lies at 36, the extra text at 68 and the addresses at 100, with no gap between
    // them, so a read that ran past one field would pick up the next one's letters.
    std::memset(full.data() + 36, 'N', 32);
    std::memset(full.data() + 68, 'E', 32);
    // UD is too short for a kind, UDPx has no colon after its three letters, and the IPX entry has
    // no address because this was heard over UDP. The fill of 'A' after the last tab is one more
    // bad entry.
    const char* list = "UDP:~1:1791\tUD:x\tUDPx~1:1\tIPX:~2:1791\t";
    std::memset(full.data() + 100, 'A', 128);
    std::memcpy(full.data() + 100, list, std::strlen(list));
    LAN_feeddatagram(b, LAN_FAMILY_UDP, full.data(), LAN_ADVERTSIZE, FAR_HOST, now);
    const std::string name(32, 'N'), extra(32, 'E');
    EXPECT_EQ(query(b, "", 1024, 0), name + "\t" + extra + "\tUDP:10.1.2.3:1791\n");
    // Several games and a size that holds only some of their lines.
    for (const char* n : {"Game One", "Game Two", "Game Three"}) {
        const auto d = advert(n, "UDP:~1:1791");
        LAN_feeddatagram(b, LAN_FAMILY_UDP, d.data(), LAN_ADVERTSIZE, FAR_HOST, now);
    }
    int32_t lines = 0;
    // The first line takes 30 bytes and the next would take 28. With the 4-byte "...\n" and the
    // NUL that makes 63, more than 60, so the output stops after one line. The game heard last
    // comes first.
    const std::string cut = query(b, "UDP", 60, 0, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(cut, "Game Three\t\tUDP:10.1.2.3:1791\n...\n");
    // Room for the marker is kept back before a line is written: 34 is one byte short of the 30 +
    // 4 + 1 that the first line needs, and 5 just holds the marker and its NUL.
    for (int32_t size : {5, 6, 12, 34}) {
        const std::string tiny = query(b, "UDP", size, 0, &lines);
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(tiny, "...\n");
    }
    EXPECT_EQ(query(b, "UDP", 4, 0, &lines), "");
    EXPECT_EQ(lines, -1);
}

TEST_F(Browser, HeardAdvertsExpireAfterTwiceTheirLifetimeAndASecond) {
    PLAT_usevirtualclock(100000, 1);
    const auto d = advert("Far Game", "UDP:~1:1791", 30);   // what an advert made with lifetime 0 carries
    LAN_feeddatagram(b, LAN_FAMILY_UDP, d.data(), LAN_ADVERTSIZE, FAR_HOST, PLAT_millis());
    PLAT_advanceclock(61000);
    // Real time passes here so that an expiry that came too early would show before the check. At
    // exactly 2 * 30 + 1 = 61 seconds the advert is still listed.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_NE(query(b, "", 1024, 0), "") << "kept for 61 s";
    PLAT_advanceclock(2);
    EXPECT_TRUE(waitfor([&] { return query(b, "", 1024, 0).empty(); }, 2000));
    // A withdrawal (an empty address list) drops it at once.
    LAN_feeddatagram(b, LAN_FAMILY_UDP, d.data(), LAN_ADVERTSIZE, FAR_HOST, PLAT_millis());
    const auto farewell = advert("Far Game", "", 30);
    LAN_feeddatagram(b, LAN_FAMILY_UDP, farewell.data(), LAN_ADVERTSIZE, FAR_HOST, PLAT_millis());
    EXPECT_TRUE(waitfor([&] { return query(b, "", 1024, 0).empty(); }, 2000));
    PLAT_userealclock();
}

// A raw socket on the browse port hears what the browser broadcasts over loopback.
struct Listener {
    int sock = PLAT_udpsocket();
    Listener() {
        // The browser uses the same port, so address reuse has to be set before the bind.
        PLAT_setreuseaddr(sock);
        EXPECT_TRUE(PLAT_bind(sock, PlatAddr{0, LAN_BROWSEPORT}));
    }
    ~Listener() { PLAT_closesocket(sock); }
    // The next advert of the name within ms.
    std::vector<uint8_t> next(const char* name, int ms) {
        // The extra byte keeps a longer datagram from passing as an advert. The whole buffer is
        // returned, so a found advert has size LAN_ADVERTSIZE + 1 and an empty vector means that
        // the time ran out.
        std::vector<uint8_t> d(LAN_ADVERTSIZE + 1);
        bool found = false;
        waitfor([&] {
            while (PLAT_recvfrom(sock, d.data(), static_cast<int>(d.size()), nullptr) == LAN_ADVERTSIZE)
                if (std::strcmp(reinterpret_cast<const char*>(d.data()) + 36, name) == 0) return found = true;
            return false;
        }, ms);
        return found ? d : std::vector<uint8_t>{};
    }
};

TEST_F(Browser, OwnAdvertsCarryTheirLifetimeAndAnswerQueries) {
    Listener listener;
    ASSERT_TRUE(openbrowseudp(b));
    struct Case {
        const char* name;
        int32_t lifetime;
        uint8_t sent;
    };
    // A lifetime of 0 is sent as 30, values below 2 are raised to 2 and 251 is lowered to 250. The
    // sent value is read back from byte 3 of the datagram.
    const Case cases[] = {{"L0", 0, 30}, {"L1", 1, 2}, {"Lneg", -4, 2}, {"L2", 2, 2}, {"L251", 251, 250}, {"L100", 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(advertisegame(b, "TOLVAR2000", c.name, "", "UDP:~1:1791", c.lifetime), 0);
        const auto d = listener.next(c.name, 2000);
        ASSERT_EQ(d.size(), static_cast<size_t>(LAN_ADVERTSIZE + 1));
        EXPECT_EQ(d[3], c.sent);
    }
    // The browser hears its own adverts and leaves them out unless asked.
    ASSERT_TRUE(waitfor([&] {
        // With the argument 1 the browser's own adverts are listed too, one line for each of the
        // six cases.
        char out[1024];
        return querygames(b, "TOLVAR2000", "UDP", out, sizeof out, 1, 0) == 6;
    }, 2000));
    EXPECT_EQ(query(b, "UDP", 1024, 0), "");
    // A query makes a long-lived advert come again within about a second.
    listener.next("L251", 600);
    // Null texts and lifetime 0 make a query. The listener call before it can take one L251 advert
    // already sent off the socket, so that it is not mistaken for the answer.
    std::vector<uint8_t> q(LAN_ADVERTSIZE);
    LAN_makeadvert(q.data(), nullptr, nullptr, nullptr, nullptr, 0);
    const auto asked = PLAT_millis();
    PLAT_sendto(listener.sock, q.data(), LAN_ADVERTSIZE, PlatAddr{PLAT_LOOPBACK, LAN_BROWSEPORT}, 0);
    EXPECT_EQ(listener.next("L251", 2500).size(), static_cast<size_t>(LAN_ADVERTSIZE + 1));
    EXPECT_LE(PLAT_elapsed(PLAT_millis(), asked), 2000u);
    // Withdrawing sends the farewell: an empty address list.
    EXPECT_EQ(unadvertisegame(b, "TOLVAR2000", "L100"), -1);
    const auto farewell = listener.next("L100", 2000);
    ASSERT_FALSE(farewell.empty());
    // The address list starts at byte 100, so a zero there means that it is empty.
    EXPECT_EQ(farewell[100], 0);
    EXPECT_TRUE(waitfor([&] {
        char out[1024];
        return querygames(b, "TOLVAR2000", "UDP", out, sizeof out, 1, 0) == 5;
    }, 2000));
}

}  // namespace
