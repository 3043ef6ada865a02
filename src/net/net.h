// The network subsystem's services to the rest of the game: the one network game of the program
// (hosting or joining, the login, messages, chat, sync handshakes and agreement points), the
// keyed-message channels and the lockstep input exchange the match uses.
#pragma once
#include "net/chatscreen.h"
#include "net/keyedmsg.h"

#include <cstdint>

// Tags: the four characters' codes, the first in the highest byte.
constexpr uint32_t NETSTATE_OFFLINE = 0x6F66666C;   // 'offl'
constexpr uint32_t NETSTATE_HOST = 0x686F7374;      // 'host'
constexpr uint32_t NETSTATE_JOIN = 0x6A6F696E;      // 'join'
constexpr uint32_t NETSTATE_AUTH = 0x61757468;      // 'auth'
constexpr uint32_t NETSTATE_PLAY = 0x706C6179;      // 'play'
constexpr uint32_t NETSTATE_FAIL = 0x6661696C;      // 'fail'
constexpr uint32_t NETSTATE_TERM = 0x7465726D;      // 'term'
constexpr uint32_t NETKEY_PAUSE = 0x70617573;       // 'paus': the pausing controller, one byte
constexpr uint32_t NETKEY_PLAYCALL = 0x7063616C;    // 'pcal': play calls
static constexpr uint32_t NETEVENT_LATE = 0x6C617465;  // 'late'
static constexpr uint32_t NETEVENT_TERM = 0x7465726D;  // 'term': the end reason's tag

// Link kinds of NET_connect.
constexpr uint32_t NETKIND_SERIAL = 0x7365726C;     // 'serl': serial cable or modem
constexpr uint32_t NETKIND_LAN = 0x6E657477;        // 'netw': IPX and UDP on the local network
constexpr uint32_t NETKIND_INTERNET = 0x696E6574;   // 'inet': UDP with a TCP fallback

// States and end reasons of the network game.
enum : int32_t {
    NET_OFFLINE = 0, NET_HOSTING = 1, NET_JOINING = 2, NET_AUTH = 3, NET_PLAYING = 4, NET_FAILED = 5, NET_ENDED = 6,
};
enum : int32_t {
    NETEND_NONE = 0, NETEND_VERSION = 1, NETEND_PASSWORD = 2, NETEND_ROSTER = 3, NETEND_SYNC = 4, NETEND_USER = 5,
    NETEND_DISCONNECT = 6,
};

// Life of the network game.
void NET_init();
void NET_shutdown();
void NET_reset();
void NET_close();
// Starts hosting (host 1) or joining over a link kind: 1 when the attempt started, -1 for an address
// or kind that cannot be used.
int32_t NET_connect(int32_t host, uint32_t kind, const char* address, const char* peer, const char* name,
                    const char* gamename, const char* password);
void NET_disconnect();
// The traffic of the link the last session chose (live while it runs, kept after it closes): bytes
// and packets as they crossed the wire, and the time since it was chosen. All 0 until a link is.
struct NetLinkStats {
    bool chosen;
    uint64_t bytessent;
    uint64_t bytesreceived;
    uint32_t packetssent;
    uint32_t packetsreceived;
    uint32_t ms;
};
NetLinkStats NET_linkstats();
// The state machine; the frame step calls it before drawing and at the frame's end.
void NET_pump();
int32_t NET_service();

// Queries.
uint32_t NET_statetag();
// 'late': the session's lateness; 'term': the end reason's tag; 0 without a session.
int32_t NET_event(uint32_t tag);
// 0 no session, 1 a session, 2 joining side, 3 host, 4/5 combined flags 1/2, 6 builds differ.
int NET_isstate(int code);
uint32_t NET_elapsed();
int32_t NET_escape();

// Whole messages to every machine (the sender included): 0, or -1 for an empty or oversized one.
int32_t NET_send(const void* data, uint32_t size);
// The oldest complete message: its length (null buf: without taking it), 0 when none, -1 when size
// is too small, -2 outside the linked state.
int32_t NET_receive(void* data, uint32_t size);
// Percentage received of the message at the read index; -1 (both outputs 0) when none.
int32_t NET_receiveprogress(uint32_t* total, uint32_t* received);
// Sends 'busy' when the local busy byte changes; whether any side is busy.
int32_t NET_setbusy(int32_t busy);
void NET_chathandler(const char* text);

// Sync handshake and agreement points.
int32_t NET_syncbegin(int32_t ms, const char* text);
int32_t NET_syncrelease();
int32_t NET_syncwait(char* buf, int32_t size);
// Requests an agreement point; 0 when there is no session or a point is open.
int32_t NET_syncpoint(const char* name, int32_t value);
// The agreement point's step: 1 with no link or no point open, 0 while the peer's text is awaited
// or after a failure, the point + 3 when both agree.
int32_t NET_syncpointstep();

// Controller records around a game: 'save' keeps a copy (answered), 'load' puts it back.
void* NET_statesaveload(uint32_t tag);

// Test builds only: the version text and roster word of the login, so mismatches can be made (null
// version: the build's own; roster word used when userroster is set).
void NET_testlogin(const char* version, bool userroster, uint32_t rosterword);
// Tests and fuzzing: the network game takes the session (destroying it at its reset when owns is set)
// in the state given (3 checking the logins, 4 linked), as if its link had just been chosen.
struct SessionObj;
void NET_testsession(SessionObj* session, int32_t state, bool owns);

// Lockstep input. list: controller indices ended by a byte with the top bit set; records: the
// match's records by controller index (MATCH_CONTROLLERS of them).
struct CtrlInput;
// Clears the session's input window and both backlog figures.
void NET_resetlockstep();
// Sends this machine's listed local records as one input message: 1 (nothing without a session).
int32_t NET_sendinput(const uint8_t* list, const CtrlInput* records);
// The next complete frame's records of the listed controllers into records: 1, or 0 while the frame
// is incomplete (1 without a session).
int32_t NET_recvinput(const uint8_t* list, CtrlInput* records);
// -w when the sampler must wait w more ms; otherwise the step by which it advances its time base.
int32_t NET_pace(uint32_t now, uint32_t last, uint32_t period, int32_t slack);
// Frames in flight from the peer's lateness (2-6), received frames kept waiting from the smoothed
// frame time in ms (2-10).
void NET_latencysetup(int32_t* inputdelay, int32_t* depth, int32_t measure, int32_t period);

