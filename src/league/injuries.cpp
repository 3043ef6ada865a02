/*
 * Rolls player injuries for tackles and simulated games, keeps them in four-byte slots in the two
 * game team records, and carries the longer ones between games in a season list. An injury starts
 * pending, with a type and a substitute but no length; a later call settles its state byte. The
 * top three bits of that byte give its class, 1 for game injuries and 2 for weeks, and the low
 * five bits the count left. INJ_toteams fills the slots from the season list, and SINJ_update
 * writes them back after a game or a counted week.
 */
#include "league/injuries.h"

#include <algorithm>
#include <cstring>

#include "engine/animids.h"
#include "engine/random.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/matchlink.h"
#include "league/playerindex.h"
#include "league/players.h"

// The body part is an index into BODYPARTS, and also picks the lying animation in INJ_lyinganim.
struct InjuryType {
    const char* name;
    int8_t bodypart;
};
// The position in this table is the type number kept in slots and saved lists, and the bands cut
// it into consecutive ranges. Inserting or reordering rows would change the meaning of stored
// injuries and their lengths.
static constexpr InjuryType types[INJURY_TYPES] = {
    {"ACHILLES TENDON STRAIN", 0}, {"ANKLE SPRAIN", 0}, {"ARM BRUISE", 1}, {"FOREARM STRAIN", 1},
    {"BRUISED ELBOW", 3}, {"DISLOCATED FINGER", 5}, {"BROKEN FINGER", 5}, {"HAND BRUISE", 5},
    {"KNEE BURSITIS", 7}, {"CALF STRAIN", 8}, {"THIGH BRUISE", 8}, {"WIND KNOCKED OUT", 9},
    {"BACK SPASMS", 2}, {"SHOULDER BRUISE", 10}, {"SHOULDER BLADE BRUISE", 10}, {"ANKLE BRUISE", 0},
    {"ANKLE SPRAIN", 0}, {"STRAINED TRICEP", 1}, {"ELBOW SPRAIN", 3}, {"BROKEN FINGER", 5},
    {"KNEE STRAIN", 7}, {"MCL SPRAIN", 7}, {"LEG SPRAIN", 8}, {"THIGH BRUISE", 8},
    {"ABDOMINAL STRAIN", 9}, {"BRUISED RIBS", 9}, {"FOOT SPRAIN", 4}, {"BACK SPASMS", 2},
    {"SHOULDER STRAIN", 10}, {"ANKLE SPRAIN", 0}, {"STRAINED BICEP", 1}, {"ELBOW BURSITIS", 3},
    {"DISLOCATED HAND", 5}, {"BROKEN THUMB", 5}, {"ACL SPRAIN", 7}, {"PCL SPRAIN", 7},
    {"LEG SPRAIN", 8}, {"RIB SPRAIN", 9}, {"BRUISED STERNUM", 9}, {"HIP POINTER", 6},
    {"FOOT STRESS FRACTURE", 4}, {"BACK STRAIN", 2}, {"SHOULDER DISLOCATION", 10}, {"SHOULDER SPRAIN", 10},
    {"SHOULDER BLADE BRUISE", 10}, {"ACHILLES TENDON STRAIN", 0}, {"ANKLE STRAIN", 0}, {"ARM FRACTURE", 1},
    {"TORN BICEP", 1}, {"ELBOW FRACTURE", 3}, {"HAND FRACTURE", 5}, {"DISLOCATED WRIST", 5},
    {"KNEE BURSITIS", 7}, {"KNEECAP FRACTURE", 7}, {"HAMSTRING PULL", 8}, {"RIB FRACTURE", 9},
    {"HIP BURSITIS", 6}, {"FOOT FRACTURE", 4}, {"DISLOCATED ANKLE", 0}, {"BROKEN COLLARBONE", 10},
    {"ACHILLES TENDON STRAIN", 0}, {"RUPTURED DISK", 2}, {"UPPER ARM FRACTURE", 1}, {"DISLOCATED ELBOW", 3},
    {"HAND FRACTURE", 5}, {"KNEE CARTILAGE TEAR", 7}, {"KNEECAP DISLOCATION", 7}, {"LEG FRACTURE", 8},
    {"HAMSTRING TEAR", 8}, {"RIB DISLOCATION", 9}, {"HIP FRACTURE", 6}, {"DISLOCATED FOOT", 4},
    {"BROKEN ANKLE", 0}, {"DISLOCATED ANKLE", 0}, {"DISLOCATED KNEE", 7}, {"HIP DISLOCATION", 6},
    {"THIGH FRACTURE", 8}, {"MCL TEAR", 7}, {"PCL TEAR", 7}, {"ACL TEAR", 7},
};

// A severity class: an inclusive range of types, the inclusive range of state bytes they may get,
// and the weight of the class in a draw.
struct Band {
    uint8_t firsttype, lasttype, firststate, laststate, weight;
};
// The weights add up to 100 and the type ranges meet without gaps. States 0x21 to 0x23 are game
// injuries with 1 to 3 counts, 0x41 to 0x4A last 1 to 10 weeks, and 0x60 falls in class 3, which
// neither countdown touches.
static constexpr Band bands[6] = {
    {0, 15, 0x21, 0x21, 43}, {16, 29, 0x22, 0x23, 35}, {30, 45, 0x41, 0x43, 10},
    {46, 60, 0x44, 0x46, 7}, {61, 72, 0x47, 0x4A, 4},   {73, 80, 0x60, 0x60, 1},
};

// Consulted by INJ_rollsim; tackles on the field ask MatchLink.matchinjuries instead.
static bool enabled = true;
// Roster row of the substitute for the injury in the same side and slot, or -1. It must be set and
// cleared together with that slot, since INJ_countdown uses it to bring the healed player back.
static int16_t replacements[2][INJURY_SLOTS] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};
// Set by a successful INJ_rolltackle and cleared by INJ_aftertackle, so at most one tackle injury
// arises between two calls of the latter.
static bool injuredthisplay;
// Where the injury of this play was entered; meaningful while injuredthisplay is set.
static int reportside, reportrow, reportslot;

// Resets the per-play state alone; the slots and their replacements are emptied by INJ_clearslots.
void INJ_clearmatch()
{
    injuredthisplay = false;
    reportside = reportrow = reportslot = 0;
}
// Outcome of the latest successful INJ_rollsim. A failed roll leaves the old value, so it should
// be read just after a roll that returned a slot.
static int16_t simsubstitute = -1;

// The season list.
static uint8_t seasonlist[SINJ_ENTRIES][4];
// Entries 0 to seasoncount - 1 are in use, without holes, each in the same four-byte layout as a
// team slot so that whole entries can be copied.
static int seasoncount;
// Tells an active but empty list from no list at all; INJ_field and INJ_toteams behave differently
// in the two cases.
static bool seasonactive;

static constexpr uint16_t ENTRYMODE_TOURNAMENT = 5, ENTRYMODE_FANTASY = 9;

const char* INJ_typename(int type) { return type >= 0 && type < INJURY_TYPES ? types[type].name : ""; }
static constexpr const char* BODYPARTS[11] = {"ANKLE", "ARM", "BACK", "ELBOW", "FOOT", "HAND",
                                               "HIP", "KNEE", "LEG", "RIBS", "SHOULDER"};
const char* INJ_bodypartname(int part) { return part >= 0 && part < 11 ? BODYPARTS[part] : ""; }

int INJ_bodypart(int type) { return type >= 0 && type < INJURY_TYPES ? types[type].bodypart : -1; }
// Type 29 gives band 1 and type 30 band 2. A type outside the table, such as the 0xFF of an empty
// slot, gives 6, which must not be used to index bands.
int INJ_band(int type)
{
    for (int b = 0; b < 6; b++)
        if (type >= bands[b].firsttype && type <= bands[b].lasttype)
            return b;
    return 6;
}

void INJ_enable() { enabled = true; }
void INJ_disable() { enabled = false; }
bool INJ_enabled() { return enabled; }

// The id is stored low byte first. Going through int16_t makes the bytes FF FF read as -1, the
// mark of an empty slot.
static int16_t slotplayer(const uint8_t* s) { return int16_t(uint16_t(s[0] | s[1] << 8)); }
static void setslot(uint8_t* s, int16_t id, uint8_t type, uint8_t state)
{
    s[0] = uint8_t(id);
    s[1] = uint8_t(uint16_t(id) >> 8);
    s[2] = type;
    s[3] = state;
}
static void emptyslot(uint8_t* s) { setslot(s, -1, 0xFF, 0xFF); }

// Band by a draw over the weights, the rarest band first.
static int drawband(int32_t r, int highest)
{
    // With highest 5, a draw of 4 becomes 3 after band 5 and -1 after band 4, so band 4 is chosen.
    // Band 0 takes whatever is left, so its own weight is not consulted.
    for (int b = highest; b > 0; b--) {
        r -= bands[b].weight;
        if (r < 0)
            return b;
    }
    return 0;
}
// The draw is an offset into the band's types: band 3 starts at 46 and spans 14 more, so an offset
// of 5 gives type 51.
static int drawtype(int band, const char* where)
{
    const Band& b = bands[band];
    return b.firsttype + int(RAND_range(0, uint32_t(b.lasttype - b.firsttype), where));
}
// Returns -1 when the team's slots are full; callers then drop the new injury.
static int freeslot(const TeamRecord& team)
{
    for (int i = 0; i < INJURY_SLOTS; i++)
        if (slotplayer(team.injuries[i]) == -1)
            return i;
    return -1;
}

// The low six bits hold the position; the two upper bits are masked off before comparing.
static bool kickerorpunter(uint8_t position)
{
    int pos = position & 0x3F;
    return pos == 21 || pos == 22;
}

// Returns 1 when the tackle injured the player and 0xFFFF otherwise. On success the slot, the
// depth chart and the report fields are all set, ready for INJ_aftertackle.
uint16_t INJ_rolltackle(PlayerRec* player)
{
    PlayerView v{};
    if (injuredthisplay || !player || !MatchLink.view || !MatchLink.view(player, v) || v.side < 0 || v.side > 1)
        return 0xFFFF;
    if (!(MatchLink.playlive && MatchLink.playlive()) || (MatchLink.matchinjuries && !MatchLink.matchinjuries()))
        return 0xFFFF;
    if (v.toughness == 255 || kickerorpunter(v.position))
        return 0xFFFF;
    // A harder hit widens the draw and toughness narrows it. Knockback 100 with toughness 80 gives
    // 100 - 10 + 180 = 270, barely above the 260 needed below; with toughness 39 it gives 276,
    // doubled to 552.
    int32_t range = int32_t(v.knockback) - v.toughness / 8 + 180;
    if (v.toughness < 40)
        range *= 2;
    bool code57 = MatchLink.codeactive && MatchLink.codeactive(57);
    int32_t r = int32_t(RAND_range(0, uint32_t(std::max(range, 0)), code57 ? "injgame line 222" : "injgame line 229"));
    // Draws under the threshold leave the player unhurt, so a range below it cannot injure anyone.
    // Code 57 lowers the threshold from 260 to 175 and so makes injuries more frequent.
    if (r < (code57 ? 175 : 260))
        return 0xFFFF;
    uint16_t mode = MatchLink.entrymode ? MatchLink.entrymode() : 0;
    int band;
    // These two modes stop at band 1, whose states expire within the game, so no injury rolled
    // here lasts for weeks. Other modes, and a null entrymode hook, draw over all six bands.
    if (mode == ENTRYMODE_TOURNAMENT || mode == ENTRYMODE_FANTASY)
        band = drawband(int32_t(RAND_range(0, 78, "injgame line 246")), 1);
    else
        band = drawband(int32_t(RAND_range(0, 99, "aistat line 1140")), 5);
    int type = drawtype(band, "injgame line 258");
    TeamRecord* team = TEAM_data(v.side);
    if (!team || v.slot < 0 || v.slot > 10)
        return 0xFFFF;
    int slot = freeslot(*team);
    int row = team->onfield[v.slot];
    // The view's slot is a place among the eleven on the field and has to be turned into a roster
    // row. Without a free injury slot or a valid row the injury is dropped, though its random
    // numbers are already drawn.
    if (slot < 0 || row < 0 || row >= ROSTER_SLOTS)
        return 0xFFFF;
    // Entered before the substitute is sought, so that INJ_available already reports the hurt
    // player as out during that call.
    setslot(team->injuries[slot], int16_t(team->ids[row]), uint8_t(type), INJSTATE_PENDING);
    reportside = v.side;
    reportrow = row;
    reportslot = slot;
    uint16_t substitute = DEPTH_replaceplayer(v.side, row);
    replacements[v.side][slot] = int16_t(substitute);
    injuredthisplay = true;
    return 1;
}

// Replaces the state of a slot by one from its type's band: type 35 is in band 2 and gets 0x41 to
// 0x43. Bands with a single state, such as band 0 with 0x21, use no random number. An empty slot
// is left alone because its type falls in no band.
void INJ_setduration(int side, int slot)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || slot < 0 || slot >= INJURY_SLOTS)
        return;
    uint8_t* s = team->injuries[slot];
    int band = INJ_band(s[2]);
    if (band > 5)
        return;
    const Band& b = bands[band];
    s[3] = b.firststate == b.laststate ? b.firststate
                                       : uint8_t(b.firststate + RAND_range(0, uint32_t(b.laststate - b.firststate), "injury line 1200"));
}

// Runs after each play in one of two ways: a play with a new injury reports it and handles the
// clock, while a play without one may settle older pending injuries.
void INJ_aftertackle()
{
    if (injuredthisplay) {
        const TeamRecord* team = TEAM_data(reportside);
        int type = team ? team->injuries[reportslot][2] : 0;
        int wait = 175;
        // Types from 30 up belong to band 2 or higher. If the helper could be started for one of
        // them, the report goes out with no wait instead of 175.
        if (type > 29 && MatchLink.helperstart && MatchLink.helperstart(reportside, reportrow))
            wait = 0;
        if (MatchLink.injuryreport)
            MatchLink.injuryreport(reportside, reportrow, wait);
        if (MatchLink.substitution)
            MatchLink.substitution(reportside, 175);
        bool running = MatchLink.clockrunning && MatchLink.clockrunning();
        int16_t period = MatchLink.period ? MatchLink.period() : 1;
        int32_t left = MatchLink.clockseconds ? MatchLink.clockseconds() : 0;
        // In the last 120 seconds of periods 2 and 4 a running clock costs the injured side a
        // time-out if it has one, else the clock is restarted with 2. At any other time a running
        // clock is restarted with 3. Zero seconds, also the answer of a null hook, counts as any
        // other time.
        if (running && (period == 2 || period == 4) && left >= 1 && left <= 120) {
            if (MatchLink.timeouts && MatchLink.timeouts(reportside) > 0) {
                if (MatchLink.timeout)
                    MatchLink.timeout(reportside);
            } else if (MatchLink.restartclock)
                MatchLink.restartclock(2);
        } else if (running && MatchLink.restartclock)
            MatchLink.restartclock(3);
        if (MatchLink.setplayclock)
            MatchLink.setplayclock(25, 0);
    } else {
        static const char* const where[2] = {"injgame line 416", "injgame line 427"};
        for (int side = 0; side < 2; side++) {
            TeamRecord* team = TEAM_data(side);
            if (!team)
                continue;
            for (int i = 0; i < INJURY_SLOTS; i++) {
                uint8_t* s = team->injuries[i];
                if (slotplayer(s) == -1 || s[3] != INJSTATE_PENDING)
                    continue;
                // Minor injuries settle sooner: type 5 passes on most draws, while type 46 and
                // above cannot pass here and wait for INJ_countdown or SINJ_update. The second
                // draw passes about one time in four, when both tested bits are clear, and is made
                // only if the first test passed.
                if (s[2] < RAND_range(0, 46, where[side]) && !(RAND_next(0, where[side]) & 0xC0))
                    INJ_setduration(side, i);
            }
        }
    }
    injuredthisplay = false;
}

// ---------------------------------------------------------------------------------------------
// The injured player on the field

static constexpr uint8_t firstanim[11] = {34, 31, 32, 31, 34, 31, 32, 33, 33, 32, 31};
// Indexed by body part like firstanim, which serves players lying on their back.
static constexpr uint8_t secondanim[11] = {34, 32, 35, 32, 34, 32, 35, 31, 31, 35, 35};
static constexpr uint32_t BODY_LYINGBACK = 0x100000;

static bool loaded(int animation) { return MatchLink.animloaded && MatchLink.animloaded(animation); }

// Returns the animation number plus one, so that 0 can mean that the animation is not loaded;
// INJ_step takes the one off again. A type outside the table is treated as body part 0.
int INJ_lyinganim(int type, uint32_t bodyflags)
{
    int part = std::clamp(INJ_bodypart(type), 0, 10);
    if (type < 30)
        RAND_range(0, 100, "injgame line 540");  // drawn and not used
    int animation;
    if (bodyflags & BODY_LYINGBACK)
        animation = firstanim[part];
    else if (type > 29)
        animation = secondanim[part];
    else if (RAND_range(0, 100, "injgame line 548") >= 50 || part == 1 || part == 2 || part == 10)
        animation = secondanim[part];
    else
        return loaded(97) && loaded(98) ? 98 : 0;
    return loaded(animation) ? animation + 1 : 0;
}

// The first team-mate not already helping whose lining-up byte equals `byte`.
static PlayerRec* teammate(const PlayerView& injured, const PlayerRec* self, int byte)
{
    // The lowest slot wins. The view hook is called unchecked, so the caller must have tested it,
    // as INJ_step does.
    for (int slot = 0; slot < 11; slot++) {
        PlayerRec* p = MatchLink.sideplayer ? MatchLink.sideplayer(injured.side, slot) : nullptr;
        PlayerView v{};
        if (p && p != self && MatchLink.view(p, v) && !v.helping && v.liningup == byte)
            return p;
    }
    return nullptr;
}

// Returns 0 while the play is live, with nothing done yet, and 1 once the player is posed or
// cannot be viewed.
int16_t INJ_step(PlayerRec* player)
{
    PlayerView v{};
    if (!player || !MatchLink.view || !MatchLink.view(player, v))
        return 1;
    if (MatchLink.playlive && MatchLink.playlive())
        return 0;
    // Stays 0 if no unhealed slot names the player, so he is posed as type 0. With several
    // matching slots the last one counts.
    int type = 0;
    if (const TeamRecord* team = TEAM_data(v.side))
        for (const uint8_t* s : team->injuries)
            if (slotplayer(s) == int16_t(v.id) && s[3] != INJSTATE_HEALED)
                type = s[2];
    int animation = INJ_lyinganim(type, v.bodyflags);
    if (animation != 0) {
        if (MatchLink.setaction)
            MatchLink.setaction(player, ACT_INJURED, animation - 1);
        // 98 is the scene with a helper. A free team-mate with the same lining-up byte is
        // preferred, then one a step above, then one a step below; if none is found the player
        // lies alone.
        if (animation == 98) {
            PlayerRec* helper = teammate(v, player, v.liningup);
            if (!helper)
                helper = teammate(v, player, v.liningup + 1);
            if (!helper && v.liningup > 0)
                helper = teammate(v, player, v.liningup - 1);
            if (helper) {
                // Three quarters of 1 << 20 for lining-up byte 2, half of it for the others.
                int32_t distance = v.liningup == 2 ? (3 << 20) / 4 : (1 << 20) / 2;
                if (MatchLink.placehelper)
                    MatchLink.placehelper(helper, player, distance);
                if (MatchLink.setaction)
                    MatchLink.setaction(helper, ACT_TENDINJURED, -1);
                if (MatchLink.setstep)
                    MatchLink.setstep(helper, 76, v.slot + 1);
            }
        } else if (animation == 100 && MatchLink.faceaxis)
            MatchLink.faceaxis(player, v.x < 0 ? -1 : 1);
    }
    if (type <= 29 && MatchLink.commentplayer)
        MatchLink.commentplayer(2, 22, INJ_bodypart(type), reinterpret_cast<intptr_t>(player), v.side);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Countdowns and queries

void INJ_countdown()
{
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        for (int i = 0; i < INJURY_SLOTS; i++) {
            uint8_t* s = team->injuries[i];
            if (slotplayer(s) == -1)
                continue;
            // Types up to 45 settle on the first call, since the limit is at least 46. Type 80
            // needs a draw of 35 or more and otherwise stays pending until the next call.
            if (s[3] == INJSTATE_PENDING) {
                // A duration rolled now is not also counted down.
                if (s[2] < 46 + RAND_range(0, 80, "injury line 755"))
                    INJ_setduration(side, i);
                continue;
            }
            // Class 1 alone counts down here; week injuries are left to INJ_weekgames.
            if ((s[3] >> 5) != 1)
                continue;
            // State 0x23 goes to 0x22, 0x21 and then 0x20, whose low bits are zero, so the player
            // is healed on the third call.
            s[3] = uint8_t(s[3] - 1);
            if ((s[3] & 0x1F) != 0)
                continue;
            // The id must be read before the slot is emptied, because emptying overwrites it with
            // -1.
            uint16_t healed = uint16_t(slotplayer(s));
            emptyslot(s);
            // The depth chart is changed for both values of its second argument. If the healed
            // player is no longer on the roster the chart is left as it is, but the replacement is
            // still forgotten.
            if (replacements[side][i] != -1) {
                uint16_t row = TEAM_findplayer(*team, healed);
                if (row < ROSTER_SLOTS)
                    for (int rows = 0; rows < 2; rows++)
                        DEPTH_replace(side, rows, row, replacements[side][i]);
                replacements[side][i] = -1;
            }
        }
    }
}

// A pending injury counts as injured. An empty slot reads as id 0xFFFF and could match an empty
// roster row, so callers rule out PLAYERID_NONE first.
static bool injuredin(const TeamRecord& team, uint16_t id)
{
    for (const uint8_t* s : team.injuries)
        if (uint16_t(slotplayer(s)) == id && s[3] != INJSTATE_HEALED)
            return true;
    return false;
}

int32_t INJ_onfield(const PlayerRec* player)
{
    PlayerView v{};
    if (!player || !MatchLink.view || !MatchLink.view(player, v))
        return 0;
    const TeamRecord* team = TEAM_data(v.side);
    return team && v.id != PLAYERID_NONE && injuredin(*team, v.id) ? 1 : 0;
}

// Returns 1 also for a missing team, a bad row or an empty row: the answer means no known injury,
// not that a player is there.
int INJ_available(int side, int row)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS || team->ids[row] == PLAYERID_NONE)
        return 1;
    return injuredin(*team, team->ids[row]) ? 0 : 1;
}

// Looks at the slots of the two loaded game teams, not at the season list, so a player of another
// team counts as available.
bool INJ_playeravailable(uint16_t id)
{
    if (id == PLAYERID_NONE)
        return true;
    for (int side = 0; side < 2; side++)
        if (const TeamRecord* team = TEAM_data(side); team && injuredin(*team, id))
            return false;
    return true;
}

// Serves team slots and season entries alike, as both share one layout. INJF_NAME yields a pointer
// to a static string cast to an integer, which the caller casts back.
static intptr_t fieldof(const uint8_t* s, int field)
{
    int type = s[2];
    switch (field) {
    case INJF_BODYPART: return INJ_bodypart(type);
    case INJF_TYPE: return type;
    case INJF_NAME: return reinterpret_cast<intptr_t>(INJ_typename(type));
    case INJF_PLAYER: return slotplayer(s);
    case INJF_STATE: return s[3];
    case INJF_BAND: return INJ_band(type);
    default: return INJFIELD_NONE;
    }
}

// The n-th injury of a side, counted from 0. While a season list is active it is searched instead
// of the team's slots, so injuries not yet stored by SINJ_update do not appear.
intptr_t INJ_field(int side, int n, int field)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || n < 0)
        return INJFIELD_NONE;
    if (seasonactive) {
        // n is decremented only on entries of this team, since the team test comes first in the
        // condition.
        for (int i = 0; i < seasoncount; i++)
            if (PIDX_team(uint16_t(slotplayer(seasonlist[i]))) == team->header.teamid && n-- == 0)
                return fieldof(seasonlist[i], field);
        return INJFIELD_NONE;
    }
    for (const uint8_t* s : team->injuries)
        if (slotplayer(s) != -1 && n-- == 0)
            return fieldof(s, field);
    return INJFIELD_NONE;
}

int16_t INJ_replacement(int side, int slot)
{
    return side >= 0 && side < 2 && slot >= 0 && slot < INJURY_SLOTS ? replacements[side][slot] : -1;
}
int16_t INJ_simsubstitute() { return simsubstitute; }

// Rolls an injury for a simulated play, without the field data INJ_rolltackle needs. Returns the
// slot used, with the injury still pending, or -1 when the player stays unhurt or no slot is free.
int INJ_rollsim(int side, int row)
{
    TeamRecord* team = TEAM_data(side);
    if (!enabled || !team || row < 0 || row >= ROSTER_SLOTS || team->ids[row] == PLAYERID_NONE)
        return -1;
    const PlayerEntry& p = team->players[row];
    uint8_t rating = p.ratings[RATING_INJURY];
    if (kickerorpunter(p.position) || rating >= 250)
        return -1;
    // A high rating protects: with 200, draws 0 to 199 leave the player unhurt. Ratings from 250
    // were already exempted above.
    if (RAND_range(0, 256, "injmenu line 365") < rating)
        return -1;
    int band = drawband(int32_t(RAND_range(0, 99, "injmenu line 372")), 5);
    int type = drawtype(band, "injmenu line 374");
    int slot = freeslot(*team);
    if (slot < 0)
        return -1;
    setslot(team->injuries[slot], int16_t(team->ids[row]), uint8_t(type), INJSTATE_PENDING);
    simsubstitute = int16_t(DEPTH_replaceplayer(side, row));
    replacements[side][slot] = simsubstitute;
    return slot;
}

void INJ_clearslots()
{
    for (int side = 0; side < 2; side++) {
        if (TeamRecord* team = TEAM_data(side))
            for (uint8_t* s : team->injuries)
                emptyslot(s);
        for (int16_t& r : replacements[side])
            r = -1;
    }
    injuredthisplay = false;
}

// Replaces all slots, so game injuries and pending ones are lost unless SINJ_update ran first.
// Injuries beyond a team's free slots are not copied but stay in the season list.
void INJ_toteams()
{
    INJ_clearslots();
    if (!seasonactive)
        return;
    for (int i = 0; i < seasoncount; i++) {
        uint16_t id = uint16_t(slotplayer(seasonlist[i]));
        uint8_t teamid = PIDX_team(id);
        for (int side = 0; side < 2; side++) {
            TeamRecord* team = TEAM_data(side);
            // 255 from the player index means no team, and must not match a game team.
            if (!team || team->header.teamid != teamid || teamid == 255)
                continue;
            int slot = freeslot(*team);
            if (slot >= 0)
                std::memcpy(team->injuries[slot], seasonlist[i], 4);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The season list

bool SINJ_create(std::span<const uint8_t> block)
{
    seasoncount = 0;
    seasonactive = true;
    if (block.size() < 2)
        return true;
    int count = block[0] | block[1] << 8;
    int room = int(std::min<size_t>(SINJ_ENTRIES, (block.size() - 2) / 4));
    seasoncount = std::min(count, room);
    for (int i = 0; i < seasoncount; i++)
        std::memcpy(seasonlist[i], &block[2 + 4 * i], 4);
    return count <= room;
}

void SINJ_store(std::span<uint8_t, SINJ_SIZE> out)
{
    // Clears the unused tail, so that entries of an earlier, longer list do not remain in the
    // block.
    std::fill(out.begin(), out.end(), uint8_t(0));
    out[0] = uint8_t(seasoncount);
    out[1] = uint8_t(seasoncount >> 8);
    for (int i = 0; i < seasoncount; i++)
        std::memcpy(&out[2 + 4 * i], seasonlist[i], 4);
}

void SINJ_free(std::span<uint8_t, SINJ_SIZE> out)
{
    // Stored first, because resetting the count beforehand would write an empty list.
    SINJ_store(out);
    seasonactive = false;
    seasoncount = 0;
}

// Empties the list but leaves it active.
void SINJ_clear() { seasoncount = 0; }
bool SINJ_active() { return seasonactive; }
int SINJ_count() { return seasoncount; }

intptr_t SINJ_get(uint16_t id, int field)
{
    intptr_t value = INJFIELD_NONE;
    for (int i = 0; i < seasoncount; i++)
        if (uint16_t(slotplayer(seasonlist[i])) == id)
            value = fieldof(seasonlist[i], field);
    return value;
}

// Settles what is still pending in both teams, drops game injuries and merges the rest into the
// season list by player id. Without an active season list the longer injuries simply stay in their
// slots.
void SINJ_update()
{
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        for (int i = 0; i < INJURY_SLOTS; i++) {
            uint8_t* s = team->injuries[i];
            if (slotplayer(s) == -1)
                continue;
            if (s[3] == INJSTATE_PENDING)
                INJ_setduration(side, i);
            // Game injuries end with the game.
            if ((s[3] >> 5) == 1) {
                emptyslot(s);
                continue;
            }
            if (!seasonactive)
                continue;
            int found = -1;
            for (int k = 0; k < seasoncount; k++)
                if (slotplayer(seasonlist[k]) == slotplayer(s))
                    found = k;
            bool changed = false;
            // The entry is removed by closing the gap, which keeps the list packed and in order.
            // The team slot keeps its healed mark until it is cleared; a further update finds no
            // entry and does nothing.
            if (s[3] == INJSTATE_HEALED) {
                if (found >= 0) {
                    std::memmove(seasonlist[found], seasonlist[found + 1], size_t(seasoncount - found - 1) * 4);
                    seasoncount--;
                    changed = true;
                }
            } else if (found >= 0) {
                // Compared before the copy, which would make the two equal. An unchanged injury
                // therefore does not set the team's bit again.
                changed = std::memcmp(seasonlist[found], s, 4) != 0;
                std::memcpy(seasonlist[found], s, 4);
            } else if (seasoncount < SINJ_ENTRIES) {
                std::memcpy(seasonlist[seasoncount++], s, 4);
                changed = true;
            }
            if (changed && LEAGUE_franchiseactive() && (s[3] == INJSTATE_SEASON || s[3] == 0x40) &&
                MatchLink.coachofteam && MatchLink.coachofteam(team->header.teamid) == 255 && MatchLink.setteambit2)
                MatchLink.setteambit2(team->header.teamid);
        }
    }
}

// Takes one week off the injuries of every league team. The teams are loaded in pairs because the
// slots exist only in the two game team records, whose former contents are lost.
void INJ_weekgames()
{
    const uint16_t* league = RosterState.leagueteams;
    if (!league)
        return;
    int count = LEAGUE_SLOTS;
    for (int first = 0; first < count; first += 2) {
        // An odd last team plays beside its predecessor, whose weeks were already counted.
        bool odd = first + 1 >= count;
        // With 31 teams the last pass has first = 30 and loads teams 29 and 30, then counts side 1
        // alone. A league of one team has no predecessor and ends the loop.
        int a = odd ? first - 1 : first;
        if (a < 0)
            break;
        GAME_setupteams(league[a], league[a + 1], 0);
        for (int side = odd ? 1 : 0; side < 2; side++) {
            TeamRecord* team = TEAM_data(side);
            if (!team)
                continue;
            for (uint8_t* s : team->injuries)
                if (slotplayer(s) != -1 && (s[3] >> 5) == 2) {
                    // 0x43 becomes 0x42, then 0x41, then healed, so three weeks take three calls.
                    // Class 3 states such as 0x60 are not reduced.
                    if ((s[3] & 0x1F) <= 1)
                        s[3] = INJSTATE_HEALED;
                    else
                        s[3] = uint8_t(s[3] - 1);
                }
        }
        // Must run before the next pair is loaded, which refills the same two records; it also
        // removes the healed players from the season list.
        SINJ_update();
    }
}
