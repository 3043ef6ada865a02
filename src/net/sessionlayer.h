// The session layer: one session runs over one transport and turns its packets into typed messages
// (player entries, control texts, tagged data, echoes, a disconnect order, lockstep input and bare
// timing messages). Every message may carry a 10-byte timing trailer from which each side measures
// the round trip to its peer. A poll thread per session drains the transport into two message rings
// and a 32-frame input window, and keeps an idle link alive.
#pragma once
#include "net/transport.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// Four-character tags of the network layers: the first character in the highest byte.
constexpr uint32_t NETTAG(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// Message types (the packet's last byte, with SESS_TRAILERBIT when a trailer precedes it).
enum : uint8_t {
    SESS_TIMING = 0,
    SESS_PLAYER = 1,
    SESS_CONTROL = 2,
    SESS_DATA = 3,
    SESS_ECHO = 4,
    SESS_DISCONNECT = 5,
    SESS_INPUT = 32,   // 32 to 63: an input message, the low five bits carrying the sender's backlog
    SESS_TRAILERBIT = 0x40,
};

constexpr int32_t SESS_MAXPACKET = 250;      // one transport packet: payload, trailer, type byte
constexpr int32_t SESS_TRAILERSIZE = 10;
constexpr int32_t SESS_RINGELEM = 247;       // type byte, i16 payload length, payload
constexpr int32_t SESS_RINGCOUNT = 128;
constexpr int32_t SESS_MAXPAYLOAD = SESS_RINGELEM - 3;   // 244: the largest payload a ring holds
constexpr int32_t SESS_MAXPLAYERS = 32;
constexpr int32_t SESS_WINDOW = 32;          // frames in the input window
constexpr int32_t SESS_INPUTSIZE = 8;        // bytes of one player's input record
constexpr int32_t SESS_PLAYERSIZE = 108;     // a SessionPlayer on the wire

// One player table entry; on the wire as 108 little-endian bytes (SESS_writeplayer/SESS_readplayer).
struct SessionPlayer {
    int32_t index = 0;        // index in the table, 0 to 31
    char name[32] = {};       // a non-zero first byte marks the entry as used
    uint8_t devtype = 0;      // the controller record's device type
    uint8_t devsubtype = 0;
    uint32_t flags = 0;       // the controller's flags word
    uint32_t afterword = 0;   // the controller record's word after its three mapping blocks
    int32_t kind = 0;         // 1 first and 3 later controller of the home side, 2 and 4 of the away side
    uint32_t localref = 0;    // controller index + 1 on the machine this entry is local to, 0 = remote
    uint32_t afterref = 0;    // the word after the local reference (zero when sent)
};

void SESS_writeplayer(const SessionPlayer& player, uint8_t* out);   // 108 bytes
void SESS_readplayer(const uint8_t* in, SessionPlayer& player);

// One message: the payload with room for the trailer and the type byte, so that a whole packet fits.
struct SessionMsg {
    uint8_t type = 0;
    int16_t length = 0;                 // payload bytes
    uint8_t payload[SESS_MAXPACKET] = {};
};

// A ring of message records, element size bytes each (type byte, i16 payload length, payload). One
// writer and one reader; its own small lock keeps an overwriting writer and the reader apart.
struct MsgRing {
    int32_t elemsize = 0;
    int32_t total = 0;    // elemsize * count
    int32_t write = 0;    // byte offsets
    int32_t read = 0;
    uint8_t* data = nullptr;
    std::mutex lock;
};

MsgRing* RING_create(int32_t elemsize, int32_t count);
// Copies one record in: 1, or -1 when the ring is full and overwrite is clear (with overwrite the
// oldest record is dropped) or the payload does not fit an element.
int32_t RING_put(MsgRing* ring, const SessionMsg& record, bool overwrite);
// Copies the oldest record out; false when the ring is empty. RING_get also removes it.
bool RING_peek(MsgRing* ring, SessionMsg& record);
bool RING_get(MsgRing* ring, SessionMsg& record);
// Removes the oldest record without copying it.
void RING_drop(MsgRing* ring);
bool RING_isempty(MsgRing* ring);
void RING_free(MsgRing* ring);

// The round-trip filter and timing figures of one end of a link (a session, or one of the hub's links).
struct SessionTiming {
    std::atomic<uint32_t> lastsend{0};         // time of the last message sent
    std::atomic<uint32_t> lastarrival{0};      // arrival of the last message that carried a trailer
    std::atomic<int32_t> peerecho{0};          // the peer's echoed clock from that trailer
    std::atomic<uint32_t> peerclock{0};        // the peer's own clock from that trailer
    std::atomic<uint32_t> lasttrailer{0};      // time the last trailer was sent
    std::atomic<int32_t> pavg{0};
    std::atomic<int32_t> pdev{0};
    std::atomic<int32_t> late{0};              // the peer's last reported half round trip
};

// Evaluates a received trailer (10 bytes) that arrived at the given time.
void SESS_evaltrailer(SessionTiming& timing, const uint8_t* trailer, uint32_t arrival);
// Writes a trailer for a message sent now, with the given half round trip.
void SESS_writetrailer(const SessionTiming& timing, uint8_t* out, uint32_t now, int16_t half);
// Sends one message record over a transport with the timing of that end: adds the trailer when
// asked for (type bit 0x40) or after 1000 ms without one, and restores the record afterwards.
// A packet the transport refuses as too large goes again without its trailer when none was asked
// for. 1 sent, 0 lost.
int32_t SESS_sendwith(Transport* transport, SessionTiming& timing, SessionMsg& record, int16_t half);

struct SessionObj {
    std::atomic<int32_t> control{1};    // 0 while the poll thread runs, 1 while a start or stop is awaited, 2 ended
    std::recursive_mutex lock;
    Transport* transport = nullptr;
    bool owns = false;
    SessionPlayer players[SESS_MAXPLAYERS];
    int32_t localcount = 0;
    int32_t firstlocal = 0;
    int32_t tablelength = 0;
    uint8_t window[SESS_WINDOW][SESS_MAXPLAYERS * SESS_INPUTSIZE] = {};
    int32_t readpos = 0;
    int32_t localwrite = 0;
    int32_t remotewrite = 0;
    std::atomic<int32_t> lbal{0};
    std::atomic<int32_t> rbal{0};
    SessionTiming timing;
    MsgRing* dataring = nullptr;
    MsgRing* controlring = nullptr;
    std::thread thread;
};

SessionObj* SESS_create(Transport* transport, bool owns);
void SESS_destroy(SessionObj* session);
// 'inpq', 'outq', 'lbal', 'rbal', 'late', 'pavg', 'pdev', 'ping'; any other tag 0.
int32_t SESS_stat(SessionObj* session, uint32_t tag);
// Sends one record (SESS_sendwith with the session's timing): 1 sent, 0 lost.
int32_t SESS_sendraw(SessionObj* session, SessionMsg& record);
// Takes one packet from the transport and acts on it: 0 when there was nothing, else 1. Call under
// the session lock.
int32_t SESS_pumpone(SessionObj* session);
// Control text: 1 sent, 0 lost (or too long for one packet); 'brok' disconnects the transport.
int32_t SESS_sendtext(SessionObj* session, uint32_t tag, const char* text);
// The oldest control message's tag with its text in buf; 0 when none; 'brok' when none and the link
// is down; -1 when the text does not fit (it stays queued).
int32_t SESS_recvcontrol(SessionObj* session, char* buf, int32_t size);
int32_t SESS_senddata(SessionObj* session, uint32_t tag, int32_t length, const void* data);
// 1 with the oldest data message; 0 when none; -1 when size is below its length (it stays queued,
// tag and length are set).
int32_t SESS_recvdata(SessionObj* session, uint32_t* tag, int32_t* length, void* buf, int32_t size);
void SESS_sendplayers(SessionObj* session, int32_t n, SessionPlayer* entries);
int32_t SESS_getplayers(SessionObj* session, int32_t n, SessionPlayer* out);
void SESS_resetwindow(SessionObj* session);
// -1 when n is not the local player count, -2 when size is not 8, 0 when the window is full, else
// the frames waiting before this one + 1.
int32_t SESS_sendinput(SessionObj* session, int32_t n, int32_t size, const uint8_t* records);
// Players copied (table length records of 8 bytes); -1 when the table is longer than capacity, -2
// when size is not 8, 0 while the next frame lacks its local or remote half.
int32_t SESS_nextframe(SessionObj* session, int32_t capacity, int32_t size, uint8_t* out);
