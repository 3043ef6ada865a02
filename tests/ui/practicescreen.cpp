#include "practicescreen.h"
#include "rigframe.h"

#include "assign/compiler.h"
#include "assign/playpanel.h"
#include "engine/app.h"
#include "assign/assign.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/stadiums.h"
#include "match/gamestart.h"
#include "match/intro.h"
#include "match/matchinput.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "presentation/playcalling.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"
#include "render/views.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FLIPSPERSECOND = 30;
constexpr uint8_t USERCONTROLLER = 0;

void (*pointerupdate)();

std::string framesdir;
uint32_t runseconds = 40;
uint32_t startflip;
int shots;

// What was printed last, so that only changes are printed.
int lastopen = -1;
std::string lastchoice, lastscript, lastbanner;
uint32_t openedflip, changedflip;
bool openshot, changeshot, changeshown;
// After the last change the rig does what the play editor's menu does to run the edited play: the
// panel closes, the editor state becomes 2 (running the current play) and the practice shows play
// info, so the team banner names the side and the edited play.
constexpr uint32_t RUNAFTERFLIPS = 20;
bool running, bannershot, snapshown;
uint32_t bannerflip, snapflip;
// The run ends this many flips after the edited play's snap.
constexpr uint32_t AFTERSNAPFLIPS = 10;

// The custom play the play editor would hand over: the pro set of the builder's library, no carrier,
// every player on his group's first alternative and variant.
void seteditorplay() {
    editorrecord = EditorRecord{};
    uint8_t* custom = editorrecord.custom;
    custom[CUSTOM_CARRIER] = 0xFF;
    std::memcpy(custom + CUSTOM_NAME, "RIG SET", 7);
    custom[CUSTOM_FORMATION] = 0;
    editorrecord.sidekind = 1;
    editorrecord.mode = 1;
    editorrecord.artside = 0;
}

void writefront(const std::string& what) {
    char file[32];
    std::snprintf(file, sizeof file, "shot-%03d.png", shots);
    if (RIG_writefront(framesdir, file) == 1) std::printf("PRACTICE SHOT %d %s\n", shots++, what.c_str());
}

// The selected player's commands in the play the next snap runs.
std::string scriptof(int slot) {
    uint32_t size = 0;
    const uint8_t* play = PLAY_current(offenceside, &size);
    if (!play) return "none";
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, size);
    std::string text;
    int at = 0;
    AssignmentCommand command{};
    while (at <= slot) {
        const int r = ASSIGN_readcmd(reader, command);
        if (r == SCRIPT_BAD) return text.empty() ? "bad" : text;
        if (at == slot) {
            char one[24];
            std::snprintf(one, sizeof one, "%s%u:%u,%u,%u", text.empty() ? "" : " ", command.code, command.param[0],
                          command.param[1], command.param[2]);
            text += one;
        }
        if (r == SCRIPT_LAST) at++;
    }
    return text;
}

void watch() {
    if (currentmode == nullptr) return;
    if (!startflip) startflip = flipcount() ? flipcount() : 1;
    // The play editor's menu (not built) ends the practice's play calling once the user picked the
    // formation to start from: the screen slides out as after a match's call.
    if (pcallscreen == 11 && pcallsides[PCALL_OFFENCE].status == PCSTATUS_CALLED) pcallscreen = 5;
    const int open = PANEL_isopen() ? 1 : 0;
    if (open != lastopen) {
        std::printf("PRACTICE PANEL %s\n", open ? "open" : "closed");
        lastopen = open;
        openedflip = flipcount();
    }
    if (const PanelState* panel = PANEL_state()) {
        char line[160];
        std::snprintf(line, sizeof line, "%d %s \"%s\" \"%s\" %s", panel->selected, panel->page ? "PLAY" : "TYPE",
                      panel->choice[0], panel->choice[1], panel->number);
        if (line != lastchoice) {
            const bool first = lastchoice.empty();
            lastchoice = line;
            std::printf("PRACTICE CHOICE %s\n", line);
            if (!first) {
                changeshot = !changeshown;
                changedflip = flipcount();
            }
        }
        const std::string script = scriptof(panel->selected);
        const std::string keyed = std::to_string(panel->selected) + " " + script;
        if (keyed != lastscript) {
            lastscript = keyed;
            std::printf("PRACTICE SCRIPT %s\n", keyed.c_str());
        }
        if (!openshot && flipcount() > openedflip + 10) {
            openshot = true;
            writefront("panel");
        } else if (changeshot && flipcount() > changedflip + 5) {
            changeshot = false;
            changeshown = true;
            writefront("changed");
        }
    }
    if (!running && changeshown && flipcount() > changedflip + RUNAFTERFLIPS) {
        running = true;
        PANEL_show(0, 0);
        practicesubmode = 2;
        practiceplayinfo = 1;
        std::printf("PRACTICE RUN \"%.10s\"\n", reinterpret_cast<const char*>(editorrecord.custom + CUSTOM_NAME));
    }
    if (PANEL_bannertext(0)) {
        if (!bannerflip) bannerflip = flipcount();
        std::string banner;
        for (int n = 0; n < 4; n++) banner += std::string(n ? " \"" : "\"") + PANEL_bannertext(n) + "\"";
        if (banner != lastbanner) {
            lastbanner = banner;
            std::printf("PRACTICE BANNER %s\n", banner.c_str());
        }
        if (!bannershot && flipcount() > bannerflip + 10) {
            bannershot = true;
            writefront("banner");
        }
    }
    // The snap of the edited play: each changed player's script in the play the match runs, and the
    // command his assignment queue took from it.
    if (running && !snapshown && (PlayFlags & PLAYFLAG_BALLLIVE)) {
        snapshown = true;
        snapflip = flipcount();
        for (const uint8_t* slot = PANEL_changedslots(); *slot != 0xFF; slot++) {
            const PlayerRec* player = gamestate.players[offenceside][*slot];
            std::printf("PRACTICE SNAP %d %s step %d\n", int(*slot), scriptof(*slot).c_str(),
                        player ? int(ASSIGN_current(player)) : -1);
        }
    }
    std::fflush(stdout);
    const bool snapseen = snapshown && flipcount() > snapflip + AFTERSNAPFLIPS;
    if (snapseen || flipcount() > startflip + runseconds * FLIPSPERSECOND) EntryModeWord = ENTRYMODE_QUIT;
}

}  // namespace

void PRACTICE_configure(const std::string& dir, int seconds) {
    framesdir = dir;
    if (seconds > 0) runseconds = uint32_t(seconds);
}

void PRACTICE_mode() {
    ROST_loadfiles();
    if (RAND_streamcount() > 1) RandStreams[1] = launchoptions.seeded ? launchoptions.seed : 1;
    for (int side = 0; side < 2; side++) {
        if (TeamRecord* team = TEAM_data(side)) {
            team->chosenbook = -1;
            team->flags = 0;
        }
    }
    // The teams as the exhibition's quick start picks them; then the play editor's practice.
    exhibitionquickstart();
    if (EntryModeWord != ENTRYMODE_EXHIBITION) {
        std::fprintf(stderr, "screenrig: no league teams for the practice\n");
        currentmode = nullptr;
        return;
    }
    EntryModeWord = ENTRYMODE_PRACTICE;
    practicesubmode = 1;
    practiceplayinfo = 0;
    practicekind = 1;
    // A practice draws no coin toss: the play editor keeps the user's home team with the ball,
    // attacking as at the start.
    possessiondraw = 1;
    directiondraw = 0;
    arcademode = 1;
    ControllerSelectList[0] = USERCONTROLLER;
    ControllerSelectList[1] = CTRLLIST_END;
    controllerteamside[USERCONTROLLER] = 0;
    startmatchfromcselect();
    seteditorplay();
    std::printf("PRACTICE START %d %d\n", int(hometeam), int(awayteam));
    std::fflush(stdout);
    TEAM_setflag(0);
    TEAM_setflag(1);
    // The match ticks no tasks: the watch runs after the pointer's update, once per main-loop pass.
    pointerupdate = pointerservices.update;
    pointerservices.update = [] {
        if (pointerupdate) pointerupdate();
        watch();
    };
    beginmatch(matchweather, nightgame);
}
