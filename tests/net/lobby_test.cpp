/*
 * Checks how a network match is set up from a settings file and how its result is written out.
 * Lines of key and value go through parselobbyline into usersettings, the match globals and
 * lobbystate; lobbyapplysettings then fills the keys not given from the user's own settings and
 * passes the outcome to gamestate. lobbysavesettings has to come first, since it keeps the user's
 * settings and makes the lobby defaults live, and lobbyfree puts them back. The report tests build
 * a small game in the team records and compare the text with a fixed one. All of this is global
 * state, so the Lobby fixture saves and restores it.
 */
#include "net/lobby.h"

#include "engine/controllers.h"
#include "engine/memory.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "match/coachmode.h"
#include "match/state.h"
#include "net/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The arena, two controllers and a league of 223 teams; the live settings and team words come back.
struct Lobby {
    std::vector<uint8_t> settings;
    // These initialisers run before the constructor body, so they hold the values from before the
    // test changes them.
    int16_t home = hometeam, away = awayteam;
    uint16_t stadium = matchstadium, weather = matchweather, night = nightgame;
    uint8_t style = matchstyle;
    int32_t count = controllercount;
    uint16_t teams = RosterState.teamcount;
    Lobby() : settings(usersettings, usersettings + USERSETTINGS_SIZE) {
        static const MemStartup startup = {0, 1u << 20, 512, 8};
        MEM_init(&startup);
        controllercount = 2;
        // With 223 teams and two controllers, values such as team 250 or controller 5 are out of
        // range, which the settings cases depend on.
        RosterState.teamcount = 223;
        lobbystate = LobbyState{};
        // Here -1 means that no controller is chosen, and a rejected controller number leaves it
        // so.
        lobbystate.homecontrol = lobbystate.awaycontrol = -1;
    }
    ~Lobby() {
        // The lobby's texts live in the MEM memory, so they are freed before it is shut down. The
        // settings are copied back after this call, because lobbyfree writes to them as well.
        lobbyfree();
        MEM_shutdown();
        std::memcpy(usersettings, settings.data(), settings.size());
        hometeam = home;
        awayteam = away;
        matchstadium = stadium;
        matchweather = weather;
        nightgame = night;
        matchstyle = style;
        controllercount = count;
        RosterState.teamcount = teams;
        lobbystate = LobbyState{};
        CTRL_setsaved(false);
    }
};

// "dozedizad" is also the start of "dozedizad2", so testing the shorter word first would match
// both and pick the wrong file. The longer word wins even when it comes second on the command
// line. Without either word, or without a command line, the answer is null.
TEST(LobbySettings, TheLongerCommandWordIsTestedFirst) {
    EXPECT_STREQ(lobbysettingsname("tolvar dozedizad2"), "VKDNET2.SET");
    EXPECT_STREQ(lobbysettingsname("tolvar dozedizad --headless"), "VKDNET.SET");
    EXPECT_STREQ(lobbysettingsname("tolvar dozedizad dozedizad2"), "VKDNET2.SET");
    EXPECT_EQ(lobbysettingsname("tolvar --demo"), nullptr);
    EXPECT_EQ(lobbysettingsname(nullptr), nullptr);
}

TEST(LobbySettings, EachKeySetsItsWord) {
    struct Case {
        const char* lines;
        // A function rather than a value, because the global has to be read after the lines have
        // been parsed.
        std::function<int32_t()> read;
        int32_t expected;
    };
    // Numbers that are too large are cut down rather than refused: SKILL_LEVEL 7 gives 3,
    // GAME_STYLE 3 gives 1 and WEATHER 6 gives 6 % 4 = 2. Teams go by the low byte, so 268 becomes
    // 268 - 256 = 12, and one that is still out of range falls back to 3 for home or 13 for away.
    // QUARTER_LEN is in minutes and is stored in seconds, 12 as 720. The setting may be 0, but
    // periodlength is then 60.
    const Case cases[] = {
        {"HOME_TEAM 12\n", [] { return hometeam; }, 12},
        {"HOME_TEAM 268\n", [] { return hometeam; }, 12},               // the low byte
        {"HOME_TEAM 250\n", [] { return hometeam; }, 3},                // no such team: the default
        {"AWAY_TEAM 240\n", [] { return awayteam; }, 13},
        {"AWAY_TEAM 7 trailing words\n", [] { return awayteam; }, 7},
        {"AWAY_TEAM\t+9\r\n", [] { return awayteam; }, 9},
        {"away_team 7\n", [] { return awayteam; }, -100},               // keys are exact
        {"AWAY_TEAM\n", [] { return awayteam; }, -100},                 // no value
        {"AWAY_TEAM 7\nAWAY_TEAM 8\n", [] { return awayteam; }, 8},     // the later value wins
        {"AWAY_TEAM 12abc\n", [] { return awayteam; }, 12},
        {"AWAY_TEAM abc\n", [] { return awayteam; }, 0},
        {"HOME_CONTROL 1\n", [] { return lobbystate.homecontrol; }, 1},
        {"HOME_CONTROL 5\n", [] { return lobbystate.homecontrol; }, -1},   // no such controller
        {"AWAY_CONTROL -3\n", [] { return lobbystate.awaycontrol; }, -1},
        {"HOST_GAME 1\n", [] { return lobbystate.host; }, 1},
        {"HOST_GAME 2\n", [] { return lobbystate.host; }, 0},
        {"COMMENTARY 1\n", [] { return usersettings[95]; }, 1},
        {"COMMENTARY 2\n", [] { return usersettings[95]; }, 0},
        {"PASSING_MODE 9\n", [] { return usersettings[6]; }, 1},
        {"PLAYER_DISP 0\n", [] { return lobbystate.labelmode; }, 2},
        {"PLAYER_DISP 1\n", [] { return lobbystate.labelmode; }, 0},
        {"PLAYER_DISP 2\n", [] { return lobbystate.labelmode; }, 1},
        {"PLAYER_DISP 3\n", [] { return lobbystate.labelmode; }, 3},
        {"PLAYER_DISP 77\n", [] { return lobbystate.labelmode; }, 0},
        {"PLAYER_LOCK 1\n", [] { return usersettings[5]; }, 1},
        {"ANY_PLAYER 1\n", [] { return lobbystate.anyplayer; }, 1},
        {"FIRSTDOWN 1\n", [] { return usersettings[98]; }, 1},
        {"QUARTER_LEN 12\n", [] { return USET_word(0); }, 720},
        {"QUARTER_LEN 12\n", [] { return lobbystate.periodlength; }, 720},
        {"QUARTER_LEN 0\n", [] { return USET_word(0); }, 0},
        {"QUARTER_LEN 0\n", [] { return lobbystate.periodlength; }, 60},
        {"QUARTER_LEN -4\n", [] { return lobbystate.periodlength; }, 60},
        {"INJURIES 1\n", [] { return usersettings[3]; }, 1},
        {"OUTPUT_STATS 1\n", [] { return lobbystate.report; }, 1},
        {"COACH_MODE 1\n", [] { return lobbystate.coachmode; }, 1},
        {"SKILL_LEVEL 7\n", [] { return usersettings[2]; }, 3},
        {"GAME_STYLE 3\n", [] { return matchstyle; }, 1},
        {"TIME_OF_DAY 1\n", [] { return nightgame; }, 1},
        {"WEATHER 6\n", [] { return matchweather; }, 2},
        {"WEATHER 3\n", [] { return matchweather; }, 3},
        {"WEATHER -5\n", [] { return matchweather; }, 0},   // a negative remainder plays clear weather
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Made anew for each case, so that no value carries over from the one before. The result
        // is read while it still exists, since its destructor puts the globals back.
        Lobby lobby;
        // No line can give this value by accident, so finding it afterwards shows that the line
        // was ignored.
        awayteam = -100;
        lobbysavesettings();
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fputs(c.lines, f);
        // A stream opened for both writing and reading must be repositioned between the two.
        std::rewind(f);
        readlobbyfile(f);
        std::fclose(f);
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST(LobbySettings, TextsAreCopiedAndARepeatedKeyReplacesTheEarlierText) {
    Lobby lobby;
    lobbysavesettings();
    // Measured before the first text is copied. Getting the same figure after lobbyfree shows that
    // no text was left allocated, including "first", which the second PLAYER_NAME line replaces.
    const int32_t before = MEM_largestfree(0);
    parselobbyline("PLAYER_NAME first\n");
    parselobbyline("PLAYER_NAME second\n");
    // The value ends at the first blank, so the last word is dropped.
    parselobbyline("SESSION_ID s-77 ignored\n");
    parselobbyline("IP_ADDRESS 127.0.0.1\n");
    parselobbyline("USER_PROFILE coach\n");
    ASSERT_NE(lobbystate.playername, nullptr);
    EXPECT_STREQ(lobbystate.playername, "second");
    EXPECT_STREQ(lobbystate.sessionid, "s-77");
    EXPECT_STREQ(lobbystate.peeraddress, "127.0.0.1");
    EXPECT_STREQ(lobbystate.profilename, "coach");
    lobbyfree();
    EXPECT_EQ(lobbystate.playername, nullptr);
    EXPECT_EQ(MEM_largestfree(0), before) << "every text is freed, the replaced one too";
    // A line longer than the buffer is read as one line, its tail dropped.
    std::FILE* f = std::tmpfile();
    std::fputs(("PLAYER_NAME " + std::string(400, 'x') + " \nAWAY_TEAM 5\n").c_str(), f);
    std::rewind(f);
    readlobbyfile(f);
    std::fclose(f);
    // 255 characters of the line are kept, and the key with its blank takes 12 of them, leaving
    // 243. The rest of the line is not parsed as a line of its own, and the AWAY_TEAM line after
    // it is still read.
    EXPECT_EQ(std::strlen(lobbystate.playername), 255u - 12u);
    EXPECT_EQ(awayteam, 5);
}

TEST(LobbySettings, UnsetKeysTakeTheUsersValuesAndTheUsersOwnFieldsStay) {
    Lobby lobby;
    // This marks every byte as the user's, so a byte with another value later on must come from
    // the lobby.
    std::memset(usersettings, 0x44, USERSETTINGS_SIZE);
    USET_setword(0, 480);
    lobbysavesettings();
    EXPECT_EQ(usersettings[11], 2) << "the lobby defaults are live";
    EXPECT_EQ(usersettings[121], 90);
    parselobbyline("SKILL_LEVEL 1");
    parselobbyline("PLAYER_DISP 2");
    // Keys that were given keep their values and the others go back to the user's. Byte 121 shows
    // the second kind: it is 90 while the lobby defaults are live and 0x44 again after this call.
    // PLAYER_DISP 2 reaches gamestate as label mode 1.
    lobbyapplysettings();
    EXPECT_EQ(usersettings[2], 1) << "given";
    EXPECT_EQ(usersettings[3], 0x44) << "injuries: the user's";
    EXPECT_EQ(usersettings[95], 0x44);
    EXPECT_EQ(USET_word(0), 480);
    EXPECT_EQ(gamestate.periodlength, 480);
    EXPECT_EQ(gamestate.labelmode, 1);
    EXPECT_EQ(gamestate.anyplayer, 0);
    for (int at : {57, 94, 100, 121, 125, 132, 136, 158, 159, 6814, 6830}) EXPECT_EQ(usersettings[at], 0x44) << at;
    for (int at : {11, 13, 96, 97}) EXPECT_NE(usersettings[at], 0x44) << at << " keeps the lobby default";
    // This brings back the user's bytes whether a key had set them, like 2, or a lobby default
    // had, like 11 and 96.
    lobbyfree();
    for (int at : {2, 11, 96}) EXPECT_EQ(usersettings[at], 0x44) << at << ": the user's settings are back";
}

// A fixture game: home with two players, away with one; the statistics of both.
void fixturegame() {
    for (int side = 0; side < 2; side++) {
        TeamRecord& t = *TEAM_data(side);
        // An id of 0xFFFF marks an empty slot, so the report lists just the players added below.
        std::memset(t.ids, 0xFF, sizeof t.ids);
        std::snprintf(t.header.statname, sizeof t.header.statname, side == 0 ? "Harbor Gulls" : "Mesa Owls");
        t.score = side == 0 ? 24 : 17;
        std::memset(t.teamtotals, 0, sizeof t.teamtotals);
        // The report combines some of these: 1805 seconds print as 30:05, and the total line adds
        // 18 + 21 plays and 230 + 110 yards to give 39 - 340.
        const int16_t totals[13] = {0, 230, 110, 2, 12, 5, 1, 0, 4, 35, 0, 1805, 19};
        std::memcpy(t.teamtotals, totals, sizeof totals);
        t.teamtotals[21] = 21;
        t.teamtotals[22] = 18;
    }
    auto player = [](TeamRecord& t, int slot, const char* name, int position, int weight, int height, int rating) {
        t.ids[slot] = uint16_t(100 + slot);
        PlayerEntry& p = t.players[slot];
        std::memset(&p, 0, sizeof p);
        std::snprintf(p.name, sizeof p.name, "%s", name);
        p.position = uint8_t(position);
        // The weight is stored less 145, so 210 is kept as 65. The height is in inches: 74 prints
        // as 6'2".
        p.ratings[0] = uint8_t(weight - 145);
        p.ratings[1] = uint8_t(height);
        for (int r = 2; r <= 18; r++) p.ratings[r] = uint8_t(rating);
    };
    player(*TEAM_data(0), 3, "J.SMALL", 0, 210, 74, 253);
    // The position prints as P, the same as plain 22, so the 0x40 bit must be masked off before
    // the name is looked up. The rating 127 prints as 50, where 253 prints as 100.
    player(*TEAM_data(0), 40, "K.LONGNAMEXX", 0x40 | 22, 190, 70, 127);
    player(*TEAM_data(1), 0, "A.BO", 13, 240, 77, 0);
}

// The name column is 12 wide. The 17 captions from STR to INJ match ratings 2 to 18 in order.
const std::string CAPTIONS = "Name        \tPos \tWeight\tHeight\tSTR\tAGI\tSPD\tACC\tAWR\tCTH\tCAR\tTHP\tTHA\tKPW\tKAC\tBTK\tTAK\tIMP\tPBK\tRBK\tINJ\t\n\n";
std::string ratings(int value) {
    std::string s;
    for (int r = 2; r <= 18; r++) s += std::to_string(value) + "\t";
    return s;
}
std::string stats(const char* side, const char* name, int score) {
    return std::string(side) + "\n" + name + " " + std::to_string(score) +
           "\nPossession\t     30:05\nPassing\t\t  18 - 230\nRushing\t\t  21 - 110\nTotal\t\t  39 - 340\n"
           "First Downs\t        19\nThird Downs\t   5 -  12\nFourth Downs   0 -   1\nPenalties\t   4 -  35\n"
           "Turnovers\t         2\n\n";
}

TEST(LobbyReport, TheNormalAndTheTerminatedFormsMatchTheirTextsByteForByte) {
    Lobby lobby;
    fixturegame();
    RosterHeader header = ROST_header();
    // ROST_setheader changes a header that other tests share, so this copy is put back at the end.
    const RosterHeader saved = header;
    header.day = 9;
    header.month = 11;
    header.minute = 42;
    header.fileid = 123456;
    ROST_setheader(header);
    lobbysavesettings();
    parselobbyline("PLAYER_NAME Ann");
    parselobbyline("SESSION_ID 5150");
    // Zero minutes become a period of 60 seconds, which the report gives as "1 minute", in the
    // singular.
    parselobbyline("QUARTER_LEN 0");
    parselobbyline("SKILL_LEVEL 2");
    parselobbyline("GAME_STYLE 1");
    parselobbyline("COACH_MODE 1");
    lobbyapplysettings();
    usersettings[7] = 1;
    const std::string head = "PLAYER_NAME: Ann\nSESSION_ID: 5150\n\nExecutable Version: not available\n"
                             "Roster Used: 11/9/42 crc: 123456\nSkill Level: All Pro\nGame Style: Arcade\n"
                             "Quarter Length: 1 minute\nCoach Mode active.\n\n";
    // Players come in slot order with the empty slots passed over, and the text ends without a
    // newline.
    const std::string normal =
        head + "GAME END: NORMAL\nHOME: Harbor Gulls (24)\n\n" + CAPTIONS + "J.SMALL     \tQB  \t210   \t6'2\"  \t" +
        ratings(100) + "\nK.LONGNAMEXX\tP   \t190   \t5'10\" \t" + ratings(50) + "\n\nAWAY: Mesa Owls (17)\n\n" +
        CAPTIONS + "A.BO        \tLOLB\t240   \t6'5\"  \t" + ratings(0) + "\n\n\n\nSTATISTICS\n\n" +
        stats("HOME", "Harbor Gulls", 24) + stats("AWAY", "Mesa Owls", 17) + "END OF GAME";
    // Runs the writer on a temporary stream and reads it all back. The int holds EOF apart from
    // every byte value.
    auto written = [] {
        std::FILE* f = std::tmpfile();
        lobbywritereport(f);
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
        std::fclose(f);
        return text;
    };
    EXPECT_EQ(written(), normal);
    gamestate.gamephase = 3;
    gamestate.secondsleft = 412;
    // Phase, time and scores must be in place before this call, since it records the scores. It
    // also switches the report to the terminated form, which prints the -1 as the quitter and
    // leaves out players and statistics.
    setnetgameend(-1);
    TEAM_data(0)->score = 99;   // the recorded scores are the ones at the end
    const std::string terminated = head +
                                   "GAME END: TERMINATED\nQUITTER: -1 \nQTR: 3  \nTIME: 412\n"
                                   "HOME: Harbor Gulls (24)\nAWAY: Mesa Owls (17)\nEND OF GAME";
    EXPECT_EQ(written(), terminated);
    ROST_setheader(saved);
}

TEST(LobbyReport, TheReportFileIsWholeOrAbsent) {
    Lobby lobby;
    fixturegame();
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lobbyreport" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "mnetstat.res").string();
    ASSERT_TRUE(lobbyreportfile(path.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("GAME END: NORMAL"), std::string::npos);
    // These are the last words of the report, so finding them at the end shows that the file was
    // written to its end.
    EXPECT_TRUE(text.str().ends_with("END OF GAME"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // The directory "no" does not exist, so the file cannot be created. The call must return false
    // and leave no .tmp file behind.
    const std::string missing = (dir / "no" / "mnetstat.res").string();
    EXPECT_FALSE(lobbyreportfile(missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing + ".tmp"));
    std::filesystem::remove_all(dir);
}

}  // namespace
