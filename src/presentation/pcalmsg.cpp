/*
 * Carries play-calling picks over the network channel and feeds them to the screen once per step.
 * Received bytes are decoded into a queue, which PCALL_input empties into one slot per side before
 * running the offence and then the defence. A side's controller input only builds a message to
 * send; the cursor, modifier and play change in apply, when a message is taken from that side's
 * slot. PCALLMSG_open must run first, since sending does nothing without a channel.
 */
#include "presentation/pcalmsg.h"

#include "match/state.h"
#include "net/session.h"
#include "presentation/playcalling.h"

static constexpr uint32_t QUEUESIZE = 16;
static constexpr uint16_t EMPTY = 0xFFFF;

static MsgHandler* channel;
static PcalMsg slots[2];
// Messages received since the last step, oldest first; a full queue keeps the newest.
static PcalMsg queue[QUEUESIZE];
static uint32_t queued;

// Low byte first whatever the machine's byte order: -2 is stored as FE FF FF FF.
static void put32(uint8_t* p, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; i++) p[i] = uint8_t(u >> (8 * i));
}
static int32_t get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Fields are packed at offsets 0, 2, 6, 10 and 14, so the 18 bytes hold none of the padding the
// struct may have. The caller's buffer must have room for PCALMSG_SIZE bytes.
void PCALMSG_write(const PcalMsg& msg, uint8_t* out) {
    out[0] = uint8_t(msg.side);
    out[1] = uint8_t(msg.side >> 8);
    put32(out + 2, msg.set);
    put32(out + 6, msg.formation);
    put32(out + 10, msg.play);
    put32(out + 14, msg.modifier);
}

// On failure msg is left untouched; bytes past the first 18 are ignored.
bool PCALMSG_read(const uint8_t* data, size_t length, PcalMsg* msg) {
    if (!data || length < PCALMSG_SIZE) return false;
    msg->side = uint16_t(data[0] | data[1] << 8);
    msg->set = get32(data + 2);
    msg->formation = get32(data + 6);
    msg->play = get32(data + 10);
    msg->modifier = get32(data + 14);
    return true;
}

// Both machines act on each call at the same frame, the caller's own included.
static void receivemessage(MsgHandler*, const uint8_t* data, uint32_t length, int32_t) { PCALLMSG_receive(data, length); }

void PCALLMSG_receive(const uint8_t* data, uint32_t length) {
    PcalMsg msg;
    // The side later indexes slots and pcallsides, so only 0 and 1 may enter the queue.
    if (!PCALMSG_read(data, length, &msg) || msg.side > 1) return;
    if (queued == QUEUESIZE) {
        for (uint32_t i = 1; i < QUEUESIZE; i++) queue[i - 1] = queue[i];
        queued--;
    }
    queue[queued++] = msg;
}

void PCALLMSG_open() {
    queued = 0;
    slots[0].side = slots[1].side = EMPTY;
    channel = NET_addhandler(NETKEY_PLAYCALL);
    if (channel) channel->hook = receivemessage;
}

void PCALLMSG_close() {
    if (channel) NET_removehandler(channel);
    channel = nullptr;
    queued = 0;
}

const PcalMsg& PCALLMSG_slot(int side) { return slots[side & 1]; }

static void send(const PcalMsg& msg) {
    uint8_t bytes[PCALMSG_SIZE];
    PCALMSG_write(msg, bytes);
    if (channel && channel->send) channel->send(channel, bytes, PCALMSG_SIZE, 1);
}

// A message's places must lie inside the side's playbook tree as its cursor sees it; anything else
// from the peer is dropped whole.
static bool valid(int side, const PcalMsg& msg) {
    // Works on a copy, so that checking a message never moves the side's real cursor.
    PlaybookCursor probe = pcallsides[side].cursor;
    if (msg.set >= 0 || msg.formation >= 0) {
        // Formation and set come as a pair. The formation is selected before the set is checked,
        // because the set count depends on it.
        if (msg.set < 0 || msg.formation < 0 || msg.formation >= PLAYBK_cursorcount(&probe, 0)) return false;
        PLAYBK_cursorset(&probe, 0, int16_t(msg.formation));
        if (msg.set >= PLAYBK_cursorcount(&probe, 1)) return false;
        PLAYBK_cursorset(&probe, 1, int16_t(msg.set));
        PLAYBK_cursorset(&probe, 2, 0);
    }
    // -1 and -2 pass as "none" and "back"; -3 and below are refused.
    if (msg.play < PCALMSG_BACK) return false;
    if (msg.play >= 0 && msg.play >= PLAYBK_cursorcount(&probe, 2)) return false;
    return true;
}

// The order matters: a formation moves the cursor before a play is picked from it, and the
// modifier is stored before PCALL_pickplay runs.
static void apply(int side, const PcalMsg& msg) {
    PcallSide& s = pcallsides[side];
    if (!valid(side, msg)) return;
    if (msg.set >= 0) {
        PLAYBK_cursorset(&s.cursor, 0, int16_t(msg.formation));
        PLAYBK_cursorset(&s.cursor, 1, int16_t(msg.set));
        PCALL_pickformation(side);
    }
    if (msg.play == PCALMSG_BACK) s.flags |= PCF_BACK | PCF_HURRY2 | PCF_READY;
    if (msg.modifier >= 0 && side == PCALL_OFFENCE) pcall.modifier = msg.modifier;
    if (msg.play >= 0) PCALL_pickplay(side, msg.play);
}

static void sideinput(int side, int32_t ticks) {
    PcallSide& s = pcallsides[side];
    uint32_t input = PCALL_readinput(side, ticks);
    if (pcall.mouseside == side) PCALL_mousehighlight(side, &input);
    if (side == PCALL_OFFENCE && (input & PCIN_FLIP) && !PCALL_kickoff() && !(s.flags & PCF_LOCKED) &&
        PLAYBK_slotusable(0, uint32_t(PLAYBK_cursorget(&s.cursor, 1))))
        s.flags |= PCF_FLIP | ((s.flags & PCF_FORMPHASE) ? PCF_HURRY2 : PCF_REDRAW);
    if (side == PCALL_OFFENCE && s.status == PCSTATUS_COMPUTER) {
        PCALL_computerdelay(ticks);
        if (s.status == PCSTATUS_CALLED || (s.flags & PCF_PICKED)) {
            s.flags |= PCF_LOCKED;
            if (pcallsides[PCALL_DEFENCE].status != PCSTATUS_COMPUTER) s.flags |= PCF_READY;
        }
    }
    // Tested ahead of the locked return below, so a locked side can still move the screen on once
    // both have called.
    if (s.status == PCSTATUS_CALLED && pcallsides[side ^ 1].status == PCSTATUS_CALLED) {
        pcallscreen = (pcallscreen == 11 || pcallscreen == 13) ? 13 : 5;
        PCALL_readycue();
    }
    // A locked side leaves its slot unread, and the next step's reset discards that message.
    if (s.flags & PCF_LOCKED) return;
    PcalMsg out = {uint16_t(side), -1, -1, -1, -1};
    if (s.flags & PCF_FORMPHASE) {
        if (PCALL_cursormove(&s.cursor, input)) s.flags |= PCF_HURRY2 | PCF_READY;
        if ((input & PCIN_PLAY2) && PLAYBK_cursorcount(&s.cursor, 1) > 0) {
            out.formation = PLAYBK_cursorlevel(&s.cursor, 0);
            out.set = PLAYBK_cursorlevel(&s.cursor, 1);
        }
    } else {
        if ((input & PCIN_BACK) && !arcademode) out.play = PCALMSG_BACK;
        if (PCALL_pagemove(input, side)) s.flags |= PCF_REDRAW | PCF_HURRY4;
        int32_t place = PCALL_playindex(&s.cursor, input, input);
        // A play picked in the same step replaces a "back" set above.
        if (place >= 0) {
            out.play = place;
            if (side == PCALL_OFFENCE) out.modifier = pcall.modifier;
        }
    }
    // A waiting message takes precedence: it is applied and this step's own pick is not sent.
    if (slots[side].side == EMPTY) {
        if (out.set != -1 || out.formation != -1 || out.play != -1) send(out);
        return;
    }
    PcalMsg msg = slots[side];
    slots[side].side = EMPTY;
    apply(side, msg);
}

void PCALL_input(int32_t ticks) {
    slots[0].side = slots[1].side = EMPTY;
    // Later messages overwrite earlier ones for the same side: with offence plays 3 and then 5
    // queued, only 5 is applied.
    for (uint32_t i = 0; i < queued; i++) slots[queue[i].side] = queue[i];
    queued = 0;
    sideinput(PCALL_OFFENCE, ticks);
    sideinput(PCALL_DEFENCE, ticks);
}
