#include "frontend/frontend.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/players.h"
#include "render/lighting.h"
#include "render/model.h"
#include "league/gameteams.h"
#include "league/rosterdb.h"
#include "league/rosterfile.h"
#include "league/savedgame.h"
#include "league/stadiums.h"
#include "frontend/usersettings.h"
#include "match/coachmode.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/matchinput.h"
#include "match/state.h"
#include "net/netstart.h"
#include "presentation/replayfile.h"
#include "platform/clock.h"
#include "render/background.h"
#include "render/frametransitions.h"
#include "render/imageobjects.h"
#include "render/lookat.h"
#include "render/poly.h"
#include "render/sprite.h"
#include "render/windsock.h"
#include "scene/loadingscreen.h"
#include "ui/graphicobjects.h"
#include "ui/textstrip.h"

#include <cstring>

uint16_t EntryModeWord;
int16_t hometeam = 3;
int16_t awayteam = 13;
uint16_t matchstadium;
uint16_t matchweather;
uint16_t nightgame;
uint8_t demorequest;
EditorRecord editorrecord;
uint8_t stadiumdressing[2];
int32_t setupstadium;
int32_t setupquarterlength;
int32_t savestoreready;
ObjList* frontendobjlist;
ObjList* matchobjlist;
int32_t netsetupwords[4];
uint8_t ControllerSelectList[9] = {CTRLLIST_END};
uint8_t controllerteamside[8];
static const ObjTypeTable frontendtypetable = {
    885, 0, 36, 0,
    {
        {780, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject},  // 0 image
        {32, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw},  // 1 graphic object
        {2, PALETTEOBJ_DATASIZE, createpaletteobject, nullptr, nullptr, drawpaletteobject},  // 2 palette entries
        {2, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw},  // 3 group
        {1, 24, nullptr, nullptr, nullptr, nullptr},                         // 4 field indicator
        {1, 23, nullptr, nullptr, nullptr, nullptr},                         // 5 player label
        {1, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawspriteobject},  // 6 sprite
        {1, 443, nullptr, nullptr, nullptr, nullptr},                        // 7 player model
        {1, sizeof(ModelInstance), createmodelobject, killmodelobject, nullptr, drawmodelobject},  // 8 3D model
        {2, POLYSTRIP_DATASIZE, createpolystrip, nullptr, nullptr, drawpolystrip},  // 9 strip
        {1, CHAINLINE_DATASIZE, createchainline, killchainline, nullptr, drawchainline},  // 10 chain line
        {1, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawgroundspriteobject},  // 11 ground sprite
        {1, 94, nullptr, nullptr, nullptr, nullptr},                         // 12 grid mesh
        {1, sizeof(BgInstance), createbgobject, killbgobject, nullptr, drawbgobject},  // 13 stadium background
        {4, 2, nullptr, OBJ_markerdestroy, nullptr, OBJ_markerdraw},         // 14 marker
        {0, WINDINDICATOR_DATASIZE, createwindobject, killwindobject, nullptr, drawwindobject},  // 15 wind indicator
        {4, 4, nullptr, nullptr, nullptr, nullptr},                          // 16 never created
        {8, sizeof(OutlineBox), createoutlinebox, nullptr, nullptr, drawoutlinebox},  // 17 outline box
        {0, 52, nullptr, nullptr, nullptr, nullptr},                         // 18 field-goal net
        {0, 1, nullptr, nullptr, nullptr, nullptr},                          // 19 chat console
        {2, sizeof(StripData), STRIP_create, STRIP_destroy, nullptr, STRIP_draw},  // 20 scrolling strip
        {1, TRANSITION_DATASIZE, createtransition, killtransition, nullptr, drawtransition},                         // 21 frame transition
        {1, 8, nullptr, nullptr, nullptr, nullptr},                          // 22 ground marks
    },
};
const ObjTypeTable* frontendobjtypes = &frontendtypetable;

// The team's header in the open roster file, null without one.
static const TeamHeader* teamheader(int team) {
    TeamEntry* table = ROST_teamtable();
    if (!table || team < 0 || team >= int(ROSTF_TEAMS)) return nullptr;
    return &table[team].header;
}

static uint8_t stadiumflags(int stadium) { return STAD_record(stadium).flags; }

void rollweather(int team, int stadium) {
    // A lobby game plays the weather and time of day its settings file gives.
    if (isonlinelobby()) return;
    matchweather = WEATHER_FAIR;
    nightgame = RAND_range(0, 100, RAND_HERE) >= 70;
    const uint8_t flags = stadiumflags(stadium);
    const TeamHeader* header = teamheader(team);
    if (!(flags & STADFLAG_COVERED) && header) {
        if (RAND_range(0, 255, RAND_HERE) < header->rainchance)
            matchweather = WEATHER_RAINY;
        else if (RAND_range(0, 255, RAND_HERE) < header->snowchance)
            matchweather = WEATHER_SNOWY;
        else if (!(flags & STADFLAG_NOWIND) && RAND_range(0, 255, RAND_HERE) < header->windchance)
            matchweather = WEATHER_WINDY;
        if (matchweather == WEATHER_FAIR && RAND_range(0, 8, RAND_HERE) == 2) nightgame = 1;
    }
    if (flags & STADFLAG_COVERED) matchweather = WEATHER_FAIR;
    if ((flags & STADFLAG_NOWIND) && matchweather == WEATHER_WINDY) matchweather = WEATHER_FAIR;
}

// The demo path: a match-up below 30 drawn on stream 1 (never the same team twice, 29 at home
// becomes 154), no controller in play, the home team's stadium and a weather roll.
static void demopath() {
    for (int side = 0; side < 2; side++) {
        if (TeamRecord* team = TEAM_data(side)) {
            team->chosenbook = -1;
            team->flags = 0;
        }
    }
    awayteam = int16_t(RAND_range(1, 30, RAND_HERE));
    do {
        hometeam = int16_t(RAND_range(1, 30, RAND_HERE));
    } while (hometeam == awayteam);
    if (hometeam == 29) hometeam = 154;
    ctrlactive[0] = CTRLLIST_END;
    ctrlside[0] = ctrlside[1] = 0;
    EntryModeWord = ENTRYMODE_DEMO;
    const TeamHeader* header = teamheader(hometeam);
    matchstadium = header ? header->stadium : 0;
    rollweather(hometeam, matchstadium);
}

// The set-up after the menus close, as far as a demo or exhibition match needs it: the stadium's
// fixed weather and time, then the home team's stadium dressing (stream 0).
static void aftermenus() {
    switch (matchstadium) {
    case 37: matchweather = WEATHER_FAIR; nightgame = 1; break;
    case 42: nightgame = 0; break;
    case 45: matchweather = WEATHER_RAINY; nightgame = 1; break;
    case 46: case 48: case 49: nightgame = 1; break;
    default: break;
    }
    // PLACEHOLDER: no season standings yet: the home team has played no games, so the dressing
    // stays the normal look and no draw is made.
    stadiumdressing[0] = stadiumdressing[1] = 0;
}

// PLACEHOLDER: no controller-select screen: nothing opens.
void controllerselectitem() {}

// Two different teams of the league list, drawn on stream 0; false when the list has fewer than two.
static bool pickrandommatchup() {
    const uint16_t* teams = ROST_leagueteams();
    uint16_t count = ROST_leaguecount();
    if (!teams || count < 2) return false;
    awayteam = hometeam = int16_t(teams[RAND_range(0, count, RAND_HERE)]);
    while (hometeam == awayteam) hometeam = int16_t(teams[RAND_range(0, count, RAND_HERE)]);
    return true;
}

void exhibitionquickstart() {
    if (!pickrandommatchup()) return;
    EntryModeWord = ENTRYMODE_EXHIBITION;
    matchstyle = 1;
    usersettings[USET_TUTORIAL] = 0;
    const TeamHeader* header = teamheader(hometeam);
    matchstadium = header ? header->stadium : 0;
    GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 0);
}

void startmatchfromcselect() {
    if (RAND_streamcount() > 6) RandStreams[0] = RandStreams[6] = RandStreams[1];
    int count = 0;
    while (count < 8 && ControllerSelectList[count] != CTRLLIST_END) count++;
    uint8_t sides[8];
    for (int i = 0; i < count; i++) sides[i] = controllerteamside[ControllerSelectList[i] & 7];
    JOY_setctrllist(ControllerSelectList, sides, count);
    CTRL_saveall();
}

// The exhibition a player takes over: the quick start (arcade style, or with --traditional the
// traditional style, which tosses the coin), then CONTROLLER SELECT accepted with the given
// controller on the home team.
static bool userexhibition(uint8_t controller) {
    for (int side = 0; side < 2; side++) {
        if (TeamRecord* team = TEAM_data(side)) {
            team->chosenbook = -1;
            team->flags = 0;
        }
    }
    exhibitionquickstart();
    if (EntryModeWord != ENTRYMODE_EXHIBITION) return false;
    if (launchoptions.traditional) matchstyle = 0;
    arcademode = matchstyle == 1 ? 1 : 0;
    ControllerSelectList[0] = controller;
    ControllerSelectList[1] = CTRLLIST_END;
    controllerteamside[controller & 7] = 0;
    startmatchfromcselect();
    return true;
}

// A --seed number spread over all 32 bits: the stream's first draws take its low bits, which for
// consecutive seeds would move in step (seeds 1, 6 and 11 drew the same visitors).
static uint32_t mixseed(uint32_t seed) {
    uint32_t x = seed + 0x9E3779B9u;
    x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
    x = (x ^ (x >> 13)) * 0xC2B2AE35u;
    return x ^ (x >> 16);
}

// A player at a desktop: a window, and neither --demo nor scripted devices.
static bool desktoprun() { return !launchoptions.demo && launchoptions.input.empty() && !APP_isheadless(); }

static bool quitasked() {
    const uint32_t state = AppState.load();
    return state == APPSTATE_QUITASKED || state == APPSTATE_EXITING;
}

// The first controller whose latched word holds a bit of mask; else the keyboard's, else 0.
static uint8_t pressedcontroller(uint32_t mask) {
    for (int32_t c = 0; c < controllercount; c++)
        if (getcontrollerbuttons(c) & mask) return uint8_t(c);
    const int32_t keyboard = findcontrollertype4();
    return keyboard >= 0 && keyboard < MAXCONTROLLERS ? uint8_t(keyboard) : 0;
}

// The title page of a desktop's first visit: the intro picture until a button is pressed, or until
// its idle time passes, which sets demorequest. The controller pressed, or -1.
static int32_t titlepage() {
    startloadingscreen();
    stoploadingscreen();
    // Seen once: the loading screens of the matches after it show their pictures without waiting.
    loadingscreen.intro = 0;
    if (demorequest || quitasked()) return -1;
    return pressedcontroller(LOADING_SKIPBUTTON);
}

// PLACEHOLDER: no menus, screens or front-end assets yet. The first visit plays the demo match that
// --demo asks for (as the title page's idle time would), or, with scripted devices, a user's
// exhibition (the quick start and controller 0 on the home team). On a desktop the first visit shows
// the title page and then the demo; a button on the title or during a demo starts the exhibition
// with the controller pressed on the home team, and a demo played to its end is followed by the
// next. A visit after a replay file was picked (entry mode 11) shows it and comes back. Any other
// visit ends the program.
void runfrontend() {
    // A replay file picked on the last visit is shown first; the show comes back here.
    if (EntryModeWord == ENTRYMODE_REPLAYFILE) {
        currentmode = REPLAY_filemode;
        return;
    }
    demorequest = 0;
    SVGM_clear();
    // The program's start leaves the entry mode 0; every visit sets it (a match's kind or quit).
    bool firstvisit = EntryModeWord == 0;
    // The controller of a player taking over on a desktop, -1 for none.
    int32_t taker = -1;
    if (desktoprun() && firstvisit) {
        taker = titlepage();
    } else if (desktoprun() && EntryModeWord == ENTRYMODE_DEMO) {
        taker = demoexitcontroller;
        if (taker < 0) demorequest = 1;
    }
    demoexitcontroller = -1;
    if (firstvisit && launchoptions.demo) demorequest = 1;
    ctrlactive[0] = CTRLLIST_END;
    matchweather = 0;
    nightgame = 0;
    // The league's roster file: the match-up, the stadium and both game teams are read from it.
    ROST_loadfiles();
    // Stream 1 drives cosmetic choices (the demo match-up); a seeded run repeats them too.
    if (RAND_streamcount() > 1) RandStreams[1] = launchoptions.seeded ? mixseed(launchoptions.seed) : PLAT_millis();
    if (quitasked()) demorequest = 0;
    bool scripted = false;
    if (!quitasked() && !demorequest) {
        if (taker >= 0) scripted = userexhibition(uint8_t(taker));
        else if (firstvisit && !launchoptions.input.empty()) scripted = userexhibition(0);
    }
    if (!demorequest && !scripted) {
        dprint("runfrontend - NO MENUS YET\n");
        EntryModeWord = ENTRYMODE_QUIT;
        currentmode = nullptr;
        return;
    }
    if (!scripted) demopath();
    TEAM_setflag(0);
    TEAM_setflag(1);
    aftermenus();
    beginmatch(matchweather, nightgame);
}

void beginmatch(uint16_t weather, uint16_t night) {
    currentmode = GAME_start;
    stepframe();
    stepframe();
    GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 0);
    applymatchsettings();
    ROST_closeall(SAVE_seasonslot);
    STAD_id = matchstadium;
    ENV_weather = weather;
    ENV_night = night;
    ENV_setupweather();
}
