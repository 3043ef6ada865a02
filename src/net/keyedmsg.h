// Keyed network messages: one handler per four-character key carries a game module's messages to the
// peer. A stamped message is acted on at the same game frame on both machines: the receiver fixes
// that frame and answers with it, and both deliver the message when their game reaches it (the
// sender's game holds at the stamped frame until the answer is in). Unstamped messages are delivered
// as they arrive. Game thread only.
#pragma once
#include <cstdint>

constexpr uint32_t KEYED_MAXDATA = 226;     // data bytes of one keyed message
constexpr uint32_t KEYED_HEADER = 8;        // u32 stamp, u32 agreed frame, little-endian

struct MsgHandler;
struct TimedMsg;

// The delivery hook: the message's data, its length, and 1 for this machine's own message.
using MsgHook = void (*)(MsgHandler* handler, const uint8_t* data, uint32_t length, int32_t own);

struct MsgHandler {
    MsgHandler* next;
    uint32_t key;
    uint32_t reserved[2];   // stay zero
    // NET_handlersend: stamped non-zero asks for delivery at an agreed frame on both machines.
    int32_t (*send)(MsgHandler* handler, const void* data, uint32_t length, int32_t stamped);
    // NET_handlerrecv.
    int32_t (*recv)(MsgHandler* handler, void* buf, uint32_t size, int32_t includeown);
    MsgHook hook;           // optional; without it messages wait for recv
    TimedMsg* waiting;      // oldest first
};

// One message waiting for its frame or for its handler's recv.
struct TimedMsg {
    TimedMsg* next;
    uint32_t frame;         // delivery frame
    uint32_t key;
    uint32_t length;        // data bytes
    int32_t own;            // 1: this machine's own message
    uint32_t stamp;
    uint32_t agreed;        // 0: the sender's copy still waiting for its answer
    uint8_t data[KEYED_MAXDATA];
};

// A new handler at the head of the list; null when the key has one already.
MsgHandler* NET_addhandler(uint32_t key);
// Unlinks and frees the handler with its waiting messages; null does nothing.
void NET_removehandler(MsgHandler* handler);
MsgHandler* NET_findhandler(uint32_t key);
// Always 0. In the linked state the message goes to the peer (stamped: for frame + 1 of the current
// game frame, its copy held in the timed queue until answered); otherwise it comes straight back to
// the handler as this machine's own unstamped message. More than KEYED_MAXDATA bytes: nothing is sent.
int32_t NET_handlersend(MsgHandler* handler, const void* data, uint32_t length, int32_t stamped);
// The oldest waiting message's data length, copied into buf and removed; own messages are discarded on
// the way unless includeown is set. -1 when none waits, -2 when size is too small (it stays).
int32_t NET_handlerrecv(MsgHandler* handler, void* buf, uint32_t size, int32_t includeown);
// A keyed message from the session (payload: stamp, agreed, data); own: the relay returned this
// machine's own message. Payloads shorter than the header are dropped. handler may be null (no
// handler has the key): a peer's stamped message is still agreed and answered.
void NET_handlerincoming(MsgHandler* handler, const uint8_t* payload, int32_t length, int32_t own);
void KEYED_incoming(uint32_t key, const uint8_t* payload, int32_t length, int32_t own);
// Sets the current game frame, services the session and delivers the due messages: 1 when the game
// must hold this frame (a message of its own due now still lacks its answer), else 0.
int32_t NET_deliverupto(uint32_t frame);
// The key of the first timed message when its frame is agreed, else 0.
uint32_t NET_peektimed();
uint32_t KEYED_currentframe();

// Empties the timed queue and every waiting list (the network game's reset).
void KEYED_reset();
// Frees every handler (program end).
void KEYED_freehandlers();

// The session's side, given by the network game: sends one data message with the key as its tag;
// false outside the linked state.
bool NET_sendkeyed(uint32_t key, const uint8_t* payload, int32_t length);
