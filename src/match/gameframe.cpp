#include "match/gameframe.h"

#include <cstdio>

#include "assign/assign.h"
#include "assign/offence.h"
#include "audio/sound.h"
#include "engine/animstate.h"
#include "engine/controllers.h"
#include "engine/environment.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/frametimers.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/lockstep.h"
#include "match/nextseries.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/presnap.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/helmet.h"
#include "presentation/matchsounds.h"
#include "presentation/playcalling.h"
#include "presentation/replay.h"
#include "presentation/substitutions.h"
#include "render/views.h"
#include "scene/fieldscene.h"
#include "ui/sequences.h"

int32_t crowdmark;

// --trace-players: a play line at each play's first live tick, then one line a live tick for each of
// the 22 players, after the blocking re-plan, to watch a play step by step: his step code, place
// (sixteenths of a yard) and velocity (256ths of a yard a tick), facing, the heading and speed factor
// his step asked for, his block partner (side/slot, -/- for none), the engage timer, how many blockers
// hold him, his knock-back request and his action (with "lock" while the body's action lock is on).
// Only reads the match.
static bool playtraced;   // the play line of the live play is written
static void traceplayers()
{
    // Once a play, at its first live tick: the play flags, the run hole and its x, the snap surge.
    if (!playtraced)
        TRACE_add("play", "flags=%#x hole=%d holex=%d surge=%d call=%d", PlayFlags, offencedata.hole,
                  GAME_sixteenths(offencedata.holex), offencestate.surge, coach.offencecall);
    playtraced = true;
    PlayerRec* carrier = gamestate.ballcarrier;
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++) {
            const PlayerRec* p = PLAYER_get(side, slot);
            if (!p || !p->body)
                continue;
            const PlayerRec* partner = p->engagedwith;
            char with[16] = "-/-";
            if (partner)
                std::snprintf(with, sizeof with, "%d/%d", partner->side, partner->slot);
            TRACE_add("player", "side=%d slot=%d fpos=%d step=%d x=%d y=%d vx=%d vy=%d facing=%d heading=%d "
                      "speed=%d partner=%s engage=%d held=%d knock=%d action=%d%s%s",
                      side, slot, p->formationpos, ASSIGN_current(p), GAME_sixteenths(p->body->pos[0]),
                      GAME_sixteenths(p->body->pos[1]), p->body->vel[0] >> 12, p->body->vel[1] >> 12,
                      p->facing & 4095, p->runheading, p->runfactor, with, p->engagetimer, p->engaged,
                      p->knockback, p->action, (p->body->flags & OBJF_ACTIONLOCK) ? " lock" : "",
                      p == carrier ? " carrier" : "");
        }
}

static constexpr int32_t GOALLINE = 50 * YARD;
static constexpr int32_t ISOCAM_SKIPPABLE = 7;

void AI_gameframe()
{
    int32_t ticks = frameticks;
    GAME_runtimers(ticks);
    PCALL_handler(ticks);
    VISSUB_update();
    if (!(STAD_record(STAD_current()).flags & STADFLAG_COVERED)) {
        ENV_tick();
        resetskyalpha();
    }
    if (!(maincamera.flags & CAMF_FROZEN)) {
        AI_timeoutbutton(offenceside);
        AI_timeoutbutton(defenceside);
    }
    AI_presnappanel();
    MSND_update();
    AI_deadballflow();
    if (offenceside == 0)
        AI_crowdprogress();
    AI_betweenplaystimer();
    AI_cputimeouts();
    // The snap happens inside AI_betweenplays: from there on the step runs as live.
    if (!(PlayFlags & PLAYFLAG_BALLLIVE)) {
        AI_betweenplays();
        AI_endisocamview();
    }
    DISP_update();
    PLAYER_updateall();
    REF_update();
    OBJ_runall(GAME_objectlist());
    HELMET_update();
    if (PlayFlags & PLAYFLAG_BALLLIVE) {
        ASSIGND_update();
        ASSIGNO_updateblocks();
        ASSIGNO_update();
        PLAYER_trackcarrier(ticks);
        if (launchoptions.traceplayers && TRACE_active())
            traceplayers();
    } else {
        playtraced = false;
    }
    JOY_updatelabels();
    PLAYER_facingtobody();
    ANIM_advancelist(GAME_figurelist(), ticks);
    ANIM_advancelist(GAME_objectlist(), ticks);
    ANIMST_advanceall(GAME_figurelist(), uint32_t(ticks));
    // Every match: the highlight's draw keeps networked machines in step; the figures step only
    // under arcade rules.
    ARCADE_frame();
    PLAYER_facingfrombody();
    BALL_tohand();
    REPLAY_recordtick();
}

void AI_crowdprogress()
{
    PlayerRec* carrier = gamestate.ballcarrier;
    int32_t carriery = carrier && carrier->body ? carrier->body->pos[1] : GOALLINE;
    if (!(PlayFlags & PLAYFLAG_BALLLIVE) || !carrier || carriery >= GOALLINE) {
        crowdmark = CROWDMARK_STEP;
        return;
    }
    int32_t gain = (carriery - ball.spoty) / YARD;
    if (gain >= crowdmark) {
        SND_crowdevent(1);
        crowdmark += CROWDMARK_STEP;
    }
}

void AI_endisocamview()
{
    if (lockstep.session() || gamestate.down == DOWN_KICKOFF)
        return;
    if (ISOCAM_getkind() != ISOCAM_SKIPPABLE || !(getcontrollerbuttons(-1) & BUTTON_SKIP))
        return;
    ISOCAM_stop();
    if (EntryModeWord != ENTRYMODE_PRACTICE && USET_byte(USET_SIDELINES))
        SIDE_showall();
}

void AI_gameinit()
{
    falsestartwindow = 0;
    setat = 0;
    lastplayframe = 0;
    qbidletimer = 0;
    AI_resetcoach();
    for (int side = 0; side < MATCH_SIDES; side++) {
        audiblepending[side] = 0;
        audibletimer[side] = 0;
        audiblebuttons[side] = 0;
    }
    for (int c = 0; c < MATCH_CONTROLLERS; c++) {
        gamestate.inputs[c] = CtrlInput{};
        gamestate.stepbuttons[c] = 0;
    }
}
