// The play-calling screen's picks as 'pcal' messages: in a network session every pick (a formation
// and set, a play, "back") goes to the peer and to the sender's own queue, and takes effect only
// when it is received, so both machines apply the same picks on the same step.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t { PCALMSG_SIZE = 18 };
enum : int32_t { PCALMSG_NONE = -1, PCALMSG_BACK = -2 };

struct PcalMsg {
    uint16_t side;      // 0 defence, 1 offence
    int32_t set;        // set index of a picked formation, -1 none
    int32_t formation;  // formation index of a picked formation, -1 none
    int32_t play;       // place of a picked play, -1 none, -2 back to the formation panel
    int32_t modifier;   // the offence's modifier word with a play pick, else -1
};

void PCALMSG_write(const PcalMsg& msg, uint8_t* out);
// False when the bytes are too few.
bool PCALMSG_read(const uint8_t* data, size_t length, PcalMsg* msg);

// Registers the 'pcal' channel (a network session) and removes it.
void PCALLMSG_open();
void PCALLMSG_close();
// Hands a received message to the screen's queue (the channel's receive routine).
void PCALLMSG_receive(const uint8_t* data, uint32_t length);
// The step's input of both sides in a network session.
void PCALL_input(int32_t ticks);
// The receive slot of a side (tests): its side field is 0xFFFF when empty.
const PcalMsg& PCALLMSG_slot(int side);
