#include "match/snap.h"

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/drives.h"
#include "league/gameteams.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/cpuscripts.h"
#include "match/events.h"
#include "match/gamestart.h"
#include "match/humancontrol.h"
#include "match/hotroutes.h"
#include "match/matchrand.h"
#include "match/officials.h"
#include "match/playcallservices.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/running.h"
#include "match/presnap.h"
#include "match/state.h"
#include "match/wrapup.h"
#include "presentation/cameras.h"
#include "presentation/replay.h"
#include "presentation/display.h"
#include "presentation/hints.h"
#include "presentation/fielddressing.h"
#include "presentation/matchsounds.h"
#include "presentation/playcalling.h"
#include "scene/commentary.h"

int16_t penaltyenforced;
uint8_t snapside;

namespace {

constexpr uint8_t STEP_FALSESTART = 39;
constexpr uint8_t STEP_MOTION = 56;
constexpr int16_t SETAT_RECHECK = 23;
constexpr int16_t QBIDLE_TICKS = 60;
constexpr int CAMERA_QUIET = 0;
constexpr int CAMERA_LIVE = 2;
// The settings byte of the play-clock option (delay of game on or off).
constexpr int USET_PLAYCLOCKOPTION = 11;

bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
bool playeditor() { return practice() && practicesubmode == 1; }
bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
bool useroffence() { return gamestate.offencecontrol != 0; }
bool userdefence() { return gamestate.defencecontrol != 0; }

bool figureactive(const PlayerRec* p) { return p && p->body && (p->body->flags & OBJF_ACTIVE); }
bool actionpending(const PlayerRec* p) { return p->body && (p->body->flags & OBJF_ACTIONPENDING); }

// The main camera's view kinds that keep their own shot while the offence sets.
bool cameraholds() { return maincamera.viewkind == 4 || maincamera.viewkind == 8 || maincamera.viewkind == 9; }

// The offence's player in the receiver slot of its play slot (slot 0 when the slot names none).
PlayerRec* snapreceiver()
{
    const TeamRecord* team = TEAM_data(offenceside);
    const uint8_t* slot = team ? PLAYBK_slot(0, uint32_t(team->playslot)) : nullptr;
    int place = slot && slot[SLOT_KEY1] < MATCH_SIDEPLAYERS ? slot[SLOT_KEY1] : 0;
    return PLAYER_get(offenceside, place);
}

// The offence's slot-0 player when he lines up as the quarterback.
PlayerRec* quarterback()
{
    PlayerRec* qb = PLAYER_get(offenceside, 0);
    return qb && qb->formationpos == 0 ? qb : nullptr;
}

// A computer offence's snap second, drawn when the offence is first ready.
void drawsnapat(int16_t seconds)
{
    int32_t d = (PlayFlags & PLAYFLAG_QUICKSNAP) ? RAND(2) : RAND(7);
    int32_t at = seconds - 1 - d;
    snapat = int16_t(at < 1 ? 1 : at);
    if ((PlayFlags & PLAYFLAG_GAMECLOCK) && (PlayFlags & PLAYFLAG_SNAPATTWO))
        snapat = 2;
}

// Step 1: the play clock reached the computer's snap second.
void snapsecond(int16_t seconds)
{
    if (kickoff()) {
        if (userdefence())
            snapat = -1;
        else if (AI_readytosnap())
            AI_snap();
        else
            snapat = seconds;
        return;
    }
    if (useroffence()) {
        snapat = -1;
    } else if (AI_readytosnap()) {
        AI_snap();
    } else {
        // Never below 0: at 0 the draw is made again once the offence is ready, so a computer
        // offence that was not ready when the play clock ran out still snaps.
        snapat = int16_t(seconds > 0 ? seconds - 1 : 0);
    }
}

// Step 2: a readiness check is due. Whether the offence was ready but is not yet set.
bool readinesscheck(int16_t seconds)
{
    setat = int16_t(kickoff() && seconds == 0 ? 0 : seconds - 1);
    if (!AI_readytosnap())
        return false;
    if (snapat == 0)
        drawsnapat(seconds);
    if (!kickoff()) {
        if (AI_countready() > 1)
            return true;
        setat = -1;
        qbidletimer = QBIDLE_TICKS;
        if (!cameraholds() && !HOTRTE_busy())
            CAM_setalltype(CAMERA_QUIET);
        return false;
    }
    if (AI_countready() != 0 || AI_officialbusy())
        return true;
    setat = -1;
    PlayerRec* kicker = PLAYER_get(defenceside, 0);
    if (kicker && kicker->action != ACT_KICKOFFREADY)
        PLAYER_setaction(kicker, ACT_KICKOFFREADY, nullptr);
    SIDE_endcamera();
    ISOCAM_stop();
    if (userdefence())
        JOY_startpassaim();
    return false;
}

}  // namespace

void AI_snaptiming()
{
    int16_t seconds = gamestate.playclock;
    bool checked = false;
    bool notset = false;
    if (seconds <= snapat) {
        snapsecond(seconds);
    } else if (setat >= seconds) {
        checked = true;
        notset = readinesscheck(seconds);
    }
    if (PlayFlags & PLAYFLAG_BALLLIVE)
        return;
    bool option = USET_byte(USET_PLAYCLOCKOPTION) != 0;
    if (!checked && setat == 0 && (practice() || option))
        setat = SETAT_RECHECK;
    else if (checked && notset && setat == 0 && (practice() || !option))
        setat = SETAT_RECHECK;

    // The window stays at -1 rather than counting down without end.
    if (falsestartwindow > -1)
        falsestartwindow--;
    if (setat < 0) {
        qbidletimer--;
        if (qbidletimer < 0) {
            qbidletimer = int16_t(RAND(40) + 180);
            if (!(PlayFlags & PLAYFLAG_KICKPLAY))
                AI_qbpresnap();
        }
        // A waiting computer quarterback's repeated sound list 3 plays in practice only; no sound
        // lists are played yet.
    }
}

// The ball is ready: set at the spot, or for the free kick after a safety in the kicker's hands,
// where the official puts it (set at the spot it would never be snapped).
static bool ballready()
{
    if (ball.state == BALL_ATSPOT)
        return true;
    return kickoff() && (PlayFlags & PLAYFLAG_FREEKICK) && ball.state == BALL_DEAD && gamestate.ballcarrier &&
           gamestate.ballcarrier == PLAYER_get(defenceside, 0);
}

int16_t AI_readytosnap()
{
    if (!ballready() || gamestate.ballofficial || gamestate.deadballdelay != 0 || practicerespot ||
        deadballtimer != 0)
        return 0;
    if (kickoff()) {
        if (AI_countdefbusy() != 0 || AI_officialbusy())
            return 0;
    } else if (!ASSIGND_allready()) {
        return 0;
    }
    if (maincamera.viewkind == 10)
        return 0;
    int16_t busy = AI_countready();
    if (offencedata.motionslot < 0)
        return busy == 0;
    bool late = useroffence() || gamestate.playclock <= 2 || gamestate.secondsleft <= 2;
    return busy <= (late ? 1 : 0);
}

int16_t AI_countready()
{
    if (practice()) {
        if (practicekeep[offenceside & 1])
            return 0;
        if (practicekind == 1 && (PlayFlags & PLAYFLAG_KICKPLAY) && !(PlayFlags & PLAYFLAG_AIMING))
            return 2;
    }
    int16_t count = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        if (!figureactive(p))
            continue;
        uint8_t step = ASSIGN_current(p);
        bool pending = actionpending(p);
        if (slot == 0 && p->formationpos == 0) {
            if (step != STEP_IDLE && step != STEP_FALSESTART && !playeditor())
                count += 2;
            if (!useroffence() && pending && !PLAYER_isidle(p))
                count += 2;
            continue;
        }
        if (step == STEP_TARGET)
            count += 2;
        if (pending) {
            if (!PLAYER_isidle(p))
                count += 1;
        } else if (step == STEP_MOTION) {
            const int32_t* v = p->body->vel;
            count += v[0] == 0 && v[1] == 0 ? 0 : v[1] > 0 ? 2 : 1;
        } else if (step != STEP_IDLE && step != STEP_PARK && step != STEP_FALSESTART) {
            count += 1;
        }
    }
    return count;
}

int16_t AI_countdefbusy()
{
    if (practice() && practicekeep[defenceside & 1])
        return 0;
    int16_t count = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(defenceside, slot);
        if (!figureactive(p))
            continue;
        uint8_t step = ASSIGN_current(p);
        if (step != STEP_IDLE && step != STEP_PARK && step != STEP_ALIGN && !PLAYER_isidle(p))
            count++;
    }
    return count;
}

int16_t AI_officialbusy()
{
    if (arcademode)
        return 0;
    // An official stands idle in his own stand action (the players' idle actions are not his).
    const PlayerRec& official = gamestate.officials[1];
    return official.action == REFACT_STAND || PLAYER_isidle(&official) ? 0 : 1;
}

int16_t AI_countofficialsbusy()
{
    if (practice())
        return 0;
    int16_t count = 0;
    for (PlayerRec& official : gamestate.officials)
        if (!PLAYER_isidle(&official))
            count++;
    return count;
}

// The effect list of the snap's sounds.
static constexpr int32_t SNAPSOUNDS = 1;

void AI_snap()
{
    GAME_clearevents();
    penaltyenforced = 0;
    if (playeditor())
        return;
    if (gamestate.deadballdelay == 0) {
        bool kick = kickoff();
        REF_officialsolid(true);
        DISP_clearbanner();
        DISP_hidescorebar();
        DISP_clearsidebanners();
        // A centre message shown without a time (the half-time box) is no longer up over the play.
        DISP_clearmsg2();
        HINT_block(0);
        snapside = uint8_t(offenceside);
        PlayerRec* receiver = snapreceiver();
        gamestate.event.op = EVENT_SNAP;
        gamestate.event.player = receiver;
        gamestate.event.y = int16_t(GAME_sixteenths(ball.spoty));
        GAME_logevent();
        sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
        presnapticks[offenceside & 1] += int32_t(framecounter - coach.setframe);
        gamestate.measurementshown = 0;
        gamestate.reviewkind = 0;

        bool late = (gamestate.gamephase == PHASE_PERIOD2 || gamestate.gamephase == PHASE_PERIOD4) &&
                    gamestate.secondsleft <= TWOMINUTES;
        if (kick) {
            if (!late && !(PlayFlags & PLAYFLAG_GAMECLOCK))
                REF_logevent28();
            SIDE_endcamera();
            ISOCAM_stop();
        } else {
            PEN_rollline();
            JOY_rememberslots();
            ASSIGNO_snap(receiver);
            if (!(PlayFlags & PLAYFLAG_GAMECLOCK))
                REF_logevent28();
            if (coach.offencecall >= 0)
                PCALL_remember(uint16_t(coach.offencecall));
        }

        REF_stopplayclock();
        PLAYER_resetforplay();
        PLAYER_resetperplay();   // the play's effort starts at 0; fatigue is charged after the whistle
        ASSIGND_resetplay();
        PlayFlags = (PlayFlags & ~PLAYFLAGS_SNAPCLEAR) | PLAYFLAGS_SNAPSET;
        if (STAT_drive().side != offenceside && gamestate.down >= 1)
            STAT_drivebegin();
        STAT_redzone();
        ASSIGN_startplay();
        MSND_playstart();
        MSND_playlist(SNAPSOUNDS);
        if (!(PlayFlags & PLAYFLAG_KICKPLAY))
            CAM_setalltype(CAMERA_LIVE);
        REPLAY_startrecord();
        REPLAY_recordtick();
        PCALL_snapped();
        if (kick) {
            coach.offencecall = coach.defencecall = -1;
            AI_setaudibleslot(offenceside, -1);
            AI_setaudibleslot(defenceside, -1);
        }
        CTRL_unmarkbindings();
    }
    if (!playeditor()) {
        WRAP_loadtable();
        WRAP_clearcounts();
    }
}

void AI_qbpresnap()
{
    if (playeditor())
        return;
    if (coach.presnapcount > 0)
        coach.presnapcount--;
    qbidletimer = QBIDLE_TICKS;
    coach.gestures++;
    if (coach.gestures < 5)
        falsestartwindow = coach.presnapcount;
    PlayerRec* qb = quarterback();
    if (!qb || qb->action != ACT_UNDERCENTRE)
        return;
    if (!useroffence() && !(gamestate.playclock > 4 && gamestate.secondsleft > 4))
        return;
    int32_t action = 0;
    switch (RAND(6)) {
    case 0: action = ACT_POINT; break;
    case 1: action = ACT_CLAP; break;
    case 2:
        if (!useroffence()) {
            AI_qbquietcrowd();
            return;
        }
        action = ACT_CALLSIGNALS;
        break;
    default:
        if (AI_countready() < 2 && coach.qbidle < 2)
            coach.qbidle++;
        action = ACT_CALLSIGNALS;
        break;
    }
    PLAYER_setaction(qb, action, nullptr);
}

void AI_qbquietcrowd()
{
    PlayerRec* qb = quarterback();
    if (!qb || actionpending(qb))
        return;
    // A computer offence quiets the crowd only on side 0 while the crowd's cue plays; no crowd cues
    // play yet.
    if (!useroffence())
        return;
    PLAYER_setaction(qb, ACT_QUIETCROWD, nullptr);
    // One draw in eight would queue the crowd's answer (cue 12) when side 1 has the ball; the draw is
    // made so that stream 0 keeps its order while the sound cues are missing.
    if (offenceside == 1)
        (void)RAND(8);
}
