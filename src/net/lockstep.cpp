// Lockstep input: each sample this machine's controllers' records go to the peer through the
// session's input window, and whole frames (both machines' records) come back; the pacing keeps the
// two samplers in step. Runs on the periodic thread; the session lock covers the window.
#include "engine/controllers.h"
#include "match/playerrec.h"
#include "net/net.h"
#include "net/netpump.h"
#include "net/relayhub.h"
#include "net/sessionlayer.h"

#include <cstring>

namespace {

constexpr int32_t RECORDS = 16;          // records of one frame
constexpr int32_t NOFIGURE = 999;        // rbal when no input message came since the last one sent
constexpr int32_t CATCHUPKEEP = 25;      // ms a late sampler keeps when it catches up

void writerecord(const CtrlInput& in, uint8_t* out) {
    for (int i = 0; i < 4; i++) out[i] = uint8_t(in.buttons >> (8 * i));
    out[4] = in.x;
    out[5] = in.y;
    out[6] = in.analog;
    out[7] = in.spare;
}

// Stick values past 32 would index past the stick tables; the analog flag is 0 or 1. The last byte is
// the sender's camera facing code (any value is safe: unknown choices and kinds face ahead).
void readrecord(const uint8_t* in, CtrlInput& out) {
    out.buttons = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    out.x = in[4] > 32 ? 32 : in[4];
    out.y = in[5] > 32 ? 32 : in[5];
    out.analog = in[6] ? 1 : 0;
    out.spare = in[7];
}

bool listed(uint8_t c) { return (c & 0x80) == 0; }

}  // namespace

void NET_resetlockstep() {
    if (SessionObj* s = NET_currentsession()) SESS_resetwindow(s);
}

int32_t NET_sendinput(const uint8_t* list, const CtrlInput* records) {
    SessionObj* s = NET_currentsession();
    if (!s || !list || !records) return 1;
    uint8_t buffer[RECORDS * SESS_INPUTSIZE] = {};
    const int32_t count = controllercount < MAXCONTROLLERS ? controllercount : MAXCONTROLLERS;
    int32_t first = 0;
    while (first < count && (controllers[first].flags & CTRLF_REMOTE)) first++;
    int32_t end = first;
    while (end < count && !(controllers[end].flags & CTRLF_REMOTE)) end++;
    for (int32_t i = 0; i < RECORDS && listed(list[i]); i++) {
        const int32_t c = list[i];
        if (c >= count || c >= MATCH_CONTROLLERS || c < first || c - first >= RECORDS ||
            (controllers[c].flags & CTRLF_REMOTE))
            continue;
        writerecord(records[c], buffer + (c - first) * SESS_INPUTSIZE);
    }
    SESS_sendinput(s, end - first > RECORDS ? RECORDS : end - first, SESS_INPUTSIZE, buffer);
    if (HubObj* hub = NET_currenthub()) HUB_pump(hub);
    return 1;
}

int32_t NET_recvinput(const uint8_t* list, CtrlInput* records) {
    SessionObj* s = NET_currentsession();
    if (!s || !list || !records) return 1;
    uint8_t frame[RECORDS * SESS_INPUTSIZE] = {};
    if (SESS_nextframe(s, RECORDS, SESS_INPUTSIZE, frame) <= 0) return 0;
    for (int32_t i = 0; i < RECORDS && listed(list[i]); i++) {
        const int32_t c = list[i];
        if (c < MATCH_CONTROLLERS) readrecord(frame + c * SESS_INPUTSIZE, records[c]);
    }
    return 1;
}

int32_t NET_pace(uint32_t now, uint32_t last, uint32_t period, int32_t slack) {
    const auto elapsed = int32_t(now - last);
    const auto full = int32_t(period);
    const int32_t shortest = 2 * full / 3;
    if (elapsed < shortest - slack) return elapsed + slack - shortest;
    int32_t target = full;
    if (SessionObj* s = NET_currentsession()) {
        const int32_t lbal = SESS_stat(s, NETTAG("lbal"));
        const int32_t rbal = SESS_stat(s, NETTAG("rbal"));
        if (rbal != NOFIGURE) {
            if (lbal - rbal < -1)
                target = shortest;              // the peer is two or more frames ahead
            else if (rbal == lbal + 1)
                target = (shortest + full) / 2;  // one frame ahead
        }
    }
    if (elapsed < target - slack) return elapsed + slack - target;
    if (elapsed > target + CATCHUPKEEP) return elapsed - CATCHUPKEEP;
    return target;
}

void NET_latencysetup(int32_t* inputdelay, int32_t* depth, int32_t measure, int32_t period) {
    if (period <= 0) return;
    SessionObj* s = NET_currentsession();
    const int32_t late = s ? SESS_stat(s, NETTAG("late")) : 0;
    const auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    if (inputdelay) *inputdelay = clamp((period + late) / period, 2, 6);
    if (depth) *depth = clamp((measure + 75) / period, 2, 10);
}
