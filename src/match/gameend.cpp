// The end of a match: the winner sequence after the final whistle and the teardown that names the
// next mode.
#include <cstring>

#include "assign/assign.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "engine/animstate.h"
#include "frontend/frontend.h"
#include "league/gamestats.h"
#include "league/seasonstats.h"
#include "league/injuries.h"
#include "league/matchrules.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/teamart.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/fieldmarks.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/inputframes.h"
#include "match/intro.h"
#include "match/matchinput.h"
#include "match/matchsnap.h"
#include "match/player.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "match/statecheck.h"
#include "menus/ingamemenus.h"
#include "modes/challenges.h"
#include "net/netstart.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/gameanim.h"
#include "presentation/helmet.h"
#include "presentation/matchsounds.h"
#include "presentation/playcalling.h"
#include "presentation/replay.h"
#include "presentation/scoreboard.h"
#include "presentation/substitutions.h"
#include "presentation/trivia.h"
#include "presentation/winner.h"
#include "render/textslots.h"
#include "render/views.h"
#include "scene/fieldscene.h"
#include "scene/teamtextures.h"
#include "scene/animsets.h"
#include "scene/clips.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"
#include "presentation/celebration.h"
#include "match/officials.h"
#include "render/lookat.h"
#include "render/matchdisplay.h"
#include "render/sprite.h"
#include "net/session.h"
#include "match/presnap.h"

// Two slots are enough, since buildcliplist adds at most one winner's clip and one milestone clip.
// Entries at or past endclipcount may be left over from an earlier match, which is why
// GAME_endclip answers -1 for them.
static int32_t endclips[2];
static int32_t endclipcount;
static ObjRecord* finalbanner;
static uint32_t sequencestart;     // frame clock when the sequence's timer started

static constexpr int32_t FINALBANNER_KIND = 6;
static constexpr int32_t POINTERMODE_MATCH = 6;

int32_t GAME_endclipcount() { return endclipcount; }
int32_t GAME_endclip(int n) { return n >= 0 && n < endclipcount ? endclips[n] : -1; }

// The clips after the match: the winner's clip and, when the winner presentation asks, clip 1.
static void buildcliplist()
{
    // The count is cleared before the early return, so a match that ends without clips also
    // forgets the previous list. PHASE_ENDGAME is the phase a demo gets when a button stops it,
    // and such a match goes on without clips.
    endclipcount = 0;
    if (!GAME_haslocalcontroller() || gamestate.gamephase == PHASE_ENDGAME)
        return;
    bool human0 = GAME_sidehuman(0) != 0, human1 = GAME_sidehuman(1) != 0;
    int32_t clip = 0;
    // With one human side the clip is chosen from that side's point of view; with two, from the
    // side GAME_side1leads names. The exclusive or turns 0 into 1 and 1 into 0 to name the
    // opponent. With no human side the clip stays 0 and nothing is added.
    if (human0 != human1) {
        int human = human0 ? 0 : 1;
        clip = GAME_winnerclip(human, human ^ 1);
    } else if (human0 && human1) {
        int leader = GAME_side1leads();
        clip = GAME_winnerclip(leader, leader ^ 1);
    }
    if (clip)
        endclips[endclipcount++] = clip;
    // Added second, so it follows the winner's clip in the request. The state is read after
    // GAME_end has called WINNER_run, an order that has to stay.
    if (WINNER_getstate() == WINNERSTATE_MILESTONE)
        endclips[endclipcount++] = CLIP_WINNERPRESENTATION;
}

void GAME_end()
{
    SCORE_final();
    STATECHECK_final();
    SND_gameend();
    // 1.
    for (int n = 0; n < 2; n++) {
        // The sets are reached through GAME_snapset, so they are destroyed before
        // GAME_forgetsnapsets drops them. Clearing the descriptor leaves no pointer to a destroyed
        // set.
        if (SnapSet* set = GAME_snapset(n))
            SNAP_destroy(set, true);
        matchsnapdesc[n] = nullptr;
    }
    GAME_forgetsnapsets();
    pauseowner = PAUSE_RELEASE;
    removefgnet();
    // Frees the status icons while the display and object systems still exist; both are shut down
    // further on. The 0 is ignored for this tag.
    GAME_netstatus(NETSTATUSTAG_EXIT, 0);
    APP_setperiodic(nullptr);
    GAME_unpublishsampler();
    // 2.
    GAME_releaseshots();
    freefieldobject();
    JOY_hidereceivericons();
    DRIVE_hide();
    PLAYART_hideboth();
    DISP_clearbanners();
    BALL_release(BALL_DEAD);
    MARKER_free();
    VISSUB_free();
    PANEL_endgame();
    ISOCAM_stop();
    SIDE_endcamera();
    HELMET_free();
    TRIVIA_free();
    if (arcademode)
        ARCADE_free();
    if (EntryModeWord == ENTRYMODE_DEMO)
        GAME_restoredemosettings();
    // 3.
    GAME_freeviewobjects();
    GAME_freeintroobjects();
    // 4.
    stopallmusic();
    CELEB_endall();
    ANIM_stopoverlay(0);
    REPLAY_free();
    TDANIM_stop();
    STAT_detachseason();
    PLAYER_freeall();
    REF_freeofficials();
    BALL_free();
    killlookats();
    PCALL_shutdown();
    JOY_freeobjects();
    DISP_free();
    killspritepalettes();
    freeanimsets();
    killsprites();
    GAME_freelists();
    // 5.
    if (screenwidth() != 640) {
        setdisplaymode(640, 480, 16, 0);
        setviewport(GAME_mainview(), 640, 480);
        PIX_updatescreen();
        GAME_reallocfonts();
    }
    // 6.
    WINNER_run();
    TEAM_releaseart();
    COLLIDE_free();
    GAME_freeviews();
    CAM_reset(&maincamera);
    resetanimlist();
    PIX_releaseimages(23);
    PIX_releaseimageset();
    killtext();
    freeindicator();
    freeteamtextures();
    setcontrollermode(1);
    CHAL_closetext();
    closeportraitfile();
    GAME_closearchives();
    STPIX_free();
    if (MOUSE_currentmode() == POINTERMODE_MATCH)
        MOUSE_leavemode(POINTERMODE_MATCH);
    MOUSE_shutdown();
    // The list pointer is cleared right after the object system goes down, so nothing later in the
    // teardown can follow it.
    OBJ_shutdown();
    matchobjlist = nullptr;
    TASK_clear();
    killallviews();
    MEM_flushdeferred();
    killmusic();
    SND_stop();
    // 7.
    buildcliplist();
    if (endclipcount > 0) {
        for (int i = 0; i < endclipcount; i++)
            cliprequest.clips[i] = endclips[i];
        cliprequest.count = endclipcount;
        cliprequest.next = runfrontend;
        currentmode = clipmode;
    } else {
        currentmode = runfrontend;
    }
    // These tests come after the clip choice because they override it: a match with one clip
    // played from an online lobby leaves with lobbyreportmode, not clipmode. Quitting goes before
    // the lobby and leaves no next mode.
    if (EntryModeWord == ENTRYMODE_QUIT)
        currentmode = nullptr;
    else if (isonlinelobby())
        currentmode = lobbyreportmode;
    if (EntryModeWord == ENTRYMODE_PRACTICE) {
        if (practiceinjuries != 0) INJ_enable();
        else INJ_disable();
    }
    // 8.
    PIX_unlockset();
    TEAM_clearflag(0);
    TEAM_clearflag(1);
}

// ---------------------------------------------------------------------------------------------
// The winner sequence

void GAME_endbanner()
{
    const char* texts[3] = {"FINAL", TEAM_data(0)->header.name, TEAM_data(1)->header.name};
    finalbanner = DISP_createitem(GAME_objectlist(), FINALBANNER_KIND, 0, texts, 3);
    GAME_colourbanner(finalbanner);
    DISP_showcentred(finalbanner);
    // State 0 is where GAME_endsequenceframe begins, so the banner has to be made before that mode
    // takes over.
    presentationstate = 0;
}

void GAME_startendsequence()
{
    MSND_stopcheer();
    streamframe();
    JOY_indicatorsoff();
    GAME_endbanner();
    ISOCAM_stop();
    SIDE_endcamera();
    // The isolated and sideline cameras are ended first, then a new sideline camera is started on
    // the ball.
    SIDE_startcamera(BALL_body(), 4);
    sequencestart = readframeclock();
    currentmode = GAME_endsequenceframe;
}

// One frame of the presentation: the objects, the figures' animations, the display and the music.
static void presentationframe()
{
    // No match step is run here: objects and figures go on moving, but AI_gameframe is not called,
    // so the result stands.
    OBJ_runall(GAME_objectlist());
    ANIMST_advanceall(GAME_figurelist(), uint32_t(frameticks));
    DISP_update();
    streamframe();
    updateframe();
    TASK_tick();
}

void GAME_endsequenceframe()
{
    uint32_t buttons = getmergedbuttons(nullptr);
    if (SND_outputmode() == 0) {
        presentationstate = 2;
        sequencestart = readframeclock();
    }
    // State 0 waits for speech to start or for the music cues to fall idle. State 1 lasts while
    // speech plays, unless a button cuts it short. The last state holds the picture until one of
    // ENDSEQUENCE_BUTTONS or the timeout.
    switch (presentationstate) {
    case 0:
        presentationframe();
        if (SND_speechplaying() || musiccuesidle())
            presentationstate = 1;
        break;
    case 1:
        if (SND_speechplaying() && !buttons) {
            presentationframe();
            break;
        }
        presentationstate = 2;
        sequencestart = readframeclock();
        break;
    default:
        // The unsigned difference stays right when the clock wraps: a start of 0xFFFFFFF0 and a
        // reading of 0x10 give 32.
        if ((buttons & ENDSEQUENCE_BUTTONS) || int32_t(readframeclock() - sequencestart) > ENDSEQUENCE_TIMEOUT) {
            GAME_endsequencedone();
            // Returns at once, because GAME_endsequencedone may have torn down the objects that
            // presentationframe would run.
            return;
        }
        presentationframe();
        break;
    }
}

void GAME_endsequencedone()
{
    // The banner is freed before GAME_end can shut the display down, and the pointer is cleared so
    // that a second call frees nothing.
    if (finalbanner)
        DISP_freeitem(finalbanner);
    finalbanner = nullptr;
    presentationstate = -1;
    ingamemenukind = MENUKIND_ENDGAME;
    clearmenutexts();
    openendgamemenu();
    // The phase is read after the end menu has returned. PHASE_RESUME carries the match on with
    // GAME_nextperiod; other phases lead to the teardown.
    if (gamestate.gamephase == PHASE_RESUME)
        currentmode = GAME_nextperiod;
    else
        GAME_end();
}
