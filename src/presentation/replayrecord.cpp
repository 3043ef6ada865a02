// The replay recorder: every play from the snap until shortly after the whistle, as a ring of compact
// frames in one fixed-size buffer (a key frame of the 26 bodies every eighth frame, clamped position
// deltas in between). Recording only reads the match.
#include "presentation/replay.h"

#include "engine/animstate.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/matchtypes.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "presentation/helmet.h"
#include "presentation/lookat.h"
#include "render/viewmirror.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t ASSIGN_FIELDGOALKICK = 33;
// A countdown start far beyond the length of a play, so recording goes on until REPLAY_stopafter
// sets a real limit or REPLAY_stoprecord is called.
constexpr int32_t TICKSLEFT_START = 0x0FFFFFFF;

uint8_t* buffer;
// 1 from REPLAY_startwith until REPLAY_stoprecord or a reset; REPLAY_recordsample drops samples in
// any other state.
uint8_t recording;
uint8_t available;
int32_t ticksleft;
// Ticks counted towards the next stored frame, which is due at 2; after a stored frame at most 1
// is left over.
uint32_t accumulator;
// Ticks of the sample skipped last, added to the step of the next stored frame so that their time
// is not lost.
uint16_t carried;
uint8_t replayed;                      // the interactive screen has shown this play
uint32_t snapframe;                    // framecounter at the snap
int16_t previous[REPLAY_BODIES][3];    // true x, y, height at the previous recorded frame

// Cuts a value to its low bits in two's complement, so -1 in 12 bits becomes 0xFFF. Nothing is
// clamped here: a caller whose value can leave the range has to limit it first. The bit count must
// stay below 32, or the shift is undefined.
uint32_t field(int32_t value, int bits) { return uint32_t(value) & ((1u << bits) - 1); }
int16_t sixteenths(int32_t v) { return int16_t(v >> 16); }
// A height is kept in 8 unsigned bits: a body pressed below the turf is stored on it (not 255, a
// player 16 yards up in the replay), and one higher than the field holds at its top.
int16_t heightsixteenths(int32_t v) { return std::clamp<int16_t>(sixteenths(v), 0, 255); }
// The shift comes before the negation, so a mirrored position is the exact negative of the plain
// one: 1.5 units in 16.16 give 1 and -1.
int16_t sidedsixteenths(int32_t v, bool mirrored) { return int16_t(mirrored ? -(v >> 16) : (v >> 16)); }
uint32_t angle9(int32_t a) { return uint32_t(a >> 3) & 0x1FF; }
uint8_t mark5(uint8_t m) { return m < REPLAY_PLAYERS ? m : REPLAY_NOMARK; }

// Writes the bits of `value` into `word` under `mask` (the other bits are kept: "not written").
uint32_t merge(uint32_t word, uint32_t mask, uint32_t value) { return (word & ~mask) | (value & mask); }

// Writes the seven words that key and delta frames share. The old words are read first because
// words 1, 2, 4 and 6 are filled only in part and their remaining bits must survive; words 0, 3
// and 5 are replaced whole.
void writeframe(uint32_t d, const ReplaySample& s, uint32_t step)
{
    const bool m = s.mirrored;
    uint32_t w[7];
    const uint32_t at = REPLAYOFF_FRAMES + REPLAY_FRAMESIZE * d;
    for (int i = 0; i < 7; i++)
        w[i] = replay_get32(buffer, at + 4 * uint32_t(i));
    w[0] = field(mark5(s.marks[0]), 5) | field(mark5(s.marks[1]), 5) << 5 | field(mark5(s.marks[2]), 5) << 10 |
           field(mark5(s.marks[3]), 5) << 15 | field(sidedsixteenths(s.ballpos[1], m), 12) << 20;
    w[1] = merge(w[1], 0x1FFFFFFF,
                 field(mark5(s.marks[4]), 5) | field(mark5(s.marks[5]), 5) << 5 | field(mark5(s.marks[6]), 5) << 10 |
                     field(mark5(s.marks[7]), 5) << 15 | field(mark5(s.marks[8]), 5) << 20 | field(int32_t(step), 4) << 25);
    w[2] = merge(w[2], 0x7FFFFFFF,
                 field(sidedsixteenths(s.ballpos[0], m), 11) | field(sixteenths(s.ballpos[2]), 10) << 11 |
                     angle9(s.ballangles[0]) << 21 | uint32_t(s.ballactive) << 30);
    w[3] = field(s.ringcolour, 4) | angle9(s.ballangles[1]) << 4 | angle9(s.ballangles[2]) << 13 | 0x3FFu << 22;
    w[4] = merge(w[4], 0x7FFFFFFF, s.helmetwords[0]);
    w[5] = s.helmetwords[1];
    w[6] = merge(w[6], 0xF, s.helmetwords[2]);
    for (int i = 0; i < 7; i++)
        replay_put32(buffer, at + 4 * uint32_t(i), w[i]);
    uint8_t& carrier = buffer[REPLAYOFF_CARRIERS + d];
    // The side takes the low two bits and the slot the four above: side 1, slot 7 is stored as 1 |
    // 7 << 2 = 29. Without a carrier the side bits are set and the old slot bits stay.
    if (s.carrierside < REPLAY_NOSIDE)
        carrier = uint8_t(s.carrierside | (s.carrierslot & 15) << 2);
    else
        carrier = uint8_t(carrier | REPLAY_NOSIDE);
}

// Packs the low ten frame bits, the idle flag in bit 10 and bits 16 to 20 of the frame word in
// bits 11 to 15. Frame 0x30005 while idle becomes 0x1C05.
uint16_t animword(const ReplayBody& b)
{
    return uint16_t((b.frame & 0x3FF) | uint32_t(b.idle) << 10 | ((b.frame >> 16) & 0x1F) << 11);
}

// A mirrored view negates both x and y, which is a half turn, hence the 128 of 256 steps; the byte
// wraps by itself.
uint8_t facingbyte(const ReplayBody& b, bool mirrored) { return uint8_t((b.facing >> 4) + (mirrored ? 128 : 0)); }

// Stores absolute positions, so playback can start here without earlier frames. It also sets the
// base in `previous` for the seven deltas that follow.
void writekey(uint32_t d, const ReplaySample& s)
{
    const uint32_t k = d / 8;
    for (int i = 0; i < REPLAY_BODIES; i++) {
        const ReplayBody& b = s.bodies[i];
        const int16_t x = sidedsixteenths(b.pos[0], s.mirrored), y = sidedsixteenths(b.pos[1], s.mirrored);
        const int16_t h = heightsixteenths(b.pos[2]);
        const uint32_t at = REPLAYOFF_KEYS + REPLAY_BLOCKSIZE * k + 8 * uint32_t(i);
        replay_put32(buffer, at, field(x, 12) | field(y, 12) << 12 | field(h, 8) << 24);
        replay_put16(buffer, at + 4, animword(b));
        if (i < REPLAY_PLAYERS) {
            // The look target has five bits in the last half word of a player's entry. Officials
            // have none, so their half word is left as it was.
            const uint8_t look = b.lookat <= REPLAY_LOOKBALL ? b.lookat : REPLAY_NOMARK;
            replay_put16(buffer, at + 6, uint16_t(merge(replay_get16(buffer, at + 6), 0x1F, look)));
        }
        buffer[REPLAYOFF_KEYFACINGS + 26 * k + uint32_t(i)] = facingbyte(b, s.mirrored);
        previous[i][0] = x;
        previous[i][1] = y;
        previous[i][2] = h;
    }
}

// Stores the move since the previous recorded frame. The look target is not part of a delta; it is
// stored with key frames.
void writedelta(uint32_t d, const ReplaySample& s)
{
    const uint32_t e = replay_blockof(d);
    for (int i = 0; i < REPLAY_BODIES; i++) {
        const ReplayBody& b = s.bodies[i];
        const int16_t now[3] = {sidedsixteenths(b.pos[0], s.mirrored), sidedsixteenths(b.pos[1], s.mirrored),
                                heightsixteenths(b.pos[2])};
        // Six signed bits hold about two yards per frame. A move from x 100 to 140 is stored as
        // 31, while `previous` becomes the true 140, so the missing 9 is not added to the next
        // delta; the next key frame gives the absolute position again.
        const int32_t dx = std::clamp(now[0] - previous[i][0], -32, 31);
        const int32_t dy = std::clamp(now[1] - previous[i][1], -32, 31);
        const int32_t dh = std::clamp(now[2] - previous[i][2], -16, 15);
        std::copy_n(now, 3, previous[i]);
        const uint32_t at = REPLAYOFF_DELTAS + REPLAY_BLOCKSIZE * e + 8 * uint32_t(i);
        const uint32_t anim = animword(b);
        // The animation word is split: its low 11 bits fill this word up to bit 27, and the upper
        // five go to the start of the next word.
        const uint32_t w0 = field(dx, 6) | field(dy, 6) << 6 | field(dh, 5) << 12 | (anim & 0x7FF) << 17;
        replay_put32(buffer, at, merge(replay_get32(buffer, at), 0x0FFFFFFF, w0));
        replay_put32(buffer, at + 4, merge(replay_get32(buffer, at + 4), 0x1F, anim >> 11));
        buffer[REPLAYOFF_DELTAFACINGS + 26 * e + uint32_t(i)] = facingbyte(b, s.mirrored);
    }
}

// The oldest frames go, up to the next key frame; their time goes into the base tick.
void dropoldest()
{
    uint32_t start = replay_get16(buffer, REPLAYHDR_START);
    int32_t base = int32_t(replay_get32(buffer, REPLAYHDR_BASETICK));
    // Deltas cannot be read without their key frame, so the whole group goes. With start at 0,
    // frames 0 to 7 are dropped, their steps are added to the base tick and start becomes 8.
    do {
        base += replay_step(buffer, start);
        start = (start + 1) % REPLAY_FRAMES;
    } while (start % 8 != 0);
    replay_put16(buffer, REPLAYHDR_START, uint16_t(start));
    replay_put32(buffer, REPLAYHDR_BASETICK, uint32_t(base));
}

PlayerRec* bodyrecord(int i)
{
    if (i < REPLAY_PLAYERS)
        return gamestate.players[i / 11][i % 11];
    return &gamestate.officials[i - REPLAY_PLAYERS];
}

// Gives 0 to 21 for a player on the field (side 1, slot 3 is 14), no mark without a target, and
// the ball value for any other target. Comparing with gamestate.players rejects a record that no
// longer holds that slot.
uint8_t lookatindex(const PlayerRec* p)
{
    const ObjRecord* target = ANIM_lookattarget(p);
    if (!target)
        return REPLAY_NOMARK;
    if (target->type == OBJTYPE_PLAYER && target->owner) {
        const auto* other = static_cast<const PlayerRec*>(target->owner);
        if (other->side < 2 && other->slot < 11 && gamestate.players[other->side][other->slot] == other)
            return uint8_t(other->side * 11 + other->slot);
    }
    return REPLAY_LOOKBALL;
}

bool mainmirrored()
{
    const ViewRec* view = GAME_mainview();
    return view && viewmirrored(view);
}

// Takes a snapshot of the match in unmirrored units; the mirror flag is stored with it and applied
// when the frame is written.
void capture(ReplaySample* s)
{
    *s = ReplaySample{};
    s->mirrored = mainmirrored();
    for (int i = 0; i < REPLAY_BODIES; i++) {
        ReplayBody& b = s->bodies[i];
        // Set before the test for a missing body, since the zero of a fresh sample would mean
        // looking at player 0.
        b.lookat = REPLAY_NOMARK;
        const PlayerRec* p = bodyrecord(i);
        if (!p || !p->body)
            continue;
        std::copy_n(p->body->pos, 3, b.pos);
        b.facing = p->facing;
        if (p->body->data) {
            const AnimState* state = ANIMST_of(p->body);
            b.frame = ANIMST_frame(state);
            b.idle = ANIMST_isidle(state);
        }
        if (i < REPLAY_PLAYERS)
            b.lookat = lookatindex(p);
    }
    if (const ObjRecord* body = BALL_body()) {
        std::copy_n(body->pos, 3, s->ballpos);
        s->ballactive = body->flags & 1;
    }
    std::copy_n(ball.rotation, 3, s->ballangles);
    std::copy_n(gamestate.markertargets, 9, s->marks);
    s->ringcolour = gamestate.ringowner & 15;
    const PlayerRec* carrier = gamestate.ballcarrier;
    s->carrierside = carrier && carrier->side < REPLAY_NOSIDE ? carrier->side : REPLAY_NOSIDE;
    s->carrierslot = carrier ? carrier->slot : 0;
    HELMET_packreplay(s->helmetwords, s->mirrored);
}

}  // namespace

// ---- layout helpers ----

uint32_t replay_get32(const uint8_t* b, uint32_t o)
{
    // Built byte by byte, low byte first, so the layout does not depend on the machine and offsets
    // need no alignment; the five-byte animation slots give odd ones.
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t replay_get16(const uint8_t* b, uint32_t o) { return uint16_t(b[o] | b[o + 1] << 8); }
void replay_put32(uint8_t* b, uint32_t o, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[o + uint32_t(i)] = uint8_t(v >> (8 * i));
}
void replay_put16(uint8_t* b, uint32_t o, uint16_t v)
{
    b[o] = uint8_t(v);
    b[o + 1] = uint8_t(v >> 8);
}
bool replay_iskey(uint32_t d) { return d % 8 == 0; }
// Key and delta blocks are numbered separately. Frame 8 is key block 1; frames 1 to 7 are delta
// blocks 0 to 6 and frame 9 is 9 - 1 - 1 = 7.
uint32_t replay_blockof(uint32_t d) { return replay_iskey(d) ? d / 8 : d - d / 8 - 1; }

// ---- the recorder ----

void REPLAY_init()
{
    // Frees an earlier buffer first, so a second call does not leak it. If the allocation fails,
    // the buffer stays null and the recording calls do nothing.
    REPLAY_free();
    buffer = static_cast<uint8_t*>(MEM_alloc(0, REPLAY_BUFSIZE));
    if (buffer)
        std::memset(buffer, 0, REPLAY_BUFSIZE);   // two identical recordings are identical bytes
    recording = available = replayed = 0;
    replay_initplayback();
}

void REPLAY_free()
{
    if (buffer)
        MEM_free(0, buffer);
    buffer = nullptr;
    recording = available = 0;
    replay_freeplayback();
}

uint8_t* REPLAY_buffer() { return buffer; }

// Resets the counters and header but not `previous`: frame 0 is a key frame and fills it before a
// delta reads it. The line values are negated here when mirrored, to agree with the recorded
// positions.
void REPLAY_startwith(const ReplayStartInfo& info)
{
    if (!buffer)
        return;
    recording = 1;
    available = 0;
    ticksleft = TICKSLEFT_START;
    accumulator = 0;
    carried = 0;
    replayed = 0;
    replay_put32(buffer, REPLAYHDR_BASETICK, 0);
    replay_put16(buffer, REPLAYHDR_OFFENCE, uint16_t(info.offence));
    replay_put16(buffer, REPLAYHDR_MIRROR, info.mirrored ? 0x100 : 0);
    replay_put16(buffer, REPLAYHDR_START, 0);
    replay_put16(buffer, REPLAYHDR_WRITE, 0);
    replay_put32(buffer, REPLAYOFF_KIND, info.fieldgoal ? 3 : 0);
    replay_put32(buffer, REPLAYHDR_LOS, uint32_t(info.mirrored ? -info.los : info.los));
    replay_put32(buffer, REPLAYHDR_FIRSTDOWN, uint32_t(info.mirrored ? -info.firstdown : info.firstdown));
    for (int i = 0; i < REPLAY_PLAYERS; i++)
        replay_put16(buffer, REPLAYHDR_SLOTMAP + 2 * uint32_t(i), uint16_t(info.slotmap[i]));
}

void REPLAY_startrecord()
{
    snapframe = framecounter;
    ReplayStartInfo info{};
    info.offence = int16_t(offenceside & 1);
    info.mirrored = mainmirrored();
    info.los = ball.spoty;
    info.firstdown = gamestate.linetogain;
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        for (int slot = 0; slot < 11; slot++)
            info.slotmap[side * 11 + slot] = team ? team->onfield[slot] : -1;
    }
    info.fieldgoal = PLAY_anyassign(int(offenceside & 1), ASSIGN_FIELDGOALKICK);
    REPLAY_startwith(info);
}

// Stores a frame for about every two ticks. Two calls of 1 tick give one frame with step 2; a
// single call of 5 gives a frame with step 5 and leaves 1 in the accumulator, so a following tick
// of 1 is stored with step 1.
void REPLAY_recordsample(const ReplaySample& s, int32_t elapsed)
{
    if (!buffer || recording != 1)
        return;
    ticksleft -= elapsed;
    if (ticksleft < 0) {
        REPLAY_stoprecord();
        return;
    }
    accumulator += uint32_t(elapsed);
    if (accumulator < 2) {
        carried = uint16_t(elapsed);
        return;
    }
    // The leftover is capped at 1, so one long tick does not cause a run of extra frames
    // afterwards.
    accumulator = std::min<uint32_t>(accumulator - 2, 1);
    const uint32_t d = replay_get16(buffer, REPLAYHDR_WRITE);
    if (d >= REPLAY_FRAMES)
        return;
    // A longer step than the field holds would lose time: it is kept at the largest.
    const uint32_t step = uint32_t(std::clamp<int32_t>(elapsed + carried, 0, REPLAY_MAXSTEP));
    writeframe(d, s, step);
    if (replay_iskey(d))
        writekey(d, s);
    else
        writedelta(d, s);
    const uint32_t next = (d + 1) % REPLAY_FRAMES;
    replay_put16(buffer, REPLAYHDR_WRITE, uint16_t(next));
    // Equal start and write indices are how REPLAY_startwith marks an empty ring, so a full ring
    // must give up its oldest group at once.
    if (next == replay_get16(buffer, REPLAYHDR_START))
        dropoldest();
    carried = 0;
}

void REPLAY_recordtick()
{
    if (!buffer || recording != 1)
        return;
    ReplaySample sample;
    capture(&sample);
    REPLAY_recordsample(sample, frameticks);
}

// Sets how long recording continues. With 10 ticks left and calls of 2, five more samples are
// accepted; the sixth brings the count to -2 and stops the recording without being stored.
void REPLAY_stopafter(int32_t ticks)
{
    if (recording == 1)
        ticksleft = ticks;
}

void REPLAY_stoprecord()
{
    if (recording == 1 && buffer) {
        available = 1;
        // The animation slot table is saved once, at the end of the recording, with five bytes per
        // slot: the upper and lower half of the info word, then the use byte.
        for (uint32_t k = 0; k < REPLAY_ANIMSLOTS; k++) {
            const uint32_t info = ANIMST_slotinfo(k);
            const uint32_t at = REPLAYOFF_ANIMSLOTS + 5 * k;
            replay_put16(buffer, at, uint16_t(info >> 16));
            replay_put16(buffer, at + 2, uint16_t(info));
            buffer[at + 4] = ANIMST_slotuse(k);
        }
    }
    recording = 0;
}

bool REPLAY_isavailable() { return available == 1 && buffer; }

// Decides by the buffer's contents whether there is a replay, without a recording having been
// made; a null buffer or one that fails the check gives false.
bool REPLAY_setavailable()
{
    available = buffer && replay_valid(buffer) ? 1 : 0;
    return available == 1;
}

void replay_clearavailable() { available = 0; }

int32_t REPLAY_getflags() { return buffer ? int16_t(replay_get16(buffer, REPLAYHDR_MIRROR)) : 0; }
uint32_t REPLAY_accumulator() { return accumulator; }
uint16_t REPLAY_carried() { return carried; }

bool REPLAY_replayed() { return replayed != 0; }
void replay_setreplayed(bool on) { replayed = on ? 1 : 0; }
uint32_t REPLAY_snapframe() { return snapframe; }
