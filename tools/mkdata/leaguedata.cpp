// "league.dat": the league's fixed data. Entry 0, the fixed regular-season schedule, is composed
// from the league's alignment: every division rival twice (home and away), the rest of the 16 games
// against teams of other divisions, laid out over 17 weeks (15 games in weeks 0, 1 and 9-16, 14 in
// weeks 2-8, so every team has one bye), home and away so that nobody plays four in a row at home
// or away, and one Sunday-night and one Monday-night game a week. The search draws on its own
// generator from a fixed seed, so the file is the same on every build; the game's own reader and
// rule check pass it before it is written. Entry 1, the league teams' last real season, follows
// the built league's strength: teams ranked by their players' mean salary value get 13..3 wins,
// each with a little deterministic noise and now and then a tie. Entry 4 holds the ten
// historic-game situations, each between two classic teams of the built roster file, checked by
// the game's own reader. Entries 2 and 3 are the draft prospects' name pool (surnames joined from
// syllables, the speech id of a surname the league also carries, else none) and their 512
// templates, each drawn from a league player of the position with his jersey, build and a share of
// his ratings, so that the classes range from late-round fillers to a few stars.
#include "archivewriter.h"
#include "mkdata.h"
#include "rosterwriter.h"

#include "league/ratings.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "league/gameteams.h"
#include "modes/leaguedata.h"
#include "modes/situation.h"
#include "modes/codes.h"

namespace {

constexpr int TEAMS = 31;

struct Rng {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    int below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }
};

struct Game {
    int home, visitors;
    bool division;
    int partner;   // the other meeting of division rivals, -1 none
    int week;
};

struct Alignment {
    uint8_t conference[TEAMS];
    uint8_t division[TEAMS];
    bool rivals(int a, int b) const { return conference[a] == conference[b] && division[a] == division[b]; }
};

template <typename T>
void shuffle(std::vector<T>& items, Rng& rng)
{
    for (size_t i = items.size(); i > 1; i--)
        std::swap(items[i - 1], items[size_t(rng.below(int(i)))]);
}

// The weeks of the schedule, games as {first, second} pairs (home and away set later). Every
// division plays a double round robin in weeks 0-9 (a 5-team division rests one team a round);
// the resting teams of those weeks take their byes (1 a week in weeks 0, 1 and 9, 3 in weeks 2-8)
// or meet each other; weeks 10-16 are games between teams of different divisions with the last
// seven byes.
bool layweeks(const Alignment& align, Rng& rng, std::vector<Game>& games)
{
    games.clear();
    std::vector<int> resting[FIXED_WEEKS];
    bool met[TEAMS][TEAMS] = {};
    for (int conf = 0; conf < 2; conf++)
        for (int div = 0; div < 3; div++) {
            std::vector<int> teams;
            for (int t = 0; t < TEAMS; t++)
                if (align.conference[t] == conf && align.division[t] == div)
                    teams.push_back(t);
            if (teams.size() != 5 && teams.size() != 6)
                MK_fail("a division of other than 5 or 6 teams");
            shuffle(teams, rng);
            std::vector<int> weeks(10);
            for (int w = 0; w < 10; w++)
                weeks[size_t(w)] = w;
            shuffle(weeks, rng);
            // The circle method over six places; place 5 is nobody in a division of five.
            for (int round = 0; round < 10; round++) {
                int r = round % 5, week = weeks[size_t(round)];
                int pairs[3][2] = {{5, r}, {(r + 1) % 5, (r + 4) % 5}, {(r + 2) % 5, (r + 3) % 5}};
                for (auto& p : pairs) {
                    if (round >= 5)
                        std::swap(p[0], p[1]);
                    if (p[0] >= int(teams.size()) || p[1] >= int(teams.size())) {
                        resting[week].push_back(teams[size_t(p[0] >= int(teams.size()) ? p[1] : p[0])]);
                        continue;
                    }
                    int a = teams[size_t(p[0])], b = teams[size_t(p[1])];
                    games.push_back({a, b, true, -1, week});
                    met[a][b] = met[b][a] = true;
                }
            }
        }
    // Division rivals' two meetings are partners: one at each home.
    for (size_t i = 0; i < games.size(); i++)
        for (size_t j = i + 1; j < games.size(); j++)
            if (games[i].home == games[j].visitors && games[i].visitors == games[j].home) {
                games[i].partner = int(j);
                games[j].partner = int(i);
            }
    bool bye[TEAMS] = {};
    for (int w = 0; w < 10; w++) {
        int byes = w >= 2 && w <= 8 ? 3 : 1;
        std::vector<int> rest = resting[w];
        shuffle(rest, rng);
        std::stable_sort(rest.begin(), rest.end(), [&](int a, int b) { return bye[a] < bye[b]; });
        if (int(rest.size()) < byes || bye[rest[size_t(byes - 1)]])
            return false;
        for (int i = 0; i < byes; i++)
            bye[rest[size_t(i)]] = true;
        for (size_t i = size_t(byes); i + 1 < rest.size(); i += 2) {
            int a = rest[i], b = rest[i + 1];
            if (met[a][b] || align.rivals(a, b))
                return false;
            met[a][b] = met[b][a] = true;
            games.push_back({a, b, false, -1, w});
        }
    }
    std::vector<int> later;
    for (int t = 0; t < TEAMS; t++)
        if (!bye[t])
            later.push_back(t);
    if (later.size() != 7)
        return false;
    shuffle(later, rng);
    for (int w = 10; w < FIXED_WEEKS; w++) {
        bool done = false;
        for (int tries = 0; tries < 200 && !done; tries++) {
            std::vector<int> teams;
            for (int t = 0; t < TEAMS; t++)
                if (t != later[size_t(w - 10)])
                    teams.push_back(t);
            shuffle(teams, rng);
            std::vector<std::array<int, 2>> pairs;
            while (!teams.empty()) {
                int a = teams.back();
                teams.pop_back();
                size_t pick = teams.size();
                for (size_t i = 0; i < teams.size(); i++)
                    if (!met[a][teams[i]] && !align.rivals(a, teams[i])) {
                        pick = i;
                        break;
                    }
                if (pick == teams.size())
                    break;
                pairs.push_back({a, teams[pick]});
                teams.erase(teams.begin() + long(pick));
            }
            if (pairs.size() != 15)
                continue;
            for (const auto& p : pairs) {
                met[p[0]][p[1]] = met[p[1]][p[0]] = true;
                games.push_back({p[0], p[1], false, -1, w});
            }
            done = true;
        }
        if (!done)
            return false;
    }
    return true;
}

// The longest run at home or away of each team, by week.
int longestrun(const std::vector<Game>& games, int team)
{
    int side[FIXED_WEEKS];
    std::fill(side, side + FIXED_WEEKS, -1);
    for (const Game& g : games)
        if (g.home == team || g.visitors == team)
            side[g.week] = g.home == team;
    int run = 0, last = -1, longest = 0;
    for (int w = 0; w < FIXED_WEEKS; w++) {
        if (side[w] < 0)
            continue;
        run = side[w] == last ? run + 1 : 1;
        last = side[w];
        longest = std::max(longest, run);
    }
    return longest;
}

void flip(std::vector<Game>& games, size_t i)
{
    std::swap(games[i].home, games[i].visitors);
    if (games[i].partner >= 0)
        std::swap(games[size_t(games[i].partner)].home, games[size_t(games[i].partner)].visitors);
}

// Home and away: random, then games of teams with runs of four turned until none is left.
bool sethomes(std::vector<Game>& games, Rng& rng)
{
    for (size_t i = 0; i < games.size(); i++)
        if ((games[i].partner < 0 || size_t(games[i].partner) > i) && rng.below(2))
            flip(games, i);
    for (int step = 0; step < 20000; step++) {
        int worst = -1;
        for (int t = 0; t < TEAMS && worst < 0; t++)
            if (longestrun(games, t) >= 4)
                worst = t;
        if (worst < 0)
            return true;
        std::vector<size_t> mine;
        for (size_t i = 0; i < games.size(); i++)
            if (games[i].home == worst || games[i].visitors == worst)
                mine.push_back(i);
        size_t i = mine[size_t(rng.below(int(mine.size())))];
        int before = longestrun(games, games[i].home) + longestrun(games, games[i].visitors);
        flip(games, i);
        int after = longestrun(games, games[i].home) + longestrun(games, games[i].visitors);
        if (after > before && rng.below(4))
            flip(games, i);
    }
    return false;
}

FixedSchedule compose(const Alignment& align)
{
    Rng rng{20261214};
    for (int attempt = 0; attempt < 100000; attempt++) {
        std::vector<Game> games;
        if (!layweeks(align, rng, games) || !sethomes(games, rng))
            continue;
        FixedSchedule schedule;
        for (int w = 0; w < FIXED_WEEKS; w++) {
            std::vector<const Game*> week;
            for (const Game& g : games)
                if (g.week == w)
                    week.push_back(&g);
            int sunday = rng.below(int(week.size()));
            int monday = (sunday + 1 + rng.below(int(week.size()) - 1)) % int(week.size());
            for (int g = 0; g < FIXED_GAMES; g++) {
                if (g >= int(week.size())) {
                    schedule.games[w][g] = {255, 255, 0};
                    continue;
                }
                uint8_t slot = g == sunday ? 3 : g == monday ? 4 : uint8_t(1 + g % 2);
                schedule.games[w][g] = {uint8_t(week[size_t(g)]->visitors), uint8_t(week[size_t(g)]->home), slot};
            }
        }
        const char* why = nullptr;
        if (LDAT_checkrules(schedule, align.conference, align.division, &why))
            return schedule;
    }
    MK_fail("no schedule meets the league's rules");
}

void put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// The last season of the league teams (entry 1): wins, losses per team.
std::vector<uint8_t> lastseason()
{
    MkRoster roster = MKROST_league();
    int strength[TEAMS];
    for (int t = 0; t < TEAMS; t++) {
        int sum = 0, count = 0;
        for (uint16_t id : roster.teams[size_t(t)].ids)
            if (id != PLAYERID_NONE && id < roster.players.size()) {
                sum += PLAYER_salaryvalue(roster.players[id]);
                count++;
            }
        strength[t] = count ? sum * 16 / count : 0;
    }
    std::vector<int> order(TEAMS);
    for (int t = 0; t < TEAMS; t++)
        order[size_t(t)] = t;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return strength[a] > strength[b]; });
    Rng rng{0x1A57'5EA5ull};
    std::vector<uint8_t> entry(size_t(TEAMS) * 2);
    for (int rank = 0; rank < TEAMS; rank++) {
        int t = order[size_t(rank)];
        int wins = std::clamp(13 - rank * 10 / (TEAMS - 1) + rng.below(3) - 1, 0, 16);
        int ties = rng.below(8) == 0 && wins < 16 ? 1 : 0;
        entry[size_t(t) * 2] = uint8_t(wins);
        entry[size_t(t) * 2 + 1] = uint8_t(16 - wins - ties);
    }
    return entry;
}

// A historic game: the classic teams (first, second), the side with the ball and the side that must
// win (0 the second team, 1 the first), the scores of sides 0 and 1, period, seconds left, down,
// the ball on the possessing side's own yard line, yards to go, whether it was the title game (played
// on the championship's bowl field), and the description's wording ("%W" the side that must win,
// "%L" the other).
struct HistoricGame {
    uint16_t first, second;
    int possession, winner;
    int score0, score1;
    int period, seconds, down, ownyard, togo;
    bool titlegame;
    const char* description;
    const char* kickoff;
    const char* date;
};

// Teams taken in pairs from the coded classic teams, so that winning one unlocks them.
const HistoricGame HistoricGames[SITU_PRESETS] = {
    {155, 156, 1, 1, 24, 20, 4, 112, 1, 20, 10, true,
     "DOWN 24-20 WITH 1:52 LEFT IN THE TITLE GAME, THE %W MUST DRIVE 80 YARDS AGAINST THE %L.", "1:00 PM", "JANUARY 14, 1968"},
    {157, 158, 0, 0, 13, 14, 4, 35, 4, 66, 1, false,
     "FOURTH AND ONE AT THE 34 WITH 35 SECONDS LEFT: THE %W NEED POINTS TO BEAT THE %L.", "7:30 PM", "DECEMBER 2, 1974"},
    {160, 152, 0, 1, 17, 17, 5, 300, -1, 35, 10, false,
     "OVERTIME IN THE SNOW. THE %W RECEIVE THE KICK-OFF AND THE FIRST SCORE WINS AGAINST THE %L.", "12:30 PM", "DECEMBER 31, 1967"},
    {159, 153, 0, 0, 21, 27, 4, 68, 1, 25, 10, false,
     "TRAILING 27-21 WITH 1:08 LEFT, THE %W START AT THEIR OWN 25 AGAINST THE %L.", "4:05 PM", "JANUARY 4, 1981"},
    {154, 188, 0, 0, 20, 20, 4, 5, 0, 48, 2, false,
     "A TOUCHDOWN TIED IT AT 20-20 WITH FIVE SECONDS LEFT. THE %W GO FOR TWO TO BEAT THE %L.", "8:15 PM", "NOVEMBER 23, 1972"},
    {181, 182, 1, 0, 10, 7, 4, 140, 1, 30, 10, false,
     "UP 10-7 WITH 2:20 LEFT, THE %W DEFENCE MUST STOP THE %L AT THEIR OWN 30.", "1:00 PM", "DECEMBER 23, 1972"},
    {183, 187, 1, 1, 3, 0, 3, 90, 2, 45, 7, false,
     "A SCORELESS BATTLE IN THE MUD: THE %W HAVE THE BALL AT MIDFIELD, THE %L LEAD 3-0.", "1:00 PM", "JANUARY 7, 1979"},
    {185, 180, 0, 0, 28, 31, 4, 23, 3, 82, 6, false,
     "THIRD AND SIX AT THE 18 WITH 23 SECONDS LEFT. THE %W TRAIL THE %L 31-28.", "9:00 PM", "OCTOBER 19, 1983"},
    {184, 186, 1, 1, 7, 3, 2, 110, 1, 20, 10, false,
     "TWO-MINUTE DRILL BEFORE THE HALF: THE %W TRAIL THE %L 7-3 AND NEED POINTS.", "6:30 PM", "SEPTEMBER 12, 1976"},
    {179, 189, 1, 0, 35, 38, 4, 150, -1, 20, 10, false,
     "A SHOOT-OUT: THE %W TRAIL THE %L 38-35 AND RECEIVE THE KICK-OFF WITH 2:30 LEFT.", "4:00 PM", "JANUARY 10, 1982"},
};

std::string teamname(const MkRoster& roster, uint16_t id)
{
    const TeamHeader& h = roster.teams.at(id).header;
    std::string name = std::string(h.location1) + " " + h.name;
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string fill(const char* wording, const std::string& winner, const std::string& loser)
{
    std::string out;
    for (const char* c = wording; *c; c++) {
        if (c[0] == '%' && (c[1] == 'W' || c[1] == 'L')) {
            out += c[1] == 'W' ? winner : loser;
            c++;
        } else {
            out += *c;
        }
    }
    return out;
}

void copyfield(char* field, size_t size, const std::string& text, const char* what)
{
    if (text.empty() || text.size() >= size)
        MK_fail(std::string("historic game ") + what + " does not fit: " + text);
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size());
}

std::vector<uint8_t> presetentry()
{
    const MkRoster roster = MKROST_league();
    constexpr int32_t PERIOD = 300;
    std::vector<uint8_t> entry;
    for (int n = 0; n < SITU_PRESETS; n++) {
        const HistoricGame& g = HistoricGames[n];
        if (g.first < LEAGUE_SLOTS || g.second < LEAGUE_SLOTS || g.first >= roster.teams.size() ||
            g.second >= roster.teams.size())
            MK_fail("a historic game's team is not a classic team of the roster file");
        SituationPreset p{};
        SituationRec& r = p.situation;
        r.first = g.first;
        r.second = g.second;
        r.possession = uint16_t(g.possession);
        r.timeouts[0] = r.timeouts[1] = uint8_t(g.period >= 3 ? 2 : 3);
        r.scores[0] = uint8_t(g.score0);
        r.scores[1] = uint8_t(g.score1);
        r.phase = uint16_t(g.period);
        r.secondsleft = uint16_t(g.seconds);
        r.down = int16_t(g.down);
        // The own yard line of the side with the ball, from side 0's view.
        const int32_t offence = (g.ownyard - 50) * SITU_YARD;
        r.spot = g.possession == 0 ? offence : -offence;
        r.distance = g.togo * SITU_YARD;
        r.periodlength = uint16_t(PERIOD);
        r.preset = int8_t(n);
        p.bowlfield = int16_t(g.titlegame ? 1 : 0);
        p.winner = int16_t(g.winner);
        // Side 0 is the second team, side 1 the first.
        const std::string side[2] = {teamname(roster, g.second), teamname(roster, g.first)};
        copyfield(p.description, sizeof p.description, fill(g.description, side[g.winner], side[g.winner ^ 1]), "description");
        copyfield(p.kickoff, sizeof p.kickoff, g.kickoff, "kick-off time");
        copyfield(p.date, sizeof p.date, g.date, "date");
        if (g.seconds > PERIOD || (g.period < 1 || g.period > 5))
            MK_fail("a historic game's clock is outside its period");
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&p);
        entry.insert(entry.end(), bytes, bytes + sizeof p);
    }
    SituationPreset back[SITU_PRESETS];
    const char* why = nullptr;
    if (!SITU_parsepresets(entry.data(), uint32_t(entry.size()), uint32_t(roster.teams.size()), back, &why))
        MK_fail(std::string("the historic games do not read back: ") + (why ? why : ""));
    return entry;
}

std::string surnameof(const PlayerEntry& p)
{
    const std::string name(p.name, strnlen(p.name, sizeof p.name));
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Entry 2. Half the pool reuses league surnames that the commentary speaks, the rest is joined
// from syllables (unspoken, 901 and up); a tenth or so is longer than 10 letters.
std::vector<uint8_t> prospectnames(const MkRoster& roster)
{
    static const char* const FIRST[] = {"BAR", "COR", "DEL", "FEN", "GAR", "HOL", "KES", "LAN", "MOR", "NED",
                                        "OST", "PEL", "QUIN", "RAD", "SOL", "TAV", "ULM", "VAR", "WES", "YOR",
                                        "ZAN", "BRO", "CRA", "DRU", "GLE", "HAR", "MAL", "TRE"};
    static const char* const MIDDLE[] = {"A", "E", "I", "O", "U", "EL", "AN", "ER", "IS", "OR"};
    static const char* const LAST[] = {"BY", "DON", "FORD", "GATE", "HAM", "KIN", "LEY", "MAN", "NER", "ROW",
                                       "SON", "TON", "VIK", "WELL", "STROM", "DALE", "BECK", "FIELD"};
    Rng rng{0x50524F53ull};
    std::vector<std::pair<std::string, uint16_t>> pool;
    auto known = [&](const std::string& s) {
        for (const auto& e : pool)
            if (e.first == s)
                return true;
        return false;
    };
    for (const PlayerEntry& p : roster.players) {
        uint16_t speech = PLAYER_speech(p);
        std::string s = surnameof(p);
        if (pool.size() >= PROSPECT_NAMES / 2)
            break;
        if (speech < 1 || speech > 900 || s.empty() || s.size() > PROSPECT_SURNAMELENGTH || known(s))
            continue;
        bool letters = std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (letters)
            pool.emplace_back(s, speech);
    }
    uint16_t unspoken = 901;
    while (pool.size() < size_t(PROSPECT_NAMES)) {
        std::string s = FIRST[rng.below(int(std::size(FIRST)))];
        int middles = rng.below(10) == 0 ? 3 : rng.below(2);
        for (int k = 0; k < middles; k++)
            s += MIDDLE[rng.below(int(std::size(MIDDLE)))];
        s += LAST[rng.below(int(std::size(LAST)))];
        if (s.size() > size_t(PROSPECT_SURNAMELENGTH) || known(s))
            continue;
        pool.emplace_back(s, unspoken++);
    }
    std::vector<uint8_t> entry;
    for (const auto& [name, speech] : pool) {
        uint8_t bytes[PROSPECT_NAMEBYTES] = {};
        std::memcpy(bytes, name.data(), name.size());
        bytes[PROSPECT_SURNAMELENGTH] = uint8_t(speech & 0xFF);
        bytes[PROSPECT_SURNAMELENGTH + 1] = uint8_t(speech >> 8);
        entry.insert(entry.end(), bytes, bytes + sizeof bytes);
    }
    return entry;
}

// Entry 3. Templates 5 and 13 are fixed rows; the rest, per position, copy a league player of the
// position (jersey, weight, height) with his ratings scaled from 70 to 100 percent (a few stars
// keep them all), and a development scale 60..140.
std::vector<uint8_t> prospecttemplates(const MkRoster& roster)
{
    static const uint8_t QB13[PROSPECT_TEMPLATEBYTES] = {14,  0,   79,  76,  73,  143, 176, 153, 148, 110, 25,
                                                        130, 204, 184, 12,  12,  110, 51,  51,  25,  25,  204};
    static const uint8_t K5[PROSPECT_TEMPLATEBYTES] = {2,  21, 70, 21, 72,  112, 95,  114, 25, 145, 25,
                                                      25, 25, 25, 193, 211, 5,  10, 206, 13,  7,   191};
    Rng rng{0x54454D50ull};
    std::vector<int> positions;
    for (int c = 0; c < 23; c++)
        for (int k = 0; k < PROSPECT_POSITIONCOUNT[c]; k++)
            positions.push_back(c);
    shuffle(positions, rng);
    // Index 5 a kicker and 13 a quarterback, by swapping with the first such elsewhere.
    auto place = [&](size_t at, int code) {
        if (positions[at] == code)
            return;
        for (size_t i = 0; i < positions.size(); i++)
            if (i != 5 && i != 13 && positions[i] == code) {
                std::swap(positions[i], positions[at]);
                return;
            }
    };
    place(5, 21);
    place(13, 0);
    std::vector<std::vector<const PlayerEntry*>> bypos(23);
    for (const PlayerEntry& p : roster.players)
        if (!PLAYER_isempty(p) && PLAYER_poscode(p) < 23 && p.jersey >= 1 && p.jersey <= 99)
            bypos[size_t(PLAYER_poscode(p))].push_back(&p);
    std::vector<uint8_t> entry;
    for (size_t m = 0; m < positions.size(); m++) {
        uint8_t bytes[PROSPECT_TEMPLATEBYTES] = {};
        if (m == 5 || m == 13) {
            std::memcpy(bytes, m == 5 ? K5 : QB13, sizeof bytes);
        } else {
            int code = positions[m];
            const auto& list = bypos[size_t(code)];
            if (list.empty())
                MK_fail("the league has no player of a prospect template's position");
            const PlayerEntry& base = *list[size_t(rng.below(int(list.size())))];
            int share = rng.below(12) == 0 ? 100 : 70 + rng.below(26);
            bytes[0] = base.jersey;
            bytes[1] = uint8_t(code);
            bytes[2] = uint8_t(60 + rng.below(81));
            bytes[3] = base.ratings[RATING_WEIGHT];
            bytes[4] = base.ratings[RATING_HEIGHT];
            for (int r = 0; r < 17; r++)
                bytes[5 + r] = uint8_t(std::min(255, base.ratings[RATING_STRENGTH + r] * share / 100));
        }
        entry.insert(entry.end(), bytes, bytes + sizeof bytes);
    }
    return entry;
}

}  // namespace

void MK_leaguedata(const MkContext& context)
{
    Alignment align;
    for (int t = 0; t < TEAMS; t++) {
        align.conference[t] = LEAGUE_slotconference(t);
        align.division[t] = LEAGUE_slotdivision(t);
    }
    FixedSchedule schedule = compose(align);
    std::vector<uint8_t> entry;
    for (int w = 0; w < FIXED_WEEKS; w++)
        for (int g = 0; g < FIXED_GAMES; g++) {
            const FixedGame& game = schedule.games[w][g];
            put16(entry, game.visitors);
            put16(entry, game.home);
            put16(entry, game.slot);
        }
    const MkRoster league = MKROST_league();
    std::vector<uint8_t> file = MKARC_build({{entry, true},
                                             {lastseason(), false},
                                             {prospectnames(league), false},
                                             {prospecttemplates(league), false},
                                             {presetentry(), false}},
                                            LEAGUEDAT_ENTRIES);
    // The game's reader takes it back as written.
    FixedSchedule back;
    const char* why = nullptr;
    if (!LDAT_parsefile(file.data(), uint32_t(file.size()), back, &why))
        MK_fail(std::string("league.dat does not read back: ") + (why ? why : ""));
    if (!LDAT_checkrules(back, align.conference, align.division, &why))
        MK_fail(std::string("league.dat breaks the league's rules: ") + (why ? why : ""));
    LastSeasonRecords last;
    if (!LDAT_parselastseasonfile(file.data(), uint32_t(file.size()), last, &why))
        MK_fail(std::string("league.dat's last season does not read back: ") + (why ? why : ""));
    static ProspectData prospects;
    if (!LDAT_parseprospectsfile(file.data(), uint32_t(file.size()), prospects, &why))
        MK_fail(std::string("league.dat's draft prospects do not read back: ") + (why ? why : ""));
    MK_writefile(context.programdir + "league.dat", file);
}
