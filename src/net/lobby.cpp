/*
 * Runs a network match set up by an outside lobby through a file of key and value lines.
 * detectonlinelobby finds the file from the command line, and lobbygamestate then reads it,
 * combines it with the user's own settings, sets up teams, controller and stadium, and connects to
 * the peer. The user's settings are held in savedsettings meanwhile and come back through
 * lobbyfree. At the end setnetgameend records an early exit, and writelobbyreport closes the
 * session, writes the result file and frees the lobby's texts. The order matters: the report still
 * needs the texts and settings that lobbyend gives up.
 */
#include "net/lobby.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/ratings.h"
#include "league/rosterdb.h"
#include "league/savedgame.h"
#include "league/stadiums.h"
#include "match/coachmode.h"
#include "match/gamestart.h"
#include "match/matchinput.h"
#include "match/state.h"
#include "net/net.h"
#include "net/netstart.h"
#include "net/session.h"
#include "net/sessionlayer.h"
#include "scene/loadingscreen.h"
#include "ui/textformats.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

LobbyState lobbystate = {0, nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}};

namespace {

// The order must match KEYS: parselobbyline uses the index it finds there as one of these ids, and
// as the index into lobbystate.given.
enum : int {
    KEY_SESSION, KEY_PLAYER, KEY_HOMETEAM, KEY_AWAYTEAM, KEY_STADIUM, KEY_HOMECONTROL, KEY_AWAYCONTROL,
    KEY_HOST, KEY_ADDRESS, KEY_COMMENTARY, KEY_PASSING, KEY_DISPLAY, KEY_LOCK, KEY_ANYPLAYER, KEY_FIRSTDOWN,
    KEY_QUARTER, KEY_INJURIES, KEY_STATS, KEY_COACH, KEY_PROFILE, KEY_SKILL, KEY_STYLE, KEY_TIME, KEY_WEATHER,
};
const char* const KEYS[LOBBY_KEYS] = {
    "SESSION_ID", "PLAYER_NAME", "HOME_TEAM", "AWAY_TEAM", "STADIUM_NUM", "HOME_CONTROL", "AWAY_CONTROL",
    "HOST_GAME", "IP_ADDRESS", "COMMENTARY", "PASSING_MODE", "PLAYER_DISP", "PLAYER_LOCK", "ANY_PLAYER",
    "FIRSTDOWN", "QUARTER_LEN", "INJURIES", "OUTPUT_STATS", "COACH_MODE", "USER_PROFILE", "SKILL_LEVEL",
    "GAME_STYLE", "TIME_OF_DAY", "WEATHER",
};
constexpr int16_t DEFAULTHOME = 3;
constexpr int16_t DEFAULTAWAY = 13;
constexpr int32_t MAXQUARTERMINUTES = 60;
constexpr uint16_t NOSTADIUM = 0xFFFF;

// The user's own settings, meaningful only while settingssaved is true.
uint8_t savedsettings[USERSETTINGS_SIZE];
bool settingssaved;
uint16_t filestadium = NOSTADIUM;   // the file's stadium, checked once the home team is known

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An optional sign, then digits; anything else reads as 0. Bounded so that no value overflows.
int32_t number(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int64_t value = 0;
    // Once the value has nine digits further ones are skipped, so the largest result is 999999999:
    // "12345678901" reads as 123456789. Reading stops at the first other character, so "12x" reads
    // as 12.
    for (; *text >= '0' && *text <= '9'; text++)
        if (value < 100000000) value = value * 10 + (*text - '0');
    return int32_t(negative ? -value : value);
}

// Replaces the text, so the last line of a repeated key wins. The old copy is freed first, which
// means text must not point into it, and when memory runs out the slot stays null.
void settext(char*& slot, const char* text) {
    if (slot) MEM_free(0, slot);
    slot = nullptr;
    const size_t n = std::strlen(text);
    if (auto* copy = static_cast<char*>(MEM_alloc(0, uint32_t(n + 1)))) {
        std::memcpy(copy, text, n + 1);
        slot = copy;
    }
}

void freetext(char*& slot) {
    if (slot) MEM_free(0, slot);
    slot = nullptr;
}

int8_t controllervalue(int32_t v) {
    // The number is cut to a signed byte before the checks, so 255 counts as -1 and 256 as 0. -1
    // means no controller on that side, as does a number the machine does not have.
    const auto c = int8_t(v);
    if (c < 0) return -1;
    return c < controllercount && c < MATCH_CONTROLLERS ? c : int8_t(-1);
}

// Puts a range of the user's own bytes back, both ends included: (100, 102) copies three bytes.
void userbytes(int from, int to) {
    std::memcpy(usersettings + from, savedsettings + from, size_t(to - from + 1));
}

// These names and the ones in STYLES bring their own line ends for the report.
const char* const SKILLS[4] = {"Easy\n", "Pro\n", "All Pro\n", "All Tolvar\n"};
const char* const STYLES[3] = {"Traditional\n", "Arcade\n", "One Button\n"};
const char* const CAPTIONS[17] = {"STR", "AGI", "SPD", "ACC", "AWR", "CTH", "CAR", "THP", "THA",
                                  "KPW", "KAC", "BTK", "TAK", "IMP", "PBK", "RBK", "INJ"};
const char* const POSITIONS[23] = {"QB", "HB", "FB", "WR", "TE", "LT", "LG", "C", "RG", "RT", "LE", "RE",
                                   "DT", "LOLB", "LILB", "RILB", "ROLB", "LCB", "RCB", "FS", "SS", "K", "P"};

void playertable(std::FILE* f, const TeamRecord& team) {
    std::fprintf(f, "%-12s\t%-4s\t%6s\t%6s\t", "Name", "Pos", "Weight", "Height");
    for (const char* caption : CAPTIONS) std::fprintf(f, "%s\t", caption);
    std::fprintf(f, "\n\n");
    for (int slot = 0; slot < ROSTER_SLOTS; slot++) {
        // 0xFFFF marks an empty roster slot.
        if (team.ids[slot] == 0xFFFF) continue;
        const PlayerEntry& p = team.players[slot];
        // The position is in the low six bits. Codes of 23 and above have no name and print blank.
        const int code = p.position & 0x3F;
        char height[16];
        TEXT_height(PLAYER_rating(team.players, slot, 1), height, sizeof height);
        std::fprintf(f, "%-12.12s\t%-4s\t%-6d\t%-6s\t", p.name, code < 23 ? POSITIONS[code] : "",
                     PLAYER_rating(team.players, slot, 0), height);
        // Ratings 0 and 1 are the weight and height printed above, so 2 to 18 match the 17
        // captions in order. They are scaled so that 253 prints as 100, and 200 as 79.
        for (int r = 2; r <= 18; r++) std::fprintf(f, "%d\t", PLAYER_rating(team.players, slot, r) * 100 / 253);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "\n");
}

void statsblock(std::FILE* f, const TeamRecord& team, const char* side) {
    const int16_t* s = team.teamtotals;
    // The precision stops the read after 21 characters, so the name needs no closing NUL.
    std::fprintf(f, "%s\n%.21s %d\n", side, team.header.statname, team.score);
    // The total is in seconds: 754 prints as 12:34.
    std::fprintf(f, "Possession\t%7d:%02d\n", s[11] / 60, s[11] % 60);
    std::fprintf(f, "Passing\t\t%4d - %3d\n", s[22], s[1]);
    std::fprintf(f, "Rushing\t\t%4d - %3d\n", s[21], s[2]);
    std::fprintf(f, "Total\t\t%4d - %3d\n", s[21] + s[22], s[1] + s[2]);
    std::fprintf(f, "First Downs\t%10d\n", s[12]);
    std::fprintf(f, "Third Downs\t%4d - %3d\n", s[5], s[4]);
    std::fprintf(f, "Fourth Downs%4d - %3d\n", s[7], s[6]);
    std::fprintf(f, "Penalties\t%4d - %3d\n", s[8], s[9]);
    std::fprintf(f, "Turnovers\t%10d\n\n", s[3]);
}

}  // namespace

const char* lobbysettingsname(const char* commandline) {
    if (!commandline) return nullptr;
    // The longer word is tested first, because the shorter one is its beginning and would match it
    // too.
    if (std::strstr(commandline, "dozedizad2")) return "VKDNET2.SET";
    if (std::strstr(commandline, "dozedizad")) return "VKDNET.SET";
    return nullptr;
}

// Takes one line of a key and a value, each ending at a blank, so a value with spaces keeps its
// first word only. A line without a value or with an unknown key changes nothing.
void parselobbyline(const char* line) {
    if (!line) return;
    char key[LOBBY_LINE], value[LOBBY_LINE];
    const char* at = line;
    // The line is read up to LOBBY_LINE - 1 characters, so either token fits its buffer with the
    // NUL.
    const char* end = line + strnlen(line, LOBBY_LINE - 1);
    auto token = [&](char* out) {
        while (at < end && blank(*at)) at++;
        size_t n = 0;
        while (at < end && !blank(*at)) out[n++] = *at++;
        out[n] = 0;
        return n > 0;
    };
    if (!token(key) || !token(value)) return;
    int id = 0;
    while (id < LOBBY_KEYS && std::strcmp(key, KEYS[id]) != 0) id++;
    if (id == LOBBY_KEYS) return;
    // Marked before the value is checked: a key with an unusable value still counts as given, and
    // lobbyapplysettings relies on that for the stadium.
    lobbystate.given[id] = true;
    const int32_t v = number(value);
    LobbyState& s = lobbystate;
    switch (id) {
    case KEY_SESSION: settext(s.sessionid, value); break;
    case KEY_PLAYER: settext(s.playername, value); break;
    case KEY_ADDRESS: settext(s.peeraddress, value); break;
    case KEY_PROFILE: settext(s.profilename, value); break;
    // The number is cut to a byte first, so 259 means team 3. One beyond the roster's teams gives
    // the default team.
    case KEY_HOMETEAM: hometeam = uint8_t(v) < ROST_teamcount() ? int16_t(uint8_t(v)) : DEFAULTHOME; break;
    case KEY_AWAYTEAM: awayteam = uint8_t(v) < ROST_teamcount() ? int16_t(uint8_t(v)) : DEFAULTAWAY; break;
    case KEY_STADIUM: filestadium = uint8_t(v) < STADIUM_BASECOUNT ? uint8_t(v) : NOSTADIUM; break;
    case KEY_HOMECONTROL: s.homecontrol = controllervalue(v); break;
    case KEY_AWAYCONTROL: s.awaycontrol = controllervalue(v); break;
    case KEY_HOST: s.host = v == 1; break;
    case KEY_COMMENTARY: usersettings[95] = v == 1; break;
    case KEY_PASSING: usersettings[USET_PASSINGMODE] = v != 0; break;
    // File values 0, 1, 2 and 3 become label modes 2, 0, 1 and 3; anything else becomes 0.
    case KEY_DISPLAY: s.labelmode = v == 0 ? 2 : v == 2 ? 1 : v == 3 ? 3 : 0; break;
    case KEY_LOCK: usersettings[5] = v == 1; break;
    case KEY_ANYPLAYER: s.anyplayer = v == 1; break;
    case KEY_FIRSTDOWN: usersettings[98] = v == 1; break;
    case KEY_QUARTER: {
        // Held to 0 to 60 minutes, so the seconds stay within 3600 and fit an int16_t. 5 gives 300
        // in both places; 0 stays 0 in the settings word but plays as a period of 60 seconds.
        const int32_t minutes = v < 0 ? 0 : v > MAXQUARTERMINUTES ? MAXQUARTERMINUTES : v;
        USET_setword(USET_QUARTERLENGTH, uint16_t(minutes * 60));
        s.periodlength = int16_t(minutes ? minutes * 60 : 60);
        break;
    }
    case KEY_INJURIES: usersettings[USET_INJURIES] = v == 1; break;
    case KEY_STATS: s.report = v == 1; break;
    case KEY_COACH: s.coachmode = v == 1; break;
    case KEY_SKILL: usersettings[USET_SKILL] = uint8_t(v & 3); break;
    case KEY_STYLE: matchstyle = uint8_t(v & 1); break;
    case KEY_TIME: nightgame = v == 1; break;
    case KEY_WEATHER:
        // The remainder keeps the number's sign; a negative one would index before the weather
        // tables, so it plays clear weather.
        matchweather = uint16_t(v % 4 < 0 ? 0 : v % 4);
        break;
    default: break;
    }
}

void readlobbyfile(std::FILE* file) {
    char line[LOBBY_LINE];
    // A null file reads as an empty one, and closing the file is left to the caller.
    while (file && std::fgets(line, sizeof line, file)) {
        const size_t n = std::strlen(line);
        // The rest of an over-long line is not a line of its own.
        if (n == sizeof line - 1 && line[n - 1] != '\n') {
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {
            }
        }
        parselobbyline(line);
    }
}

void readlobbysettings() {
    if (!lobbystate.filename) return;
    std::FILE* file = std::fopen(lobbystate.filename, "r");
    if (!file) return;
    readlobbyfile(file);
    std::fclose(file);
}

void lobbydefaults(uint8_t* settings) {
    const std::unique_ptr<uint8_t[]> live(new uint8_t[USERSETTINGS_SIZE]);
    std::memcpy(live.get(), usersettings, USERSETTINGS_SIZE);
    USET_setdefaults();
    std::memcpy(settings, usersettings, USERSETTINGS_SIZE);
    std::memcpy(usersettings, live.get(), USERSETTINGS_SIZE);
    settings[11] = 2;
    settings[13] = 0;
    settings[96] = 0;
    settings[97] = 0;
    settings[121] = 90;
    settings[122] = 2;
    settings[125] = 1;
    settings[132] = 0;
}

// Must come before the file is read, since it also forgets which keys an earlier file gave. A
// second call before lobbyrestoresettings would save the lobby's settings as the user's own.
void lobbysavesettings() {
    std::memcpy(savedsettings, usersettings, sizeof savedsettings);
    settingssaved = true;
    lobbydefaults(usersettings);
    std::memset(lobbystate.given, 0, sizeof lobbystate.given);
    filestadium = NOSTADIUM;
}

// Needs the copy made by lobbysavesettings and the file already read. A key the file did not give
// falls back to the user's saved value or, for the display, any-player and coach keys, to 0.
void lobbyapplysettings() {
    LobbyState& s = lobbystate;
    if (!s.given[KEY_COMMENTARY]) usersettings[95] = savedsettings[95];
    if (!s.given[KEY_PASSING]) usersettings[USET_PASSINGMODE] = savedsettings[USET_PASSINGMODE];
    if (!s.given[KEY_LOCK]) usersettings[5] = savedsettings[5];
    if (!s.given[KEY_FIRSTDOWN]) usersettings[98] = savedsettings[98];
    if (!s.given[KEY_QUARTER]) {
        userbytes(0, 1);
        // The mask keeps the word from turning negative as an int16_t. A 0 is replaced by 60 where
        // it goes into gamestate.
        s.periodlength = int16_t(USET_word(USET_QUARTERLENGTH) & 0x7FFF);
    }
    if (!s.given[KEY_INJURIES]) usersettings[USET_INJURIES] = savedsettings[USET_INJURIES];
    if (!s.given[KEY_SKILL]) usersettings[USET_SKILL] = savedsettings[USET_SKILL];
    if (!s.given[KEY_DISPLAY]) s.labelmode = 0;
    if (!s.given[KEY_ANYPLAYER]) s.anyplayer = 0;
    if (!s.given[KEY_COACH]) s.coachmode = 0;
    // The user's own camera, sound, detail, display and controller settings, whatever the file says.
    userbytes(57, 94);
    // The ranges around here leave out bytes 5, 95 and 98, which the file may have set. Widening
    // one over them would undo the lobby's choice.
    userbytes(100, 102);
    userbytes(119, 123);
    userbytes(125, 128);
    userbytes(132, 132);
    userbytes(134, 136);
    userbytes(137, 158);
    userbytes(159, 6814);
    userbytes(6815, 6830);
    // A stadium the data does not have: the home team's own.
    if (s.given[KEY_STADIUM]) {
        if (filestadium != NOSTADIUM) {
            matchstadium = filestadium;
        } else if (hometeam >= 0 && hometeam < int32_t(ROST_teamcount())) {
            // A record of its own, so that reading the header does not touch the live home team.
            const std::unique_ptr<TeamRecord> team(new TeamRecord{});
            TEAM_loadheader(uint16_t(hometeam), *team);
            matchstadium = team->header.stadium;
        }
    }
    gamestate.labelmode = s.labelmode;
    gamestate.anyplayer = s.anyplayer;
    gamestate.periodlength = s.periodlength ? s.periodlength : 60;
    CTRL_setsaved(s.coachmode != 0);
}

// The flag makes a second call harmless: later changes to the settings are not overwritten by the
// old copy.
void lobbyrestoresettings() {
    if (!settingssaved) return;
    std::memcpy(usersettings, savedsettings, sizeof savedsettings);
    settingssaved = false;
}

// The slots become null, so this may run again. The file name is a string literal and is not
// freed.
void lobbyfree() {
    freetext(lobbystate.playername);
    freetext(lobbystate.peeraddress);
    freetext(lobbystate.profilename);
    freetext(lobbystate.sessionid);
    lobbyrestoresettings();
}

void lobbywritereport(std::FILE* f) {
    const LobbyState& s = lobbystate;
    std::fprintf(f, "PLAYER_NAME: %s\n", s.playername ? s.playername : "");
    std::fprintf(f, "SESSION_ID: %s\n\n", s.sessionid ? s.sessionid : "");
    const RosterHeader& roster = ROST_header();
    std::fprintf(f, "Executable Version: not available\n");
    std::fprintf(f, "Roster Used: %d/%d/%d crc: %d\n", roster.month, roster.day, roster.minute, int32_t(roster.fileid));
    std::fprintf(f, "Skill Level: ");
    if (usersettings[USET_SKILL] < 4) std::fputs(SKILLS[usersettings[USET_SKILL]], f);
    std::fprintf(f, "Game Style: ");
    if (matchstyle < 3) std::fputs(STYLES[matchstyle], f);
    if (gamestate.periodlength == 60)
        std::fprintf(f, "Quarter Length: 1 minute\n");
    else
        std::fprintf(f, "Quarter Length: %d minutes\n", gamestate.periodlength / 60);
    if (usersettings[USET_COACHMODE]) std::fprintf(f, "Coach Mode active.\n");
    std::fprintf(f, "\n");
    const TeamRecord* home = TEAM_data(0);
    const TeamRecord* away = TEAM_data(1);
    // After an early end the scores and clock come from the snapshot in lobbystate, not from the
    // teams. A normal end needs both team records; without them just the heading and the last line
    // are written.
    if (s.terminated) {
        std::fprintf(f, "GAME END: TERMINATED\n");
        std::fprintf(f, "QUITTER: %d \nQTR: %d  \nTIME: %d\n", s.quitter, s.period, s.secondsleft);
        std::fprintf(f, "HOME: %.21s (%d)\n", home ? home->header.statname : "", s.homescore);
        std::fprintf(f, "AWAY: %.21s (%d)\n", away ? away->header.statname : "", s.awayscore);
    } else if (home && away) {
        std::fprintf(f, "GAME END: NORMAL\n");
        std::fprintf(f, "HOME: %.21s (%d)\n\n", home->header.statname, home->score);
        playertable(f, *home);
        std::fprintf(f, "AWAY: %.21s (%d)\n\n", away->header.statname, away->score);
        playertable(f, *away);
        std::fprintf(f, "\n\n");
        std::fprintf(f, "STATISTICS\n\n");
        statsblock(f, *home, "HOME");
        statsblock(f, *away, "AWAY");
    }
    std::fprintf(f, "END OF GAME");
}

// The report goes to a temporary file that takes the final name only when complete, so a reader of
// path does not find half a report.
bool lobbyreportfile(const char* path) {
    if (!path) return false;
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    lobbywritereport(f);
    const bool written = !std::ferror(f);
    // fclose comes first so that the file is closed in any case. It is checked as well, because
    // buffered text may fail to be written only then. On failure the temporary file is removed.
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void lobbyend() {
    lobbyfree();
    currentmode = nullptr;
}

// Setting terminated is what turns the report into the early-end form. Score, period and clock are
// copied here because the report is written later, after the session has been closed.
void setnetgameend(int32_t quitter) {
    LobbyState& s = lobbystate;
    s.terminated = 1;
    const TeamRecord* home = TEAM_data(0);
    const TeamRecord* away = TEAM_data(1);
    s.homescore = home ? uint8_t(home->score) : 0;
    s.awayscore = away ? uint8_t(away->score) : 0;
    s.period = uint8_t(gamestate.gamephase);
    s.secondsleft = gamestate.secondsleft;
    s.quitter = int8_t(quitter);
}

void writelobbyreport() {
    NET_statesaveload(NETTAG("load"));
    NET_close();
    const NetLinkStats link = NET_linkstats();
    // The traffic line is printed only with the checksums option and when a link was chosen.
    if (launchoptions.checksums && link.chosen) {
        std::printf("NETSTATS %llu %llu %u\n", static_cast<unsigned long long>(link.bytessent),
                    static_cast<unsigned long long>(link.bytesreceived), link.ms);
        std::fflush(stdout);
    }
    // Must stay before lobbyend, which frees the player and session names and puts back the user's
    // settings, the skill level in the report among them.
    if (lobbystate.report) lobbyreportfile("mnetstat.res");
    lobbyend();
}

// Ends the match early and lets the program exit. In a lobby game the snapshot is taken before
// anything is closed, and the exit state is set after the report is done.
int32_t endnetgame() {
    if (lobbystate.lobby) {
        // The in-game menus of a lobby game are driven by its one local controller.
        setnetgameend(lobbystate.homecontrol >= 0 ? lobbystate.homecontrol : lobbystate.awaycontrol);
        writelobbyreport();
    } else {
        JOY_buildteamlists();
        NET_statesaveload(NETTAG("load"));
        NET_close();
    }
    AppState.store(APPSTATE_EXITING);
    return 0;
}

// Opens the file just to learn that it exists. The name stays in lobbystate for readlobbysettings,
// and a missing file leaves the lobby flag as it was.
int detectonlinelobby() {
    lobbystate.filename = lobbysettingsname(APP_commandline());
    if (!lobbystate.filename) return lobbystate.lobby;
    if (std::FILE* file = std::fopen(lobbystate.filename, "r")) {
        lobbystate.lobby = 1;
        std::fclose(file);
    }
    return lobbystate.lobby;
}

namespace {
// Two texts of at most 21 characters, a comma, a space and the NUL take 45 bytes.
char lobbyplace[48];
}  // namespace

const char* lobbyplacetext() { return lobbyplace; }

// The numbered steps depend on each other: the settings come first, then the league's data, the
// controller and stadium, the teams, the connection, and last the copies the match itself reads.
void lobbygamestate() {
    LobbyState& s = lobbystate;
    // 1-4: the file's match over the lobby defaults, the user's own fields kept.
    matchweather = 0;
    // Weather and time of day have no saved user value to fall back on, so they are cleared before
    // the file is read. Clearing them later would undo its TIME_OF_DAY and WEATHER lines.
    nightgame = 0;
    lobbysavesettings();
    readlobbysettings();
    lobbyapplysettings();
    // 5.
    demorequest = 1;
    SVGM_clear();
    // 6-7: the league's roster file, as the front end loads it; the front end's screens, fonts and
    // helmet objects are not made, since no menu opens.
    ROST_loadfiles();
    // 8.
    for (int side = 0; side < 2; side++) {
        if (TeamRecord* team = TEAM_data(side)) {
            team->chosenbook = -1;
            team->flags = 0;
        }
    }
    if (s.profilename) {
        const int profile = PROF_findfile(s.profilename);
        TeamRecord* team = TEAM_data(1);
        // A negative index or a missing team record skips the profile altogether. The controller
        // is the home one when hosting and the away one otherwise, and gets no profile when it is
        // -1.
        if (profile >= 0 && team) {
            team->flags |= 1;
            team->profile = int16_t(profile);
            team->chosenbook = int16_t(PROF_getsetting(profile));
            const int8_t controller = s.host ? s.homecontrol : s.awaycontrol;
            if (controller >= 0) PROF_assign(controller, profile);
        }
    }
    // 9: the one local controller and its side.
    uint8_t number = 0, side = 0;
    int count = 0;
    // If the file names a controller for both sides the home one is taken. With neither, the list
    // is set with a count of 0.
    if (s.homecontrol >= 0) {
        number = uint8_t(s.homecontrol);
        count = 1;
    } else if (s.awaycontrol >= 0) {
        number = uint8_t(s.awaycontrol);
        side = 1;
        count = 1;
    }
    ctrlactive[0] = CTRLLIST_END;
    JOY_setctrllist(&number, &side, count);
    EntryModeWord = 0;
    // 10.
    rollweather(hometeam, matchstadium);
    // Stands after rollweather, so this stadium plays clear weather at night whatever was rolled
    // or the file asked for.
    if (matchstadium == 37) {
        matchweather = 0;
        nightgame = 1;
    }
    // 11: the stadium's place for the loading screen, from its home team's header.
    lobbyplace[0] = 0;
    if (TeamRecord* team = TEAM_data(0)) {
        const int owner = STAD_info(matchstadium);
        if (owner >= 0 && owner < int(ROST_teamcount())) {
            // The live home record is borrowed to read the stadium owner's place. Keep this before
            // GAME_setupteams; afterwards it would replace the home team's header with the
            // owner's.
            TEAM_loadheader(uint16_t(owner), *team);
            std::snprintf(lobbyplace, sizeof lobbyplace, "%.21s, %.21s", team->header.location1,
                          team->header.location2);
        }
    }
    // 12.
    MEM_flushdeferred();
    TASK_clear();
    currentmode = GAME_start;
    stepframe();
    stepframe();
    // 13.
    GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 0);
    initloadingitems();
    // 14: the lobby's peer over the internet link (tests choose another link with --netlink).
    uint32_t kind = NETKIND_INTERNET;
    const char* address = "";
    if (!launchoptions.netlink.empty()) {
        kind = launchoptions.netlinkkind;
        address = launchoptions.netlinkaddress.c_str();
    }
    // Texts the file did not give are null in lobbystate and are passed as empty strings.
    NET_connect(s.host, kind, address, s.peeraddress ? s.peeraddress : "", s.playername ? s.playername : "", "",
                s.sessionid ? s.sessionid : "");
    // 15: the match's settings; a coach mode the file asked for stays on.
    MEM_flushdeferred();
    applymatchsettings();
    // Tests whether the key was given, not its value, so a COACH_MODE of 0 is set again here as
    // well.
    if (s.given[KEY_COACH]) CTRL_setsaved(s.coachmode != 0);
    ROST_closeall(SAVE_seasonslot);
    // ENV_setupweather takes no arguments, so stadium, weather and night must be in place before
    // it. They are copied only now because the steps above may still change them.
    STAD_id = matchstadium;
    ENV_weather = matchweather;
    ENV_night = nightgame;
    ENV_setupweather();
    TEAM_setflag(0);
    TEAM_setflag(1);
}
