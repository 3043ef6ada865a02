// Hand-offs, pitches and fakes: the exchange step of a ball carrier with a back (11), the short lob of a
// pitch, the carrier check of a back running a route leg with the ball, and the fake step (54) with the
// defenders' bites on it.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "audio/sound.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "scene/commentary.h"

namespace {

constexpr uint16_t PLAYERFLAG_PUMPFAKED = 0x400;

// Work words of steps 11 and 54: the action started, the team-mate's slot, the event handled.
enum : int { W_ACTION = 0, W_SLOT = 1, W_DONE = 2 };

// The carrier check's countdown and the giver's exchange count (cleared before each play) live in the
// step scratch bytes.
enum : int { SCRATCH_CHECK = 3, SCRATCH_EXCHANGES = 4 };

using fieldgeo::folded;

bool user(const PlayerRec* p) { return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER; }
bool busy(const PlayerRec* p) { return (p->body->flags & BODY_SPECIALMOVE) != 0; }
bool actionrunning(const PlayerRec* p) { return (p->body->flags & OBJF_ACTIONPENDING) != 0; }

// The team-mate a step names by slot; null when the slot is out of range or empty.
PlayerRec* mate(const PlayerRec* p, int slot)
{
    if (slot < 0 || slot >= MATCH_SIDEPLAYERS)
        return nullptr;
    PlayerRec* r = PLAYER_get(p->side, slot);
    return r && r->body ? r : nullptr;
}

// The vector from the giver to the team-mate's position 22 ticks ahead.
void leadvector(const PlayerRec* giver, const PlayerRec* r, int32_t v[2])
{
    // Aims where the team-mate will be if he keeps his speed: one 65536 behind the giver in y and
    // moving at 2000 is taken as 65536 - 44000, or 21536, behind. The sum is formed in 64 bits
    // before it is narrowed.
    v[0] = int32_t(int64_t(r->body->pos[0]) + 22 * int64_t(r->body->vel[0]) - giver->body->pos[0]);
    v[1] = int32_t(int64_t(r->body->pos[1]) + 22 * int64_t(r->body->vel[1]) - giver->body->pos[1]);
}

// The defender has the player within 1024 of his facing.
bool sees(const PlayerRec* d, const PlayerRec* p)
{
    int32_t a = fieldgeo::heading(p->body->pos[0] - d->body->pos[0], p->body->pos[1] - d->body->pos[1]);
    // 1024 to either side is a quarter turn, so the defender sees the whole half of the field in
    // front of him, at any distance.
    return folded(a - d->facing) <= 1024;
}

void release(PlayerRec* p)
{
    p->body->flags &= ~BODY_SPECIALMOVE;
    p->flags &= ~PLAYERFLAG_OUTOFPLAY;
}

// The step gives way to another: it is put next and the current one finishes.
int16_t replacewith(PlayerRec* p, AssignmentCommand command)
{
    ASSIGN_insertnext(p, command);
    return 1;
}

void exchange(PlayerRec* r)
{
    // The ball is released first and set on the receiver's position, so it has no way left to
    // travel. The receiver is named in snapreceiver only while he is made the carrier, and the
    // field is cleared again afterwards.
    BALL_release(BALL_PITCH);
    if (ObjRecord* b = BALL_body()) {
        b->pos[0] = r->body->pos[0];
        b->pos[1] = r->body->pos[1];
    }
    gamestate.snapreceiver = r;
    CAM_setalltype(5);
    BALL_givecarrier(r);
    SND_playeffect(13, 127, 16);
    gamestate.snapreceiver = nullptr;
    ball.securing = 0;
    ball.catchword = BALLCATCH_TAKEN;
    PLAYER_seteventop();
}

}  // namespace

int32_t ASSIGNO_handoffaction(PlayerRec* giver, const int32_t v[2], ActionParams* params, int32_t mode)
{
    // Chooses the action and also turns the giver, so the old facing must be read before it is
    // overwritten. A computer quarterback behind the line, with no named receivers, turns by the
    // side of the hole; others turn by where the team-mate is. The new facing is 1536 off his
    // direction: 2048 to the right gives 512. Beyond two and a half yards it becomes a pitch,
    // whose turn value is the reverse of the hand-off's. Mode 1, used by fakes, sets the second
    // value to 0.
    int32_t a = PHYS_vectoangle(v) & 4095;
    bool right;
    if ((PlayFlags & PLAYFLAG_CROSSEDLINE) || giver->formationpos != 0 || user(giver) ||
        (PlayFlags & PLAYFLAG_NAMEDRECEIVERS))
        right = ((a - giver->facing) & 0xFFF) < 2047;
    else
        right = giver->body->pos[0] < offencedata.holex;
    int16_t turn = right ? 1 : 0;
    uint16_t facing = uint16_t((right ? a - 1536 : a + 1536) & 4095);
    params->values[1] = int16_t(mode != 1);
    if (PHYS_veclen(v) > YARD * 5 / 2) {
        params->values[0] = turn;
        giver->facing = facing;
        return ACT_PITCH;
    }
    params->values[0] = int16_t(turn ^ 1);
    giver->facing = facing;
    return ACT_HANDOFF;
}

void ASSIGNO_pitchball(PlayerRec* giver, PlayerRec* r)
{
    ObjRecord* b = BALL_body();
    if (!b || !r || !r->body)
        return;
    (void)giver;
    // Works out the flight from the distance in quarter yards. Four yards give 16, raised by 80 /
    // 7 to 27: the aim leads the receiver by 27 ticks, and the flight takes 81 / 4, or 20, or 23
    // in arcade mode. A count of 1 would give a flight of 0, so the minimum of 1 keeps the
    // divisions below valid.
    int32_t u[2] = {r->body->pos[0] - b->pos[0], r->body->pos[1] - b->pos[1]};
    int32_t c = PHYS_veclen(u) / (YARD / 4);
    if (c == 0)
        c = 2;
    c += 5 * c / 7;
    int32_t d = std::max(arcademode ? 6 * c / 7 : 3 * c / 4, 1);
    int64_t tx = int64_t(r->body->pos[0]) + int64_t(c) * r->body->vel[0];
    int64_t ty = int64_t(r->body->pos[1]) + int64_t(c) * r->body->vel[1];
    BALL_release(BALL_PITCH);
    if (EntryModeWord != ENTRYMODE_PRACTICE) {
        gamestate.event.op = EVENT_PITCHTHROWN;
        gamestate.event.x = int16_t(GAME_sixteenths(b->pos[0]));
        gamestate.event.y = int16_t(GAME_sixteenths(b->pos[1]));
        gamestate.event.player = r;
        GAME_logevent();
    }
    gamestate.passtarget = nullptr;
    b->vel[0] = int32_t((tx - b->pos[0]) / d);
    b->vel[1] = int32_t((ty - b->pos[1]) / d);
    if ((PlayFlags & PLAYFLAG_CROSSEDLINE) && b->vel[1] < 0)
        b->vel[1] = 0;
    // Half the flight time's worth of gravity upwards brings the ball back to its release height
    // when the flight ends: in 20 ticks it rises for 10 and falls for 10.
    b->vel[2] = d * b->gravity / 2;
    ball.flighttime = int16_t(d);
    BALL_orientflight(204, 0);
    gamestate.snapreceiver = r;
    gamestate.receiverspeed = uint8_t(std::clamp<int32_t>(r->ratings.speed, 0, 255));
}

void ASSIGNO_fake(PlayerRec* player, int32_t kind, int32_t slot)
{
    ASSIGN_push(player, ASSIGN_cmd(54, uint8_t(kind), uint8_t(slot)));
}

// Step 54 is the fake, whose ball never leaves the faker's hands: a pitch runs the exchange instead.
void ASSIGNO_pitch(PlayerRec* carrier, int32_t kind, int32_t slot)
{
    // Another kind or a slot out of range does nothing. The last parameter of 0 means
    // ASSIGNO_handoffstart makes no roll for keeping the ball.
    if (kind == 1 && slot >= 0 && slot < MATCH_SIDEPLAYERS)
        ASSIGN_push(carrier, ASSIGN_cmd(11, uint8_t(slot), 0));
}

void ASSIGNO_bitefake(PlayerRec* defender, PlayerRec* faker)
{
    // A defender bites when the roll reaches his awareness, and by more the further it goes
    // beyond: a roll of 200 against 80 passes on 120 / 6 + 10, which is 30. The slot comes from
    // the faker's current command, so this must run while the fake is still at the head of his
    // queue.
    int32_t r = int32_t(RAND_range(0, 255, RAND_HERE));
    int32_t aware = defender->ratings.awareness;
    if (r < aware)
        return;
    defender->flags |= PLAYERFLAG_BITE;
    ASSIGND_setbite(defender, faker->queue[0].param[1], (r - aware) / 6 + 10);
}

int16_t ASSIGNO_carriercheck(PlayerRec* runner, AssignmentCommand* out)
{
    if (runner->slot == 0 || !runner->body)
        return 0;
    // The check runs when the countdown byte is used up, and sooner again for an aware runner:
    // awareness 95 reloads it with 10 ticks. A return of 1 means the command in out should be
    // taken. Since out is filled before the last test, it may hold a command even when 0 is
    // returned.
    int32_t left = int32_t(runner->stepscratch[SCRATCH_CHECK]) - frameticks;
    if (left >= 0) {
        runner->stepscratch[SCRATCH_CHECK] = uint8_t(left);
        return 0;
    }
    runner->stepscratch[SCRATCH_CHECK] = uint8_t((255 - runner->ratings.awareness) / 16);
    if (PlayFlags & PLAYFLAG_USEROFFENCE)
        return 0;
    // An exchange already waiting in the queue must not be doubled. The search ends at the first
    // entry with code 0.
    for (int i = 1; i < ASSIGN_QUEUESIZE && runner->queue[i].code != 0; i++)
        if (runner->queue[i].code == 11)
            return 0;
    const AssignmentCommand& leg = runner->queue[0];
    *out = leg.param[2] ? ASSIGN_cmd(11, leg.param[2]) : ASSIGN_cmd(9, 0, leg.param[1]);   // the run starts along the leg
    // More than a yard and a half behind the spot he stays on his leg while the eighth he faces
    // scores at least -4 and its two neighbours at least -5. The added 7 with the mask is the
    // neighbour below, wrapping from 0 to 7.
    if (runner->body->pos[1] < ball.spoty - YARD * 3 / 2) {
        OpenSpaceMap map{};
        ASSIGNO_openspace(runner, &map);
        int f = ((runner->facing + 256) >> 9) & 7;
        if (map.score[f] >= -4 && map.score[(f + 1) & 7] >= -5 && map.score[(f + 7) & 7] >= -5)
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Hand-off or pitch (11)

int16_t ASSIGNO_handoffstart(PlayerRec* p)
{
    PlayFlags &= ~PLAYFLAG_READORDERKIND;
    if (PlayFlags & PLAYFLAG_NAMEDRECEIVERS)
        PlayFlags &= ~PLAYFLAG_READORDER;
    if (p != gamestate.ballcarrier || !p->body)
        return 1;
    uint8_t chance = p->queue[0].param[1];
    // A chance of 0 makes no roll. With 200, a roll of 200 or more makes a computer quarterback
    // keep the ball.
    if (!user(p) && p->formationpos == 0 && chance > 0) {
        if (PlayFlags & PLAYFLAG_USEROFFENCE)
            return 1;
        if (RAND_range(0, 255, RAND_HERE) >= chance) {
            // He keeps and runs the other way: the line blocks for his side, not for the back's hole.
            ASSIGNO_mirrorhole();
            return 1;
        }
    }
    PlayerRec* r = mate(p, p->queue[0].param[0] & 0x7F);
    // Without a usable team-mate, or with one more than seven yards off or further upfield than he
    // is, the exchange is replaced by step 9.
    if (!r || r == p || PLAYER_approxdist(r->body->pos[0] - p->body->pos[0], r->body->pos[1] - p->body->pos[1]) > 7 * YARD ||
        r->body->pos[1] > p->body->pos[1])
        return replacewith(p, ASSIGN_cmd(9));
    int32_t v[2];
    leadvector(p, r, v);
    ActionParams params{};
    params.self = p;
    params.values[2] = params.values[3] = -1;
    int32_t action = ASSIGNO_handoffaction(p, v, &params, 0);
    uint8_t count = p->stepscratch[SCRATCH_EXCHANGES];
    // The count stops at 255, because wrapping to 0 would make a later exchange look like the
    // first of the play and announce it again.
    p->stepscratch[SCRATCH_EXCHANGES] = uint8_t(std::min(count + 1, 255));
    if (count == 0 && p->formationpos == 0 && !(PlayFlags & PLAYFLAG_CROSSEDLINE))
        commentgameevent(37, action == ACT_HANDOFF, 0);
    PLAYER_setaction(p, action, &params);
    p->body->flags |= BODY_SPECIALMOVE;
    p->body->vel[0] = p->body->vel[1] = 0;
    p->work[W_ACTION] = action;
    p->work[W_SLOT] = r->slot;
    p->work[W_DONE] = 0;
    return 0;
}

int16_t ASSIGNO_handoff(PlayerRec* p)
{
    if (!p->body)
        return 1;
    // The exchange comes at the action's event; an action that ends (or was refused) without one still
    // hands over at its end, so a designed run never loses its carrier to the animation.
    if (!p->work[W_DONE] && ((p->body->flags & BODY_KEYFRAME) || !actionrunning(p))) {
        // The exchange is marked as done before it is tried, so it happens at most once even if
        // the keyframe flag stays set. He must still be the carrier; if he lost the ball
        // meanwhile, nothing is handed over. A pitch to a man within a yard of the ball is given
        // directly, without a flight.
        p->work[W_DONE] = 1;
        PlayerRec* r = mate(p, p->work[W_SLOT]);
        if (r && gamestate.ballcarrier == p) {
            if (offenceside == 0)
                SND_crowdevent(9);
            ObjRecord* b = BALL_body();
            bool near = b && PLAYER_approxdist(b->pos[0] - r->body->pos[0], b->pos[1] - r->body->pos[1]) <= YARD;
            if (p->work[W_ACTION] == ACT_HANDOFF || near)
                exchange(r);
            else
                ASSIGNO_pitchball(p, r);
        }
    }
    if (actionrunning(p))
        return 0;
    p->body->flags &= ~BODY_SPECIALMOVE;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Fakes (54)

int16_t ASSIGNO_fakestart(PlayerRec* p)
{
    if (!p->body)
        return 1;
    p->body->flags &= ~BODY_SPECIALMOVE;
    int kind = p->queue[0].param[0];
    PlayerRec* r = mate(p, p->queue[0].param[1]);
    if ((kind != 0 && kind != 1) || !r || r == p)
        return 1;
    ActionParams params{};
    params.self = p;
    params.values[0] = params.values[1] = params.values[2] = params.values[3] = -1;
    // The pump fake turns him to the team-mate and stops him, while the run fake borrows the
    // hand-off or pitch action through mode 1. In both cases the ball stays with him, and he is
    // out of play until release clears the flags.
    if (kind == 0) {
        p->facing = uint16_t(fieldgeo::heading(r->body->pos[0] - p->body->pos[0], r->body->pos[1] - p->body->pos[1]));
        p->body->vel[0] = p->body->vel[1] = 0;
        params.values[1] = 1;  // the pump fake
        PLAYER_setaction(p, ACT_THROW, &params);
        p->work[W_ACTION] = ACT_THROW;
    } else {
        int32_t v[2];
        leadvector(p, r, v);
        int32_t action = ASSIGNO_handoffaction(p, v, &params, 1);
        PLAYER_setaction(p, action, &params);
        p->work[W_ACTION] = action;
    }
    p->work[W_DONE] = 0;
    p->body->flags |= BODY_SPECIALMOVE;
    p->flags |= PLAYERFLAG_OUTOFPLAY;
    return 0;
}

int16_t ASSIGNO_faking(PlayerRec* p)
{
    if (!p->body)
        return 1;
    int kind = p->queue[0].param[0];
    PlayerRec* r = mate(p, p->queue[0].param[1]);
    // A pump fake works on the defence once, at the action's event. A back bites if he covers the
    // faked receiver himself, or in step 43 if he plays position 19 or 20 or stands on the
    // receiver's side of the ball. Defenders at positions up to 12 may leap instead, on a roll of
    // 0.
    if (kind == 0 && !p->work[W_DONE] && (p->body->flags & BODY_KEYFRAME)) {
        p->work[W_DONE] = 1;
        p->flags |= PLAYERFLAG_PUMPFAKED;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS && r; slot++) {
            PlayerRec* d = PLAYER_get(defenceside, slot);
            if (!d || !d->body || user(d) || !sees(d, p))
                continue;
            uint8_t step = ASSIGN_current(d);
            if (d->formationpos > 12) {
                bool samehalf = (d->body->pos[0] < ball.spotx) == (r->body->pos[0] < ball.spotx);
                bool covers = step == 25 && d->work[MANWORK_COVERED] == r->slot;
                bool deep = step == 43 && (d->formationpos == 19 || d->formationpos == 20 || samehalf);
                if (covers || deep)
                    ASSIGNO_bitefake(d, p);
            } else if (!busy(d) && RAND_range(0, 10, RAND_HERE) == 0) {
                ASSIGNO_leap(d);
            }
        }
    }
    if (actionrunning(p))
        return 0;
    // The run fake is judged when its action has ended, and only by positions 13 to 16 that have
    // the faker in view.
    if (kind == 1) {
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* d = PLAYER_get(defenceside, slot);
            if (d && d->body && !user(d) && d->formationpos >= 13 && d->formationpos <= 16 && sees(d, p))
                ASSIGNO_bitefake(d, p);
        }
    }
    release(p);
    return 1;
}
