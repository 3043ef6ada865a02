// Pre-snap motion and false starts: the motion step (56) that walks a player along the short path
// of his script's code-56 legs, started by the computer or steered by the user's stick, and the
// pre-snap step (39) of the players from slot 6 on that may jump early.
#include <algorithm>

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "assign/stepkit.h"
#include "frontend/frontend.h"
#include "league/penalties.h"
#include "league/penalties.h"
#include "league/players.h"
#include "match/clocks.h"
#include "match/gamestart.h"
#include "match/humancontrol.h"
#include "match/snap.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "presentation/fielddressing.h"
#include "scene/commentary.h"

constexpr uint8_t STEP_MOTION = 56;
constexpr int MOTION_POINTS = 4;   // the start and the ends of up to three legs

// Flags of a script's motion leg (p3).
enum : uint8_t { LEG_MOTIONMAN = 0x1, LEG_AUTOSTART = 0x2, LEG_NOWALKBACK = 0x4, LEG_ENDACTION47 = 0x8 };

// Work words of the motion step: the packed points (x low half, y high half, sixteenths of a yard),
// the point he stands at and the one he goes to, the action when the motion ends, and the path's
// point count with the no-walk-back bits of its legs (bit 8 + n: leg n, from point n - 1 to n).
enum : int { M_POINTS = 0, M_PREVIOUS = 4, M_TARGET = 5, M_ENDACTION = 6, M_PATH = 7 };
// The motion step's parameters: p2 automatic start, p3 his slot.
enum : int { MP_AUTOSTART = 1 };

constexpr int32_t MOTION_SPEED = 52429;    // 0.8
constexpr int32_t ACTION_MOTIONEND = 47;
constexpr int32_t ACTION_UNDERCENTRE = 46;
constexpr int32_t ACTION_QBMOTION = 39;

// The shift of the false-start roll and the game-state switch that picks the window's factor are
// kept by the match; no match setting changes them yet.
static const int32_t falsestartshift = 0;
static const bool falsestartfactor21 = false;

// ---------------------------------------------------------------------------------------------
// The path

static int32_t pointx(const PlayerRec* p, int n) { return int16_t(p->work[M_POINTS + n] & 0xFFFF); }
static int32_t pointy(const PlayerRec* p, int n) { return int16_t(uint32_t(p->work[M_POINTS + n]) >> 16); }
static void setpoint(PlayerRec* p, int n, int32_t x, int32_t y)
{
    p->work[M_POINTS + n] = int32_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16);
}
static int lastpoint(const PlayerRec* p) { return std::clamp(p->work[M_PATH] & 0xFF, 1, MOTION_POINTS) - 1; }
static bool mayreturn(const PlayerRec* p, int leg) { return leg > 0 && !(p->work[M_PATH] & (0x100 << leg)); }
// The path's end lies toward -x of its start.
static bool endsleft(const PlayerRec* p) { return pointx(p, lastpoint(p)) < pointx(p, 0); }
static bool endsright(const PlayerRec* p) { return pointx(p, lastpoint(p)) > pointx(p, 0); }

static void buildpath(PlayerRec* p)
{
    bool flipped = PLAY_flipped();
    // The legs add up in field units; each point is rounded to sixteenths.
    int64_t x = p->body->pos[0], y = p->body->pos[1];
    auto sixteenths = [](int64_t v) { return int32_t((v + 0x8000) >> 16); };
    setpoint(p, 0, sixteenths(x), sixteenths(y));
    int count = 1;
    int32_t path = 0;
    p->work[M_ENDACTION] = p->action;
    AssignmentCommand leg;
    // A path holds three legs: legs beyond them are left out.
    for (int n = 0; count < MOTION_POINTS && ASSIGN_findscriptcmd(p->side, p->slot, STEP_MOTION, n, &leg) != 0xFFFF;
         n++) {
        int32_t heading = leg.param[1] * 32;
        if (flipped)
            heading = 4095 - heading;
        int32_t v[2];
        PHYS_polartovec(heading, v, leg.param[0] * (1 << 18));
        x += v[0];
        y += v[1];
        setpoint(p, count, sixteenths(x), sixteenths(y));
        if (leg.param[2] & LEG_NOWALKBACK)
            path |= 0x100 << count;
        if (leg.param[2] & LEG_ENDACTION47)
            p->work[M_ENDACTION] = ACTION_MOTIONEND;
        count++;
    }
    p->work[M_PATH] = path | count;
    p->work[M_PREVIOUS] = p->work[M_TARGET] = 0;
}

static bool motionman(const PlayerRec* p)
{
    return p->side == offenceside && offencedata.motionslot == p->slot;
}

// ---------------------------------------------------------------------------------------------
// Set-up

void ASSIGNO_setupmotion(PlayerRec* player)
{
    // The side's players are set up in slot order: slot 0 begins the play's motion afresh.
    if (player->slot == 0) {
        offencedata.motionslot = -1;
        offencedata.motioncounter = 0;
        offencedata.motiondirection = 0;
        offencedata.motionstarted = 0;
    }
    AssignmentCommand leg;
    if (ASSIGN_findscriptcmd(player->side, player->slot, STEP_MOTION, 0, &leg) == 0xFFFF)
        return;
    uint8_t automatic = (leg.param[2] & LEG_AUTOSTART) ? 1 : 0;
    bool editor = EntryModeWord == ENTRYMODE_PRACTICE && practicesubmode == 1;
    if (!editor && (leg.param[2] & LEG_MOTIONMAN)) {
        offencedata.motionslot = player->slot;
        offencedata.motiondirection = 1;
        if (!automatic && !(PlayFlags & PLAYFLAG_USEROFFENCE))
            automatic = KIT_draw(100, RAND_HERE) < 30 ? 1 : 0;
    }
    // Counted before the step goes in: an empty queue starts it at once, which counts it down.
    offencedata.motioncounter++;
    ASSIGN_append(player, ASSIGN_cmd(STEP_MOTION, 0, automatic, player->slot));
}

// ---------------------------------------------------------------------------------------------
// Step 56

int16_t ASSIGNO_motionstepstart(PlayerRec* player)
{
    if (!(PlayFlags & PLAYFLAG_PRESNAP))
        return 1;
    buildpath(player);
    if (motionman(player)) {
        bool away = PLAY_flipped() ? endsleft(player) : endsright(player);
        if (away)
            offencedata.motiondirection = 0;
    }
    if (offencedata.motioncounter > 0)
        offencedata.motioncounter--;
    return 0;
}

static void arrive(PlayerRec* p)
{
    int target = p->work[M_TARGET];
    int next = target;
    if (target > p->work[M_PREVIOUS]) {
        if (target < lastpoint(p))
            next = target + 1;
    } else if (mayreturn(p, target)) {
        next = target - 1;
    }
    p->work[M_PREVIOUS] = target;
    p->work[M_TARGET] = next;
    if (next != target)
        return;
    ObjRecord* body = p->body;
    body->vel[0] = body->vel[1] = 0;
    p->facing = 0;
    PLAYER_setaction(p, p->work[M_ENDACTION], nullptr);
    body->flags |= BODY_COLLIDES;
}

int16_t ASSIGNO_motionstep(PlayerRec* player)
{
    if (!(PlayFlags & PLAYFLAG_PRESNAP))
        return 1;
    uint8_t* q = player->queue[0].param;
    if (offencedata.motioncounter == 0 && q[MP_AUTOSTART] && motionman(player) && AI_countready() == 0) {
        if (endsleft(player))
            ASSIGNO_motionleft(player);
        else
            ASSIGNO_motionright(player);
        q[MP_AUTOSTART] = 0;
    }
    int target = player->work[M_TARGET];
    if (target == player->work[M_PREVIOUS])
        return 0;
    int32_t tx = pointx(player, target) << 16, ty = pointy(player, target) << 16;
    if (fieldgeo::distto(player, tx, ty) > YARD) {
        uint16_t h = uint16_t(fieldgeo::headingto(player, tx, ty));
        uint16_t facing = fieldgeo::folded(h) <= 1366 ? h : 0;
        ASSIGN_move(player, MOVE_BACKPEDAL, h, facing, MOTION_SPEED);
        player->body->flags &= ~BODY_COLLIDES;
        return 0;
    }
    arrive(player);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Steering

static void motionstep(PlayerRec* p, bool left)
{
    commentgameevent(3, intptr_t(p), 0);
    if (ASSIGN_current(p) != STEP_MOTION)
        return;
    PRES_flags |= PRESFLAG_MOTION;
    bool against = left ? endsright(p) : endsleft(p);
    int previous = p->work[M_PREVIOUS], target = p->work[M_TARGET];
    if (previous == target) {
        if (!against) {
            if (previous == 0)
                ASSIGNO_motionstart();
            if (target < lastpoint(p))
                p->work[M_TARGET] = target + 1;
        } else if (mayreturn(p, previous)) {
            p->work[M_TARGET] = previous - 1;
        }
        return;
    }
    bool forward = target > previous;
    if ((forward && against && mayreturn(p, target)) || (!forward && !against)) {
        p->work[M_PREVIOUS] = target;
        p->work[M_TARGET] = previous;
    }
}

void ASSIGNO_motionleft(PlayerRec* player) { motionstep(player, true); }
void ASSIGNO_motionright(PlayerRec* player) { motionstep(player, false); }

void ASSIGNO_motionstart()
{
    if (offencedata.motionstarted)
        return;
    offencedata.motionstarted = 1;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        if (!p || !p->body)
            continue;
        if (p->formationpos == 0 && p->action == ACTION_UNDERCENTRE)
            PLAYER_setaction(p, ACTION_QBMOTION, nullptr);
        if (motionman(p) || ASSIGN_current(p) != STEP_MOTION)
            continue;
        if (p->work[M_TARGET] < lastpoint(p))
            p->work[M_TARGET]++;
    }
}

void ASSIGNO_steermotion(PlayerRec* player, int slot)
{
    PlayerRec* man = PLAYER_get(offenceside, slot);
    if (!player || !man || !man->body)
        return;
    uint16_t heading = JOY_stickheading(player);
    if (heading == 0xFFFF)
        return;
    int octant = ((heading + 255) >> 9) & 7;
    if (octant == 6)
        ASSIGNO_motionleft(man);
    else if (octant == 2)
        ASSIGNO_motionright(man);
}

// ---------------------------------------------------------------------------------------------
// Step 39: the false-start chance

enum : int { F_WINDOW = 0, F_FIRED = 1 };
constexpr int32_t FORMATION_CENTRE = 7;

// His team leads late in a half or in overtime.
static bool protectinglead(const PlayerRec* p)
{
    int16_t phase = gamestate.gamephase;
    if ((phase != PHASE_PERIOD2 && phase != PHASE_PERIOD4 && phase != PHASE_OVERTIME) || gamestate.secondsleft > 120)
        return false;
    const TeamRecord* own = TEAM_data(p->side);
    const TeamRecord* other = TEAM_data(p->side ^ 1);
    return own && other && own->score > other->score;
}

int16_t ASSIGNO_presnapstart(PlayerRec* player)
{
    int32_t level = PEN_level(PEN_FALSESTART);
    int32_t threshold = std::max(10 - level, 0);
    int32_t window = (KIT_draw(12, RAND_HERE) + player->ratings.awareness / 8 + 24) * threshold;
    player->work[F_WINDOW] = window * (falsestartfactor21 ? 21 : 19);
    player->work[F_FIRED] = 0;
    if (KIT_draw(level, RAND_HERE) == 0 || player->formationpos == FORMATION_CENTRE)
        return 1;
    return protectinglead(player) ? 1 : 0;
}

int16_t ASSIGNO_presnap(PlayerRec* player)
{
    if (PEN_level(PEN_FALSESTART) == 0 || !(PlayFlags & PLAYFLAG_PRESNAP))
        return 1;
    if (player->work[F_FIRED])
        return 0;
    if (PLAYER_maybecelebrate(player, 0))
        return 1;
    if (falsestartwindow <= 0 || player->work[F_WINDOW] == 0)
        return 0;
    if (KIT_draw(player->work[F_WINDOW] >> falsestartshift, RAND_HERE) >= 4)
        return 0;
    if (PEN_flagpending())
        return 1;
    PEN_rollline();
    if (PEN_flagpending())
        REF_endplaylong(40, 210);
    else
        PEN_checklist(player);
    bool designed = PlayFlags & PLAYFLAG_READORDER;
    ActionParams* params = PLAYER_requestaction(player, ACT_TURN);
    params->values[0] = designed ? 0 : 1;
    ASSIGN_move(player, MOVE_BACKPEDAL, designed ? 0 : 2048, 0, SPEED_JOG);
    player->work[F_FIRED] = 1;
    return 0;
}
