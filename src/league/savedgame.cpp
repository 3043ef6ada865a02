/*
 * Captures the live match into a SavedGame record, turns that record into fixed-offset bytes for a
 * save slot, and later puts it back. Saving runs build, serialise, write. Loading runs read,
 * parse, check, and only then replaces the one loaded record that the resume and prompt functions
 * share. The load prompt reconciles the saved profiles with the live teams and copies the saved
 * teams into them, and SVGM_resume then restores the loaded record and starts the match. Match and
 * front end are reached through savedgameservices, whose null routines are tested before each
 * call.
 */
#include "league/savedgame.h"

#include "engine/controllers.h"
#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/depthchart.h"
#include "league/profiles.h"
#include "league/savefiles.h"
#include "league/stadiums.h"
#include "league/statrecords.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

SavedGameServices savedgameservices;

// These checks tie the hand-numbered offsets to the real sizes, so a changed struct stops the
// build instead of shifting stored fields. For example, names start at 24954 and take 2 * 11
// bytes, which gives 24976 for SVGO_AUTOSUB.
static_assert(SVGO_TEAMS + 2 * TEAM_RECORDSIZE == SVGO_NAMES);
static_assert(SVGO_NAMES + 2 * SAVEDGAME_NAMESIZE == SVGO_AUTOSUB);
static_assert(SVGO_ENV + sizeof(EnvConditions) == SVGO_PERIOD);
static_assert(SVGO_BALLSPOT + 16 == SVGO_PLAYFLAGS && SVGO_PLAYFLAGS + 4 == SVGO_CONTROLLERS);
static_assert(SVGO_CONTROLLERS + SAVEDGAME_CONTROLLERS == SVGO_SIDES);
static_assert(SVGO_SIDES + SAVEDGAME_SIDES == SAVEDGAME_SIZE);
// The replay buffer follows the saved game directly: 25104 + 155810 = 180914.
static_assert(REPLAYITEM_BUFFER + 155810 == REPLAYITEM_SIZE);

namespace {

SavedGame loaded;
// Nonzero only while SVGM_resume is inside the startmatch hook.
uint32_t resuming;
uint8_t differs[2];
bool opencontrollers;   // the load screen opens controller selection when it resumes

constexpr uint16_t ENTRYMODE_EXHIBITION = 2;
constexpr uint16_t ENTRYMODE_SEASONGAME = 1;
constexpr uint16_t ENTRYMODE_TOURNAMENTGAME = 5;
constexpr uint16_t ENTRYMODE_FANTASYGAME = 9;
constexpr uint16_t ENTRYMODE_REPLAYFILE = 11;
constexpr int KIND_REPLAY = 7;

const SavedGameServices& hooks() { return savedgameservices; }

void puts16(uint8_t* p, int16_t v) { LE_put16(p, uint16_t(v)); }
int16_t gets16(const uint8_t* p) { return int16_t(LE_get16(p)); }

// A team record's handles belong to this run of the program: never stored, never taken from bytes.
void clearhandles(TeamRecord& team)
{
    team.playblock = 0;
    team.playrecord = 0;
    std::memset(team.art, 0, sizeof team.art);
}
// Takes every stored field but keeps the live team's own handles. A built record has them zeroed,
// so a plain assignment would drop the play block, play record and art the live team holds.
void copyteam(TeamRecord& live, const TeamRecord& stored)
{
    uint32_t block = live.playblock, record = live.playrecord;
    uint32_t art[4];
    std::memcpy(art, live.art, sizeof art);
    live = stored;
    live.playblock = block;
    live.playrecord = record;
    std::memcpy(live.art, art, sizeof art);
}

// A name field read within its 11 bytes.
std::string_view fieldname(const char* field) { return {field, strnlen(field, SAVEDGAME_NAMESIZE)}; }

// The profile name of a live team, empty when it uses none.
std::string_view profilename(const TeamRecord& team)
{
    // Bit 0 of flags says that the team uses a profile; the index alone is not enough, and it must
    // also lead to a record.
    if (!(team.flags & 1) || !PROF_record(team.profile))
        return {};
    return fieldname(PROF_name(team.profile));
}

// Zero-fills the field first and copies at most 10 characters, so a terminator always remains; a
// 12-character name loses its last two.
void setname(char* field, std::string_view name)
{
    std::memset(field, 0, SAVEDGAME_NAMESIZE);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!name.empty())
        std::memcpy(field, name.data(), std::min<size_t>(name.size(), SAVEDGAME_NAMESIZE - 1));
}

// Without a hook the answer is 0, the YES button, so callers go ahead as if the user had agreed.
int yesno(const char* line1, const char* line2, const char* line3)
{
    return hooks().yesno ? hooks().yesno(line1, line2, line3) : 0;
}

bool seasonmarker(int which, uint16_t value)
{
    return SaveFileHooks.marker && SaveFileHooks.marker(which) == value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Serialisers

void SVGM_tobytes(const SavedGame& r, std::span<uint8_t, SAVEDGAME_SIZE> out)
{
    uint8_t* p = out.data();
    // Clearing everything first keeps the gaps between fields at 0, since no line below writes
    // them.
    std::memset(p, 0, SAVEDGAME_SIZE);
    p[SVGO_VALID] = r.valid;
    p[SVGO_ARCADE] = r.arcade;
    for (int t = 0; t < 2; t++)
        TEAM_recordtobytes(r.teams[t], out.subspan(SVGO_TEAMS + TEAM_RECORDSIZE * t).first<TEAM_RECORDSIZE>());
    std::memcpy(p + SVGO_NAMES, r.names, sizeof r.names);
    p[SVGO_AUTOSUB] = r.autosub[0];
    p[SVGO_AUTOSUB + 1] = r.autosub[1];
    puts16(p + SVGO_POSSESSION, r.possession);
    puts16(p + SVGO_OTHER, r.other);
    // Copied as raw memory, unlike the integers around it, so the stored bytes follow the struct's
    // layout; the assertion above fixes only its size.
    std::memcpy(p + SVGO_ENV, &r.env, sizeof r.env);
    puts16(p + SVGO_PERIOD, r.period);
    puts16(p + SVGO_SECONDS, r.secondsleft);
    puts16(p + SVGO_CLOCKTICKS, r.clockticks);
    puts16(p + SVGO_PERIODLENGTH, r.periodlength);
    puts16(p + SVGO_DOWN, r.down);
    LE_put32(p + SVGO_LINETOGAIN, uint32_t(r.linetogain));
    puts16(p + SVGO_DIRECTIONDRAW, r.directiondraw);
    puts16(p + SVGO_POSSESSIONDRAW, r.possessiondraw);
    LE_put16(p + SVGO_STADIUM, r.stadium);
    LE_put16(p + SVGO_WEATHER, r.weather);
    LE_put16(p + SVGO_NIGHT, r.night);
    for (int i = 0; i < 4; i++)
        LE_put32(p + SVGO_BALLSPOT + 4 * i, uint32_t(r.ballspot[i]));
    LE_put32(p + SVGO_PLAYFLAGS, r.playflags);
    std::memcpy(p + SVGO_CONTROLLERS, r.controllers, sizeof r.controllers);
    std::memcpy(p + SVGO_SIDES, r.sides, sizeof r.sides);
}

// Mirrors SVGM_tobytes field by field and must change together with it. Nothing is validated here:
// bytes from a file need SVGM_acceptable before the values are used as indices.
void SVGM_frombytes(std::span<const uint8_t, SAVEDGAME_SIZE> in, SavedGame& r)
{
    const uint8_t* p = in.data();
    r.valid = p[SVGO_VALID];
    r.arcade = p[SVGO_ARCADE];
    for (int t = 0; t < 2; t++)
        TEAM_recordfrombytes(in.subspan(SVGO_TEAMS + TEAM_RECORDSIZE * t).first<TEAM_RECORDSIZE>(), r.teams[t]);
    std::memcpy(r.names, p + SVGO_NAMES, sizeof r.names);
    r.autosub[0] = p[SVGO_AUTOSUB];
    r.autosub[1] = p[SVGO_AUTOSUB + 1];
    r.possession = gets16(p + SVGO_POSSESSION);
    r.other = gets16(p + SVGO_OTHER);
    std::memcpy(&r.env, p + SVGO_ENV, sizeof r.env);
    r.period = gets16(p + SVGO_PERIOD);
    r.secondsleft = gets16(p + SVGO_SECONDS);
    r.clockticks = gets16(p + SVGO_CLOCKTICKS);
    r.periodlength = gets16(p + SVGO_PERIODLENGTH);
    r.down = gets16(p + SVGO_DOWN);
    r.linetogain = int32_t(LE_get32(p + SVGO_LINETOGAIN));
    r.directiondraw = gets16(p + SVGO_DIRECTIONDRAW);
    r.possessiondraw = gets16(p + SVGO_POSSESSIONDRAW);
    r.stadium = LE_get16(p + SVGO_STADIUM);
    r.weather = LE_get16(p + SVGO_WEATHER);
    r.night = LE_get16(p + SVGO_NIGHT);
    for (int i = 0; i < 4; i++)
        r.ballspot[i] = int32_t(LE_get32(p + SVGO_BALLSPOT + 4 * i));
    r.playflags = LE_get32(p + SVGO_PLAYFLAGS);
    std::memcpy(r.controllers, p + SVGO_CONTROLLERS, sizeof r.controllers);
    std::memcpy(r.sides, p + SVGO_SIDES, sizeof r.sides);
}

bool SVGM_acceptable(const SavedGame& r)
{
    // An empty record passes without a look at its other fields, so SVGM_load can return 1 while
    // SVGM_isloaded is still false.
    if (r.valid == 0)
        return true;
    if (r.valid != 1 || (r.possession != 0 && r.possession != 1))
        return false;
    // Searches for the 0xFF terminator and stops there, so bytes after it are not checked. The
    // list 0, 3, 0xFF passes with end = 2, a leading 0xFF passes as no controllers, and nine valid
    // numbers without a terminator are refused.
    int end = -1;
    for (int i = 0; i < SAVEDGAME_CONTROLLERS && end < 0; i++) {
        if (r.controllers[i] == 0xFF)
            end = i;
        else if (r.controllers[i] >= SAVEDGAME_SIDES)
            return false;
    }
    if (end < 0)
        return false;
    for (uint8_t side : r.sides)
        if (side > 1)
            return false;
    // Weather and stadium are unsigned and need only an upper bound; down is signed and is checked
    // on both sides.
    if (r.weather > WEATHER_SNOWY || r.stadium >= STADIUM_COUNT || r.down < -1 || r.down > 4)
        return false;
    // slot numbers the match uses as indices
    for (const TeamRecord& team : r.teams) {
        // offslots and defslots may equal their row limits, while playslot must stay below
        // OFFENCE_ROWS.
        if (team.offslots > OFFENCE_ROWS || team.defslots > DEFENCE_ROWS || team.playslot < 0 ||
            team.playslot >= OFFENCE_ROWS)
            return false;
        // -1 is accepted as well as every roster slot from 0 to ROSTER_SLOTS - 1.
        for (int16_t slot : team.onfield)
            if (slot < -1 || slot >= ROSTER_SLOTS)
                return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Build and restore

void SVGM_build(SavedGame& r)
{
    // Resetting first means that a save made in the front end yields a record with valid 0 and
    // nothing left from an earlier build.
    r = SavedGame{};
    if (hooks().infrontend && hooks().infrontend())
        return;
    r.valid = 1;
    std::memset(r.controllers, 0xFF, sizeof r.controllers);   // no controller unless the match lists one
    // Runs before the fields below are filled, so possession, teams, environment and stadium come
    // from the globals whatever the hook put there.
    if (hooks().getmatch)
        hooks().getmatch(r);
    for (int t = 0; t < 2; t++) {
        // The copy is taken whole and its handles are cleared afterwards, in the record only; the
        // live team keeps its own.
        r.teams[t] = *TEAM_data(t);
        clearhandles(r.teams[t]);
        r.autosub[t] = uint8_t(SUB_flag(t));
        setname(r.names[t], profilename(r.teams[t]));
    }
    r.possession = int16_t(offenceside);
    r.other = int16_t(defenceside);
    r.env = envconditions;
    r.stadium = STAD_id;
    r.weather = ENV_weather;
    r.night = ENV_night;
}

void SVGM_restore(const SavedGame& r)
{
    // In replay-file mode the recorded teams are taken complete, with their playbook choice, flags
    // and profile; otherwise those three stay as the live team has them.
    bool replayfile = hooks().entrymode && hooks().entrymode() == ENTRYMODE_REPLAYFILE;
    for (int t = 0; t < 2; t++) {
        TeamRecord* team = TEAM_data(t);
        if (replayfile) {
            copyteam(*team, r.teams[t]);
            continue;
        }
        // Read before copyteam overwrites them, then used for both the comparison and the
        // put-back. With live chosenbook 3 and saved 5, differs becomes 1 and the team ends with 3
        // again.
        int16_t book = team->chosenbook, profile = team->profile;
        uint16_t flags = team->flags;
        copyteam(*team, r.teams[t]);
        differs[t] = team->chosenbook != book || team->flags != flags || team->profile != profile;
        team->chosenbook = book;
        team->flags = flags;
        team->profile = profile;
    }
    // The defending side is derived from possession rather than read from r.other, so the two
    // sides are always 0 and 1 in some order.
    offenceside = uint16_t(r.possession == 1 ? 1 : 0);
    defenceside = uint16_t(1 - offenceside);
    for (int t = 0; t < 2; t++)
        SUB_setflag(r.autosub[t], t);
    ENV_set(&r.env);
    envconditions = r.env;   // the drift starts from the record, and the clock goes on from it
    STAD_id = r.stadium;
    ENV_weather = r.weather;
    ENV_night = r.night;
    // Called last, so the match's own state is put back with teams, sides and weather already in
    // place.
    if (hooks().setmatch)
        hooks().setmatch(r);
}

// ---------------------------------------------------------------------------------------------
// The save slot

void SVGM_write(const SavedGame& r, int slot)
{
    // Static because 25104 bytes is a lot for the stack; each call reuses the same buffer.
    static std::array<uint8_t, SAVEDGAME_SIZE> bytes;
    SVGM_tobytes(r, bytes);
    SAVE_writeblock(bytes.data(), slot, "SVGM");
}

bool SVGM_read(SavedGame& r, int slot)
{
    static std::array<uint8_t, SAVEDGAME_SIZE> bytes;
    // A negative slot is refused before storage is reached, and on failure r keeps its earlier
    // contents.
    if (slot < 0 || !SAVE_readblock(bytes.data(), slot, "SVGM"))
        return false;
    SVGM_frombytes(bytes, r);
    return true;
}

void SVGM_save(int slot)
{
    static SavedGame record;
    SVGM_build(record);
    SVGM_write(record, slot);
}

int SVGM_load(int slot)
{
    // The slot is read into a separate record, so unchecked data never reaches the loaded one. A
    // failed load does not keep the previous game either: it is cleared.
    static SavedGame record;
    if (!SVGM_read(record, slot) || !SVGM_acceptable(record)) {
        SVGM_clear();
        return 0;
    }
    loaded = record;
    return 1;
}

SavedGame& SVGM_record() { return loaded; }
bool SVGM_isloaded() { return loaded.valid != 0; }
// Drops only the valid mark and leaves the other fields in memory, whereas SVGM_clear resets the
// whole record.
void SVGM_forget() { loaded.valid = 0; }
int SVGM_clear()
{
    loaded = SavedGame{};
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Custom teams

bool SVGM_hascustomteam()
{
    return SVGM_isloaded() && (iscustomteam(loaded.teams[0].header.teamid) || iscustomteam(loaded.teams[1].header.teamid));
}

// Ids are gathered for both teams first and stored only when both are settled. If team 0 matches
// and team 1 does not, the result is 0 and neither id in the record has changed.
int SVGM_checkcustomteams()
{
    if (!SVGM_isloaded())
        return -1;
    uint8_t ids[2];
    for (int t = 0; t < 2; t++) {
        TeamRecord& team = loaded.teams[t];
        ids[t] = team.header.teamid;
        if (!iscustomteam(team.header.teamid))
            continue;
        const CustomTeam* found = findcustomteamofgame(team);
        if (!found)
            return 0;
        // custom team ids follow the loading order: the team may have another id now
        ids[t] = found->header.teamid;
    }
    for (int t = 0; t < 2; t++)
        loaded.teams[t].header.teamid = ids[t];
    // The settings receive both ids, including that of a team that is not custom and kept its
    // saved id.
    if (hooks().setteams)
        hooks().setteams(ids[0], ids[1]);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Resuming

void SVGM_resume()
{
    // The live state must be in place before the match starts. The flag is raised only after the
    // restore, so SVGM_isresuming is true during the start and false again once it returns.
    SVGM_restore(loaded);
    resuming = 1;
    if (hooks().startmatch)
        hooks().startmatch();
    resuming = 0;
}

bool SVGM_isresuming() { return resuming != 0; }
// The side is checked before it is used as an index; any other value answers false.
bool SVGM_differs(int side) { return (side == 0 || side == 1) && differs[side] != 0; }

void SVGM_applyprofiles()
{
    // One byte longer than the saved list, so the terminator fits even if every entry is kept.
    uint8_t list[SAVEDGAME_CONTROLLERS + 1];
    int n = 0;
    // Controllers that are no longer enabled are left out and the rest close up: 0, 2, 5 with 2
    // disabled becomes 0, 5, 0xFF. The sides array is passed unchanged because it is indexed by
    // controller number, not list position.
    for (int i = 0; i < SAVEDGAME_CONTROLLERS && loaded.controllers[i] != 0xFF; i++)
        if (controllerenabled(loaded.controllers[i]))
            list[n++] = loaded.controllers[i];
    list[n] = 0xFF;
    if (hooks().setcontrollers)
        hooks().setcontrollers(list, loaded.sides);
    // Unlike SVGM_restore, this also takes the saved playbook choice, flags and profile index. A
    // later restore therefore finds no difference unless one of them changes in between.
    for (int t = 0; t < 2; t++)
        copyteam(*TEAM_data(t), loaded.teams[t]);
    offenceside = uint16_t(loaded.possession == 1 ? 1 : 0);
    defenceside = uint16_t(1 - offenceside);
    if (hooks().setteams)
        hooks().setteams(loaded.teams[0].header.teamid, loaded.teams[1].header.teamid);
}

// ---------------------------------------------------------------------------------------------
// The load screen

static uint16_t resumeentrymode(int kind)
{
    // The first match decides: the saved-game kind, then a loaded franchise, then season markers
    // 0, 1 and 2 in turn. With none of these, the current entry mode is kept.
    if (kind == SAVEKIND_SAVEDGAME)
        return ENTRYMODE_EXHIBITION;
    if (SaveFileHooks.franchiseloaded && SaveFileHooks.franchiseloaded())
        return ENTRYMODE_SEASONGAME;
    if (seasonmarker(0, 0xA55A))
        return ENTRYMODE_SEASONGAME;
    if (seasonmarker(1, 0x5AA5))
        return ENTRYMODE_TOURNAMENTGAME;
    if (seasonmarker(2, 0xA5A5))
        return ENTRYMODE_FANTASYGAME;
    return hooks().entrymode ? hooks().entrymode() : 0;
}

// The live team matches the saved one: the same flags word and, with a profile, the same name.
static bool sameprofile(int t)
{
    const TeamRecord& live = *TEAM_data(t);
    const TeamRecord& saved = loaded.teams[t];
    if (live.flags != saved.flags)
        return false;
    // Profiles are compared by name, not index, since the same profile may sit at another index
    // now. Without bit 0 in flags, equal flags are enough.
    return !(live.flags & 1) || profilename(live) == fieldname(loaded.names[t]);
}

// Controller selection is not opened here; the flag leaves it to the next event 3 of the load
// prompt.
static int32_t acceptprofiles()
{
    SVGM_applyprofiles();
    opencontrollers = true;
    return 2;
}

int32_t SVGM_loadprompt(int32_t event, int32_t kind, void* data, uint32_t context)
{
    if (kind == KIND_REPLAY)
        return hooks().describereplay ? hooks().describereplay(event, kind, data, context) : 0;
    switch (event) {
    case 3:
        // Cleared before the call, so the selection opens once for each accepted load and a
        // further event 3 does nothing.
        if (opencontrollers) {
            opencontrollers = false;
            if (hooks().controllerselect)
                hooks().controllerselect();
        }
        return 0;
    case 4:
        if (!hooks().connected || !hooks().connected())
            return 0;
        // Any answer but YES returns 1 and leaves the session connected; YES disconnects and
        // returns 0.
        if (yesno("LOADING A SAVEGAME WILL BREAK", "YOUR CONNECTION", "CONTINUE?") != 0)
            return 1;
        if (hooks().disconnect)
            hooks().disconnect();
        return 0;
    case 6: {
        if (!SVGM_isloaded())
            return 0;
        if (hooks().setentrymode)
            hooks().setentrymode(resumeentrymode(kind));
        bool same = true;
        for (int t = 0; t < 2; t++) {
            // Each team's flag is set only for the comparison and cleared afterwards if it was
            // clear before, so the check leaves it as found.
            bool inuse = TEAM_getflag(t) != 0;
            TEAM_setflag(t);
            same = sameprofile(t) && same;
            if (!inuse)
                TEAM_clearflag(t);
        }
        if (same)
            return acceptprofiles();
        // Returns a std::string because the name views need not end in a terminator; the temporary
        // lives until the snprintf call is over, which keeps c_str valid.
        auto shown = [](std::string_view name) { return name.empty() ? std::string("NONE") : std::string(name); };
        // The longest line is 12 + 11 + 7 + 11 = 41 characters plus the terminator, well within
        // 64.
        char away[64], home[64];
        std::snprintf(away, sizeof away, "SAVED AWAY: %s AWAY: %s", shown(fieldname(loaded.names[1])).c_str(),
                      shown(profilename(*TEAM_data(1))).c_str());
        std::snprintf(home, sizeof home, "SAVED HOME: %s HOME: %s", shown(fieldname(loaded.names[0])).c_str(),
                      shown(profilename(*TEAM_data(0))).c_str());
        // On refusal the loaded record stays as it was read, and no controllers or teams are
        // applied.
        if (yesno("USER PROFILE(S) DIFFERENT, CONTINUE ?", away, home) != 0)
            return 0;
        // The live choices go into the loaded record first, because acceptprofiles copies the
        // saved teams over the live ones and would otherwise replace the user's current playbook,
        // flags and profile.
        for (int t = 0; t < 2; t++) {
            const TeamRecord& live = *TEAM_data(t);
            loaded.teams[t].chosenbook = live.chosenbook;
            loaded.teams[t].flags = live.flags;
            loaded.teams[t].profile = live.profile;
            setname(loaded.names[t], profilename(live));
        }
        return acceptprofiles();
    }
    default:
        return 0;
    }
}
