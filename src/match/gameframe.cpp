#include "match/gameframe.h"

#include "assign/assign.h"
#include "audio/sound.h"
#include "engine/animstate.h"
#include "engine/controllers.h"
#include "engine/environment.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/clocks.h"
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
