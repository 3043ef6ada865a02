// User profiles: six-bit packing of the starters, the table's limits and selection, game records,
// rows applied to a game team, and profiles saved to and loaded from the save device.
#include "league/profiles.h"

#include "engine/archive.h"
#include "engine/memory.h"
#include "league/playbook.h"
#include "league/players.h"
#include "mkdata/playbookwriter.h"
#include "league/savefiles.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Record counters and playbook tree fields are stored low byte first, so they are assembled byte
// by byte; this also works at odd addresses. Both bytes promote to int before the shift, so the
// high byte is not lost.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

TEST(ProfilePacking, RoundTripsRowsWithEmptiesAndTheShortLastGroup) {
    struct Case { const char* what; int n; uint32_t bytes; uint8_t fill; };
    // Four values share three bytes and a short last group still takes a whole three, so bytes =
    // ceil(n / 4) * 3. For 583 values that is 146 groups and 438 bytes; for 275 it is 69 groups
    // and 207 bytes. Both counts leave three values in the last group, the case with a spare
    // fourth field.
    const Case cases[] = {
        {"offence rows", 583, 438, 0}, {"defence rows", 275, 207, 7},
        {"all empty", 275, 207, 255}, {"one group", 4, 3, 54}, {"three values", 3, 3, 12},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> values(size_t(c.n));
        // A fill of 0 selects a varied pattern instead of a constant: 255 (empty) at each seventh
        // index, otherwise a roster slot from 0 to 54.
        for (int i = 0; i < c.n; ++i) values[size_t(i)] = c.fill ? c.fill : uint8_t(i % 7 == 0 ? 255 : i % 55);
        // Eight guard bytes follow the expected run, so a packer that writes one group too many
        // changes the 0xEE checked below instead of running off the vector.
        std::vector<uint8_t> packed(c.bytes + 8, 0xEE);
        EXPECT_EQ(PROF_packvalues(values.data(), c.n, packed.data()), c.bytes) << c.what;
        EXPECT_EQ(packed[c.bytes], 0xEE) << c.what << ": wrote past its run";
        // 0xAA is neither a slot number nor the empty mark, so an element the unpacker skips
        // cannot pass for a correct one.
        std::vector<uint8_t> back(size_t(c.n), 0xAA);
        PROF_unpackvalues(packed.data(), c.n, back.data());
        EXPECT_EQ(back, values) << c.what;
    }
}

// The first three values of a group sit in the low six bits of its bytes. The fourth is split into
// pairs, highest first: 10 goes to byte 0 (0x80), 11 to byte 1 (0xC0) and 01 to byte 2 (0x40).
// Empty, 255, is stored as 63.
TEST(ProfilePacking, StoredValuesAndTheRepeatedFourthField) {
    // x3 = 45 = 0b101101 spreads its pairs over the top bits of the three bytes
    const uint8_t group[4] = {1, 2, 255, 45};
    uint8_t out[3];
    PROF_packvalues(group, 4, out);
    EXPECT_EQ(out[0], 0x80 | 1);
    EXPECT_EQ(out[1], 0xC0 | 2);
    EXPECT_EQ(out[2], 0x40 | 63);
    // the last short group's fourth field is written back over the group before's fourth value
    const uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    // Seven values make one full group and one of three. The second group's fourth field is
    // altered by hand, keeping the low six bits that hold 5, 6 and 7, to show that the unpacker
    // lets it replace value 3. A packer must therefore repeat value 3 there, or a round trip would
    // lose it.
    uint8_t packed[6];
    PROF_packvalues(seven, 7, packed);
    packed[3] = uint8_t((packed[3] & 63) | (0 << 6));
    packed[4] = uint8_t((packed[4] & 63) | (2 << 6));
    packed[5] = uint8_t((packed[5] & 63) | (1 << 6));   // 0b001001 = 9
    uint8_t back[7] = {};
    PROF_unpackvalues(packed, 7, back);
    EXPECT_EQ(back[3], 9);
    // stored values that are no roster slot read as empty
    const uint8_t stored[3] = {55, 62, 63};
    // Slots end at 54, so 55 is the first stored value that reads as empty. The array has exactly
    // three elements: a lone short group has no group before it, and its fourth field must not be
    // written anywhere.
    uint8_t three[3];
    PROF_unpackvalues(stored, 3, three);
    for (uint8_t v : three) EXPECT_EQ(v, 255);
}

class Profiles : public ::testing::Test {
protected:
    // The order matters. Memory and the save device come up first, the save path is pointed at the
    // test's own folder, and the hooks are reset before PROF_init, because PROF_init loads the
    // profiles it finds on the device.
    void SetUp() override {
        static const MemStartup startup = {0, 16u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        folder = TEST_maketempdir("tolvar-profiles-");
        SAVEDIR_setpath((folder.string() + "/").c_str());
        SaveFileHooks = SaveFileServices{};
        // Set after the reset on the line before, which would otherwise wipe it.
        SaveFileHooks.profileslot = PROF_slot;
        profileservices = ProfileServices{};
        LeagueHooks = LeagueServices{};
        PROF_init();
    }
    // Takes things down in reverse: profiles first, while the save device and memory still exist,
    // and the folder last, once the save path no longer points into it. The hooks are cleared
    // because they are globals and would carry one test's lambdas into the next.
    void TearDown() override {
        PROF_shutdown();
        profileservices = ProfileServices{};
        LeagueHooks = LeagueServices{};
        SaveFileHooks = SaveFileServices{};
        SAVE_shutdown();
        MEM_shutdown();
        SAVEDIR_setpath(nullptr);
        fs::remove_all(folder);
    }
    // Creates a profile and names it, returning its index or -1 when the table is full.
    // PROF_setname works on the current profile, which a successful create has just selected;
    // after a failed create it would rename whichever profile was selected before, hence the
    // check.
    int make(const char* name) {
        int i = PROF_create();
        if (i >= 0) PROF_setname(name);
        return i;
    }
    // Writes profile i through a cursor opened and closed around the one call. Returns PROF_save's
    // result, where 0 is success.
    int save(int i) {
        FileCursor cursor;
        SAVE_begin(&cursor, false);
        int result = PROF_save(&cursor, i, 0);
        SAVE_end(&cursor);
        return result;
    }
    fs::path folder;
};

// Covers the table's limit of four, name cutting, how the selection and the controller bindings
// follow records as others are deleted, and the values that stand for none: -1, 255 and nullptr.
TEST_F(Profiles, CountsNamesAndSelection) {
    EXPECT_EQ(make("ONE"), 0);
    EXPECT_EQ(make("TWO"), 1);
    EXPECT_EQ(make("THREE"), 2);
    EXPECT_EQ(make("ABCDEFGHIJK"), 3);
    EXPECT_STREQ(PROF_name(3), "ABCDEFGHIJ");   // 11 characters cut to 10
    EXPECT_EQ(make("FIFTH"), -1);
    EXPECT_EQ(PROF_count(), 4);
    EXPECT_TRUE(PROF_iscurrent(3));
    EXPECT_TRUE(PROF_customplayname(1, 23));
    EXPECT_TRUE(PROF_isunsaved(3));

    // deleting below the current one: the current follows its record
    PROF_select(2);
    // Records above the deleted one move down. THREE goes from index 2 to 1 and the selection has
    // to move with it; an index left at 2 would now name the fourth profile.
    PROF_delete(0);
    EXPECT_EQ(PROF_count(), 3);
    ASSERT_TRUE(PROF_hascurrent());
    EXPECT_STREQ(reinterpret_cast<const char*>(PROF_current()->bytes), "THREE");
    // deleting the current one deselects
    PROF_commitcurrent();
    // The call above takes the record out of the table as well as dropping the selection: three
    // profiles were counted before it, and the two deletes at the end of this test bring the count
    // to 0.
    EXPECT_FALSE(PROF_hascurrent());
    // An index past the table selects nothing and raises no error.
    PROF_select(7);
    EXPECT_FALSE(PROF_hascurrent());

    // The arguments are controller, then record. A controller belongs to one record at a time, so
    // binding controller 3 to record 1 frees record 0, which controller 5 then takes.
    PROF_slotof(3, 0);
    PROF_slotof(3, 1);   // moves the controller
    PROF_slotof(5, 0);
    EXPECT_EQ(PROF_slotid(0), 5);
    EXPECT_EQ(PROF_slotid(1), 3);
    EXPECT_EQ(PROF_activecount(), 2);
    PROF_unassign(0x8003);   // bit 15: ignored
    EXPECT_EQ(PROF_find(3), PROF_record(1));
    // The higher index goes first, so the record still to be deleted keeps its index. Deleting a
    // bound record also releases its controller, which the 255s and the null lookup below confirm.
    PROF_delete(1);
    PROF_delete(0);
    EXPECT_EQ(PROF_count(), 0);
    for (int i = 0; i < PROF_RECORDS; ++i) EXPECT_EQ(PROF_slotid(i), 255) << i;
    EXPECT_EQ(PROF_find(3), nullptr);
}

// Bit 0 is the top bit of the first word or byte. Flag 33 is therefore the second bit from the top
// of word 1, 0x40000000.
TEST_F(Profiles, BitsMostSignificantFirst) {
    make("BITS");
    PROF_setflagbit(0, 0);
    PROF_setflagbit(0, 33);
    uint32_t words[7] = {};
    PROF_getflagbits(words, 0);
    EXPECT_EQ(words[0], 0x80000000u);
    EXPECT_EQ(words[1], 0x40000000u);
    // field 2 spans bits 6..8, across the first byte boundary
    PROF_setbits3(0, 2, 5);
    // The value 5 is 101 in binary. Bits 6 and 7 take 1 and 0, giving 0x02 in the first byte, and
    // bit 8 takes the last 1, giving 0x80 in the second. Fields 1 and 3 on either side must stay
    // 0.
    EXPECT_EQ(PROF_getbits3(0, 2), 5);
    EXPECT_EQ(PROF_record(0)->bytes[PROFO_BITS3], 0x02);
    EXPECT_EQ(PROF_record(0)->bytes[PROFO_BITS3 + 1], 0x80);
    EXPECT_EQ(PROF_getbits3(0, 1), 0);
    EXPECT_EQ(PROF_getbits3(0, 3), 0);
}

// Plays four results through PROF_eachslot and checks the running totals, the biggest win and
// loss, and the head-to-head table kept by opponent name.
TEST_F(Profiles, GameRecordsAfterAMatch) {
    make("HOME");
    make("AWAY");
    make("SOLO");
    PROF_slotof(0, 0);
    PROF_slotof(1, 1);
    // Controller 0 plays side 1, the home team, and controller 1 the visitors. Profile and side
    // numbers are crossed on purpose: code that took the profile index for the side would swap
    // wins and losses.
    profileservices.controllerside = [](int controller) { return controller == 0 ? 1 : 0; };
    // Wins, losses and ties are totals after the row's match, not the match's own result, so the
    // rows depend on their order. The last four columns are the scores of the biggest win and the
    // biggest loss, own points first.
    struct Case { int16_t visitors, home; int wins, losses, ties, winown, winopp, lossown, lossopp; };
    // results for profile 0 (home side), applied in order
    const Case cases[] = {
        {10, 24, 1, 0, 0, 24, 10, 0, 0},
        {0, 7, 2, 0, 0, 24, 10, 0, 0},     // smaller margin keeps the biggest win
        {14, 14, 2, 0, 1, 24, 10, 0, 0},   // a tie changes neither biggest result
        {35, 3, 2, 1, 1, 24, 10, 3, 35},
    };
    for (const Case& c : cases) {
        TEAM_data(0)->score = c.visitors;
        TEAM_data(1)->score = c.home;
        PROF_eachslot();
        const uint8_t* r = PROF_record(0)->bytes + PROFO_RECORDS;
        EXPECT_EQ(le16(r + GREC_WINS), c.wins);
        EXPECT_EQ(le16(r + GREC_LOSSES), c.losses);
        EXPECT_EQ(le16(r + GREC_TIES), c.ties);
        EXPECT_EQ(le16(r + GREC_WINOWN), c.winown);
        EXPECT_EQ(le16(r + GREC_WINOPP), c.winopp);
        EXPECT_EQ(le16(r + GREC_LOSSOWN), c.lossown);
        EXPECT_EQ(le16(r + GREC_LOSSOPP), c.lossopp);
    }
    // The head-to-head entry is seen from profile 0: points for add up to 48 and points against to
    // 59 over the four matches, with the tie counted in both sums.
    const uint8_t* h = PROF_record(0)->bytes + PROFO_RECORDS + GREC_H2H;
    EXPECT_STREQ(reinterpret_cast<const char*>(h + H2H_NAME), "AWAY");
    EXPECT_EQ(h[H2H_USED], 1);
    EXPECT_EQ(le16(h + H2H_WINS), 2);
    EXPECT_EQ(le16(h + H2H_LOSSES), 1);
    EXPECT_EQ(le16(h + H2H_TIES), 1);
    EXPECT_EQ(le16(h + H2H_FOR), 24 + 7 + 14 + 3);
    EXPECT_EQ(le16(h + H2H_AGAINST), 10 + 0 + 14 + 35);
    EXPECT_EQ(h[GREC_H2HSIZE + H2H_USED], 0);   // one opponent, one entry
    // the unbound profile records nothing
    EXPECT_EQ(le16(PROF_record(2)->bytes + PROFO_RECORDS + GREC_WINS), 0);

    // four other names fill the table; a fifth is dropped
    uint8_t* r = PROF_record(0)->bytes + PROFO_RECORDS + GREC_H2H;
    // Entry 0 already belongs to AWAY, so filling starts at 1.
    for (int k = 1; k < PROF_HEADTOHEAD; ++k) {
        std::snprintf(reinterpret_cast<char*>(r + GREC_H2HSIZE * k), PROF_NAMESIZE, "X%d", k);
        r[GREC_H2HSIZE * k + H2H_USED] = 1;
    }
    // Renaming the opponent makes its name match no entry, and with the table full there is
    // nowhere to put it. The profile is selected first because PROF_setname takes no index.
    PROF_select(1);
    PROF_setname("NEWNAME");
    std::vector<uint8_t> before(r, r + 4 * GREC_H2HSIZE);
    PROF_eachslot();
    EXPECT_EQ(std::vector<uint8_t>(r, r + 4 * GREC_H2HSIZE), before);
}

// Stores a team's rows, depth entries and call pairs in a profile, then checks which game modes,
// teams and books let them be copied back into a fresh team.
TEST_F(Profiles, RowsAndOptionsApplyToAGameTeam) {
    static TeamRecord team;
    team = TeamRecord{};
    // Sums of row and position from 55 to 59 give the empty mark and the rest a slot below 55, so
    // the stored rows mix filled and empty starters.
    for (int r = 0; r < OFFENCE_ROWS; ++r)
        for (int k = 0; k < 11; ++k) team.offrows[r][ROW_STARTER + k] = uint8_t((r + k) % 60 < 55 ? (r + k) % 55 : 255);
    for (int r = 0; r < DEFENCE_ROWS; ++r)
        for (int k = 0; k < 11; ++k) team.defrows[r][ROW_STARTER + k] = uint8_t((3 * r + k) % 55);
    for (int k = 0; k < CALL_PAIRS; ++k) team.calls1[k][0] = uint16_t(100 + k), team.calls2[k][1] = uint16_t(200 + k);
    team.depth.entries[0] = 9;
    team.header.teamid = 12;
    make("ROWS");
    PROF_record(0)->bytes[PROFO_TEAM] = 12;
    // Makes book 3 the profile's own, the number the cases below compare with the game's chosen
    // book. A chosen book of -1 stands for the team's own.
    PROF_setsetting(3);
    PROF_storeteam(team);

    struct Case { const char* what; int16_t chosen; uint8_t teamid; uint16_t mode; uint8_t profileswitch; bool applies; };
    const Case cases[] = {
        {"exhibition, team's own book", -1, 12, 2, 0, true},
        {"exhibition, the profile's book", 3, 12, 2, 0, true},
        {"another book", 4, 12, 2, 0, false},
        {"another team", -1, 13, 2, 0, false},
        {"tournament with the switch set", -1, 12, 5, 1, false},
        {"practice, switch or not", -1, 12, 13, 1, true},
        {"season game", -1, 12, 1, 0, false},
        {"situation", -1, 12, 14, 0, true},
    };
    // Static so that the hooks' lambdas can read them without a capture; a case then changes the
    // answer by assigning the variable.
    static uint16_t mode;
    static uint8_t profileswitch;
    LeagueHooks.entrymode = [] { return mode; };
    profileservices.profileswitch = [] { return profileswitch; };
    for (const Case& c : cases) {
        static TeamRecord game;
        game = TeamRecord{};
        game.chosenbook = c.chosen;
        game.header.teamid = c.teamid;
        mode = c.mode;
        profileswitch = c.profileswitch;
        PROF_applyrows(game, 0);
        // Gathers the starters of both row tables into one list so a single comparison covers
        // them. A game team left alone holds zeros, which differ from the stored pattern, so a
        // refused apply cannot look like an applied one.
        auto starters = [](const TeamRecord& t) {
            std::vector<uint8_t> v;
            for (const auto& row : t.offrows) v.insert(v.end(), row + ROW_STARTER, row + ROW_STARTER + 11);
            for (const auto& row : t.defrows) v.insert(v.end(), row + ROW_STARTER, row + ROW_STARTER + 11);
            return v;
        };
        bool applied = starters(game) == starters(team);
        EXPECT_EQ(applied, c.applies) << c.what;
        if (!c.applies) continue;
        // Applying also fills the current line-up from the starters, so the two groups of eleven
        // bytes in a row must agree afterwards.
        for (int r = 0; r < OFFENCE_ROWS; ++r)
            EXPECT_EQ(std::memcmp(game.offrows[r] + ROW_CURRENT, game.offrows[r] + ROW_STARTER, 11), 0) << r;
        for (int r = 0; r < DEFENCE_ROWS; ++r)
            EXPECT_EQ(std::memcmp(game.defrows[r] + ROW_CURRENT, game.defrows[r] + ROW_STARTER, 11), 0) << r;
        EXPECT_EQ(game.depth.entries[0], 9) << c.what;
    }
    static TeamRecord back;
    back = TeamRecord{};
    PROF_applypairs(back, 0);
    // Call pairs have their own apply function. Only the elements filled above are checked: the
    // first of each calls1 pair and the second of each calls2 pair.
    for (int k = 0; k < PROF_OPTIONPAIRS; ++k) {
        EXPECT_EQ(back.calls1[k][0], 100 + k);
        EXPECT_EQ(back.calls2[k][1], 200 + k);
    }
    EXPECT_EQ(back.calls1[18][0], 0);   // 18 pairs of the team's 19
}

TEST_F(Profiles, SavedAndLoadedByteForByte) {
    make("KEEPER");
    uint8_t play[PROF_CUSTOMPLAYSIZE] = {0x05, 0x20, 0, 0, 'S', 'L', 'A', 'N', 'T'};
    PROF_setcustomplay(0, 4, play);
    PROF_setflagbit(0, 100);
    UserProfile* p = PROF_record(0);
    // Fills the record from the game records to its end with a changing pattern, so a byte lost or
    // shifted by the file format shows up in the comparison.
    for (uint32_t i = PROFO_RECORDS; i < PROF_SIZE; ++i) p->bytes[i] = uint8_t(i * 7);
    ASSERT_EQ(save(0), 0);
    EXPECT_FALSE(PROF_isunsaved(0));
    // Copied after the save, so it holds the record as the save left it, and before the shutdown,
    // after which the pointer must not be used.
    UserProfile saved = *p;

    // Stands in for a restart: what the table holds afterwards can only have come from the file.
    PROF_shutdown();
    PROF_init();
    ASSERT_EQ(PROF_count(), 1);
    EXPECT_EQ(std::memcmp(PROF_record(0)->bytes, saved.bytes, PROF_SIZE), 0);
    EXPECT_EQ(PROF_findfile("KEEPER.PRO0"), 0);
    EXPECT_EQ(PROF_findfile("NOBODY.PRO0"), -1);
    // loading past the count would leave a gap
    FileCursor cursor;
    SAVE_begin(&cursor, false);
    // Both calls fail with 1 and leave the count alone. Index 3 is past the next free one while
    // one profile is loaded; index 1 would be free, but the requested file does not exist.
    EXPECT_EQ(PROF_load(&cursor, 3, 0), 1);
    EXPECT_EQ(PROF_load(&cursor, 1, 5), 1);   // no sixth file
    SAVE_end(&cursor);
    EXPECT_EQ(PROF_count(), 1);
}

// Three profiles are saved and one file is damaged. The next start must drop that one and keep the
// other two at indexes 0 and 1.
TEST_F(Profiles, ADamagedFileLeavesNoGap) {
    make("FIRST");
    make("SECOND");
    make("THIRD");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(save(i), 0);
    std::string name = "SECOND.PRO0";
    std::string bytes = TEST_getfile(folder, name);
    ASSERT_GT(bytes.size(), 100u);
    // Flips bits in a single byte near the end and leaves the length unchanged, so the damage has
    // to be noticed from the contents. The size check above keeps the index in range.
    bytes[bytes.size() - 20] ^= 0x5A;
    TEST_putfile(folder, name, bytes);

    PROF_shutdown();
    PROF_init();
    ASSERT_EQ(PROF_count(), 2);
    std::vector<std::string> names = {PROF_name(0), PROF_name(1)};
    // Sorted because the test does not depend on the order in which the files are loaded.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "THIRD"}));
    // A name past the count reads as an empty string, not as null.
    EXPECT_EQ(PROF_name(2), std::string());
}


// Builds one formation slot for the book builder: eleven players spaced 16 apart from -80 to 80,
// the same when mirrored. The value 77 is a marker that the caller can change to tell slots apart.
MkSlot bookslot(const char* formation, const char* set) {
    MkSlot s{};
    s.formation = formation;
    s.set = set;
    s.flags = 1;
    s.value = 77;
    s.diagram = true;
    for (int k = 0; k < 11; ++k) {
        s.personnel[k] = {uint8_t(k), 0};
        s.placement[k] = s.mirrored[k] = MKPB_placement(k * 16 - 80, -16, 1, 0);
        s.x[k] = uint8_t(8 + 8 * k);
        s.row[k] = 10;
    }
    return s;
}

TEST_F(Profiles, CustomPlaysInstalledIntoAnOffenceBook) {
    MkBook layout;
    // Makes the builder add a hidden CUSTOM slot after the three given ones, which is why four
    // slots are counted once the book is loaded.
    layout.custom = true;
    layout.slots = {bookslot("PRO", "NORMAL"), bookslot("PRO", "TIGHT"), bookslot("GUN", "SPREAD")};
    // A value of its own lets the test recognise slot 1's contents when they are copied into the
    // custom slot.
    layout.slots[1].value = 91;
    for (int i = 0; i < 3; ++i) {
        MkPlay play{};
        play.name = "PLAY" + std::to_string(i);
        play.slot = uint16_t(i);
        play.kind = 1;
        play.highlight = -1;
        for (auto& symbol : play.symbols) symbol = 255;
        for (auto& script : play.scripts) script = {{27, 0, 0, 0}};
        layout.plays.push_back(play);
    }
    layout.formations = {{"PASS", {{0x2000, 50}}}};
    layout.defaults = {0, 1, 2};
    static uint8_t headers[2][PROF_CUSTOMPLAYS][361];
    static uint8_t summaries[2][PROF_CUSTOMPLAYS][28];
    profileservices.compiledplay = [](int, int side, int k) { return headers[side][k]; };
    profileservices.playsummary = [](int, int side, int k) { return summaries[side][k]; };

    struct Case { const char* what; bool mine; uint8_t teamflags; bool installed; };
    const Case cases[] = {
        {"one custom play", true, 1, true},
        {"only empty slots", false, 1, false},
        {"team without a profile", true, 0, false},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because installing changes the book's bytes in place.
        std::vector<uint8_t> book = MKPB_buildbook(layout);
        ASSERT_FALSE(book.empty());
        PLAYBK_setbuffer(book.data(), uint32_t(book.size()), 0, false, 0);
        ASSERT_EQ(PLAYBK_slotcount(0), 4u);
        PlaybookTree tree = PLAYBK_info(0);
        uint16_t before = le16(PLAYBK_treenode(tree, 1));
        EXPECT_FALSE(PLAYBK_iscustom(0));
        if (PROF_count() == 0) make("PLAYER");
        PROF_select(0);
        PROF_clearcustomplays();
        // an "EMPTY" slot with a play word is never installed
        uint8_t junk[PROF_CUSTOMPLAYSIZE] = {0x02, 0x20, 0, 0, 'E', 'M', 'P', 'T', 'Y'};
        PROF_setcustomplay(0, 0, junk);
        // The first byte, 1, names the slot the play is built on. It comes back as the node's byte
        // 5 and decides whose contents the custom slot takes.
        uint8_t mine[PROF_CUSTOMPLAYSIZE] = {0x01, 0x20, 0, 0, 'M', 'I', 'N', 'E'};
        if (c.mine) PROF_setcustomplay(0, 2, mine);
        TeamRecord* team = TEAM_data(0);
        team->flags = c.teamflags;
        team->profile = 0;
        PROF_applytobook(0, true, 0);

        uint32_t names = PLAYBK_namecount(0), plays = PLAYBK_playcount(0);
        EXPECT_EQ(le16(PLAYBK_treenode(tree, 1)), before + (c.installed ? 1 : 0)) << c.what;
        EXPECT_EQ(PLAYBK_iscustom(0), c.installed) << c.what;
        if (c.installed) {
            // A node is a four-byte head, starting with its count, and then four-byte entries. The
            // hidden formation is the entry just past the old count, so raising the count by one
            // reveals it. Each entry's last two bytes give the next node down: formation to set,
            // set to play list.
            const uint8_t* hidden = PLAYBK_treenode(tree, 1) + 4 + 4 * before;
            const uint8_t* set = PLAYBK_treenode(tree, le16(hidden + 2));
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set[5], 3) << "the custom slot";
            const uint8_t* node = PLAYBK_treenode(tree, le16(set + 6));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(le16(node), 1);
            EXPECT_EQ(node[5], 0x01);
            // The last 24 plays and the last 24 names of the book are kept for custom plays, so
            // custom play 2 is at count - 24 + 2 in both.
            EXPECT_EQ(le16(node + 6), plays - 24 + 2);
            EXPECT_EQ(le16(headers[0][2] + PLAYHDR_NAME), names - 24 + 2);
            // the custom slot takes slot 1's contents but keeps its own names
            const uint8_t* custom = PLAYBK_slot(0, 3);
            EXPECT_EQ(custom[SLOT_VALUE], 91);
            EXPECT_STREQ(PLAYBK_formationname(0, 3), "CUSTOM");
        }
        // Detaches the book before its vector is destroyed at the end of the iteration.
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    }
}


// Entry `entry` of the playbook archive the data builder wrote, unpacked; empty when unreadable.
std::vector<uint8_t> builtbook(uint32_t entry) {
    std::string file = TEST_getfile(TOLVAR_BUILD_DIR, "playbook.dat");
    // The entry table takes 12 bytes per entry; a missing or shorter file is given up on before
    // the table is read.
    if (file.size() < PLAYBK_ARCHIVEENTRIES * 12u) return {};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
    ArchiveEntry e = ARC_tableentry(bytes, entry);
    if (!ARC_checkentry(e, file.size())) return {};
    std::vector<uint8_t> book(e.size);
    // An unpacked entry is copied as it is. For a packed one the top bit of the packed size is
    // masked off to leave the length, and a failed unpack gives an empty book, which the caller's
    // assertion reports.
    if (!ARC_ispacked(e)) std::copy_n(bytes + e.offset, e.size, book.data());
    else if (!ARC_unpackmemory(book.data(), e.size, bytes + e.offset, e.packedsize & 0x7FFFFFFF)) return {};
    return book;
}

// A profile's defensive custom play goes into the built defence book as an offensive one goes into
// an offence book: the hidden "CUSTOM" formation becomes visible, and the play-calling cursor on the
// defence's scrimmage root reaches the installed play.
TEST_F(Profiles, ADefensiveCustomPlayIsInstalledAndCanBeCalled) {
    std::vector<uint8_t> book = builtbook(PLAYBK_DEFENCEBASE);
    ASSERT_FALSE(book.empty());
    static uint8_t headers[2][PROF_CUSTOMPLAYS][361];
    static uint8_t summaries[2][PROF_CUSTOMPLAYS][28];
    profileservices.compiledplay = [](int, int side, int k) { return headers[side][k]; };
    profileservices.playsummary = [](int, int side, int k) { return summaries[side][k]; };
    PLAYBK_setbuffer(book.data(), uint32_t(book.size()), 1, false, 0);
    ASSERT_FALSE(PLAYBK_iscustom(1));
    PlaybookTree tree = PLAYBK_info(1);
    uint16_t before = le16(PLAYBK_treenode(tree, 1));
    make("COACH");
    PROF_select(0);
    PROF_clearcustomplays();
    uint8_t mine[PROF_CUSTOMPLAYSIZE] = {0x02, 0x00, 0, 0, 'B', 'L', 'I', 'T', 'Z', 'E', 'R'};   // built on slot 2
    PROF_setcustomplay(1, 5, mine);
    TeamRecord* team = TEAM_data(1);
    team->flags = 1;
    team->profile = 0;
    PROF_applytobook(1, false, 1);

    EXPECT_TRUE(PLAYBK_iscustom(1));
    EXPECT_EQ(le16(PLAYBK_treenode(tree, 1)), before + 1);
    uint32_t plays = PLAYBK_playcount(1), names = PLAYBK_namecount(1);
    EXPECT_STREQ(PLAYBK_name(1, names - PROF_CUSTOMPLAYS + 5), "BLITZER");
    // The defence's play calling: the last formation of the scrimmage root, its set, its one play.
    PlaybookCursor cursor;
    PLAYBK_cursorinit(&cursor, 1, 1);
    // Level 0 of the cursor is the formation, 1 the set and 2 the play. With one formation more
    // than before, index `before` is the new last one.
    ASSERT_EQ(PLAYBK_cursorcount(&cursor, 0), before + 1);
    PLAYBK_cursorset(&cursor, 0, int16_t(before));
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 0), "CUSTOM");
    ASSERT_EQ(PLAYBK_cursorcount(&cursor, 1), 1);
    PLAYBK_cursorset(&cursor, 1, 0);
    ASSERT_EQ(PLAYBK_cursorcount(&cursor, 2), 1);
    PLAYBK_cursorset(&cursor, 2, 0);
    uint32_t index = uint32_t(PLAYBK_cursorget(&cursor, 2));
    EXPECT_EQ(index, plays - PROF_CUSTOMPLAYS + 5);
    // The header is the very buffer the service handed out, compared by address and not by
    // contents.
    EXPECT_EQ(PLAYBK_playhdr(1, index), headers[1][5]);
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 2), "BLITZER");
    team->flags = 0;
    PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
}

TEST_F(Profiles, CustomPlaysCompiledForTeamsWithAProfile) {
    // Static so the capture-free lambda can reach it, and cleared because statics outlive a single
    // run of the test.
    static std::vector<std::pair<int, int>> compiled;   // {side, offence flag}
    compiled.clear();
    static uint8_t buffers[2][PROF_CUSTOMPLAYS][361];
    profileservices.compiledplay = [](int, int side, int k) { return buffers[side][k]; };
    profileservices.playsummary = [](int, int side, int k) { return buffers[side][k]; };
    profileservices.compileplay = [](const uint8_t* play, uint8_t* buffer, bool header) {
        // Tells the side from the buffer's address: the defensive play is in slot 7 of side 1, and
        // other buffers count as side 0.
        compiled.push_back({buffer == buffers[1][7] ? 1 : 0, header ? 1 : 0});
        // Six characters take in the terminator, so this rejects the exact name EMPTY but not a
        // longer name that starts with it.
        EXPECT_NE(std::strncmp(reinterpret_cast<const char*>(play + CPLAY_NAME), "EMPTY", 6), 0);
        return true;
    };
    make("COACH");
    uint8_t play[PROF_CUSTOMPLAYSIZE] = {0x01, 0x00, 0, 0, 'Z', 'O', 'N', 'E'};
    PROF_setcustomplay(1, 7, play);
    PROF_setcustomplay(0, 0, play);
    TEAM_data(0)->flags = 0;
    TEAM_data(1)->flags = 1;
    TEAM_data(1)->profile = 0;
    PROF_installcustomplays();
    // One call per filled slot of team 1, offence first with the flag set, then defence without
    // it. Team 0 has no profile; compiling for it too would add entries, since the buffers ignore
    // the team.
    EXPECT_EQ(compiled, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
    TEAM_data(1)->flags = 0;
}

TEST_F(Profiles, ATreeNodeOutsideTheBookIsNoNode) {
    // two nodes: node 0 at the end of the bytes, node 1 past them (as an order rewritten over the
    // node table leaves it)
    std::vector<uint8_t> tree(20, 0);
    // Byte 0 is the node count and the offsets start at byte 8, four bytes each. Node 0 at 16
    // needs four bytes for its head and ends exactly at 20, the size; node 1's offset, 0xFFF0, is
    // far outside.
    tree[0] = 2;
    tree[8] = 16;
    tree[12] = 0xF0;
    tree[13] = 0xFF;
    PlaybookTree t{tree.data(), uint32_t(tree.size()), 0};
    EXPECT_EQ(PLAYBK_treenode(t, 0), tree.data() + 16);
    EXPECT_EQ(PLAYBK_treenode(t, 1), nullptr);
    EXPECT_EQ(PLAYBK_treenode(t, 2), nullptr);
    tree[8] = 17;   // four bytes no longer fit
    EXPECT_EQ(PLAYBK_treenode(t, 0), nullptr);
    make("ORDER");
    std::vector<uint8_t> before = tree;
    // Asked to order a node that does not resolve, the function has to leave the tree untouched.
    PROF_ordernode(t, *PROF_record(0), 1, 0, 0);
    EXPECT_EQ(tree, before);
}

TEST_F(Profiles, SavedOrderRewritesAPlayNode) {
    // one node of 8 entries; formation 3's order: 2 entries from play-order entry 5
    std::vector<uint8_t> tree(4 + 4 + 4 + 4 + 4 * 8, 0);
    tree[0] = 1;                        // one node
    tree[8] = 16;                       // node 0 at offset 16
    tree[16] = 5;                       // count 5
    PlaybookTree t{tree.data(), uint32_t(tree.size()), 0};
    make("ORDER");
    uint8_t* p = PROF_record(0)->bytes;
    // Formation 3 has its pair at 3 * 2 = 6: the number of entries, then the first play-order
    // entry. Play-order entries are three bytes, so entry 5 starts at 5 * 3 = 15.
    p[PROFO_FORMORDER + 6] = 2;
    p[PROFO_FORMORDER + 7] = 5;
    const uint8_t order[6] = {9, 0x34, 0x12, 4, 0x78, 0x56};
    std::memcpy(p + PROFO_PLAYORDER + 15, order, 6);
    PROF_ordernode(t, *PROF_record(0), 0, 3, 2);
    EXPECT_EQ(le16(tree.data() + 16), 2);
    // Each three-byte order entry becomes a four-byte node entry with a zero in front, and the
    // node's count drops from 5 to 2.
    const uint8_t want[8] = {0, 9, 0x34, 0x12, 0, 4, 0x78, 0x56};
    EXPECT_EQ(std::memcmp(tree.data() + 20, want, 8), 0);
    // an order longer than the node holds, or a formation out of range, changes nothing
    p[PROFO_FORMORDER + 7] = 255;
    p[PROFO_FORMORDER + 6] = 255;
    std::vector<uint8_t> before = tree;
    PROF_ordernode(t, *PROF_record(0), 0, 3, 2);
    PROF_ordernode(t, *PROF_record(0), 0, 55, 2);
    EXPECT_EQ(tree, before);

    // three entries do not fit the two of node 0's own space: node 1 right after it stays whole
    std::vector<uint8_t> two(40, 0);
    // Node 0 starts at 16 and node 1 at 28, leaving 12 bytes: the head and two entries. A third
    // entry would land on bytes 28 to 31 and overwrite node 1's count, even though it still lies
    // inside the tree.
    two[0] = 2;
    two[8] = 16;
    two[12] = 28;
    two[28] = 2;
    two[33] = 0x77;
    PlaybookTree t2{two.data(), uint32_t(two.size()), 0};
    p[PROFO_FORMORDER + 6] = 3;
    p[PROFO_FORMORDER + 7] = 5;
    before = two;
    PROF_ordernode(t2, *PROF_record(0), 0, 3, 2);
    EXPECT_EQ(two, before);
    // Two entries end exactly at byte 28, so this order is accepted and node 1's bytes stay as
    // they were.
    p[PROFO_FORMORDER + 6] = 2;
    PROF_ordernode(t2, *PROF_record(0), 0, 3, 2);
    EXPECT_EQ(le16(two.data() + 16), 2) << "two entries fit";
    EXPECT_TRUE(std::equal(two.begin() + 28, two.end(), before.begin() + 28));
}

}  // namespace
