/*
 * Checks the rules behind the connect screen. connectrequest turns the typed fields into either a
 * status to show or the arguments of a call, and the status functions map network tags to an index
 * into the shown texts. The list functions build tab-separated lines for devices and take names
 * and addresses out of such lines, for found games as well. A ConnectLink carries the outcome of a
 * start, so its test runs between NET_init and NET_shutdown, while the device test works through
 * environment variables that it removes at the end.
 */
#include "net/connectscreen.h"

#include "net/net.h"
#include "net/sessionlayer.h"
#include "serialtestutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ConnectRules, HostAndJoinPerTypeAndAction) {
    const char* ser = "SER:COM1:57600,-RTS,-CTS";
    const char* tap = "TAP:Line A";
    struct Row {
        const char* what;
        int type, action;
        const char *entry, *name, *selected;
        int status;                     // -1: a call is made
        uint32_t kind;
        const char *address, *peer, *gamename;
    };
    // What the entry field means depends on type and action: the game name for a LAN host, the
    // peer for an Internet join, and the number, passed as peer too, for a serial join. The
    // selected list line becomes the address for a LAN join and for serial calls. Joining over a
    // TAP line needs a number, over a SER port it does not, and hosting on a TAP line needs none.
    // Leading blanks are trimmed, so a field of blanks counts as empty.
    const Row rows[] = {
        {"no name", CONNTYPE_LAN, CONNECT_HOST, "GAME", "", "", CONNSTATUS_NONAME, 0, "", "", ""},
        {"a name of blanks only", CONNTYPE_INTERNET, CONNECT_JOIN, "1.2.3.4", "   ", "", CONNSTATUS_NONAME, 0, "", "", ""},
        {"lan join, no game chosen", CONNTYPE_LAN, CONNECT_JOIN, "", "ANN", "", CONNSTATUS_NOGAME, 0, "", "", ""},
        {"lan join", CONNTYPE_LAN, CONNECT_JOIN, "", "ANN", "UDP:127.0.0.1:9", -1, NETKIND_LAN, "UDP:127.0.0.1:9", "", ""},
        {"lan host, no game name", CONNTYPE_LAN, CONNECT_HOST, "  ", "ANN", "", CONNSTATUS_NOGAMENAME, 0, "", "", ""},
        {"lan host", CONNTYPE_LAN, CONNECT_HOST, "  ANN's Game", " ANN", "", -1, NETKIND_LAN, "", "", "ANN's Game"},
        {"internet join, no address", CONNTYPE_INTERNET, CONNECT_JOIN, " ", "ANN", "", CONNSTATUS_NOADDRESS, 0, "", "", ""},
        {"internet join", CONNTYPE_INTERNET, CONNECT_JOIN, " 10.0.0.2", "ANN", "", -1, NETKIND_INTERNET, "", "10.0.0.2", ""},
        {"internet host", CONNTYPE_INTERNET, CONNECT_HOST, "", "ANN", "", -1, NETKIND_INTERNET, "", "", ""},
        {"modem join without a number", CONNTYPE_SERIAL, CONNECT_JOIN, "", "ANN", tap, CONNSTATUS_NOPHONE, 0, "", "", ""},
        {"serial join without a number", CONNTYPE_SERIAL, CONNECT_JOIN, "", "ANN", ser, -1, NETKIND_SERIAL, ser, "", ""},
        {"no device", CONNTYPE_SERIAL, CONNECT_JOIN, "5551234", "ANN", "", CONNSTATUS_NODEVICE, 0, "", "", ""},
        {"no device, host", CONNTYPE_SERIAL, CONNECT_HOST, "", "ANN", "", CONNSTATUS_NODEVICE, 0, "", "", ""},
        {"modem join", CONNTYPE_SERIAL, CONNECT_JOIN, "5551234", "ANN", tap, -1, NETKIND_SERIAL, tap, "5551234", ""},
        {"modem host", CONNTYPE_SERIAL, CONNECT_HOST, "", "ANN", tap, -1, NETKIND_SERIAL, tap, "", ""},
    };
    for (const Row& row : rows) {
        ConnectCall call{};
        // The password is given with a leading blank, so the check for "pw" below shows that it is
        // trimmed like the other fields.
        const ConnectFields fields{row.type, row.entry, row.name, " pw", row.selected};
        ASSERT_EQ(connectrequest(fields, row.action, &call), row.status) << row.what;
        // A refused request makes no call, so there are no arguments to compare.
        if (row.status >= 0) continue;
        // The action is compared directly with the host flag, so CONNECT_HOST and CONNECT_JOIN
        // have to keep the values the call uses for hosting and joining.
        EXPECT_EQ(call.host, row.action) << row.what;
        EXPECT_EQ(call.kind, row.kind) << row.what;
        EXPECT_STREQ(call.address, row.address) << row.what;
        EXPECT_STREQ(call.peer, row.peer) << row.what;
        EXPECT_STREQ(call.gamename, row.gamename) << row.what;
        EXPECT_STREQ(call.name, "ANN") << row.what;
        EXPECT_STREQ(call.password, "pw") << row.what;
    }
}

TEST(ConnectStatus, TextsPerStateAndRefusal) {
    struct Row {
        uint32_t tag;
        bool state;
        const char* text;
    };
    const Row rows[] = {
        {NETSTATE_AUTH, true, "Authenticating..."},   {NETSTATE_FAIL, true, "Failed to connect..."},
        {NETSTATE_HOST, true, "Waiting for player..."}, {NETSTATE_JOIN, true, "Joining..."},
        {NETSTATE_OFFLINE, true, "Offline"},           {NETSTATE_PLAY, true, "Online"},
        {NETSTATE_TERM, true, "Terminated..."},        {NETTAG("pass"), false, "Error: Invalid password"},
        {NETTAG("rost"), false, "Error: Roster version does not match"},
        {NETTAG("sync"), false, "Error: Synchronization failure"},
        {NETTAG("vers"), false, "Error: Tolvar version does not match"},
    };
    for (const Row& row : rows) {
        const int status = row.state ? connectstatusforstate(row.tag) : connectstatusforend(row.tag);
        // The status is used as an index into the texts on the next line, so a negative one has to
        // stop the test here.
        ASSERT_GE(status, 0);
        EXPECT_STREQ(connectstatustexts[status], row.text);
    }
    // An ending that is no error to report gives no text, and neither does a state tag of 0.
    EXPECT_EQ(connectstatusforend(NETTAG("none")), CONNSTATUS_NONE);
    EXPECT_EQ(connectstatusforend(NETTAG("user")), CONNSTATUS_NONE);
    EXPECT_EQ(connectstatusforstate(0), CONNSTATUS_NONE);
}

TEST(ConnectLists, DeviceLinesAndTheirNames) {
    // The names lie back to back and an empty one ends them. The counts 2 and 1 split them: the
    // first two become SER addresses with their line settings, the third a TAP address.
    const char names[] = "COM1\0COM3\0Standard 56000 bps Modem\0\0";
    char lines[CONNECT_TEXTSIZE];
    EXPECT_EQ(makedevicelines(names, 2, 1, lines, sizeof lines), 3);
    // The two leading tabs leave fields 0 and 1 empty and put the address in field 2, where the
    // games text has it as well, so listfield reads both.
    EXPECT_STREQ(lines, "\t\tSER:COM1:57600,-RTS,-CTS\n\t\tSER:COM3:57600,-RTS,-CTS\n\t\tTAP:Standard 56000 bps Modem\n");
    char field[64];
    ASSERT_TRUE(listfield(lines, 2, 2, field, sizeof field));
    EXPECT_STREQ(field, "TAP:Standard 56000 bps Modem");
    ASSERT_TRUE(listfield(lines, 0, 2, field, sizeof field));
    EXPECT_STREQ(field, "SER:COM1:57600,-RTS,-CTS");
    EXPECT_FALSE(listfield(lines, 3, 2, field, sizeof field));
    char shown[256];
    ASSERT_EQ(listnames(lines, true, shown, sizeof shown), 3);
    EXPECT_STREQ(shown, "COM1");
    // COM1 and its NUL take 5 bytes, and so do COM3 and its NUL, so the names start at 0, 5 and
    // 10.
    EXPECT_STREQ(shown + 5, "COM3");
    EXPECT_STREQ(shown + 10, "Standard 56000 bps") << "wrapped to 20 at a blank";

    // One line takes 2 tabs, 24 characters and a newline, 27 bytes, and fits in 30 with its NUL. A
    // second would bring it to 55. The array is larger than the size passed on, so its last byte
    // shows a write far beyond the limit.
    char small[40];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(makedevicelines(names, 2, 1, small, 30), 1) << "only whole lines that fit";
    EXPECT_EQ(small[39], '#');
}

TEST(ConnectLists, GamesTextShowsNamesAndGivesAddresses) {
    // Tabs in a row are not merged: the first game has an empty middle field and the second has
    // "x", yet the address is field 2 in both.
    const char games[] = "ANN's Game\t\tUDP:127.0.0.1:5000\nBOB's Game\tx\tIPX:00000000:0A0B0C0D0E0F:5000\n";
    char shown[256];
    ASSERT_EQ(listnames(games, false, shown, sizeof shown), 2);
    EXPECT_STREQ(shown, "ANN's Game");
    EXPECT_STREQ(shown + 11, "BOB's Game");
    char address[64];
    ASSERT_TRUE(listfield(games, 1, 2, address, sizeof address));
    EXPECT_STREQ(address, "IPX:00000000:0A0B0C0D0E0F:5000");
    EXPECT_EQ(listnames("", false, shown, sizeof shown), 0);
}

TEST(ConnectLists, DevicesOfBothTransports) {
    // A pseudo-terminal plays the one serial port that exists, so the test needs no hardware.
    serialtest::Pty pty;
    ASSERT_FALSE(pty.path.empty());
    struct Row {
        std::string comports;
        const char* lines;
        int32_t count, serial, modem;
        std::vector<std::string> names;
    };
    const std::string none = "COM1=/nonexistent/a,COM2=/nonexistent/b,COM3=/nonexistent/c,COM4=/nonexistent/d";
    // Serial ports are listed before modem lines. Without a device the list still holds the row
    // NONE and the result is 1, so a caller has to look at the two counts to tell this from one
    // real device.
    const Row rows[] = {
        {none, "", 1, 0, 0, {"NONE"}},
        {"COM1=/nonexistent/a,COM2=" + pty.path + ",COM3=/nonexistent/c,COM4=/nonexistent/d", "Line A=15601;Line B=15602",
         3, 1, 2, {"COM2", "Line A", "Line B"}},
        {none, "Line A=15601", 1, 0, 1, {"Line A"}},
    };
    for (const Row& row : rows) {
        setenv("TOLVAR_COMPORTS", row.comports.c_str(), 1);
        setenv("TOLVAR_MODEMLINES", row.lines, 1);
        char buffer[CONNECT_DEVICESIZE];
        // Started at -1, so a count that was never written would not pass for 0.
        int32_t serial = -1, modem = -1;
        EXPECT_EQ(listdevices(buffer, sizeof buffer, &serial, &modem), row.count) << row.lines;
        EXPECT_EQ(serial, row.serial);
        EXPECT_EQ(modem, row.modem);
        std::vector<std::string> names;
        for (const char* n = buffer; *n; n += std::strlen(n) + 1) names.emplace_back(n);
        EXPECT_EQ(names, row.names) << row.lines;
    }
    // The environment belongs to the whole process, so values left here would reach later tests.
    unsetenv("TOLVAR_COMPORTS");
    unsetenv("TOLVAR_MODEMLINES");
}

TEST(ConnectFieldsText, TrimAndDefaultName) {
    // Only the front is trimmed; the blank behind the name stays.
    char text[] = "   ANN ";
    trimleading(text);
    EXPECT_STREQ(text, "ANN ");
    char name[32];
    connectdefaultname(name, sizeof name);
    // The default name itself is not pinned down, just that it fits the name field.
    EXPECT_LE(std::strlen(name), size_t(CONNECT_NAMEMAX));
}

}  // namespace

namespace {

TEST(ConnectLinkState, ErrorsAndRefusedStartsReEnableTheType) {
    NET_init();
    ConnectLink link;
    CONN_init(&link);
    EXPECT_EQ(link.status, CONNSTATUS_OFFLINE);
    link.type = CONNTYPE_SERIAL;
    std::strcpy(link.name, "ANN");
    CONN_hostjoin(&link, CONNECT_HOST);
    EXPECT_EQ(link.status, CONNSTATUS_NODEVICE);
    EXPECT_TRUE(link.typeenabled);
    // The text is not empty, so it passes the check for a device and the request gets as far as
    // the network, which turns it down. The outcome has to look as if nothing had been started:
    // the type can be changed again, lastaction is -1 and CONN_follow has nothing to follow.
    std::strcpy(link.selected, "COM1");  // neither a port nor a line address
    CONN_hostjoin(&link, CONNECT_HOST);
    EXPECT_EQ(link.status, CONNSTATUS_FAILED) << "a start the network refuses is no start";
    EXPECT_TRUE(link.typeenabled);
    EXPECT_EQ(link.lastaction, -1);
    EXPECT_FALSE(CONN_follow(&link));
    NET_shutdown();
}

}  // namespace
