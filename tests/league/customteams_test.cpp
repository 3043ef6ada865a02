// The custom-team store: validity and its boxes, the player routines, loading the files of a save
// folder with their limits and numbering, the edited record's save and load, and the 'cust'
// exchange between a hosting and a joining machine.
#include "league/customteams.h"

#include "engine/devices.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/savefiles.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Message = std::vector<uint8_t>;

// The tests run the custom-team store against a real save folder and a faked network session. The
// fixture brings up memory, the save system and an empty temporary folder for each test, then
// installs service hooks that write into the globals below. A test usually writes team files,
// calls loadcustomteams and reads the result back by id from ROST_teamcount() upwards. Peer
// traffic is built as byte vectors and passed straight to customteamnetcallback, and what the
// store sends lands in `sent`. The session state has to be set before a load or a delivery,
// because it decides whose teams come first.
std::vector<std::string> boxes;   // each box's lines joined by "/"
std::vector<Message> sent;
// The netstate hook answers 1 for the code that equals this value and 0 for the rest, so assigning
// it switches the machine's role in mid-test.
int sessionstate;                 // 0 none, 2 joining, 3 hosting

// With custom ids starting at 224, 31 teams end at 224 + 31 - 1 = 254, which still fits the
// one-byte id in the team header.
constexpr uint16_t FILETEAMS = 223;   // ROST_teamcount 224: the ids of a full roster file

// Positions cycle through the codes, so a position comes back after a full round: 3 and 26 are
// both receivers. Everybody carries both returner bits, so a search by position byte has to
// include them.
PlayerEntry makeplayer(int i) {
    PlayerEntry player{};
    std::snprintf(player.name, sizeof player.name, "PLAYER %d", i % 100);
    player.jersey = uint8_t(i + 1);
    player.position = uint8_t(i % POSITION_CODES) | POSBIT_KICKRETURNER | POSBIT_PUNTRETURNER;
    return player;
}

// A team of the name with that many players and its depth chart built.
void maketeam(CustomTeam* team, const char* name, int players, uint16_t uniform = 7) {
    // The defaults come first because they fill the whole record, names included; run later, they
    // would wipe what is set below.
    initdefaultcustomteam(team);
    std::snprintf(team->header.name, sizeof team->header.name, "%s", name);
    // getcustomteamname reads statname rather than name, so both get the same text.
    std::snprintf(team->header.statname, sizeof team->header.statname, "%s", name);
    for (int i = 0; i < players; i++) {
        PlayerEntry player = makeplayer(i);
        addcustomteamplayer(team, &player);
    }
    team->uniformteam = uniform;
    // Different marks in the two uniform parts let a test notice if a load mixes them up or stops
    // before byte 1023.
    team->uniform[0][0] = 0x11;
    team->uniform[1][1023] = 0x22;
    // The chart is built last, from the finished player list, since its entries are slot numbers
    // of that list.
    buildcustomteamdepth(team);
}

// Every position's first entry names slot 0: a complete chart whatever the players.
void completechart(CustomTeam* team) {
    for (int p = 0; p < DEPTH_POSITIONS; p++) team->chart.entries[team->chart.first[p]] = 0;
}

// The length is bounded by the field because a name may fill it without a terminator. A null team
// becomes "(none)", so a missing team fails a comparison instead of crashing the test.
std::string nameof(const CustomTeam* team) {
    return team ? std::string(team->header.name, strnlen(team->header.name, sizeof team->header.name)) : "(none)";
}

class CustomTeams : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 16u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        // The slot number returned here identifies the custom-team layout; writefile needs it both
        // for the block and for the file header.
        SAVE_customteamslot = SAVE_format(&savelayout_customteam);
        folder = TEST_maketempdir("tolvar-customteams-");
        SAVEDIR_setpath((folder.string() + "/").c_str());
        // RosterState is global and tests change its team count and league pointer, so the copy is
        // put back in TearDown.
        savedroster = RosterState;
        RosterState.teamcount = FILETEAMS;
        boxes.clear();
        sent.clear();
        sessionstate = 0;
        customteamservices = CustomTeamServices{};
        customteamservices.netstate = [](int code) { return int(code == 0 ? sessionstate == 0 : code == sessionstate); };
        customteamservices.messagebox = [](const char* a, const char* b, const char* c) {
            boxes.push_back(std::string(a) + "/" + b + "/" + c);
        };
        customteamservices.send = [](const uint8_t* message, uint32_t length) {
            // The bytes are copied, so a recorded message does not depend on the sender's buffer
            // after the call.
            sent.emplace_back(message, message + length);
            // True tells the store that the message was taken; SentMessagesByteByByte installs a
            // hook that answers false and sees the sending stop.
            return true;
        };
        initcustomteams();
    }
    void TearDown() override {
        // This runs while the services are still set, because freeing the store can call handimage
        // for the cached picture.
        freecustomteams();
        // An edited record exists only in tests that called newcustomteam; otherwise null is
        // passed.
        freecustomteamrecord(iseditingcustomteam() ? getcurrentcustomteam() : nullptr);
        customteamservices = CustomTeamServices{};
        RosterState = savedroster;
        SAVE_shutdown();
        SAVE_customteamslot = -1;
        // Memory goes down after the store and the save system, the reverse of the order in SetUp.
        MEM_shutdown();
        SAVEDIR_setpath(nullptr);
        fs::remove_all(folder);
    }

    // Writes the record as a custom-team file of that stem.
    void writefile(const std::string& stem, const CustomTeam& team) {
        ASSERT_TRUE(SAVE_writeblock(&team, SAVE_customteamslot, "CTEM"));
        SaveFileHeader header;
        initsaveheader(&header, (stem + ".TEM0").c_str(), uint16_t(SAVE_customteamslot));
        ASSERT_EQ(SAVE_pack(&header, &savelayout_customteam), 0);
    }
    // The default of 24 players is above the minimum of 22 and gives each position code at least
    // one player, so such a team loads unless a test spoils it.
    void writeteam(const std::string& name, int players = 24) {
        CustomTeam team;
        maketeam(&team, name.c_str(), players);
        writefile(name, team);
    }
    // The names of the files in the order the store reads them.
    std::vector<std::string> filenames() {
        FileCursor cursor;
        SAVE_begin(&cursor, false);
        std::vector<std::string> names;
        for (int n = 0;; n++) {
            int file = SAVE_findnth(&cursor, SAVEKIND_CUSTOMTEAM, n);
            if (file < 0) break;
            char text[64];
            SAVE_rawname(SAVE_direntry(uint32_t(file)), text, sizeof text);
            names.push_back(std::string(text).substr(0, std::string(text).find('.')));
        }
        SAVE_end(&cursor);
        return names;
    }
    // The loaded teams' names by id.
    static std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (int k = 0; k < countcustomteams(); k++) {
            const CustomTeam* team = getcustomteam(uint16_t(ROST_teamcount() + k));
            // A null team counts as id 0 here, which fails the check without dereferencing it.
            EXPECT_EQ(team ? team->header.teamid : 0, ROST_teamcount() + k) << "header byte 0 is the id";
            names.push_back(nameof(team));
        }
        return names;
    }
    static void deliver(const std::vector<Message>& messages) {
        for (const Message& m : messages) customteamnetcallback(m.data(), uint32_t(m.size()));
    }
    // The messages of a peer with these team names (message 0 first).
    static std::vector<Message> peermessages(const std::vector<std::string>& names, int announce = -1) {
        // The begin message carries the team count. Team i then sits at index i + 1 of the result,
        // which is why BadMessagesAreIgnored takes element 1 as its single team.
        std::vector<Message> messages{{CUSTMSG_BEGIN, uint8_t(announce < 0 ? names.size() : size_t(announce))}};
        for (size_t i = 0; i < names.size(); i++) {
            Message team(CUSTMSG_TEAMSIZE, 0);
            team[0] = CUSTMSG_TEAM;
            team[1] = uint8_t(i);
            // Byte 2 is the base uniform and bytes 3 and 4 are the options, low byte first: 0x15
            // and 0x80 arrive as 0x8015.
            team[2] = uint8_t(40 + i);
            team[3] = 0x15;
            team[4] = 0x80;
            team[5] = 99;   // the sender's id: renumbered here
            std::memcpy(&team[6], names[i].c_str(), names[i].size());
            // The header starts at message byte 5, so this fills it from header byte 21 on. A
            // received team then shows which bytes travelled: unused107[1] holds 0xEE, while
            // offbook and defbook stay 0.
            for (size_t b = 5 + 21; b < team.size(); b++) team[b] = 0xEE;
            messages.push_back(team);
        }
        messages.push_back({CUSTMSG_END, 0, 0, 0});
        return messages;
    }

    fs::path folder;
    RosterTables savedroster;
};

// Both rules are checked even if the first one fails, so 5 players with a hole in the chart bring
// two boxes, players before chart. The special flag lifts both rules. The second argument only
// decides whether boxes appear, so each case runs once silently and once with them.
TEST_F(CustomTeams, ValidityAndItsBoxes) {
    const std::string players = "THE TEAM MUST CONTAIN AT LEAST 22 PLAYERS./YOU WILL NOT BE ABLE TO USE/THE CUSTOM TEAM IN A GAME.";
    const std::string chart = "DEPTH CHART IS NOT COMPLETELY FILLED OUT!/YOU WILL NOT BE ABLE TO USE/THE CUSTOM TEAM IN A GAME.";
    struct Case {
        const char* what;
        int players;
        bool complete;
        bool special;
        bool valid;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"22 players, complete chart", 22, true, false, true, {}},
        {"21 players, complete chart", 21, true, false, false, {players}},
        {"55 players, chart with a hole", 55, false, false, false, {chart}},
        {"5 players, chart with a hole", 5, false, false, false, {players, chart}},
        {"special team without players", 0, false, true, true, {}},
    };
    for (const Case& c : cases) {
        CustomTeam team;
        maketeam(&team, "T", c.players);
        // The chart is changed after maketeam, which has just built it; with 55 players it would
        // otherwise have no hole to report.
        if (c.complete) completechart(&team);
        else team.chart.entries[team.chart.first[POS_QB]] = DEPTH_EMPTY;
        if (c.special) team.flags = CUSTOMFLAG_SPECIAL;
        boxes.clear();
        EXPECT_EQ(checkcustomteam(&team, false), c.valid) << c.what;
        EXPECT_TRUE(boxes.empty()) << c.what;
        EXPECT_EQ(checkcustomteam(&team, true), c.valid) << c.what;
        EXPECT_EQ(boxes, c.boxes) << c.what;
    }
}

TEST_F(CustomTeams, PlayersAddFindAndRemove) {
    CustomTeam team;
    maketeam(&team, "T", 30);
    ASSERT_EQ(countteamplayers(&team), 30);
    // Players 3 and 26 are wide receivers (with both returner bits).
    const uint16_t wr = POS_WR | POSBIT_KICKRETURNER | POSBIT_PUNTRETURNER;
    // The second argument counts matches from 0 and the result is a slot. The next receiver after
    // 26 would be player 49, beyond the 30 in the team, hence -1 for the third.
    EXPECT_EQ(findcustomteamplayer(&team, 0, wr), 3);
    EXPECT_EQ(findcustomteamplayer(&team, 1, wr), 26);
    EXPECT_EQ(findcustomteamplayer(&team, 2, wr), -1);
    // The mask 0xFFFF accepts any position, so the n-th match is simply slot n.
    EXPECT_EQ(findcustomteamplayer(&team, 29, 0xFFFF), 29);
    EXPECT_EQ(getcustomteamplayer(&team, 30, 0xFFFF), nullptr);

    // Read before the removal, which rewrites the chart.
    const uint8_t rbefore = team.chart.entries[team.chart.first[POS_WR]];
    removecustomteamplayer(&team, 0, wr);   // slot 3
    EXPECT_EQ(countteamplayers(&team), 29);
    // Removal closes the gap: player 4 moves to slot 3, slot 29 becomes free, and the order list
    // shrinks to 0..28 with -1 behind it.
    EXPECT_STREQ(team.players[3].name, "PLAYER 4");
    EXPECT_FALSE(isplayerentryused(&team.players[29]));
    for (int k = 0; k < ROSTER_SLOTS; k++) EXPECT_EQ(int(team.order[k]), k < 29 ? k : -1) << "order value " << k;
    // The chart lost slot 3 and names the moved players by their new slots.
    EXPECT_EQ(rbefore, 3);
    EXPECT_EQ(team.chart.entries[team.chart.first[POS_WR]], 25) << "player 26 now in slot 25";
    removecustomteamplayer(&team, 5, wr);   // no sixth: nothing happens
    EXPECT_EQ(countteamplayers(&team), 29);

    // Filling by ids: unknown ids add nothing, free order values are -1, never player 0.
    std::vector<PlayerEntry> league(LEAGUE_PLAYERS);
    for (PlayerEntry& p : league) clearplayerentry(&p);
    for (int i = 0; i < 3; i++) league[100 + i] = makeplayer(i);
    RosterState.league = league.data();
    uint16_t ids[ROSTER_SLOTS];
    std::fill(std::begin(ids), std::end(ids), PLAYERID_NONE);
    // Id 500 points at a cleared league record and takes no slot, so the ids after it move up: 101
    // stands third in the list but becomes player 1.
    ids[0] = 100, ids[1] = 500 /* empty record */, ids[2] = 101, ids[3] = 102;
    setcustomteamplayers(&team, ids);
    EXPECT_EQ(countteamplayers(&team), 3);
    EXPECT_STREQ(team.players[1].name, "PLAYER 1");
    for (int k = 0; k < ROSTER_SLOTS; k++) EXPECT_EQ(int(team.order[k]), k < 3 ? k : -1) << "order value " << k;
    // The league vector is local to this test, so the global must not keep pointing at it.
    RosterState.league = nullptr;
}

TEST_F(CustomTeams, LoadingSkipsBadFilesAndNumbersNewestFirst) {
    writeteam("ALPHA");
    writeteam("BRAVO", 22);
    // One player below the minimum, while BRAVO with exactly 22 has to load.
    writeteam("SHORT", 21);                 // too few players
    CustomTeam bad;
    maketeam(&bad, "ORDER", 24);
    bad.order[5] = 60;                      // an order value past the slots
    writefile("ORDER", bad);
    maketeam(&bad, "UNIFORM", 24, uint16_t(ROST_teamcount() + 2));   // a custom team as base uniform
    writefile("UNIFORM", bad);
    maketeam(&bad, "POSITION", 24);
    bad.players[4].position = 40;           // no such position code
    writefile("POSITION", bad);
    writeteam("CHARLIE");
    writeteam("DAMAGED");
    std::string bytes = TEST_getfile(folder, "DAMAGED.TEM0");
    // Flipping one bit in the finished file leaves its name and length intact, so the load has to
    // reject it by its contents.
    bytes[3000] ^= 0x20;
    TEST_putfile(folder, "DAMAGED.TEM0", bytes);

    std::vector<std::string> expected;
    // Inserting at the front reverses the file order: files read as A, B, C are expected as C, B,
    // A, with C getting id 224.
    for (const std::string& name : filenames())
        if (name == "ALPHA" || name == "BRAVO" || name == "CHARLIE") expected.insert(expected.begin(), name);
    ASSERT_EQ(expected.size(), 3u);

    loadcustomteams();
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(lastcustomteamid(), ROST_teamcount() - 1 + 3);
    const uint16_t first = ROST_teamcount();
    EXPECT_TRUE(iscustomteam(first));
    EXPECT_FALSE(iscustomteam(uint16_t(first - 1)));
    EXPECT_EQ(getcustomteam(uint16_t(first + 3)), nullptr);
    EXPECT_EQ(getcustomteamentry(uint16_t(first + 3)), nullptr);
    // An unknown custom id gives the missing-uniform value, a loaded one gives its base uniform 7
    // from maketeam, and an ordinary team id such as 12 comes back unchanged.
    EXPECT_EQ(getuniformteam(uint16_t(first + 3)), TEAM_MISSINGUNIFORM);
    EXPECT_EQ(getuniformteam(first), 7);
    EXPECT_EQ(getuniformteam(12), 12);
    const TeamEntry* entry = getcustomteamentry(first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->header.teamid, first);
    EXPECT_EQ(std::string(entry->header.name), expected[0]);
    EXPECT_EQ(getcustomteamuniform(first, 1)[1023], 0x22);

    // What a game team takes from it.
    CustomTeamParts parts;
    ASSERT_TRUE(getcustomteamparts(first, parts));
    // The newest team may be BRAVO with 22 players or another with 24, so the count is taken from
    // the loaded team.
    int players = countteamplayers(getcustomteam(first));
    for (int k = 0; k < ROSTER_SLOTS; k++) {
        EXPECT_EQ(parts.order[k], k < players ? k : -1);
        EXPECT_EQ(PLAYER_isempty(parts.players[k]), k >= players);
    }
    PlayerEntry records[ROSTER_SLOTS];
    EXPECT_EQ(readcustomteamplayers(first, records), players);
    // An id in the custom range with no team reads 0 players, while a regular team id such as 3
    // answers -1; callers can tell the two apart.
    EXPECT_EQ(readcustomteamplayers(uint16_t(first + 5), records), 0);
    EXPECT_EQ(readcustomteamplayers(3, records), -1);

    // No files at all: no team, the last id 220.
    for (const std::string& name : filenames()) fs::remove(folder / (name + ".TEM0"));
    // A reload replaces the earlier list, so the three teams from before must be gone.
    loadcustomteams();
    EXPECT_EQ(countcustomteams(), 0);
    EXPECT_EQ(lastcustomteamid(), CUSTOM_NOTEAMID);
}

TEST_F(CustomTeams, EditedTeamSavesAndLoadsByteIdentical) {
    EXPECT_FALSE(cansavecustomteam()) << "nothing edited";
    CustomTeam* team = newcustomteam();
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(int(team->options), CUSTOMOPT_DEFAULT);
    char name[32];
    getcustomteamname(name, sizeof name);
    EXPECT_STREQ(name, "SILVERSPRING");
    // An empty statname falls back to "CUSTTEAM" although header.name is still set.
    std::memset(team->header.statname, 0, sizeof team->header.statname);
    getcustomteamname(name, sizeof name);
    EXPECT_STREQ(name, "CUSTTEAM");
    // All 20 bytes are filled with no terminator, so the name has to be cut by the field size.
    std::memset(team->header.statname, 'Q', sizeof team->header.statname);   // unterminated
    getcustomteamname(name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(20, 'Q'));

    EXPECT_FALSE(cansavecustomteam()) << "no players";
    maketeam(team, "EDITED", 40);
    team->uniform[0][500] = 0x5A;
    ASSERT_TRUE(cansavecustomteam());
    // The snapshot is taken before saving, so later comparisons cover the whole record and not
    // selected fields.
    const std::vector<uint8_t> saved(reinterpret_cast<uint8_t*>(team), reinterpret_cast<uint8_t*>(team) + CUSTOMTEAM_SIZE);
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    ASSERT_EQ(SAVE_savekind(&cursor, 0, nullptr, SAVEKIND_CUSTOMTEAM), 0);
    SAVE_end(&cursor);
    EXPECT_FALSE(TEST_getfile(folder, "EDITED.TEM0").empty()) << "named after the team";

    customteamsavecallback(3);   // the screen handled a file: reload
    ASSERT_EQ(countcustomteams(), 1);
    std::vector<uint8_t> loaded(saved.size());
    std::memcpy(loaded.data(), getcustomteam(ROST_teamcount()), loaded.size());
    // Byte 8 of the record is the header's team id, which the load renumbers to 224. It is set
    // back before the comparison so that any other changed byte shows.
    EXPECT_EQ(loaded[8], ROST_teamcount());
    loaded[8] = saved[8];
    EXPECT_EQ(loaded, saved);

    // The record is overwritten first; otherwise a callback that did nothing would pass too.
    initdefaultcustomteam(team);
    customteamsavecallback(6);   // read the file's block back into the edited record
    EXPECT_EQ(std::memcmp(team, saved.data(), saved.size()), 0);
}

TEST_F(CustomTeams, ThirtyOneTeamsAreTheMostAndAPeerCutsTheFilesToFifteen) {
    for (int i = 0; i < 40; i++) writeteam("TEAM" + std::to_string(i));
    loadcustomteams();
    EXPECT_EQ(countcustomteams(), CUSTOM_MAXTEAMS);
    EXPECT_EQ(lastcustomteamid(), 254) << "the last id still fits the header byte";

    // This team has enough players and a chart, so the limit of 31 is what refuses the save.
    maketeam(newcustomteam(), "ONE MORE", 30);
    boxes.clear();
    EXPECT_FALSE(cansavecustomteam());
    EXPECT_EQ(boxes, std::vector<std::string>{"THERE CANNOT BE MORE THAN 31 CUSTOM TEAMS./DELETE AN EXISTING CUSTOM "
                                              "TEAM/TO BE ABLE TO SAVE A NEW ONE."});

    sessionstate = 3;
    // The peer's teams are in place before the load, so it is the load that keeps 15 of the 40
    // files: 15 + 3 = 18. BadMessagesAreIgnored covers the opposite order.
    deliver(peermessages({"P0", "P1", "P2"}));
    loadcustomteams();
    EXPECT_EQ(countcustomteams(), 15 + 3);
    EXPECT_EQ(peercustomteamcount(), 3);
}

TEST_F(CustomTeams, SentMessagesByteByByte) {
    writeteam("ONLY");
    sessionstate = 3;
    deliver(peermessages({"PEER"}));   // a peer team is never sent back
    sent.clear();
    // During a session, loading also sends the machine's own teams: begin, one message per team,
    // end. The begin count is 1, so the peer's team was left out.
    loadcustomteams();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Message{CUSTMSG_BEGIN, 1}));
    EXPECT_EQ(sent[2], (Message{CUSTMSG_END, 0, 0, 0}));
    const Message& team = sent[1];
    ASSERT_EQ(team.size(), CUSTMSG_TEAMSIZE);
    const CustomTeam* local = getcustomteam(uint16_t(ROST_teamcount() + 1));   // the host's teams follow
    ASSERT_EQ(nameof(local), "ONLY");
    EXPECT_EQ(team[1], 0);
    EXPECT_EQ(team[2], 7);
    EXPECT_EQ(team[3] | team[4] << 8, CUSTOMOPT_DEFAULT);
    // The comparison starts at header byte 1, hence one byte less than the header bytes sent.
    EXPECT_EQ(std::memcmp(&team[6], local->header.name, CUSTMSG_HEADERBYTES - 1), 0) << "the id byte is renumbered after";

    // Without a handler for the channel nothing goes out.
    customteamservices.send = [](const uint8_t* m, uint32_t n) {
        sent.emplace_back(m, m + n);
        // A refused begin message ends the transfer, so one attempt is recorded instead of three.
        return false;
    };
    sent.clear();
    sendcustomteams();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CustomTeams, ReceivedTeams) {
    sessionstate = 2;
    writeteam("LOCAL");
    loadcustomteams();
    deliver(peermessages({"P0", "P1"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"LOCAL", "P0", "P1"})) << "the joiner's own teams first";
    const CustomTeam* peer = getcustomteam(uint16_t(ROST_teamcount() + 1));
    EXPECT_EQ(int(peer->flags), CUSTOMFLAG_SPECIAL | CUSTOMFLAG_PEER);
    EXPECT_EQ(int(peer->uniformteam), 40);
    EXPECT_EQ(int(peer->options), 0x8015);
    EXPECT_EQ(peer->header.offbook, 0) << "header byte 109 is not sent";
    EXPECT_EQ(peer->header.defbook, 0) << "header byte 110 is not sent";
    EXPECT_EQ(peer->header.unused107[1], 0xEE);
    // The received team has no players, yet it is valid because the special flag exempts it from
    // the checks.
    EXPECT_TRUE(checkcustomteam(peer, true));
    EXPECT_EQ(getcustomteamuniform(uint16_t(ROST_teamcount() + 1), 0), nullptr);
    CustomTeamParts parts;
    ASSERT_TRUE(getcustomteamparts(uint16_t(ROST_teamcount() + 1), parts));
    EXPECT_EQ(parts.order[0], -1);
    EXPECT_TRUE(PLAYER_isempty(parts.players[0]));
    // findcustomteam: all parts null gives the head; a header matches whatever its id byte.
    EXPECT_EQ(findcustomteam(nullptr, nullptr, nullptr, nullptr), getcustomteam(ROST_teamcount()));
    // The copy gets another id before the search, which shows that the id byte is left out of the
    // match.
    TeamHeader header = peer->header;
    header.teamid = 3;
    EXPECT_EQ(findcustomteam(nullptr, reinterpret_cast<uint8_t*>(&header), nullptr, nullptr), peer);
    const CustomTeam* own = getcustomteam(ROST_teamcount());
    // The given parts have to match in the same team; the peer's header with the local team's
    // players finds nothing.
    EXPECT_EQ(findcustomteam(nullptr, reinterpret_cast<const uint8_t*>(&header),
                             reinterpret_cast<const uint8_t*>(own->players), nullptr),
              nullptr);
}

// Damaged or hostile message sequences change nothing they should not.
TEST_F(CustomTeams, BadMessagesAreIgnored) {
    sessionstate = 3;
    Message team = peermessages({"X"})[1];
    Message shortteam(team.begin(), team.begin() + 60);
    Message outside = team;
    outside[1] = 2;   // at the announced count
    Message far = team;
    far[1] = 255;     // pages past the buffer of one team
    // An empty string in `names` is a team that was announced but not received: the end message
    // lists the announced count whether or not the slots were filled. An empty list means that no
    // transfer completed.
    struct Case {
        const char* what;
        std::vector<Message> messages;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"team before a begin", {team, {CUSTMSG_END, 0, 0, 0}}, {}},
        {"index at the announced count", {{CUSTMSG_BEGIN, 2}, outside, {CUSTMSG_END, 0, 0, 0}}, {"", ""}},
        {"index far past the announced count", {{CUSTMSG_BEGIN, 1}, far, {CUSTMSG_END, 0, 0, 0}}, {""}},
        {"short team message", {{CUSTMSG_BEGIN, 1}, shortteam, {CUSTMSG_END, 0, 0, 0}}, {""}},
        {"short end", {{CUSTMSG_BEGIN, 1}, team, {CUSTMSG_END, 0}}, {}},
        {"short begin", {{CUSTMSG_BEGIN}, team, {CUSTMSG_END, 0, 0, 0}}, {}},
        {"unknown kind and empty", {{7, 1, 2, 3}, {}}, {}},
        {"second begin starts over", {{CUSTMSG_BEGIN, 1}, team, {CUSTMSG_BEGIN, 1}, {CUSTMSG_END, 0, 0, 0}}, {""}},
    };
    for (const Case& c : cases) {
        // Peer teams survive a reload, so they are dropped explicitly before each case; with no
        // files in the folder, the list then starts empty.
        freecustomteamtransfer();
        loadcustomteams();
        for (const Message& m : c.messages) customteamnetcallback(m.empty() ? nullptr : m.data(), uint32_t(m.size()));
        EXPECT_EQ(listed(), c.names) << c.what;
    }

    // Forty announced: fifteen kept, and every id fits the header byte.
    freecustomteamtransfer();
    // 31 own teams are loaded before 40 are announced. Each side is cut to 15, so the ids run from
    // 224 to 253; the host lists the joiner's first, at 224 to 238.
    for (int i = 0; i < 31; i++) writeteam("LOCAL" + std::to_string(i));
    loadcustomteams();
    std::vector<std::string> forty;
    for (int i = 0; i < 40; i++) forty.push_back("PEER" + std::to_string(i));
    deliver(peermessages(forty));
    EXPECT_EQ(peercustomteamcount(), 15);
    EXPECT_EQ(countcustomteams(), 30);
    EXPECT_EQ(nameof(getcustomteam(ROST_teamcount())), "PEER0");
    EXPECT_EQ(nameof(getcustomteam(uint16_t(ROST_teamcount() + 14))), "PEER14");
    EXPECT_LE(lastcustomteamid(), 255);
}

// Each machine loads its own files and gets the other's messages: both list the joiner's teams
// first, each side's in its own list order.
TEST_F(CustomTeams, HostAndJoinerNumberAlike) {
    // Each machine its own save folder, written once.
    auto machine = [&](int state, const char* name, const std::vector<std::string>& teams) {
        fs::path own = folder / name;
        // A later call with the same name finds the folder and reuses its files, so the joiner can
        // be brought back with an empty team list.
        if (!fs::exists(own)) {
            fs::create_directory(own);
            SAVEDIR_setpath((own.string() + "/").c_str());
            for (const std::string& team : teams) writeteam(team);
        }
        SAVEDIR_setpath((own.string() + "/").c_str());
        // Both machines share one process and one store, so the other role's received teams must
        // go before the switch. The state is set before the load, which sends according to it.
        freecustomteamtransfer();
        sessionstate = state;
        sent.clear();
        loadcustomteams();
        // This returns a copy, so the next call can clear `sent` without losing the first
        // machine's messages.
        return sent;
    };
    const std::vector<Message> fromjoiner = machine(2, "joiner", {"J1", "J2"});
    const std::vector<Message> fromhost = machine(3, "host", {"H1", "H2", "H3"});

    deliver(fromjoiner);   // on the host
    const std::vector<std::string> host = listed();
    // The host was active until here; the store becomes the joiner again before the host's
    // messages are delivered.
    machine(2, "joiner", {});
    deliver(fromhost);     // on the joiner
    const std::vector<std::string> joiner = listed();
    ASSERT_EQ(host.size(), 5u);
    EXPECT_EQ(host, joiner);
    // Only the first letter is checked, because the order of J1 and J2 follows their folder's file
    // order.
    EXPECT_EQ(host[0][0], 'J');
    EXPECT_EQ(host[1][0], 'J');

    // The same after the joiner reloads its files while it holds the host's teams.
    loadcustomteams();
    EXPECT_EQ(listed(), host);
}

// One picture object for every custom team, made once; forgetting it makes the next call make a new
// one, and the store's end hands the cached one to the display.
TEST_F(CustomTeams, ThePictureIsMadeOnceAndHandedOverAtTheEnd) {
    // These are static so that the hooks can reach them without captures; they outlive one run of
    // the test, which is why the counters are reset below.
    static ObjRecord objects[2];
    static int made;
    static ObjRecord* handed;
    made = 0;
    handed = nullptr;
    // Successive calls hand out objects[0] and then objects[1], so the pointer tells a cached
    // picture from a new one.
    customteamservices.makeimage = [] { return &objects[made++ % 2]; };
    customteamservices.handimage = [](ObjRecord* image) { handed = image; };
    EXPECT_EQ(getcustomteamimage(), &objects[0]);
    EXPECT_EQ(getcustomteamimage(), &objects[0]);
    EXPECT_EQ(made, 1);
    forgetcustomteamimage();
    EXPECT_EQ(getcustomteamimage(), &objects[1]);
    freecustomteams();
    EXPECT_EQ(handed, &objects[1]);
    EXPECT_EQ(made, 2);
}

}  // namespace
