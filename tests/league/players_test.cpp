/*
 * Checks the byte layouts of player and team records, the lookups by id, the free agent and
 * created player lists, jersey number searches, position codes and depth charts. The fixture cases
 * build a small league in memory and point the global RosterState at it, then install LeagueHooks
 * to stand in for franchise, roster and game mode answers. The plain cases need none of that
 * shared state and work on local records or pure functions. Layout cases write a record to bytes,
 * compare chosen offsets, and mostly read it back to catch fields lost in one direction.
 */
#include "league/players.h"

#include "engine/arena_fixture.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A league of numbered players (name "P<id>", portrait id = id) and a created-player table with
// only slot 5 used; every hook cleared.
class PlayersTest : public ArenaTest {
protected:
    // The base setup runs first and its teardown last, so the arena exists for the whole time that
    // the league state is in use. RosterState, LeagueHooks, the two game records and the side
    // numbers are globals, so each is reset here or a test would see what the previous one left.
    void SetUp() override
    {
        ArenaTest::SetUp();
        league.resize(LEAGUE_PLAYERS);
        // Jerseys run 1 to 99 and then repeat, so id 1704 wears 1 + 1704 % 99 = 22. The portrait
        // equals the id, which lets a test tell exactly which record a lookup returned.
        for (int id = 0; id < LEAGUE_PLAYERS; id++) {
            PlayerEntry& p = league[id];
            std::memset(&p, 0, sizeof(p));
            std::snprintf(p.name, sizeof(p.name), "P%d", id);
            p.jersey = uint8_t(1 + id % 99);
            p.position = uint8_t(id % POSITION_CODES);
            p.ratings[RATING_WEIGHT] = 60;
            PLAYER_setportrait(p, uint16_t(id));
        }
        // The array has no initial values of its own, so each record is zeroed. A jersey of
        // JERSEY_EMPTY is what marks a created slot as unused; a zeroed record alone would count
        // as a player.
        for (PlayerEntry& p : created) {
            std::memset(&p, 0, sizeof(p));
            p.jersey = JERSEY_EMPTY;
        }
        std::strcpy(created[5].name, "MADE FIVE");
        created[5].jersey = 7;
        freeagents.fill(PLAYERID_NONE);
        RosterState = {};
        RosterState.league = league.data();
        RosterState.created = created.data();
        RosterState.freeagents = freeagents.data();
        LeagueHooks = {};
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        offenceside = 0;
        defenceside = 1;
    }
    // RosterState holds raw pointers into this fixture's members, so it is emptied before they are
    // destroyed. The hooks go too, since they would otherwise answer in later tests.
    void TearDown() override
    {
        RosterState = {};
        LeagueHooks = {};
        ArenaTest::TearDown();
    }
    std::vector<PlayerEntry> league;
    std::array<PlayerEntry, CREATED_COUNT> created;
    std::array<uint16_t, FREEAGENT_COUNT> freeagents;
};

// Each field gets its own value so that a swapped or shifted field shows up at its offset. The 23
// ratings fill offsets 15 to 37, rating i holding 100 + i, so offset 33 must read 118. The 16-bit
// fields are written high byte first.
TEST(PlayerRecordTest, PlayerEntryBytesSitAtTheirOffsets)
{
    PlayerEntry p{};
    std::strcpy(p.name, "J.SAMPLE");
    p.jersey = 12;
    // The high bit is set on top of the position code to prove that the whole byte is stored: 0x80
    // with POS_WR (3) gives the 0x83 expected at offset 14.
    p.position = 0x80 | POS_WR;
    for (int i = 0; i < RATING_COUNT; i++)
        p.ratings[i] = uint8_t(100 + i);
    p.contractyears = 3;
    p.age = 22;
    p.unnamed40 = 50;
    p.careercurve = 19;
    p.appearance = 31;
    p.season = 2;
    PLAYER_setportrait(p, 0x1234);
    PLAYER_setspeech(p, 0x0385);
    PLAYER_setidentity(p, 0xBEEF);

    std::array<uint8_t, PLAYER_ENTRYSIZE> bytes{};
    PLAYER_tobytes(p, bytes);
    // Nine bytes are compared, the eight letters and the terminating zero.
    EXPECT_EQ(std::memcmp(bytes.data(), "J.SAMPLE", 9), 0);
    struct Row {
        int offset;
        uint8_t value;
    };
    const Row rows[] = {{13, 12}, {14, 0x83}, {15, 100}, {16, 101}, {33, 118}, {34, 119}, {37, 122},
                        {38, 3}, {39, 22}, {40, 50}, {41, 19}, {42, 31}, {43, 2},
                        {44, 0x12}, {45, 0x34},   // portrait, big-endian
                        {46, 0}, {47, 0}, {48, 0},
                        {49, 0x03}, {50, 0x85},   // speech, big-endian
                        {51, 0xBE}, {52, 0xEF}};  // identity, big-endian
    for (const Row& row : rows)
        EXPECT_EQ(bytes[row.offset], row.value) << "offset " << row.offset;
    EXPECT_EQ(PLAYER_speech(p), 0x0385);
    EXPECT_EQ(PLAYER_identity(p), 0xBEEF);

    // Comparing the second set of bytes with the first proves that reading loses nothing that
    // writing produced, without comparing the structs, whose padding could differ.
    PlayerEntry back{};
    PLAYER_frombytes(bytes, back);
    std::array<uint8_t, PLAYER_ENTRYSIZE> again{};
    PLAYER_tobytes(back, again);
    EXPECT_EQ(bytes, again);
    EXPECT_EQ(PLAYER_portrait(back), 0x1234);
}

// The five texts start 21 bytes apart from offset 1, and single bytes follow from 94. From
// windchance on, each value equals its own offset (rainchance 101 sits at 101), so a misplaced
// byte names the place it came from. Unlike the portrait in a player record, the ids are written
// low byte first.
TEST(PlayerRecordTest, TeamHeaderAndEntryBytesSitAtTheirOffsets)
{
    TeamEntry e{};
    e.header.teamid = 17;
    std::strcpy(e.header.name, "HARBOR");
    std::strcpy(e.header.statname, "HARBOR STATS");
    std::strcpy(e.header.location2, "NORTH");
    std::strcpy(e.header.location1, "PORT VALE");
    std::strcpy(e.header.shortname, "HBR");
    e.header.coachA = 21;
    e.header.coachB = 9;
    e.header.conference = 1;
    e.header.division = 2;
    e.header.stadium = 40;
    e.header.windchance = 100;
    e.header.rainchance = 101;
    e.header.snowchance = 102;
    e.header.cpudefence = 103;
    e.header.cpuoffence = 104;
    e.header.simkind[0] = 105;
    e.header.simkind[1] = 106;
    e.header.offbook = 109;
    e.header.defbook = 110;
    // Forty ids are in use and the remaining 15 are empty. Id 39 is 0x0127, so its low byte at 111
    // + 2 * 39 is 0x27, which is 39; from slot 40 on both bytes are 0xFF, up to the entry's last
    // byte at 220.
    for (int i = 0; i < ROSTER_SLOTS; i++)
        e.ids[i] = i < 40 ? uint16_t(0x0100 + i) : PLAYERID_NONE;

    std::array<uint8_t, TEAM_ENTRYSIZE> bytes{};
    TEAM_entrytobytes(e, bytes);
    struct TextRow {
        int offset;
        const char* text;
    };
    const TextRow texts[] = {{1, "HARBOR"}, {22, "HARBOR STATS"}, {43, "NORTH"}, {64, "PORT VALE"}, {85, "HBR"}};
    for (const TextRow& row : texts)
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + row.offset), row.text);
    EXPECT_EQ(bytes[0], 17);
    const uint8_t tail[] = {21, 9, 1, 2, 40, 0, 100, 101, 102, 103, 104, 105, 106, 0, 0, 109, 110};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(bytes[94 + i], tail[i]) << "offset " << 94 + i;
    EXPECT_EQ(bytes[111], 0x00);   // first id, little-endian
    EXPECT_EQ(bytes[112], 0x01);
    EXPECT_EQ(bytes[111 + 2 * 39], 39);
    EXPECT_EQ(bytes[111 + 2 * 40], 0xFF);
    EXPECT_EQ(bytes[220], 0xFF);

    TeamEntry back{};
    TEAM_entryfrombytes(bytes, back);
    std::array<uint8_t, TEAM_ENTRYSIZE> again{};
    TEAM_entrytobytes(back, again);
    EXPECT_EQ(bytes, again);
}

TEST(PlayerRecordTest, TeamRecordRoundTripsEveryByte)
{
    // Every byte distinct-ish: a record read from these bytes must write them back unchanged.
    std::vector<uint8_t> bytes(TEAM_RECORDSIZE);
    // The seed is fixed, so a failure repeats with the same bytes. The unsigned product wraps
    // modulo 2^32 by definition, and bits 16 to 23 are used because the low bits of such a
    // generator repeat after a short cycle.
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    // The record takes over twelve thousand bytes, so it lives on the heap instead of the stack.
    auto record = std::make_unique<TeamRecord>();
    TEAM_recordfrombytes(std::span<const uint8_t, TEAM_RECORDSIZE>(bytes.data(), TEAM_RECORDSIZE), *record);
    std::vector<uint8_t> again(TEAM_RECORDSIZE);
    TEAM_recordtobytes(*record, std::span<uint8_t, TEAM_RECORDSIZE>(again.data(), TEAM_RECORDSIZE));
    EXPECT_EQ(bytes, again);
}

// First and last elements of the arrays are set, so a wrong element size or count moves a later
// offset. For example, players start at 243 and take 53 bytes each, so 55 of them end at 3158,
// where playerstate begins. Numbers are stored low byte first, except for the big-endian ones
// inside a player record, such as the portrait at 243 + 44.
TEST(PlayerRecordTest, TeamRecordFieldsSitAtTheirOffsets)
{
    auto r = std::make_unique<TeamRecord>();
    *r = {};
    r->header.teamid = 0x11;
    r->offbookentry = 0x04030201;
    r->defbooktag = 0xA1A2A3A4;
    // A negative value checks the sign bits: -1 must give 0xFF in both bytes, at 127 and 128.
    r->chosenbook = -1;
    r->flags = 1;
    r->profile = 0x0203;
    r->ids[0] = 0x0AB0;
    r->ids[54] = 0x0CD0;
    PLAYER_setportrait(r->players[0], 0x4142);
    r->players[54].jersey = 99;
    r->playerstate[1][0] = 77;
    r->offrows[0][0] = 0x21;
    r->defrows[0][0] = 0x22;
    r->offslots = 53;
    r->defslots = 25;
    r->depth.first[0] = 0x33;
    r->depth.entries[74] = 0x34;
    r->onfield[0] = 0x0506;
    r->stats[0][0] = 0x0708;
    // The last statistic sits at 6076 + 2 * (54 * 54 + 53) = 12014, which proves 55 rows of 54
    // two-byte values.
    r->stats[54][53] = 0x090A;
    r->playlogcount = 0x0B0C;
    r->playlog[0][0] = 0x0D;
    r->teamtotals[0] = 0x0E0F;
    r->playbuffer[22] = 0x1011;
    r->counters[5] = 0x12;
    r->injuries[0][0] = 0x13;
    r->score = 0x1415;
    r->timeouts = 3;
    r->calls1[0][0] = 0x1617;
    r->calls2[18][1] = 0x1819;
    r->word12408 = 0x1A1B;
    r->playblock = 0x1C1D1E1F;
    r->playrecord = 0x20212223;
    r->playslot = 0x2425;
    r->reserved[37] = 0x26;
    r->art[0] = 0x27282930;
    r->art[3] = 0x31323334;
    r->uniform = 1;

    std::vector<uint8_t> b(TEAM_RECORDSIZE);
    TEAM_recordtobytes(*r, std::span<uint8_t, TEAM_RECORDSIZE>(b.data(), TEAM_RECORDSIZE));
    struct Row {
        uint32_t offset;
        uint8_t value;
    };
    const Row rows[] = {
        {0, 0x11}, {111, 0x01}, {114, 0x04}, {123, 0xA4}, {126, 0xA1}, {127, 0xFF}, {128, 0xFF},
        {129, 1}, {131, 0x03}, {132, 0x02}, {133, 0xB0}, {134, 0x0A}, {241, 0xD0}, {242, 0x0C},
        {243 + 44, 0x41}, {243 + 45, 0x42}, {243 + 54 * 53 + 13, 99}, {3158 + 4, 77},
        {3378, 0x21}, {5127, 0x22}, {5952, 53}, {5953, 25}, {5954, 0x33}, {6053, 0x34},
        {6054, 0x06}, {6055, 0x05}, {6076, 0x08}, {6077, 0x07}, {12014, 0x0A}, {12015, 0x09},
        {12016, 0x0C}, {12017, 0x0B}, {12018, 0x0D}, {12138, 0x0F}, {12139, 0x0E},
        {12228, 0x11}, {12229, 0x10}, {12235, 0x12}, {12236, 0x13}, {12252, 0x15}, {12253, 0x14},
        {12254, 3}, {12256, 0x17}, {12257, 0x16}, {12406, 0x19}, {12407, 0x18}, {12408, 0x1B},
        {12410, 0x1F}, {12413, 0x1C}, {12414, 0x23}, {12417, 0x20}, {12418, 0x25}, {12419, 0x24},
        {12457, 0x26}, {12458, 0x30}, {12473, 0x31}, {12474, 1}, {12475, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(b[row.offset], row.value) << "offset " << row.offset;
}

TEST_F(PlayersTest, LookupsByIdGiveTheRecordOfTheirRange)
{
    // Created ids are answered by ROST_player only in this mode, so the 0x8005 row depends on it.
    // That id is 0x8000 plus the slot number, here 5.
    RosterState.createdmode = 1;
    struct Row {
        uint16_t id;
        const char* name;
        int jersey;
        int weight;      // rating 0
        int height;      // rating 1
        uint16_t portrait;
    };
    const Row rows[] = {
        {0, "P0", 1, 60, 0, 0},
        {1704, "P1704", 1 + 1704 % 99, 60, 0, 1704},      // last league player
        {1705, "P1705", 1 + 1705 % 99, 60, 0, 1705},      // first extra player
        {1832, "P1832", 1 + 1832 % 99, 60, 0, 1832},      // last extra player
        {7999, "DELETED", 0, 55, 72, 0},                  // placeholder
        {0x8005, "MADE FIVE", 7, 0, 0, 0},                // created slot 5
        {0xFFFF, "", 255, 0, 0, 0},                       // none: an empty record
    };
    for (const Row& row : rows) {
        const PlayerEntry* p = ROST_player(row.id);
        EXPECT_STREQ(p->name, row.name) << row.id;
        EXPECT_EQ(p->jersey, row.jersey) << row.id;
        EXPECT_EQ(p->ratings[0], row.weight) << row.id;
        EXPECT_EQ(p->ratings[1], row.height) << row.id;
        EXPECT_EQ(PLAYER_portrait(*p), row.portrait) << row.id;

        // The record is filled with known values first to show what PLAYER_unpack leaves alone.
        // For PLAYERID_NONE it sets jersey and position to 255 and keeps the rest, so a caller
        // that reuses a record must look at the jersey before trusting the name.
        PlayerEntry out{};
        std::strcpy(out.name, "UNTOUCHED");
        out.ratings[3] = 44;
        PLAYER_unpack(row.id, out);
        if (row.id == PLAYERID_NONE) {
            EXPECT_STREQ(out.name, "UNTOUCHED");
            EXPECT_EQ(out.ratings[3], 44);
            EXPECT_EQ(out.jersey, 255);
            EXPECT_EQ(out.position, 255);
        } else {
            EXPECT_STREQ(out.name, row.name) << row.id;
            EXPECT_EQ(out.jersey, row.jersey) << row.id;
        }
    }
}

// ROST_player depends on createdmode for created ids and prospects, while PLAYER_unpack resolves
// created ids in both modes. Prospect ids run from 1961 to 7761 and are made on demand by the
// makeprospect hook, so no array holds them.
TEST_F(PlayersTest, CreatedIdsAndProspectsResolveOnlyInTheirModes)
{
    LeagueHooks.franchiseactive = [] { return true; };
    LeagueHooks.makeprospect = [](PlayerEntry& out, uint16_t id) {
        out = {};
        std::snprintf(out.name, sizeof(out.name), "DRAFT%d", id);
        out.jersey = 33;
    };
    // Outside created-player mode only the league array answers; the rest is an empty record.
    RosterState.createdmode = 0;
    EXPECT_EQ(ROST_player(0x8005)->jersey, 255);
    EXPECT_EQ(ROST_player(1961)->jersey, 255);
    EXPECT_STREQ(ROST_player(7999)->name, "DELETED");
    // In created-player mode prospects are made while a franchise runs.
    RosterState.createdmode = 1;
    EXPECT_STREQ(ROST_player(1961)->name, "DRAFT1961");
    EXPECT_STREQ(ROST_player(7761)->name, "DRAFT7761");
    EXPECT_EQ(ROST_player(7762)->jersey, 255);
    // The franchise's season (not "active") still holds its drafted rookies: the draft answers.
    LeagueHooks.franchiseactive = [] { return false; };
    EXPECT_STREQ(ROST_player(1961)->name, "DRAFT1961");
    PlayerEntry rookie{};
    PLAYER_unpack(2212, rookie);
    EXPECT_STREQ(rookie.name, "DRAFT2212");
    EXPECT_EQ(rookie.jersey, 33);
    // PLAYER_unpack resolves created ids in either mode; without a table they read as empty.
    RosterState.createdmode = 0;
    PlayerEntry out{};
    PLAYER_unpack(0x8005, out);
    EXPECT_STREQ(out.name, "MADE FIVE");
    // With both tables gone the lookups must still return an empty record instead of reading
    // through null. The output is zeroed beforehand, so the 255 in its jersey can only come from
    // the unpack.
    RosterState.created = nullptr;
    RosterState.league = nullptr;
    out = {};
    PLAYER_unpack(0x8005, out);
    EXPECT_EQ(out.jersey, 255);
    EXPECT_EQ(ROST_player(3)->jersey, 255);
}

// TEAM_headerptr points into the loaded table and gives null beyond it, while TEAM_loadheader
// copies a header into a game record and asks the customteamentry hook for a team outside the
// table. With three teams loaded, ROST_teamcount gives 4, one more than the table holds.
TEST_F(PlayersTest, TeamHeadersComeFromTheFileOrTheCustomTeams)
{
    std::array<TeamEntry, 3> table{};
    for (int i = 0; i < 3; i++) {
        table[i].header.teamid = uint8_t(i);
        std::snprintf(table[i].header.name, sizeof(table[i].header.name), "TEAM%d", i);
        table[i].header.coachA = 1;
    }
    RosterState.teams = table.data();
    RosterState.teamcount = 3;
    EXPECT_EQ(ROST_teamcount(), 4);
    EXPECT_EQ(TEAM_headerptr(2), &table[2]);
    EXPECT_EQ(TEAM_headerptr(3), nullptr);

    TeamRecord& record = *TEAM_game0();
    TEAM_loadheader(1, record);
    EXPECT_STREQ(record.header.name, "TEAM1");

    // A custom team that is not loaded leaves a blank header naming the team.
    std::memset(&record.header, 0x5A, sizeof(record.header));
    TEAM_loadheader(4, record);
    EXPECT_EQ(record.header.teamid, 4);
    EXPECT_EQ(record.header.name[0], 0);
    EXPECT_EQ(record.header.defbook, 0);

    // The hook's lambda captures nothing, so the entry it returns needs static storage.
    static TeamEntry custom{};
    std::strcpy(custom.header.name, "CUSTOM");
    LeagueHooks.customteamentry = [](uint16_t id) -> const TeamEntry* { return id == 4 ? &custom : nullptr; };
    TEAM_loadheader(4, record);
    EXPECT_STREQ(record.header.name, "CUSTOM");

    // A franchise puts its coaching values in.
    LeagueHooks.franchiseactive = [] { return true; };
    LeagueHooks.getteamfields = [](uint16_t, TeamRecord& r) { r.header.coachA = 30; r.header.coachB = 31; };
    // Team 0 has coachA 1 in the table. Reading 30 afterwards proves that getteamfields runs after
    // the header copy; in the other order the table's value would win.
    TEAM_loadheader(0, record);
    EXPECT_EQ(record.header.coachA, 30);
    EXPECT_EQ(record.header.coachB, 31);
}

// A team list ends at its first PLAYERID_NONE or after 55 slots, and the helpers here stop there.
// That is why the payroll is 3 * 200 = 600 although slot 3 also has a salary.
TEST_F(PlayersTest, TeamListHelpers)
{
    TeamRecord& team = *TEAM_game1();
    std::fill(std::begin(team.ids), std::end(team.ids), PLAYERID_NONE);
    for (int i = 0; i < 3; i++) {
        team.ids[i] = uint16_t(100 + i);
        team.players[i].ratings[RATING_SALARY] = 200;
        PLAYER_setportrait(team.players[i], uint16_t(0x300 + i));
    }
    team.players[3].ratings[RATING_SALARY] = 99;   // beyond the first empty id: not counted
    EXPECT_EQ(ROST_count(team.ids), 3);
    EXPECT_EQ(TEAM_payroll(team), 600);
    EXPECT_EQ(TEAM_findplayer(team, 102), 2);
    EXPECT_EQ(TEAM_findplayer(team, 103), 0xFFFF);
    EXPECT_EQ(TEAM_findplayer(team, PLAYERID_NONE), 0xFFFF);   // the empty marker is no player
    EXPECT_EQ(TEAM_findplayerentry(team, PLAYERID_NONE), nullptr);
    EXPECT_EQ(TEAM_playerbyid(1, 101), &team.players[1]);
    EXPECT_EQ(TEAM_playerbyid(0, 101), nullptr);
    // TEAM_readbe16 takes a roster slot directly, while PLAYER_readbe16 takes an on-field position
    // and goes through onfield first: position 4 holds slot 1, which gives portrait 0x301. A slot
    // or side out of range gives 0.
    EXPECT_EQ(TEAM_readbe16(1, 2), 0x302);
    EXPECT_EQ(TEAM_readbe16(1, 55), 0);
    team.onfield[4] = 1;
    team.onfield[5] = 255;   // a damaged slot map
    EXPECT_EQ(PLAYER_readbe16(1, 4), 0x301);
    EXPECT_EQ(PLAYER_readbe16(1, 5), 0);
    EXPECT_EQ(PLAYER_readbe16(-1, 4), 0);

    // A full roster has no empty marker, so the count must stop at the list's length.
    std::array<uint16_t, ROSTER_SLOTS> full;
    full.fill(7);
    EXPECT_EQ(ROST_count(full.data()), 55);
}

// The record count goes up with TEAM_alloc and down with TEAM_release, even for the two static
// game records, and stops at zero. Starting from 0 it goes 1, 0, 0. A record other than game1
// reports side 0, and releasing game1 also clears the flag of side 1.
TEST_F(PlayersTest, GameRecordsAreNeverFreed)
{
    EXPECT_EQ(TEAM_gameside(TEAM_game0()), 0);
    EXPECT_EQ(TEAM_gameside(TEAM_game1()), 1);
    EXPECT_EQ(TEAM_data(1), TEAM_game1());
    EXPECT_EQ(TEAM_data(2), nullptr);
    int before = TEAM_recordcount();
    TeamRecord* extra = TEAM_alloc();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(TEAM_gameside(extra), 0);
    EXPECT_EQ(TEAM_recordcount(), before + 1);
    TEAM_setflag(1);
    EXPECT_EQ(TEAM_getflag(1), 1);
    TEAM_release(TEAM_game1());
    EXPECT_EQ(TEAM_getflag(1), 0);
    EXPECT_EQ(TEAM_recordcount(), before);
    TEAM_release(extra);
    EXPECT_EQ(TEAM_recordcount(), before > 0 ? before - 1 : 0);
    TEAM_game1()->score = 5;   // still a live record
    EXPECT_EQ(TEAM_game1()->score, 5);
}

// Swapping exchanges the two global side numbers, so two swaps restore them. The skill rows rely
// on that: side 0 is the offence again when they run.
TEST_F(PlayersTest, PossessionAndSkillLevel)
{
    TEAM_swappossession();
    EXPECT_EQ(offenceside, 1);
    EXPECT_EQ(defenceside, 0);
    TEAM_swappossession();
    EXPECT_EQ(offenceside, 0);

    static uint32_t flags;
    static uint16_t mode;
    LeagueHooks.playflags = [] { return flags; };
    LeagueHooks.entrymode = [] { return mode; };
    LeagueHooks.skilllevel = [] { return uint8_t(3); };
    struct Row {
        uint32_t flags;
        uint16_t mode;
        int offence, defence;
    };
    // A side whose user flag is set plays at the level from the hook, here 3. Otherwise it gets 2,
    // except that the offence gets 1 in demo mode. The third row shows the user flag winning over
    // demo mode.
    const Row rows[] = {
        {0, 0, 2, 2},
        {0, ENTRYMODE_DEMO, 1, 2},
        {PLAYFLAG_USEROFFENCE, ENTRYMODE_DEMO, 3, 2},
        {PLAYFLAG_USERDEFENCE, 0, 2, 3},
        {PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE, 0, 3, 3},
    };
    for (const Row& row : rows) {
        flags = row.flags;
        mode = row.mode;
        EXPECT_EQ(TEAM_skilllevel(0), row.offence) << row.flags << " " << row.mode;
        EXPECT_EQ(TEAM_skilllevel(1), row.defence) << row.flags << " " << row.mode;
    }
}

// The list has no gaps: adding takes the first empty entry, and removing shifts the later ids
// down. Removing 1705 from 1705, 1706, 1707 leaves 1706, 1707 and an empty entry, and moveplayer
// is called with team 255 and the new index for each id that moved.
TEST_F(PlayersTest, FreeAgentList)
{
    static std::vector<std::array<uint16_t, 3>> moves;
    // The vector is static so that the hook can reach it, and therefore keeps its contents if the
    // test runs again in the same process.
    moves.clear();
    LeagueHooks.moveplayer = [](uint16_t id, uint16_t team, uint16_t row) { moves.push_back({id, team, row}); };
    EXPECT_EQ(ROST_freeagentslot(), 0);
    EXPECT_EQ(ROST_freeagentadd(1705), 0);
    EXPECT_EQ(ROST_freeagentadd(1706), 1);
    EXPECT_EQ(ROST_freeagentadd(1707), 2);
    EXPECT_EQ(ROST_freeagentfind(1706), 1);
    EXPECT_EQ(ROST_freeagentfind(1), 255);
    EXPECT_EQ(ROST_freeagentid(2), 1707);
    EXPECT_EQ(ROST_freeagentid(128), 0xFFFF);

    ROST_freeagentremove(1705);
    EXPECT_EQ(ROST_freeagentid(0), 1706);
    EXPECT_EQ(ROST_freeagentid(1), 1707);
    EXPECT_EQ(ROST_freeagentid(2), 0xFFFF);
    ASSERT_EQ(moves.size(), 2u);   // each later player is told his new entry
    EXPECT_EQ(moves[0], (std::array<uint16_t, 3>{1706, 255, 0}));
    EXPECT_EQ(moves[1], (std::array<uint16_t, 3>{1707, 255, 1}));
    ROST_freeagentremove(4242);   // absent: nothing changes
    EXPECT_EQ(ROST_freeagentid(0), 1706);
    EXPECT_EQ(moves.size(), 2u);

    // A full list shows the two different failure values: the slot search gives the list length,
    // 128, while adding gives 255. Removing one of the equal ids must still leave the last entry
    // empty, though no empty entry follows it to shift in.
    freeagents.fill(1);
    EXPECT_EQ(ROST_freeagentslot(), 128);
    EXPECT_EQ(ROST_freeagentadd(9), 255);
    ROST_freeagentremove(1);
    EXPECT_EQ(freeagents[127], 0xFFFF);
    EXPECT_EQ(ROST_freeagentlist(), freeagents.data());
}

// ROST_creatednext walks the used slots in order: it takes 0 to begin, then the id last returned,
// and gives 0 at the end. Zero can serve as the end mark because created ids have the bit 0x8000
// set, so even slot 0 is 0x8000. Storing uses the lowest unused slot and also gives 0 when there
// is none.
TEST_F(PlayersTest, CreatedPlayerTable)
{
    EXPECT_EQ(ROST_createdcount(), 1);
    EXPECT_EQ(ROST_creatednext(0), 0x8005);
    EXPECT_EQ(ROST_creatednext(0x8005), 0);
    EXPECT_EQ(ROST_creatednext(0x807F), 0);
    PlayerEntry made{};
    made.jersey = 9;
    EXPECT_EQ(ROST_createdstore(made), 0x8000);
    EXPECT_EQ(ROST_creatednext(0), 0x8000);
    EXPECT_EQ(ROST_creatednext(0x8000), 0x8005);
    ROST_createddelete(0x8005);
    EXPECT_EQ(created[5].jersey, 255);
    EXPECT_EQ(ROST_createdcount(), 1);
    for (PlayerEntry& p : created)
        p.jersey = 1;
    EXPECT_EQ(ROST_createdstore(made), 0);
    EXPECT_EQ(ROST_createdcount(), 128);
    EXPECT_EQ(ROST_createdblock(), created.data());
}

// The search first tries the numbers allowed for the position, going past 99 to 1 or below 1 to
// 99. If none is free, a second pass ignores the ranges but starts one number beyond the first
// candidate. A null list means that no number is worn.
TEST_F(PlayersTest, JerseyNumbers)
{
    std::array<uint16_t, ROSTER_SLOTS> ids;
    std::array<PlayerEntry, ROSTER_SLOTS> records{};
    ids.fill(PLAYERID_NONE);
    // The slot number doubles as the id. Id 0 is a real player, so slot 0 counts as filled; only
    // PLAYERID_NONE makes a slot empty.
    auto wear = [&](int slot, int number) {
        ids[slot] = uint16_t(slot);
        records[slot].jersey = uint8_t(number);
    };
    // A receiver asking above 88 with 89 worn wraps past 99 to the first allowed free number.
    wear(0, 89);
    EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), POS_WR, 88), 10);
    EXPECT_EQ(JERSEY_nextfree(nullptr, nullptr, POS_WR, 88), 89);
    // A worn number on an empty id does not count.
    records[1].jersey = 10;
    EXPECT_EQ(JERSEY_inuse(ids.data(), records.data(), 10), 0);
    EXPECT_EQ(JERSEY_inuse(ids.data(), records.data(), 89), 1);

    struct Row {
        int position, number, next, prev;
    };
    // The rows show where the allowed ranges break. A left outside linebacker at 59 goes up to 90
    // and down to 58, and a defensive tackle at 90 goes down to 79 because 80 to 89 are not
    // allowed.
    const Row rows[] = {
        {POS_QB, 99, 1, 19},    // from 99 the search starts at 1
        {POS_QB, 19, 1, 18},
        {POS_C, 79, 50, 78},
        {POS_LOLB, 59, 90, 58},
        {POS_DT, 90, 91, 79},
        {POS_K, 1, 2, 19},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(JERSEY_nextfree(nullptr, nullptr, row.position, row.number), row.next) << row.position;
        EXPECT_EQ(JERSEY_prevfree(nullptr, nullptr, row.position, row.number), row.prev) << row.position;
    }

    // Every QB number worn: the second pass takes the first unworn number after n + 1, any range.
    ids.fill(PLAYERID_NONE);
    // Numbers 1 to 19 go into slots 0 to 18, replacing the 89 and 10 set earlier. From 5 upward
    // the second pass starts at 7 and reaches 20; downward it starts at 3, passes 1 and wraps to
    // 99.
    for (int n = 1; n <= 19; n++)
        wear(n - 1, n);
    EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), POS_QB, 5), 20);
    EXPECT_EQ(JERSEY_prevfree(ids.data(), records.data(), POS_QB, 5), 99);
    // With the first candidate itself free, the second pass skips it.
    EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), POS_QB, 30), 32);

    // Numbers 1..55 worn: a kicker above 55 finds nothing in 1..19; the second pass starts after
    // its first candidate 56 and gives 57.
    std::array<uint16_t, ROSTER_SLOTS> all;
    std::array<PlayerEntry, ROSTER_SLOTS> allrecords{};
    all.fill(0);
    for (int i = 0; i < ROSTER_SLOTS; i++)
        allrecords[i].jersey = uint8_t(i + 1);
    EXPECT_EQ(JERSEY_nextfree(all.data(), allrecords.data(), POS_K, 55), 57);
}

// This uses the overload that takes the list length, since a roster of 55 can't wear all 99
// numbers. Both passes must be bounded, or a search with no free number would circle forever.
TEST(JerseyTest, SearchEndsWhenEveryNumberIsWorn)
{
    // A list as long as the numbers: every number worn gives 0 from anywhere, in both directions.
    std::array<uint16_t, 99> ids;
    std::array<PlayerEntry, 99> records{};
    ids.fill(0);
    for (int i = 0; i < 99; i++)
        records[i].jersey = uint8_t(i + 1);
    for (int from : {99, 50, 1, 0})
        for (int position : {int(POS_QB), int(POS_WR), int(POS_KR), int(POSITION_EMPTYCODE)}) {
            EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), 99, position, from), 0) << from;
            EXPECT_EQ(JERSEY_prevfree(ids.data(), records.data(), 99, position, from), 0) << from;
        }
    // Only 1 free: a quarterback from 99 gets it at once; a receiver's second pass leaves out its
    // first candidate (1) and so finds nothing.
    ids[0] = PLAYERID_NONE;
    EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), 99, POS_QB, 99), 1);
    EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), 99, POS_WR, 99), 0);
    // From 98 the first candidate is 99, so 1 is no longer the number left out and the second pass
    // finds it, although a receiver may not normally wear it.
    EXPECT_EQ(JERSEY_nextfree(ids.data(), records.data(), 99, POS_WR, 98), 1);
    // No ranges (a returner code, an empty record): the second pass answers; stepping ends.
    EXPECT_EQ(JERSEY_nextfree(nullptr, nullptr, POS_KR, 99), 2);
    // With no allowed number at all, stepping has nothing to stop on, so the test asks only that
    // it returns and stays within 1 to 99.
    int stepped = JERSEY_step(POSITION_EMPTYCODE, 50, 1);
    EXPECT_TRUE(stepped >= 1 && stepped <= 99);
}

// JERSEY_step looks only at the allowed ranges and takes no list, so it can land on a worn number.
// A halfback stepping down from 20 passes 1, wraps to 99 and continues down to 49, the top of his
// range.
TEST(JerseyTest, StepWrapsThroughAllowedNumbers)
{
    struct Row {
        int position, number, step, expected;
    };
    const Row rows[] = {
        {POS_WR, 89, 1, 10},    // past 99 wraps to 1, first allowed is 10
        {POS_WR, 19, 1, 80},
        {POS_WR, 10, -1, 89},   // below 1 wraps to 99, first allowed downward is 89
        {POS_QB, 19, 1, 1},
        {POS_QB, 1, -1, 19},
        {POS_LE, 99, 1, 60},
        {POS_HB, 20, -1, 49},
    };
    for (const Row& row : rows)
        EXPECT_EQ(JERSEY_step(row.position, row.number, row.step), row.expected)
            << row.position << " " << row.number << " " << row.step;
    // The kick returner bit is ignored when the ranges are looked up, so a receiver carrying it
    // keeps his numbers. The returner code POS_KR by itself has no range and allows nothing here.
    EXPECT_EQ(JERSEY_allowed(POS_TE, 85), 1);
    EXPECT_EQ(JERSEY_allowed(POS_TE, 50), 0);
    EXPECT_EQ(JERSEY_allowed(POS_WR | POSBIT_KICKRETURNER, 12), 1);
    EXPECT_EQ(JERSEY_allowed(POS_KR, 12), 0);
}

// Group codes are multiples of ten, and the units digit selects a variant, so 62 is variant 2 of
// group 60. An unknown position or a negative code gives -1, yet POS_ingroupcode accepts a
// position when the group is -1, so a failed group lookup passed on would act as no filter.
TEST(PositionTest, GroupsAndVariants)
{
    struct Row {
        int position, group;
    };
    const Row rows[] = {{POS_QB, 0}, {POS_HB, 10}, {POS_FB, 20}, {POS_WR, 30}, {POS_TE, 40}, {POS_RT, 50},
                        {POS_DT, 60}, {POS_ROLB, 70}, {POS_SS, 80}, {POS_K, 90}, {POS_P, 100}, {63, -1}};
    for (const Row& row : rows) {
        EXPECT_EQ(POS_groupcode(row.position), row.group) << row.position;
        if (row.group >= 0) {
            EXPECT_TRUE(POS_ingroupcode(row.group, row.position)) << row.position;
        }
    }
    EXPECT_FALSE(POS_ingroupcode(70, POS_LCB));
    EXPECT_TRUE(POS_ingroupcode(-1, POS_LCB));
    EXPECT_EQ(POS_groupvariants(0), 3);
    EXPECT_EQ(POS_groupvariants(40), 1);
    EXPECT_EQ(POS_groupvariants(60), 3);
    EXPECT_EQ(POS_groupvariants(100), 1);
    EXPECT_EQ(POS_codevariant(62), 2);
    EXPECT_EQ(POS_codevariant(-5), -1);
    for (int id : {10, 42, 68, 126, 138})
        EXPECT_TRUE(TEAM_inspecialset(id));
    EXPECT_FALSE(TEAM_inspecialset(11));
}

// A heading has two lines, and a single-word one leaves the second empty. An unknown rating or
// line number gives an empty string, never null, so callers can print the result unchecked.
TEST(PositionTest, RatingHeadings)
{
    struct Row {
        int rating;
        const char* top;
        const char* bottom;
    };
    const Row rows[] = {{RATING_WEIGHT, "WEIGHT", ""},     {RATING_STRENGTH, "STRE", "NGTH"},
                        {RATING_ACCELERATION, "ACCEL", "ERATE"}, {RATING_CATCHING, "REC", "ABILITY"},
                        {RATING_CARRYING, "CARRY", ""},    {RATING_THROWACCURACY, "THROW", "ACC"},
                        {RATING_BREAKTACKLE, "BREAK", "TKL"}, {RATING_IMPORTANCE, "IMPORT", "ANCE"},
                        {RATING_RUNBLOCK, "RUN", "BLOCK"}, {RATING_HANDEDNESS, "HANDED", "NESS"},
                        {RATING_UNNAMED20, "", ""},        {RATING_SALARY, "SALARY", ""},
                        {RATING_YEARSPRO, "YEARS", "PRO"}, {23, "", ""},
                        {-1, "", ""}};
    for (const Row& row : rows) {
        EXPECT_STREQ(RATING_heading(row.rating, 0), row.top) << row.rating;
        EXPECT_STREQ(RATING_heading(row.rating, 1), row.bottom) << row.rating;
    }
    EXPECT_STREQ(RATING_heading(RATING_TOPSPEED, 2), "");
}

// A formation byte holds the position in its low five bits and a further value from 0 to 7 in its
// top three. For a receiver with 2 on top, (2 << 5) | 3 = 0x43, which DEPTH_slot reads as 3 and
// DEPTH_slothigh as 2.
TEST_F(PlayersTest, FormationRowCodes)
{
    TeamRecord& team = *TEAM_game0();
    team.offrows[52][10] = uint8_t((2 << 5) | POS_WR);
    team.defrows[24][0] = uint8_t((7 << 5) | POS_PR);
    EXPECT_EQ(DEPTH_slot(team, 0, 52, 10), POS_WR);
    EXPECT_EQ(DEPTH_slothigh(team, 0, 52, 10), 2);
    EXPECT_EQ(DEPTH_slot(team, 1, 24, 0), POS_PR);
    EXPECT_EQ(DEPTH_slothigh(team, 1, 24, 0), 7);
    EXPECT_EQ(DEPTH_slot(team, 1, 25, 0), 0);   // past the defensive rows
}

// A rank is an offset from the position's first entry, and the search moves forward from there to
// the next usable slot. Rank 0 skips one empty entry to find 8; rank 2 skips an empty entry and
// the damaged 200 to find 9.
TEST(DepthChartTest, PlayerSkipsEmptyEntriesAndStaysInsideThePosition)
{
    DepthChart chart{};
    int first = 0;
    // Each position starts where the previous one ends. The sum must equal DEPTH_ENTRIES, or the
    // positions would overlap the end of the entries or leave some unused.
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        chart.first[p] = uint8_t(first);
        first += DEPTH_poscount(p);
    }
    EXPECT_EQ(first, DEPTH_ENTRIES);
    std::fill(std::begin(chart.entries), std::end(chart.entries), DEPTH_EMPTY);
    int wr = chart.first[POS_WR];
    chart.entries[wr + 1] = 8;
    chart.entries[wr + 3] = 200;   // damaged entry: not a roster slot
    chart.entries[wr + 4] = 9;
    chart.entries[chart.first[POS_TE]] = 12;   // the next position's first entry
    EXPECT_EQ(DEPTH_player(chart, POS_WR, 0), 8);
    EXPECT_EQ(DEPTH_player(chart, POS_WR, 2), 9);
    EXPECT_EQ(DEPTH_player(chart, POS_WR, 5), 255);   // never runs into the TE entries
    EXPECT_EQ(DEPTH_player(chart, 25, 0), 255);
    EXPECT_EQ(DEPTH_player(chart, -1, 0), 255);
    // The chart's own start index isn't trusted either: the entry index is checked against the 75
    // entries after the rank is added, so a start of 250 gives 255 instead of reading past the
    // array.
    chart.first[POS_PR] = 74;
    chart.entries[74] = 3;
    EXPECT_EQ(DEPTH_player(chart, POS_PR, 0), 3);
    EXPECT_EQ(DEPTH_player(chart, POS_PR, 1), 255);   // index 75 is outside the chart
    chart.first[POS_PR] = 250;
    EXPECT_EQ(DEPTH_player(chart, POS_PR, 0), 255);
    // Bits above the five of the position code are dropped before the count is looked up, so 64 +
    // POS_DT counts the same as POS_DT. The empty record's code has no entries.
    EXPECT_EQ(DEPTH_poscount(64 + POS_DT), 4);
    EXPECT_EQ(DEPTH_poscount(POSITION_EMPTYCODE), 0);
}

} // namespace
