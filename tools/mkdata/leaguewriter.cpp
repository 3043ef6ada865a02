// The fictional league of the shipped roster file: invented cities, nicknames and players, drawn
// from fixed seeds so that the file is the same on every build. Team quality differs from team
// to team so that games between them are not coin flips.
#include "rosterwriter.h"
#include "commentarytablewriter.h"

#include "assign/afterplay.h"
#include "presentation/celebration.h"
#include "league/gameteams.h"
#include "league/ratings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// A small deterministic generator (std::mt19937 is fixed by the standard; the distributions are
// not, so draws are taken by hand).
struct Dice {
    std::mt19937 engine;
    explicit Dice(uint32_t seed) : engine(seed) {}
    int range(int low, int high) { return low + int(engine() % uint32_t(high - low + 1)); }
    template <size_t N> const char* pick(const char* const (&list)[N]) { return list[engine() % N]; }
};

// The league's 31 nicknames, by team id; team 0's is the first-team nickname files are known by.
const char* const Nicknames[LEAGUE_SLOTS] = {
    "Harriers",   "Ironclads",   "Foxhounds",  "Gales",      "Lumberjacks", "Thunderhawks", "Comets",
    "Stallions",  "Sentinels",   "Prospectors", "Boatmen",   "Highlanders", "Kestrels",     "Quarrymen",
    "Wardens",    "Vanguards",   "Otters",     "Drovers",    "Lamplighters", "Smelters",    "Glaciers",
    "Ospreys",    "Tinkers",     "Monarchs",   "Ploughmen",  "Riveters",    "Herons",       "Stormriders",
    "Cobalts",    "Anvils",      "Millwrights"};
const char* const CityStarts[] = {"Vask", "Orl",  "Tarn", "Kest", "Brae", "Myr", "Quell", "Zor", "Hask", "Dre",
                                  "Ulm",  "Fen",  "Grav", "Istr", "Jorv", "Lurn", "Nesk",  "Pav", "Rhun", "Solv",
                                  "Thal", "Varn", "Wex",  "Yarl", "Corv", "Ebb",  "Hollin", "Marr"};
const char* const CityEnds[] = {"oria", "haven", "mark", "ridge", "holm", "vale", "spire", "wyck", "stead",
                                "moor", "reach", "fell",  "crag", "water"};
const char* const Regions[] = {"North Coast", "Lakeland", "High Plains", "Riverlands", "Bay Country",
                               "Eastern Shore", "Red Valley", "Pine Hills", "Salt Flats", "Iron Range"};
const char* const ClassicKinds[] = {"Classic", "Legends", "Veterans", "Originals", "Stars", "Pioneers"};
const char* const NameStarts[] = {"BR", "K", "T", "V", "M", "D", "H", "G", "S", "R", "L", "N", "P", "F", "W", "Z", "CH",
                                  "ST", "TR", "GR"};
const char* const NameMiddles[] = {"A", "O", "E", "U", "I", "AE", "OR", "AL", "EN", "IR", "OV", "AN"};
const char* const NameEnds[] = {"SKO", "VEN", "DER", "LING", "MAN", "TON", "RICK", "SEN", "BAUM", "WELL", "NOV",
                                "LO", "GARD", "ICK", "HOLT", "MER", "VIK", "ROSS", "DALE", "NER"};
const char Initials[] = "ABCDEGHJKLMNPRSTVW";

// Low, medium and high emphasis; S a specialist's one skill, well above the team's other key ratings
// (a pro kicker's power and accuracy are the best in the game at what he does).
enum Level : uint8_t { L, M, H, S };
// Emphasis of strength, agility, speed, acceleration, awareness, catching, carrying, throw power,
// throw accuracy, kick power, kick accuracy, breaking tackles, tackling, pass and run blocking.
constexpr int SKILLS = 15;
constexpr uint8_t SkillRatings[SKILLS] = {RATING_STRENGTH,     RATING_AGILITY,       RATING_TOPSPEED,   RATING_ACCELERATION,
                                          RATING_AWARENESS,    RATING_CATCHING,      RATING_CARRYING,   RATING_THROWPOWER,
                                          RATING_THROWACCURACY, RATING_KICKPOWER,    RATING_KICKACCURACY, RATING_BREAKTACKLE,
                                          RATING_TACKLE,       RATING_PASSBLOCK,     RATING_RUNBLOCK};
struct Build {
    Level skills[SKILLS];
    uint8_t heightlow, heighthigh;   // inches
    uint16_t weightlow, weighthigh;  // pounds
    uint8_t agelow, agehigh;
};
// By position code.
constexpr Build Builds[POSITION_CODES] = {
    {{L, M, M, M, H, L, M, H, H, L, L, L, L, L, L}, 73, 77, 205, 235, 22, 37},  // QB
    {{M, H, H, H, M, M, H, L, L, L, L, H, L, L, L}, 68, 72, 195, 225, 21, 31},  // HB
    {{H, M, M, M, M, M, H, L, L, L, L, H, L, M, H}, 71, 74, 235, 255, 22, 32},  // FB
    {{L, H, H, H, M, H, M, L, L, L, L, M, L, L, L}, 70, 76, 180, 215, 21, 33},  // WR
    {{H, M, M, M, M, H, M, L, L, L, L, M, L, M, H}, 75, 78, 245, 265, 22, 33},  // TE
    {{H, L, L, M, H, L, L, L, L, L, L, L, L, H, H}, 76, 79, 300, 330, 22, 34},  // LT
    {{H, L, L, M, H, L, L, L, L, L, L, L, L, H, H}, 75, 78, 300, 325, 22, 34},  // LG
    {{H, L, L, M, H, L, L, L, L, L, L, L, L, H, H}, 74, 77, 290, 315, 22, 34},  // C
    {{H, L, L, M, H, L, L, L, L, L, L, L, L, H, H}, 75, 78, 300, 325, 22, 34},  // RG
    {{H, L, L, M, H, L, L, L, L, L, L, L, L, H, H}, 76, 79, 300, 330, 22, 34},  // RT
    {{H, M, M, H, M, L, L, L, L, L, L, L, H, L, L}, 75, 78, 260, 290, 22, 33},  // LE
    {{H, M, M, H, M, L, L, L, L, L, L, L, H, L, L}, 75, 78, 260, 290, 22, 33},  // RE
    {{H, L, L, M, M, L, L, L, L, L, L, L, H, L, L}, 74, 77, 295, 330, 22, 33},  // DT
    {{M, M, M, M, H, M, L, L, L, L, L, L, H, L, L}, 73, 76, 230, 255, 22, 33},  // LOLB
    {{M, M, M, M, H, M, L, L, L, L, L, L, H, L, L}, 73, 75, 235, 255, 22, 33},  // LILB
    {{M, M, M, M, H, M, L, L, L, L, L, L, H, L, L}, 73, 75, 235, 255, 22, 33},  // RILB
    {{M, M, M, M, H, M, L, L, L, L, L, L, H, L, L}, 73, 76, 230, 255, 22, 33},  // ROLB
    {{L, H, H, H, M, M, L, L, L, L, L, L, M, L, L}, 69, 73, 180, 200, 21, 32},  // LCB
    {{L, H, H, H, M, M, L, L, L, L, L, L, M, L, L}, 69, 73, 180, 200, 21, 32},  // RCB
    {{M, M, H, H, H, M, L, L, L, L, L, L, H, L, L}, 71, 74, 195, 215, 22, 33},  // FS
    {{M, M, H, H, H, M, L, L, L, L, L, L, H, L, L}, 71, 74, 200, 220, 22, 33},  // SS
    {{L, L, L, L, M, L, L, L, L, S, S, L, L, L, L}, 70, 74, 180, 205, 22, 40},  // K
    {{L, L, L, L, M, L, L, L, L, H, H, L, L, L, L}, 73, 76, 200, 225, 22, 38},  // P
};
// A league team's roster by position code: 54 players.
constexpr uint8_t RosterShape[POSITION_CODES] = {3, 4, 2, 6, 3, 2, 2, 2, 2, 2, 2, 2, 4, 2, 2, 1, 2, 3, 2, 2, 2, 1, 1};
// The other teams carry the starters and one reserve at the deep positions: 45 players.
constexpr uint8_t ClassicShape[POSITION_CODES] = {2, 3, 1, 5, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 1, 1, 2, 2, 2, 2, 1, 1, 1};
constexpr int EXTRAPLAYERS = 64;
constexpr int LEAGUEDIVISIONS = 6;

void copytext(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

std::string surname(Dice& dice) {
    std::string name = std::string(dice.pick(NameStarts)) + dice.pick(NameMiddles) + dice.pick(NameEnds);
    return name.substr(0, 10);
}

// One player of quality `skill` (about 120..230 for the key ratings) at a position; `depth` 0 for
// a starter, more for reserves.
PlayerEntry makeplayer(Dice& dice, int code, int skill, int depth, uint16_t identity) {
    PlayerEntry player;
    std::memset(&player, 0, sizeof player);
    std::string name = std::string(1, Initials[dice.range(0, int(sizeof Initials) - 2)]) + "." + surname(dice);
    copytext(player.name, sizeof player.name, name);
    player.position = uint8_t(code);
    const Build& build = Builds[code];
    int quality = skill - depth * 14 + dice.range(-12, 12);
    for (int s = 0; s < SKILLS; ++s) {
        int base = build.skills[s] == S   ? quality + 40
                   : build.skills[s] == H ? quality
                   : build.skills[s] == M ? quality - 45
                                          : quality - 95;
        player.ratings[SkillRatings[s]] = uint8_t(std::clamp(base + dice.range(-10, 10), 20, 250));
    }
    int height = dice.range(build.heightlow, build.heighthigh);
    int weight = dice.range(build.weightlow, build.weighthigh);
    player.ratings[RATING_WEIGHT] = uint8_t(weight - 145);
    player.ratings[RATING_HEIGHT] = uint8_t(height);
    player.ratings[RATING_IMPORTANCE] = uint8_t(std::clamp(quality / 2, 10, 120));
    player.ratings[RATING_INJURY] = uint8_t(dice.range(30, 90));
    player.ratings[RATING_HANDEDNESS] = uint8_t(dice.range(0, 9) == 0 ? 1 : 0);
    int age = dice.range(build.agelow, build.agehigh);
    int yearspro = std::max(0, age - dice.range(21, 23));
    player.ratings[RATING_YEARSPRO] = uint8_t(yearspro);
    player.age = uint8_t(age);
    player.contractyears = uint8_t(dice.range(1, 5));
    player.careercurve = uint8_t(dice.range(0, 19));
    // The development scale, a percentage of the progression a season gives (a created player has 50):
    // 50 to 100, spread by identity so the other ratings keep their draws.
    player.unnamed40 = uint8_t(50 + (uint32_t(identity) * 37u) % 51u);
    player.ratings[RATING_SALARY] = uint8_t(PLAYER_salaryvalue(player));
    int group = POS_groupcode(code);
    int variants = std::max(1, POS_groupvariants(group));
    player.appearance = uint8_t(std::max(0, group) + dice.range(0, variants - 1));
    player.season = 0;
    PLAYER_setportrait(player, uint16_t(identity % 900));
    PLAYER_setspeech(player, uint16_t(dice.range(0, 899)));
    PLAYER_setidentity(player, identity);
    if (code == POS_HB || code == POS_WR || code == POS_LCB || code == POS_RCB)
        player.position |= uint8_t(dice.range(0, 2) == 0 ? POSBIT_KICKRETURNER | POSBIT_PUNTRETURNER : 0);
    return player;
}

// Players of a team in position order, starters first, with free jerseys for their positions.
void maketeam(Dice& dice, const uint8_t (&shape)[POSITION_CODES], int skill, uint16_t& identity,
              std::vector<PlayerEntry>& out) {
    PlayerEntry records[ROSTER_SLOTS];
    uint16_t ids[ROSTER_SLOTS];
    int count = 0;
    for (int code = 0; code < POSITION_CODES; ++code) {
        for (int depth = 0; depth < shape[code]; ++depth) {
            PlayerEntry player = makeplayer(dice, code, skill, depth, identity++);
            int jersey = JERSEY_nextfree(ids, records, count, code, dice.range(1, 99));
            player.jersey = uint8_t(jersey > 0 ? jersey : 1 + count);
            records[count] = player;
            ids[count] = uint16_t(count);
            ++count;
        }
    }
    out.insert(out.end(), records, records + count);
}

// Three letters no earlier team has: the city's first three when free, else the city's first letter
// with two later letters of the city and nickname, in order; the last resort any two letters.
std::string abbreviation(const std::string& city, const std::string& nickname, std::set<std::string>& taken) {
    std::string letters;
    for (char c : city + nickname)
        if (std::isalpha(static_cast<unsigned char>(c))) letters += char(std::toupper(static_cast<unsigned char>(c)));
    for (size_t i = 1; i < letters.size(); ++i)
        for (size_t j = i + 1; j < letters.size(); ++j) {
            std::string candidate{letters[0], letters[i], letters[j]};
            if (taken.insert(candidate).second) return candidate;
        }
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) {
            std::string candidate{letters.empty() ? 'X' : letters[0], a, b};
            if (taken.insert(candidate).second) return candidate;
        }
    return {};
}

TeamEntry maketeamentry(Dice& dice, uint16_t teamid, const std::string& nickname, const std::string& city,
                        std::set<std::string>& abbreviations) {
    TeamEntry entry;
    std::memset(&entry, 0, sizeof entry);
    TeamHeader& h = entry.header;
    h.teamid = uint8_t(teamid);
    copytext(h.name, sizeof h.name, nickname);
    copytext(h.statname, sizeof h.statname, nickname);
    copytext(h.location1, sizeof h.location1, city);
    copytext(h.location2, sizeof h.location2, dice.pick(Regions));
    copytext(h.shortname, sizeof h.shortname, abbreviation(city, nickname, abbreviations));
    h.coachA = uint8_t(dice.range(0, 31));
    h.coachB = uint8_t(dice.range(0, 31));
    int division = teamid < LEAGUE_SLOTS ? std::min(teamid / 5, LEAGUEDIVISIONS - 1) : teamid % LEAGUEDIVISIONS;
    h.conference = uint8_t(division / 3);
    h.division = uint8_t(division % 3);
    h.stadium = uint8_t(teamid < LEAGUE_SLOTS ? teamid : dice.range(0, 54));
    h.windchance = uint8_t(dice.range(5, 40));
    h.rainchance = uint8_t(dice.range(5, 35));
    h.snowchance = uint8_t(dice.range(0, 25));
    h.cpudefence = uint8_t(dice.range(0, 3));
    h.cpuoffence = uint8_t(dice.range(0, 3));
    // The simulation's play choice: the go-for-it byte (a run on a short fourth down near the goal,
    // less 32 a yard to go, out of 256) and the run tendency (out of 256 before the down's and the
    // score's corrections: about 55 % runs on first and ten, a third on second and ten).
    h.simkind[0] = uint8_t(dice.range(80, 160));
    h.simkind[1] = uint8_t(dice.range(95, 140));
    h.offbook = uint8_t(teamid < LEAGUE_SLOTS ? teamid : dice.range(0, 30));
    h.defbook = uint8_t(dice.range(0, 1));
    std::fill(std::begin(entry.ids), std::end(entry.ids), PLAYERID_NONE);
    return entry;
}

}  // namespace

// The conferences' names (conference byte 0 and 1) and the first of their all-star squads' team ids.
constexpr const char* ConferenceNames[2] = {"SOUTH", "NORTH"};
constexpr size_t ALLSTARFIRST = 150;

// Salaries: a player's salary value sets what he earns relative to the others, but summed over a
// roster it lands far above the franchise's first-season cap (1150 units), so that computer teams
// would have to cut half their rosters. Every salary is scaled by one league-wide factor that brings
// the richest league team to 95 % of the cap (kept at the minimum of 7 for a veteran, 5 for a
// rookie); the order of the teams' payrolls stays as it was.
constexpr int FIRSTSEASONCAP = 1150;
constexpr int TOPPAYROLL = FIRSTSEASONCAP * 95 / 100;

void paywithincap(MkRoster& roster) {
    int top = 0;
    for (int t = 0; t < LEAGUE_SLOTS; ++t) {
        int sum = 0;
        for (uint16_t id : roster.teams[size_t(t)].ids)
            if (id != PLAYERID_NONE && id < roster.players.size()) sum += roster.players[id].ratings[RATING_SALARY];
        top = std::max(top, sum);
    }
    if (top <= TOPPAYROLL) return;
    for (PlayerEntry& player : roster.players) {
        int floor = player.ratings[RATING_YEARSPRO] ? 7 : 5;
        int salary = player.ratings[RATING_SALARY] * TOPPAYROLL / top;
        player.ratings[RATING_SALARY] = uint8_t(std::max(floor, salary));
    }
}

MkRoster MKROST_league() {
    MkRoster roster;
    Dice dice(0x70C4A1u);
    uint16_t identity = 1;
    std::vector<std::string> cities;
    while (cities.size() < ROSTF_TEAMS) {
        std::string city = std::string(dice.pick(CityStarts)) + dice.pick(CityEnds);
        if (std::find(cities.begin(), cities.end(), city) == cities.end()) cities.push_back(city);
    }
    // Team strength: the league spreads evenly from weak to strong, shuffled over the team ids.
    int strengths[LEAGUE_SLOTS];
    for (int i = 0; i < LEAGUE_SLOTS; ++i) strengths[i] = 178 + i * 32 / (LEAGUE_SLOTS - 1);
    for (int i = LEAGUE_SLOTS - 1; i > 0; --i) std::swap(strengths[i], strengths[dice.range(0, i)]);

    uint32_t next = 0;
    std::set<std::string> abbreviations;
    for (uint16_t teamid = 0; teamid < ROSTF_TEAMS; ++teamid) {
        bool league = teamid < LEAGUE_SLOTS;
        std::string nickname = league ? Nicknames[teamid]
                                      : std::string(dice.pick(ClassicKinds)) + " " + std::to_string(teamid - 30);
        TeamEntry entry = maketeamentry(dice, teamid, nickname, cities[teamid], abbreviations);
        size_t before = roster.players.size();
        int skill = league ? strengths[teamid] : dice.range(180, 212);
        maketeam(dice, league ? RosterShape : ClassicShape, skill, identity, roster.players);
        size_t count = roster.players.size() - before;
        // One starting halfback carries the name of the end-zone walk celebration.
        if (teamid == TDCELEB_TEAM)
            copytext(roster.players[before + RosterShape[POS_QB]].name, sizeof(PlayerEntry::name), TDCELEB_NAME);
        // Two more starting halfbacks have celebrations of their own.
        if (teamid == CELEB_NAMEDFIRSTTEAM)
            copytext(roster.players[before + RosterShape[POS_QB]].name, sizeof(PlayerEntry::name), CELEB_NAMEDFIRST);
        if (teamid == CELEB_NAMEDSECONDTEAM)
            copytext(roster.players[before + RosterShape[POS_QB]].name, sizeof(PlayerEntry::name), CELEB_NAMEDSECOND);
        for (size_t k = 0; k < count; ++k) entry.ids[k] = uint16_t(next + k);
        next += uint32_t(count);
        if (league) {
            PlayerEntry records[ROSTER_SLOTS];
            std::memset(records, 255, sizeof records);
            std::copy(roster.players.begin() + std::ptrdiff_t(before), roster.players.end(), records);
            roster.charts[teamid] = MKROST_depthchart(records);
        }
        roster.teams.push_back(entry);
    }
    // Teams 150 and 151 are the all-star squads of conferences 0 and 1: copies of the conference's
    // best league players, position by position.
    for (int conference = 0; conference < 2; ++conference) {
        TeamEntry& entry = roster.teams[ALLSTARFIRST + size_t(conference)];
        std::string name = std::string(ConferenceNames[conference]) + " ALL-STARS";
        copytext(entry.header.name, sizeof entry.header.name, name);
        copytext(entry.header.statname, sizeof entry.header.statname, name);
        std::vector<size_t> candidates[POSITION_CODES];
        for (uint16_t teamid = 0; teamid < LEAGUE_SLOTS; ++teamid) {
            if (LEAGUE_slotconference(teamid) != conference) continue;
            for (uint16_t id : roster.teams[teamid].ids)
                if (id != PLAYERID_NONE) candidates[PLAYER_poscode(roster.players[id])].push_back(id);
        }
        for (auto& list : candidates)
            std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) {
                const PlayerEntry &pa = roster.players[a], &pb = roster.players[b];
                return PLAYER_positionrating(pa, PLAYER_poscode(pa)) > PLAYER_positionrating(pb, PLAYER_poscode(pb));
            });
        size_t used[POSITION_CODES] = {};
        bool worn[100] = {};
        for (uint16_t id : entry.ids) {
            if (id == PLAYERID_NONE) continue;
            int code = PLAYER_poscode(roster.players[id]);
            if (code < POSITION_CODES && used[code] < candidates[code].size())
                roster.players[id] = roster.players[candidates[code][used[code]++]];
            // Stars of different teams may wear the same number: the later one takes a free one.
            PlayerEntry& player = roster.players[id];
            int number = player.jersey;
            for (int step = 0; step < 99 && (number < 1 || number > 99 || worn[number] || !JERSEY_allowed(code, number)); ++step)
                number = number % 99 + 1;
            for (int step = 0; step < 99 && (number < 1 || number > 99 || worn[number]); ++step)
                number = number % 99 + 1;
            player.jersey = uint8_t(number);
            worn[number] = true;
        }
    }
    for (int n = 0; n < EXTRAPLAYERS; ++n) {
        int code = n % POSITION_CODES;
        PlayerEntry player = makeplayer(dice, code, dice.range(140, 185), 1, identity++);
        player.jersey = uint8_t(JERSEY_nextfree(nullptr, nullptr, 0, code, dice.range(1, 99)));
        if (player.jersey == 0) player.jersey = 99;
        roster.players.push_back(player);
    }
    roster.extracount = EXTRAPLAYERS;
    paywithincap(roster);
    roster.stats.assign(roster.players.size(), PlayerStatsRec{});
    // Career statistics worth showing for the veterans, at their value indices: passing from 0,
    // rushing from 6, receiving from 10, defence from 15, kicking and punting from 21.
    auto put = [](PlayerStatsRec& stats, int index, int value) {
        STATSREC_setvalue(stats, index, uint16_t(std::min(value, 0xFFFF)));
    };
    for (size_t i = 0; i < roster.players.size(); ++i) {
        const PlayerEntry& player = roster.players[i];
        int years = player.ratings[RATING_YEARSPRO];
        PlayerStatsRec& stats = roster.stats[i];
        int code = PLAYER_poscode(player);
        switch (code) {
        case POS_QB: {
            int attempts = years * dice.range(150, 450);
            put(stats, 0, attempts);
            put(stats, 1, attempts * dice.range(55, 66) / 100);
            put(stats, 2, attempts * 7);
            put(stats, 3, attempts / 25);
            break;
        }
        case POS_HB: case POS_FB: {
            int carries = years * dice.range(40, 250);
            put(stats, 6, carries);
            put(stats, 7, carries * 4);
            put(stats, 8, carries / 30);
            break;
        }
        case POS_WR: case POS_TE: {
            int catches = years * dice.range(10, 70);
            put(stats, 10, catches);
            put(stats, 11, catches * 12);
            put(stats, 12, catches / 12);
            break;
        }
        case POS_K: {
            int attempts = years * dice.range(15, 35);
            put(stats, 22, attempts);
            put(stats, 21, attempts * 4 / 5);
            break;
        }
        case POS_P: {
            int punts = years * dice.range(50, 90);
            put(stats, 27, punts);
            put(stats, 28, punts * 42);
            break;
        }
        default:
            if (code >= POS_LE && code <= POS_SS) {
                put(stats, 15, years * dice.range(10, 80));
                if (code <= POS_DT) put(stats, 16, years * dice.range(1, 8));
            }
            break;
        }
    }
    RosterHeader& h = roster.header;
    h.day = 14;
    h.month = 8;
    h.year = 1999;
    h.millisecond = 0;
    h.second = 0;
    h.minute = 30;
    h.hour = 12;
    h.fileid = 0x544C5631u;  // "1VLT"
    h.charts = 1;
    h.recordcount = uint16_t(roster.players.size());
    h.extracount = EXTRAPLAYERS;
    h.firstextra = next;
    // Speech ids and player facts come last, so the draws above and every rating stay as they are.
    MKCOMMENT_assignspeech(roster);
    return roster;
}
