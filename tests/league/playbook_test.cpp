#include "league/playbook.h"
#include "render/glyphs.h"

#include "engine/archive_fixture.h"
#include "engine/devices.h"
#include "engine/memory.h"
#include "messages.h"
#include "mkdata/archivewriter.h"
#include "mkdata/playbookwriter.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

MkSlot slot(const char* formation, const char* set, uint8_t flags) {
    MkSlot s{};
    s.formation = formation;
    s.set = set;
    s.flags = flags;
    s.diagram = true;
    for (int k = 0; k < 11; ++k) {
        s.personnel[k] = {static_cast<uint8_t>(k), 0};
        s.placement[k] = MKPB_placement(k * 16 - 80, -16, 1, 0);
        s.mirrored[k] = MKPB_placement(80 - k * 16, -16, 1, 0);
        s.nibbles[k] = static_cast<uint8_t>(k);
        s.x[k] = static_cast<uint8_t>(8 + 8 * k);
        s.row[k] = 10;
        s.colour[k] = static_cast<uint8_t>(k % 3);
        s.shape[k] = static_cast<uint8_t>(k % 4);
    }
    return s;
}

MkPlay play(const char* name, uint16_t slotnumber, uint8_t kind, std::vector<std::pair<uint8_t, uint8_t>> receivers = {}) {
    MkPlay p{};
    p.name = name;
    p.slot = slotnumber;
    p.kind = kind;
    p.highlight = -1;
    p.receivers = std::move(receivers);
    for (int k = 0; k < 11; ++k) {
        p.scripts[k] = {{27, 0, 0, 0}};
        p.symbols[k] = 255;
    }
    p.scripts[0] = {{10, 20, 64, 0}, {19, 0, 0, 0}};
    return p;
}

// Two formations, three slots, four plays; slot 2 may not be flipped.
MkBook smallbook() {
    MkBook book;
    book.slots = {slot("PRO", "NORMAL", 0), slot("PRO", "TIGHT", 0), slot("PUNT", "PUNT", 0x45)};
    book.slots[2].special = true;
    book.plays = {play("SLANTS", 0, 1, {{0, 3}, {1, 4}}), play("DIVE", 0, 2), play("CURLS", 1, 1), play("PUNT", 2, 3)};
    book.formations = {{"PASS", {{0x2000, 50}, {0x2002, 30}}}};
    for (int i = 0; i < 18; ++i) book.options[i] = {static_cast<uint16_t>(i == 3 ? 0xFFFF : 0x100 + i), static_cast<uint8_t>(i)};
    book.defaults = {2, 0, 1};
    return book;
}

// A sheet whose glyphs are all 3x3 blocks.
Bytes blocksheet() {
    std::array<std::vector<MkGlyph>, 7> rows;
    MkGlyph block{3, 3, {0xE0, 0xE0, 0xE0}};
    for (auto& row : rows) row.assign(11, block);
    return MKPB_buildsheet(rows);
}

}  // namespace

// ---- books handed in as buffers: fix-up checks, readers, cursor ----

class PlaybookBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        TEST_collectmessages();
        TEST_clearmessages();
        book = MKPB_buildbook(smallbook());
        ASSERT_FALSE(book.empty());
    }
    void TearDown() override {
        PLAYBK_close();
        DBG_setsink(nullptr);
        MEM_shutdown();
    }
    void hand(int n, Bytes& bytes) { PLAYBK_setbuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), n, false, 0); }
    Bytes book;
};

TEST_F(PlaybookBuffers, ReadersFollowTheOffsetsOfTheBook) {
    hand(0, book);
    ASSERT_NE(PLAYBK_book(0), nullptr);
    EXPECT_EQ(PLAYBK_slotcount(0), 3u);
    EXPECT_STREQ(PLAYBK_formationname(0, 1), "PRO");
    EXPECT_STREQ(PLAYBK_slotsetname(0, 1), "TIGHT");
    EXPECT_TRUE(PLAYBK_slotusable(0, 0));
    EXPECT_FALSE(PLAYBK_slotusable(0, 2));
    EXPECT_EQ(PLAYBK_slotpersonnel(0, 1), PLAYBK_slot(0, 1) + SLOT_PERSONNEL);
    EXPECT_EQ(PLAY_slotnibble(PLAYBK_slot(0, 0), 4), 4);
    EXPECT_EQ(PLAY_slotnibble(PLAYBK_slot(0, 0), 5), 5);
    EXPECT_EQ(PLAYBK_playcount(0), 4u + PLAYBK_CUSTOM);
    // Bits 13-14 of an index are not part of it.
    EXPECT_EQ(PLAYBK_playhdr(0, 2 | 0x6000), PLAYBK_playhdr(0, 2));
    EXPECT_EQ(PLAYBK_playdata(0, 1 | 0x2000), PLAYBK_playdata(0, 1));
    EXPECT_EQ(get16(PLAYBK_playhdr(0, 3) + PLAYHDR_WORD), 2 | 3 << 13 | PLAYW_PACKED);
    EXPECT_EQ(PLAYBK_findplay(0, 1), 2u);
    EXPECT_EQ(PLAYBK_findplay(0, 7), PLAYBK_playcount(0));
    EXPECT_EQ(PLAYBK_playhdr(0, 4), nullptr);  // reserved custom entries are empty
    EXPECT_EQ(PLAYBK_playhdr(0, 4 + PLAYBK_CUSTOM), nullptr);
    ASSERT_EQ(PLAYBK_formationcount(0), 1u);
    EXPECT_EQ(get16(PLAYBK_formation(0, 0) + 4 + 4), 0x2002);
    EXPECT_FALSE(PLAYBK_iscustom(0));
    ASSERT_NE(PLAYBK_slotdata(0, 0), nullptr);
    EXPECT_EQ(PLAYBK_slotdata(0, 0)[0], 8);
    EXPECT_TRUE(TEST_nomessages());
}

TEST_F(PlaybookBuffers, CursorWalksFormationsSetsAndPlays) {
    hand(0, book);
    PlaybookCursor cursor;
    PLAYBK_cursorinit(&cursor, 1, 0);  // root 1: scrimmage formations only
    EXPECT_EQ(PLAYBK_cursorcount(&cursor, 0), 1);
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 0), "PRO");
    EXPECT_EQ(PLAYBK_cursorcount(&cursor, 1), 2);
    EXPECT_EQ(PLAYBK_cursorget(&cursor, 1), 0);
    EXPECT_EQ(PLAYBK_cursorcount(&cursor, 2), 2);
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 2), "SLANTS");
    PLAYBK_cursorset(&cursor, 2, 1);
    EXPECT_EQ(PLAYBK_cursorget(&cursor, 2), 1);
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 2), "DIVE");
    PLAYBK_cursorset(&cursor, 1, 1);  // TIGHT: its own play node
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 1), "TIGHT");
    EXPECT_EQ(PLAYBK_cursorcount(&cursor, 2), 1);
    PLAYBK_cursorset(&cursor, 2, 0);
    uint16_t w = 0;
    uint8_t b = 0;
    PLAYBK_cursorpair(&cursor, 2, &w, &b);
    EXPECT_EQ(w, 2);
    EXPECT_STREQ(PLAYBK_entryname(&cursor, 2, w), "CURLS");
    EXPECT_STREQ(PLAYBK_entryname(&cursor, 0, 2), "PUNT");
    // Past the entries: no entry, and names are never null.
    PLAYBK_cursorset(&cursor, 2, 5);
    EXPECT_EQ(PLAYBK_cursorcur(&cursor, 2), nullptr);
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 2), "BAD NAME");
    EXPECT_STREQ(PLAYBK_safename(""), "BAD NAME");

    PLAYBK_cursorinit(&cursor, 2, 0);  // root 2: kicking formations
    EXPECT_STREQ(PLAYBK_cursorname(&cursor, 0), "PUNT");
    EXPECT_EQ(PLAYBK_cursorget(&cursor, 1), 2);
    EXPECT_EQ(PLAYBK_cursorget(&cursor, 2), 3);
}

// Every offset a book holds is checked before it is followed: one bad offset refuses the whole book.
TEST_F(PlaybookBuffers, OffsetsOutsideTheBookAreRefusedWithAMessage) {
    const uint32_t tree = get32(book.data() + 4), slots = get32(book.data() + 8), plays = get32(book.data() + 12);
    const uint32_t formations = get32(book.data() + 16), names = get32(book.data() + 20);
    const uint32_t size = static_cast<uint32_t>(book.size());
    struct Case {
        const char* what;
        size_t at;        // field to overwrite
        uint32_t value;
        const char* field;  // in the message
    } cases[] = {
        {"tree", 4, size, "TREE"},
        {"option table", tree + 4, size - 8, "OPTION TABLE"},
        {"tree node", tree + 8 + 4, size + 100, "TREE NODE"},
        {"slot table", 8, size - 2, "SLOT TABLE"},
        {"slot count", slots, 5000, "SLOT TABLE"},
        {"diagram spots", slots + 4 + SLOT_SPOTS, size - 10, "SLOT DIAGRAM"},
        {"play count", plays, 0x20000000, "PLAY TABLE"},
        {"play header", plays + 4, size - 12, "PLAY"},
        {"play data", plays + 8, size - 4, "PLAY DATA"},
        {"formation", formations + 4, size - 2, "FORMATION"},
        {"name", names + 4 + 4, size, "NAME"},
        {"defaults", 24, 0xFFFFFFF0u, "DEFAULT CALLS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = book;
        set32(bad, c.at, c.value);
        TEST_clearmessages();
        hand(1, bad);
        EXPECT_EQ(PLAYBK_book(1), nullptr);
        EXPECT_EQ(PLAYBK_slotcount(1), 0u);
        EXPECT_EQ(PLAYBK_playhdr(1, 0), nullptr);
        EXPECT_STREQ(PLAYBK_formationname(1, 0), "BAD NAME");
        std::lock_guard<std::mutex> hold(testmessages::mutex);
        ASSERT_EQ(testmessages::texts.size(), 1u);
        EXPECT_NE(testmessages::texts[0].find("PLAYBK_ready - BOOK 1"), std::string::npos) << testmessages::texts[0];
        EXPECT_NE(testmessages::texts[0].find(c.field), std::string::npos) << testmessages::texts[0];
        EXPECT_NE(testmessages::texts[0].find("OUTSIDE"), std::string::npos) << testmessages::texts[0];
    }
    // A script whose last command never comes runs out of the book.
    Bytes open = book;
    uint32_t header = get32(open.data() + plays + 4 + 8 * 3);
    for (size_t at = header + PLAYHDR_SCRIPTS; at < open.size(); ++at) open[at] &= 0x7F;
    TEST_clearmessages();
    hand(1, open);
    EXPECT_EQ(PLAYBK_book(1), nullptr);
    EXPECT_FALSE(TEST_nomessages());
    // A truncated book.
    Bytes shortbook(book.begin(), book.begin() + 20);
    hand(1, shortbook);
    EXPECT_EQ(PLAYBK_book(1), nullptr);
}

// A single-colour mark (0x90) reads, in the mirrored diagram, as a highlight with a receiver list from
// byte 12: that list has to lie inside the book too.
TEST_F(PlaybookBuffers, SingleColourDataIsCheckedAsTheMirroredDiagramReadsIt) {
    const uint32_t plays = get32(book.data() + 12);
    struct Case {
        const char* what;
        Bytes data;
        bool accepted;
    } cases[] = {
        {"no list at byte 12", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0x90, 0, 0, 2}, true},
        {"five receivers, all inside",
         {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0x90, 5, 0x1F, 0xFF, 0x3F, 0xFF, 0x4F, 0xFF, 0x5F,
          0xFF, 0x1F, 0xFF, 0x2F},
         true},
        {"five receivers past the end", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0x90, 5, 0x1F, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = book;
        set32(bad, plays + 8, static_cast<uint32_t>(bad.size()));  // play 0's data at the very end
        bad.insert(bad.end(), c.data.begin(), c.data.end());
        TEST_clearmessages();
        hand(1, bad);
        EXPECT_EQ(PLAYBK_book(1) != nullptr, c.accepted);
        EXPECT_EQ(TEST_nomessages(), c.accepted);
    }
}

TEST_F(PlaybookBuffers, OptionTableGoesIntoTheTeamRecordPerBook) {
    hand(0, book);
    Bytes other = MKPB_buildbook(smallbook());
    set32(other, 0, 0);
    hand(1, other);
    Bytes team(13000, 0xAA);
    PLAYBK_toteam(team.data(), 0);
    PLAYBK_toteam(team.data(), 1);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        uint16_t value = i == 3 ? 0 : static_cast<uint16_t>(0x100 + i);  // 0xFFFF is stored as 0
        EXPECT_EQ(get16(team.data() + TEAM_PLAYCALLRUN1 + 4 * i), value);      // defence book first
        EXPECT_EQ(get16(team.data() + TEAM_PLAYCALLRUN1 + 4 * i + 2), value);  // offence book second
        EXPECT_EQ(get16(team.data() + TEAM_PLAYCALLRUN2 + 4 * i + 2), i);
    }
    EXPECT_EQ(team[TEAM_PLAYCALLRUN1 + 4 * 18], 0xAA);  // pair 18 is the current call's
}

TEST_F(PlaybookBuffers, CustomEntriesArePreparedOncePerOpen) {
    hand(0, book);
    uint32_t names = PLAYBK_namecount(0);
    PLAYBK_prepare(0, 24);
    ASSERT_NE(PLAYBK_playhdr(0, 4), nullptr);
    EXPECT_EQ(get16(PLAYBK_playhdr(0, 4) + PLAYHDR_NAME), names - 24);
    EXPECT_EQ(PLAYBK_playdata(0, 4), nullptr);
    EXPECT_STREQ(PLAYBK_name(0, names - 24), "PLAY 1");
    EXPECT_STREQ(PLAYBK_name(0, names - 1), "PLAY 24");
    PlaybookCursor cursor;
    PLAYBK_cursorinit(&cursor, 0, 0);
    EXPECT_STREQ(PLAYBK_entryname(&cursor, 2, 4 + 23), "PLAY 24");
    // Eleven scripts of one idle command each, so the script readers stop inside the header.
    for (int k = 0; k < 11; ++k) EXPECT_EQ(PLAYBK_playhdr(0, 4)[PLAYHDR_SCRIPTS + 4 * k], 0x80);
    // A second call in the same open changes nothing.
    const uint8_t* first = PLAYBK_playhdr(0, 4);
    PLAYBK_setcustomname(0, 0, "MY PLAY");
    PLAYBK_prepare(0, 24);
    EXPECT_EQ(PLAYBK_playhdr(0, 4), first);
    EXPECT_STREQ(PLAYBK_name(0, names - 24), "MY PLAY");
}

// ---- loading through the archive layer ----

class PlaybookArchive : public ArchiveLayerTest {
protected:
    PlaybookArchive() : ArchiveLayerTest(16u << 20) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ArchiveLayerTest::SetUp());
        TEST_collectmessages();
        TEST_clearmessages();
        // Diagrams paint through the renderer's glyph painter.
        playbookservices.setpen = GOBJ_setpen;
        playbookservices.drawglyph = GOBJ_drawglyph;
        playbookservices.drawglyphmirror = GOBJ_drawglyphmirror;
        name = TEST_uniquename("pbtest") + ".dat";
        path = fs::path(getdatapath()) / name;
        std::vector<MkEntry> entries(PLAYBK_ARCHIVEENTRIES);
        MkBook offence = smallbook();
        entries[PLAYBK_OFFENCEBASE] = {MKPB_buildbook(offence), true};
        offence.defaults = {9, 9, 9};
        entries[PLAYBK_OFFENCEBASE + 1] = {MKPB_buildbook(offence), true};
        entries[PLAYBK_DEFENCEBASE] = {MKPB_buildbook(smallbook()), false};
        entries[PLAYBK_OFFENCEBASE + 2] = {Bytes(PLAYBK_DEFENCESIZE + 1, 0), false};  // too big for buffer 1
        entries[PLAYBK_SCRIPTENTRY] = {Bytes{1, 2, 3, 4}, false};
        for (int k = 0; k < PLAYBK_SHEETS; ++k) entries[PLAYBK_SHEETENTRY + k] = {sheet, true};
        Bytes file = MKARC_build(entries, PLAYBK_ARCHIVEENTRIES);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        archive = ARC_open(name.c_str(), PLAYBK_ARCHIVEENTRIES * 12);
        ASSERT_NE(archive, ARC_NONE);
    }
    void TearDown() override {
        PLAYBK_closeall();
        playbookservices = {};
        DBG_setsink(nullptr);
        ArchiveLayerTest::TearDown();
        std::error_code error;
        fs::remove(path, error);
    }
    Bytes sheet = blocksheet();  // all three symbol sheets
    std::string name;
    fs::path path;
    uint16_t archive = ARC_NONE;
};

TEST_F(PlaybookArchive, BooksLoadAsynchronouslyAndSameEntryIsKept) {
    EXPECT_EQ(PLAYBK_audible(0, 0), 7);  // closed: the built-in calls
    EXPECT_EQ(PLAYBK_audible(0, 1), 0);
    EXPECT_EQ(PLAYBK_audible(0, 2), 7);
    EXPECT_EQ(PLAYBK_audible(1, 0), 5);
    EXPECT_EQ(PLAYBK_audible(1, 2), 5);

    static const uint8_t* handed = nullptr;
    static int applied = 0;
    playbookservices.setscripts = [](const uint8_t* block, uint32_t) { handed = block; };
    playbookservices.applytobook = [](int, bool, int) { ++applied; };
    applied = 0;
    ASSERT_TRUE(PLAYBK_open(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY));
    EXPECT_EQ(PLAYBK_state(), 1);
    uint32_t size = 0;
    ASSERT_NE(PLAYBK_scripts(&size), nullptr);
    EXPECT_EQ(handed, PLAYBK_scripts(nullptr));
    EXPECT_EQ(size, 4u);

    EXPECT_TRUE(PLAYBK_loadbook0(PLAYBK_OFFENCEBASE, nullptr, 1));
    EXPECT_TRUE(PLAYBK_loadbook1(PLAYBK_DEFENCEBASE, nullptr, 0));
    EXPECT_EQ(PLAYBK_loaded(0), 1);
    EXPECT_EQ(PLAYBK_audible(0, 0), 2);
    EXPECT_EQ(PLAYBK_audible(0, 2), 1);
    EXPECT_EQ(PLAYBK_slotcount(1), 3u);
    EXPECT_EQ(applied, 2);  // each book handed to the profiles once, when it became ready
    uint8_t* book = PLAYBK_book(0);

    EXPECT_FALSE(PLAYBK_loadbook0(PLAYBK_OFFENCEBASE, nullptr, 1));  // already there for that team
    EXPECT_EQ(PLAYBK_book(0), book);
    EXPECT_EQ(applied, 2);
    EXPECT_TRUE(PLAYBK_loadbook0(PLAYBK_OFFENCEBASE + 1, nullptr, 1));
    EXPECT_EQ(PLAYBK_audible(0, 1), 9);
    EXPECT_EQ(applied, 3);

    // An entry larger than the buffer is never read into it.
    TEST_clearmessages();
    EXPECT_FALSE(PLAYBK_loadbook1(PLAYBK_OFFENCEBASE + 2, nullptr, 0));
    EXPECT_FALSE(TEST_nomessages());
    EXPECT_EQ(PLAYBK_slotcount(1), 3u);
    EXPECT_FALSE(PLAYBK_loadbook1(PLAYBK_ARCHIVEENTRIES + 5, nullptr, 0));

    PLAYBK_close();
    EXPECT_EQ(PLAYBK_state(), 0);
    EXPECT_EQ(handed, nullptr);
    EXPECT_EQ(PLAYBK_audible(1, 0), 5);
}

// A team's slot comes from the book loaded for it: the offence book of the team in possession, the
// defence book of the other. With the match's possession answer, and without it (a host that does not
// wire it) from the team the offence book was loaded for, so side 1 with the ball still reads its own
// offence book and side 0 its defence book.
TEST_F(PlaybookArchive, TeamSlotsComeFromTheBookLoadedForTheTeam) {
    ASSERT_TRUE(PLAYBK_open(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY));
    for (int offence : {0, 1}) {
        SCOPED_TRACE("offence side " + std::to_string(offence));
        ASSERT_TRUE(PLAYBK_loadbook0(PLAYBK_OFFENCEBASE + offence, nullptr, uint8_t(offence)));
        ASSERT_TRUE(PLAYBK_loadbook1(PLAYBK_DEFENCEBASE, nullptr, uint8_t(offence ^ 1)));
        static int possession;
        possession = offence;
        for (bool wired : {false, true}) {
            playbookservices.possession = wired ? +[] { return possession; } : nullptr;
            for (uint32_t i = 0; i < 2; ++i) {
                EXPECT_EQ(PLAYBK_slotforteam(offence, i), PLAYBK_slot(0, i)) << "wired " << wired;
                EXPECT_EQ(PLAYBK_slotforteam(offence ^ 1, i), PLAYBK_slot(1, i)) << "wired " << wired;
            }
        }
        ASSERT_NE(PLAYBK_slot(0, 0), PLAYBK_slot(1, 0));
        playbookservices.possession = nullptr;
    }
}

TEST_F(PlaybookArchive, ReplacementTreeIsReadInsteadOfTheBooksOwn) {
    ASSERT_TRUE(PLAYBK_open1(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY));
    EXPECT_EQ(PLAYDIAG_symbol(0, 0), nullptr);  // PLAYBK_open1 loads no sheets
    // A tree of one node whose last entry names "CUSTOM" (name index of the book).
    Bytes book = MKPB_buildbook(smallbook());
    uint32_t names = get32(book.data() + 20), count = get32(book.data() + names);
    ASSERT_GT(count, 24u);
    Bytes tree(8 + 2 * 4 + 4 + 18 * 4 + 8 + 8, 0);
    tree[0] = 2;                  // two nodes
    set32(tree, 4, 16);           // option table
    set32(tree, 8, 16 + 76);      // node 0
    set32(tree, 12, 16 + 76 + 8); // node 1
    tree[16 + 76] = 1;
    tree[16 + 76 + 8] = 1;
    PLAYBK_setcustomname(0, 0, "CUSTOM");
    tree[16 + 76 + 8 + 4 + 1] = static_cast<uint8_t>(count - 24);
    PlaybookTreeBlock block = {tree.data(), static_cast<uint32_t>(tree.size())};
    ASSERT_TRUE(PLAYBK_loadbook0(PLAYBK_OFFENCEBASE, &block, 0));
    EXPECT_EQ(PLAYBK_treenodecount(PLAYBK_info(0)), 2);
    PLAYBK_setcustomname(0, 0, "CUSTOM");  // the load forgot the earlier custom entries
    EXPECT_TRUE(PLAYBK_iscustom(0));
}

// ---- diagrams ----

TEST_F(PlaybookArchive, DiagramsMarkReceiversAndHighlightedPlayers) {
    ASSERT_TRUE(PLAYBK_open(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY));
    ASSERT_NE(PLAYDIAG_symbol(0, 0), nullptr);
    // The play-calling screen sets its own placing; an earlier test's may still stand.
    PLAYDIAG_setoffset(0);
    PLAYDIAG_setscale(0x10000);
    EXPECT_EQ(PLAYDIAG_symbol(4, 200), PLAYDIAG_symbol(4, 0));  // past the row: glyph 0
    // Spots: players 3 apart across the picture, all on row 10.
    uint8_t spots[25] = {};
    for (int k = 0; k < 11; ++k) spots[2 * k] = static_cast<uint8_t>(4 + 8 * k), spots[2 * k + 1] = 10 | 0x40;
    DiagramPicture picture = {120, 60};
    struct Case {
        const char* what;
        Bytes data;
        bool routes;
        std::array<uint8_t, 11> marks;
    } cases[] = {
        {"player 2 highlighted; receivers 3 and 7 (7 is never marked)",
         {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0x82, 5, 0x18, 0xFF, 0x3F, 0xFF, 0x7F},
         true, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"receiver marks off: still marked", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0x01, 0xFF, 0x4F}, false,
         {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        {"single colour", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0, 0, 2}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels(60 * 60, 0);
        PLAYDIAG_setroutes(c.routes);
        PLAYDIAG_draw(&picture, pixels.data(), spots, c.data.data(), 0);
        for (int k = 0; k < 11; ++k) EXPECT_EQ(PLAYDIAG_marks(0)[2 * k], c.marks[k]) << k;
        // Main pass of player k: top-left at (x * 0xFAE1 / 65536 + 2, 10); colour 3 for marked players,
        // else the single colour + 1, else the colour kind (1) + 1.
        for (int k = 0; k < 11; ++k) {
            int x = spots[2 * k] * 0xFAE1 / 65536 + 2;
            uint8_t byte = pixels[10 * 60 + (x + 1) / 2];
            uint8_t nibble = ((x + 1) & 1) ? byte & 0x0F : byte >> 4;
            uint8_t expected = c.marks[k] ? 3 : (c.data[11] == 0x90 ? 3 : 2);
            EXPECT_EQ(nibble, expected) << k;
        }
    }
    // No diagram: nothing drawn, no marks.
    spots[24] = 255;
    std::vector<uint8_t> pixels(60 * 60, 0);
    PLAYDIAG_draw(&picture, pixels.data(), spots, cases[0].data.data(), 0);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
    EXPECT_EQ(PLAYDIAG_marks(0)[4], 0);
}

TEST(PlaybookDiagram, SheetChoiceFollowsTheOffenceController) {
    playbookservices.possessioncontroller = [] { return int32_t{-1}; };
    PLAYDIAG_setsheet(2);
    PLAYDIAG_routesymbol(0);
    EXPECT_EQ(PLAYDIAG_currentsheet(), 0);  // no controller: sheet 0
    PLAYDIAG_setsheet(1);
    PLAYDIAG_setsheet(7);                   // not a sheet: unchanged
    EXPECT_EQ(PLAYDIAG_currentsheet(), 1);
    playbookservices = {};
    PLAYDIAG_setsheet(0);
}

// ---- diagram geometry, over sheets whose glyphs tell themselves apart ----

// Receiver symbol i is i + 1 pixels wide and 3 high; a player's shape is one pixel at the left of a
// 3-pixel row, a highlighted player's the two left pixels; assignment symbols are blank.
Bytes glyphsheet() {
    std::array<std::vector<MkGlyph>, 7> rows;
    for (uint8_t i = 0; i < 11; ++i) {
        uint8_t width = static_cast<uint8_t>(i + 1);
        std::vector<uint8_t> bits;
        for (int r = 0; r < 3; ++r) {
            bits.push_back(static_cast<uint8_t>(0xFF00 >> std::min<int>(width, 8)));
            if (width > 8) bits.push_back(static_cast<uint8_t>(0xFF00 >> (width - 8)));
        }
        rows[0].push_back({width, 3, bits});
    }
    for (int row = 1; row < SHEET_ROWS; ++row) {
        uint8_t bits = row <= 2 ? 0xC0 : (row == 3 || row == 5) ? 0x80 : 0x00;
        rows[row].assign(4, MkGlyph{3, 1, {bits}});
    }
    return MKPB_buildsheet(rows);
}

class PlaybookGlyphs : public PlaybookArchive {
protected:
    PlaybookGlyphs() { sheet = glyphsheet(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PlaybookArchive::SetUp());
        ASSERT_TRUE(PLAYBK_open(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY));
        PLAYDIAG_setoffset(0);
        PLAYDIAG_setscale(0x10000);
        PLAYDIAG_setroutes(true);
        for (uint8_t slot = 0; slot < 5; ++slot) PLAYBK_setaudiblekind(slot, slot);
    }
    void TearDown() override {
        for (uint8_t slot = 0; slot < 5; ++slot) PLAYBK_setaudiblekind(slot, slot);
        PlaybookArchive::TearDown();
    }
    static constexpr uint16_t WIDTH = 160, HEIGHT = 60;
    uint8_t pixel(const std::vector<uint8_t>& pixels, int x, int y) const {
        uint8_t byte = pixels[y * (WIDTH / 2) + x / 2];
        return (x & 1) ? byte & 0x0F : byte >> 4;
    }
    void setpixel(std::vector<uint8_t>& pixels, int x, int y, uint8_t colour) const {
        uint8_t& byte = pixels[y * (WIDTH / 2) + x / 2];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | colour) : static_cast<uint8_t>((byte & 0x0F) | colour << 4);
    }
    // Player 5 is the receiver, on row 20 at x 40 (88 in the mirrored spots: both anchor at (41, 21));
    // the others stand on row 5.
    static std::array<uint8_t, 25> receiverspots(bool mirrored) {
        std::array<uint8_t, 25> spots{};
        for (int k = 0; k < 11; ++k) spots[2 * k] = static_cast<uint8_t>(4 + 8 * k), spots[2 * k + 1] = 5;
        spots[10] = mirrored ? 88 : 40;
        spots[11] = 20;
        return spots;
    }
    // Play data with no symbols and one receiver: player 5 in the receiver slot of the mask bit.
    static Bytes receiverdata(int bit) {
        Bytes data(11, 255);
        data.insert(data.end(), {1, static_cast<uint8_t>(1 << bit), 0, 5 << 4});
        return data;
    }
    void draw(bool mirrored, std::vector<uint8_t>& pixels, const uint8_t* spots, const uint8_t* data,
              uint16_t height = HEIGHT) {
        DiagramPicture picture = {WIDTH, height};
        (mirrored ? PLAYDIAG_drawalt : PLAYDIAG_draw)(&picture, pixels.data(), spots, data, 0);
    }
    // The width of the receiver glyph drawn at its first place, below the anchor's centre.
    int receiverwidth(bool mirrored, int bit) {
        std::vector<uint8_t> pixels(WIDTH / 2 * HEIGHT, 0);
        std::array<uint8_t, 25> spots = receiverspots(mirrored);
        Bytes data = receiverdata(bit);
        draw(mirrored, pixels, spots.data(), data.data());
        int width = 0;
        for (int x = 0; x < WIDTH; ++x) width += pixel(pixels, x, 24) == 3;
        return width;
    }
};

// The receiver-symbol map: a value above 10 loses 10 once; slots beyond the five change nothing.
TEST_F(PlaybookGlyphs, AudibleKindsAbove10AreReducedBy10) {
    struct Case {
        uint8_t value;
        int width;  // of the glyph drawn: glyph index + 1, glyph 0 for an index beyond the row
    } cases[] = {{0, 1}, {4, 5}, {10, 11}, {11, 2}, {14, 5}, {20, 11}, {21, 1}, {255, 1}};
    for (const Case& c : cases) {
        PLAYBK_setaudiblekind(3, c.value);  // mask bit 4 names receiver slot 3
        EXPECT_EQ(receiverwidth(false, 4), c.width) << int(c.value);
    }
    PLAYBK_setaudiblekind(3, 6);
    PLAYBK_setaudiblekind(5, 2);
    PLAYBK_setaudiblekind(200, 2);
    EXPECT_EQ(receiverwidth(false, 4), 7);
    for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(receiverwidth(false, bit), bit == 0 ? 5 : 4 - bit) << bit;
}

// The receiver slot of each mask bit: 3, 0, 1, 2, 4 from bit 4 down; mirrored 4, 2, 1, 0, 3.
TEST_F(PlaybookGlyphs, ReceiverSlotsOfTheMaskBitsInBothVariants) {
    for (uint8_t slot = 0; slot < 5; ++slot) PLAYBK_setaudiblekind(slot, static_cast<uint8_t>(2 * slot + 1));
    struct Case {
        int bit, slot, mirroredslot;
    } cases[] = {{4, 3, 4}, {3, 0, 2}, {2, 1, 1}, {1, 2, 0}, {0, 4, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(receiverwidth(false, c.bit), 2 * c.slot + 2) << c.bit;
        EXPECT_EQ(receiverwidth(true, c.bit), 2 * c.mirroredslot + 2) << c.bit;
    }
}

// The mirrored diagram: spots from x = 96 - x at +34, glyphs flipped left to right, and byte 11 always
// the mark byte (0x90 highlights player 0 instead of colouring the whole diagram).
TEST_F(PlaybookGlyphs, MirroredDiagramFlipsSpotsAndGlyphs) {
    std::array<uint8_t, 25> spots{};
    for (int k = 0; k < 11; ++k) {
        spots[2 * k] = static_cast<uint8_t>(8 + 8 * k);
        spots[2 * k + 1] = static_cast<uint8_t>(10 | (k % 3) << 6);  // row 10, colour kind k % 3
    }
    Bytes single(11, 255);
    single.insert(single.end(), {0x90, 0, 0, 2});
    Bytes highlight(11, 255);
    highlight.insert(highlight.end(), {0x84, 0});
    struct Case {
        const char* what;
        bool mirrored;
        const Bytes& data;
        int highlighted;  // -1 none
        int single;       // the whole diagram's colour, -1 none
    } cases[] = {
        {"single colour", false, single, -1, 3},
        {"mirrored: 0x90 highlights player 0", true, single, 0, -1},
        {"player 4 highlighted", false, highlight, 4, -1},
        {"mirrored, player 4 highlighted", true, highlight, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels(WIDTH / 2 * HEIGHT, 0);
        draw(c.mirrored, pixels, spots.data(), c.data.data());
        for (int k = 0; k < 11; ++k) {
            const int x = c.mirrored ? (96 - spots[2 * k]) * 0xFAE1 / 65536 + 34
                                     : spots[2 * k] * 0xFAE1 / 65536 + 2;
            const int plain = c.single >= 0 ? c.single : k % 3 + 1;
            const uint8_t colour = static_cast<uint8_t>(k == c.highlighted ? 3 : plain);
            std::array<uint8_t, 3> expected = {colour, 0, 0};
            if (k == c.highlighted) expected[1] = colour;
            if (c.mirrored) std::reverse(expected.begin(), expected.end());
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(pixel(pixels, x + i, 10), expected[i]) << "player " << k << " pixel " << i;
            EXPECT_EQ(PLAYDIAG_marks(c.mirrored)[2 * k], k == c.highlighted ? 1 : 0) << "player " << k;
        }
    }
}

// A receiver glyph goes to the first of nine places around its anchor that covers no drawn pixel,
// in one order for the diagram and another for the mirrored one; else to the place that covers
// fewest (the first of equals); places reaching the lowest half-glyph of the picture count as taken.
TEST_F(PlaybookGlyphs, ReceiverGlyphTakesTheFirstFreePlaceInItsSearchOrder) {
    enum Place { BC, BR, BL, ML, MR, C, AC, AL, AR };
    // The top-left of the 3x3 glyph at each place, and a pixel that lies under that place alone,
    // both from the anchor (41, 21).
    const int topleft[9][2] = {{-3, 3},  {-1, 3},  {-5, 3},   {-5, -4},  {-1, -4},
                               {-3, -4}, {-3, -11}, {-5, -11}, {-1, -11}};
    const int blocker[9][2] = {{-2, 3},  {1, 3},   {-5, 3},   {-5, -4},  {1, -4},
                               {-2, -4}, {-2, -11}, {-5, -11}, {1, -11}};
    const std::vector<Place> all = {BC, BR, BL, ML, MR, C, AC, AL, AR};
    struct Case {
        const char* what;
        bool mirrored;
        std::vector<Place> taken;  // each covered by one drawn pixel (twice when listed twice)
        Place expected;
        uint16_t height = HEIGHT;
    } cases[] = {
        {"free", false, {}, BC},
        {"below-centre taken", false, {BC}, BR},
        {"two below taken", false, {BC, BR}, BL},
        {"below taken", false, {BC, BR, BL}, ML},
        {"middle-left too", false, {BC, BR, BL, ML}, MR},
        {"middle taken", false, {BC, BR, BL, ML, MR}, AC},
        {"above-centre too", false, {BC, BR, BL, ML, MR, AC}, AL},
        {"above-left too", false, {BC, BR, BL, ML, MR, AC, AL}, AR},
        {"all but the centre", false, {BC, BR, BL, ML, MR, AC, AL, AR}, C},
        {"all covered once: the first", false, all, BC},
        {"all covered, below-centre twice", false, {BC, BC, BR, BL, ML, MR, C, AC, AL, AR}, BR},
        {"too low for the places below", false, {}, ML, 27},
        {"mirrored free", true, {}, BC},
        {"mirrored below-centre taken", true, {BC}, BL},
        {"mirrored two below taken", true, {BC, BL}, BR},
        {"mirrored below taken", true, {BC, BL, BR}, MR},
        {"mirrored middle-right too", true, {BC, BL, BR, MR}, ML},
        {"mirrored middle taken", true, {BC, BL, BR, MR, ML}, AC},
        {"mirrored above-centre too", true, {BC, BL, BR, MR, ML, AC}, AR},
        {"mirrored above-right too", true, {BC, BL, BR, MR, ML, AC, AR}, AL},
        {"mirrored all but the centre", true, {BC, BL, BR, MR, ML, AC, AR, AL}, C},
        {"mirrored too low for the places below", true, {}, MR, 27},
    };
    PLAYBK_setaudiblekind(3, 2);  // the 3x3 glyph for both variants' receiver slot of bit 4
    PLAYBK_setaudiblekind(4, 2);
    const int ax = 41, ay = 21;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> pixels(WIDTH / 2 * HEIGHT, 0);
        for (Place place : c.taken) {
            const int x = ax + blocker[place][0], y = ay + blocker[place][1];
            setpixel(pixels, x, pixel(pixels, x, y) ? y + 1 : y, 5);  // a second time: the row below
        }
        std::array<uint8_t, 25> spots = receiverspots(c.mirrored);
        Bytes data = receiverdata(4);
        draw(c.mirrored, pixels, spots.data(), data.data(), c.height);
        // The glyph's pixels: colour 3 away from the players' rows (the receiver's own shape is on row 20).
        int left = WIDTH, top = HEIGHT, count = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < WIDTH; ++x)
                if (y != 20 && pixel(pixels, x, y) == 3) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    ++count;
                }
        EXPECT_EQ(count, 9);
        EXPECT_EQ(left - ax, topleft[c.expected][0]);
        EXPECT_EQ(top - ay, topleft[c.expected][1]);
    }
}
