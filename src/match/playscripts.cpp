/*
 * Turns each side's called play into the commands its players carry out. TEAM_setplay stores a
 * block handle and TEAM_prepareplay decodes that block's placement words into line-up steps.
 * PLAY_applycalls then fixes the slots, decides whether the offence is flipped and sets the reads,
 * hole and cameras. PLAY_loadscripts replaces the line-up steps with the play's scripts and
 * finishes a flip by mirroring steps and exchanging whole queues. The team records, playcallwords
 * and the player queues carry the state between these calls.
 */
#include "match/playscripts.h"

#include <algorithm>
#include <utility>

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "engine/objects.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/player.h"
#include "match/playcallservices.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/fielddressing.h"

PlayCallWords playcallwords = {-1, -1, 0, 0, -1, -1, 1, 0, 0};

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Placement word of x, y (sixteenths of a yard) and a stance index.
constexpr uint32_t placement(int x, int y, int stance)
{
    // The masks keep a negative offset in 12-bit two's complement: y = -16 is stored as 0xFF0, and
    // PLAY_placementspot restores the sign. Offsets must stay within -2048..2047.
    return uint32_t(x & 0xFFF) | uint32_t(y & 0xFFF) << 12 | uint32_t(stance & 0x1F) << 24;
}

// The built-in blocks: the offence in a pro set (quarterback, backs, receivers, tight end, line from
// left to right), the defence in its base set.
constexpr uint32_t DEFAULTOFFENCE[11] = {
    placement(0, -16, 0),   placement(24, -96, 1),  placement(-24, -96, 1), placement(-224, -8, 1),
    placement(224, -16, 1), placement(72, -8, 2),   placement(-48, -8, 2),  placement(-24, -8, 2),
    placement(0, -8, 2),    placement(24, -8, 2),   placement(48, -8, 2),
};
constexpr uint32_t DEFAULTDEFENCE[11] = {
    placement(0, 208, 1),  placement(-224, 112, 1), placement(64, 144, 1), placement(-80, 64, 1),
    placement(0, 72, 1),   placement(224, 112, 1),  placement(80, 64, 1),  placement(-64, 16, 2),
    placement(-24, 16, 2), placement(24, 16, 2),    placement(64, 16, 2),
};

// Stance actions of the placement words' stance indices 0..7.
constexpr uint8_t STANCEACTION[8] = {ACT_STAND, ACT_SHOTGUN, ACT_STANCE2, ACT_STANCE4,
                                     ACT_READY, ACT_READY, ACT_HOLDKICK, ACT_UNDERCENTRE};

// The book buffer a side's plays and slots are read from.
int bookof(int side) { return side == offenceside ? 0 : 1; }

int sidecount() { return std::min(PLAYER_onfieldcount() / 2, int(MATCH_SIDEPLAYERS)); }

AssignmentCommand wait(uint8_t units) { return ASSIGN_cmd(STEP_WAIT, units); }

// The coverage pairs mirrored for a flipped play, by the defence slot's formation kind: mirror-image
// slots exchange their mirrored queues; a slot paired with 255 is only mirrored. The two safeties
// are a pair: with one of them mirrored alone, a two-deep shell put both deep halves (or both inside
// quarters) on one side of the field.
constexpr uint8_t COVERPAIRS[2][6][2] = {
    {{1, 5}, {3, 6}, {7, 10}, {8, 9}, {0, 2}, {4, 255}},
    {{1, 5}, {3, 6}, {7, 10}, {8, 9}, {0, 2}, {4, 255}},
};

}  // namespace

// The handle is the play's index plus one, so handle 5 reads entry 4. The size stays 0 whenever
// the result is null.
const uint8_t* PLAY_current(int side, uint32_t* size)
{
    *size = 0;
    const TeamRecord* team = TEAM_data(side);
    if (!team || team->playrecord == 0)
        return nullptr;
    uint32_t index = team->playrecord - 1;
    const uint8_t* play = PLAYBK_playhdr(bookof(side), index);
    if (play)
        *size = PLAYBK_playhdrsize(bookof(side), index);
    return play;
}

// Tries the handle as a built-in block, then a huddle block, then a playbook slot. When the result
// is false nothing has been written to out, so callers must test it first.
bool PLAY_placement(int side, uint32_t out[11])
{
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return false;
    uint32_t handle = team->playblock;
    const uint32_t* builtin = handle == PLAYBLOCK_DEFAULTOFFENCE   ? DEFAULTOFFENCE
                              : handle == PLAYBLOCK_DEFAULTDEFENCE ? DEFAULTDEFENCE
                                                                   : nullptr;
    if (builtin) {
        std::copy_n(builtin, 11, out);
        return true;
    }
    if (const int32_t* huddle = ASSIGN_huddleblock(handle)) {
        for (int i = 0; i < 11; i++)
            out[i] = uint32_t(huddle[i]);
        return true;
    }
    // Without this test the subtraction below would wrap round to a huge slot number.
    if (handle < PLAYBLOCK_SLOT)
        return false;
    // Undoes the coding of TEAM_setplay: handle 0x1000B leaves 11, which is slot 5 with the low
    // bit asking for its mirrored words.
    uint32_t slotnumber = (handle - PLAYBLOCK_SLOT) >> 1;
    const uint8_t* slot = PLAYBK_slotforteam(side, slotnumber);
    if (!slot)
        return false;
    const uint8_t* words = slot + ((handle & 1) ? SLOT_MIRRORED : SLOT_PLACEMENT);
    for (int i = 0; i < 11; i++)
        out[i] = get32(words + 4 * i);
    return true;
}

void PLAY_placementspot(uint32_t w, int32_t spot[2])
{
    // Signed 12-bit offsets in sixteenths of a yard from the ball spot; a field unit is 1/65536 of a
    // sixteenth.
    int32_t dx = int32_t(w << 20) >> 20;
    // The left shift brings bit 23, the sign of y, to the top; the right shift then spreads it, so
    // 0xFF0 gives -16, one yard behind the ball.
    int32_t dy = int32_t(w << 8) >> 20;
    spot[0] = ball.spotx + dx * 65536;
    spot[1] = ball.spoty + dy * 65536;
}

AssignmentCommand PLAY_stancecommand(uint32_t w)
{
    // Bits 24 to 28 are read as a signed number, so a stored 31 arrives as -1 and fails the range
    // test.
    int stance = int32_t(w << 3) >> 27;
    // An index outside the table takes the first stance.
    uint8_t action = STANCEACTION[stance >= 0 && stance < 8 ? stance : 0];
    return ASSIGN_cmd(STEP_STANCE, 0, action, uint8_t((w >> 29) * 16));
}

// Slot 5 becomes 0x1000A, or 0x1000B when mirrored. The defence is not given a mirrored block
// here; its queues are mirrored later instead. A negative slot keeps the former block.
void TEAM_setplay(int side, int slot, bool flipped)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || slot < 0)
        return;
    bool mirrored = side == offenceside && flipped;
    team->playblock = PLAYBLOCK_SLOT + uint32_t(slot) * 2 + (mirrored ? 1 : 0);
}

// Clears each player's queue, then appends the walk to his spot and his stance, in the order he is
// to perform them. Without a readable block the old queues and the receiver words stay untouched.
void TEAM_prepareplay(int side)
{
    uint32_t words[11];
    if (!PLAY_placement(side, words))
        return;
    bool offence = side == offenceside;
    if (offence) {
        playcallwords.primaryreceiver = -1;
        playcallwords.primaryflag = 1;
        playcallwords.primaryextra = 0;
    }
    for (int i = 0; i < sidecount(); i++) {
        PlayerRec* player = PLAYER_get(side, i);
        if (!player)
            continue;
        ASSIGN_clear(player);
        if (offence && i == 0)
            ASSIGN_append(player, wait(6));
        uint32_t w = words[i];
        int32_t spot[2];
        PLAY_placementspot(w, spot);
        AssignmentCommand target;
        ASSIGN_settarget(player, &target, spot[0], spot[1]);
        ASSIGN_append(player, target);
        ASSIGN_append(player, PLAY_stancecommand(w));
    }
}

bool PLAY_flipped()
{
    const TeamRecord* team = TEAM_data(offenceside);
    return team && (playcallwords.screenoptions & PLAYOPTION_FLIP) && PLAYBK_slotusable(0, uint32_t(team->playslot));
}

// Odd holes go up and even ones down, so 3 and 4 change places and a second call restores the
// hole. The remainder takes 9 to 0; 0 needs its own case because 0 - 1 would become 255.
uint8_t PLAY_fliphole(uint8_t hole)
{
    if (hole >= 10)
        return hole;
    if (hole == 0)
        return 9;
    return (hole & 1) ? uint8_t((hole + 1) % 10) : uint8_t(hole - 1);
}

// The 13-bit slot number of the side's current play, or the side's current slot without a play.
static int currentslot(int side)
{
    uint32_t size;
    const uint8_t* play = PLAY_current(side, &size);
    if (play && size >= PLAY_HEADERSIZE)
        return get16(play + 2) & PLAYWORD_ID;
    return TEAM_data(side)->playslot;
}

// Each byte holds a slot in its low four bits and a weight in the high four: 0x39 is slot 9 with
// weight 3, stored as 21 when scaled. The largest result, 15 x 7 = 105, fits a byte.
static void setreads(const uint8_t* bytes, bool scaled)
{
    for (int i = 0; i < 5; i++) {
        offencedata.readslots[i] = bytes[i] & 15;
        // A read of a slot past 10 names nobody: it weighs nothing.
        int weight = offencedata.readslots[i] > 10 ? 0 : bytes[i] >> 4;
        offencedata.readweights[i] = uint8_t(weight * (scaled ? 7 : 1));
    }
    offencedata.readcount = 5;
}

// With the ball at the spot, a user offence aims and both cameras take view kind 8 or else 9.
static void startaiming(bool eight)
{
    if (ball.state != BALL_ATSPOT)
        return;
    if (PlayFlags & PLAYFLAG_USEROFFENCE)
        JOY_startpassaim();
    CAM_setalltype(eight ? 8 : 9);
}

void PLAY_applycalls()
{
    PlayFlags &= ~(PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_READORDER | PLAYFLAG_KICKPLAY | PLAYFLAG_READORDERKIND);
    TeamRecord* offteam = TEAM_data(offenceside);
    TeamRecord* defteam = TEAM_data(defenceside);
    bool kickoff = gamestate.down == DOWN_KICKOFF;
    // The screen's choice beats the slot of the current play. For the defence the screen counts
    // only on a kickoff that is not a free kick.
    offteam->playslot = int16_t(playcallwords.screenoffence != -1 ? playcallwords.screenoffence
                                                                   : currentslot(offenceside));
    if (kickoff)
        defteam->playslot = int16_t((PlayFlags & PLAYFLAG_FREEKICK) ? PLAYBK_audible(1, 0)
                                                                     : playcallwords.screendefence);
    else
        defteam->playslot = int16_t(currentslot(defenceside));
    // Must follow the slot assignments above: PLAY_flipped tests the offence's playslot and would
    // otherwise judge the previous slot.
    bool flipped = PLAY_flipped();
    TEAM_setplay(offenceside, offteam->playslot, flipped);
    TEAM_setplay(defenceside, defteam->playslot, false);
    playcallwords.flippeddefence = flipped ? 1 : 0;
    if (flipped)
        ASSIGND_setupcoverage();
    // If no pass play supplies reads, the count stays 0 and the exchange of reads for a flip is
    // skipped. PLAY_fixstep sets the target later.
    offencedata.readcount = 0;
    playcallwords.readtarget = -1;

    uint32_t size;
    const uint8_t* play = PLAY_current(offenceside, &size);
    // The kind sits in the top three bits above the 13-bit number; a missing or short record
    // counts as kind 0.
    int kind = play && size >= PLAY_HEADERSIZE ? (get16(play + 2) & PLAYWORD_KIND) >> 13 : 0;
    if (kind == PLAYKIND_PASS) {
        PlayFlags |= PLAYFLAG_NAMEDRECEIVERS;
        setreads(play + PLAY_RECEIVERS, true);
    } else if (!kickoff && kind != PLAYKIND_KICK) {
        // The reads of the pass play of the same number, else of a substitute pass play.
        uint32_t count = PLAYBK_playcount(0);
        int id = play && size >= PLAY_HEADERSIZE ? get16(play + 2) & PLAYWORD_ID : -1;
        const uint8_t* same = nullptr;
        const uint8_t* first = nullptr;   // entry 0, when it is a pass play
        const uint8_t* later = nullptr;   // the first pass play after entry 0
        for (uint32_t i = 0; i < count && !same; i++) {
            const uint8_t* h = PLAYBK_playhdr(0, i);
            if (!h || PLAYBK_playhdrsize(0, i) < PLAY_HEADERSIZE ||
                ((get16(h + 2) & PLAYWORD_KIND) >> 13) != PLAYKIND_PASS)
                continue;
            if (int(get16(h + 2) & PLAYWORD_ID) == id)
                same = h;
            else if (i == 0)
                first = h;
            else if (!later)
                later = h;
        }
        // Entry 0 is used only when no other pass play is found. These weights stay at 0..15,
        // against up to 105 for a called pass.
        if (const uint8_t* from = same ? same : later ? later : first)
            setreads(from + PLAY_RECEIVERS, false);
    }
    if (kind == PLAYKIND_RUN) {
        // A run keeps its hole in the first of the bytes where a pass keeps its reads, so the kind
        // decides how the byte is read.
        offencedata.hole = play[PLAY_RECEIVERS];
        if (flipped)
            offencedata.hole = PLAY_fliphole(offencedata.hole);
    }
    int type = PCALL_playtype();
    // Slots 1 2 3 4 5 with weights 70 14 7 21 28 become, for type 1, slots 1 2 3 5 4 with weights
    // 7 14 70 28 21. Types 3 and 4 also exchange the first and third slots, giving 3 2 1 5 4.
    if (flipped && type >= 0 && type <= 4 && offencedata.readcount == 5) {
        uint8_t* s = offencedata.readslots;
        uint8_t* w = offencedata.readweights;
        std::swap(s[3], s[4]);
        std::swap(w[3], w[4]);
        std::swap(w[0], w[2]);
        if (type == 3 || type == 4)
            std::swap(s[0], s[2]);
    }
    if (kind == PLAYKIND_KICK && !kickoff) {
        PlayFlags |= PLAYFLAG_KICKPLAY;
        CTRL_unmarkbindings();
        startaiming(PLAY_anyassign(offenceside, 33));
    }
    if (kickoff) {
        PlayFlags |= PLAYFLAG_KICKPLAY;
        CTRL_unmarkbindings();
        if (ball.state == BALL_ATSPOT) {
            SIDE_endcamera();
            CAM_setalltype(4);
        }
    }
    // Code 42 with parameter 0 makes a kick play whatever the record's kind. This comes last, so
    // with the ball at the spot its camera choice replaces one made above.
    if (PLAY_hasassign0()) {
        PlayFlags |= PLAYFLAG_KICKPLAY;
        CTRL_unmarkbindings();
        const uint8_t* slot = PLAYBK_slot(0, uint32_t(offteam->playslot));
        startaiming(slot && (slot[SLOT_FLAGS] & 0x80));
    }
}

// Rewrites the parameters in place and leaves the code alone; codes without a rule for that side
// pass unchanged. The rules are reflections, so mirroring twice restores parameters that are in
// range.
void PLAY_mirrorstep(AssignmentCommand& step, bool offence)
{
    uint8_t* p = step.param;
    auto swap = [](uint8_t& v, uint8_t a, uint8_t b) { v = v == a ? b : v == b ? a : v; };
    // The top bit marks the last command of a script and must not affect the comparison.
    uint8_t code = step.code & 0x7F;
    if (offence) {
        // Negation modulo 128: 10 becomes 118, while 0 and 64 stay.
        if (code == 10 || code == 16)
            p[1] = uint8_t(-p[1] & 127);
        else if (code == 27 || code == 47)
            for (int i = 0; i < 3; i++) {
                if (p[i] <= 7)
                    p[i] = uint8_t(7 - p[i]);
                else
                    swap(p[i], 8, 10);
            }
        return;
    }
    switch (code) {
    case 10:
    case 22: p[1] = uint8_t(-p[1] & 127); break;
    case 25:
        // 1..5 become 5..1; 0 is left out, as it would turn into 6.
        if (p[0])
            p[0] = uint8_t(6 - p[0]);
        break;
    // Three groups, each reflected within itself: 0 and 1 change places, 2..4 become 4..2 and 5..8
    // become 8..5, so 7 gives 13 - 7 = 6.
    case 43: p[1] = uint8_t(p[1] <= 1 ? 1 - p[1] : p[1] <= 4 ? 6 - p[1] : 13 - p[1]); break;
    case 44:
        p[0] = uint8_t(6 - p[0]);
        p[1] = uint8_t(127 - p[1]);
        break;
    case 45:
        p[0] = uint8_t(6 - p[0]);
        swap(p[1], 9, 10);
        break;
    case 46:
        p[0] = uint8_t(6 - p[0]);
        swap(p[1], 11, 12);
        break;
    default: break;
    }
}

// Both codes note their first parameter as the read target, and a later one overwrites an earlier.
// PLAY_mirrorstep has no rule for either code, so the target remains the script's own number in a
// flipped play too.
void PLAY_fixstep(AssignmentCommand& step)
{
    if (step.code == 11) {
        playcallwords.readtarget = step.param[0];
        PlayFlags |= PLAYFLAG_READORDERKIND | PLAYFLAG_READORDER;
    } else if (step.code == 4) {
        playcallwords.readtarget = step.param[0];
        step = ASSIGN_cmd(54, 1, step.param[0]);
    }
}

void PLAY_loadscripts(int side, const uint8_t* play, uint32_t size)
{
    int count = sidecount();
    bool offence = side == offenceside;
    // A sidelined defence gets neither script nor start delay, and its bodies stop colliding until
    // an ordinary load sets the flag again.
    if (playcallwords.sideline && side == defenceside) {
        for (int i = 0; i < count; i++)
            if (PlayerRec* player = PLAYER_get(side, i)) {
                ASSIGN_clear(player);
                if (player->body)
                    player->body->flags &= ~BODY_COLLIDES;
            }
        return;
    }
    bool flipped = PLAY_flipped();
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, size);
    bool readable = play != nullptr;
    for (int i = 0; i < count; i++) {
        PlayerRec* player = PLAYER_get(side, i);
        if (!player)
            continue;
        if (player->body)
            player->body->flags |= BODY_COLLIDES;
        // Ending the queue at entry 1 spares the step in progress; his script is appended behind
        // it.
        if (player->flags & PLAYERFLAG_OUTOFPLAY)
            player->queue[1].code = 0;   // he keeps his current step only
        else
            ASSIGN_clear(player);
        // A script that runs past the play, past 8 commands or into an unknown code ends the loading.
        while (readable) {
            AssignmentCommand step;
            int r = ASSIGN_readcmd(reader, step);
            // The loop over the players still goes on, so later ones are cleared but receive no
            // commands. Commands appended before the bad one stay queued.
            if (r == SCRIPT_BAD) {
                readable = false;
                break;
            }
            if (offence && flipped)
                PLAY_mirrorstep(step, true);
            PLAY_fixstep(step);
            // PLAY_fixstep has already run, so a step refused here has still set the read target.
            if (ARCADE_stepallowed(step))
                ASSIGN_append(player, step);
            if (r == SCRIPT_LAST)
                break;
        }
    }
    if (reader.packed && offence)
        ASSIGNO_setrunhole();
    // The steps are already mirrored; now whole queues change hands so that each assignment
    // reaches the opposite man. Inside the loop the partner's queue might not be filled yet.
    if (flipped && offence) {
        PLAY_swapreceivers(side);
        PLAY_swapflanks(side);
    }
    if (playcallwords.flippeddefence == 1 && side == defenceside)
        PLAY_mirrorcoverage(side);
    // Start delays, in 4-tick waits.
    static constexpr uint8_t KICKOFFDELAY[11] = {0, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5};
    int defside = defenceside;
    // The delays are pushed after the exchanges, so they belong to the slot and not to the script
    // that moved there. Both sides are visited, whichever one was loaded.
    for (int s = 0; s < MATCH_SIDES; s++) {
        for (int i = 0; i < count; i++) {
            PlayerRec* player = PLAYER_get(s, i);
            if (!player || (player->flags & PLAYERFLAG_OUTOFPLAY))
                continue;
            if (gamestate.down != DOWN_KICKOFF) {
                if (s == defside)
                    ASSIGN_push(player, wait(1));
            } else if (s == offenceside) {
                ASSIGN_push(player, wait(6));
            } else if (i >= 1) {
                // For slot 1 the table gives 5: with the defence as side 0 he waits 2 x 5 / 2 = 5
                // units, as side 1 he waits 15 / 2 + 2 = 9, the division dropping the half. Slot 0
                // gets no wait.
                ASSIGN_push(player, wait(uint8_t((defside + 2) * KICKOFFDELAY[i] / 2 + 2 * defside)));
            }
        }
    }
}

// Scripts follow one another, so those of earlier slots are read through and dropped. The step is
// returned unmirrored and without PLAY_fixstep's changes; it stays all zero for a bad slot or
// script.
void PLAY_firststep(int side, int slot, AssignmentCommand* out)
{
    *out = AssignmentCommand{};
    uint32_t size;
    const uint8_t* play = PLAY_current(side, &size);
    if (!play || slot < 0 || slot > 10)
        return;
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, size);
    AssignmentCommand step{};
    for (int player = 0; player <= slot; player++) {
        bool first = true;
        for (;;) {
            int r = ASSIGN_readcmd(reader, step);
            if (r == SCRIPT_BAD)
                return;
            if (player == slot && first) {
                *out = step;
                return;
            }
            first = false;
            if (r == SCRIPT_LAST)
                break;
        }
    }
}

// Works on raw bytes, 4 to a command and at most 8 commands. Only the parameters are written back,
// so the end bit in the code byte survives.
void PLAY_mirrorscript(int side, uint8_t* script, uint32_t size)
{
    bool offence = side == offenceside;
    for (uint32_t at = 0, n = 0; n < 8 && at + 4 <= size; at += 4, n++) {
        AssignmentCommand step{uint8_t(script[at] & 0x7F), {script[at + 1], script[at + 2], script[at + 3]}};
        PLAY_mirrorstep(step, offence);
        for (int i = 0; i < 3; i++)
            script[at + 1 + i] = step.param[i];
        if (script[at] & 0x80)
            break;
    }
}

// The occurrence number steps through repeated code 42 commands of one slot, as the first may
// carry another parameter; 0xFFFF means that slot has no more.
static bool offencehas42(uint8_t p1)
{
    for (int slot = 0; slot < 11; slot++)
        for (int occurrence = 0; occurrence < 8; occurrence++) {
            AssignmentCommand step;
            if (ASSIGN_findscriptcmd(offenceside, slot, 42, occurrence, &step) == 0xFFFF)
                break;
            if (step.param[0] == p1)
                return true;
        }
    return false;
}

bool PLAY_hasassign0() { return offencehas42(0); }
bool PLAY_hasassign2() { return offencehas42(2); }

bool PLAY_anyassign(int side, uint8_t code)
{
    for (int slot = 0; slot < 11; slot++)
        if (ASSIGN_findqueued(side, slot, code, 0, nullptr) >= 0)
            return true;
    return false;
}

// Code 0 ends a queue that is not full. The defence's rules are used whoever the player is.
void PLAY_mirrorqueue(PlayerRec* player)
{
    for (int i = 0; i < ASSIGN_QUEUESIZE && player->queue[i].code != 0; i++)
        PLAY_mirrorstep(player->queue[i], false);
}

// Kinds 1 and 2, from the low three flag bits, select the tables; a missing slot counts as kind 0.
const uint8_t (*PLAY_coverpairs())[2]
{
    const uint8_t* slot = PLAYBK_slotforteam(defenceside, uint32_t(TEAM_data(defenceside)->playslot));
    int kind = slot ? slot[SLOT_FLAGS] & 7 : 0;
    return kind == 1 || kind == 2 ? COVERPAIRS[kind - 1] : nullptr;
}

// For the pair 1 and 5 both queues are mirrored and then exchanged, so slot 1 ends up with slot
// 5's mirrored steps. If the partner is absent, the first man is still mirrored.
void PLAY_mirrorcoverage(int side)
{
    const uint8_t (*pairs)[2] = PLAY_coverpairs();
    if (!pairs)
        return;
    for (int k = 0; k < 6; k++) {
        const uint8_t* pair = pairs[k];
        if (pair[0] == 255)
            continue;
        PlayerRec* a = PLAYER_get(side, pair[0]);
        if (!a)
            continue;
        PLAY_mirrorqueue(a);
        if (pair[1] == 255)
            continue;
        if (PlayerRec* b = PLAYER_get(side, pair[1])) {
            PLAY_mirrorqueue(b);
            ASSIGN_swapqueues(a, b);
        }
    }
}

bool PLAY_receiverpair(int side, int* first, int* second)
{
    *first = *second = -1;
    const TeamRecord* team = TEAM_data(side);
    const uint8_t* row = team ? DEPTH_row(side, side == offenceside ? 0 : 1, team->playslot) : nullptr;
    if (!row)
        return false;
    int a = -1, b = -1;
    for (int k = 0; k < 11; k++) {
        // A row byte holds the position in its low five bits and the rank above them, so rank 1
        // adds 0x20. The first match of each rank wins.
        if ((row[k] & 0x1F) != POS_WR)
            continue;
        if ((row[k] >> 5) == 0 && a < 0)
            a = k;
        else if ((row[k] >> 5) == 1 && b < 0)
            b = k;
    }
    if (a < 0 || b < 0)
        return false;
    *first = a;
    *second = b;
    return true;
}

// The primary receiver is kept as a slot number and must follow his queue: with receivers in slots
// 3 and 4, a primary of 3 becomes 4.
void PLAY_swapreceivers(int side)
{
    int first, second;
    if (!PLAY_receiverpair(side, &first, &second))
        return;
    PlayerRec* a = PLAYER_get(side, first);
    PlayerRec* b = PLAYER_get(side, second);
    if (!a || !b)
        return;
    ASSIGN_swapqueues(a, b);
    if (playcallwords.primaryreceiver == first)
        playcallwords.primaryreceiver = int16_t(second);
    else if (playcallwords.primaryreceiver == second)
        playcallwords.primaryreceiver = int16_t(first);
}

// In the built-in offence slots 6 to 10 run from x -48 to 48, so these pairs are mirror images and
// slot 8, at 0, keeps its queue.
void PLAY_swapflanks(int side)
{
    static constexpr int PAIRS[2][2] = {{6, 10}, {7, 9}};
    for (const auto& pair : PAIRS) {
        PlayerRec* a = PLAYER_get(side, pair[0]);
        PlayerRec* b = PLAYER_get(side, pair[1]);
        if (a && b)
            ASSIGN_swapqueues(a, b);
    }
}

// The kicking unit of a flipped offence would exchange the queues of pairs of its players; no rule
// names the pairs, and the playbook's mirrored blocks already put each player of a flipped play on his
// partner's mirrored spot, so nothing is exchanged.
void TEAM_kickteam(int) {}
