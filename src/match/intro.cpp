/*
 * Runs the time before kickoff as a chain of frame-timer callbacks. GAME_pregameintro sets out the
 * ball, players, officials, cards and camera shots; from GAME_introwait to GAME_introend each step
 * then books the next one. GAME_introdone closes that chain, as it does for GAME_quickstart, and
 * either books the wait for the coin toss or sets up the field at once. The steps share the held
 * archive entries, the card objects and stopintro, which once set makes the later steps end on
 * their first call. The opening commentary, the demo caption and the light drift are driven by
 * calls of their own.
 */
#include "match/intro.h"

#include <cstring>

#include "assign/assign.h"
#include "audio/music.h"
#include "engine/archive.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/fieldmarks.h"
#include "match/frametimers.h"
#include "match/gamestart.h"
#include "match/humancontrol.h"
#include "match/introdata.h"
#include "match/matchweather.h"
#include "match/nextseries.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/reports.h"
#include "presentation/fielddressing.h"
#include "presentation/matchsounds.h"
#include "presentation/replay.h"
#include "render/matchdisplay.h"
#include "render/views.h"
#include "scene/cointoss.h"
#include "scene/commentary.h"

int16_t possessiondraw;
int16_t directiondraw;
int32_t presentationstate = -1;
uint32_t lightdriftmark;
int32_t lightstage = LIGHTSTAGE_START;
uint16_t scenelightlevel;

// The fly-over shots held while the intro runs, and the next one to place.
static const uint8_t* heldshots[HOLDING_SHOTSPERSET];
static uint32_t heldsizes[HOLDING_SHOTSPERSET];
// Archive index of held shot 0. releaseshot adds the shot number to it to find the entry, so it
// must not change while a shot is held.
static uint32_t shotbase;
static int nextshot;
// Null means not created. The four objects belong to this code until GAME_freeintroobjects frees
// them.
static ObjRecord* titlecard;
static ObjRecord* weathercard;
static ObjRecord* democaption;
static ObjRecord* backdrop;
// -1 means nothing is saved, so GAME_restoredemosettings writes a setting back only after
// GAME_attractcaption has stored it.
static int32_t savedquarterlength = -1;
static int32_t savedcameraoption = -1;

// Display kinds and styles of the intro's objects.
static constexpr int32_t CARD_WEATHER = 5;
static constexpr int32_t CARD_TITLE = 6;
static constexpr int32_t CAPTION_KIND = 288;
static constexpr int32_t CAPTION_STYLE = 3;
static constexpr int32_t BACKDROP_KIND = 137;
static constexpr int32_t BACKDROP_STYLE = 2;
static constexpr int32_t DEMO_PERIODLENGTH = 180;
static constexpr int32_t CAPTION_BLINK = 100;
static constexpr int16_t PHASE_DEMOCAMERA = 7;
static constexpr int32_t FACING_OFFSET_ARRIVAL = 48;
static constexpr int32_t FACING_OFFSET_SECOND = 64;
static constexpr int SECOND_OFFSETS = 9;          // players of each side whose second facing is varied
// Nine and five eighths yards from x 0 on the negative side, where the dead ball lies during the
// walk-in.
static constexpr int32_t BALL_ASIDE_X = -(9 * YARD + 5 * YARD / 8);

// The four officials' walk (step 2: y high and low byte in sixteenths, x in quarter yards) and their
// stance facings (x 32 = 12-bit angles).
static const uint8_t OFFICIALWALK[4][3] = {{0, 0, 224}, {255, 224, 236}, {0, 32, 236}, {0, 0, 156}};
// One unit is 32 steps of a 4096-step circle, so 32 means a facing of 1024, a quarter turn.
static const uint8_t OFFICIALFACING[4] = {32, 112, 80, 32};

// Commentary clips of the opening.
static constexpr int32_t CLIP_NAMESIDE0 = 2508;
static constexpr int32_t CLIP_NAMESIDE1 = 2509;
static constexpr int32_t CLIP_LINK = 2498;
static constexpr int32_t CLIP_EVENING = 2496;
static constexpr int32_t CLIP_OPENER = 2471;
static constexpr int32_t CLIP_OPENERCHAMPIONSHIP = 2492;
static constexpr int32_t CLIP_WEEK = 2475;
static constexpr int32_t CLIP_TOURNAMENT = 2494;
static constexpr int32_t GROUP_OPENER = 142;
static constexpr int32_t GROUP_EXHIBITION = 141;
static constexpr uint8_t TEAM_NOOPENING = 58;

static bool overtime() { return gamestate.gamephase == PHASE_OVERTIME; }
static bool demogame() { return EntryModeWord == ENTRYMODE_DEMO; }
static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static int16_t cameraphase() { return demogame() ? PHASE_DEMOCAMERA : 0; }

// ---------------------------------------------------------------------------------------------
// Shots and line-ups

static void releaseshot(int shot)
{
    // Shot -1 is a normal argument: placenextshot passes nextshot - 1 before a shot has been
    // placed. An empty slot is skipped too, so an entry is not released twice.
    if (shot < 0 || shot >= int(HOLDING_SHOTSPERSET) || !heldshots[shot])
        return;
    ARC_releaseentry(GAME_holdingarchive(), shotbase + uint32_t(shot));
    heldshots[shot] = nullptr;
    heldsizes[shot] = 0;
}

// Also catches shots that were held but not shown, as after a pause press. With nothing held it
// does nothing.
void GAME_releaseshots()
{
    for (int shot = 0; shot < int(HOLDING_SHOTSPERSET); shot++)
        releaseshot(shot);
}

static void holdshots(uint32_t base)
{
    // The old entries go first, because releaseshot finds them through the old shotbase.
    GAME_releaseshots();
    shotbase = base;
    nextshot = 0;
    uint16_t archive = GAME_holdingarchive();
    for (uint32_t i = 0; i < HOLDING_SHOTSPERSET; i++) {
        // Without an archive, or past its last entry, the slot stays null and placenextshot passes
        // over it.
        if (archive == ARC_NONE || base + i >= ARC_entrycount(archive))
            continue;
        heldshots[i] = static_cast<const uint8_t*>(ARC_lockentry(archive, base + i));
        heldsizes[i] = heldshots[i] ? ARC_entrysize(archive, base + i) : 0;
    }
}

// Places the camera for the next held shot (the one shown before is released); false when there is
// none.
static bool placenextshot()
{
    // nextshot is one past the shot on view: when it is 2, shot 1 is the one to let go.
    releaseshot(nextshot - 1);
    while (nextshot < int(HOLDING_SHOTSPERSET)) {
        int shot = nextshot++;
        // nextshot has already moved on, so a shot the camera refuses is not tried again. It may
        // stay held until GAME_releaseshots.
        if (heldshots[shot] && CAM_placeshot(&maincamera, heldshots[shot], heldsizes[shot]))
            return true;
    }
    return false;
}

static void cameratoball()
{
    CAM_settarget(&maincamera, BALL_body());
    CAM_setmodeforphase(&maincamera, cameraphase());
}

// Sends each player to his spot of the line-up entry, facing its angle plus offset(side) per player
// (the first `varied` players of each side).
static void lineup(uint32_t entry, int32_t range, int varied)
{
    uint16_t archive = GAME_holdingarchive();
    // The exact size covers the fixed offsets read below: two blocks of 66 bytes, 132 in all. On a
    // mismatch the players keep the steps they had.
    if (archive == ARC_NONE || entry >= ARC_entrycount(archive) || ARC_entrysize(archive, entry) != LINEUP_ENTRYSIZE)
        return;
    const uint8_t* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!data)
        return;
    for (int side = 0; side < MATCH_SIDES; side++) {
        const uint8_t* block = data + side * LINEUP_BLOCKSIZE;
        for (int slot = 0; slot < LINEUP_PLAYERS; slot++) {
            const uint8_t* s = block + 4 * slot;
            // Built byte by byte, low byte first, so the result does not depend on the machine's
            // byte order or on alignment.
            uint32_t spot = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
            const uint8_t* f = block + LINEUP_PLAYERS * 4 + 2 * slot;
            int32_t facing = int32_t(f[0] | f[1] << 8);
            if (range > 0 && slot < varied) {
                // The draw comes before the test for a missing player, so the count of random
                // numbers used does not depend on who is on the field.
                int32_t offset = int32_t(RAND_range(0, uint32_t(range), RAND_HERE));
                facing += side == 0 ? offset : -offset;
            }
            PlayerRec* player = gamestate.players[side][slot];
            if (!player || !player->body)
                continue;
            int32_t y16 = LINEUP_spoty(spot);
            // The walk step holds x as one signed byte of quarter yards, -32 to 31.75 yards. A
            // spot x of -160 sixteenths becomes -40, ten yards.
            int32_t xquarter = LINEUP_spotx(spot) / 4;
            // Old steps are dropped first. The stance is appended behind the walk, so he takes his
            // facing after he has reached the spot.
            ASSIGN_clear(player);
            ASSIGN_give(player, ASSIGN_cmd(STEP_WALK, uint8_t(uint16_t(y16) >> 8), uint8_t(y16), uint8_t(int8_t(xquarter))));
            // The mask wraps an angle that the offset made negative: 10 - 48 = -38 becomes 4058,
            // and the shift by 5 gives 126.
            ASSIGN_append(player, ASSIGN_cmd(STEP_STANCE, 0, uint8_t(REFACT_STAND), uint8_t((facing & 0xFFF) >> 5)));
        }
    }
    ASSIGN_prepareteam(0);
    ASSIGN_prepareteam(1);
}

static void walkofficials()
{
    for (int i = 0; i < 4; i++) {
        PlayerRec* official = &gamestate.officials[i];
        if (!official->body)
            continue;
        // For official 1 the bytes 255 and 224 form 0xFFE0, -32 sixteenths or two yards, and 236
        // is -20 quarter yards, five yards.
        const uint8_t* walk = OFFICIALWALK[i];
        ASSIGN_give(official, ASSIGN_cmd(STEP_WALK, walk[0], walk[1], walk[2]));
        ASSIGN_append(official, ASSIGN_cmd(STEP_STANCE, 0, uint8_t(REFACT_STAND), OFFICIALFACING[i]));
    }
}

// ---------------------------------------------------------------------------------------------
// The set-ups

static void freebuffers()
{
    REPLAY_free();
    DISP_freebuffer();
    CAM_setalltype(0);
    JOY_indicatorsoff();
}

static void drawfourframes()
{
    // frameticks is put back after the four updates, so whatever they do to it does not reach the
    // caller.
    int32_t keep = frameticks;
    for (int i = 0; i < 4; i++)
        updateframe();
    frameticks = keep;
}

static void clearoverlays()
{
    DISP_clearbanner();
    DISP_clearmsgbox();
    DISP_clearscorebar();
}

static void givesidezeroball()
{
    DISP_setmsgactive(1);
    // Swapping is a toggle, so it is done only when side 0 does not have the ball already.
    if (offenceside != 0)
        TEAM_swappossession();
    sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
    gamestate.down = DOWN_KICKOFF;
    // A plain assignment: flags left from an earlier play are dropped, not merged.
    PlayFlags = PLAYFLAGS_RESET;
}

static void setwidebox()
{
    PHYS_setbounds(PHYS_WIDEBOX.xmin, PHYS_WIDEBOX.xmax, PHYS_WIDEBOX.ymin, PHYS_WIDEBOX.ymax);
}

// Replaces the cards of an earlier start, if any. GAME_titletext and GAME_weathertext must have
// filled weathertexts before, since the weather card is built from them.
static void makecards()
{
    ObjList* list = GAME_objectlist();
    if (titlecard)
        DISP_freeitem(titlecard);
    if (weathercard)
        DISP_freeitem(weathercard);
    const char* weather[4] = {weathertexts.title, weathertexts.temperature, weathertexts.wind, weathertexts.conditions};
    weathercard = DISP_createitem(list, CARD_WEATHER, 0, weather, 4);
    const char* names[2] = {TEAM_data(0)->header.name, TEAM_data(1)->header.name};
    titlecard = DISP_createitem(list, CARD_TITLE, 0, names, 2);
    GAME_colourbanner(titlecard);
}

// Does its work in one call and returns 0. Overtime has no cards or shots and passes through
// GAME_introdone at once; otherwise the first usable shot is put on view for the timed steps.
int32_t GAME_pregameintro(int32_t)
{
    if (overtime() || restarting)
        freebuffers();
    givesidezeroball();
    if (overtime()) {
        clearoverlays();
        drawfourframes();
        GAME_introdone();
    } else {
        GAME_titletext(weathertexts.title, WEATHERTEXT_SIZE);
        GAME_weathertext();
        makecards();
        // A draw of 1 gives 84 + 3 * 1 = 87, the first entry of the second set.
        uint32_t base = HOLDING_SHOTFIRST + HOLDING_SHOTSPERSET * RAND_range(0, HOLDING_SHOTSETS, RAND_HERE);
        // Ids from 55 to 109 and from 110 up are brought back to the base index, so 92 and 147
        // both count as stadium 37.
        int stadium = STAD_id >= 110 ? STAD_id - 110 : STAD_id >= 55 ? STAD_id - 55 : STAD_id;
        if (stadium == INTRO_FIXEDSHOTSTADIUM)
            base = HOLDING_SHOTFIRST;
        holdshots(base);
        placenextshot();
        frameticks = 1;
        CAM_setmode(&maincamera, 0, CAMMODE_FLYOVER, 0);
        setdisplayoption(2);
    }
    ball.spotx = ball.spoty = 0;
    // In overtime GAME_introdone has just set PHYS_MATCHBOX. Coming after it, this call leaves the
    // wide box in force.
    setwidebox();
    if (overtime())
        lineup(HOLDING_LINEUPKICKOFF, 0, 0);
    else
        lineup(HOLDING_LINEUPARRIVAL, FACING_OFFSET_ARRIVAL, LINEUP_PLAYERS);
    BALL_release(BALL_DEAD);
    if (ObjRecord* body = BALL_body()) {
        body->pos[0] = BALL_ASIDE_X;
        // The body is stopped as well as switched off, so it keeps no speed from an earlier play.
        body->vel[0] = body->vel[1] = body->vel[2] = 0;
        OBJ_deactivate(body);
    }
    for (int i = 0; i < 4; i++)
        ASSIGN_clear(&gamestate.officials[i]);
    if (gamestate.markerobject)
        OBJ_deactivate(gamestate.markerobject);
    walkofficials();
    return 0;
}

int32_t GAME_quickstart(int32_t)
{
    CAM_setmodeforphase(&maincamera, 0);
    // The draws must come before GAME_introdone, which in arcade mode and demo games goes straight
    // on to GAME_resetfield. Practice keeps the values it has.
    if (!practice()) {
        possessiondraw = int16_t(RAND_range(0, 2, RAND_HERE));
        directiondraw = int16_t(RAND_range(0, 2, RAND_HERE));
    }
    if (overtime() || restarting)
        freebuffers();
    givesidezeroball();
    if (overtime() || restarting) {
        clearoverlays();
        drawfourframes();
    }
    GAME_introdone();
    setwidebox();
    return 0;
}

void GAME_introdone()
{
    setdisplayoption(1);
    // The camera leaves the fly-over before the shot entries are released below.
    cameratoball();
    if (!overtime()) {
        if (!practice())
            GAME_releaseshots();
        CAM_step(&maincamera);
    } else if (practice()) {
        CAM_step(&maincamera);
    }
    if (!practice() && !arcademode && !demogame()) {
        // The toss is only booked here. After the delay GAME_waitcointoss polls until the walkers
        // have arrived.
        GAME_settimer(COINTOSS_DELAY, GAME_waitcointoss);
    } else {
        JOY_setplayflags();
        JOY_setuserteams();
        GAME_resetfield(0);
    }
    PHYS_setbounds(PHYS_MATCHBOX.xmin, PHYS_MATCHBOX.xmax, PHYS_MATCHBOX.ymin, PHYS_MATCHBOX.ymax);
}

// ---------------------------------------------------------------------------------------------
// The timeline

// The checks every step makes: a pause request cuts the intro short; a step also ends early in
// overtime or when the camera's shot script has ended. True when the step should end now.
static bool stepcut()
{
    // Nothing here clears stopintro again, so one press also ends the steps that follow, each on
    // its first call.
    if (pauseowner >= 0) {
        stopintro = 1;
        stopallmusic();
    }
    return stopintro || overtime() || (maincamera.flags & CAMF_SCRIPTENDED);
}

// After a card: the next shot, or with the intro stopped the camera on the ball.
static void nextview()
{
    // With the intro stopped placenextshot is not called, and shots still held wait for
    // GAME_releaseshots.
    if (stopintro || !placenextshot())
        cameratoball();
    else
        CAM_setmode(&maincamera, 0, CAMMODE_FLYOVER, 0);
}

int32_t GAME_introwait(int32_t count)
{
    // Reset before stepcut first reads it, so that an owner from before the intro is not taken for
    // a press during it.
    if (count == 0)
        pauseowner = PAUSE_RELEASE;
    // Calls with a count of 0 to 299 ask for another one a tick later; the call with 300 ends the
    // step.
    if (!stepcut() && count < INTRO_WAITCALLS)
        return 1;
    GAME_settimer(1, GAME_introtitle);
    return 0;
}

int32_t GAME_introtitle(int32_t count)
{
    // No card appears once the intro is stopped. A press first seen in this same call still gets
    // it hidden again below.
    if (count == 0 && titlecard && !stopintro)
        DISP_showcentred(titlecard);
    if (!stepcut() && count < INTRO_WAITCALLS)
        return 1;
    if (titlecard)
        DISP_hideitem(titlecard);
    nextview();
    lineup(HOLDING_LINEUPSECOND, FACING_OFFSET_SECOND, SECOND_OFFSETS);
    GAME_settimer(1, GAME_introhold);
    return 0;
}

int32_t GAME_introhold(int32_t count)
{
    if (!stepcut() && count < INTRO_HOLDCALLS)
        return 1;
    GAME_settimer(1, GAME_introweather);
    return 0;
}

int32_t GAME_introweather(int32_t count)
{
    if (count == 0 && weathercard && !stopintro)
        DISP_showcentred(weathercard);
    if (!stepcut() && count < INTRO_WAITCALLS)
        return 1;
    if (weathercard) {
        DISP_hideitem(weathercard);
        DISP_cleartexts(weathercard);
    }
    nextview();
    lineup(HOLDING_LINEUPKICKOFF, 0, 0);
    GAME_settimer(1, GAME_introend);
    return 0;
}

int32_t GAME_introend(int32_t)
{
    // There is no call limit here: with the last shot on view and no press, the step lasts until
    // its script ends.
    if (!stepcut())
        return 1;
    if (stopintro) {
        // A cut intro can leave players short of their places, so they are put there and five
        // updates run within this one call.
        GAME_warptospots();
        for (int i = 0; i < 5; i++)
            PLAYER_updateall();
    }
    pauseowner = PAUSE_RELEASE;
    GAME_introdone();
    return 0;
}

// A player or official still on his way to his spot.
static bool walking(const PlayerRec* p)
{
    // Without an active body the code is 0 and the assignment is not read.
    uint8_t code = p->body && (p->body->flags & OBJF_ACTIVE) ? ASSIGN_current(p) : 0;
    return code == STEP_WALK || code == STEP_TARGET;
}

// Polls once a tick, with no time limit, until no player or official is walking. A null player
// slot does not hold it up.
int32_t GAME_waitcointoss(int32_t)
{
    for (int side = 0; side < MATCH_SIDES; side++) {
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            const PlayerRec* p = gamestate.players[side][slot];
            if (p && walking(p))
                return 1;
        }
    }
    for (int i = 0; i < 4; i++) {
        if (walking(&gamestate.officials[i]))
            return 1;
    }
    MSND_sethold(0);
    JOY_setplayflags();
    currentmode = cointossframe;
    SIDE_endcamera();
    pauseowner = PAUSE_RELEASE;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Opening commentary

void GAME_introcommentary()
{
    if (practice())
        return;
    uint8_t team0 = TEAM_data(0)->header.teamid, team1 = TEAM_data(1)->header.teamid;
    // Both teams must pass. Otherwise nothing is queued at all, instead of an opening with one
    // name left out.
    if (team0 == TEAM_NOOPENING || team1 == TEAM_NOOPENING || !teamhasnameclip(team0) || !teamhasnameclip(team1))
        return;
    bool evening = GAME_eveninggame();
    int32_t opener;
    switch (EntryModeWord) {
    case ENTRYMODE_SEASON: {
        int week = SEAS_week();
        // Weeks 17, 18, 19 and 21 share the general opener or, in the evening, its evening clip.
        // Week 20 and the remaining weeks take no notice of the evening.
        if (week == 17 || week == 18 || week == 19 || week == 21)
            opener = evening ? CLIP_EVENING : CLIP_OPENER + pickcommentvariant(GROUP_OPENER);
        else if (week == 20)
            opener = CLIP_OPENERCHAMPIONSHIP + pickcommentvariant(GROUP_OPENER);
        else
            opener = CLIP_WEEK + pickcommentvariant(GROUP_OPENER);
        break;
    }
    case ENTRYMODE_EXHIBITION:
    case ENTRYMODE_DEMO:
    case ENTRYMODE_OTHER15:
        opener = evening ? CLIP_EVENING : CLIP_OPENER + pickcommentvariant(GROUP_EXHIBITION);
        break;
    case ENTRYMODE_TOURNAMENT:
        opener = evening ? CLIP_EVENING : CLIP_TOURNAMENT + pickcommentvariant(GROUP_OPENER);
        break;
    default:
        return;
    }
    // Cleared only after an opener is chosen, so the early returns leave the queue as it was.
    clearmusicqueue();
    pushmusictrack(opener);
    pushmusictrack(CLIP_NAMESIDE0 + team0);
    pushmusictrack(CLIP_LINK);
    pushmusictrack(CLIP_NAMESIDE1 + team1);
    endmusicqueue(1);
}

// ---------------------------------------------------------------------------------------------
// Per frame, caption and backdrop

void GAME_attractblink()
{
    if (demogame() && democaption) {
        DISP_showcentred(democaption);
        // Each state lasts 100 frames: at frame 150 the quotient is 1 and the caption is off, at
        // 250 it is 2 and it shows.
        if ((framecounter / CAPTION_BLINK) % 2)
            OBJ_deactivate(democaption);
    }
    const int16_t* light = STAD_lightpreset(STAD_record(STAD_current()).roof);
    if (!light || light[0] != 1)
        return;
    // The mark moves by whole periods, so the remainder counts towards the next rise: 12000 frames
    // behind gives two rises and leaves 1876. While pcallscreen is set the mark stands still, and
    // the missed rises follow together afterwards.
    while (framecounter - lightdriftmark > LIGHTDRIFT_TICKS && !pcallscreen) {
        lightdriftmark += LIGHTDRIFT_TICKS;
        scenelightlevel++;
        setscenelight(scenelightlevel);
        // The low byte passes 128 once in 256 rises, so the stage moves on that seldom.
        if ((scenelightlevel & 0xFF) == 128)
            lightstage++;
    }
}

void GAME_attractcaption()
{
    if (!demogame())
        return;
    const char* text[1] = {""};
    democaption = DISP_createitem(GAME_objectlist(), CAPTION_KIND, CAPTION_STYLE, text, 1);
    DISP_showcentred(democaption);
    // Both settings are read before the length is overwritten. The camera option is not changed
    // here, but saving it lets the restore undo a change made during the demo.
    savedquarterlength = USET_word(USET_QUARTERLENGTH);
    savedcameraoption = USET_byte(USET_CAMERA);
    USET_setword(USET_QUARTERLENGTH, DEMO_PERIODLENGTH);
    gamestate.periodlength = DEMO_PERIODLENGTH;
    // The clock was reset to the old length just before: the first period is as short as the rest.
    gamestate.secondsleft = DEMO_PERIODLENGTH;
}

void GAME_restoredemosettings()
{
    if (savedquarterlength >= 0)
        USET_setword(USET_QUARTERLENGTH, uint16_t(savedquarterlength));
    if (savedcameraoption >= 0)
        usersettings[USET_CAMERA] = uint8_t(savedcameraoption);
    // Back to -1, so a second call does not write old values over newer settings.
    savedquarterlength = savedcameraoption = -1;
}

void GAME_createbackdrop()
{
    if (backdrop)
        return;
    // A draw of 30 picks kind 137, a draw of 70 kind 138. The choice holds until the backdrop is
    // freed.
    int32_t kind = RAND_range(6, 100, RAND_HERE) < 50 ? BACKDROP_KIND : BACKDROP_KIND + 1;
    const char* text[1] = {""};
    backdrop = DISP_createitem(GAME_objectlist(), kind, BACKDROP_STYLE, text, 1);
}

// Null before GAME_createbackdrop and after GAME_freeintroobjects. The caller must not free it.
ObjRecord* GAME_msgbackdrop() { return backdrop; }

void GAME_colourbanner(ObjRecord* card)
{
    if (card)
        DISP_setitemcolours(card, TEAM_colour(TEAM_data(0)->header.teamid), TEAM_colour(TEAM_data(1)->header.teamid));
}

void GAME_freeintroobjects()
{
    for (ObjRecord** object : {&titlecard, &weathercard, &democaption, &backdrop}) {
        // Each pointer is nulled after the free, because GAME_attractblink, makecards and
        // GAME_createbackdrop test these pointers to see whether an object exists.
        if (*object)
            DISP_freeitem(*object);
        *object = nullptr;
    }
}
