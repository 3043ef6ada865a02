/*
 * Starts the program, runs its main loop and takes everything down again. fillservices comes
 * first: it fills tables of function pointers through which lower layers reach higher ones, with
 * small adapters where the signatures differ. The start-up steps then build on one another, memory
 * before the file devices, the save slots before the settings. choosefirststate picks the first
 * currentmode, and the loop calls whatever currentmode holds, so a mode hands over by changing
 * that pointer. The loop ends on a null mode or on APPSTATE_EXITING, and the settings are saved
 * while the save store is still up.
 */
#include "game/programmain.h"

#include "audio/music.h"
#include "audio/output.h"
#include "audio/sound.h"
#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/framepacing.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "engine/tasks.h"
#include "engine/texttables.h"
#include "engine/timer.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/customteams.h"
#include "league/depthchart.h"
#include "league/drives.h"
#include "league/gamestats.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "match/leaguelink.h"
#include "match/statecheck.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/putplayer.h"
#include "league/rosterdb.h"
#include "league/savedgame.h"
#include "league/stadiums.h"
#include "league/rosterupdate.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "league/teamart.h"
#include "match/arcade.h"
#include "match/collide.h"
#include "match/cpuscripts.h"
#include "match/match.h"
#include "match/player.h"
#include "match/coachmode.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "assign/assign.h"
#include "modes/challenges.h"
#include "modes/codes.h"
#include "modes/modes.h"
#include "modes/seasonhooks.h"
#include "modes/situation.h"
#include "modes/tournament.h"
#include "net/net.h"
#include "net/netpump.h"
#include "net/netstart.h"
#include "net/session.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/system.h"
#include "platform/window.h"
#include "presentation/display.h"
#include "presentation/replay.h"
#include "presentation/presentation.h"
#include "presentation/scoreboard.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/frametransitions.h"
#include "render/swdisplay.h"
#include "render/d3dbackend.h"
#include "render/glyphs.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/imageobjects.h"
#include "render/rendermode.h"
#include "render/textslots.h"
#include "render/views.h"
#include "scene/commentary.h"
#include "scene/animsets.h"
#include "scene/clips.h"
#include "scene/loadingscreen.h"
#include "scene/lighting.h"
#include "scene/playermodels.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/mouse.h"
#include "ui/panes.h"
#include "ui/pointer.h"
#include "ui/msgbox.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/stattexts.h"
#include "ui/textformats.h"

#include <cstdio>
#include <cstring>

static constexpr uint32_t SMALLARENA = 9u * 1024 * 1024;
static constexpr uint32_t LARGEARENA = 24u * 1024 * 1024;
static constexpr uint32_t TIMERWAITMS = 6000;
// Counted from t0, taken before the first timer attempt, so the time spent in the steps between
// counts towards it.
static constexpr uint32_t STARTPICTUREMS = 3000;

// The arena's start-up record. Granularity 8 rather than 4: blocks hold native 64-bit pointers.
static MemStartup memstartup = {0, SMALLARENA, 8992, 8};

// The local folders searched beside the program folder, in this order.
static const char* const localfolders[] = {"", "rosters\\", "sponsors\\stadium\\", "sponsors\\trivia\\small\\",
                                           "sponsors\\trivia\\large\\"};

// Prints before the step runs and flushes at once, so when a step hangs or crashes the last line
// printed names it. Silent unless the launch options ask for verbose output.
static void announce(const char* phase, const char* step) {
    if (!launchoptions.verbose) return;
    std::printf("%s: %s\n", phase, step);
    std::fflush(stdout);
}
// #call turns the argument into text, so the verbose log shows the step as written here. The
// do/while wrapper makes the two statements one, which lets the macro stand behind an if without
// braces, as the playclip step does. The call's result is dropped.
#define STARTUP(call)            \
    do {                         \
        announce("start", #call); \
        call;                    \
    } while (0)
#define SHUTDOWN(call)          \
    do {                        \
        announce("stop", #call); \
        call;                   \
    } while (0)

// The large arena needs at least its own size in physical memory: 24 MB or more gives 24 MB,
// anything less, say 16 MB, gives 9 MB.
uint32_t arenasizefor(uint64_t physicalmemory) {
    return physicalmemory >= LARGEARENA ? LARGEARENA : SMALLARENA;
}

// Returns at once unless AppState is inactive. Rendering stops before the game does and comes back
// before it, with the textures flushed in between, so the game resumes with rendering already
// restored. The lock is released straight after it is taken, because waiting for it is its whole
// purpose here.
void waitwhileinactive() {
    if (AppState.load() != APPSTATE_INACTIVE) return;
    suspendrender();
    suspendgame();
    APP_lock();  // blocks while the window thread holds the activation lock
    APP_unlock();
    resumerender();
    flushtextures();
    resumegame();
}

// Builds the file search list from localfolders. The folder names are appended to the data path
// with no separator added, so getdatapath has to end in one; the empty first name stands for the
// data path itself.
void initfiledevices() {
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    int list = DEV_newsearchlist(30);
    for (const char* folder : localfolders) {
        char path[1024];
        std::snprintf(path, sizeof path, "%s%s", getdatapath(), folder);
        DEV_addtolist(list, DEV_addpath(path));
    }
}

// Formats one slot per save layout. The slot numbers are globals that other code tests for being
// negative before it uses them, as FE_replayfiles and loadusersettings do, so this has to run
// before the settings are loaded.
void initsavestore() {
    // The store's start-up record: the signature, a zero byte and the 16-bit value 32; the other bytes
    // as the arena fills a new block.
    auto* record = static_cast<uint8_t*>(MEM_alloc(0, SAVESTARTUPSIZE));
    std::memcpy(record, "QX71", 4);
    record[4] = 0;
    record[5] = 32;
    record[6] = 0;
    SAVE_init(record);
    MEM_free(0, record);
    SAVE_seasonslot = SAVE_format(&savelayout_season);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    SAVE_savedgameslot = SAVE_format(&savelayout_savedgame);
    SAVE_replayslot = SAVE_format(&savelayout_replay);
    SAVE_customteamslot = SAVE_format(&savelayout_customteam);
    savestoreready = 1;
}

// Null means the normal start in runfrontend.
static ModeFunction firstmode;

// Takes effect only when called before choosefirststate, and a start from the online lobby ignores
// it.
void setfirstmode(ModeFunction mode) { firstmode = mode; }

// Sets the globals the first loop pass starts from. A lobby start goes to lobbygamestate and sets
// no teams, stadium or quarter length here; otherwise they get fixed starting values, and the mode
// is the one from setfirstmode or, without one, the front end. The chosen mode is not called here;
// the main loop does that.
void choosefirststate() {
    frameticks = 1;
    framelasttick = 1;
    if (detectonlinelobby()) {
        currentmode = lobbygamestate;
        EntryModeWord = 0;
    } else {
        hometeam = 3;
        awayteam = 13;
        setupstadium = 0;
        setupquarterlength = 300;
        currentmode = firstmode ? firstmode : runfrontend;
        EntryModeWord = 0;
    }
    frontendobjlist = nullptr;
    matchobjlist = nullptr;
    for (int32_t& word : netsetupwords) word = 0;
}

// Sets up views, the object system and the picture archive just for this picture and shuts them
// down again before returning, so whatever runs next has to set up its own. The last two
// parameters are ignored.
void showstartpicture(int firstpicture, int, int) {
    static constexpr int SCREENW = 640, SCREENH = 480, PICTURES = 8;
    TASK_clear();
    initviews();
    setviewcolor(mainview(), 0, 0, 0);
    ViewRec* view = createview(4, 5);
    setvieworigin(view, 0, 0);
    setviewport(view, SCREENW, SCREENH);
    OBJ_init(frontendobjtypes);
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    openpicturearchive(0, "pix01.dat", 6408);
    setviewscene(view, list);
    // Two rows of four, each a quarter of the screen wide and half of it high, from the top left.
    ObjRecord* pictures[PICTURES];
    for (int i = 0; i < PICTURES; i++) {
        ImageDecl decl{};
        // With firstpicture 262, i = 5 takes picture 267 and lands at x = 160, y = 240, the second
        // place of the lower row.
        decl.source = uint32_t(firstpicture + i);
        decl.x = uint16_t((i % 4) * (SCREENW / 4));
        decl.y = uint16_t((i / 4) * (SCREENH / 2));
        pictures[i] = OBJ_create(list, OBJTYPE_IMAGE, &decl);
        showobject(pictures[i]);
    }
    // The four updateframe calls do the drawing, so they have to come while the objects, the view
    // and the archive are still there.
    for (int frame = 0; frame < 4; frame++) updateframe();
    for (ObjRecord* picture : pictures)
        if (picture) OBJ_destroy(list, picture);
    closepicturearchive();
    OBJ_shutdown();
    killview(view);
    killallviews();
    MEM_flushdeferred();
}

// Routines that answer a lower layer's question from the state of a higher one, where no routine of
// that layer has the lower layer's shape.
static bool franchiseactive() { return FRAN_getactive() != nullptr; }
static uint16_t entrymode() { return EntryModeWord; }
static bool frontendrunning() { return currentmode == runfrontend; }
static int teaminpossession() { return offenceside; }
static uint32_t matchplayflags() { return PlayFlags; }
// Narrows the five 32-bit figures to the 16 bits the table's entry uses; values must have room for
// five, and a figure above 32767 does not fit.
static void statline(const TeamRecord& team, int row, int16_t* values) {
    int32_t wide[5];
    STAT_statline(team, row, wide);
    for (int i = 0; i < 5; i++) values[i] = int16_t(wide[i]);
}
static void startoverlay(uint32_t flags) { ANIM_startoverlay(flags); }
static void shiftbar(void* bar, int32_t amount, int32_t, uint32_t flags) { GOBJ_shiftcommands(bar, amount, flags); }
static bool confirmquestion(const char* question) { return MSGBOX_yesno(question, nullptr, nullptr) == 0; }
static int networklateness() { return NET_isstate(1) ? NET_event(NETEVENT_LATE) : -1; }

// PLACEHOLDER: set by the front end's per-team picture table (FE-1); the library pictures are interface
// pictures, not teams, so no team has a picture yet.
static ObjRecord* teampicture(uint16_t) { return nullptr; }

// The custom-team store's 'cust' channel, boxes and picture.
// Only the peer's transfers: this machine's own come back from the relay too.
static void customreceive(MsgHandler*, const uint8_t* data, uint32_t length, int32_t own) {
    if (!own) customteamnetcallback(data, length);
}
static void addcustomhandler() {
    // The hook is set only when a handler was obtained; without one, incoming custom-team messages
    // do not reach customreceive.
    if (MsgHandler* handler = NET_addhandler(NETKEY_CUSTOMTEAMS)) handler->hook = customreceive;
}
static void removecustomhandler() { NET_removehandler(NET_findhandler(NETKEY_CUSTOMTEAMS)); }
// False when the channel has no handler or the handler has no send routine. True means the message
// was handed over, not that the peer got it.
static bool sendcustom(const uint8_t* message, uint32_t length) {
    MsgHandler* handler = NET_findhandler(NETKEY_CUSTOMTEAMS);
    if (!handler || !handler->send) return false;
    handler->send(handler, message, length, 0);
    return true;
}
static ObjRecord* makecustomteamimage() {
    constexpr int32_t CUSTOMTEAM_IMAGEKIND = 289;
    ObjRecord* object = DISP_createitem(nullptr, CUSTOMTEAM_IMAGEKIND, 0, nullptr, 0);
    if (object) setobjectdirty(object);
    return object;
}
static void handcustomteamimage(ObjRecord* image) {
    if (ObjList* list = OBJ_defaultlist()) OBJ_link(list, image);
}

// The saved game's questions to the front end and the network session.
static void setsettingteams(uint16_t home, uint16_t away) {
    // The casts make the ids signed: 3 stays 3, but 0xFFFF arrives as -1.
    hometeam = int16_t(home);
    awayteam = int16_t(away);
}
static bool networkconnected() { return NET_isstate(1) != 0; }

// Runs before the start-up steps, since those may already call through the tables. Assigning a
// whole table replaces its earlier entries, and an entry not named gets its default, null for a
// plain pointer. So a routine that adds entries to a table has to be called after that table's
// assignment.
void fillservices() {
    MATCH_fillleaguelink();
    traceclock = TraceClock{[] { return framecounter; }, flipcount};
    musicservices = MusicServices{initcommentary, freecommentary, startcommentdelay, commentdelaystep};
    mainservices = MainServices{playclip, suspendrender, resumerender, flushtextures, pauseloadingthread};
    // Designated initialisers have to follow the order in which the struct declares its members,
    // so a new entry goes in at its declared place.
    hardwareservices = HardwareServices{
        .startrender = startrender,
        .setrendermode = setrendermode,
        .checkrendermode = checkrendermode,
        .stoprender = stoprender,
        .fliprender = fliprender,
        .settextscale = settextscale,
        .loopmusicfile = loopmusicfile,
        .createmetertexture = createmetertexture,
        .freemetertexture = freemetertexture,
        .drawquad = drawmeterquad,
        .networklateness = networklateness,
        .displayclear = DISP_clearscreen,
        .devicecolorfill = D3D_colorfill,
    };
    screenservices = ScreenServices{.endnetgame = endnetgame, .setentrymode = [](uint16_t mode) { EntryModeWord = mode; }};
    paneservices = PaneServices{.disconnect = NET_disconnect};
    displayservices = DisplayServices{.endnetgame = endnetgame, .netpump = NET_pump, .netsetbusy = NET_setbusy};
    pointerservices = PointerServices{.update = MOUSE_update, .buttons = MOUSE_buttons, .analog = MOUSE_analog};
    mouseservices = MouseServices{.playflags = matchplayflags,
                                  .controlssaved = CTRL_issaved,
                                  .matchstate = nullptr,
                                  .frontend = [] { return currentmode == runfrontend; },
                                  .openpreplaymenu = openpreplaymenu};
    ARC_setsessiontest(NET_isstate);
    settransitionsessiontest(NET_isstate);
    DEV_setscreenprompt(SCR_retryprompt);
    uiservices = UIServices{
        .playflags = matchplayflags,
        .clearmatchinput =
            [](int32_t controller) {
                // An index outside 0 to MATCH_CONTROLLERS - 1, such as -1, is ignored rather than
                // written outside the inputs array.
                if (controller >= 0 && controller < MATCH_CONTROLLERS) gamestate.inputs[controller].buttons = 0;
            },
        .menusrunning = [] { return currentmode == runfrontend || SCR_active() != nullptr; },
        .frontend = [] { return currentmode == runfrontend; },
        .waitboxopen = iswaitboxopen,
        .closewaitbox = closewaitbox,
        .openwaitbox = openwaitbox,
        .stepframe = stepframe,
        .matchobjects = nullptr,
    };

    TEAM_frontendmode = runfrontend;  // team pictures are numbered apart while the front end runs
    // Both names must keep one value: changing either flag alone stops the build here.
    static_assert(TEAMART_COPYFLAG == IMAGEF_COPY);
    teamartservices = TeamArtServices{makepictureobject, getpicturearchive, setpicturearchive};
    LeagueHooks = LeagueServices{
        .franchiseactive = franchiseactive,
        .makeprospect = DRAFT_makeprospect,
        .getteamfields = FRAN_getteamfields,
        .customteamentry = getcustomteamentry,
        .moveplayer = STAT_moveplayer,
        .playflags = matchplayflags,
        .entrymode = entrymode,
        .skilllevel = skilllevelsetting,
    };
    GameTeamHooks = GameTeamServices{
        .statmode = STAT_mode,
        .istournament = STAT_istournament,
        .tournamentcount = TOURN_teamcount,
        .tournamentteam = TOURN_team,
        .setcontractinfo = FRAN_setcontractinfo,
        .customteam = getcustomteamparts,
        .seasonteamslot = SEAS_rostslot,
        .injuriestoteams = INJ_toteams,
        .arcadestyle = arcadestylesetting,
        .openwaitbox = openwaitbox,
        .closewaitbox = closewaitbox,
        .stepframe = stepframe,
        .teampicture = teampicture,
        .customteamimage = getcustomteamimage,
    };
    RosterHooks = RosterServices{
        .nextlisted = STAT_nextlisted,
        .seasonstats = STAT_seasonkept,
        .statvalue = TEXT_careerstatvalue,
        .teamstatvalue = STAT_teamstatvalue,
        .categoryvalue = STAT_categoryvalue,
        .available = INJ_playeravailable,
        .ingroup = POS_ingroup,
        .frame = UI_frame,
        .swapstats = STAT_swapplayers,
        .clearstats = STAT_clearplayer,
        .franchiserecord = FRAN_completerecord,
        .confirm = confirmquestion,
        .customrecords = readcustomteamplayers,
        .tournamentteams = TOURN_teamlist,
    };
    RosterUpdateHooks = RosterUpdateServices{};
    RosterUpdateHooks.rostergroup = POS_rostergroup;
    RosterUpdateHooks.mincount = ROSTER_mincount;
    RosterUpdateHooks.groupname = POS_groupname;
    RosterUpdateHooks.countgroup = ROSTER_countgroup;
    // The resuming entry is added further down and has to stay after this reset, which would clear
    // it.
    StatisticsHooks = StatisticsServices{};
    StatisticsHooks.clearplayers = STAT_clearplayers;
    StatisticsHooks.playerscore = STAT_teamplayerscore;
    StatisticsHooks.statline = statline;
    StatisticsHooks.rating = STAT_rating;
    SaveFileHooks = SaveFileServices{};
    SaveFileHooks.openwaitbox = openwaitbox;
    SaveFileHooks.closewaitbox = closewaitbox;
    SaveFileHooks.stepframe = stepframe;
    // These four routines work on the live settings record; saving and loading go through the
    // settings slot that initsavestore formats, and without a valid slot a load falls back to the
    // defaults.
    SaveFileHooks.saveusersettings = saveusersettings;
    SaveFileHooks.loadusersettings = loadusersettings;
    SaveFileHooks.applyusersettings = applyusersettings;
    SaveFileHooks.resetusersettings = resetusersettings;
    SaveFileHooks.profileslot = PROF_slot;
    StatisticsHooks.resuming = SVGM_isresuming;
    SEAS_connect();
    SITU_connect();
    SaveFileHooks.tournamentround = TOURN_round;
    profileservices = ProfileServices{};
    profileservices.profileswitch = profileswitchsetting;
    profileservices.checkunlocks = [] { CHAL_checkunlocks(); };
    MATCH_fillprofiles();
    // describereplay is the routine that FE_replayfiles and FE_pickreplay reach: the first asks it
    // for a description line, the second lets it take the loaded replay.
    savedgameservices = SavedGameServices{
        .infrontend = frontendrunning,
        .entrymode = entrymode,
        .setentrymode = [](uint16_t mode) { EntryModeWord = mode; },
        .setteams = setsettingteams,
        .yesno = MSGBOX_yesno,
        .connected = networkconnected,
        .disconnect = NET_disconnect,
        .describereplay = REPLAY_describe,
        .controllerselect = controllerselectitem,
    };
    MATCH_fillsavedgame();
    customteamservices = CustomTeamServices{
        .netstate = NET_isstate,
        .addhandler = addcustomhandler,
        .removehandler = removecustomhandler,
        .send = sendcustom,
        .messagebox = [](const char* l1, const char* l2, const char* l3) { MSGBOX_ok(l1, l2, l3); },
        .makeimage = makecustomteamimage,
        .handimage = handcustomteamimage,
    };
    SeasonHooks = SeasonServices{
        .seasonchunk = SEAS_record,
        .statchunk = STAT_seasonblock,
        .kickoffslot = SEAS_kickoffslot,
        .pairflag = SEAS_pairflag,
        .famode = FA_getmode,
        .franchisephase = FRAN_phase,
    };
    StadiumHooks = StadiumServices{.setlights = setlightangles};
    objservices = ObjServices{.adddraw = adddraw};
    initsceneservices();
    playbookservices = PlaybookServices{
        .setscripts = PCALL_setscripts,
        .infrontend = frontendrunning,
        .applytobook = PROF_applytobook,
        .possession = teaminpossession,
        .possessioncontroller = nullptr,  // the active controller list comes with the match
        .hasdrawlist = GOBJ_hasowndrawlist,
        .owndrawlist = GOBJ_owndrawlist,
        .shiftcommands = shiftbar,
        .setpen = GOBJ_setpen,
        .drawglyph = GOBJ_drawglyph,
        .drawglyphmirror = GOBJ_drawglyphmirror,
    };
    // The fatigue setting, the on-field count and the on-field player records come with the match.
    depthservices = DepthServices{
        .fatiguesetting = PLAYER_fatiguesetting,
        .resuming = SVGM_isresuming,
        .onfieldcount = PLAYER_onfieldcount,
        .setfieldposition = PLAYER_setfieldposition,
        .startoverlay = startoverlay,
    };
    // Callers name a player by side and place; the entries that need the player's record look it
    // up afresh with PLAYER_get and have an answer for a null one.
    putplayerservices = PutPlayerServices{
        .ratings = [](int side, int place) -> FieldRatings* {
            PlayerRec* player = PLAYER_get(side, place);
            // Points into the player's own record rather than to a copy, so a change made through
            // it changes the player.
            return player ? &player->ratings : nullptr;
        },
        .fieldposition = [](int side, int place) -> int {
            PlayerRec* player = PLAYER_get(side, place);
            return player ? player->formationpos : 255;
        },
        .arcadestyle = [] { return arcademode != 0; },
        .setting = USET_byte,
        .codeactive = CODE_isactive,
        .setmodel = [](int side, int place, const ModelDescription& description) {
            if (PlayerRec* player = PLAYER_get(side, place))
                setmodeluniform(player->body, description);
        },
        .stepqueued = [](int side, int place, uint8_t code) {
            AssignmentCommand found;
            // The command found is thrown away; a result of 0 or more is all the caller needs to
            // know.
            return ASSIGN_findqueued(side, place, code, 0, &found) >= 0;
        },
        .linemanvolume = [](int side, int place) {
            PlayerRec* player = PLAYER_get(side, place);
            if (player && player->body)
                COLLIDE_setvolumepos(player->body, &collideshapes[SHAPE_LINEMAN]);
        },
        .boostratings = ARCADE_boostratings,
    };
}

void programmain() {
    fillservices();
    RAND_fixseed(launchoptions.seeded, launchoptions.seed);

    announce("display", PLAT_isheadless() ? "headless" : "window 640x480");
    announce("start", "memory size");
    // Replaces the small size memstartup starts with, and has to happen before MEM_init is given
    // the record.
    memstartup.size = arenasizefor(PLAT_physicalmemory());
    // The arena comes up ahead of the other steps because they allocate from it, as initsavestore
    // does.
    STARTUP(MEM_init(&memstartup));
    STARTUP(initfiledevices());
    STARTUP(PIX_initpalettes());
    STARTUP(GLIDE_load());
    STARTUP(inithardware());
    FRAMES_start(APP_isheadless(), launchoptions.frames, launchoptions.frameselect);
    AppState.store(APPSTATE_ACTIVE);
    STARTUP(RAND_init(10));

    announce("start", "TIMER_start(100)");
    uint32_t t0 = PLAT_millis();
    // Tries at least once, then again until the timer reports a rate or six seconds have passed.
    // The loop ends either way, so the rate is tested once more below to tell success from
    // timeout.
    for (;;) {
        TIMER_start(100);
        PLAT_sleep(0);
        if (TIMER_rate() != 0 || PLAT_timereached(PLAT_millis(), t0 + TIMERWAITMS)) break;
    }
    if (TIMER_rate() == 0)
        fatalerror("No timers available: please close some windows and run Tolvar PGX 2000 again.\n");

    STARTUP(initmathops());
    STARTUP(TASK_init(16));
    STARTUP(SND_init());
    STARTUP(ARC_init(32));
    // Shown before the network, save store and settings steps, so the picture is up while they
    // run. Pictures 262 to 269 make it up.
    STARTUP(showstartpicture(262, -1, 1));
    framelasttick = 0;
    STARTUP(startnetwork());
    STARTUP(initcustomteams());
    STARTUP(initsavestore());
    STARTUP(PROF_init());
    STARTUP(LIST_setoptions(20));
    STARTUP(waitwhileinactive());
    STARTUP(initcontrollers());
    STARTUP(setcontrollermask(0x0C080000));
    STARTUP(ARC_init(32));
    STARTUP(TEXT_init());
    STARTUP(choosefirststate());
    // Needs the save slots from initsavestore and the settings routines from fillservices.
    STARTUP(SAVE_loadsettings());

    // The start-up picture stays at least three seconds.
    announce("start", "start picture wait");
    while (!PLAT_timereached(PLAT_millis(), t0 + STARTPICTUREMS)) PLAT_sleep(0);
    if (!isonlinelobby()) STARTUP(playclip(2, 4, -1, -1));
    STARTUP(PIX_init(1000));
    STARTUP(PLAT_crashinstall());
    // Checked once more, because the window may have gone inactive since the first check, for
    // example during the picture wait or the clip.
    STARTUP(waitwhileinactive());

    // Without a window the match reports its scores and box score on standard output.
    if (PLAT_isheadless()) SCORE_setoutput(stdout);
    if (launchoptions.checksums) STATECHECK_setoutput(stdout);
    announce("run", "main loop");
    const uint32_t loopstart = PLAT_millis();
    // Both conditions are looked at between passes, so when a mode clears currentmode or the state
    // turns to exiting, the current pass still finishes, TASK_run included. The pointer is read
    // anew for each pass, which is what makes a change of mode take effect.
    while (currentmode && AppState.load() != APPSTATE_EXITING) {
        updatecontrollers();
        currentmode();
        TASK_run();
    }
    if (launchoptions.verbose) {
        // How far the game's clock went: the benchmarks compare it with the wall time taken.
        char ticks[48];
        // Milliseconds times 3/50 is 60 ticks a second: 10000 ms give 600. The multiplication
        // comes first because 3u / 50u alone would be 0.
        std::snprintf(ticks, sizeof ticks, "main loop ran %u ticks", PLAT_elapsed(PLAT_millis(), loopstart) * 3u / 50u);
        announce("run", ticks);
    }
    if (launchoptions.verbose && !PLAT_isheadless()) {
        // A window's pacing of the last match's frames, and the sound's gaps: the frame-pacing
        // benchmark reads these.
        const FrameIntervals spread = frameintervals();
        char line[160];
        std::snprintf(line, sizeof line,
                      "frame intervals n=%u mean=%.2f sd=%.2f median=%u p95=%u p99=%u max=%u ms", spread.count,
                      spread.mean, spread.deviation, spread.median, spread.p95, spread.p99, spread.largest);
        announce("run", line);
        std::snprintf(line, sizeof line, "sound underruns %u", AUD_underruns());
        announce("run", line);
    }

    SHUTDOWN(PLAT_crashremove());
    SHUTDOWN(PIX_shutdown());
    SHUTDOWN(stopnetwork());
    // Has to come before DEV_shutdown, SAVE_shutdown and MEM_shutdown, while the devices, the save
    // store and the arena can still serve the write.
    SHUTDOWN(SAVE_savesettings());
    SHUTDOWN(freecustomteams());
    SHUTDOWN(DEV_shutdown());
    SHUTDOWN(TASK_shutdown());
    SHUTDOWN(shutdownhardware());
    SHUTDOWN(SAVE_shutdown());
    SHUTDOWN(ARC_shutdown());
    SHUTDOWN(FILE_shutdown());
    SHUTDOWN(PROF_shutdown());
    SHUTDOWN(TEXT_shutdown());
    SHUTDOWN(ROST_close());
    SHUTDOWN(killmathops());
    SHUTDOWN(PIX_killpalettes());
    SHUTDOWN(SND_stop());
    SHUTDOWN(RAND_shutdown());
    // Deferred frees are settled while the arena still exists; after MEM_shutdown there is nothing
    // to return them to.
    SHUTDOWN(MEM_flushdeferred());
    SHUTDOWN(MEM_shutdown());
    // The timer and the window outlast the other parts, the arena included.
    SHUTDOWN(TIMER_stop());
    SHUTDOWN(APP_destroywindow());
}
