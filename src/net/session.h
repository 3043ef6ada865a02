// The network session as the match's lockstep calls it: the session state, agreement points,
// frame-stamped messages, message-handler channels and the exchange of input frames with the peer.
#pragma once
#include <cstdint>

// Session state tags: the four characters' codes, the first in the highest byte.
constexpr uint32_t NETSTATE_OFFLINE = 0x6F66666C;   // 'offl'
constexpr uint32_t NETSTATE_HOST = 0x686F7374;      // 'host'
constexpr uint32_t NETSTATE_JOIN = 0x6A6F696E;      // 'join'
constexpr uint32_t NETSTATE_AUTH = 0x61757468;      // 'auth'
constexpr uint32_t NETSTATE_PLAY = 0x706C6179;      // 'play'
constexpr uint32_t NETKEY_PAUSE = 0x70617573;       // 'paus': the pausing controller, one byte
constexpr uint32_t NETKEY_PLAYCALL = 0x7063616C;    // 'pcal': play calls

// A message-handler record of a four-letter key: the session calls receive with each message;
// send goes to the peer (data, length, 0).
struct NetHandler {
    uint32_t key;
    void (*receive)(NetHandler* handler, const uint8_t* data, uint32_t length);
    int32_t (*send)(NetHandler* handler, const void* data, uint32_t length, int32_t flags);
    uint32_t user;       // the registering module's own word
};

uint32_t NET_statetag();
// Requests an agreement point; 0 when there is no session.
int32_t NET_syncpoint(const char* name, int32_t value);
// The agreement point's step: 1 with no link or no point open, 0 while the peer's text is awaited,
// the agreed value + 3 when both agree.
int32_t NET_syncpointstep();
// Delivers the frame-stamped messages due up to the frame: 1 when all of them were there, 0 when
// one due at the frame has not arrived.
int32_t NET_deliverupto(uint32_t frame);
// Key of the first queued frame-stamped message, 0 when none.
uint32_t NET_peektimed();
// Sends 'busy' when the local busy byte changes; whether any side is busy.
int32_t NET_setbusy(int32_t busy);
void NET_close();
void NET_resetlockstep();
// Receives the peer's merged input frame (the encoded bytes); the bytes delivered, 0 when none.
uint32_t NET_recvinput(uint8_t* frame, uint32_t size);
void NET_sendinput(const uint8_t* frame, uint32_t size);
// Milliseconds until the next input sample is due (negative: wait that long before trying again).
int32_t NET_pace(uint32_t now, uint32_t nextsample, uint32_t period, int32_t flags);
// Recomputes the frames-in-flight window and the input delay from the average frame time.
void NET_latencysetup(int32_t* window, int32_t* inputdelay, int32_t average, int32_t period);
NetHandler* NET_addhandler(uint32_t key);
NetHandler* NET_findhandler(uint32_t key);
void NET_removehandler(NetHandler* handler);
int32_t NET_service();
// Bytes to the peer: the count sent, negative on failure.
int32_t NET_send(const void* data, uint32_t size);
// Bytes from the peer: the count received, 0 when none has arrived, negative on failure.
int32_t NET_receive(void* data, uint32_t size);
uint32_t NET_elapsed();
int32_t NET_escape();
// Notes the end-of-game state for the lobby report.
void setnetgameend(int32_t reason);
void startrostersync();
bool isnetsynctaskdone();
void writelobbyreport();
int32_t endnetgame();
// The mode after an online-lobby match: writes the lobby report and ends the program.
void lobbyreportmode();
