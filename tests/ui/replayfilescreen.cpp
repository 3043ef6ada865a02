#include "replayfilescreen.h"
#include "rigframe.h"

#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "frontend/replayfiles.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/savedgame.h"
#include "league/savefiles.h"
#include "league/stadiums.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/matchinput.h"
#include "match/matchsnap.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "platform/inputscript.h"
#include "presentation/replay.h"
#include "presentation/replayfile.h"
#include "render/background.h"
#include "render/views.h"
#include "scene/fieldscene.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SHOTFRAMES = 45;   // frames of the replay screen before its shot
constexpr int FANTASYFIRST = 41, FANTASYLAST = 51, STADIUMBASES = 55;
constexpr uint16_t SNOW = 3;

std::string framesdir;
void writeshot();
void (*onfirstframe)();  // called on the first frame of a replay screen, when set
int choice = 1;
int shots;
uint32_t screenframes;
bool (*realstart)();
void (*realpump)();

void say(const char* format, auto... values) {
    std::printf(format, values...);
    std::printf("\n");
    std::fflush(stdout);
}

// The colour the main view clears with, the sky's colour.
std::string skycolour() {
    const ViewRec* view = mainview();
    if (!view) return "none";
    char text[24];
    std::snprintf(text, sizeof text, "%u,%u,%u", view->red, view->green, view->blue);
    return text;
}

// The rain and snow objects of the match's list.
int snowobjects() {
    int count = 0;
    if (ObjList* list = GAME_objectlist())
        for (ObjRecord* o = list->first; o; o = o->next)
            if (o->type == OBJTYPE_BACKGROUND && (static_cast<BgInstance*>(o->data)->kind & 0x7F) == BG_SNOW) count++;
    return count;
}

// ---- make ----

// The first open-air stadium that is no fantasy field.
int openstadium() {
    for (int id = 0; id < STADIUMBASES; id++) {
        const uint8_t flags = STAD_record(id).flags;
        if ((flags & STADFLAG_SCENE) && !(flags & STADFLAG_COVERED) && (id < FANTASYFIRST || id > FANTASYLAST)) return id;
    }
    return 0;
}

// A play of 26 figures running upfield from midfield, the ball carried by the offence's first player.
void recordplay() {
    ReplayStartInfo info{};
    info.offence = 0;
    info.los = 0;
    info.firstdown = 10 << 20;
    for (int i = 0; i < REPLAY_PLAYERS; i++) info.slotmap[i] = int16_t(i % 11);
    REPLAY_startwith(info);
    ReplaySample s{};
    for (int f = 0; f < 120; f++) {
        for (int i = 0; i < REPLAY_BODIES; i++) {
            ReplayBody& b = s.bodies[i];
            b.pos[0] = ((i % 11) - 5) * (3 << 20);
            b.pos[1] = (i < 11 ? -1 : 1) * (2 << 20) + f * 20000;
            b.pos[2] = 0;
            b.facing = 1024;
            b.frame = 0;
            b.idle = true;
            b.lookat = REPLAY_LOOKBALL;
        }
        s.ballpos[0] = 0;
        s.ballpos[1] = f * 20000;
        s.ballpos[2] = 1 << 19;
        s.ballactive = true;
        for (uint8_t& m : s.marks) m = 255;
        s.carrierside = 0;
        s.carrierslot = 0;
        REPLAY_recordsample(s, 2);
    }
    REPLAY_stoprecord();
}

// The item as a replay file of the save folder: the save flow's result.
int savefile(const uint8_t* item, const char* name) {
    if (!SAVE_writeblock(item, SAVE_replayslot, "IRSV")) return -1;
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    const int result = SAVE_savefile(&cursor, 0, name, SAVEKIND_REPLAY);
    SAVE_end(&cursor);
    return result;
}

void make() {
    exhibitionquickstart();
    if (EntryModeWord != ENTRYMODE_EXHIBITION) {
        std::fprintf(stderr, "screenrig: no league teams for the replay\n");
        return;
    }
    const int stadium = openstadium();
    std::unique_ptr<SavedGame> record(new SavedGame{});
    record->valid = 1;
    for (int t = 0; t < 2; t++) record->teams[t] = *TEAM_data(t);
    record->possession = 0;
    record->other = 1;
    std::memset(record->controllers, 0xFF, sizeof record->controllers);
    record->period = 2;
    record->secondsleft = 125;
    record->stadium = uint16_t(stadium);
    record->weather = SNOW;
    record->night = 0;
    if (!SVGM_acceptable(*record)) {
        std::fprintf(stderr, "screenrig: the replay's saved game is refused\n");
        return;
    }
    const StadiumRecord& place = STAD_record(stadium);
    const SurfaceChoice surface = FIELD_choosesurface(stadium, SNOW, place.flags & STADFLAG_TURF, place.flags & STADFLAG_COVERED);
    const SkyChoice sky = FIELD_choosesky(SNOW, false, place.flags & STADFLAG_SCENE);
    say("REPLAYFILE MADE %d %u surface=%u sky=%u,%u,%u", stadium, unsigned(SNOW), surface.entry, sky.colour[0],
        sky.colour[1], sky.colour[2]);
    REPLAY_init();
    recordplay();
    std::unique_ptr<uint8_t[]> item(new uint8_t[REPLAYITEM_SIZE]());
    SVGM_tobytes(*record, std::span<uint8_t, SAVEDGAME_SIZE>(item.get() + REPLAYITEM_SAVEDGAME, SAVEDGAME_SIZE));
    std::memcpy(item.get() + REPLAYITEM_BUFFER, REPLAY_buffer(), REPLAY_BUFSIZE);
    REPLAY_free();
    say("REPLAYFILE SAVED %d", savefile(item.get(), "RIG SNOW PLAY"));
    // A file whose sums are right but whose recording starts past the ring: it is listed, and
    // refused when it is played.
    replay_put16(item.get() + REPLAYITEM_BUFFER, REPLAYHDR_START, 600);
    say("REPLAYFILE SAVED %d", savefile(item.get(), "RIG BAD START"));
}

// ---- play ----

void listfiles() {
    for (const ReplayFileEntry& row : FE_replayfiles()) say("REPLAYFILE LIST %d \"%s\" \"%s\"", row.file, row.name, row.line);
}

// Each frame of the replay screen (the display's per-frame pump runs in its own frame loop): the
// scene once, then a shot, then the script goes on.
void watch() {
    if (realpump) realpump();
    if (!REPLAY_isplaying()) return;
    if (screenframes++ == 0) {
        if (onfirstframe) onfirstframe();
        const FieldSceneObjects objects = FIELD_objects();
        say("REPLAYFILE SCENE %d %u surface=%u sky=%s snow=%d stadiumobject=%d", int(STAD_id), unsigned(ENV_weather),
            FIELD_surface().entry, skycolour().c_str(), snowobjects(), objects.stadium ? 1 : 0);
    }
    if (screenframes == SHOTFRAMES) {
        writeshot();
        PLAT_inscriptrelease();
    }
}

bool startwatched() {
    if (!realstart || !realstart()) return false;
    realpump = displayservices.netpump;
    displayservices.netpump = watch;
    return true;
}

// The front end's visit after the pick: the replay shown, then its list again.
void showpicked() {
    runfrontend();
    if (currentmode) currentmode();
    displayservices.netpump = realpump;
    say("REPLAYFILE RETURNED %d", int(EntryModeWord));
    listfiles();
    currentmode = nullptr;
}

void play() {
    listfiles();
    const std::vector<ReplayFileEntry> files = FE_replayfiles();
    // Every other file is picked and played first: a damaged one is refused with a message and the
    // front end goes on.
    const ReplayFileEntry* good = nullptr;
    for (const ReplayFileEntry& row : files) {
        if (std::strcmp(row.name, "RIG SNOW PLAY") == 0) {
            good = &row;
            continue;
        }
        const bool picked = FE_pickreplay(row.file);
        bool shown = false;
        if (picked) {
            runfrontend();
            shown = currentmode == REPLAY_filemode && REPLAY_loadfile();
            EntryModeWord = 0;
        }
        say("REPLAYFILE TRIED \"%s\" picked=%d shown=%d", row.name, picked ? 1 : 0, shown ? 1 : 0);
    }
    if (!good) {
        std::fprintf(stderr, "screenrig: no replay file to play\n");
        return;
    }
    FE_pickreplay(good->file);
    say("REPLAYFILE PICKED %d", int(EntryModeWord));
    realstart = replayfileservices.startmatch;
    replayfileservices.startmatch = startwatched;
    currentmode = showpicked;
}

// ---- in a match ----

constexpr uint32_t LIVEFLIPS = 240;   // flips of the live match before the file is loaded into it
void (*realpointer)();
constexpr uint32_t BACKFLIPS = 1;     // flips of the live match after the replay before its shot
uint32_t firstflip, backflip;
bool loadedlive, inside;

std::string sceneline() {
    char text[160];
    std::snprintf(text, sizeof text, "%d %u surface=%u sky=%s snow=%d", int(STAD_id), unsigned(ENV_weather),
                  FIELD_surface().entry, skycolour().c_str(), snowobjects());
    return text;
}

// The regions the match registers for its agreement check, as they were before the load.
std::vector<std::vector<uint8_t>> keptregions;

std::vector<const SnapRegion*> matchregions() {
    std::vector<const SnapRegion*> regions;
    for (const SnapDesc* desc : matchsnapdesc)
        for (int r = 0; desc && r < desc->count; r++) regions.push_back(&desc->regions[r]);
    return regions;
}

void keepregions() {
    keptregions.clear();
    for (const SnapRegion* g : matchregions()) {
        const auto* bytes = static_cast<const uint8_t*>(g->address);
        keptregions.emplace_back(bytes, bytes + g->size);
    }
}

// The regions that differ from the kept ones as the agreement check compares them (a region's own
// compare routine, else its bytes): what a peer would see changed.
int changedregions() {
    const std::vector<const SnapRegion*> regions = matchregions();
    if (regions.size() != keptregions.size()) return -1;
    int changed = 0;
    for (size_t k = 0; k < regions.size(); k++) {
        const SnapRegion& g = *regions[k];
        const bool differs = g.compare ? g.compare(keptregions[k].data(), g.address) != 0
                                       : std::memcmp(keptregions[k].data(), g.address, g.size) != 0;
        if (differs) {
            std::fprintf(stderr, "screenrig: match region %zu (%u bytes) changed\n", k, g.size);
            changed++;
        }
    }
    return changed;
}

// The live match's state the load must give back: the ground friction, stream 0 and its count, the wear.
std::string livestate() {
    char text[128];
    // The turf wear's marks as a sum of their bytes: they stay on the live field.
    uint32_t wearsum = 0;
    for (int32_t m = 0; m < WEAR_markcount(); m++) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&WEAR_marks()[m]);
        for (size_t k = 0; k < sizeof(WearMark); k++) wearsum = wearsum * 31 + bytes[k];
    }
    std::snprintf(text, sizeof text, "friction=%d stream0=%08x draws=%u wear=%d,%08x", int(gamestate.groundfriction),
                  unsigned(RandStreams[0]), RAND_drawcount(), int(WEAR_markcount()), unsigned(wearsum));
    return text;
}

void writeshot() {
    char file[32];
    std::snprintf(file, sizeof file, "shot-%03d.png", shots);
    if (RIG_writefront(framesdir, file) == 1) say("REPLAYFILE SHOT %d", shots++);
}

// After the pointer's update, once per pass of the match: a while into the match the replay file
// "RIG SNOW PLAY" is loaded and shown as the in-game menus would, then the match is ended.
void watchlive() {
    if (realpointer) realpointer();
    if (inside || currentmode != GAME_framecallback) return;
    if (loadedlive) {
        // A few frames of the live match again, then its end.
        if (backflip && flipcount() > backflip + BACKFLIPS) {
            backflip = 0;
            writeshot();
            EntryModeWord = ENTRYMODE_QUIT;
        }
        return;
    }
    if (!firstflip) firstflip = flipcount() ? flipcount() : 1;
    if (flipcount() < firstflip + LIVEFLIPS) return;
    inside = loadedlive = true;
    // Torn turf in front of the near goal, as a few plays there would leave it.
    for (int32_t k = 0; k < 16; k++) addfieldwear((k * 8) << 16, (480 + k * 4) << 16, 8);
    writeshot();
    say("REPLAYFILE LIVE %s %s", sceneline().c_str(), livestate().c_str());
    keepregions();
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    const int file = SAVE_findname(&cursor, SAVEKIND_REPLAY, "RIG SNOW PLAY.IRS0");
    const int read = file >= 0 ? SAVE_load(&cursor, file, false) : -1;
    SAVE_end(&cursor);
    realpump = displayservices.netpump;
    displayservices.netpump = watch;
    const bool shown = read == 0 && REPLAY_loadfile();
    displayservices.netpump = realpump;
    say("REPLAYFILE SHOWN %d", shown ? 1 : 0);
    say("REPLAYFILE BACK %s %s changed=%d", sceneline().c_str(), livestate().c_str(), changedregions());
    backflip = flipcount();
    inside = false;
}

// ---- saved, shown and loaded again in a match ----

std::vector<uint8_t> saveditem;  // the item as the match saved it
int loadedsame = -1;             // whether the loaded replay's screen held the saved item's state

std::vector<uint8_t> slotitem() {
    std::vector<uint8_t> item(REPLAYITEM_SIZE);
    if (!SAVE_readblock(item.data(), SAVE_replayslot, "IRSV")) item.clear();
    return item;
}

// On the loaded replay's screen the match holds the loaded saved game and buffer: made into an
// item again they are the saved bytes.
void checkloaded() {
    std::vector<uint8_t> item(REPLAYITEM_SIZE);
    loadedsame = REPLAY_builditem(item.data()) && item == saveditem ? 1 : 0;
}

bool roundtripdone;

// After the pointer's update: once the match has recorded a play and the ball is dead, the play is
// saved, shown from the live buffer, loaded from the save and shown again, and saved once more.
void watchroundtrip() {
    if (realpointer) realpointer();
    if (inside || roundtripdone || currentmode != GAME_framecallback) return;
    if (!REPLAY_isavailable() || (PlayFlags & PLAYFLAG_BALLLIVE)) return;
    inside = roundtripdone = true;
    const int32_t wrote = REPLAY_savefile();
    saveditem = slotitem();
    const size_t n = saveditem.size();
    const uint32_t kind = replay_get32(REPLAY_buffer(), REPLAYOFF_KIND);
    say("REPLAYFILE ROUNDTRIP SAVED %d size=%zu last=%04x kindhigh=%04x", int(wrote), n,
        n == REPLAYITEM_SIZE ? unsigned(saveditem[n - 2] | saveditem[n - 1] << 8) : 0u, unsigned(kind >> 16));
    say("REPLAYFILE ROUNDTRIP BEFORE %s", livestate().c_str());
    keepregions();
    realpump = displayservices.netpump;
    displayservices.netpump = watch;
    // The replay camera draws on its own stream: both showings start it from the same state.
    const uint32_t camerastream = RandStreams[4];
    screenframes = 0;
    REPLAY_begin();
    RandStreams[4] = camerastream;
    screenframes = 0;
    onfirstframe = checkloaded;
    const bool shown = REPLAY_loadfile();
    onfirstframe = nullptr;
    RandStreams[4] = camerastream;
    displayservices.netpump = realpump;
    const int32_t again = REPLAY_savefile();
    const std::vector<uint8_t> second = slotitem();
    say("REPLAYFILE ROUNDTRIP SHOWN %d loaded=%d again=%d identical=%d", shown ? 1 : 0, loadedsame, int(again),
        !second.empty() && second == saveditem ? 1 : 0);
    say("REPLAYFILE ROUNDTRIP AFTER %s changed=%d", livestate().c_str(), changedregions());
    EntryModeWord = ENTRYMODE_QUIT;
    inside = false;
}

// An exhibition of the computer against itself at the home team's stadium in fair weather by day.
void live() {
    exhibitionquickstart();
    if (EntryModeWord != ENTRYMODE_EXHIBITION) {
        std::fprintf(stderr, "screenrig: no league teams for the match\n");
        return;
    }
    // No controller plays: the computer has both teams, and (unlike a demo) the pad's press that
    // leaves the replay screen does not end the match.
    arcademode = 1;
    ctrlactive[0] = CTRLLIST_END;
    ctrlside[0] = ctrlside[1] = 0;
    TEAM_setflag(0);
    TEAM_setflag(1);
    realpointer = pointerservices.update;
    pointerservices.update = choice == 4 ? watchroundtrip : watchlive;
    beginmatch(WEATHER_FAIR, 0);
}

}  // namespace

void REPLAYFILE_configure(const std::string& dir, int which) {
    framesdir = dir;
    if (which > 0) choice = which;
}

void REPLAYFILE_mode() {
    currentmode = nullptr;
    ROST_loadfiles();
    if (RAND_streamcount() > 1) RandStreams[1] = 1;
    for (int side = 0; side < 2; side++) {
        if (TeamRecord* team = TEAM_data(side)) {
            team->chosenbook = -1;
            team->flags = 0;
        }
    }
    if (choice == 1) make();
    else if (choice == 2) play();
    else live();
}
