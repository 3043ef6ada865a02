/*
 * Builds the playing field of a match, from sky, precipitation, surface and stadium to end zones,
 * logo and grain texture, and can rebuild it without losing its place in the draw order. Choice
 * functions map stadium and weather to archive entries, colours and traction; the init functions
 * turn these into objects in the match's object list and keep pointers to them. The surface must
 * be made before the end zones and logo, which take their alpha from it. The list holds the
 * objects, so the pointers kept here must be cleared when those objects go. In a network session
 * both machines work from one exchanged placement table.
 */
#include "scene/fieldscene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/archive.h"
#include "engine/environment.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/customteams.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "league/teamart.h"
#include "match/gamestart.h"
#include "match/introdata.h"
#include "match/state.h"
#include "modes/situation.h"
#include "net/netstart.h"
#include "net/session.h"
#include "platform/clock.h"
#include "presentation/cameras.h"
#include "presentation/gameanim.h"
#include "render/accelbackend.h"
#include "render/background.h"
#include "render/model.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/sprite.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/animsets.h"
#include "scene/grids.h"
#include "scene/groundmarks.h"
#include "scene/modelentries.h"
#include "scene/playermodels.h"
#include "scene/turfwear.h"

// The sprite work buffer: room for the largest frame of the library.
static constexpr uint32_t SPRITE_BUFFERPIXELS = 0x4000;

namespace {

constexpr int STADIUMBASES = STADIUM_BASECOUNT;
// Compared with the stadium number modulo STADIUMBASES. The eleven values 41 to 51 select colour
// rows 15 to 25, the last rows of the table below.
constexpr int FANTASYFIRST = 41, FANTASYLAST = 51;
// Rain leaves three quarters of the dry value and snow five eighths.
constexpr int32_t TRACTION_DRY = 0x10000, TRACTION_RAIN = 0xC000, TRACTION_SNOW = 0xA000;

// Surface colours (red, green, blue) by colour row.
constexpr uint8_t SurfaceColours[26][3] = {
    {166, 182, 157}, {211, 229, 202}, {156, 169, 144}, {107, 121, 98},  {112, 124, 97},  {107, 109, 87},
    {164, 181, 172}, {184, 196, 202}, {203, 206, 194}, {184, 205, 173}, {241, 255, 246}, {233, 246, 246},
    {209, 229, 215}, {225, 235, 229}, {248, 248, 248}, {211, 182, 142}, {46, 142, 191},  {227, 209, 177},
    {0, 126, 37},    {131, 131, 129}, {165, 165, 160}, {231, 221, 190}, {179, 185, 179}, {102, 119, 83},
    {125, 98, 62},   {200, 214, 218}};

// End zones and logos: three entries per art index (image, map, palette).
constexpr int16_t ENDZONE_FIRST = 1574, LOGO_FIRST = 2267;
// Each value is the first entry of an image, map and palette triple, which is why they lie three
// apart.
constexpr int16_t BOWL_ALLSTAR = 2930, BOWL_CHAMPIONSHIP = 2933, BOWL_OTHER = 2936;
// The one art index shared by custom teams: their end zone triple starts at 1574 + 3 * 153 = 2033
// and their logo triple at 2726.
constexpr uint16_t CUSTOM_ART = 153;
constexpr int16_t ENDZONE_CELLWIDTH = 1920, ENDZONE_CELLHEIGHT = 768, LOGO_CELL = 768;
// COPY_SHIFT is minus twice ENDZONE_SHIFT: a copy that starts from an origin moved by +4235 ends
// at -4235, the mirrored place. Change both together.
constexpr int16_t ENDZONE_SHIFT = 4235, COPY_SHIFT = -8470;
constexpr int16_t SURFACE_CELLWIDTH = 768, SURFACE_CELLHEIGHT = 384;
constexpr uint16_t FANTASYTEAM_FIRST = 179, FANTASYTEAM_LAST = 189;
constexpr int WEEK_CHAMPIONSHIP = 20, WEEK_ALLSTAR = 21;

// Far end zone art by home team: entry is the first of a triple, and only the first count values
// of teams are valid. The rest are zero filler, which would match team id 0 if the count were
// ignored.
struct FarArt {
    int16_t entry;
    uint8_t teams[8];
    uint8_t count;
};
// Entry 1658 is also the near end zone triple of art index 28 (1574 + 3 * 28), so the teams of
// that row see it at the far end.
constexpr FarArt FarArtTable[] = {
    {2240, {1, 51, 80, 109, 191}, 5},       {2243, {6, 196}, 2},        {2246, {9, 137, 199}, 3},
    {2249, {13, 122, 149, 203}, 4},         {2252, {16, 141, 206}, 3},  {2255, {19, 34, 35, 129, 142, 147, 209}, 7},
    {2258, {20, 143, 210}, 3},              {2261, {22, 212}, 2},       {1658, {28, 50, 56, 62, 71, 74, 139, 218}, 8},
    {2237, {78, 111, 128}, 3},
};

// Sky by condition: the background entry and the view's clear colour.
struct SkyRow {
    // Narrowed to eight bits when the sky object is created, so it has to stay below 256.
    uint32_t entry;
    uint8_t colour[3];
};
constexpr SkyRow SkyClear{53, {140, 173, 222}}, SkyRain{54, {49, 49, 57}}, SkyOvercast{55, {148, 164, 215}},
    SkySnow{56, {181, 198, 198}}, SkyNightStorm{58, {13, 14, 33}}, SkyNight{57, {0, 0, 0}};

// The pictures of the field texture object.
constexpr uint32_t PIX01_TABLESIZE = 6408, FIELDTEXTURE_ENTRY = 303, FIELDTEXTURE_SIDE = 256;
// The grain is the surface's second stage: its page goes on the second texture unit.
constexpr uint32_t TEX_SECONDUNIT = 0x80;
constexpr uint32_t PORTRAIT_TABLESIZE = 29088;
// The detail settings.
constexpr int USET_MODELDETAIL = 125, USET_STADIUMDETAIL = 126, USET_WEATHERDETAIL = 127;
constexpr int OBJTYPE_GROUP = 3;
constexpr uint32_t PRECIP_MODEBYTE = 4;
// Both the speed above which the wind is redrawn and the upper bound of the new value.
constexpr int32_t WINDLIMIT = 20;
constexpr int STADIUM_WINDY = 8;
// The placement exchange.
constexpr uint32_t PLACEMENT_TIMEOUT = 15000;
constexpr uint32_t LAYER_STADIUM = 24, LAYER_SURFACE = 28, LAYER_COMPANION = 26;
constexpr float MODEL_BIAS = -1.0f;
constexpr int32_t SURFACE_SCALE[3] = {0x100EFF, 0x1010FF, 0x100000};

// Shared by all grid creation here. Fields keep their values from one grid to the next, and the
// copied end zone relies on that, so reset it before starting an unrelated set of grids.
GridDesc griddesc;
// These pointers do not own their objects. Any of them may be null when an archive or entry was
// unavailable.
ObjRecord* stadiumobject;
ObjRecord* surfaceobject;
ObjRecord* companionobject;
ObjRecord* fadeobject;
ObjRecord* wearobject;
ObjRecord* endzones[2];
ObjRecord* logoobject;
ObjRecord* scenenode;
TexRect* fieldtexture;
// A local copy of what the field objects should be; a change takes effect only when it is passed
// to setfieldobjects again.
FieldObjects fieldset;
// Written by makesurface and read later for the alpha of the end zones and logo and for the
// surface class.
SurfaceChoice surface;
// Meaningful only while placementshared is true.
uint8_t placement[PLACEMENT_BYTES];
bool placementshared;
uint16_t portraitarchive = ARC_NONE;

ObjList* scenelist() { return GAME_objectlist(); }

bool covered(int stadium) { return (STAD_record(stadium).flags & STADFLAG_COVERED) != 0; }
// The modulo folds higher stadium numbers onto their base stadium, so variants of a fantasy
// stadium count as fantasy too.
bool fantasystadium(int stadium) {
    const int base = stadium % STADIUMBASES;
    return base >= FANTASYFIRST && base <= FANTASYLAST;
}

// Returns an object whose model has a base, or null. The archive is tested first because the entry
// queries need a valid one, and an object created without a model base is destroyed at once so
// that callers need only a null check.
ObjRecord* makemodel(uint16_t archive, uint32_t entry, uint32_t options) {
    if (archive == ARC_NONE || entry >= ARC_entrycount(archive) || ARC_entrysize(archive, entry) == 0) return nullptr;
    ModelCreateArgs args{options, nullptr, entry, archive};
    ObjRecord* object = OBJ_create(scenelist(), MODEL_OBJTYPE, &args);
    if (object && !static_cast<ModelInstance*>(object->data)->model.base) {
        OBJ_destroy(scenelist(), object);
        return nullptr;
    }
    return object;
}

// Accepts null, so callers can pass the result of makemodel unchecked. The bias setter takes the
// bit pattern of a float, not a converted integer.
void placemodel(ObjRecord* object, const int32_t scale[3], uint32_t layer) {
    if (!object) return;
    setmodelscale(object, scale);
    setmodellayer(object, layer);
    setmodelbias(object, std::bit_cast<uint32_t>(MODEL_BIAS));
}

// The surface's bias follows the main camera's pitch, so the grain stays sharp when looking down.
void surfacebiasupdate(ObjRecord* object) {
    // Angles count 4096 to a turn. A pitch of 512 (45 degrees) gives s = 0.707 and a bias of about
    // -1.71; at 1024 (straight up or down) s = 1 and the bias is -2 - 10 * 0.2 = -4. The steeper
    // part starts from zero at s = 0.8, so the bias does not jump there.
    const double s = std::fabs(std::sin(double(maincamera.viewangle[0]) * (2.0 * 3.14159265358979 / 4096.0)));
    double bias = -1.0 - s;
    if (s > 0.8) bias -= 10.0 * (s - 0.8);
    setmodelbias(object, std::bit_cast<uint32_t>(float(bias)));
}

// An end zone or logo grid of an art triple at its first entry, moved along y and laid out.
ObjRecord* makeartgrid(uint16_t archive, int16_t first, uint16_t flags, ObjRecord* linked, int16_t shift,
                       int16_t cellwidth, int16_t cellheight) {
    // Fills the shared descriptor and leaves it filled, so a caller can derive a further grid from
    // it.
    griddesc.archive = archive;
    griddesc.cellwidth = cellwidth;
    griddesc.cellheight = cellheight;
    griddesc.mapentry = int16_t(first + 1);
    griddesc.imageentry = first;
    griddesc.paletteentry = int16_t(first + 2);
    griddesc.flags = flags;
    griddesc.linked = linked;
    ObjRecord* object = OBJ_create(scenelist(), GRID_OBJTYPE, &griddesc);
    if (GridMesh* g = gridmesh(object)) {
        // The shift is added to the origin the new grid already has, and it comes before the
        // layout so that the grid is laid out at its final place.
        g->yorigin = int16_t(g->yorigin + shift);
        setgridlayout(object, 0);
        setgridalpha(object, surface.alpha);
    }
    return object;
}

uint16_t artindex(uint16_t teamid) { return iscustomteam(teamid) ? CUSTOM_ART : teamid; }
uint16_t sideteam(int side) { return TEAM_data(side)->header.teamid; }

// Returns -1 for a team without a row, which makes initendzones mirror the near end zone instead.
// Team 6, for example, gives 2243.
int16_t farart(uint16_t teamid) {
    for (const FarArt& row : FarArtTable)
        for (int i = 0; i < row.count; i++)
            if (row.teams[i] == teamid) return row.entry;
    return -1;
}

// The art of the near end zone and the logo without a bowl: the home team's, or the away team's at a
// fantasy stadium when only the away team is one of the fantasy teams.
uint16_t nearteam() {
    // With two fantasy teams, or at an ordinary stadium, the home team keeps the near end.
    auto isfantasyteam = [](uint16_t id) { return id >= FANTASYTEAM_FIRST && id <= FANTASYTEAM_LAST; };
    const uint16_t home = sideteam(0), away = sideteam(1);
    if (fantasystadium(STAD_id) && isfantasyteam(away) && !isfantasyteam(home)) return away;
    return home;
}

// Passing the cleared set on at once keeps the field objects from holding a pointer to the freed
// texture.
void releasefieldtexture() {
    if (fieldtexture) freetexture(fieldtexture);
    fieldtexture = nullptr;
    fieldset.second = fieldset.extra = nullptr;
    setfieldobjects(&fieldset);
}

void buildfieldtexture() {
    // Releasing first makes repeated calls harmless to memory and leaves no grain set if a later
    // step fails.
    releasefieldtexture();
    int opened = 0;
    const uint16_t archive = ARC_openshared("pix01.dat", PIX01_TABLESIZE, &opened);
    if (archive == ARC_NONE) return;
    const auto* pixels = static_cast<const uint8_t*>(ARC_getentry(archive, FIELDTEXTURE_ENTRY));
    // The entry must hold at least 256 * 256 = 65536 bytes, one index per pixel, because the
    // upload reads a full square.
    if (pixels && ARC_entrysize(archive, FIELDTEXTURE_ENTRY) >= FIELDTEXTURE_SIDE * FIELDTEXTURE_SIDE) {
        // A grey ramp in the 5-6-5 masks: the grain's indices become direct colours on upload, so the
        // texture needs no palette of its own beside the surface's.
        uint16_t colours[256];
        // Drops the low bits to fit 5, 6 and 5 bits: index 128 becomes 16, 32, 16 or 0x8410, and
        // 255 becomes 0xFFFF.
        for (uint32_t i = 0; i < 256; i++) colours[i] = uint16_t((i >> 3) << 11 | (i >> 2) << 5 | (i >> 3));
        const PaletteDesc desc{0xF800, 0x07E0, 0x001F, 0, 256, 16, colours};
        PixFormat source = pixformat8;
        source.flags = PIXF_INDEXED;
        source.paletteid = PIX_registerpalette(&desc);
        // A negative id means no palette could be registered; the texture is then not made and
        // there is nothing to release.
        if (source.paletteid >= 0) {
            fieldtexture = createtexture(FIELDTEXTURE_SIDE, FIELDTEXTURE_SIDE, TEX_EXACT | TEX_SECONDUNIT, &pixformat565);
            if (fieldtexture) uploadtexture(fieldtexture, pixels, FIELDTEXTURE_SIDE, &source);
            // The palette is needed only for the conversion during upload, so its slot is given
            // back even when the texture could not be created.
            PIX_releasepalette(source.paletteid);
        }
    }
    if (pixels) ARC_releaseentry(archive, FIELDTEXTURE_ENTRY);
    // Closes the archive only if this call opened it; otherwise another user still holds it.
    if (opened) ARC_close(archive);
    // The grain is the surface's second stage and the default texture of primitives without one.
    fieldset.second = fieldtexture;
    fieldset.extra = fieldtexture;
    setfieldobjects(&fieldset);
}

// The placement records from joints 0-5 of a model: two 16-byte vectors (x, y, z, 0) each.
void fillplacement(const ObjRecord* model, uint8_t table[PLACEMENT_BYTES]) {
    // Each joint takes 32 bytes, so joint 2 starts at byte 64. A missing model or joint falls back
    // to the fixed spot for that joint alone, and the table is always complete.
    std::memset(table, 0, PLACEMENT_BYTES);
    for (int i = 0; i < STADIUM_PLACEMENTS; i++) {
        int32_t a[4] = {}, b[4] = {};
        if (!model || !getmodeljoint(model, uint32_t(i), a, b)) fixedplacement(i, a, b);
        std::memcpy(table + 32 * i, a, 16);
        std::memcpy(table + 32 * i + 16, b, 16);
    }
}

// The session's services for the exchange.
int32_t netsend(const void* data, uint32_t size) { return NET_send(data, size); }
int32_t netreceive(void* data, uint32_t size) { return NET_receive(data, size); }
int32_t netservice() { return NET_service(); }
int32_t netescape() { return NET_escape(); }
uint32_t netclock() { return PLAT_millis(); }
// The order must match the members of PlacementIo: send, receive, service, escape, clock.
const PlacementIo sessionio = {netsend, netreceive, netservice, netescape, netclock};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Choices

SurfaceChoice FIELD_choosesurface(int stadium, uint16_t weather, bool turf, bool iscovered) {
    // Weather under a roof counts as dry. For example, stadium 7 with open grass in snow has v =
    // 1, entry MODEL_SNOWGRASS + 1, colour row 7, alpha 153 and the snow traction.
    SurfaceChoice c{};
    const bool fantasy = fantasystadium(stadium);
    const uint32_t v = fantasy ? 0 : uint32_t(stadium % 3);
    const bool rain = weather == WEATHER_RAINY && !iscovered, snow = weather == WEATHER_SNOWY && !iscovered;
    c.traction = rain ? TRACTION_RAIN : snow ? TRACTION_SNOW : TRACTION_DRY;
    uint32_t first = turf ? MODEL_TURF : MODEL_GRASS;
    // Turf has no wet model: rain keeps the dry turf entry, and only the traction changes.
    if (rain) first = turf ? MODEL_TURF : MODEL_WETGRASS;
    else if (snow) first = turf ? MODEL_SNOWTURF : MODEL_SNOWGRASS;
    c.entry = first + v;
    c.fade = true;
    // Switches on the base entry without the variant, as v would otherwise miss the cases. The
    // default case is snowy turf, the only base left.
    switch (first) {
    case MODEL_GRASS: c.companion = MODEL_GRASSLAYER, c.colourrow = int(v), c.wear = WEARTABLE_GRASS; break;
    case MODEL_SNOWGRASS: c.companion = MODEL_SNOWGRASSLAYER, c.colourrow = 6 + int(v), c.wear = WEARTABLE_SNOW; break;
    case MODEL_WETGRASS: c.companion = MODEL_WETGRASSLAYER, c.colourrow = 3 + int(v), c.wear = WEARTABLE_WET; break;
    case MODEL_TURF: c.companion = MODEL_TURFLAYER, c.colourrow = 9 + int(v), c.wear = WEARTABLE_TURF; break;
    default: c.companion = MODEL_SNOWTURFLAYER, c.colourrow = 12 + int(v), c.wear = WEARTABLE_SNOWTURF; break;
    }
    // Replaces entry, companion, colour row and wear, but traction, computed above, and alpha,
    // computed below, still follow weather and turf. Base stadium 43 gives n = 2: entry
    // MODEL_FANTASYFIRST + 4, the companion one above it, and colour row 17.
    if (fantasy) {
        const int n = stadium % STADIUMBASES - FANTASYFIRST;
        c.entry = MODEL_FANTASYFIRST + 2 * uint32_t(n);
        c.companion = c.entry + 1;
        c.colourrow = 15 + n;
        c.wear = WEARTABLE_SNOW;
    }
    // Surface alpha of the companion layer, the end zones and the logo.
    if (rain) c.alpha = turf ? 255 : 102;
    else if (snow) c.alpha = turf ? 191 : 153;
    else c.alpha = turf ? 255 : 178;
    std::memcpy(c.colour, SurfaceColours[c.colourrow], 3);
    return c;
}

// A closed sky gives black and no entry. At night rain and snow share one sky, while wind looks
// like a clear night.
SkyChoice FIELD_choosesky(uint16_t weather, bool night, bool opensky) {
    if (!opensky) return SkyChoice{false, 0, {0, 0, 0}};
    const bool wet = weather == WEATHER_RAINY || weather == WEATHER_SNOWY;
    const SkyRow& row = night ? (wet ? SkyNightStorm : SkyNight)
                              : weather == WEATHER_RAINY ? SkyRain
                              : weather == WEATHER_WINDY ? SkyOvercast
                              : weather == WEATHER_SNOWY ? SkySnow
                                                         : SkyClear;
    return SkyChoice{true, row.entry, {row.colour[0], row.colour[1], row.colour[2]}};
}

int getsurfaceclass() { return FIELD_surfaceclass(surface.entry); }

// Grass and wet grass share class 1; snowy grass is 2, turf 3 and snowy turf 4. Each range spans
// the three variants that FIELD_choosesurface can add, and an entry outside them gives 0.
int FIELD_surfaceclass(uint32_t entry) {
    if ((entry >= MODEL_GRASS && entry < MODEL_GRASS + 3) || (entry >= MODEL_WETGRASS && entry < MODEL_WETGRASS + 3)) return 1;
    if (entry >= MODEL_SNOWGRASS && entry < MODEL_SNOWGRASS + 3) return 2;
    if (entry >= MODEL_TURF && entry < MODEL_TURF + 3) return 3;
    if (entry >= MODEL_SNOWTURF && entry < MODEL_SNOWTURF + 3) return 4;
    return 0;
}

const SurfaceChoice& FIELD_surface() { return surface; }

// ---------------------------------------------------------------------------------------------
// Sky and weather

static SkyChoice currentsky() {
    return FIELD_choosesky(ENV_weather, ENV_night != 0, (STAD_record(STAD_current()).flags & STADFLAG_SCENE) != 0);
}

// The sky object and the main view's clear colour (the frame is cleared with it).
static void makesky(const SkyChoice& sky) {
    // Without an open sky no background object is made, but the clear colour is still set, so a
    // colour from an earlier sky cannot remain.
    ViewRec* view = mainview();
    if (!sky.open) {
        setviewcolor(view, 0, 0, 0);
        return;
    }
    BgCreateArgs args{GAME_holdingarchive(), uint8_t(sky.entry), BG_SKY, 0};
    OBJ_create(scenelist(), OBJTYPE_BACKGROUND, &args);
    setviewcolor(view, sky.colour[0], sky.colour[1], sky.colour[2]);
}

void initskycolour() {
    const SkyChoice sky = currentsky();
    // Only base stadium 8 with an open sky limits the wind: a speed of 30 is replaced by a random
    // one from 5 up to the limit, while 20 stays as it is. This changes the game's conditions, so
    // it belongs to setup and not to a rebuild.
    if (sky.open && STAD_id % STADIUMBASES == STADIUM_WINDY && envconditions.windspeed > WINDLIMIT)
        envconditions.windspeed = uint16_t(RAND_range(5, WINDLIMIT, RAND_HERE));
    makesky(sky);
}

// Both the rain and the snow object are made in either kind of wet weather; dry weather or a
// covered stadium gets neither, and no ground marks.
void initprecipitation() {
    const bool wet = ENV_weather == WEATHER_RAINY || ENV_weather == WEATHER_SNOWY;
    if (!wet || covered(STAD_id)) return;
    BgCreateArgs rain{GAME_holdingarchive(), uint8_t(HOLDING_RAIN), BG_RAIN, 0};
    OBJ_create(scenelist(), OBJTYPE_BACKGROUND, &rain);
    BgCreateArgs snow{GAME_holdingarchive(), uint8_t(HOLDING_SNOW), BG_SNOW, uint8_t(PRECIP_MODEBYTE)};
    OBJ_create(scenelist(), OBJTYPE_BACKGROUND, &snow);
    setbgflag(USET_byte(USET_WEATHERDETAIL));
    // The ground-mark object (footprints) takes the same setting.
    OBJ_create(scenelist(), OBJTYPE_GROUNDMARKS, nullptr);
    setgroundmarks(USET_byte(USET_WEATHERDETAIL));
}

// Acts on the surface model, making it fully opaque; no sky object is touched.
void resetskyalpha() {
    if (surfaceobject) setmodelalpha(surfaceobject, 255);
}

// ---------------------------------------------------------------------------------------------
// End zones and logo

void initendzones() {
    ENV_setambient(16, 16, 16);
    ENV_setlightlevel(128);
    ENV_setlightscale(0x8000);
    ENV_setlightangle(3277);
    // Modes other than situation and season leave both flags false and get the ordinary team art.
    bool championship = false, allstar = false;
    if (EntryModeWord == ENTRYMODE_SITUATION) {
        const SituationPreset* preset = SITU_preset(SITU_get().preset);
        championship = preset && preset->bowlfield != 0;
    } else if (EntryModeWord == ENTRYMODE_SEASON) {
        championship = SEAS_week() == WEEK_CHAMPIONSHIP;
        allstar = SEAS_week() == WEEK_ALLSTAR;
    }
    int opened = 0;
    const uint16_t archive = ARC_openshared("igt.dat", IGT_TABLESIZE, &opened);
    griddesc = GridDesc{};
    const uint16_t near = nearteam();
    if (archive != ARC_NONE) {
        if (!championship && !allstar) {
            // Home team 6 at an ordinary stadium gets entries 1592 to 1594 here and 2243 to 2245
            // at the far end. The far art follows the home team even where nearteam picked the
            // away team.
            endzones[0] = makeartgrid(archive, int16_t(ENDZONE_FIRST + 3 * artindex(near)), 0, nullptr, ENDZONE_SHIFT,
                                      ENDZONE_CELLWIDTH, ENDZONE_CELLHEIGHT);
            const int16_t far = farart(sideteam(0));
            if (far >= 0) {
                endzones[1] = makeartgrid(archive, far, GRID_HALFTURN, nullptr, int16_t(-ENDZONE_SHIFT), ENDZONE_CELLWIDTH,
                                          ENDZONE_CELLHEIGHT);
            } else if (endzones[0]) {
                // A half-turned copy of the near end zone, moved from the copied origin.
                griddesc.flags = GRID_HALFTURN | GRID_COPY;
                // The descriptor still holds the archive, entries and cell size of the near end
                // zone, so only the flags and the link change. The link needs a live source, hence
                // the test of endzones[0].
                griddesc.linked = endzones[0];
                endzones[1] = OBJ_create(scenelist(), GRID_OBJTYPE, &griddesc);
                if (GridMesh* g = gridmesh(endzones[1])) {
                    g->yorigin = int16_t(g->yorigin + COPY_SHIFT);
                    setgridlayout(endzones[1], 0);
                    setgridalpha(endzones[1], surface.alpha);
                }
            }
        } else {
            // In a bowl each side gets its own end zone: home near, away far and turned.
            endzones[0] = makeartgrid(archive, int16_t(ENDZONE_FIRST + 3 * artindex(sideteam(0))), 0, nullptr,
                                      ENDZONE_SHIFT, ENDZONE_CELLWIDTH, ENDZONE_CELLHEIGHT);
            endzones[1] = makeartgrid(archive, int16_t(ENDZONE_FIRST + 3 * artindex(sideteam(1))), GRID_HALFTURN, nullptr,
                                      int16_t(-ENDZONE_SHIFT), ENDZONE_CELLWIDTH, ENDZONE_CELLHEIGHT);
        }
        int16_t logo = int16_t(LOGO_FIRST + 3 * artindex(near));
        const int phase = SEAS_franchphase();   // 255: no franchise running
        // Later assignments win: the team logo gives way to the general bowl logo in a situation
        // or in franchise phases 1 to 254, and that gives way to the championship or all-star
        // logo.
        if (EntryModeWord == ENTRYMODE_SITUATION || (phase > 0 && phase < 255)) logo = BOWL_OTHER;
        if (championship) logo = BOWL_CHAMPIONSHIP;
        else if (allstar) logo = BOWL_ALLSTAR;
        logoobject = makeartgrid(archive, logo, GRID_HALFTURN, nullptr, 0, LOGO_CELL, LOGO_CELL);
        if (opened) ARC_close(archive);
    }
    // Outside the archive test, so the grain is built even when the art archive could not be
    // opened.
    buildfieldtexture();
}

// Frees the texture and sprites but destroys no scene object; their pointers are only forgotten.
void freefieldobject() {
    releasefieldtexture();
    ANIM_freesprites();
    FIELD_forget();
}

// ---------------------------------------------------------------------------------------------
// Surface, stadium and placement

// The surface's objects, the stadium and its painted parts for the stadium and weather of the game.
static void makesurface(uint16_t archive) {
    const int stadium = STAD_id;
    const StadiumRecord& record = STAD_record(STAD_current());
    surface = FIELD_choosesurface(stadium, ENV_weather, (record.flags & STADFLAG_TURF) != 0,
                                  (record.flags & STADFLAG_COVERED) != 0);
    // Writes into the match state, which is why FIELD_rebuild saves the friction before calling
    // this and restores it afterwards.
    gamestate.groundfriction = surface.traction;
    int32_t count = 0;
    const WearArea* table = weartable(surface.wear, &count);
    setweartable(table, count);
    griddesc = GridDesc{};
    griddesc.cellwidth = SURFACE_CELLWIDTH;
    griddesc.cellheight = SURFACE_CELLHEIGHT;
    fadeobject = nullptr;
    if (surface.fade) {
        griddesc.flags = GRID_FADE;
        griddesc.red = surface.colour[0];
        griddesc.green = surface.colour[1];
        griddesc.blue = surface.colour[2];
        fadeobject = OBJ_create(scenelist(), GRID_OBJTYPE, &griddesc);
        // Kept inactive until the surface models exist; the flag is set again further down.
        if (fadeobject) fadeobject->flags &= ~OBJF_ACTIVE;
    }
    // Drops GRID_FADE so that the wear grid is not made as a second fade grid. The cell size set
    // above carries over.
    griddesc.flags = 0;
    griddesc.mapentry = GRID_WEARENTRY;
    wearobject = OBJ_create(scenelist(), GRID_OBJTYPE, &griddesc);

    uint32_t stadiumentry = STAD_texture(STAD_current());
    // The light variant shifts the base entry itself, so the paint entries below, counted from it,
    // shift as well.
    if (USET_byte(USET_STADIUMDETAIL) == 1) stadiumentry += MODEL_STADIUMLIGHT;
    stadiumobject = makemodel(archive, stadiumentry, MODEL_LIGHTUNTEXTURED | MODEL_LIGHTONCE);
    const int32_t stadiumscale[3] = {STADIUM_SCALE, STADIUM_SCALE, STADIUM_SCALE};
    placemodel(stadiumobject, stadiumscale, LAYER_STADIUM);

    surfaceobject = makemodel(archive, surface.entry, MODEL_SECONDSTAGE);
    placemodel(surfaceobject, SURFACE_SCALE, LAYER_SURFACE);
    if (surfaceobject) {
        // From the first update on, this replaces the fixed bias that placemodel has just set.
        surfaceobject->update = surfacebiasupdate;
        clearmodelflags(surfaceobject, MODEL_CULL);
    }
    companionobject = makemodel(archive, surface.companion, 0);
    placemodel(companionobject, SURFACE_SCALE, LAYER_COMPANION);
    if (companionobject) {
        setmodelalpha(companionobject, surface.alpha);
        clearmodelflags(companionobject, MODEL_CULL);
    }
    if (fadeobject) fadeobject->flags |= OBJF_ACTIVE;
    // Null pointers are passed on as they are, so a failed model also removes its predecessor from
    // the set.
    fieldset.stadium = stadiumobject;
    fieldset.surface = surfaceobject;
    setfieldobjects(&fieldset);

    if (stadiumobject && STAD_surface()) {
        // PLACEHOLDER: set by the stadium select screen (FE-2): home and away use sub-image 0.
        const uint8_t paint[2] = {0, 0};
        for (uint32_t part = 0; part < 2; part++)
            patchmodeltexture(stadiumobject, part, paint[part], archive, stadiumentry + MODEL_STADIUMPAINT + part);
    }
}

// Returns 0 outside a session, the number of bytes received after a successful exchange, or the
// negative error after disconnecting.
int32_t initfieldsurface(uint16_t archive) {
    makesurface(archive);
    placementshared = false;
    if (!NET_isstate(1)) return 0;
    // A temporary model used only for its joints, scaled like the stadium before they are read and
    // destroyed before the exchange.
    ObjRecord* model = makemodel(archive, MODEL_PLACEMENT, 0);
    if (model) {
        const int32_t scale[3] = {STADIUM_SCALE, STADIUM_SCALE, STADIUM_SCALE};
        setmodelscale(model, scale);
    }
    uint8_t table2[PLACEMENT_BYTES];
    fillplacement(model, table2);
    if (model) OBJ_destroy(scenelist(), model);
    // Linked, both machines are in 'play': the relay hub marks the host.
    const int32_t result = FIELD_exchangeplacement(table2, NET_isstate(3) != 0, sessionio);
    if (result < 0) {
        NET_disconnect();
        return result;
    }
    // The flag is set only after the whole table is in place, so getsyncedplacement cannot pick up
    // a failed exchange.
    std::memcpy(placement, table2, PLACEMENT_BYTES);
    placementshared = true;
    return result;
}

// The host sends first, then waits exactly like the other side: each finishes only when a full
// table has reached it. On failure the caller's table is left unchanged.
int32_t FIELD_exchangeplacement(uint8_t table[PLACEMENT_BYTES], bool host, const PlacementIo& io) {
    if (host && io.send(table, PLACEMENT_BYTES) < 0) return PLACEMENT_FAILED;
    uint8_t received[PLACEMENT_BYTES];
    const uint32_t start = io.clock();
    for (;;) {
        io.service();
        // Zero means nothing has arrived yet and keeps the loop polling; service runs before each
        // try so the session keeps moving.
        const int32_t n = io.receive(received, PLACEMENT_BYTES);
        // Only the whole table counts: a short or failed receive ends the exchange.
        if (n == int32_t(PLACEMENT_BYTES)) {
            std::memcpy(table, received, PLACEMENT_BYTES);
            return n;
        }
        if (n != 0) return PLACEMENT_FAILED;
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is
        // 0x200, or 512 ticks.
        if (io.escape() || io.clock() - start > PLACEMENT_TIMEOUT) return PLACEMENT_FAILED;
    }
}

void fixedplacement(int32_t index, int32_t a[4], int32_t b[4]) {
    // The unsigned modulo keeps any index, even a negative one, inside the table.
    const StadiumJointSpot& spot = STADIUM_JOINTS[uint32_t(index) % STADIUM_PLACEMENTS];
    for (int i = 0; i < 3; i++) {
        // Scales to 20 fraction bits, so 1.5 becomes 1572864. Coordinates must stay below 2048 in
        // size to fit 32 bits.
        a[i] = int32_t(std::lround(double(spot.first[i]) * (1 << 20)));
        b[i] = int32_t(std::lround(double(spot.second[i]) * (1 << 20)));
    }
    a[3] = b[3] = 0;
}

// Tries three sources in order: the exchanged table during a session, the joints of the loaded
// stadium, then the fixed spots.
void getsyncedplacement(int32_t a[4], int32_t b[4], int32_t index) {
    const uint32_t i = uint32_t(index) % STADIUM_PLACEMENTS;
    if (placementshared && NET_isstate(1)) {
        std::memcpy(a, placement + 32 * i, 16);
        std::memcpy(b, placement + 32 * i + 16, 16);
        return;
    }
    a[3] = b[3] = 0;
    if (!stadiumobject || !getmodeljoint(stadiumobject, i, a, b)) fixedplacement(int32_t(i), a, b);
}

// ---------------------------------------------------------------------------------------------
// Match scene and portraits

void initmatchscene() {
    ANIM_loadsprites();
    opensprites();
    loadanimsets();
    resetsprites();
    allocspritebuffer(SPRITE_BUFFERPIXELS);
    STAD_setweather(STAD_record(STAD_current()).roof);
    // The scene node: a group whose list turns the sprites' light angles to the camera before its
    // objects draw.
    scenenode = OBJ_create(scenelist(), OBJTYPE_GROUP, nullptr);
    if (scenenode) OBJ_setlisthooks(static_cast<ObjList*>(scenenode->data), updatespriteangles, nullptr);
    setmodeldetaillevel(USET_byte(USET_MODELDETAIL));
}

ObjRecord* FIELD_scenenode() { return scenenode; }

void openportraitfile() {
    // Repeated calls keep the archive already open; if the handle is still ARC_NONE, the next call
    // tries again.
    if (portraitarchive == ARC_NONE) portraitarchive = ARC_open("portrait.dat", PORTRAIT_TABLESIZE);
}

void closeportraitfile() {
    if (portraitarchive != ARC_NONE) ARC_close(portraitarchive);
    portraitarchive = ARC_NONE;
}

// Clears pointers without destroying anything, for use when the objects go with their list. The
// grain texture stays in the set; releasefieldtexture handles that.
void FIELD_forget() {
    stadiumobject = surfaceobject = companionobject = fadeobject = wearobject = nullptr;
    endzones[0] = endzones[1] = logoobject = scenenode = nullptr;
    placementshared = false;
    fieldset.stadium = fieldset.surface = nullptr;
    setfieldobjects(&fieldset);
}

// A snapshot by value: its pointers may be null and go stale after the next rebuild.
const FieldSceneObjects FIELD_objects() {
    return FieldSceneObjects{stadiumobject, surfaceobject, companionobject, fadeobject,
                             wearobject,    endzones[0],   endzones[1],     logoobject};
}

// ---------------------------------------------------------------------------------------------
// Rebuild

static bool weatherobject(const ObjRecord* object) {
    return object->type == OBJTYPE_BACKGROUND || object->type == OBJTYPE_GROUNDMARKS;
}

// Destroys and remakes the field's objects while the others in the list survive, then restores the
// draw order. Without a list it does nothing.
void FIELD_rebuild() {
    ObjList* list = scenelist();
    if (!list) return;
    std::vector<ObjRecord*> before;
    // Taken before anything is destroyed, as it is the only record of the old order.
    for (ObjRecord* o = list->first; o; o = o->next) before.push_back(o);
    std::vector<ObjRecord*> dropped = {stadiumobject, surfaceobject, companionobject, fadeobject,
                                       wearobject,    endzones[0],   endzones[1],     logoobject};
    // No pointers are kept to the weather objects and the sky, so they are found by type.
    for (ObjRecord* o : before)
        if (weatherobject(o)) dropped.push_back(o);
    std::erase(dropped, nullptr);
    // Compares addresses only; after the loop below, the dropped entries must not be dereferenced.
    auto isdropped = [&](const ObjRecord* o) { return std::find(dropped.begin(), dropped.end(), o) != dropped.end(); };
    for (ObjRecord* o : dropped) OBJ_destroy(list, o);
    stadiumobject = surfaceobject = companionobject = fadeobject = wearobject = nullptr;
    endzones[0] = endzones[1] = logoobject = nullptr;
    fieldset.stadium = fieldset.surface = nullptr;
    setfieldobjects(&fieldset);

    // The match's ground friction is the match's: the surface choice only shows it.
    const int32_t friction = gamestate.groundfriction;
    int opened = 0;
    const uint16_t archive = ARC_openshared("model01.dat", MODEL01_TABLESIZE, &opened);
    makesurface(archive);
    if (opened) ARC_close(archive);
    gamestate.groundfriction = friction;
    // Called directly rather than through initskycolour, so that a rebuild does not redraw the
    // wind speed.
    makesky(currentsky());
    initprecipitation();
    // Has to follow makesurface for the alpha; it also renews the grain texture and the light
    // settings.
    initendzones();
    STAD_setweather(STAD_record(STAD_current()).roof);

    // The new objects take the place in the list of the first object dropped, so the field draws in
    // the order it had among the figures and overlays.
    std::vector<ObjRecord*> made;
    // A new object may reuse the address of a destroyed one and so appear in before; the second
    // test still counts it as new.
    for (ObjRecord* o = list->first; o; o = o->next)
        if (std::find(before.begin(), before.end(), o) == before.end() || isdropped(o)) made.push_back(o);
    std::vector<ObjRecord*> order;
    bool placed = false;
    // With A, S, F, B before, S and F dropped and X, Y, Z made, the order becomes A, X, Y, Z, B.
    // Later dropped entries add nothing, since the new objects go in once as a block.
    for (ObjRecord* o : before) {
        if (!isdropped(o)) {
            order.push_back(o);
        } else if (!placed) {
            order.insert(order.end(), made.begin(), made.end());
            placed = true;
        }
    }
    // If nothing was dropped there is no place to take, and the new objects go to the end.
    if (!placed) order.insert(order.end(), made.begin(), made.end());
    for (ObjRecord* o : order) OBJ_unlink(list, o);
    // Linking from last to first relies on OBJ_link putting each object at the head of the list.
    // All objects are unlinked beforehand, so none is linked twice.
    for (auto o = order.rbegin(); o != order.rend(); ++o) OBJ_link(list, *o);
}
