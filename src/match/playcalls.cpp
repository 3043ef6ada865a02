#include "match/playcalls.h"

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "scene/commentary.h"
#include "scene/fieldgoalnet.h"
#include "league/gameteams.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/buttonroles.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/cpuscripts.h"
#include "match/gamestart.h"
#include "match/hotroutes.h"
#include "match/humancontrol.h"
#include "match/matchrand.h"
#include "match/nextseries.h"
#include "match/playcallservices.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/presnap.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/presentation.h"
#include "presentation/substitutions.h"
#include "presentation/matchsounds.h"

#include <cstring>

CoachState coach = {-1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr int16_t AUDIBLETIMER_OFFENCE = 40;
constexpr int16_t AUDIBLETIMER_DEFENCE = 80;
constexpr int16_t BANNER_TICKS = 240;
constexpr int16_t CPUAUDIBLE_OFFENCE_TICKS = 180;
constexpr int16_t CPUAUDIBLE_DEFENCE_TICKS = 60;
constexpr int8_t PRESNAP_MAX = 10;
constexpr uint8_t STEP_MOTION = 56;
constexpr uint8_t STEP_FIELDGOAL = 33;
constexpr uint8_t STEP_PUNT = 32;
constexpr uint8_t STEP_CLOCKPLAY = 42;
constexpr uint32_t PRACTICE_MOTIONSEEN = 0x4;
constexpr uint32_t PRACTICE_KEEPCALLS = PRACTICEREQ_KEEPCALLS;
constexpr uint32_t AUDIBLE_CANCEL = 0x10000000;
constexpr uint32_t AUDIBLE_KICKOFFMASK = 0xf0000000;
constexpr uint32_t AUDIBLE_SCRIMMAGEMASK = 0xfd000000;
constexpr int AUDIBLE_KICKOFFBASE = 12;
constexpr int AUDIBLE_SCRIMMAGEBASE = 6;
constexpr uint32_t AUDIBLE_CHOICES[6] = {0x80000000, 0x40000000, 0x20000000, 0x4000000, 0x8000000, 0x1000000};
constexpr int32_t MOTION_CROSSING = 3 * YARD / 2;
constexpr uint32_t CALLS_PAIRS = CALL_PAIRS;

bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
bool playeditor() { return practice() && practicesubmode == 1; }
bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
int bookof(int side) { return side == int(offenceside) ? 0 : 1; }
bool camerablocked() { return maincamera.viewkind == 10; }

void endcameras()
{
    SIDE_endcamera();
    ISOCAM_stop();
}

// The play header at the call's index in the side's book, null when the index is past the table.
const uint8_t* callheader(int side, int16_t call)
{
    if (call < 0)
        return nullptr;
    uint32_t index = uint32_t(call & CALL_PLAY);
    int book = bookof(side);
    if (index >= PLAYBK_playcount(book) || PLAYBK_playhdrsize(book, index) < PLAYHDR_SCRIPTS)
        return nullptr;
    return PLAYBK_playhdr(book, index);
}

// The play slot a call's play belongs to, -1 without a play.
int callslot(int side, int16_t call)
{
    const uint8_t* h = callheader(side, call);
    return h ? (h[PLAYHDR_WORD] | h[PLAYHDR_WORD + 1] << 8) & PLAYW_SLOT : -1;
}

// The team's current play record and slot follow its call.
void setheader(int side)
{
    TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    int16_t call = AI_call(side);
    const uint8_t* h = callheader(side, call);
    team->playrecord = h ? uint32_t(call & CALL_PLAY) + 1 : 0;
    if (h)
        team->playslot = int16_t(callslot(side, call));
}

// A play word from a script's type-2 answer, -1 for none.
int16_t audibleanswer(int side, uint16_t result)
{
    if (!(result & PCALL_AUDIBLEBIT) || result == PCALL_NOCALL)
        return -1;
    int16_t play = int16_t(result & CALL_PLAY);
    return callheader(side, play) ? play : int16_t(-1);
}

// The team's audible table: the play of entry n for the side's role and its slot byte.
void putaudible(int side, int entry, int16_t play, int slot)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || entry < 0 || uint32_t(entry) >= CALLS_PAIRS)
        return;
    int half = side == int(offenceside) ? 1 : 0;
    team->calls1[entry][half] = uint16_t(play);
    team->calls2[entry][half] = uint16_t(uint8_t(slot));
}

bool audibleentry(int side, int entry, int16_t* play, int8_t* slot)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || entry < 0 || uint32_t(entry) >= CALLS_PAIRS)
        return false;
    int half = side == int(offenceside) ? 1 : 0;
    *play = int16_t(team->calls1[entry][half]);
    *slot = int8_t(uint8_t(team->calls2[entry][half]));
    return true;
}

// A wait of RAND((255 - the coach's adjustment byte) / 8) ticks plus a base.
int16_t coachwait(uint8_t adjustment, int16_t base) { return int16_t(RAND((255 - adjustment) / 8) + base); }

// The user's step buttons not yet seen at the last pre-snap step of the side.
uint32_t newpresses(int side, int controller)
{
    return gamestate.stepbuttons[controller] & ~audiblebuttons[side];
}

// The side's buttons as seen before this step's audible handling took the new ones.
uint32_t seenbefore;

// The player a user holds on the side, by the controller byte.
int playercontroller(const PlayerRec* p)
{
    if ((p->controller & PLAYERCTRL_KINDMASK) != PLAYERCTRL_USER)
        return -1;
    int c = p->controller & PLAYERCTRL_NUMBERMASK;
    return c < MATCH_CONTROLLERS ? c : -1;
}

// Switching players on new role-1 (next) or role-3 (previous) presses.
void switchplayers(PlayerRec* p, int c, uint32_t fresh, bool previous)
{
    if (fresh & JOY_rolebutton(c, ROLE_SNAP)) {
        gamestate.prevbuttons[c] |= JOY_rolebutton(c, ROLE_SNAP);
        JOY_handcontrolnext(p, c);
    } else if (previous && (fresh & JOY_rolebutton(c, ROLE_SWITCH))) {
        gamestate.prevbuttons[c] |= JOY_rolebutton(c, ROLE_SWITCH);
        JOY_handcontrolprev(p, c);
    }
}

// The offence's snapper under a user: the snap, the gestures and the looks.
void snappercontrols(PlayerRec* p, int c, bool audiblestep)
{
    uint32_t& step = gamestate.stepbuttons[c];
    int side = offenceside;
    if (audiblestep) {
        if (!HOTRTE_busy())
            step = 0;
        return;
    }
    if ((PlayFlags & PLAYFLAG_AIMING) && setat < 0 && AI_readytosnap())
        JOY_setkickctrl((gamestate.prevbuttons[c] & JOY_rolebutton(c, ROLE_SNAP)) ? 255 : c);
    uint32_t fresh = step & ~seenbefore;
    audiblebuttons[side] = step;
    if (AI_snapbutton(c, fresh)) {
        if (AI_readytosnap()) {
            if (setat < 0)
                AI_snap();
            gamestate.prevbuttons[c] |= JOY_rolebutton(c, ROLE_SNAP);
            step = fresh;
        } else {
            step = 0;
        }
        return;
    }
    if (playeditor())
        return;
    if (fresh & JOY_rolebutton(c, ROLE_SWITCH)) {
        if (!(PlayFlags & PLAYFLAG_KICKPLAY))
            AI_qbpresnap();
        if (gamestate.anyplayer) {
            JOY_handcontrolnext(p, c);
            PlayerRec* now = gamestate.controlled[c];
            CAM_settarget(&maincamera, now && now->body ? now->body : BALL_body());
            gamestate.anyreceiver = now;
            step = 0;
            return;
        }
    }
    if (fresh & JOY_rolebutton(c, ROLE_LOOKA))
        AI_presnapviewa(c);
    else if (fresh & JOY_rolebutton(c, ROLE_LOOKB))
        AI_presnapviewb(c);
    else if (!practice() && (fresh & JOY_rolebutton(c, ROLE_CROWD)))
        AI_qbquietcrowd();
    step = 0;
}

// The play's motion player, while in motion, follows the stick of a user's player while hot routes
// are idle.
void steermotion(PlayerRec* p)
{
    PlayerRec* man = PLAYER_get(offenceside, offencedata.motionslot);
    if (man && ASSIGN_current(man) == STEP_MOTION && !HOTRTE_busy())
        ASSIGNO_steermotion(p, offencedata.motionslot);
}

// The snapper of the offence: the receiver slot of its play slot, slot 0 when the slot's flag 0x80
// is set, anyone with the any-player option.
bool issnapper(const PlayerRec* p, int side)
{
    if (gamestate.anyplayer)
        return true;
    const TeamRecord* team = TEAM_data(side);
    const uint8_t* slot = team ? PLAYBK_slot(bookof(side), uint32_t(team->playslot)) : nullptr;
    if (slot && (slot[SLOT_FLAGS] & 0x80))
        return p->slot == 0;
    int place = slot && slot[SLOT_KEY1] < MATCH_SIDEPLAYERS ? slot[SLOT_KEY1] : 0;
    return p->slot == place;
}

// A computer side's audible clock: counts down; once it runs out (outside practice) a pending
// audible is taken down and the side waits again, else the coach decides (true).
bool cpuclockout(int side, int16_t pendingwait)
{
    audibletimer[side] = int16_t(audibletimer[side] - frameticks);
    if (audibletimer[side] >= 0 || practice())
        return false;
    if (audiblepending[side]) {
        audiblepending[side] = 0;
        hurryup = 0;
        audibletimer[side] = pendingwait;
        return false;
    }
    return true;
}

// The computer defence audibles to a play: with the hold variant drawn for it, into its entry.
void cpudefenceaudible(int side, int16_t play)
{
    int16_t before = coach.defencecall;
    coach.defencecall = play;
    setheader(side);
    AI_defenseflip();
    play = coach.defencecall;
    coach.defencecall = before;
    putaudible(side, AUDIBLE_CPU, play, -1);
    AI_applyaudible(side, AUDIBLE_CPU);
}

void cpuoffence(int side)
{
    if (!cpuclockout(side, BANNER_TICKS))
        return;
    const TeamRecord* team = TEAM_data(side);
    uint8_t adjustment = team ? team->header.cpuoffence : 0;
    int16_t play = audibleanswer(side, PCALL_runoffense(PCALLTYPE_AUDIBLE));
    if (play < 0) {
        audibletimer[side] = coachwait(adjustment, 30);
        return;
    }
    audibletimer[side] = CPUAUDIBLE_OFFENCE_TICKS;
    // The script's check names the slot: the play's own slot is the team's current one while it asks.
    TeamRecord* own = TEAM_data(side);
    int16_t before = own ? own->playslot : 0;
    if (own)
        own->playslot = int16_t(callslot(side, play));
    int slot = PCALL_runoffense(PCALLTYPE_CHECK) & PLAYW_SLOT;
    if (own)
        own->playslot = before;
    if ((coach.offencecall & CALL_VARIANT) && PLAYBK_slotusable(0, uint32_t(slot)))
        play = int16_t(play | CALL_VARIANT);
    putaudible(side, AUDIBLE_CPU, play, slot);
    audiblepending[side] = -1;
    AI_applyaudible(side, AUDIBLE_CPU);
    endcameras();
}

void cpudefence(int side)
{
    if (!cpuclockout(side, 30))
        return;
    const TeamRecord* team = TEAM_data(side);
    uint8_t adjustment = team ? team->header.cpudefence : 0;
    // Only an audible of a user offence or a no-huddle call is answered, and only at a scrimmage down.
    if (coach.audiblecalled && !kickoff()) {
        coach.audiblecalled = 0;
        int32_t chance = adjustment + 30 * TEAM_skilllevel(side);
        if (RAND(320) < chance) {
            uint16_t answer = PCALL_rundefense(PCALLTYPE_CALL);
            audibletimer[side] = coachwait(adjustment, 20);
            int16_t current = int16_t(coach.defencecall & CALL_PLAY);
            int16_t play = answer == PCALL_NOCALL || !callheader(side, int16_t(answer & CALL_PLAY))
                               ? current
                               : int16_t(answer & CALL_PLAY);
            if (play != current) {
                audibletimer[side] = CPUAUDIBLE_DEFENCE_TICKS;
                audiblepending[side] = -1;
                endcameras();
            }
            cpudefenceaudible(side, play);
            return;
        }
    }
    coach.audiblecalled = 0;
    int16_t play = audibleanswer(side, PCALL_rundefense(PCALLTYPE_AUDIBLE));
    if (play < 0) {
        audibletimer[side] = coachwait(adjustment, 20);
        return;
    }
    audibletimer[side] = CPUAUDIBLE_DEFENCE_TICKS;
    cpudefenceaudible(side, play);
    endcameras();
}

// A user's audible banner: raised by a new audible press, then fed the choices and counted down.
// Returns whether an audible was raised or handled in this step.
bool useraudible(int side, int c, bool allowed)
{
    bool handled = false;
    if (!practice() && !camerablocked()) {
        uint32_t fresh = newpresses(side, c);
        if (audiblepending[side]) {
            AI_audiblebuttons(side, fresh);
            handled = true;
            if (audiblepending[side]) {
                audibletimer[side] = int16_t(audibletimer[side] - frameticks);
                if (audibletimer[side] < 0)
                    audiblepending[side] = 0;
            }
        } else if (allowed && (fresh & JOY_rolebutton(c, ROLE_AUDIBLE))) {
            audiblepending[side] = -1;
            audibletimer[side] = BANNER_TICKS;
            endcameras();
            handled = true;
        }
    }
    audiblebuttons[side] = gamestate.stepbuttons[c];
    return handled;
}

// The coverage follows a motion player across the ball.
void followmotion()
{
    if (sidestate[offenceside] != SIDESTATE_SET || offencedata.motionslot < 0 ||
        offencedata.motionslot >= MATCH_SIDEPLAYERS)
        return;
    const TeamRecord* team = TEAM_data(defenceside);
    const uint8_t* slot = team ? PLAYBK_slot(1, uint32_t(team->playslot)) : nullptr;
    PlayerRec* mover = PLAYER_get(offenceside, offencedata.motionslot);
    if (!slot || !(slot[SLOT_FLAGS] & 0x20) || !mover || !mover->body || ASSIGN_current(mover) != STEP_MOTION)
        return;
    int32_t dx = mover->body->pos[0] - ball.spotx;
    uint8_t across = dx > MOTION_CROSSING ? 1 : dx < -MOTION_CROSSING ? 2 : 0;
    if (across && across != coach.motioncrossing) {
        if (coach.motioncrossing)
            ASSIGND_setupcoverage();
        coach.motioncrossing = across;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Calls

bool AI_playhas(int book, uint32_t index, uint8_t code, int param)
{
    const uint8_t* play = PLAYBK_playhdr(book, index);
    uint32_t size = PLAYBK_playhdrsize(book, index);
    if (!play || index >= PLAYBK_playcount(book) || size < PLAY_HEADERSIZE)
        return false;
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, size);
    // Eleven scripts; the reader refuses a ninth command, so every walk ends.
    for (int player = 0; player < MATCH_SIDEPLAYERS; player++) {
        for (;;) {
            AssignmentCommand cmd{};
            int r = ASSIGN_readcmd(reader, cmd);
            if (r == SCRIPT_BAD)
                return false;
            if (cmd.code == code && (param < 0 || cmd.param[0] == param))
                return true;
            if (r == SCRIPT_LAST)
                break;
        }
    }
    return false;
}

int16_t AI_call(int side) { return side == int(offenceside) ? coach.offencecall : coach.defencecall; }

void AI_setcall(int side, int16_t word)
{
    (side == int(offenceside) ? coach.offencecall : coach.defencecall) = word;
    setheader(side);
}

int8_t AI_audibleslot(int side)
{
    return side == int(offenceside) ? playcallwords.screenoffence : playcallwords.screendefence;
}

void AI_setaudibleslot(int side, int8_t slot)
{
    (side == int(offenceside) ? playcallwords.screenoffence : playcallwords.screendefence) = slot;
}

int AI_usercontroller(int side)
{
    int16_t word = side == int(offenceside) ? gamestate.offencecontrol : gamestate.defencecontrol;
    if (word == 0)
        return -1;
    int c = word & PLAYERCTRL_NUMBERMASK;
    return c < MATCH_CONTROLLERS ? c : -1;
}

bool AI_snapbutton(int controller, uint32_t buttons) { return (buttons & JOY_rolebutton(controller, ROLE_SNAP)) != 0; }

// ---------------------------------------------------------------------------------------------
// The order of a play call

void AI_betweenplaystimer()
{
    // A play ended while the calls were being made (a time-out under the play-calling screen) runs
    // through the dead-ball flow first, which calls the plays again; called now, the call would stop
    // that flow with its report still up, and the match would wait for it for ever.
    if (pcallscreen != 0 || betweenplaysdelay <= 0 || deadballtimer != 0)
        return;
    if (--betweenplaysdelay > 0)
        return;
    // A flag still pending holds the call back until it is decided.
    if (PEN_flagpending() && !PEN_done()) {
        betweenplaysdelay = 1;
        return;
    }
    AI_playcalled();
}

// The commentary on the kick a call brings: at a kickoff the kicking team (its onside call or safety
// kick named as such, else the receivers taking the field); at a scrimmage kick play the kick,
// detail 2 when it is a punt or a kick the offence lines up for, else 1.
static void kickcommentary(int off)
{
    const TeamRecord* team = TEAM_data(off);
    const uint32_t slot = team ? uint32_t(uint16_t(team->playslot)) : 0;
    if (kickoff()) {
        const char* formation = team ? PLAYBK_formationname(0, slot) : nullptr;
        const bool named = AI_audibleslot(off) == 2 || (formation && std::strncmp(formation, "SAF", 3) == 0);
        commentplayerevent(2, named ? 15 : 16, reinterpret_cast<intptr_t>(PLAYER_get(off, 0)), 0, off);
        return;
    }
    if (gamestate.down == DOWN_TRY || !(PlayFlags & PLAYFLAG_KICKPLAY))
        return;
    const uint8_t* flags = team ? PLAYBK_slot(0, slot) : nullptr;
    const bool detail2 = PLAY_hasassign0() ? flags && !(flags[SLOT_FLAGS] & 0x80) : PLAY_anyassign(off, 32);
    // The kick is named by its kicker: the punter, else the place kicker.
    PlayerRec* kicker = nullptr;
    for (int position : {22, 21})
        for (int i = 0; i < MATCH_SIDEPLAYERS && !kicker; i++)
            if (PlayerRec* p = PLAYER_get(off, i); p && p->formationpos == position)
                kicker = p;
    commentplayerevent(2, 15, reinterpret_cast<intptr_t>(kicker), detail2 ? 2 : 1, off);
}

void AI_playcalled()
{
    bool kick = kickoff();
    int off = offenceside;
    int def = defenceside;
    if (practice() && !(practicerequest & PRACTICE_KEEPCALLS))
        audiblepending[0] = audiblepending[1] = 0;
    PlayFlags = (PlayFlags & ~PLAYFLAGS_CALLEDCLEAR) | PLAYFLAGS_CALLEDSET;
    MSND_setflags();
    audibletimer[off] = AUDIBLETIMER_OFFENCE;
    audibletimer[def] = AUDIBLETIMER_DEFENCE;
    coach.presnapcount = int8_t(coach.presnapcount + 6 > PRESNAP_MAX ? PRESNAP_MAX : coach.presnapcount + 6);
    gamestate.passtarget = nullptr;
    ball.returner = BALL_NOPLAYER;
    coach.audiblecalled = 0;
    coach.motioncrossing = 0;
    ball.touchback = BALLTB_NONE;
    falsestartwindow = -1;
    gamestate.switchtotarget = 1;
    setat = int16_t(gamestate.playclock - 3);
    coach.gestures = 0;
    snapat = 0;
    if (kick && setat < 1) {
        setat = 7;
        REF_setplayclock(10, 1);
        REF_startplayclock();
    }
    JOY_setplayflags();
    JOY_setuserteams();
    // The offence's call is the one the scripts see as called last (the defence's recognition).
    if (const uint8_t* h = callheader(off, coach.offencecall)) {
        uint16_t kind = (h[PLAYHDR_WORD] | h[PLAYHDR_WORD + 1] << 8) & PLAYW_KIND;
        pcalllastplay = pcallscreenplay = int16_t((coach.offencecall & CALL_PLAY) | kind);
    }

    if (!kick && !hurryup && !practice() && gamestate.defencecontrol == 0) {
        coach.defencecall = int16_t(PCALL_rundefense(PCALLTYPE_CALL));
        if (coach.defencecall != -1)
            coach.defencecall = int16_t(coach.defencecall & CALL_PLAY);
        AI_setaudibleslot(def, -1);
        setheader(def);
        AI_defenseflip();
    }
    if (!callheader(off, coach.offencecall))
        coach.offencecall = 0;
    if (coach.defencecall == -1 || !callheader(def, coach.defencecall)) {
        coach.defencecall = callheader(def, coach.defaultdefence) ? coach.defaultdefence : int16_t(0);
        coach.remembereddefence = coach.defencecall;
    }
    if (!hurryup) {
        coach.rememberedoffence = coach.offencecall;
        coach.remembereddefence = coach.defencecall;
        coach.rememberedoffslot = AI_audibleslot(off);
        coach.remembereddefslot = AI_audibleslot(def);
    }
    if (kick && !(PlayFlags & PLAYFLAG_FREEKICK)) {
        const uint8_t* h = callheader(off, coach.offencecall);
        AI_setaudibleslot(off, h ? int8_t(h[PLAYHDR_WORD]) : int8_t(-1));
        h = callheader(def, coach.defencecall);
        AI_setaudibleslot(def, h ? int8_t(h[PLAYHDR_WORD]) : int8_t(-1));
    }
    if (!hurryup) {
        if (sidestate[def] != SIDESTATE_SET)
            sidestate[def] = SIDESTATE_CALLED;
        sidestate[off] = SIDESTATE_CALLED;
    } else {
        coach.audiblecalled = 1;
    }
    setheader(off);
    setheader(def);
    if (coach.offencecall & CALL_VARIANT)
        playcallwords.screenoptions |= PLAYOPTION_FLIP;
    else
        playcallwords.screenoptions &= uint16_t(~PLAYOPTION_FLIP);
    gamestate.receiverbuttons = 0;
    deadballtimer = 0;
    PLAY_applycalls();
    VISSUB_start(off, 0);
    VISSUB_start(def, 0);
    PLAYER_resetrunmark();
    ANIM_startoverlay(2);
    kickcommentary(off);
    ball.throwquality = 0;
    if ((PlayFlags & PLAYFLAG_USEROFFENCE) && !(PlayFlags & PLAYFLAG_USERDEFENCE)) {
        int32_t quality = gamestate.recognitioncount * 4;
        if (TEAM_skilllevel(off) == 3)
            quality = quality * 3 / 2;
        ball.throwquality = int16_t(quality);
    }
}

void AI_defenseflip()
{
    if (kickoff())
        return;
    const TeamRecord* team = TEAM_data(defenceside);
    const uint8_t* slot = team ? PLAYBK_slot(1, uint32_t(team->playslot)) : nullptr;
    if (!slot || !(slot[SLOT_FLAGS] & 0x10))
        return;
    int type = PCALL_playtype();
    bool hold;
    if (type == 3 || type == 4)
        hold = true;
    else if (ball.spoty >= 30 * YARD)
        hold = gamestate.down >= 3 || RAND(100) < 40;
    else
        hold = gamestate.down >= 3 && RAND(100) < 20;
    if (hold)
        coach.defencecall = int16_t(coach.defencecall | CALL_VARIANT);
}

// ---------------------------------------------------------------------------------------------
// Each side's pre-snap step

// A called side lines up: the players its play needs come on, then it is set. Substitutes still
// running on or off are put in their places there and then: the walk to the line takes what is left
// of the play clock, and waiting for them cost a computer offence the snap (delay of game).
static void lineup(int side)
{
    VISSUB_applyplay(side);
    AI_sideready(side);
}

void AI_betweenplays()
{
    if (gamestate.gamephase == PHASE_PERIOD2 || gamestate.gamephase == PHASE_PERIOD4)
        AI_minutewarnings();
    JOY_setuserteams();
    HOTRTE_update();
    AI_offenseside();
    if (PlayFlags & PLAYFLAG_BALLLIVE)
        return;
    AI_defenseside();
    if (sidestate[offenceside] == SIDESTATE_SET && (PlayFlags & PLAYFLAG_PRESNAP)) {
        AI_presnaphints();
        AI_snaptiming();
    }
}

void AI_offenseside()
{
    practicerequest &= ~PRACTICE_MOTIONSEEN;
    int side = offenceside;
    int user = AI_usercontroller(side);
    bool set = sidestate[side] == SIDESTATE_SET && (PlayFlags & PLAYFLAG_PRESNAP);
    if (!set && user >= 0)
        audiblebuttons[side] = gamestate.stepbuttons[user];
    seenbefore = audiblebuttons[side];
    bool audiblestep = false;
    if (user < 0 && !CTRL_issaved()) {
        if (set)
            cpuoffence(side);
    } else if (user >= 0) {
        audiblestep = useraudible(side, user, !HOTRTE_busy());
    }

    if (kickoff()) {
        if (sidestate[side] == SIDESTATE_CALLED)
            lineup(side);
        if (audiblepending[side])
            return;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* p = PLAYER_get(side, slot);
            int c = p ? playercontroller(p) : -1;
            if (c >= 0)
                switchplayers(p, c, gamestate.stepbuttons[c] & ~seenbefore, true);
        }
        return;
    }
    if (ball.state != BALL_ATSPOT)
        return;
    if (sidestate[side] == SIDESTATE_CALLED)
        lineup(side);
    if (sidestate[side] != SIDESTATE_SET)
        return;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS && !(PlayFlags & PLAYFLAG_BALLLIVE); slot++) {
        PlayerRec* p = PLAYER_get(side, slot);
        int c = p ? playercontroller(p) : -1;
        if (c < 0)
            continue;
        if (issnapper(p, side)) {
            snappercontrols(p, c, audiblestep);
        } else if (!playeditor()) {
            switchplayers(p, c, gamestate.stepbuttons[c] & ~seenbefore, false);
        }
        if (!(PlayFlags & PLAYFLAG_BALLLIVE))
            steermotion(p);
    }
}

// The kicking side's players under a user at a kickoff: the kicker kicks on a new role-1 press,
// the others switch players while the ball is dead.
static void kickingside(int side, uint32_t seen, bool audiblestep)
{
    for (int slot = 0; slot < MATCH_SIDEPLAYERS && !(PlayFlags & PLAYFLAG_BALLLIVE); slot++) {
        PlayerRec* p = PLAYER_get(side, slot);
        int c = p ? playercontroller(p) : -1;
        if (c < 0)
            continue;
        if (!issnapper(p, side)) {
            if (ball.state == BALL_DEAD || ball.state == BALL_ATSPOT)
                switchplayers(p, c, gamestate.stepbuttons[c] & ~seen, true);
            continue;
        }
        if (audiblestep || HOTRTE_busy()) {
            JOY_setkickctrl(255);
            continue;
        }
        uint32_t fresh = gamestate.stepbuttons[c] & ~seen;
        bool maykick = setat < 0 || (practice() && !playeditor() && setat == 0);
        if (AI_snapbutton(c, fresh) && AI_readytosnap() && maykick) {
            gamestate.prevbuttons[c] |= JOY_rolebutton(c, ROLE_SNAP);
            AI_snap();
        }
    }
}

void AI_defenseside()
{
    // The free kick after a safety keeps its calls: no audibles and no set-up, but a user's kicker
    // still kicks (nobody else would: the snap timing leaves a user's kick to the user).
    if (PlayFlags & PLAYFLAG_FREEKICK) {
        int side = defenceside;
        if (AI_usercontroller(side) < 0)
            return;
        // The side is never set for the free kick, so its controllers get their players here.
        bool held = false;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* p = PLAYER_get(side, slot);
            held = held || (p && playercontroller(p) >= 0);
        }
        if (!held)
            JOY_assignatsnap(side);
        kickingside(side, audiblebuttons[side], false);
        audiblebuttons[side] = gamestate.stepbuttons[AI_usercontroller(side)];
        return;
    }
    int side = defenceside;
    int user = AI_usercontroller(side);
    bool set = sidestate[side] == SIDESTATE_SET && (PlayFlags & PLAYFLAG_PRESNAP);
    bool audiblestep = false;
    uint32_t seen = audiblebuttons[side];
    if (user < 0) {
        if (set)
            cpudefence(side);
    } else {
        uint32_t fresh = newpresses(side, user);
        if (!audiblepending[side]) {
            if (!practice() && (fresh & JOY_rolebutton(user, ROLE_AUDIBLE))) {
                audiblepending[side] = -1;
                audibletimer[side] = BANNER_TICKS;
                endcameras();
                audiblestep = true;
            } else if (!playeditor()) {
                if (fresh & JOY_rolebutton(user, ROLE_LOOKB)) {
                    coach.defencecall = int16_t(coach.defencecall ^ CALL_VARIANT);
                    if (coach.defencecall & CALL_VARIANT)
                        ASSIGND_holdstep30();
                    else
                        ASSIGND_releasestep30();
                } else if (fresh & JOY_rolebutton(user, ROLE_LOOKA)) {
                    ASSIGND_nextvariant();
                }
            }
        } else {
            AI_audiblebuttons(side, fresh);
            audiblestep = true;
            if (audiblepending[side]) {
                audibletimer[side] = int16_t(audibletimer[side] - frameticks);
                if (audibletimer[side] < 0)
                    audiblepending[side] = 0;
            }
        }
        audiblebuttons[side] = gamestate.stepbuttons[user];
    }

    if (sidestate[side] == SIDESTATE_CALLED)
        lineup(side);
    if (kickoff()) {
        kickingside(side, seen, audiblestep);
        return;
    }
    followmotion();
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(side, slot);
        if (!p)
            continue;
        ASSIGND_markpastline(p);
        int c = playercontroller(p);
        if (c >= 0)
            switchplayers(p, c, gamestate.stepbuttons[c] & ~seen, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Audibles

void AI_audiblebuttons(int side, uint32_t buttons)
{
    uint32_t mask = kickoff() ? AUDIBLE_KICKOFFMASK : AUDIBLE_SCRIMMAGEMASK;
    int base = kickoff() ? AUDIBLE_KICKOFFBASE : AUDIBLE_SCRIMMAGEBASE;
    int choices = kickoff() ? 3 : 6;
    if (!(buttons & mask))
        return;
    if (buttons & AUDIBLE_CANCEL) {
        AI_cancelaudible(side);
    } else {
        for (int i = 0; i < choices; i++)
            if (buttons & AUDIBLE_CHOICES[i]) {
                AI_applyaudible(side, base + i);
                break;
            }
    }
    audiblebuttons[side] |= buttons;
    audiblepending[side] = 0;
}

void AI_applyaudible(int side, int slot)
{
    int16_t play;
    int8_t slotbyte;
    if (!audibleentry(side, slot, &play, &slotbyte))
        return;
    bool offence = side == int(offenceside);
    if (!kickoff()) {
        if (!offence) {
            coach.defencecall = play;
            AI_setaudibleslot(side, -1);
            setheader(side);
        } else {
            const TeamRecord* team = TEAM_data(side);
            const uint8_t* before = team ? PLAYBK_slot(0, uint32_t(team->playslot)) : nullptr;
            coach.offencecall = play;
            AI_setaudibleslot(side, slotbyte);
            setheader(side);
            int user = AI_usercontroller(side);
            if (before && (before[SLOT_FLAGS] & 0x80) && user >= 0) {
                PlayerRec* first = PLAYER_get(side, 0);
                if (first && gamestate.controlled[user] != first)
                    PLAYER_assigncontrol(first, user);
            }
            JOY_endpassaim();
        }
    } else if (AI_usercontroller(side) >= 0) {
        (offence ? coach.offencecall : coach.defencecall) = play;
        AI_setaudibleslot(side, slotbyte);
        setheader(side);
        if (!offence && slotbyte >= 0)
            if (TeamRecord* team = TEAM_data(side))
                team->playslot = slotbyte;
    } else {
        (offence ? coach.offencecall : coach.defencecall) = play;
        setheader(side);
        const uint8_t* h = callheader(side, play);
        AI_setaudibleslot(side, h ? int8_t(h[PLAYHDR_WORD]) : int8_t(-1));
    }
    AI_audibleapplied(side);
}

void AI_cancelaudible(int side)
{
    bool offence = side == int(offenceside);
    int16_t remembered = offence ? coach.rememberedoffence : coach.remembereddefence;
    int8_t rememberedslot = offence ? coach.rememberedoffslot : coach.remembereddefslot;
    if (AI_call(side) == remembered && AI_audibleslot(side) == rememberedslot)
        return;
    if (kickoff()) {
        AI_audibleapplied(side);
        return;
    }
    if (!offence) {
        coach.defencecall = remembered;
        AI_setaudibleslot(side, rememberedslot);
        setheader(side);
        AI_audibleapplied(side);
        return;
    }
    int16_t audible = coach.offencecall;
    int8_t audibleslot = AI_audibleslot(side);
    coach.offencecall = remembered;
    AI_setaudibleslot(side, rememberedslot);
    setheader(side);
    // A remembered kick or aimed pass stays: the audible is put back.
    uint32_t index = uint32_t(remembered & CALL_PLAY);
    if (remembered >= 0 && (AI_playhas(0, index, STEP_FIELDGOAL, -1) || AI_playhas(0, index, STEP_PUNT, -1) ||
                            AI_playhas(0, index, STEP_CLOCKPLAY, 0))) {
        coach.offencecall = audible;
        AI_setaudibleslot(side, audibleslot);
        setheader(side);
        return;
    }
    AI_audibleapplied(side);
}

void AI_audibleapplied(int side)
{
    bool offence = side == int(offenceside);
    if (offence) {
        gamestate.passtarget = nullptr;
        PlayFlags = (PlayFlags & ~PLAYFLAGS_AUDIBLECLEAR) | PLAYFLAGS_CALLEDSET;
        if (AI_usercontroller(side) >= 0)
            coach.audiblecalled = 1;
        setat = int16_t(gamestate.playclock - 3);
        if (kickoff() && setat < 1) {
            setat = 7;
            REF_setplayclock(10, 1);
            REF_startplayclock();
        }
        if (coach.offencecall & CALL_VARIANT)
            playcallwords.screenoptions |= PLAYOPTION_FLIP;
        else
            playcallwords.screenoptions &= uint16_t(~PLAYOPTION_FLIP);
    }
    DISP_endmsgboxtimer();
    PANEL_teambanner(0, 0);
    gamestate.receiverbuttons = 0;
    PLAY_applycalls();
    if (sidestate[side] == SIDESTATE_SET) {
        TEAM_prepareplay(side);
        ASSIGN_prepareteam(side);
        ASSIGND_setupcoverage();
    }
    if (!(PlayFlags & PLAYFLAG_KICKPLAY) && !HOTRTE_busy())
        CAM_setalltype(0);
}

// ---------------------------------------------------------------------------------------------
// A side is set

uint8_t AI_pacelevel()
{
    int32_t lead = 0;
    if (const TeamRecord* off = TEAM_data(offenceside))
        if (const TeamRecord* def = TEAM_data(defenceside))
            lead = off->score - def->score;
    int level = lead <= -14 ? 1 : 0;
    int16_t period = gamestate.gamephase;
    if (period != PHASE_PERIOD1 && period != PHASE_PERIOD3) {
        if (period == PHASE_PERIOD2 && gamestate.secondsleft <= TWOMINUTES)
            level = 2;
        if (lead <= 0 && gamestate.secondsleft < 300)
            level = 2;
    }
    if (gamestate.playclock < 12)
        level += 1;
    if (gamestate.playclock < 7)
        level += 2;
    if (level > 2)
        level = 2;
    if (arcademode && level < 1)
        level = 1;
    return uint8_t(level);
}

constexpr uint8_t FORMATION_HOLDER = 21;     // the holder's formation position

// A kick at goal is set up: a play with a field-goal step, a try, or a formation whose first player
// stands at the holder's spot.
static bool kickatgoal(int side)
{
    if (gamestate.down == DOWN_TRY)
        return true;
    if (PLAY_anyassign(side, STEP_FIELDGOAL))
        return true;
    const PlayerRec* first = PLAYER_get(side, 0);
    return gamestate.down > 0 && first && first->formationpos == FORMATION_HOLDER;
}

void AI_sideready(int side)
{
    bool offence = side == int(offenceside);
    if (offence && !kickoff()) {
        // The linemen take the lineman's collision shape.
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* p = PLAYER_get(side, slot);
            int position = p ? p->ratings.position & 0x3F : -1;
            if (p && p->body && position >= 5 && position <= 9)
                COLLIDE_setvolumepos(p->body, &collideshapes[SHAPE_LINEMAN]);
        }
        snapat = 0;
        ball.securing = 0;
        if (gamestate.markerobject)
            OBJ_deactivate(gamestate.markerobject);
        if (!(maincamera.viewkind == 4 || maincamera.viewkind == 8 || maincamera.viewkind == 9))
            CAM_setalltype(16);
        MARKER_setvisible(true);
        coach.setframe = framecounter;
        ASSIGN_setpace(AI_pacelevel());
    }
    audiblepending[side] = 0;
    sidestate[side] = SIDESTATE_SET;
    if (!(practice() && practicekeep[side & 1])) {
        TEAM_prepareplay(side);
        ASSIGN_prepareteam(side);
    }
    JOY_assignatsnap(side);
    if (offence && kickatgoal(side))
        raisefgnet();
    if (!offence && (coach.defencecall & CALL_VARIANT) && !kickoff())
        ASSIGND_holdstep30();
    coach.sidesset |= uint8_t(side == 0 ? 2 : 1);
    if (coach.sidesset == 3)
        coach.sidesset = 0;
}

// ---------------------------------------------------------------------------------------------
// The coach's state

void AI_resetcoach()
{
    coach.audiblecalled = 0;
    coach.presnapcount = 0;
    coach.gestures = 0;
    coach.setframe = 0;
    coach.defaultdefence = 0;
    coach.sidesset = 0;
    coach.qbidle = 0;
    qbidletimer = 0;
}

void AI_resetpracticecalls()
{
    coach.offencecall = coach.defencecall = -1;
    coach.rememberedoffence = coach.remembereddefence = -1;
    coach.rememberedoffslot = coach.remembereddefslot = -1;
}

void AI_clearpracticememory()
{
    AI_resetpracticecalls();
    gamestate.fatigueoption = 0;
}
