/*
 * Builds a match from nothing, puts it back to its opening state for another run, and frees what
 * it built. GAME_start clears leftover state, does the lobby handshake when there is one, then
 * creates views, archives, teams and figures in an order where later steps use the lists and
 * handles made by earlier ones. A resumed game takes the same path but skips or undoes the steps
 * that would overwrite its saved values. GAME_nextperiod keeps the loaded objects and sends them
 * through the same placement, reset and camera steps with restarting set. The views, lists and
 * archive handles are statics shared by all these steps, and the teardown functions at the end
 * return them to their empty values.
 */
#include "match/gamestart.h"

#include <cstring>

#include "assign/assign.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/depthchart.h"
#include "league/gamestats.h"
#include "league/seasonstats.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/matchrules.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/savedgame.h"
#include "league/stadiums.h"
#include "league/teamart.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/cpuscripts.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/frametimers.h"
#include "match/gameframe.h"
#include "match/gameloop.h"
#include "match/humancontrol.h"
#include "match/inputframes.h"
#include "match/intro.h"
#include "match/introdata.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/matchsnap.h"
#include "match/matchtypes.h"
#include "match/matchweather.h"
#include "match/nextseries.h"
#include "match/officials.h"
#include "match/physics.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/presnap.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "match/statecheck.h"
#include "menus/ingamemenus.h"
#include "modes/challenges.h"
#include "modes/codes.h"
#include "modes/situation.h"
#include "net/netstart.h"
#include "net/session.h"
#include "presentation/cameras.h"
#include "scene/modelentries.h"
#include "render/imageobjects.h"
#include "render/model.h"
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
#include "render/ordertable.h"
#include "render/views.h"
#include "scene/fieldscene.h"
#include "scene/teamtextures.h"
#include "scene/loadingscreen.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"
#include "platform/clock.h"
#include "engine/environment.h"
#include "match/hotroutes.h"
#include "render/lookat.h"
#include "render/matchdisplay.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "presentation/celebration.h"
#include "presentation/resultcues.h"
#include "presentation/penaltypanel.h"
#include "presentation/reports.h"
#include "match/playscripts.h"
#include "match/snap.h"
#include "match/result.h"
#include "match/adjudicate.h"
#include "league/rulingdata.h"
#include "league/drives.h"

CameraRec maincamera;
uint8_t practicekind;
uint8_t practicesubmode;

static ViewRec* view3d;           // the main 3D view
static ViewRec* view2d;           // the 2D view with its own object list
static ViewRec* overlayview;
static ObjList* list2d;
static ObjList* overlaylist;
static ObjRecord* figuregroup;    // the group object whose list holds the figures
// ARC_NONE marks an archive that is not open. GAME_closearchives tests for it before closing and
// puts it back afterwards.
static uint16_t holding = ARC_NONE;
static uint16_t model01 = ARC_NONE;
static uint16_t playbooks = ARC_NONE;
static SnapSet* snapsets[2];
static int32_t replaystyle;
static bool resuming;
static uint8_t situationcopy[SITUATION_RECORDSIZE];
static int16_t skilllevelword;
static int32_t startwidth;        // display width when loading began
// A slot of -1 holds no font. GAME_reallocfonts skips such slots when freeing, so a failed
// allocation needs no other record.
static int32_t fontslots[MATCH_FONTSLOTS] = {-1, -1, -1, -1, -1};
static ObjRecord* statuspictures[8];
static ObjRecord* scorebar;

// Picture numbers of the status picture file for the eight status objects (0 = none).
static const int32_t STATUSPICTURES[8] = {1, 2, 3, 4, 5, 6, 0, 0};
static constexpr int32_t SCOREBAR_KIND = 39;
static constexpr uint32_t MATCHBUTTONMASK = 0x90000;
static constexpr uint32_t LOBBYCONNECTMS = 90000;
static constexpr uint32_t ROSTERSYNCMS = 300000;
static constexpr int16_t PHASE_DEMOCAMERA = 7;
static constexpr int16_t PHASE_PRACTICECAMERA = 0;
static constexpr int32_t COLLISION_VOLUMES = 41;
static constexpr int32_t INDICATOR_ENTRY = 6;
static constexpr int32_t IMAGESET_ENTRY = 74;
static constexpr int32_t IMAGESET_TEXTENTRY = 76;
static constexpr int32_t IMAGESET_IMAGES = 23;
static constexpr int32_t SPRITE_TEXTURES = 36;
static constexpr int32_t LOOKAT_INSTANCES = 8;
static constexpr int32_t OVERLAY_HEIGHTFRAC = 600;
static constexpr int32_t PRACTICE_LINEX = 25 * YARD;
static constexpr int32_t PRACTICE_SPACING = 3 * YARD;
static constexpr int32_t PLACEMENT_SPREAD = 128;  // sixteenths: offsets 0..127 either way
static constexpr uint16_t WEEK_CHAMPIONSHIP = 20;
static constexpr uint16_t SEASMAGIC_BRACKET8 = 0x5AA5;
// Games are numbered from 0 through the bracket, so the final is the last index: eight teams play
// 4 + 2 + 1 = 7 games, giving 6, and sixteen play 8 + 4 + 2 + 1 = 15, giving 14.
static constexpr int32_t FINAL_BRACKET8 = 6;
static constexpr int32_t FINAL_BRACKET16 = 14;
static constexpr int32_t SEASBYTE_TOURNAMENTGAME = 6;   // the "SEAS" byte of the game index in the bracket

ViewRec* GAME_mainview() { return view3d; }
ObjList* GAME_objectlist() { return matchobjlist; }
// Falls back to the match list while there is no figure group, which is the case until GAME_start
// has fetched the field's scene node and again after GAME_freelists.
ObjList* GAME_figurelist() { return figuregroup ? static_cast<ObjList*>(figuregroup->data) : matchobjlist; }
uint16_t GAME_holdingarchive() { return holding; }
uint16_t GAME_modelarchive() { return model01; }
int32_t GAME_replaystyle() { return replaystyle; }
// Any index other than 0 or 1 gives null, and so does a valid one before GAME_start has created
// the sets or after GAME_forgetsnapsets.
SnapSet* GAME_snapset(int n) { return n == 0 || n == 1 ? snapsets[n] : nullptr; }

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool demogame() { return EntryModeWord == ENTRYMODE_DEMO; }
static bool situationgame() { return EntryModeWord == ENTRYMODE_SITUATION; }
// The session hook may be unset, so it is tested before the call; without it the match counts as
// local.
static bool netplay() { return lockstep.session && lockstep.session(); }

// Between loading steps: the network loading step (it waits for the peer in network play) and the
// deferred frees.
static void loadingpoint()
{
    loadingnetsync();
    MEM_flushdeferred();
}

// ---------------------------------------------------------------------------------------------
// Controllers and sides

bool GAME_haslocalcontroller()
{
    // A completely filled list has no room for CTRLLIST_END, so the array size bounds the walk as
    // well as the end mark.
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        if (!controllerisremote(ctrlactive[i]))
            return true;
    }
    return false;
}

// Counts the active controllers that are not remote. With controllers 0 and 3 listed and 3 remote
// the result is 1, the one count for which GAME_resetstate leaves the any-player fields alone.
static int localcontrollers()
{
    int count = 0;
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++)
        count += controllerisremote(ctrlactive[i]) ? 0 : 1;
    return count;
}

// Gives 1 when a controller on this machine plays for the side. Remote players do not count, so a
// side run by the network peer gives 0 here.
int GAME_sidehuman(int side)
{
    for (int i = 0; i < 16 && i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        uint8_t c = ctrlactive[i];
        // The controller number indexes ctrlside, so it is checked against that array's size
        // before the lookup.
        if (c < sizeof ctrlside && !controllerisremote(c) && ctrlside[c] == side)
            return 1;
    }
    return 0;
}

// A tie gives 0 as well, so 0 does not mean that side 0 is ahead.
int GAME_side1leads() { return TEAM_data(1)->score > TEAM_data(0)->score ? 1 : 0; }

// Chooses the clip for a win that ends a championship or a tournament; 0 stands for no special
// clip. Bad side numbers, ties and a "winner" who is behind all give 0.
int32_t GAME_winnerclip(int winner, int loser)
{
    if (winner < 0 || winner > 1 || loser < 0 || loser > 1)
        return 0;
    if (TEAM_data(winner)->score <= TEAM_data(loser)->score)
        return 0;
    // Tested before the bracket because the week alone decides it; the season's championship needs
    // no season chunk to be present.
    if (EntryModeWord == ENTRYMODE_SEASON && SEAS_week() == WEEK_CHAMPIONSHIP)
        return CLIP_CHAMPIONSHIP;
    uint32_t size = 0;
    const uint8_t* bracket = SeasonHooks.seasonchunk ? SeasonHooks.seasonchunk(&size) : nullptr;
    // The game index is byte 6, so a chunk of 6 bytes or fewer is rejected before anything is read
    // from it.
    if (!bracket || size <= uint32_t(SEASBYTE_TOURNAMENTGAME))
        return 0;
    // The magic is stored low byte first: bytes A5 5A read as 0x5AA5, the eight-team bracket.
    uint16_t magic = uint16_t(bracket[0] | bracket[1] << 8);
    int32_t game = bracket[SEASBYTE_TOURNAMENTGAME];
    // The magic decides which index is the final. Game 6 is the last one in the small bracket but
    // an ordinary one among sixteen teams, so the index alone would not do.
    bool eight = magic == SEASMAGIC_BRACKET8;
    bool sixteen = magic == SEASMAGIC_TOURNAMENT2 || magic == SEASMAGIC_TOURNAMENT3;
    if ((eight && game == FINAL_BRACKET8) || (sixteen && game == FINAL_BRACKET16))
        return CLIP_TOURNAMENTFINAL;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Loading steps

void GAME_loadsound()
{
    SND_start("snddata.dat", 204);
    SND_resetcrowdslots();
    MSND_initcrowd();
    MSND_crowdmix();
    SND_loadbank(0);
    // Practice passes 0 for the first clip setting whatever the user has stored; the other two
    // settings still come from the user's choices.
    setclipsettings(practice() ? 0 : USET_byte(95), USET_byte(120), USET_byte(121));
    initmusic("COMNTARY.DAT", 94584, 0);
    MSND_setcrowd(0);
}

// Makes the object lists and the two main views. It has to run early in GAME_start, because the
// display items, players, ball and camera made later are attached to matchobjlist or view3d.
void GAME_createviews()
{
    matchobjlist = OBJ_newlist(0, 0, nullptr);
    list2d = OBJ_newlist(0, 0, nullptr);
    initviews();
    view3d = createview(4, 11);
    setviewport(view3d, screenwidth(), screenheight());
    const int16_t angles[3] = {1424, 0, 0};
    setviewangles(view3d, angles);
    const int32_t position[3] = {0, 0, 0xA70000};
    setviewposition(view3d, position);
    setviewcolor(view3d, 128, 128, 255);
    setlistentry(view3d->table, 29, 0xE0, 1);
    for (int layer = 28; layer >= 25; layer--)
        setlistentry(view3d->table, layer, 0x80, 1);
    setlistentry(view3d->table, 24, 0x81, 5);
    setlistentry(view3d->table, 23, 0x89, 4);
    setlistentry(view3d->table, 22, 0x101, 4);
    setlistentry(view3d->table, 21, 0x80, 4);
    setlistentry(view3d->table, 20, 1, 4);
    // The field, its strips and the stadium: the same pixels while the camera holds still.
    setreusablelayers(view3d->table, 28, 24);
    setmeterview(view3d);
    view2d = createview(10, 4);
    setviewport(view2d, screenwidth(), screenheight());
    activateview(view2d);
    // Each view draws its own list, so an object put in list2d does not appear in the 3D view.
    setviewscene(view3d, matchobjlist);
    setviewscene(view2d, list2d);
}

// Loads the picture file first, then makes one item per non-zero entry of STATUSPICTURES. The last
// two entries are 0 and stay null, which GAME_freeviewobjects allows for.
void GAME_loadstatuspics()
{
    STPIX_load();
    for (int i = 0; i < 8; i++)
        statuspictures[i] = STATUSPICTURES[i] ? STPIX_createitem(STATUSPICTURES[i]) : nullptr;
}

// The first three fonts depend on the display width and the last two are fixed. A width of 1280
// gives entries 7, 8, 9, 3 and 13; a width not listed uses base 0 and gives 0, 1, 2, 3 and 13.
void GAME_makefontslots()
{
    int32_t width = screenwidth();
    int32_t base = width == 1024 ? 4 : width == 1280 ? 7 : width == 1600 ? 10 : 0;
    const int32_t entries[MATCH_FONTSLOTS] = {base, base + 1, base + 2, 3, 13};
    for (int i = 0; i < MATCH_FONTSLOTS; i++) {
        fontslots[i] = alloctextslot(entries[i]);
        // A negative slot means the allocation failed, and no flags are set for it.
        if (fontslots[i] >= 0)
            settextslotflags(fontslots[i], 8);
    }
}

void GAME_allocfonts()
{
    inittext("fonts01.dat", 204);
    GAME_makefontslots();
}

// Font entries are chosen by display width, so a change of width calls for a new set. The old
// slots are given back before new ones are taken, and each is marked -1 so that no stale number
// remains.
void GAME_reallocfonts()
{
    for (int32_t& slot : fontslots) {
        if (slot >= 0)
            freetextslot(slot);
        slot = -1;
    }
    GAME_allocfonts();
}

// Reads from the holding archive, so that must be open before this runs.
void GAME_loadimages()
{
    PIX_selectimageset(holding, IMAGESET_ENTRY, IMAGESET_TEXTENTRY);
    PIX_addimages(IMAGESET_IMAGES);
}

void GAME_loadteamart()
{
    TeamRecord* side0 = TEAM_data(0);
    TeamRecord* side1 = TEAM_data(1);
    side0->header.teamid = uint8_t(hometeam);
    // In practice both sides are the home team, so awayteam plays no part.
    side1->header.teamid = uint8_t(practice() ? hometeam : awayteam);
    // One team in the special set is enough to swap the uniforms: side 0 then wears 1 and side 1
    // wears 0, instead of 0 and 1. The two sides differ either way.
    bool special = TEAM_inspecialset(side0->header.teamid) || TEAM_inspecialset(side1->header.teamid);
    side0->uniform = special ? 1 : 0;
    side1->uniform = special ? 0 : 1;
    // The team pictures and images are entries of "igt.dat": it is the current picture archive
    // while the art is made, then the previous one is current again.
    int opened = 0;
    const uint16_t igt = ARC_openshared("igt.dat", IGT_TABLESIZE, &opened);
    const uint16_t previous = getpicturearchive();
    if (igt != ARC_NONE)
        setpicturearchive(igt);
    TEAM_makeart();
    // The old picture archive is made current again before the close below, so the current archive
    // is never one that has just been closed.
    setpicturearchive(previous);
    // Closed only if the call above reported opening it; an archive somebody else already had open
    // stays open for them.
    if (opened)
        ARC_close(igt);
}

// Needs model01 open and matchobjlist created, since the textures and the helmet model come from
// the first and the helmet is placed in the second.
void GAME_loadmatchmodels()
{
    initmatchscene();
    loadteamtextures(model01);
    const ModelCreateArgs helmetmodel{MODEL_LIGHTALWAYS, nullptr, MODEL_HELMET, model01};
    HELMET_create(GAME_objectlist(), &helmetmodel);
}

// The presentation streams (display objects' cosmetic draws, presentation choices, animation ties,
// camera styles) start from the stream-0 state word, read and never drawn, so every output of a seed
// repeats.
void GAME_seedpresentation()
{
    static constexpr uint32_t STREAMS[] = {2, 7, 8, 9};
    for (uint32_t stream : STREAMS) {
        // Each stream gets its own mask, so streams that share the stream-0 word still start
        // apart. Stream 2 uses 0x9E3779B9 * 3, which wraps in 32 bits to 0xDAA66D2B. A stream
        // number beyond the number of streams is skipped.
        if (stream < RAND_streamcount())
            RandStreams[stream] = RandStreams[0] ^ (0x9E3779B9u * (stream + 1));
    }
}

// Rebuilds the camera from zero, so the target, view and callback all have to be set again after
// the clear. view3d must exist by now. The demo and practice use fixed phases, and other games use
// the user's camera setting.
void GAME_initcamera()
{
    maincamera = CameraRec{};
    maincamera.mode = 0;
    CAM_settarget(&maincamera, BALL_body());
    maincamera.view = view3d;
    setviewcallback(view3d, CAM_viewcallback, &maincamera);
    CAM_alloc(&maincamera);
    int16_t phase = demogame() ? PHASE_DEMOCAMERA : practice() ? PHASE_PRACTICECAMERA : int16_t(USET_byte(USET_CAMERA));
    CAM_setmodeforphase(&maincamera, phase);
}

// ---------------------------------------------------------------------------------------------
// Snapshots

void GAME_registersnapshots()
{
    // Everything registered here goes into the first description; the second gets nothing from
    // this function.
    SnapDesc* d = matchsnapdesc[0];
    auto add = [d](void* address, uint32_t size) { SNAP_addregion(d, address, size, nullptr); };
    // These sizes are part of the snapshot layout. Changing one of the types stops the build here
    // instead of quietly changing what is stored.
    static_assert(sizeof cputimeoutclock == 2 && sizeof PlayFlags == 4 && sizeof presnapticks == 8);
    static_assert(sizeof framecounter == 4 && sizeof sidestate == 2 && sizeof arcademode == 1);
    add(DRIVE_getstate(), sizeof(int16_t));
    add(&practicecamera, sizeof practicecamera);
    add(&cputimeoutclock, sizeof cputimeoutclock);
    add(&PlayFlags, sizeof PlayFlags);
    add(&practicerequest, sizeof practicerequest);
    add(&deadballtimer, sizeof deadballtimer);
    add(&betweenplaysdelay, sizeof betweenplaysdelay);
    add(&snapat, sizeof snapat);
    add(&hurryup, sizeof hurryup);
    add(&skilllevelword, sizeof skilllevelword);
    add(&penaltyenforced, sizeof penaltyenforced);
    // The camera is the one region with a compare function of its own; the others pass none.
    SNAP_addregion(d, &maincamera, sizeof maincamera, CAM_netcompare);
    add(presnapticks, sizeof presnapticks);
    add(&halftimeshown, sizeof halftimeshown);
    add(&falsestartwindow, sizeof falsestartwindow);
    add(&setat, sizeof setat);
    add(&framecounter, sizeof framecounter);
    add(&lightdriftmark, sizeof lightdriftmark);
    add(&lightstage, sizeof lightstage);
    add(&snapside, sizeof snapside);
    add(&presentationstate, sizeof presentationstate);
    add(sidestate, sizeof sidestate);
    add(REPLAY_statepointer(), sizeof(int16_t));
    add(&lastplayframe, sizeof lastplayframe);
    add(&arcademode, sizeof arcademode);
    // Of the random streams only stream 0 is registered. The presentation streams are seeded from
    // it by GAME_seedpresentation and are not part of this list.
    add(&RandStreams[0], sizeof RandStreams[0]);
}

// ---------------------------------------------------------------------------------------------
// Placement and practice

void GAME_placepregame(int32_t)
{
    for (int side = 0; side < MATCH_SIDES; side++) {
        int32_t group[4] = {}, unused[4] = {};
        if (!practice())
            getsyncedplacement(group, unused, side);
        // In practice the sides line up in two columns, 25 yards either side of the middle, 3
        // yards between slots and running in opposite directions: slot 3 stands at y = +9 yards
        // for side 0 and -9 yards for side 1. Otherwise each player is scattered around the side's
        // group point.
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* player = gamestate.players[side][slot];
            int32_t x, y;
            if (practice()) {
                x = side == 0 ? -PRACTICE_LINEX : PRACTICE_LINEX;
                y = (side == 0 ? 1 : -1) * PRACTICE_SPACING * slot;
            } else {
                int32_t offset[2];
                for (int axis = 0; axis < 2; axis++) {
                    // Sign first, then size, for x and then y. Reordering these draws would change
                    // each result that follows from the same seed. A size of 100 with the sign set
                    // becomes -100 << 16.
                    bool negative = RAND_range(0, 2, RAND_HERE) != 0;
                    int32_t size = int32_t(RAND_range(0, PLACEMENT_SPREAD, RAND_HERE));
                    offset[axis] = (negative ? -size : size) << 16;
                }
                x = group[0] + offset[0];
                y = group[1] + offset[1];
            }
            // Tested only after the draws, so an empty slot uses as many random numbers as a
            // filled one and the later slots keep their positions.
            if (player && player->body) {
                player->body->pos[0] = x;
                player->body->pos[1] = y;
                player->body->pos[2] = 0;
            }
        }
    }
    TEAM_resetplayers(0);
    TEAM_resetplayers(1);
    // A restarted match still has the sideline figures from its first start, so they are not made
    // a second time.
    if (!restarting)
        SIDE_createfigures(GAME_objectlist());
}

// Applies the practice rules on top of a finished start. It must follow GAME_resetstate, which
// sets the play flags afresh and chooses practiceuser, both of which are used here.
void GAME_practicesetup()
{
    if (!practice())
        return;
    for (int kind = 0; kind <= 17; kind++) {
        // Kinds 0 to 9 and 13 to 17 are set to level 0; kinds 10, 11 and 12 keep the level they
        // have.
        if (kind <= 9 || kind >= 13)
            PEN_setlevel(kind, 0);
    }
    // Overrides the fatigue switch that clearmatchstate carried over from the match settings.
    gamestate.fatigueoption = 0;
    INJ_disable();
    envconditions.temperature = 78;
    PlayFlags &= ~PLAYFLAG_NOTBEGUN;
    ASSIGN_setpace(2);
    // This submode opens in the play editor, with the session paused on behalf of the practising
    // user's controller.
    if (practicesubmode == 1) {
        ingamemenukind = MENUKIND_PLAYEDITOR;
        pausesession(practiceuser);
    }
    PLAYER_sendtosideline(false);
    gamestate.anyplayer = 0;
    JOY_assignatsnap(offenceside);
    AI_clearpracticememory();
}

// ---------------------------------------------------------------------------------------------
// State reset

// A team with a user profile takes the profile's rows (its custom formation's row aside) and
// option runs.
static void applyprofile(int side)
{
    TeamRecord* team = TEAM_data(side);
    // Bit 0 of the flags marks a team that has a user profile; other teams are left as they are.
    if (!(team->flags & 1))
        return;
    AI_startofplayprofiles(side);
    PROF_applypairs(*team, team->profile);
}

// Brings teams, ball, clock, input and timers to the state before the first play. GAME_start
// passes whether the game is resumed; GAME_nextperiod passes 0 with restarting set, so the scores,
// timeouts and phase start over there too.
void GAME_resetstate(int resumed)
{
    // On a restart the substitution option, the hot routes and this clearing of statistics are all
    // skipped.
    if (!restarting) {
        SUB_setopt(0, 1);
        SUB_setopt(1, 1);
        HOTRTE_reset();
        // a resumed game keeps the statistics it was saved with
        if (resumed)
            STAT_clearplay();
        else
            STAT_clearplayers();
    }
    if (!resumed) {
        for (int side = 0; side < MATCH_SIDES; side++) {
            TeamRecord* team = TEAM_data(side);
            team->playslot = 0;
            SUB_setmode(USET_byte(USET_AUTOSUBS), side);
            SUB_initteam(side);
            // Follows SUB_initteam so that the profile is applied to a team that is already set
            // up. The resumed branch below keeps the same order.
            applyprofile(side);
            team->timeouts = 3;
            team->score = 0;
            team->word12408 = 0;
        }
        STREAK_enable(true);
        // Practice kinds 0 and 1 begin on first down; all other fresh games, including the
        // remaining practice kinds, begin with a kickoff.
        gamestate.down = practice() && practicekind < 2 ? 1 : DOWN_KICKOFF;
        gamestate.gamephase = PHASE_PERIOD1;
        offenceside = 0;
        defenceside = 1;
        ball.spotx = ball.spoty = 0;
        // A situation game starts with no flags, and GAME_start then sets the not-begun flag
        // itself.
        PlayFlags = situationgame() ? 0 : PLAYFLAGS_RESET;
    } else {
        // A team that is not the one saved (another playbook, profile or flags) is set up afresh.
        for (int side = 0; side < MATCH_SIDES; side++) {
            if (SVGM_differs(side)) {
                TEAM_data(side)->playslot = 0;
                SUB_initteam(side);
                applyprofile(side);
            }
        }
        PlayFlags = 0;
    }
    practicerequest = 0;
    std::memset(gamestate.controlled, 0, sizeof gamestate.controlled);
    gamestate.selectedplayer = 0;
    JOY_forgetslots();
    JOY_initsimple();
    gamestate.snapreceiver = nullptr;
    ball.lastholder = BALL_NOPLAYER;
    snapat = 0;
    betweenplaysdelay = 0;
    deadballtimer = 0;
    halftimeshown = 0;
    gamestate.deadballdelay = 0;
    presnapticks[0] = presnapticks[1] = 0;
    REF_resetclock(resumed != 0);
    GAME_initevents();
    // On a restart the season tie made by the first run is dropped before it is made again below.
    if (restarting)
        STAT_detachseason();
    STAT_attachseason(0);
    ASSIGNO_resetall();

    uint8_t first = ctrlactive[0];
    // The first controller in the list becomes the practising user; with an empty list the
    // previous value stays.
    if (practice() && first != CTRLLIST_END)
        practiceuser = first;
    // The any-player choice is kept only with exactly one local controller. With none, or with two
    // or more, it is cleared.
    if (localcontrollers() != 1) {
        gamestate.anyplayer = 0;
        gamestate.anyreceiver = nullptr;
    }
    if (practice()) {
        practicerespot = 0;
        // Practice kinds 1 and 2 put the user on offence and the others on defence. After a fresh
        // reset offence is side 0, so kind 0 puts the user on side 1.
        if (practiceuser < sizeof ctrlside)
            ctrlside[practiceuser] = uint8_t(practicekind == 1 || practicekind == 2 ? offenceside : defenceside);
    } else {
        practicerespot = 0;
        practicekeep[0] = practicekeep[1] = 0;
    }

    JOY_setplayflags();
    sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
    if (arcademode && !restarting)
        ARCADE_init();
    penaltyenforced = 0;
    minutewarning = -1;
    framecounter = 0;
    lightdriftmark = 0;
    lightstage = LIGHTSTAGE_START;
    crowdmark = 0;
    GAME_killtimer(nullptr);
    AI_gameinit();
    GAME_resetloop();
    GAME_inputrestart();
    APP_setperiodic(GAME_sampleinput);
    GAME_netstatus(NETSTATUSTAG_INIT, 0);
    steptickmax = STEPTICKS_MAX;
    if (netplay())
        ingameoption = 0;
}

// ---------------------------------------------------------------------------------------------
// The start

// A match is a function of its seed, set-up and input: nothing an earlier match in this process left
// may reach it. The game state starts empty except for what a resumed game put back before the start
// (period, clocks, down, line to gain) and the fatigue switch the match settings set; the match-wide
// variables, the assignment AI, the rules, the display queue and the league's per-match records go
// back to their values before any match.
static void clearmatchstate()
{
    // The whole record is emptied by assignment and a few fields are copied back, so a field added
    // to GameState later starts empty unless it is listed here.
    const GameState kept = gamestate;
    gamestate = GameState{};
    gamestate.gamephase = kept.gamephase;
    gamestate.secondsleft = kept.secondsleft;
    gamestate.clockticks = kept.clockticks;
    gamestate.periodlength = kept.periodlength;
    // The kept down and phase matter to a resumed game only: for a fresh one GAME_resetstate
    // overwrites both, and GAME_start sets the period length from the settings.
    gamestate.down = kept.down;
    gamestate.linetogain = kept.linetogain;
    gamestate.fatigueoption = kept.fatigueoption;   // the match settings' copy, made before the start
    gamestate.pendingplayclock = PLAYCLOCK_NONE;

    snapat = 0;
    setat = 0;
    hurryup = 0;
    qbidletimer = 0;
    cputimeoutclock = 0;
    falsestartwindow = 0;
    pcallscreen = 0;
    snapside = 0;
    penaltyenforced = 0;
    applynow = 0;
    possessionchangetime = 0;
    afterplayyards = 0;
    carrierhits = 0;
    ballkicker = nullptr;
    ballcatchspot[0] = ballcatchspot[1] = 0;
    ballreceiveropen = 0;
    extradelay = 0;
    clockstopcount = 0;
    periodended = 0;
    playercardshown = 0;
    scenelightlevel = 0;
    playcallwords = PlayCallWords{-1, -1, 0, 0, -1, -1, 1, 0, 0};
    PRES_flags = 0;
    TDANIM_nextindex = 0;
    TDANIM_setplayer(nullptr);
    *DRIVE_getstate() = -1;
    *REPLAY_statepointer() = 0;
    ASSIGN_clearmatch();
    DISP_clearmatch();
    DISP_clearpenaltypanel();
    PEN_clearmatch();
    INJ_clearmatch();
    STAT_cleardrives();
    STAT_setdrivelogbyte(0);
}

// The online-lobby handshake; false when no match runs.
static bool lobbyhandshake()
{
    uint32_t start = PLAT_millis();
    auto pending = [](uint32_t state) {
        return state == NETSTATE_HOST || state == NETSTATE_JOIN || state == NETSTATE_AUTH;
    };
    // The match's frame callback is not installed until late in GAME_start, so the waiting loops
    // must run the network and the tasks themselves, one tick at a time. Without this the state
    // they wait on would get no service.
    auto service = []() {
        NET_service();
        frameticks = 1;
        TASK_tick();
        TASK_run();
    };
    // Waits at most 90 seconds, and ends early when the user escapes or the state is no longer
    // host, join or authentication.
    while (PLAT_millis() - start < LOBBYCONNECTMS && !NET_escape() && pending(NET_statetag()))
        service();
    // Anything but the play state means that no match follows. Only the loading screen and the
    // object system have been started by this point, so those two are shut down before returning.
    if (NET_statetag() != NETSTATE_PLAY) {
        stoploadingscreen();
        OBJ_shutdown();
        // No match was played: the report says the game ended early, not a normal end.
        setnetgameend(-1);
        writelobbyreport();
        return false;
    }
    startrostersync();
    start = PLAT_millis();
    while (PLAT_millis() - start < ROSTERSYNCMS && NET_statetag() == NETSTATE_PLAY && !NET_escape() &&
           !isnetsynctaskdone())
        service();
    // Both machines now hold the host's stream-0 state. The wind was drawn before, from each
    // machine's own state: drawn again, it blows alike on both.
    if (NET_statetag() == NETSTATE_PLAY)
        ENV_setupweather();
    // GAME_start seeded these streams before the exchange, from this machine's own stream 0. They
    // are seeded again now that the sync and the weather draw may have moved that word on.
    GAME_seedpresentation();
    return true;
}

// Runs the whole start once, in numbered stages. It returns early, with nothing loaded, if the
// lobby handshake fails.
void GAME_start()
{
    // Comes first because the steps below fill in what this empties; run later, it would wipe
    // their results.
    clearmatchstate();
    // 1.
    if (situationgame())
        SITU_copy(situationcopy);
    GAME_seedpresentation();
    view3d = nullptr;
    OBJ_init(matchobjtypes);
    SCORE_reset();
    STATECHECK_reset();
    startloadingscreen();
    TASK_clear();
    // 2.
    if (isonlinelobby() && !lobbyhandshake())
        return;
    // 3.
    matchsnapdesc[0] = SNAP_createdesc(SNAPDESC_FIRSTCAPACITY);
    matchsnapdesc[1] = SNAP_createdesc(SNAPDESC_SECONDCAPACITY);
    resuming = SVGM_isresuming();
    startwidth = screenwidth();
    // 4.
    SIDE_clearcamera();
    setcontrollermode(0);
    presentationskippable = 1;
    GAME_loadsound();
    loadingpoint();
    SEAS_loadstate();
    GAME_createviews();
    loadingpoint();
    MOUSE_init();
    PHYS_setbounds(PHYS_MATCHBOX.xmin, PHYS_MATCHBOX.xmax, PHYS_MATCHBOX.ymin, PHYS_MATCHBOX.ymax);
    CAM_gamereset();
    MARKER_create();
    GAME_loadstatuspics();
    loadingpoint();
    GAME_allocfonts();
    loadingpoint();
    // Opened before the images, the play-call screen and the panel, all of which are given this
    // handle.
    holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
    CHAL_opentext();
    JOY_createlabels();
    GAME_loadimages();
    loadingpoint();
    COLLIDE_init(COLLISION_VOLUMES);
    model01 = ARC_open("model01.dat", MODEL01_TABLESIZE);
    initfieldsurface(model01);
    initindicator(model01, INDICATOR_ENTRY);
    SIDE_create();
    loadingpoint();
    // 6.
    if ((situationgame() && SITU_count() > 1) || netplay() || !CHAL_isenabled() || resuming ||
        !GAME_haslocalcontroller())
        TRIVIA_disable();
    else
        TRIVIA_init();
    // 7.
    initspritepalettes(SPRITE_TEXTURES);
    // A resumed game keeps the conditions it was saved with (its wind, temperature and time of day)
    // rather than drawing new ones.
    const EnvConditions restored = envconditions;
    // This may replace the conditions, which is why they were copied just before and are put back
    // below for a resumed game.
    GAME_loadweather();
    if (resuming) {
        ENV_set(&restored);
        envconditions = restored;
    }
    loadingpoint();
    // Skipped on resume, so the team ids and uniforms already in the team records are not replaced
    // from hometeam and awayteam.
    if (!resuming)
        GAME_loadteamart();
    loadingpoint();
    initendzones();
    DISP_init(matchobjlist);
    WINNER_setstate();
    JOY_createobjects(matchobjlist);
    GAME_loadmatchmodels();
    loadingpoint();
    initlookats(LOOKAT_INSTANCES);
    REPLAY_init();
    // Must come before the players and officials are created: from here on GAME_figurelist gives
    // the group's list, and without it they would land in the general match list.
    figuregroup = FIELD_scenenode();
    PLAYER_createall(MATCH_PLAYERS, GAME_figurelist());
    REF_createofficials(GAME_figurelist(), resuming);
    BALL_create(matchobjlist, resuming);
    AI_resetpracticecalls();
    // The players have to exist by now, since this writes positions into their bodies and passes
    // over slots without one.
    GAME_placepregame(0);
    PCALL_init(matchobjlist, holding);
    playbooks = ARC_open(PLAYBK_ARCHIVE, PLAYBK_ARCHIVEENTRIES * 12);
    PLAYBK_open(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, playbooks, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY);
    TEAM_pickplaybooks();
    TEAM_loadbook0(offenceside);
    TEAM_loadbook1(defenceside);
    PCALL_loadscripts();
    PANEL_begingame(holding);
    PCALL_setskill(USET_byte(USET_SKILL));
    VISSUB_init();
    const char* notext[1] = {""};
    scorebar = DISP_createitem(matchobjlist, SCOREBAR_KIND, 0, notext, 1);
    // A lobby game's quarter length of 0 plays 60-second periods (the settings word stays 0).
    if (!resuming)
        gamestate.periodlength = int16_t(USET_word(USET_QUARTERLENGTH));
    if (!resuming && isonlinelobby() && gamestate.periodlength <= 0)
        gamestate.periodlength = 60;
    // A copy kept in a variable of its own because it is registered as a snapshot region.
    skilllevelword = USET_byte(USET_SKILL);
    GAME_resetstate(resuming);
    openportraitfile();
    GAME_attractcaption();
    GAME_initcamera();
    loadingpoint();
    // 8.
    if (!resuming && !situationgame()) {
        GAME_createbackdrop();
        // Practice skips the introduction, arcade and demo games take the quick start, and the
        // rest play the full pregame introduction.
        if (practice()) {
            CAM_setmodeforphase(&maincamera, 0);
            GAME_introdone();
        } else if (arcademode || demogame()) {
            GAME_quickstart(0);
        } else {
            GAME_pregameintro(0);
        }
    } else {
        CAM_setmodeforphase(&maincamera, 0);
        if (situationgame())
            SIDE_startcamera(BALL_body(), 4);
        // GAME_resetstate leaves the play flags at 0 for both resumed and situation games, so the
        // not-begun flag has to be added here.
        PlayFlags |= PLAYFLAG_NOTBEGUN;
    }
    // 9.
    MSND_gamestart();
    setcontrollermask(MATCHBUTTONMASK);
    GAME_initevents();
    TDANIM_init();
    PEN_reset();
    stoploadingscreen();
    APP_startmatchclock();
    // The fonts were picked for the width at the start of loading. If the display changed size
    // meanwhile they are picked again for the new width.
    if (screenwidth() != startwidth)
        GAME_reallocfonts();
    resetanimlist();
    if (!USET_byte(USET_SIDELINES))
        SIDE_hideall();
    // 10.
    currentmode = GAME_framecallback;
    // Situation and resumed games go to GAME_beginplay by timer, while ordinary games first wait
    // for the introduction. Practice, arcade and demo games set no timer here. The timers come
    // after GAME_resetstate, which calls GAME_killtimer.
    if (situationgame()) {
        SITU_startgame();
        GAME_settimer(1, GAME_beginplay);
    } else if (resuming) {
        GAME_settimer(1, GAME_beginplay);
    } else if (!practice() && !arcademode && !demogame()) {
        stopintro = 0;
        GAME_settimer(1, GAME_introwait);
    }
    if (practice()) {
        INJ_disable();
        practicesavedcontrols = 0;
    }
    // 11.
    overlaylist = OBJ_newlist(0, 0, nullptr);
    overlayview = createview(20, 5);
    setviewlayer(overlayview, 0);
    setviewport(overlayview, screenwidth(), screenheight());
    activateview(overlayview);
    setviewheightfrac(overlayview, OVERLAY_HEIGHTFRAC);
    setviewscene(overlayview, overlaylist);
    PLAYART_init();
    // The regions are registered before the sets are created from the descriptions, so that the
    // sets are made from a filled list.
    GAME_registersnapshots();
    snapsets[0] = SNAP_create(matchsnapdesc[0], 1);
    snapsets[1] = SNAP_create(matchsnapdesc[1], 1);
    GAME_practicesetup();
    // 12.
    if (!resuming || situationgame()) {
        // These games have no pregame introduction to wait for, so they count as begun at once.
        if (arcademode || demogame())
            PlayFlags &= ~PLAYFLAG_NOTBEGUN;
        if (arcademode)
            ASSIGN_setpace(2);
    } else {
        // Reached only by a resumed game that is not a situation game; a situation game has
        // already started this camera above.
        SIDE_startcamera(BALL_body(), 4);
    }
    // 13.
    if (!practice())
        seedprecipitation();
    // Chosen once per start. GAME_nextperiod does not draw again, so a restarted match keeps the
    // same style.
    replaystyle = int32_t(RAND_range(0, 3, RAND_HERE));
    if (!situationgame() && !resuming && !arcademode && !demogame())
        GAME_introcommentary();
    if (!situationgame())
        MSND_stadiumcue(540);
    // 14.
    if (netplay())
        GAME_registerpausechannel();
    pauseowner = PAUSE_RELEASE;
    NET_syncpoint("GAMESTART", 0);
    resetframecount();
    GAME_publishsampler();
}

// Starts the match over with what is already loaded. It first stops whatever the old run left
// going, such as replays, music, celebrations and cameras, then repeats the placement, reset,
// camera and introduction steps of GAME_start.
void GAME_nextperiod()
{
    GAME_inputclear();
    // Set before the calls below because GAME_placepregame and GAME_resetstate read it to skip
    // first-time work such as making the sideline figures.
    restarting = 1;
    if (netplay() && lockstep.statetag() != NETSTATE_PLAY)
        JOY_buildteamlists();
    removefgnet();
    GAME_releaseshots();
    TRIVIA_free();
    TRIVIA_disable();
    DRIVE_hide();
    BALL_release(BALL_DEAD);
    ISOCAM_stop();
    SIDE_endcamera();
    JOY_endpassaim();
    // The old run may have ended with the view mirrored; flipping it back lets the new run begin
    // the usual way round.
    if (viewmirrored(view3d))
        GAME_flipfield();
    stopallmusic();
    CELEB_endall();
    ANIM_stopoverlay(0);
    DISP_reset(1);
    PLAYER_resetforplay();
    CAM_reset(&maincamera);
    CAM_gamereset();
    REF_placeofficials();
    PCALL_resetstate();
    PCALL_reset();
    GAME_placepregame(0);
    GAME_resetstate(0);
    currentmode = GAME_framecallback;
    // The camera is rebuilt after the reset, as in GAME_start, so it starts from the freshly
    // placed ball.
    GAME_initcamera();
    GAME_pregameintro(0);
    GAME_initevents();
    PEN_reset();
    INJ_clearslots();
    if (!practice() && !arcademode && !demogame()) {
        stopintro = 0;
        GAME_settimer(1, GAME_introwait);
    }
    GAME_introcommentary();
    MSND_stadiumcue(540);
    GAME_publishsampler();
}

// ---------------------------------------------------------------------------------------------
// Teardown of what the start made

void GAME_forgetsnapsets() { snapsets[0] = snapsets[1] = nullptr; }

// Frees the overlay, the status pictures and the score bar. Call it before GAME_freelists, because
// the score bar was created in matchobjlist. Each pointer is cleared, so a second call finds
// nothing to free.
void GAME_freeviewobjects()
{
    if (overlaylist)
        OBJ_freelist(overlaylist);
    overlaylist = nullptr;
    if (overlayview)
        killview(overlayview);
    overlayview = nullptr;
    for (ObjRecord*& picture : statuspictures) {
        if (picture)
            DISP_freeitem(picture);
        picture = nullptr;
    }
    if (scorebar)
        DISP_freeitem(scorebar);
    scorebar = nullptr;
}

// The group pointer goes first, because GAME_figurelist would otherwise follow it into an object
// whose list is being freed.
void GAME_freelists()
{
    figuregroup = nullptr;
    if (matchobjlist)
        OBJ_freelist(matchobjlist);
    matchobjlist = nullptr;
    if (list2d)
        OBJ_freelist(list2d);
    list2d = nullptr;
}

void GAME_freeviews()
{
    if (view3d)
        killview(view3d);
    if (view2d)
        killview(view2d);
    view3d = view2d = nullptr;
    // The camera holds its own copy of the view3d pointer, which would otherwise still point at
    // the view just killed.
    maincamera.view = nullptr;
}

// The playbooks are closed before the archive they were opened from. Each handle then returns to
// ARC_NONE, so calling this again closes nothing twice and GAME_start can open the archives anew.
void GAME_closearchives()
{
    PLAYBK_closeall();
    for (uint16_t* archive : {&holding, &model01, &playbooks}) {
        if (*archive != ARC_NONE)
            ARC_close(*archive);
        *archive = ARC_NONE;
    }
}
