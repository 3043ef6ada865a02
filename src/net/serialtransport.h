// The serial transport: packets over a byte stream (a null-modem cable, or a modem call's data), one
// packet per frame {'G', 'S', n, 255 - n, word 0, word 1, data, hash, CR, LF}, with the UDP
// transport's sequence numbers, acknowledgements and resend requests. Also the hooks the modem
// transport, the tests and the fuzz targets use.
#pragma once
#include "net/transport.h"

#include <cstdint>

constexpr int32_t SERIAL_MAXDATA = 247;                     // a frame body holds at most 255 bytes
constexpr int32_t SERIAL_FRAMEOVERHEAD = 16;
constexpr int32_t SERIAL_MAXFRAME = SERIAL_MAXDATA + SERIAL_FRAMEOVERHEAD;

// Serial link states beyond the common ones.
enum : int32_t {
    SERIAL_DISCONNECTING = 6,   // disconnect requested: the link thread sends code 3
    SERIAL_CLOSING = 7,
    SERIAL_STOPPING = 8,        // the link thread answers with state 1
    SERIAL_ENDING = 9,          // the link thread ends
};

// h = (h * 13 + b) mod 65536 over the body bytes.
uint16_t SERIAL_hash(const uint8_t* body, int32_t length);
// Writes the frame of (word 0, word 1, data) to out (room for 16 + length bytes): answers its size,
// 0 when the data does not fit a frame.
int32_t SERIAL_makeframe(uint8_t* out, uint32_t word0, uint32_t word1, const uint8_t* data, int32_t length);

struct SerialFrame {
    uint32_t word0 = 0, word1 = 0;
    const uint8_t* data = nullptr;   // inside the scanned bytes
    int32_t length = 0;
};
// Looks for the first sound frame in bytes[0, fill). *drop receives the number of leading bytes the
// reader can let go (noise, damaged frames, and the frame itself when one is answered). Answers true
// with the frame when a whole sound one is there; false when more bytes are needed.
bool SERIAL_scanframe(const uint8_t* bytes, int32_t fill, SerialFrame* frame, int32_t* drop);

// The modem transport: with text, opens the port of a link whose port was closed in state 5 and puts
// the link straight back up; without, closes the port of an up link and keeps its sequence state
// (state 5). Answers 0 or a negative code.
int32_t SERIAL_reopen(Transport* t, const char* text);

// Tests and fuzzing: the link state inside the transport.
int32_t SERIAL_state(Transport* t);
// Tests and fuzzing: closes the port and puts the transport into the state with the connection id
// and fresh rings, without a port.
void SERIAL_forcestate(Transport* t, int32_t state, uint32_t connid);
// Tests and fuzzing: feeds bytes to the transport's frame reader as if read from its port, and runs
// the receive path on each frame found, at time now. Answers the pending notice flags (cleared).
uint32_t SERIAL_feedbytes(Transport* t, const uint8_t* bytes, int32_t length, uint32_t now);
// The wire figures (bytes each way, frames sent and taken) go to counters from now on; null: back to
// the transport's own (the modem transport counts its call's traffic as its own).
void SERIAL_countinto(Transport* t, Transport* counters);
// Tests: frames refused by the write buffers or lost to failed writes so far.
uint32_t SERIAL_writefailures(Transport* t);
