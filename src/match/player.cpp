// The on-field player records: creation and access, body actions, facing copies, user control and
// the steps the match gives to many players at once.
#include "match/player.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "assign/assign.h"
#include "audio/sound.h"
#include "engine/animstate.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/penalties.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/matchinput.h"
#include "match/matchtypes.h"
#include "match/officials.h"
#include "match/physics.h"
#include "match/matchsnap.h"
#include "match/state.h"
#include "match/wrapup.h"
#include "presentation/cameras.h"
#include "presentation/lookat.h"
#include "render/model.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/commentary.h"
#include "scene/playermodels.h"
#include "ui/sequences.h"

// 1 while that side's players are hidden. PLAYER_createall clears both entries, and afterwards
// showside and PLAYER_sendtosideline keep them in step with the bodies' visible and active flags.
uint8_t playerhidden[2];

static PlayerRec* records;          // the count records of PLAYER_createall
static uint32_t lastcelebration;    // framecounter at the last dead-ball reaction given

constexpr int32_t PLAYER_MODELSIZE = 443;

// ---------------------------------------------------------------------------------------------
// Helpers

bool PLAYER_onground(const PlayerRec* record) { return record->body && record->body->pos[2] == 0; }

bool PLAYER_moving(const PlayerRec* record)
{
    // Only movement over the ground counts: a player rising or falling straight up and down is not
    // moving.
    return record->body && (record->body->vel[0] != 0 || record->body->vel[1] != 0);
}

bool PLAYER_balllive() { return (PlayFlags & PLAYFLAG_BALLLIVE) != 0; }

// Distance without a square root: the longer axis plus half the shorter. For 300 and 400 it gives
// 400 + 150 = 550 against a true 500, and it reads at most about 12% high. The unsigned negation
// keeps the lowest int32_t value defined, and a sum too large for int32_t is capped at 0x7FFFFFFF.
int32_t PLAYER_approxdist(int32_t dx, int32_t dy)
{
    uint32_t ax = dx < 0 ? 0u - uint32_t(dx) : uint32_t(dx);
    uint32_t ay = dy < 0 ? 0u - uint32_t(dy) : uint32_t(dy);
    uint32_t d = ax > ay ? ax + ay / 2 : ay + ax / 2;
    return d > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(d);
}

// Every player of a side, in list order.
template <typename Fn> static void forside(int side, Fn fn)
{
    // The next link is read after fn returns, so fn must not unlink or relink the player it is
    // given.
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        if (p->side == side)
            fn(p);
}

// A player without a body counts as inactive, so code that has passed this test may use p->body
// freely.
static bool active(const PlayerRec* p) { return p->body && (p->body->flags & OBJF_ACTIVE); }

// Gives a step at once to a player in play whose body is not locked; queues it behind the current
// one otherwise.
static void givesafe(PlayerRec* p, AssignmentCommand command)
{
    // The body is used without a null test, so callers check active() first.
    if (!(p->flags & PLAYERFLAG_OUTOFPLAY) && !(p->body->flags & OBJF_ACTIONLOCK))
        ASSIGN_give(p, command);
    else
        ASSIGN_insertnext(p, command);
}

// ---------------------------------------------------------------------------------------------
// Creation and access

void PLAYER_link(PlayerRec* record)
{
    // Appends at the tail, so list order is the order of linking. The record must not be in the
    // list already, since its next pointer is overwritten here.
    record->next = nullptr;
    PlayerRec* tail = gamestate.playerlist;
    while (tail && tail->next)
        tail = tail->next;
    record->prev = tail;
    if (tail)
        tail->next = record;
    else
        gamestate.playerlist = record;
}

void PLAYER_createall(uint16_t count, ObjList* list)
{
    // The clamp keeps the per-side slots from growing past what MATCH_PLAYERS allows. With an odd
    // count the halving below rounds down: 21 gives 10 a side, and the last record stays zeroed
    // and unlinked.
    count = uint16_t(std::min<int>(count, MATCH_PLAYERS));
    gamestate.playercount = count;
    gamestate.playerlist = nullptr;
    std::memset(gamestate.controlled, 0, sizeof(gamestate.controlled));
    std::memset(gamestate.players, 0, sizeof(gamestate.players));
    std::memset(&gamestate.progress, 0, sizeof(gamestate.progress));
    PLAYER_resetrunmark();
    playerhidden[0] = playerhidden[1] = 0;
    lastcelebration = 0;
    // If the allocation fails, the function leaves with an empty list and cleared tables, and
    // nothing is registered with the snapshot.
    records = static_cast<PlayerRec*>(MEM_alloc(0, uint32_t(count * sizeof(PlayerRec))));
    if (!records)
        return;
    std::memset(static_cast<void*>(records), 0, count * sizeof(PlayerRec));
    int perside = count / 2;
    for (int side = 0; side < MATCH_SIDES; side++) {
        for (int slot = 0; slot < perside; slot++) {
            // Side 0's records fill the first half of the array. With 22 players, side 1 slot 3 is
            // records[14].
            PlayerRec* p = &records[side * perside + slot];
            PLAYER_link(p);
            gamestate.players[side][slot] = p;
            std::memset(p->queue, 0, sizeof(p->queue));
            p->side = uint8_t(side);
            p->slot = uint8_t(slot);
            p->formationpos = 0;
            p->flags = 0;
            p->controller = 0;
            p->hitmeter = 0;
            p->crossingx = PLAYER_NOCROSSING;
            // A body may fail to be created. The player then stays in the list and the table with
            // a null body, which is why loops over the list test body before using it.
            ObjRecord* body = OBJ_create(list, OBJTYPE_PLAYER, nullptr);
            p->body = body;
            if (body) {
                body->flags = BODY_PLAYERFLAGS;
                body->friction = 150;
                body->gravity = 8192;
                body->stopspeed = 6144;
                body->update = nullptr;
                body->owner = p;
            }
            p->prevx = p->prevy = 0;
            p->runrequest = 0;
            if (body) {
                COLLIDE_attach(body, 0);
                COLLIDE_setvolumepos(body, &collideshapes[SHAPE_STANDING]);
            }
            ANIM_lookatclear(p);
            if (body) {
                // Registers only the state part of the body, starting OBJ_STATEOFFSET bytes in,
                // with its own compare routine. The model data behind body->data is a separate
                // block and needs its own region.
                SNAP_addregion(matchsnapdesc[0], reinterpret_cast<uint8_t*>(body) + OBJ_STATEOFFSET, OBJ_STATESIZE, OBJ_comparestate);
                SNAP_addregion(matchsnapdesc[0], body->data, PLAYER_MODELSIZE, modelnetcompare);
            }
        }
    }
    // The list must be complete by now, because its head is what is passed on for registration.
    ASSIGN_registerstate(gamestate.playerlist);
    ASSIGNO_registerstate();
    ASSIGND_registerstate();
    WRAP_init();
    SNAP_addregion(matchsnapdesc[0], reinterpret_cast<uint8_t*>(&gamestate) + GAMESTATE_CARRIERFIRST,
                   GAMESTATE_CARRIERSIZE, nullptr);
    SNAP_addregion(matchsnapdesc[0], records, uint32_t(count * sizeof(PlayerRec)), nullptr);
    // The reaction time belongs to the match state too, because PLAYER_maybecelebrate bases its
    // decision on it.
    SNAP_addregion(matchsnapdesc[0], &lastcelebration, sizeof(lastcelebration), nullptr);
}

void PLAYER_freeall()
{
    // Safe to call when nothing was allocated. The pointers cleared below lead into the freed
    // array, so they must not outlive it. The bodies are not released here.
    if (records)
        MEM_free(0, records);
    records = nullptr;
    WRAP_free();
    gamestate.playerlist = nullptr;
    std::memset(gamestate.players, 0, sizeof(gamestate.players));
    std::memset(gamestate.controlled, 0, sizeof(gamestate.controlled));
    gamestate.ballcarrier = nullptr;
    gamestate.currentplayer = nullptr;
}

PlayerRec* PLAYER_get(int side, int slot)
{
    // Officials live in their own array and are reached through a special side number. For the two
    // teams a slot within range can still be empty, so callers must expect null.
    if (side == PLAYERSIDE_OFFICIAL)
        return slot >= 0 && slot < MATCH_OFFICIALRECORDS ? &gamestate.officials[slot] : nullptr;
    if (side < 0 || side >= MATCH_SIDES || slot < 0 || slot >= MATCH_TABLESLOTS)
        return nullptr;
    return gamestate.players[side][slot];
}

uint8_t PLAYER_getcontroller(PlayerRec* record, int32_t, int32_t)
{
    // The force-feedback request of a user-controlled player goes to a hook that does nothing.
    return record->controller;
}

void PLAYER_resetforplay()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        ObjRecord* body = p->body;
        // Only the flags in the per-play mask are dropped; the others carry over from play to
        // play.
        p->flags &= ~PLAYERFLAG_PERPLAY;
        p->catchhigh = CATCH_HIGH;
        p->catchlow = CATCH_LOW;
        p->stepscratch[4] = 0;
        p->hitmeter = 0;
        p->attacker = nullptr;
        p->recoverytimer = 0;
        if (body) {
            body->flags &= ~BODY_WET;
            // Inactive bodies, such as those of a hidden side, are not made to collide again.
            // Active ones go back to the standing shape, whatever shape the last play left them
            // in.
            if (body->flags & OBJF_ACTIVE) {
                body->flags |= BODY_COLLIDES;
                COLLIDE_setvolumepos(body, &collideshapes[SHAPE_STANDING]);
            }
            body->physics2 = 0;
        }
        ANIM_lookatstop(p);
    }
}

// ---------------------------------------------------------------------------------------------
// Actions

int32_t PLAYER_setaction(PlayerRec* record, int32_t action, const ActionParams* params)
{
    // Returns 0 when the action started, 1 when the body is locked and nothing was changed, and 3
    // when the animation state refused the action.
    ObjRecord* body = record->body;
    if (body->flags & OBJF_ACTIONLOCK)
        return 1;
    body->flags &= ~OBJF_ACTIONFLAGS;
    AnimState* state = ANIMST_of(body);
    // The record's facing is handed to the animation state before the step and read back after it,
    // since the step may turn the player. The read-back also happens when the action is refused.
    state->heading = uint16_t(record->facing & 0xFFF);
    // Works on a copy, so the caller's block is not altered. Self is then set to this player
    // whatever the caller passed.
    ActionParams block = params ? *params : ActionParams{record, 0, {-1, -1, -1, -1}};
    block.self = record;
    int accepted = ANIMST_step(body, uint16_t(action), &block);
    record->facing = uint16_t(ANIMST_heading(state) & 0xFFF);
    if (!accepted)
        return 3;
    // Reached only on acceptance: after a refusal the record still names the earlier action and
    // its tick count runs on.
    record->action = action;
    record->actionticks = 0;
    return 0;
}

int32_t PLAYER_setactionclear(PlayerRec* record, int32_t action, const ActionParams* params)
{
    int32_t result = PLAYER_setaction(record, action, params);
    // The pending flag is dropped only if the action really started; after a lock or a refusal it
    // is left alone.
    if (result == 0)
        record->body->flags &= ~OBJF_ACTIONPENDING;
    return result;
}

int32_t PLAYER_setanimdirect(PlayerRec* record, int32_t action)
{
    // Selects the animation without ANIMST_step, so no parameters are passed, the facing is not
    // exchanged and the action cannot be refused. Only the action lock stops it.
    ObjRecord* body = record->body;
    if (body->flags & OBJF_ACTIONLOCK)
        return 1;
    body->flags &= ~OBJF_ACTIONFLAGS;
    record->action = action;
    record->actionticks = 0;
    ANIM_select(body, action);
    body->flags &= ~OBJF_ACTIONPENDING;
    return 0;
}

ActionParams* PLAYER_requestaction(PlayerRec* record, int32_t action)
{
    // Nothing starts here: the request is only stored. The returned pointer leads to the record's
    // own block, so the caller can fill in parameters, and the next request overwrites them.
    record->requestedaction = action;
    record->params = ActionParams{record, 0, {-1, -1, -1, -1}};
    return &record->params;
}

bool PLAYER_isidle(const PlayerRec* record)
{
    return record->action == ACT_IDLE || record->action == ACT_SHOTGUN || record->action == ACT_STAND;
}

void PLAYER_lift(PlayerRec* record, int32_t dz)
{
    ObjRecord* body = record->body;
    // A fixed 0x20000 is added to dz, so even a dz of 0 raises the player. The same amount goes
    // into height and upward speed, and the sums are unsigned so that they wrap instead of
    // overflowing.
    uint32_t add = uint32_t(dz) + 0x20000u;
    body->pos[2] = int32_t(uint32_t(body->pos[2]) + add);
    body->vel[2] = int32_t(uint32_t(body->vel[2]) + add);
}

// ---------------------------------------------------------------------------------------------
// Facing

static bool mainmirrored() { return viewmirrored(mainview()); }

static void facingfrom(PlayerRec* p)
{
    ObjRecord* body = p->body;
    if (!body)
        return;
    if (body->type == OBJTYPE_PLAYER) {
        p->facing = uint16_t(ANIMST_heading(ANIMST_of(body)) & 0xFFF);
    } else if (body->type == OBJTYPE_MODEL) {
        int16_t angles[3];
        getmodelrotation(body, angles);
        // Angles run 4096 to the full turn, and a model's rotation lies a quarter turn (1024) from
        // the facing, on the other side in a mirrored view. Unmirrored, an angle of 3500 gives
        // 4524, which wraps to 428.
        p->facing = uint16_t((angles[1] + (mainmirrored() ? -1024 : 1024)) & 0xFFF);
    }
}

static void facingto(PlayerRec* p)
{
    ObjRecord* body = p->body;
    if (!body)
        return;
    if (body->type == OBJTYPE_PLAYER) {
        ANIMST_of(body)->heading = uint16_t(p->facing & 0xFFF);
    } else if (body->type == OBJTYPE_MODEL) {
        int16_t angles[3];
        // The current rotation is read first because only the middle angle is replaced; the other
        // two are written back as they were.
        getmodelrotation(body, angles);
        // The inverse of facingfrom. Flipping bit 2048 is a half turn, which changes minus 1024
        // into plus 1024 for the mirrored view. A facing of 428 gives 3500 unmirrored and 1452
        // mirrored.
        int32_t y = p->facing - 1024;
        if (mainmirrored())
            y ^= 2048;
        angles[1] = int16_t(y & 0xFFF);
        setmodelrotation(body, angles);
    }
}

void PLAYER_facingfrombody()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        facingfrom(p);
    // Officials are not in the player list, so they need a loop of their own here and in
    // PLAYER_facingtobody.
    for (PlayerRec& official : gamestate.officials)
        facingfrom(&official);
}

void PLAYER_facingtobody()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        facingto(p);
    for (PlayerRec& official : gamestate.officials)
        facingto(&official);
}

uint16_t PLAYER_viewfacing(const PlayerRec* record) { return uint16_t((record->facing - CAM_viewheading()) & 0xFFF); }

float PLAYER_cameraangle(const PlayerRec* record)
{
    // Measured back from a quarter turn and wrapped, then turned into radians: a view facing of
    // 1024 gives 0, and a view facing of 0 gives a quarter turn, pi / 2.
    int32_t angle = (1024 - PLAYER_viewfacing(record)) & 0xFFF;
    return float(angle) * float(2.0 * std::numbers::pi / 4096.0);
}

// ---------------------------------------------------------------------------------------------
// Control

void PLAYER_assigncontrol(PlayerRec* record, int controller)
{
    if (controller < 0 || controller >= MATCH_CONTROLLERS)
        return;
    // The controller's previous player is released before the new one is set up. In the other
    // order, giving a controller the player it already has would end with that player's controller
    // cleared.
    if (PlayerRec* previous = gamestate.controlled[controller])
        PLAYER_releasecontrol(previous);
    record->switchstate = 0;
    record->hitflagtimer = 0;
    record->reactiontimer = 0;
    record->controller = uint8_t(PLAYERCTRL_USER + controller);
    gamestate.controlled[controller] = record;
    record->flags &= ~PLAYERFLAG_USERTAKEN;
}

void PLAYER_releasecontrol(PlayerRec* record)
{
    record->controller = 0;
    // The restart routine runs only for a player whose user had taken over, and the flag is
    // cleared first, so the routine already sees the player as released.
    if (record->flags & PLAYERFLAG_USERTAKEN) {
        record->flags &= ~PLAYERFLAG_USERTAKEN;
        if (record->routines.restart)
            record->routines.restart(record);
    }
}

void PLAYER_checkusercontrol(PlayerRec* record)
{
    if (!(PlayFlags & PLAYFLAG_USEROFFENCE) || !(record->flags & PLAYERFLAG_OFFENCE) ||
        record->controller >= PLAYERCTRL_USER)
        return;
    // Once both anyplayer and anyreceiver are set, control moves here only after one of the two
    // change flags is up.
    if (gamestate.anyplayer && gamestate.anyreceiver && !(PlayFlags & (PLAYFLAG_TWOCHANGES | PLAYFLAG_POSSCHANGED)))
        return;
    // The first active controller on the offence's side gets the player. The list ends at
    // CTRLLIST_END or at the array's end, and a number beyond ctrlside is skipped.
    for (int i = 0; i < int(sizeof(ctrlactive)) && ctrlactive[i] != CTRLLIST_END; i++) {
        uint8_t c = ctrlactive[i];
        if (c < sizeof(ctrlside) && ctrlside[c] == offenceside) {
            PLAYER_assigncontrol(record, c);
            if (gamestate.anyplayer)
                CAM_settarget(0, record->body);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Steps given to many players

void PLAYER_setallassign()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        if (!active(p))
            continue;
        // For a waiting player the step would only be queued, so one already chasing is skipped;
        // otherwise repeated calls would pile up chase steps behind the current one.
        bool waiting = (p->flags & PLAYERFLAG_OUTOFPLAY) || (p->body->flags & OBJF_ACTIONLOCK);
        if (waiting && ASSIGN_current(p) == STEP_CHASE)
            continue;
        givesafe(p, ASSIGN_cmd(STEP_CHASE));
    }
}

void PLAYER_setteamassign()
{
    forside(defenceside, [](PlayerRec* p) {
        if (active(p))
            givesafe(p, ASSIGN_cmd(STEP_PURSUE));
    });
}

PlayerRec* PLAYER_nearesttoball(int side)
{
    // A punt aimed beyond this y gets no returner, and ball.returner keeps its value.
    if (ball.state == BALL_PUNT && ball.targety < -0x2800000)
        return nullptr;
    PlayerRec* nearest = nullptr;
    int32_t best = 0;
    forside(side, [&](PlayerRec* p) {
        if (!active(p))
            return;
        // Both differences are scaled down by 16 before the estimate. Only the comparison between
        // players matters, and on a tie the earlier player in the list wins.
        int32_t d = PLAYER_approxdist((ball.targetx - p->body->pos[0]) / 16, (ball.targety - p->body->pos[1]) / 16);
        if (!nearest || d < best) {
            nearest = p;
            best = d;
        }
    });
    if (!nearest)
        return nullptr;
    if (nearest->flags & PLAYERFLAG_OUTOFPLAY)
        ASSIGN_insertnext(nearest, ASSIGN_cmd(STEP_RETURNER));
    else
        ASSIGN_give(nearest, ASSIGN_cmd(STEP_RETURNER));
    // Recorded even when the returner step was only queued behind the current one.
    ball.returner = BALL_playerindex(nearest);
    return nearest;
}

// Without a ball body, the spot stands in for the ball's position.
static int32_t bally() { return BALL_body() ? BALL_body()->pos[1] : ball.spoty; }

void PLAYER_afterwhistle()
{
    if (gamestate.outcome.result != 0 || bally() <= -50 * YARD || gamestate.down == DOWN_KICKOFF)
        return;
    // After a change of possession the ball belongs to the side that began the play on defence.
    // The first entry of penalties goes with this side and the second with its opponents, and a
    // side whose penalty level is 0 is given no step.
    int holder = (PlayFlags & PLAYFLAG_POSSCHANGED) ? defenceside : offenceside;
    const int sides[2] = {holder, 1 - holder};
    const uint8_t penalties[2] = {14, 2};
    for (int k = 0; k < 2; k++) {
        uint8_t penalty = penalties[k];
        if (PEN_level(penalty) == 0)
            continue;
        forside(sides[k], [penalty](PlayerRec* p) {
            if (!active(p))
                return;
            if (p->flags & PLAYERFLAG_OUTOFPLAY)
                ASSIGN_insertnext(p, ASSIGN_cmd(STEP_AFTERWHISTLE, penalty, 25));
            else
                ASSIGN_give(p, ASSIGN_cmd(STEP_AFTERWHISTLE, penalty, 40));
        });
    }
}

int16_t PLAYER_maybecelebrate(PlayerRec* record, int p1)
{
    if (extradelay == 0 || gamestate.deadballdelay >= 20)
        return 0;
    if (gamestate.gamephase == PHASE_OVERTIME && gamestate.down == DOWN_KICKOFF)
        return 0;
    if (ISOCAM_getkind() == 5)
        return 0;
    // Within 81 frames of the last reaction, only a draw of 0 lets another through. The unsigned
    // difference stays right when framecounter wraps, and no random number is drawn once the 81
    // frames have passed.
    if (framecounter - lastcelebration < 81 && RAND_range(0, 20, RAND_HERE) != 0)
        return 0;
    // The queue is emptied first, so the reaction replaces the player's remaining steps.
    ASSIGN_clear(record);
    ASSIGN_give(record, ASSIGN_cmd(STEP_REACT, uint8_t(p1)));
    lastcelebration = framecounter;
    return 1;
}

PlayerRec* PLAYER_findincone(const int32_t point[2], int side, int first, int last, uint16_t heading,
                             uint16_t halfwidth)
{
    PlayerRec* nearest = nullptr;
    int64_t best = 0;
    // Both ends of the slot range are included. Empty slots, players without a body and those
    // whose catchlow is 0 are passed over.
    for (int slot = first; slot <= last; slot++) {
        PlayerRec* p = PLAYER_get(side, slot);
        if (!p || !p->body || p->catchlow == 0)
            continue;
        int32_t v[2] = {p->body->pos[0] - point[0], p->body->pos[1] - point[1]};
        uint32_t direction = PHYS_vectoangle(v);
        // Adding halfwidth moves the cone's lower edge to 0, so one comparison also covers a cone
        // across the 4096 wrap. With heading 4000 and halfwidth 200, direction 50 gives 346, below
        // 400 and inside; direction 200 gives 496 and is outside. The lower edge is inside, the
        // upper edge is not.
        if (((direction + halfwidth - heading) & 0xFFF) >= uint32_t(2 * halfwidth))
            continue;
        // Squares need 64 bits here, since even the scaled differences can overflow 32 bits when
        // multiplied.
        int64_t dx = v[0] / 16, dy = v[1] / 16;
        int64_t d = dx * dx + dy * dy;
        if (!nearest || d < best) {
            nearest = p;
            best = d;
        }
    }
    return nearest;
}

void PLAYER_seteventop()
{
    if (!PLAYER_balllive())
        return;
    uint8_t op;
    // The event follows from how the ball was travelling when it was taken. A forward pass flagged
    // as backward counts as a pitch, and states not listed log nothing.
    switch (ball.possessionstate) {
    case BALL_FORWARDPASS: op = (PlayFlags & PLAYFLAG_BACKWARDPASS) ? EVENT_PITCHCAUGHT : EVENT_PASSCAUGHT; break;
    case BALL_PITCH: op = EVENT_PITCHCAUGHT; break;
    case BALL_KICKOFF: op = EVENT_KICKOFFCAUGHT; break;
    case BALL_PUNT: op = EVENT_PUNTCAUGHT; break;
    case BALL_LOOSE: op = EVENT_RECOVERED; break;
    case BALL_SNAP: op = EVENT_SNAPRECEIVED; break;
    default: return;
    }
    PlayEvent& event = gamestate.event;
    event.op = op;
    event.player = gamestate.ballcarrier;
    // A kickoff caught and a loose ball recovered are ruled by the recovering side; left as it
    // was, aux held the previous event's value.
    if ((op == EVENT_KICKOFFCAUGHT || op == EVENT_RECOVERED) && gamestate.ballcarrier)
        event.aux = gamestate.ballcarrier->side;
    if (ObjRecord* body = BALL_body()) {
        event.x = GAME_sixteenths(body->pos[0]);
        event.y = GAME_sixteenths(body->pos[1]);
    }
    // The event must be filled in before this call, which takes no arguments.
    GAME_logevent();
    if (op == EVENT_PASSCAUGHT && EntryModeWord != ENTRYMODE_PRACTICE) {
        commentgameevent(8, intptr_t(gamestate.ballcarrier), 0);
        SND_crowdevent(offenceside == 0 ? 1 : 9);
    }
}

void PLAYER_stopblends()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        if (p->body)
            ANIMST_stopblend(p->body);
}

static void showside(int side, bool show)
{
    forside(side, [show](PlayerRec* p) {
        if (show) {
            p->body->flags |= BODY_VISIBLE | OBJF_ACTIVE;
            return;
        }
        // Hiding runs the player's interrupt routine first, then empties the queue, and only then
        // takes the body out of play. Showing does not bring the steps back, so shown players need
        // new ones.
        if (p->routines.caninterrupt)
            p->routines.caninterrupt(p);
        ASSIGN_clear(p);
        p->body->flags &= ~(BODY_VISIBLE | OBJF_ACTIVE);
    });
    playerhidden[side] = show ? 0 : 1;
}

void PLAYER_showteamA(bool show) { showside(offenceside, show); }
void PLAYER_showteamB(bool show) { showside(defenceside, show); }

void PLAYER_sendtosideline(bool hide)
{
    int side = defenceside;
    int32_t control = getpausedcontrol();
    // The side moved is normally the one without the ball: the defence, or the offence after a
    // change of possession. In practice with paused control 2 or 3 it stays the defence either
    // way.
    bool keep = EntryModeWord == ENTRYMODE_PRACTICE && (control == 2 || control == 3);
    if ((PlayFlags & PLAYFLAG_POSSCHANGED) && !keep)
        side = offenceside;
    int k = 0;
    forside(side, [&](PlayerRec* p) {
        ObjRecord* body = p->body;
        if (hide) {
            body->flags &= ~(BODY_VISIBLE | OBJF_ACTIVE);
            body->pos[0] = -50 * YARD;
            body->pos[1] = 0;
            body->pos[2] = 0;
            // Strips all but the number bits from the controller word, without going through
            // PLAYER_releasecontrol, so no restart routine runs.
            p->controller &= PLAYERCTRL_NUMBERMASK;
            // A carrier sent away must not take the ball along: it is released as dead and put
            // back on the spot.
            if (gamestate.ballcarrier == p) {
                BALL_release(BALL_DEAD);
                if (ObjRecord* body = BALL_body()) {
                    body->pos[0] = ball.spotx;
                    body->pos[1] = ball.spoty;
                }
            }
        } else {
            body->flags |= BODY_VISIBLE | OBJF_ACTIVE;
            body->pos[0] = 25 * YARD;
            // Lines the players up two yards apart along the sideline: the first at -10 yards, the
            // eleventh at +10.
            body->pos[1] = (-10 + 2 * k) * YARD;
            body->pos[2] = 0;
            PLAYER_setaction(p, ACT_STAND, nullptr);
        }
        body->vel[0] = body->vel[1] = body->vel[2] = 0;
        k++;
    });
    playerhidden[side] = hide ? 1 : 0;
}

uint8_t PLAYER_fatiguesetting() { return gamestate.fatigueoption; }

// Until PLAYER_createall has set a count, the full number is reported.
int PLAYER_onfieldcount() { return gamestate.playercount ? gamestate.playercount : MATCH_PLAYERS; }

void PLAYER_setfieldposition(int team, int place, int position)
{
    if (place < 0 || place >= MATCH_SIDEPLAYERS)
        return;
    if (PlayerRec* p = PLAYER_get(team, place))
        p->formationpos = uint8_t(position);
}

// ---------------------------------------------------------------------------------------------
// Forward progress

void PLAYER_resetrunmark()
{
    ProgressMark& mark = gamestate.progress;
    // Ticks of -1 means that no timer is running; PLAYER_updaterunmark starts it at 0.
    mark.ticks = -1;
    mark.best = mark.current = PLAYER_NOCROSSING;
    mark.carrier = nullptr;
    mark.facing = 0;
}

void PLAYER_trackcarrier(int32_t ticks)
{
    ProgressMark& mark = gamestate.progress;
    PlayerRec* carrier = gamestate.ballcarrier;
    if (!carrier) {
        if (mark.carrier)
            PLAYER_resetrunmark();
        return;
    }
    // A new carrier only starts a fresh mark on this call. His progress is first measured on the
    // next one.
    if (carrier != mark.carrier) {
        PLAYER_resetrunmark();
        mark.carrier = carrier;
        return;
    }
    if (mark.ticks != -1)
        mark.ticks = int16_t(mark.ticks + ticks);
    mark.current = REF_carrierprogress(carrier);
    // While he is being hit or is down, the mark can only move forward: with a best of 30, a
    // carrier driven back to 28 keeps 30 and the facing he had there.
    if (carrier->hitmeter != 0 || (carrier->flags & PLAYERFLAG_CARRIERDOWN)) {
        if (mark.current > mark.best) {
            mark.best = mark.current;
            mark.facing = carrier->facing;
        }
    } else if (mark.ticks == -1 || mark.ticks > 5) {
        // A free carrier's mark follows him, backwards too. Once more than 5 ticks have passed
        // since PLAYER_updaterunmark, the timer stops and the facing follows again: at 2 ticks a
        // call, this happens on the third call.
        mark.best = mark.current;
        mark.ticks = -1;
        mark.facing = carrier->facing;
    } else {
        // While the timer still runs, the position follows but the facing stays as it was marked.
        mark.best = mark.current;
    }
}

void PLAYER_updaterunmark()
{
    ProgressMark& mark = gamestate.progress;
    PlayerRec* carrier = gamestate.ballcarrier;
    if (!carrier)
        return;
    // The facing is renewed only if the carrier is at or beyond his best, or if no timer was
    // running; a carrier already pushed back keeps the earlier one. Progress is measured afresh
    // here, as mark.current may date from the last tracking call.
    if (REF_carrierprogress(carrier) >= mark.best || mark.ticks == -1)
        mark.facing = carrier->facing;
    mark.ticks = 0;
}

void PLAYER_runmarkturn(uint16_t heading)
{
    // Headings up to a quarter turn either side of 0 leave the mark alone: 1024 gives 2048 and
    // returns, 1025 gives 2049 and goes on. Beyond that the carrier gives up his best, the mark
    // drops to his current progress and the timer stops.
    if (((heading + 1024) & 0xFFF) <= 2048)
        return;
    ProgressMark& mark = gamestate.progress;
    mark.best = mark.current;
    mark.ticks = -1;
    if (gamestate.ballcarrier)
        mark.facing = gamestate.ballcarrier->facing;
}
