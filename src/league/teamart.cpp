#include "league/teamart.h"

#include "engine/archive.h"
#include "engine/objects.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterfile.h"

#include <array>

ModeFunction TEAM_frontendmode;
TeamArtServices teamartservices;

namespace {

constexpr int SIDES = 2;
constexpr int ARTTEAMS = TEAM_ARTTEAMS;
constexpr int EXTRATEAM = ARTTEAMS - 1;
constexpr int CLASSICFIRST = LEAGUE_SLOTS;
constexpr uint16_t PICTURELAYER = 3;

constexpr std::array<uint8_t, ARTTEAMS> makeimagetable()
{
    std::array<uint8_t, ARTTEAMS> table{};
    for (int t = 0; t < ARTTEAMS; ++t)
        table[t] = TEAM_imageindex(t);
    return table;
}

// Logo entries of "igt.dat" (below its uniform art, which starts at 672).
constexpr std::array<uint8_t, ARTTEAMS> makelogotable()
{
    std::array<uint8_t, ARTTEAMS> table{};
    for (int t = 0; t < ARTTEAMS; ++t)
        table[t] = uint8_t(t < CLASSICFIRST ? 1 + t : t == EXTRATEAM ? 48 : 32 + (t - CLASSICFIRST) % 16);
    return table;
}

constexpr std::array<uint8_t, ARTTEAMS> ImageTable = makeimagetable();
constexpr std::array<uint8_t, ARTTEAMS> LogoTable = makelogotable();

// Entry side * 4 + place; the handle is the entry's index plus one.
ObjRecord* artobjects[SIDES * TEAMART_COUNT];

}  // namespace

// The team whose art a team shows: a standard team its own; a custom team its base uniform team's,
// or the extra-player team's when its options ask for that. An id outside the tables (a base
// uniform team that is no standard team) counts as a missing record.
static uint16_t TEAM_artteam(uint16_t teamid)
{
    uint16_t team = teamid;
    if (iscustomteam(teamid)) {
        const CustomTeam* record = getcustomteam(teamid);
        team = record && (record->options & CUSTOMOPT_EXTRAART) ? uint16_t(ROST_teamcount() - 1)
                                                                 : getuniformteam(teamid);
    }
    return team < ARTTEAMS ? team : TEAM_MISSINGUNIFORM;
}

// An unlinked picture object of the current font archive, marked changed.
static ObjRecord* TEAM_makepicture(uint32_t picture, uint32_t flags, ObjRecord* source)
{
    if (!teamartservices.makepicture)
        return nullptr;
    return teamartservices.makepicture(picture, PICTURELAYER, flags, source);
}

int TEAM_imageid(uint16_t teamid)
{
    bool frontend = TEAM_frontendmode && currentmode == TEAM_frontendmode;
    return ImageTable[TEAM_artteam(teamid)] + (frontend ? TEAM_IMAGEFRONTEND : TEAM_IMAGEMATCH);
}

ObjRecord* TEAM_logoart(uint16_t teamid)
{
    uint16_t team = TEAM_artteam(teamid);
    int opened = 0;
    uint16_t archive = ARC_openshared("igt.dat", IGT_TABLESIZE, &opened);
    if (archive == ARC_NONE)
        return nullptr;
    uint16_t font = teamartservices.currentfont ? teamartservices.currentfont() : ARC_NONE;
    if (teamartservices.setfont)
        teamartservices.setfont(archive);
    ObjRecord* object = TEAM_makepicture(LogoTable[team], 0, nullptr);
    if (opened)
        ARC_close(archive);
    if (teamartservices.setfont)
        teamartservices.setfont(font);
    return object;
}

void TEAM_makeart()
{
    for (int side = 0; side < SIDES; ++side) {
        TeamRecord* record = TEAM_data(side);
        uint16_t teamid = record->header.teamid;
        uint32_t u = iscustomteam(teamid) ? uint32_t(ROST_teamcount() - 1) : teamid;
        ObjRecord** objects = &artobjects[side * TEAMART_COUNT];
        objects[TEAMART_PICTURE] = TEAM_makepicture(TEAM_PICTUREFIRST + u, 0, nullptr);
        // The copy shares the first object's data: none without it.
        if (objects[TEAMART_PICTURE])
            objects[TEAMART_COPY] = TEAM_makepicture(TEAM_PICTUREFIRST + u, TEAMART_COPYFLAG, objects[TEAMART_PICTURE]);
        objects[TEAMART_LOGO] = TEAM_logoart(teamid);
        objects[TEAMART_IMAGE] = TEAM_makepicture(uint32_t(TEAM_imageid(teamid)), 0, nullptr);
        for (int place = 0; place < TEAMART_COUNT; ++place)
            record->art[place] = objects[place] ? uint32_t(side * TEAMART_COUNT + place + 1) : 0;
    }
}

void TEAM_releaseart()
{
    // Copies go before the objects they copy.
    for (int side = 0; side < SIDES; ++side) {
        for (int place = TEAMART_COUNT - 1; place >= 0; --place) {
            ObjRecord*& object = artobjects[side * TEAMART_COUNT + place];
            if (object)
                OBJ_destroyunlinked(object);
            object = nullptr;
        }
        TeamRecord* record = TEAM_data(side);
        for (uint32_t& handle : record->art)
            handle = 0;
    }
}

ObjRecord* TEAM_artobject(uint32_t handle)
{
    return handle >= 1 && handle <= std::size(artobjects) ? artobjects[handle - 1] : nullptr;
}
