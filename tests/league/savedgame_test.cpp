// The saved game: the record's stored offsets and its byte-identical trip through a saved-game file,
// the records a load refuses, the custom-team check with its renumbering and its boxes, restoring
// over the current teams, the controllers taken back, and the load screen's questions.
#include "league/savedgame.h"

#include "engine/controllers.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/profiles.h"
#include "league/savefiles.h"
#include "league/stadiums.h"
#include "platform/clock.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::array<uint8_t, SAVEDGAME_SIZE>;

// Custom teams are numbered from ROST_teamcount() upward, so this value decides where their ids
// begin. The tests ask ROST_teamcount() for the first id instead of using this constant, because
// the two differ by one.
constexpr uint16_t FILETEAMS = 223;   // ROST_teamcount 224, as with a full roster file

// What the services saw and answer.
std::vector<std::string> boxes;       // each box's lines joined by "/"
// One queue serves both the message boxes and the yes/no questions, so a test lists its answers in
// the order the boxes appear. 0 is the first button (continue or YES), 1 the second (cancel or
// NO).
std::deque<int> answers;              // button chosen per box (the first when none is left)
SavedGame matchstate;                 // the match's part a build reads and a restore writes
// What the last setcontrollers call passed on: the list without its 0xFF end mark, and the sides
// at full length.
std::vector<uint8_t> activelist, activesides;
uint16_t teamwords[2];
// Works in both directions: a restore reads it to choose how teams are taken over, and the load
// screen's prompt sets it according to what was loaded.
uint16_t entrymode;
bool connected, disconnected, inthefrontend;
// starts goes up only when SVGM_isresuming() is true at the moment the match is started, so a
// count of 1 proves the flag was up during that call.
int controllerselects, starts, describes;

int answer() {
    if (answers.empty()) return 0;
    int a = answers.front();
    answers.pop_front();
    return a;
}

// Builds a player whose name, jersey and ratings depend on i, so that players landing in the wrong
// slot show up in a comparison. Ratings stay within 40 to 89: player 4 has rating 2 at 40 + (4 +
// 2) % 50 = 46.
PlayerEntry makeplayer(int i) {
    PlayerEntry player{};
    std::snprintf(player.name, sizeof player.name, "SAVER %d", i);
    player.jersey = uint8_t(i + 1);
    player.position = uint8_t(i % POSITION_CODES);
    for (int r = 0; r < RATING_COUNT; r++) player.ratings[r] = uint8_t(40 + (i + r) % 50);
    return player;
}

// Gives a test fresh memory, three formatted save slots, an empty temporary folder, scripted
// services and two standard teams. The code under test keeps its state in globals, so what SetUp
// replaces has to be put back in TearDown, or it would leak into later tests.
class SavedGames : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 24u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        // Saving, loading and packing find their slot through these three globals, so they must be
        // set before a test touches a file. TearDown sets them to -1 once the save system is down.
        SAVE_seasonslot = SAVE_format(&savelayout_season);
        SAVE_savedgameslot = SAVE_format(&savelayout_savedgame);
        SAVE_customteamslot = SAVE_format(&savelayout_customteam);
        folder = TEST_maketempdir("tolvar-savedgame-");
        SAVEDIR_setpath((folder.string() + "/").c_str());
        // The copy must be taken before teamcount is overwritten on the next line; TearDown puts
        // it back whole.
        savedroster = RosterState;
        RosterState.teamcount = FILETEAMS;
        boxes.clear();
        answers.clear();
        activelist.clear();
        activesides.clear();
        teamwords[0] = teamwords[1] = 0;
        entrymode = 0;
        connected = disconnected = inthefrontend = false;
        controllerselects = starts = describes = 0;
        matchstate = SavedGame{};
        SaveFileHooks = SaveFileServices{};
        SaveFileHooks.messagebox = [](const char* const* lines, int count, const char* const*, int) {
            std::string text;
            for (int i = 0; i < count; i++) text += (i ? "/" : "") + std::string(lines[i]);
            boxes.push_back(text);
            return answer();
        };
        savedgameservices = SavedGameServices{
            .infrontend = [] { return inthefrontend; },
            .getmatch =
                [](SavedGame& r) {
                    // Copies field by field because matchstate holds only the match's part.
                    // Assigning the whole record would replace the teams, stadium and weather,
                    // which livematch sets elsewhere, with whatever matchstate has in those
                    // fields. The setmatch service does take the whole record.
                    r.arcade = matchstate.arcade;
                    r.period = matchstate.period;
                    r.secondsleft = matchstate.secondsleft;
                    r.clockticks = matchstate.clockticks;
                    r.periodlength = matchstate.periodlength;
                    r.down = matchstate.down;
                    r.linetogain = matchstate.linetogain;
                    r.directiondraw = matchstate.directiondraw;
                    r.possessiondraw = matchstate.possessiondraw;
                    std::memcpy(r.ballspot, matchstate.ballspot, sizeof r.ballspot);
                    r.playflags = matchstate.playflags;
                    std::memcpy(r.controllers, matchstate.controllers, sizeof r.controllers);
                    std::memcpy(r.sides, matchstate.sides, sizeof r.sides);
                },
            .setmatch = [](const SavedGame& r) { matchstate = r; },
            .setcontrollers =
                [](const uint8_t* list, const uint8_t* sides) {
                    // Reads up to the 0xFF mark and has no other limit, so the list passed in must
                    // contain one. A list of 0, 3, 1, 0xFF leaves three entries in activelist.
                    activelist.clear();
                    for (int i = 0; list[i] != 0xFF; i++) activelist.push_back(list[i]);
                    activesides.assign(sides, sides + SAVEDGAME_SIDES);
                },
            .startmatch = [] { starts += SVGM_isresuming(); },
            .entrymode = [] { return entrymode; },
            .setentrymode = [](uint16_t mode) { entrymode = mode; },
            .setteams = [](uint16_t home, uint16_t away) { teamwords[0] = home, teamwords[1] = away; },
            .yesno = [](const char* a, const char* b, const char* c) {
                // Joined the same way as the message box lines, so a test can check both kinds of
                // question through boxes.back().
                boxes.push_back(std::string(a) + "/" + b + "/" + c);
                return answer();
            },
            .connected = [] { return connected; },
            .disconnect = [] { disconnected = true; },
            .describereplay = [](int32_t, int32_t, void*, uint32_t) { return int32_t(++describes); },
            .controllerselect = [] { ++controllerselects; },
        };
        customteamservices = CustomTeamServices{};
        initcustomteams();
        PROF_init();
        for (int t = 0; t < 2; t++) {
            *TEAM_data(t) = TeamRecord{};
            // The ids come out as 3 for team 0 and 13 for team 1; the tests rely on these numbers
            // and on the values maketeam derives from them.
            maketeam(*TEAM_data(t), uint8_t(3 + 10 * t));
        }
        SVGM_clear();
    }
    // Undoes SetUp roughly in reverse: the modules that hold teams and profiles go before the save
    // system, and memory goes last of these. The sides return to 0 and 1 because livematch swaps
    // them, and the save path is reset before its folder is deleted.
    void TearDown() override {
        SVGM_clear();
        PROF_shutdown();
        freecustomteams();
        savedgameservices = SavedGameServices{};
        SaveFileHooks = SaveFileServices{};
        RosterState = savedroster;
        for (int t = 0; t < 2; t++) *TEAM_data(t) = TeamRecord{};
        offenceside = 0;
        defenceside = 1;
        SAVE_shutdown();
        SAVE_seasonslot = SAVE_savedgameslot = SAVE_customteamslot = -1;
        MEM_shutdown();
        SAVEDIR_setpath(nullptr);
        fs::remove_all(folder);
    }

    // A standard team with a few players, a score and some statistics.
    static void maketeam(TeamRecord& team, uint8_t id) {
        team.header.teamid = id;
        std::snprintf(team.header.name, sizeof team.header.name, "TEAM %d", id);
        std::snprintf(team.header.shortname, sizeof team.header.shortname, "T%02d", id);
        for (int i = 0; i < ROSTER_SLOTS; i++) {
            // Thirty slots get consecutive ids from id * 55, so team 3 has 165 to 194 and team 13
            // has 715 to 744. The remaining slots are marked PLAYERID_NONE but still get player
            // data, so the stored bytes cover empty slots too.
            team.ids[i] = i < 30 ? uint16_t(id * 55 + i) : PLAYERID_NONE;
            team.players[i] = makeplayer(i);
            // One statistic per slot, negative for slots 0 to 6 so that signed 16-bit values are
            // tried as well. Slot 9 gets 9 * 3 - 20 = 7, which the offset test looks for after the
            // round trip.
            team.stats[i][i % STAT_CATEGORIES] = int16_t(i * 3 - 20);
        }
        team.chosenbook = -1;
        // Gives scores of 7 for team 3 and 17 for team 13, so swapped teams would be noticed.
        team.score = int16_t(id + 4);
        team.timeouts = 2;
        team.onfield[3] = 7;
        team.playslot = 5;
    }
    // A live match two minutes into the third period, on the 40 with a third down.
    static void livematch() {
        // Fills two places: matchstate for what the getmatch service hands over, and the globals
        // for sides, stadium, weather and substitution that SVGM_build picks up without that
        // service. Both are needed for a complete record. The clock shows 125 seconds left of a
        // 300-second period.
        matchstate.arcade = 0;
        matchstate.period = 3;
        matchstate.secondsleft = 125;
        matchstate.clockticks = 31;
        matchstate.periodlength = 300;
        matchstate.down = 3;
        // Negative and too large for 16 bits, so a field stored too narrow or without its sign
        // would come back changed. The second ball spot value and the play flags, with their top
        // bit set, test the same for their fields.
        matchstate.linetogain = -0x123456;
        matchstate.directiondraw = 1;
        matchstate.possessiondraw = 0;
        matchstate.ballspot[0] = 0x10000;
        matchstate.ballspot[1] = -0x200000;
        matchstate.ballspot[2] = 7;
        matchstate.ballspot[3] = -9;
        matchstate.playflags = 0x80012345u;
        // Three controllers in an order that is not sorted, followed by end marks. Controller 3 is
        // there for the test in which only two devices exist.
        const uint8_t list[SAVEDGAME_CONTROLLERS] = {0, 3, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(matchstate.controllers, list, sizeof list);
        const uint8_t sides[SAVEDGAME_SIDES] = {1, 0, 0, 1, 0, 0, 0, 0};
        std::memcpy(matchstate.sides, sides, sizeof sides);
        offenceside = 1;
        defenceside = 0;
        STAD_id = 17;
        ENV_weather = WEATHER_SNOWY;
        ENV_night = 1;
        envconditions = EnvConditions{};
        envconditions.temperature = 23;
        envconditions.windspeed = 190;
        // The two teams get opposite flags, so that reading the wrong team's flag cannot pass.
        SUB_setflag(1, 0);
        SUB_setflag(0, 1);
    }
    // Comparing records in their stored form ignores struct padding and the handles. Two records
    // that differ only in art or playrecord handles therefore count as equal.
    static Bytes bytesof(const SavedGame& record) {
        Bytes bytes;
        SVGM_tobytes(record, bytes);
        return bytes;
    }
    // Saves a saved-game file through the save-file manager; its result.
    static int savefile(const char* name, int kind = SAVEKIND_SAVEDGAME) {
        // Runs the same flow as the save screen. The name is given without an extension: "HALF
        // TIME" becomes HALF TIME.SAV0, with the last character chosen by the manager. A result of
        // 0 means saved.
        FileCursor cursor;
        SAVE_begin(&cursor, true);
        int result = SAVE_savekind(&cursor, 0, name, kind);
        SAVE_end(&cursor);
        return result;
    }
    static int loadfile(const char* fullname) {
        FileCursor cursor;
        SAVE_begin(&cursor, true);
        // Unlike savefile this needs the full name with its extension. A missing file gives a
        // negative index, which is turned into SAVE_NOTFOUND and makes SAVE_load return 2, so a
        // test that expects 4 also shows that the file was found.
        int index = SAVE_findname(&cursor, SAVEKIND_ANY, fullname);
        int result = SAVE_load(&cursor, index < 0 ? SAVE_NOTFOUND : index, true);
        SAVE_end(&cursor);
        return result;
    }
    // A saved-game file holding exactly these bytes.
    void writerecordfile(const char* stem, const Bytes& bytes) {
        // Puts the bytes straight into the slot and packs it, without building a record from the
        // match. That is how a record with bad values gets into a file, so the refusal has to come
        // from the load.
        ASSERT_TRUE(SAVE_writeblock(bytes.data(), SAVE_savedgameslot, "SVGM"));
        SaveFileHeader header;
        initsaveheader(&header, (std::string(stem) + ".SAV0").c_str(), uint16_t(SAVE_savedgameslot));
        ASSERT_EQ(SAVE_pack(&header, &savelayout_savedgame), 0);
    }
    // A custom-team file of a team with that name.
    void writecustomteam(const char* name) {
        CustomTeam team;
        initdefaultcustomteam(&team);
        std::snprintf(team.header.name, sizeof team.header.name, "%s", name);
        for (int i = 0; i < 24; i++) {
            PlayerEntry player = makeplayer(i);
            // Positions run from 0 to 20 and begin again at 0 for player 21; the kick returner bit
            // is set on top for all 24 players.
            player.position = uint8_t(i % 21) | POSBIT_KICKRETURNER;
            addcustomteamplayer(&team, &player);
        }
        team.uniformteam = 5;
        buildcustomteamdepth(&team);
        // Has to follow buildcustomteamdepth, which fills the chart. Player 0 then leads every
        // position, and checkcustomteam below must accept the team with the chart changed like
        // this.
        for (int p = 0; p < DEPTH_POSITIONS; p++) team.chart.entries[team.chart.first[p]] = 0;
        ASSERT_TRUE(checkcustomteam(&team, false));
        ASSERT_TRUE(SAVE_writeblock(&team, SAVE_customteamslot, "CTEM"));
        SaveFileHeader header;
        initsaveheader(&header, (std::string(name) + ".TEM0").c_str(), uint16_t(SAVE_customteamslot));
        ASSERT_EQ(SAVE_pack(&header, &savelayout_customteam), 0);
    }
    static std::string customname(uint16_t id) {
        const CustomTeam* team = getcustomteam(id);
        return team ? std::string(team->header.name) : "";
    }
    // Game team `side` made from the loaded custom team with that id, as the game-team set-up makes it.
    static void customgameteam(int side, uint16_t id) {
        TeamRecord& team = *TEAM_data(side);
        CustomTeamParts parts;
        // On an id without parts the assertion returns here, before the pointer from getcustomteam
        // is dereferenced below. It leaves only this helper, not the calling test.
        ASSERT_TRUE(getcustomteamparts(id, parts));
        team = TeamRecord{};
        team.header = getcustomteam(id)->header;
        for (int i = 0; i < ROSTER_SLOTS; i++) {
            // parts.order gives the player id for each slot; a negative entry is an empty slot and
            // becomes PLAYERID_NONE, as in a standard team.
            team.ids[i] = parts.order[i] < 0 ? PLAYERID_NONE : uint16_t(parts.order[i]);
            team.players[i] = parts.players[i];
        }
        team.depth = parts.chart;
        team.chosenbook = -1;
    }

    fs::path folder;
    RosterTables savedroster;
};

TEST_F(SavedGames, FieldsSitAtTheirStoredOffsetsAndComeBackWhole) {
    livematch();
    ASSERT_GE(PROF_create(), 0);
    PROF_setname("CHAMPION");
    // The first profile has index 0, the same value an unused profile field holds. It is flags
    // that tells the two apart: team 0 also has profile 0 but flags 0, so its stored name is
    // empty.
    TEAM_data(1)->flags = 1;
    TEAM_data(1)->profile = 0;
    TEAM_data(0)->art[2] = 99;       // handles of this run of the program
    TEAM_data(0)->playrecord = 1234;
    SavedGame record;
    SVGM_build(record);
    Bytes b = bytesof(record);
    // Reads the low byte first. The bytes 0x2C 0x01 give 300.
    auto s16 = [&](uint32_t at) { return int16_t(b[at] | b[at + 1] << 8); };
    // The top byte is made unsigned before its shift, because the play flags have bit 31 set and
    // shifting a plain int that far would reach its sign bit.
    auto u32 = [&](uint32_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | uint32_t(b[at + 3]) << 24; };
    EXPECT_EQ(b[SVGO_VALID], 1);
    EXPECT_EQ(b[2], 3) << "team 0's id";
    // Written as plain numbers so that a change to the record's layout is caught here. One stored
    // team takes 12478 - 2 = 12476 bytes, and the short names at 87 and 12563 are the same
    // distance apart.
    EXPECT_EQ(b[12478], 13) << "team 1's id";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[87])), "T03");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[12563])), "T13");
    EXPECT_EQ(b[SVGO_NAMES], 0) << "team 0 uses no profile";
    // Name entries are 11 bytes apart, team 0's first, so team 1's name begins at offset 11.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[SVGO_NAMES + 11])), "CHAMPION");
    EXPECT_EQ(b[SVGO_AUTOSUB], 1);
    EXPECT_EQ(b[SVGO_AUTOSUB + 1], 0);
    EXPECT_EQ(s16(SVGO_POSSESSION), 1);
    EXPECT_EQ(s16(SVGO_OTHER), 0);
    EXPECT_EQ(int8_t(b[SVGO_ENV + offsetof(EnvConditions, temperature)]), 23);
    EXPECT_EQ(s16(25037), 3) << "the period where a replay item reads it";
    EXPECT_EQ(s16(25041), 125) << "the seconds where a replay item reads them";
    EXPECT_EQ(s16(SVGO_CLOCKTICKS), 31);
    EXPECT_EQ(s16(SVGO_PERIODLENGTH), 300);
    EXPECT_EQ(s16(SVGO_DOWN), 3);
    EXPECT_EQ(int32_t(u32(SVGO_LINETOGAIN)), -0x123456);
    EXPECT_EQ(s16(SVGO_DIRECTIONDRAW), 1);
    EXPECT_EQ(s16(SVGO_STADIUM), 17);
    EXPECT_EQ(s16(SVGO_WEATHER), WEATHER_SNOWY);
    EXPECT_EQ(s16(SVGO_NIGHT), 1);
    EXPECT_EQ(int32_t(u32(SVGO_BALLSPOT + 4)), -0x200000);
    EXPECT_EQ(int32_t(u32(SVGO_BALLSPOT + 12)), -9);
    EXPECT_EQ(u32(SVGO_PLAYFLAGS), 0x80012345u);
    EXPECT_EQ(b[SVGO_CONTROLLERS + 1], 3);
    EXPECT_EQ(b[SVGO_CONTROLLERS + 3], 0xFF);
    EXPECT_EQ(b[SVGO_SIDES], 1);
    // Bytes that belong to no field must be written as zero; leftover memory there would make two
    // saves of the same match differ.
    for (uint32_t gap : {uint32_t(SVGO_GAP1), uint32_t(SVGO_GAP2), uint32_t(SVGO_GAP3)}) EXPECT_EQ(s16(gap), 0) << gap;
    // handles are never stored
    SavedGame back;
    SVGM_frombytes(b, back);
    EXPECT_EQ(back.teams[0].art[2], 0u);
    EXPECT_EQ(back.teams[0].playrecord, 0u);
    EXPECT_EQ(bytesof(back), b) << "bytes -> record -> bytes";
    EXPECT_EQ(back.teams[1].score, 17);
    EXPECT_EQ(back.teams[0].stats[9][9 % STAT_CATEGORIES], 7);
}

TEST_F(SavedGames, BuiltInTheFrontEndIsEmptyAndASeasonStoresIt) {
    livematch();
    inthefrontend = true;
    SavedGame record;
    // Fills the record with a non-zero pattern first, so a build that merely cleared valid would
    // leave 0xA5 bytes behind and fail the comparison.
    std::memset(static_cast<void*>(&record), 0xA5, sizeof record);
    SVGM_build(record);
    Bytes zero{};
    EXPECT_EQ(bytesof(record), zero) << "valid 0 and nothing else written";
    // a season saved from the front end stores that empty block
    SaveFileHooks.marker = [](int which) { return which == 0 ? uint16_t(0xA55A) : uint16_t(0); };
    // Saving a season needs the season marker 0xA55A, answered by the hook above, and season data
    // to store. Without them SAVE_savekind would return 2 and no file would be written.
    std::vector<uint8_t> season(3156, 0x5A);
    SAVE_writeblock(season.data(), SAVE_seasonslot, "SEAS");
    ASSERT_EQ(savefile("WEEK ONE", SAVEKIND_SEASON), 0);
    Bytes stored;
    // The season slot has its own SVGM block beside the season data, and the save fills it from
    // the current match.
    ASSERT_TRUE(SAVE_readblock(stored.data(), SAVE_seasonslot, "SVGM"));
    EXPECT_EQ(stored, zero);
}

TEST_F(SavedGames, SavedGameFileLoadsBackByteIdentical) {
    livematch();
    SavedGame record;
    SVGM_build(record);
    // savefile builds its own record from the same live match, so these bytes are what the file
    // must give back.
    const Bytes built = bytesof(record);
    ASSERT_EQ(savefile("HALF TIME"), 0);
    EXPECT_EQ(boxes.back(), "SAVED GAME/SAVED CORRECTLY.");
    const std::string file = TEST_getfile(folder, "HALF TIME.SAV0");
    ASSERT_FALSE(file.empty());
    // Without this the record could still be there from before, and the checks below would pass
    // even if the load did nothing.
    SVGM_clear();
    EXPECT_EQ(loadfile("HALF TIME.SAV0"), 0);
    EXPECT_EQ(boxes.back(), "SAVED GAME/LOADED CORRECTLY.");
    ASSERT_TRUE(SVGM_isloaded());
    EXPECT_EQ(bytesof(SVGM_record()), built);
    // saved again from the loaded record: the same file
    SVGM_write(SVGM_record(), SAVE_savedgameslot);
    SaveFileHeader header;
    initsaveheader(&header, "AGAIN.SAV0", uint16_t(SAVE_savedgameslot));
    ASSERT_EQ(SAVE_pack(&header, &savelayout_savedgame), 0);
    std::string again = TEST_getfile(folder, "AGAIN.SAV0");
    // Equal sizes are required first, because the next check counts SAVEDGAME_SIZE bytes back from
    // the end of both files.
    ASSERT_EQ(again.size(), file.size());
    // the file header names the file; everything past it is the same
    EXPECT_EQ(again.substr(again.size() - SAVEDGAME_SIZE), file.substr(file.size() - SAVEDGAME_SIZE));
    // Returns 0 and also drops the record loaded earlier, so after a failed load there is no older
    // game left to resume.
    EXPECT_EQ(SVGM_load(SAVE_customteamslot), 0) << "a slot without the block";
    EXPECT_FALSE(SVGM_isloaded());
}

TEST_F(SavedGames, LoadRefusesValuesTheMatchWouldUseAsIndices) {
    livematch();
    SavedGame good;
    SVGM_build(good);
    struct Case {
        const char* what;
        std::function<void(SavedGame&)> spoil;
    };
    const Case cases[] = {
        {"valid 2", [](SavedGame& r) { r.valid = 2; }},
        {"possession 2", [](SavedGame& r) { r.possession = 2; }},
        {"possession -1", [](SavedGame& r) { r.possession = -1; }},
        {"no end mark", [](SavedGame& r) { std::memset(r.controllers, 0, sizeof r.controllers); }},
        {"controller 8", [](SavedGame& r) { r.controllers[1] = 8; }},
        {"side 2", [](SavedGame& r) { r.sides[6] = 2; }},
        {"weather 4", [](SavedGame& r) { r.weather = 4; }},
        {"stadium 166", [](SavedGame& r) { r.stadium = STADIUM_COUNT; }},
        {"down 5", [](SavedGame& r) { r.down = 5; }},
        {"down -2", [](SavedGame& r) { r.down = -2; }},
        {"on-field slot 55", [](SavedGame& r) { r.teams[1].onfield[10] = 55; }},
        {"play slot -1", [](SavedGame& r) { r.teams[0].playslot = -1; }},
    };
    // Each case spoils a new copy of the good record, so exactly one value is wrong at a time.
    // SVGM_write stores the bad record without complaint; SVGM_acceptable and the load are what
    // refuse it.
    for (const Case& c : cases) {
        SavedGame bad = good;
        c.spoil(bad);
        EXPECT_FALSE(SVGM_acceptable(bad)) << c.what;
        SVGM_write(bad, SAVE_savedgameslot);
        EXPECT_EQ(SVGM_load(SAVE_savedgameslot), 0) << c.what;
        EXPECT_FALSE(SVGM_isloaded()) << c.what;
    }
    // The accepted side of the same limits: down -1 passes where -2 fails, and the last stadium
    // passes where STADIUM_COUNT fails. Eight controllers use entries 0 to 7 and leave the 0xFF in
    // entry 8 as the end mark.
    const Case edges[] = {
        {"kickoff down", [](SavedGame& r) { r.down = -1; }},
        {"eight controllers", [](SavedGame& r) { for (uint8_t c = 0; c < 8; c++) r.controllers[c] = c; }},
        {"night in the last stadium", [](SavedGame& r) { r.stadium = STADIUM_COUNT - 1; }},
    };
    for (const Case& c : edges) {
        SavedGame fine = good;
        c.spoil(fine);
        SVGM_write(fine, SAVE_savedgameslot);
        // SVGM_load answers 1 for success and 0 for failure, while the file flow in loadfile
        // answers 0 for success and 4 for a file it could not use.
        EXPECT_EQ(SVGM_load(SAVE_savedgameslot), 1) << c.what;
    }
    // through the file flow: refused, forgotten, and the read-failure box
    SavedGame bad = good;
    bad.weather = 9;
    writerecordfile("BAD WEATHER", bytesof(bad));
    EXPECT_EQ(loadfile("BAD WEATHER.SAV0"), 4);
    EXPECT_EQ(boxes.back(), "LOAD FAILED.  UNABLE TO/READ FILE.");
    EXPECT_FALSE(SVGM_isloaded());
}

TEST_F(SavedGames, CustomTeamsAreMatchedRenumberedOrTheLoadFails) {
    writecustomteam("FIRST");
    writecustomteam("SECOND");
    loadcustomteams();
    ASSERT_EQ(countcustomteams(), 2);
    // The names behind the two ids are looked up instead of assumed, since the order in which the
    // two files are numbered is not what this test is about.
    const uint16_t low = ROST_teamcount(), high = uint16_t(low + 1);
    const std::string usedname = customname(high), othername = customname(low);
    customgameteam(1, high);
    // streaks change these ratings of the game team's copies: the team still matches
    for (int r : {2, 9, 14, 16, 17}) TEAM_data(1)->players[4].ratings[r] += 3;
    livematch();
    ASSERT_EQ(savefile("CUSTOM GAME"), 0);

    // The custom team is recognised by its contents, in spite of the raised ratings, and its id
    // and that of the other team are passed to setteams.
    EXPECT_EQ(loadfile("CUSTOM GAME.SAV0"), 0);
    EXPECT_EQ(SVGM_record().teams[1].header.teamid, high);
    EXPECT_EQ(teamwords[1], high);

    // the other team's file goes: the used team is numbered first now
    fs::remove(folder / (othername + ".TEM0"));
    // Loading again numbers the teams afresh, so the remaining team moves from high to low. The
    // saved file still contains high, which is why the load has to find the team by content and
    // correct the id in the record.
    loadcustomteams();
    ASSERT_EQ(customname(low), usedname);
    SVGM_clear();
    EXPECT_EQ(loadfile("CUSTOM GAME.SAV0"), 0);
    EXPECT_EQ(SVGM_record().teams[1].header.teamid, low) << "the loaded record takes the team's new id";
    EXPECT_EQ(teamwords[0], 3);
    EXPECT_EQ(teamwords[1], low);
    // 1 means the custom teams in the record were found; the same call gives -1 at the end, after
    // the failed load.
    EXPECT_EQ(SVGM_checkcustomteams(), 1);

    // the used team's file goes: the load fails with the custom-team box and forgets the game
    fs::remove(folder / (usedname + ".TEM0"));
    loadcustomteams();
    EXPECT_EQ(loadfile("CUSTOM GAME.SAV0"), 4);
    EXPECT_EQ(boxes.back(), "A CUSTOM TEAM INVOLVED IN THE EXHIBITION/GAME HAS BEEN DELETED OR MODIFIED IN A/"
                            "WAY THAT HAS INVALIDATED THE SAVED GAME.");
    EXPECT_FALSE(SVGM_isloaded());
    EXPECT_EQ(SVGM_checkcustomteams(), -1);
}

TEST_F(SavedGames, AChangedCustomTeamNoLongerMatches) {
    writecustomteam("ONLY");
    loadcustomteams();
    const uint16_t id = ROST_teamcount();
    struct Case {
        const char* what;
        std::function<void(TeamRecord&)> change;
        bool matches;
    };
    // The comparison skips what changes during play: ratings 2 to 17 except 15, and the id byte,
    // which depends on numbering. The other ratings tried, player names, player ids and the team's
    // name must agree.
    const Case cases[] = {
        {"as made", [](TeamRecord&) {}, true},
        {"streak ratings", [](TeamRecord& t) { for (int r = 2; r <= 17; r++) if (r != 15) t.players[0].ratings[r]++; }, true},
        {"another id byte", [](TeamRecord& t) { t.header.teamid = 250; }, true},
        {"rating 15", [](TeamRecord& t) { t.players[0].ratings[15]++; }, false},
        {"rating 1", [](TeamRecord& t) { t.players[23].ratings[1]++; }, false},
        {"a name", [](TeamRecord& t) { t.players[3].name[0] = 'Q'; }, false},
        {"an id", [](TeamRecord& t) { t.ids[2] = 5; }, false},
        {"the team name", [](TeamRecord& t) { t.header.name[1] = '!'; }, false},
    };
    for (const Case& c : cases) {
        // Makes the game team anew for each case, so a change from one case does not carry over
        // into the next.
        customgameteam(0, id);
        c.change(*TEAM_data(0));
        EXPECT_EQ(findcustomteamofgame(*TEAM_data(0)) != nullptr, c.matches) << c.what;
    }
}

TEST_F(SavedGames, AGameThatIsNotInProgressFailsWithTheReadFailureBox) {
    inthefrontend = true;
    // The save succeeds even without a match, storing a record with valid 0; it is the load that
    // turns it down.
    ASSERT_EQ(savefile("NOTHING"), 0);
    EXPECT_EQ(loadfile("NOTHING.SAV0"), 4);
    EXPECT_EQ(boxes.back(), "LOAD FAILED.  UNABLE TO/READ FILE.");
}

TEST_F(SavedGames, RestoreKeepsTheCurrentChoicesAndMarksTheTeamsThatDiffer) {
    livematch();
    SavedGame record;
    SVGM_build(record);
    record.teams[0].art[0] = 77;              // stored bytes never become handles
    record.teams[1].chosenbook = 12;
    record.teams[1].profile = 2;
    record.teams[0].score = 21;
    // From here the current state is moved away from the record, so each value checked after the
    // restore shows whether it came from the record or was kept.
    TEAM_data(0)->art[0] = 5;
    TEAM_data(0)->score = 0;
    TEAM_data(1)->chosenbook = 4;
    TEAM_data(1)->flags = 1;
    offenceside = 0;
    defenceside = 1;
    STAD_id = 0;
    ENV_weather = WEATHER_FAIR;
    matchstate = SavedGame{};
    SVGM_restore(record);
    EXPECT_EQ(TEAM_data(0)->score, 21);
    EXPECT_EQ(TEAM_data(0)->art[0], 5u);
    EXPECT_EQ(TEAM_data(1)->chosenbook, 4);
    EXPECT_EQ(TEAM_data(1)->flags, 1);
    EXPECT_EQ(TEAM_data(1)->profile, 0);
    // A different score or art handle does not mark a team. Team 1 is marked because its play book
    // and profile choices differ from the saved ones.
    EXPECT_FALSE(SVGM_differs(0));
    EXPECT_TRUE(SVGM_differs(1));
    EXPECT_EQ(offenceside, 1);
    EXPECT_EQ(defenceside, 0);
    EXPECT_EQ(SUB_flag(0), 1);
    EXPECT_EQ(STAD_id, 17);
    EXPECT_EQ(ENV_weather, WEATHER_SNOWY);
    EXPECT_EQ(envconditions.temperature, 23);
    EXPECT_EQ(matchstate.secondsleft, 125);
    EXPECT_EQ(matchstate.playflags, 0x80012345u);

    // replay-file playback takes the teams as they stand
    entrymode = 11;
    SVGM_restore(record);
    // In this mode the book comes from the record, 12 instead of the kept 4, but the handle still
    // stays as it is now.
    EXPECT_EQ(TEAM_data(1)->chosenbook, 12);
    EXPECT_EQ(TEAM_data(0)->art[0], 5u);

    // resuming: restored, the flag up while the match starts, down again after
    SVGM_record() = record;
    SVGM_resume();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(SVGM_isresuming());
}

TEST_F(SavedGames, ControllersNotUsableNowAreDropped) {
    PLAT_usevirtualclock(1000, 1);
    // The fixture does not look after the launch options, the input devices or the clock, so this
    // test saves what it changes and undoes it at its end.
    const LaunchOptions kept = launchoptions;
    const fs::path script = folder / "input.txt";
    // The stream is a temporary and closes at the end of this statement, so the script is
    // completely written before initcontrollers reads it.
    std::ofstream(script) << "device keyboard \"Keyboard\"\ndevice pad \"Pad\"\n";
    launchoptions.input = script.string();
    ASSERT_EQ(initcontrollers(), 2);
    livematch();
    SVGM_build(SVGM_record());
    *TEAM_data(0) = TeamRecord{};
    offenceside = 0;
    SVGM_applyprofiles();
    // The saved list 0, 3, 1 loses 3 and closes up, keeping its order. The sides below are passed
    // on unchanged.
    EXPECT_EQ(activelist, (std::vector<uint8_t>{0, 1})) << "controller 3 has no device now";
    EXPECT_EQ(activesides, (std::vector<uint8_t>{1, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(TEAM_data(0)->header.teamid, 3);
    EXPECT_EQ(offenceside, 1);
    EXPECT_EQ(teamwords[0], 3);
    EXPECT_EQ(teamwords[1], 13);
    INPUT_shutdown();
    controllercount = 0;
    launchoptions = kept;
    PLAT_userealclock();
}

TEST_F(SavedGames, LoadScreenAsksAboutProfilesAndTheConnection) {
    ASSERT_EQ(PROF_create(), 0);
    PROF_setname("ALICE");
    ASSERT_EQ(PROF_create(), 1);
    PROF_setname("BOB");
    livematch();
    TEAM_data(0)->flags = 1;
    TEAM_data(0)->profile = 0;
    SVGM_build(SVGM_record());

    // the same profiles: applied at once, controller selection opens when the screen resumes
    EXPECT_EQ(SVGM_loadprompt(6, SAVEKIND_SAVEDGAME, nullptr, 0), 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(entrymode, 2);
    // The second resume must not open controller selection again: the request left by the load is
    // used up by the first, so the count stays at 1.
    EXPECT_EQ(SVGM_loadprompt(3, -1, nullptr, 0), 0);
    EXPECT_EQ(SVGM_loadprompt(3, -1, nullptr, 0), 0);
    EXPECT_EQ(controllerselects, 1);

    // home now plays with BOB, away took ALICE: the question names both, NONE for no profile
    TEAM_data(0)->profile = 1;
    TEAM_data(1)->flags = 1;
    TEAM_data(1)->profile = 0;
    answers = {1};
    // Answering NO returns 0 and leaves the record with its saved names. Team 0 is the home side,
    // though the away line comes first in the box.
    EXPECT_EQ(SVGM_loadprompt(6, SAVEKIND_SAVEDGAME, nullptr, 0), 0);
    EXPECT_EQ(boxes.back(), "USER PROFILE(S) DIFFERENT, CONTINUE ?/SAVED AWAY: NONE AWAY: ALICE/"
                            "SAVED HOME: ALICE HOME: BOB");
    answers = {0};
    EXPECT_EQ(SVGM_loadprompt(6, SAVEKIND_SAVEDGAME, nullptr, 0), 2);
    // After YES the record takes over the profiles chosen now, so restoring it does not bring the
    // saved ones back.
    EXPECT_EQ(std::string(SVGM_record().names[0]), "BOB");
    EXPECT_EQ(std::string(SVGM_record().names[1]), "ALICE");
    EXPECT_EQ(SVGM_record().teams[1].flags, 1);
    EXPECT_EQ(TEAM_data(0)->profile, 1) << "the current choices went into the record and back";

    // the entry mode by what was loaded
    SaveFileHooks.marker = [](int which) { return which == 1 ? uint16_t(0x5AA5) : uint16_t(0); };
    SVGM_loadprompt(6, SAVEKIND_TOURNAMENT, nullptr, 0);
    EXPECT_EQ(entrymode, 5);
    SaveFileHooks.franchiseloaded = [] { return true; };
    SVGM_loadprompt(6, SAVEKIND_FRANCHISE, nullptr, 0);
    EXPECT_EQ(entrymode, 1);

    // before a load with a connection: NO keeps it and cancels, YES breaks it
    EXPECT_EQ(SVGM_loadprompt(4, SAVEKIND_SAVEDGAME, nullptr, 0), 0);
    connected = true;
    answers = {1};
    EXPECT_EQ(SVGM_loadprompt(4, SAVEKIND_SAVEDGAME, nullptr, 0), 1);
    EXPECT_EQ(boxes.back(), "LOADING A SAVEGAME WILL BREAK/YOUR CONNECTION/CONTINUE?");
    EXPECT_FALSE(disconnected);
    answers = {0};
    EXPECT_EQ(SVGM_loadprompt(4, SAVEKIND_SAVEDGAME, nullptr, 0), 0);
    EXPECT_TRUE(disconnected);
    // replay files are the replay's own business; other events answer 0
    EXPECT_EQ(SVGM_loadprompt(7, SAVEKIND_REPLAY, nullptr, 0), 1);
    EXPECT_EQ(SVGM_loadprompt(9, SAVEKIND_SAVEDGAME, nullptr, 0), 0);
    SVGM_forget();
    EXPECT_EQ(SVGM_loadprompt(6, SAVEKIND_SAVEDGAME, nullptr, 0), 0) << "nothing loaded";
}

}  // namespace
