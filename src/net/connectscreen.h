// The connect screen: host or join a network game over the local network, the internet, a serial
// cable or a modem; the games found on the LAN, the internet address of this machine and the serial
// and modem devices; a status line that follows the link and explains a refused login. Also the
// network's start-up and shut-down with the device lists.
#pragma once
#include <cstdint>

enum : int { CONNTYPE_LAN = 0, CONNTYPE_INTERNET = 1, CONNTYPE_SERIAL = 2, CONNTYPES = 3 };
enum : int { CONNECT_JOIN = 0, CONNECT_HOST = 1 };
constexpr int CONNECT_ENTRYMAX = 30, CONNECT_NAMEMAX = 10, CONNECT_PASSWORDMAX = 8;
constexpr int CONNECT_TEXTSIZE = 1024, CONNECT_DEVICESIZE = 256;
constexpr const char* CONNECT_GAMEID = "TOLVAR2000";
constexpr const char* CONNECT_GAMEKINDS = "IPX\tUDP";

extern const char* const connecttypenames[CONNTYPES];
extern const char* const connectlisttitles[CONNTYPES];
extern const char* const connectcaptions[CONNTYPES];

// Status line texts by index.
enum : int {
    CONNSTATUS_NOPHONE = 0, CONNSTATUS_NODEVICE = 1, CONNSTATUS_NOGAME = 2, CONNSTATUS_NONAME = 3,
    CONNSTATUS_NOGAMENAME = 4, CONNSTATUS_NOADDRESS = 5, CONNSTATUS_ONLINE = 6, CONNSTATUS_OFFLINE = 7,
    CONNSTATUS_WAITING = 8, CONNSTATUS_JOINING = 9, CONNSTATUS_AUTH = 10, CONNSTATUS_TERMINATED = 11,
    CONNSTATUS_FAILED = 12, CONNSTATUS_SYNC = 13, CONNSTATUS_VERSION = 14, CONNSTATUS_ROSTER = 15,
    CONNSTATUS_PASSWORD = 16, CONNSTATUS_COUNT = 17, CONNSTATUS_NONE = -1,
};
extern const char* const connectstatustexts[CONNSTATUS_COUNT];
// The status a network state shows, and the one a login refusal (end reason tag) shows; -1 none.
int connectstatusforstate(uint32_t statetag);
int connectstatusforend(uint32_t reasontag);

// What host or join asks of the network: the NET_connect arguments.
struct ConnectCall {
    int32_t host;
    uint32_t kind;
    char address[CONNECT_TEXTSIZE];
    char peer[CONNECT_ENTRYMAX + 1];
    char name[CONNECT_NAMEMAX + 1];
    char gamename[CONNECT_ENTRYMAX + 1];
    char password[CONNECT_PASSWORDMAX + 1];
};
// The fields host and join read: type, entry text, player name, password and the address of the
// list's selected line ("" none).
struct ConnectFields {
    int type;
    const char* entry;
    const char* name;
    const char* password;
    const char* selected;
};
// The rules of host and join (every text trimmed of leading blanks first): an input error's status
// (0-5), or -1 with the call filled in.
int connectrequest(const ConnectFields& fields, int action, ConnectCall* call);

// The device list text: one line per serial port "\t\tSER:<name>:57600,-RTS,-CTS\n", then one per
// modem line "\t\tTAP:<name>\n", from NUL-separated names. Answers the lines.
int32_t makedevicelines(const char* names, int32_t serialcount, int32_t modemcount, char* out, int32_t size);
// Field n (0 the first) of line `line` of a tab-separated list into out; false when there is none.
bool listfield(const char* list, int32_t line, int32_t n, char* out, int32_t size);
// The names a list shows: the first field of each line (device lines: the name after the kind,
// wrapped to 20 characters), NUL-separated and closed by an empty text; answers the count.
int32_t listnames(const char* list, bool devices, char* out, int32_t size);

// The serial and then the modem devices' names, NUL-separated, into buffer; the device count, 1 with
// the single entry "NONE" when there is none.
int32_t listdevices(char* buffer, int32_t size, int32_t* serialcount, int32_t* modemcount);
const char* getdevicelists(int32_t* serialcount, int32_t* modemcount);
// This machine's internet address list from a probing TCP transport (into 64 bytes); "~" while it
// runs, "" when not asked.
void probelocaltcp();
const char* localaddresstext();

// The player name from the login name of the user, at most 10 characters.
void connectdefaultname(char* out, int32_t size);
// Leading blanks removed in place.
void trimleading(char* text);

// The connect screen's link part: the texts it hands to host and join, the status it shows and the
// network state and end reason it last saw.
struct ConnectLink {
    int type;
    char entries[CONNTYPES][CONNECT_ENTRYMAX + 1];  // game name, host address, telephone number
    char name[CONNECT_NAMEMAX + 1];
    char password[CONNECT_PASSWORDMAX + 1];
    char selected[CONNECT_TEXTSIZE];                 // the list's chosen line's address, "" none
    int listchoice;                                  // the list row's value
    uint32_t laststate;
    uint32_t lastreason;
    int status;          // the status index to show
    int lastaction;      // CONNECT_HOST or CONNECT_JOIN, -1 none yet
    bool typeenabled;    // the TYPE row may change
};
// Chooses device n of the device list (serial ports, then modem lines) as the list's value and its
// line's address as the one to use; a device beyond the list chooses the first, and with no device
// the choice is 0 and the address "".
void CONN_selectdevice(ConnectLink* link, int n);
// A link record for a fresh screen: "Online" when a session exists, else "Offline".
void CONN_init(ConnectLink* link);
// HOST or JOIN: the status of an input error (nothing started), or the network's start.
void CONN_hostjoin(ConnectLink* link, int action);
// Follows the network state and end reason: the status per state, a refused login's reason, and a
// failed host attempt hosting again. True when the status changed.
bool CONN_follow(ConnectLink* link);
