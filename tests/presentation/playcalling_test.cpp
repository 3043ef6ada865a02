// The play-calling screen over a small book the builder's writer makes: the screen's timings, the
// selectors, and the 'pcal' picks through the offline session's hand-back.
#include "presentation/pcalmsg.h"
#include "presentation/playcalling.h"

#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/gamestart.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/player.h"
#include "match/playcalls.h"
#include "match/state.h"
#include "match/ball.h"
#include "assign/playbook_fixture.h"
#include "builddir.h"
#include "league/playbook.h"
#include "presentation/display.h"
#include "mkdata/playbookwriter.h"
#include "net/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

MkSlot slot(const char* formation, const char* set, bool special = false) {
    MkSlot s{};
    s.formation = formation;
    s.set = set;
    s.special = special;
    s.diagram = true;
    for (int k = 0; k < 11; ++k) {
        s.personnel[k] = {static_cast<uint8_t>(k), 0};
        s.placement[k] = MKPB_placement(k * 64 - 320, k < 7 ? -16 : -64, 1, 0);
        s.mirrored[k] = MKPB_placement(80 - k * 16, -16, 1, 0);
        s.x[k] = static_cast<uint8_t>(8 + 8 * k);
        s.row[k] = 10;
    }
    return s;
}

MkPlay play(const std::string& name, uint16_t slotnumber, uint8_t kind) {
    MkPlay p{};
    p.name = name;
    p.slot = slotnumber;
    p.kind = kind;
    p.highlight = -1;
    for (int k = 0; k < 11; ++k) {
        p.scripts[k] = {{27, 0, 0, 0}};
        p.symbols[k] = 255;
    }
    return p;
}

// Formation "PRO": set "NORMAL" with seven plays P0..P6, set "TIGHT" with two; formation "EMPTY"
// with one set and no plays; formation "KICK" (special) with one play.
Bytes fixturebook() {
    MkBook book;
    book.slots = {slot("PRO", "NORMAL"), slot("PRO", "TIGHT"), slot("EMPTY", "NONE"), slot("KICK", "KICKOFF", true)};
    for (int i = 0; i < 7; ++i) book.plays.push_back(play("P" + std::to_string(i), 0, i % 2 ? 1 : 2));
    book.plays.push_back(play("T0", 1, 1));
    book.plays.push_back(play("T1", 1, 2));
    book.plays.push_back(play("KICKOFF", 3, 3));
    book.formations = {{"ALL", {{0x2000, 50}}}};
    for (int i = 0; i < 18; ++i) book.options[i] = {static_cast<uint16_t>(0x100 + i), static_cast<uint8_t>(i)};
    book.defaults = {0, 0, 0};
    return MKPB_buildbook(book);
}

class PlayCallingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        RAND_fixseed(true, 4242);
        RAND_init(8);
        books[0] = fixturebook();
        books[1] = fixturebook();
        PLAYBK_setbuffer(books[0].data(), uint32_t(books[0].size()), 0, false, 0);
        PLAYBK_setbuffer(books[1].data(), uint32_t(books[1].size()), 1, false, 0);
        savedflags = PlayFlags;
        savedstate = gamestate;
        savedlockstep = lockstep;
        savedentry = EntryModeWord;
        EntryModeWord = ENTRYMODE_EXHIBITION;
        gamestate.down = 1;
        gamestate.secondsleft = 300;
        arcademode = 0;
        offenceside = 1;
        defenceside = 0;
        ctrlactive[0] = CTRLLIST_END;
        PlayFlags = 0;
        coach.offencecall = coach.defencecall = -1;
        PCALL_init(nullptr, ARC_NONE);
    }
    void TearDown() override {
        PCALL_shutdown();
        PlayFlags = savedflags;
        gamestate = savedstate;
        lockstep = savedlockstep;
        EntryModeWord = savedentry;
        arcademode = 0;
        ctrlactive[0] = CTRLLIST_END;
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        RAND_shutdown();
        RAND_fixseed(false, 0);
        MEM_shutdown();
    }
    // Users on the given sides (controller 0 the offence's, 1 the defence's); the computer elsewhere.
    static void users(bool offence, bool defence) {
        int n = 0;
        if (offence) {
            ctrlside[0] = uint8_t(offenceside);
            ctrlactive[n++] = 0;
        }
        if (defence) {
            ctrlside[1] = uint8_t(defenceside);
            ctrlactive[n++] = 1;
        }
        ctrlactive[n] = CTRLLIST_END;
        PlayFlags = (PlayFlags & ~(PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE)) |
                    (offence ? PLAYFLAG_USEROFFENCE : 0) | (defence ? PLAYFLAG_USERDEFENCE : 0);
    }
    // Raises the screen and steps (2 ticks each) until it is choosing; the steps the slide took.
    static int raise() {
        pcallscreen = 1;
        PCALL_handler(2);
        int steps = 0;
        while (pcallscreen == 2 && steps < 1000) {
            PCALL_handler(2);
            ++steps;
        }
        return steps;
    }
    // Steps until the state leaves choosing or the limit; the ticks it took.
    static int choosefor(int limit, const std::function<void(int)>& each = nullptr) {
        int ticks = 0;
        while (pcallscreen == 3 && ticks < limit) {
            if (each) each(ticks);
            PCALL_handler(2);
            ticks += 2;
        }
        return ticks;
    }
    // Moves the side to its play phase on set `set` of formation `formation` (as a user would).
    static void toplays(int side, int16_t formation, int16_t set) {
        PlaybookCursor& c = pcallsides[side].cursor;
        PLAYBK_cursorset(&c, 0, formation);
        PLAYBK_cursorset(&c, 1, set);
        PCALL_applyinput(side, PCIN_PLAY2);
        PCALL_handler(0);
    }
    Bytes books[2];
    uint32_t savedflags = 0;
    GameState savedstate{};
    LockstepOps savedlockstep{};
    uint16_t savedentry = 0;
};

// Two computer sides are called together when the offence's delay runs out (60, 270 or 630 ticks
// by the flags, plus a draw below 180); a user defence that picks makes it call at once.
TEST_F(PlayCallingScreen, CallTimingsBySidesAndFlags) {
    struct Case {
        const char* what;
        bool userdefence;
        uint32_t flags;
        int16_t seconds;
        int low, high;  // ticks of choosing until both are called
    } cases[] = {
        {"user defence picks", true, 0, 300, 0, 2},
        {"plain", false, 0, 300, 270, 450},
        {"two-second snap, 14 s", false, PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO, 14, 630, 810},
        {"two-second snap, 13 s", false, PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO, 13, 270, 450},
        {"quick snap", false, PLAYFLAG_QUICKSNAP, 300, 60, 240},
    };
    for (const Case& c : cases) {
        int lowest = 10000, highest = 0;
        for (int round = 0; round < 20; ++round) {
            PCALL_resetstate();
            PlayFlags = 0;
            users(false, c.userdefence);
            PlayFlags |= c.flags;
            gamestate.secondsleft = c.seconds;
            raise();
            ASSERT_EQ(pcallscreen, 3) << c.what;
            if (c.userdefence) {
                toplays(PCALL_DEFENCE, 0, 0);
                PCALL_applyinput(PCALL_DEFENCE, PCIN_PLAY1);
            }
            int ticks = choosefor(2000);
            lowest = std::min(lowest, ticks);
            highest = std::max(highest, ticks);
            EXPECT_EQ(pcallscreen, 5) << c.what;
            EXPECT_EQ(pcallsides[PCALL_DEFENCE].status, PCSTATUS_CALLED) << c.what;
        }
        EXPECT_GE(lowest, c.low) << c.what;
        EXPECT_LE(highest, c.high) << c.what;
    }
}

// The offence's own timing against a user defence that never picks, and the hurry clock after it.
TEST_F(PlayCallingScreen, HurryClockCallsTheUserDefence) {
    struct Case {
        int16_t down;
        uint32_t flags;
        int low, high;  // ticks until the computer offence calls
    } cases[] = {
        {1, 0, 270, 450},
        {2, PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO, 630, 810},
        {3, PLAYFLAG_QUICKSNAP, 60, 240},
    };
    for (const Case& c : cases) {
        PCALL_resetstate();
        users(false, true);
        PlayFlags |= c.flags;
        gamestate.down = c.down;
        raise();
        int ticks = 0;
        while (pcallsides[PCALL_OFFENCE].status != PCSTATUS_CALLED && ticks < 2000) {
            PCALL_handler(2);
            ticks += 2;
        }
        EXPECT_GE(ticks, c.low);
        EXPECT_LE(ticks, c.high);
        std::string digits(1, pcall.hurry);
        int called = 0;
        while (pcallscreen == 3 && called < 2000) {
            PCALL_handler(2);
            called += 2;
            if (digits.back() != pcall.hurry) digits += pcall.hurry;
        }
        EXPECT_EQ(digits, "543210");
        EXPECT_NEAR(called, 330, 6);
        EXPECT_EQ(pcallsides[PCALL_DEFENCE].status, PCSTATUS_CALLED);
        EXPECT_GE(pcall.chosen[PCALL_DEFENCE], 0) << "called with its current selection";
        EXPECT_EQ(pcallscreen, 5);
    }
}

// At a kickoff no digit runs; arcade kickoffs skip the screen without a draw of the match's stream.
TEST_F(PlayCallingScreen, KickoffsHaveNoHurryClockAndArcadeSkips) {
    users(true, true);
    gamestate.down = DOWN_KICKOFF;
    raise();
    ASSERT_EQ(pcallscreen, 3);
    EXPECT_EQ(pcall.hurry, '-');
    PCALL_applyinput(PCALL_OFFENCE, PCIN_PLAY2);  // the kickoff formation
    PCALL_handler(2);
    PCALL_applyinput(PCALL_OFFENCE, PCIN_PLAY1);
    PCALL_handler(2);
    EXPECT_EQ(pcallsides[PCALL_OFFENCE].status, PCSTATUS_CALLED);
    EXPECT_EQ(choosefor(2000), 2000) << "the user defence is never called by a clock";
    EXPECT_EQ(pcall.hurry, '-');

    PCALL_resetstate();
    arcademode = 1;
    uint32_t draws = RAND_drawcount();
    pcallscreen = 1;
    PCALL_handler(2);
    EXPECT_EQ(pcallscreen, 0);
    EXPECT_EQ(RAND_drawcount(), draws);
}

// The whole screen of two users: slides in and out take the same steps every time; the picks
// become the match's calls, the clocks stop while it is up and come back.
TEST_F(PlayCallingScreen, TwoUsersPickAndTheCallsReachTheMatch) {
    users(true, true);
    int firstslide = 0;
    for (int round = 0; round < 3; ++round) {
        PlayFlags |= PLAYFLAG_GAMECLOCK;
        int steps = raise();
        if (round == 0) firstslide = steps;
        EXPECT_EQ(steps, firstslide);
        EXPECT_GT(steps, 10);
        ASSERT_EQ(pcallscreen, 3);
        EXPECT_TRUE(pcallsides[PCALL_OFFENCE].flags & PCF_ONSCREEN);
        toplays(PCALL_OFFENCE, 0, 0);
        PCALL_applyinput(PCALL_OFFENCE, PCIN_PLAY3);
        PCALL_handler(2);
        EXPECT_EQ(pcallsides[PCALL_OFFENCE].status, PCSTATUS_CALLED);
        EXPECT_TRUE(pcallsides[PCALL_OFFENCE].flags & PCF_READY) << "the other user is still choosing";
        EXPECT_EQ(PlayFlags & PLAYFLAG_GAMECLOCK, 0u);
        toplays(PCALL_DEFENCE, 0, 1);
        PCALL_applyinput(PCALL_DEFENCE, PCIN_PLAY2);
        PCALL_handler(2);
        ASSERT_EQ(pcallscreen, 5);
        PCALL_handler(2);
        int out = 0;
        while (pcallscreen == 6 && out < 1000) {
            PCALL_handler(2);
            ++out;
        }
        EXPECT_EQ(out, firstslide);
        ASSERT_EQ(pcallscreen, 7);
        PCALL_handler(2);
        EXPECT_EQ(pcallscreen, 0);
        EXPECT_EQ(coach.offencecall, 2) << "P2, place 3 of the first page";
        EXPECT_EQ(coach.defencecall, 8) << "T1, place 2 of TIGHT";
        EXPECT_TRUE(PlayFlags & PLAYFLAG_GAMECLOCK);
    }
}

// The in-game menu round trip: refused while the pausing user chooses; otherwise both statuses
// and the hurry digit come back.
TEST_F(PlayCallingScreen, InGameMenuRoundTrip) {
    users(false, true);
    raise();
    toplays(PCALL_DEFENCE, 0, 0);
    EXPECT_FALSE(PCALL_openmenu(1)) << "the defence user is choosing a play";
    EXPECT_EQ(pcallscreen, 3);
    while (pcall.hurry == '5') PCALL_handler(2);
    pcallsides[PCALL_DEFENCE].flags |= PCF_FORMPHASE;
    uint8_t before[2] = {pcallsides[0].status, pcallsides[1].status};
    char digit = pcall.hurry;
    ASSERT_TRUE(PCALL_openmenu(1));
    int steps = 0;
    while (pcallscreen != 3 && steps++ < 1000) PCALL_handler(2);
    EXPECT_EQ(pcallscreen, 3);
    EXPECT_EQ(pcallsides[0].status, before[0]);
    EXPECT_EQ(pcallsides[1].status, before[1]);
    EXPECT_EQ(pcall.hurry, digit);
}

// Paging, wrapping and the play buttons over the seven plays of "NORMAL".
TEST_F(PlayCallingScreen, PagesAndPlayButtons) {
    PlaybookCursor& c = pcallsides[PCALL_OFFENCE].cursor;
    PLAYBK_cursorinit(&c, 1, 0);
    ASSERT_EQ(PLAYBK_cursorcount(&c, 2), 7);
    std::vector<int> down, up;
    for (int i = 0; i < 3; ++i) {
        PCALL_pagemove(PCIN_DOWN, PCALL_OFFENCE);
        down.push_back(PLAYBK_cursorlevel(&c, 2));
    }
    EXPECT_EQ(down, (std::vector<int>{3, 6, 0}));
    PCALL_pagemove(PCIN_UP, PCALL_OFFENCE);
    EXPECT_EQ(PLAYBK_cursorlevel(&c, 2), 6);

    struct Case {
        int16_t at;
        uint32_t input;
        int32_t place;
    } cases[] = {
        {0, PCIN_PLAY1, 0},
        {0, PCIN_PLAY3, 2},
        {6, PCIN_PLAY3, 1},                        // (6 + 2) mod 7
        {6, PCIN_PLAY1 | PCIN_PREVPAGE, 3},        // the page before 6 starts at 3
        {0, PCIN_PLAY2 | PCIN_PREVPAGE, 7},        // place 1 of the last page (6): 7 mod 7 = 0
        {3, PCIN_PLAY2 | PCIN_NEXTPAGE, 0},        // 3 + 3 + 1 = 7 mod 7
        {6, PCIN_PLAY3 | PCIN_NEXTPAGE, 2},        // past the end: the first page
        {0, PCIN_UP, -1},
    };
    for (const Case& k : cases) {
        PLAYBK_cursorset(&c, 2, k.at);
        int32_t expected = k.place == 7 ? 0 : k.place;
        EXPECT_EQ(PCALL_playindex(&c, k.input, k.input), expected) << "at " << k.at << " input " << std::hex << k.input;
    }
    // Three plays or fewer: the place modulo the count, and no paging.
    PLAYBK_cursorset(&c, 1, 1);
    ASSERT_EQ(PLAYBK_cursorcount(&c, 2), 2);
    EXPECT_EQ(PCALL_playindex(&c, PCIN_PLAY3, 0), 0);
    EXPECT_FALSE(PCALL_pagemove(PCIN_DOWN, PCALL_OFFENCE));
}

// Formations and sets wrap; a set with no plays offers nothing to pick and draws nothing.
TEST_F(PlayCallingScreen, FormationPhaseAndEmptySets) {
    PlaybookCursor& c = pcallsides[PCALL_DEFENCE].cursor;
    PLAYBK_cursorinit(&c, 1, 1);
    ASSERT_EQ(PLAYBK_cursorcount(&c, 0), 2);  // PRO and EMPTY; KICK hangs on the kicking root
    EXPECT_TRUE(PCALL_cursormove(&c, PCIN_UP));
    EXPECT_EQ(PLAYBK_cursorlevel(&c, 0), 1);
    EXPECT_FALSE(PCALL_cursormove(&c, PCIN_RIGHT)) << "one set: no move";
    EXPECT_EQ(PLAYBK_cursorcount(&c, 2), 0);
    EXPECT_EQ(PCALL_playindex(&c, PCIN_PLAY1, 0), -1);
    PCALL_pickplay(PCALL_DEFENCE, 0);
    EXPECT_EQ(pcall.chosen[PCALL_DEFENCE], -1);
    PCALL_drawdiagrams(PCALL_DEFENCE);
    EXPECT_EQ(pcallsides[PCALL_DEFENCE].diagramplay[0], -1);
    EXPECT_EQ(pcallsides[PCALL_DEFENCE].names[0][0], 0);
    EXPECT_TRUE(PCALL_cursormove(&c, PCIN_DOWN));
    EXPECT_EQ(PLAYBK_cursorlevel(&c, 0), 0);
    EXPECT_TRUE(PCALL_cursormove(&c, PCIN_LEFT));
    EXPECT_EQ(PLAYBK_cursorlevel(&c, 1), 1) << "left from the first set wraps to the last";
}

// The practice help lines follow the practice's sub-mode when the screen is entered; other screens
// have none.
TEST_F(PlayCallingScreen, PracticeHelpLinesBySubMode) {
    const uint8_t savedsub = practicesubmode, savedkind = practicekind;
    const struct {
        uint16_t entry;
        uint8_t submode;
        const char* first;
        const char* last;
    } rows[] = {
        {ENTRYMODE_PRACTICE, 1, "SELECT A FORMATION TO USE AS THE", "NEW PLAY."},
        {ENTRYMODE_PRACTICE, 2, "SELECT A FORMATION AND A PLAY", " AGAINST."},
        {ENTRYMODE_PRACTICE, 0, "", ""},
        {ENTRYMODE_EXHIBITION, 1, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.submode));
        EntryModeWord = row.entry;
        practicesubmode = row.submode;
        practicekind = 1;
        raise();
        EXPECT_STREQ(PCALL_helpline(0), row.first);
        EXPECT_STREQ(PCALL_helpline(2), row.last);
        EXPECT_STREQ(PCALL_helpline(3), "");
        PCALL_resetstate();
    }
    practicesubmode = savedsub;
    practicekind = savedkind;
}

// Browsing: a computer offence never picks; the mouse highlight stops at 2 on the defence, 3 on the
// offence; the browse draws come from the screen's stream, never the match's.
TEST_F(PlayCallingScreen, BrowsingAndMouseHighlight) {
    raise();
    uint32_t draws = RAND_drawcount();
    uint32_t seen = 0;
    for (int i = 0; i < 400; ++i) seen |= PCALL_readinput(PCALL_OFFENCE, 20);
    EXPECT_EQ(seen & (PCIN_PLAY2 | PCIN_BACK), 0u);
    EXPECT_NE(seen & (PCIN_UP | PCIN_DOWN), 0u);
    seen = 0;
    for (int i = 0; i < 400; ++i) seen |= PCALL_readinput(PCALL_DEFENCE, 20);
    EXPECT_NE(seen & PCIN_PLAY2, 0u) << "a computer defence picks its formation now and then";
    EXPECT_EQ(RAND_drawcount(), draws);

    for (int side = 0; side < 2; ++side) {
        pcallsides[side].highlight = 0;
        uint32_t input = 0;
        for (int i = 0; i < 6; ++i) {
            input = PCIN_RIGHT;
            PCALL_mousehighlight(side, &input);
        }
        EXPECT_EQ(pcallsides[side].highlight, side == PCALL_OFFENCE ? 3 : 2);
        input = PCIN_PLAY2;
        PCALL_mousehighlight(side, &input);
        EXPECT_EQ(input, side == PCALL_OFFENCE ? uint32_t(PCIN_FLIP) : uint32_t(PCIN_PLAY3));
        input = PCIN_MOUSESPECIAL;
        PCALL_mousehighlight(side, &input);
        EXPECT_EQ(input, uint32_t(PCIN_BACK));
        EXPECT_EQ(pcallsides[side].highlight, 1);
    }
}

// The offence's chosen play takes only the flip bit of the modifier word (which starts at 1).
TEST_F(PlayCallingScreen, ModifierAddsOnlyTheFlip) {
    users(true, false);
    raise();
    toplays(PCALL_OFFENCE, 0, 0);
    EXPECT_EQ(pcall.modifier, 1);
    PCALL_pickplay(PCALL_OFFENCE, 2);
    EXPECT_EQ(pcall.chosen[PCALL_OFFENCE], 2);
    pcall.modifier |= PCALL_FLIPBIT;
    PCALL_pickplay(PCALL_OFFENCE, 4);
    EXPECT_EQ(pcall.chosen[PCALL_OFFENCE], 4 | PCALL_FLIPBIT);
}

// Preview positions of the fixture set, normal and at a kickoff.
TEST_F(PlayCallingScreen, FormationPreviewPositions) {
    PlaybookCursor& off = pcallsides[PCALL_OFFENCE].cursor;
    PLAYBK_cursorinit(&off, 1, 0);
    PCALL_formationpreview(PCALL_OFFENCE);
    ASSERT_EQ(pcall.spotcount[PCALL_OFFENCE], 11);
    const PcallSpot* s = pcall.spots[PCALL_OFFENCE];
    for (int k = 0; k < 11; ++k) {
        EXPECT_GE(s[k].x, 168);
        EXPECT_LE(s[k].x, 542);
    }
    // Spots run left to right by x; the front seven share a row, the four deeper ones are lower.
    for (int k = 1; k < 11; ++k) EXPECT_GT(s[k].x, s[k - 1].x) << k;
    EXPECT_EQ(s[0].y, s[6].y);
    EXPECT_EQ(s[7].y, s[10].y);
    EXPECT_GT(s[7].y, s[0].y);
    int16_t normal0 = s[0].x, normal10 = s[10].x;

    gamestate.down = DOWN_KICKOFF;
    PCALL_formationpreview(PCALL_OFFENCE);
    EXPECT_NE(s[0].x, normal0);
    EXPECT_LT(s[10].x - s[0].x, normal10 - normal0) << "the kickoff box is wider: the spots close up";
    arcademode = 1;
    PCALL_formationpreview(PCALL_OFFENCE);
    EXPECT_EQ(pcall.spotcount[PCALL_OFFENCE], 0);
}

// Every formation set of the data's books, as each side's preview shows it at a scrimmage down and at
// a kickoff. A tag is drawn as its mark (6 x 6 from 2 above the spot) under a number of up to two
// digits (14 x 8, its foot 9 above the spot): no tag may come within 3 pixels of another across or
// 2 down, so no number runs into the next or sits on a mark (a punt line read "6062786456").
TEST_F(PlayCallingScreen, PreviewTagsOfTheDataBooksNeverTouch) {
    const std::string path = TOLVAR_BUILD_DIR + "/playbook.dat";
    std::vector<Bytes> offence;
    for (uint32_t i = 0; i < PLAYBK_BOOKS; ++i)
        offence.push_back(playfixture::archiveentry(path, PLAYBK_ARCHIVEENTRIES, PLAYBK_OFFENCEBASE + i));
    Bytes defence = playfixture::archiveentry(path, PLAYBK_ARCHIVEENTRIES, PLAYBK_DEFENCEBASE);
    ASSERT_FALSE(defence.empty());
    PLAYBK_setbuffer(defence.data(), uint32_t(defence.size()), 1, false, 0);
    // A tag's rows run from 16 above its spot to 3 below, its columns 7 either side.
    constexpr int32_t WIDE = 14 + 3, HIGH = 20 + 2;
    int checked = 0;
    auto check = [&](int side, const std::string& where) {
        PCALL_formationpreview(side);
        ASSERT_EQ(pcall.spotcount[side], 11) << where;
        const PcallSpot* s = pcall.spots[side];
        for (int k = 0; k < 11; ++k) {
            EXPECT_TRUE(s[k].x >= 168 && s[k].x <= 542) << where << " player " << k << " at x " << s[k].x;
            for (int j = 0; j < k; ++j)
                EXPECT_TRUE(std::abs(s[k].x - s[j].x) >= WIDE || std::abs(s[k].y - s[j].y) >= HIGH)
                    << where << ": players " << j << " (" << s[j].x << ", " << s[j].y << ") and " << k << " ("
                    << s[k].x << ", " << s[k].y << ")";
        }
        ++checked;
    };
    auto sets = [&](int side, int root, const std::string& book) {
        PlaybookCursor& c = pcallsides[side].cursor;
        PLAYBK_cursorinit(&c, int16_t(root), side == PCALL_OFFENCE ? 0 : 1);
        for (int f = 0; f < PLAYBK_cursorcount(&c, 0); ++f) {
            PLAYBK_cursorset(&c, 0, int16_t(f));
            for (int set = 0; set < PLAYBK_cursorcount(&c, 1); ++set) {
                PLAYBK_cursorset(&c, 1, int16_t(set));
                for (int16_t down : {int16_t(1), int16_t(DOWN_KICKOFF)}) {
                    gamestate.down = down;
                    check(side, book + " " + PLAYBK_cursorname(&c, 0) + " / " + PLAYBK_cursorname(&c, 1) +
                                    (down == 1 ? "" : " at a kickoff"));
                }
            }
        }
    };
    for (int root = 0; root < 3; ++root) sets(PCALL_DEFENCE, root, "defence book root " + std::to_string(root));
    for (uint32_t i = 0; i < PLAYBK_BOOKS; ++i) {
        ASSERT_FALSE(offence[i].empty()) << i;
        PLAYBK_setbuffer(offence[i].data(), uint32_t(offence[i].size()), 0, false, 0);
        for (int root = 1; root < 3; ++root) sets(PCALL_OFFENCE, root, "book " + std::to_string(i) + " root " + std::to_string(root));
    }
    EXPECT_GT(checked, 32 * 20);
}

TEST_F(PlayCallingScreen, DistanceAndSpotReadAsTheScoreBugShowsThem) {
    // Spots in sixteenths of a yard (offence's frame): on a yard, just short of and past a half yard,
    // on both halves of the field and by the goal lines. A kickoff and a try have no down and no
    // distance (the strip read "DOWN & 1" over a kickoff).
    struct Case {
        int16_t down;
        int32_t spot, gain;
        const char *ball, *togo;
    };
    const Case cases[] = {
        {2, -480, -320, "20", "10"}, {2, -169, 0, "39", "11"}, {2, -175, -20, "39", "10"}, {2, -168, -8, "40", "10"},
        {2, 0, 160, "50", "10"},     {2, 300, 460, "31", "10"}, {2, 792, 800, "1", "GOAL"},  {2, -795, -760, "1", "2"},
        {DOWN_KICKOFF, -320, -160, "30", ""}, {0, 768, 800, "2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spot);
        gamestate.down = c.down;
        ball.spoty = c.spot << 16;
        gamestate.linetogain = c.gain << 16;
        PCALL_scoretexts();
        DISP_refreshoverlay();
        EXPECT_STREQ(pcall.scoretext[PCTEXT_BALL], c.ball);
        EXPECT_STREQ(pcall.scoretext[PCTEXT_BALL], DISP_overlaytext(7));
        EXPECT_STREQ(pcall.scoretext[PCTEXT_TOGO], c.togo);
        EXPECT_STREQ(pcall.scoretext[PCTEXT_DOWN], c.down > 0 ? "2" : "");
        if (c.down > 0 && std::string(c.togo) != "GOAL") {
            EXPECT_STREQ(pcall.scoretext[PCTEXT_TOGO], DISP_overlaytext(6));
        }
    }
}

// ---- 'pcal' ----

TEST_F(PlayCallingScreen, PcalBytesBothWays) {
    PcalMsg msg = {1, 2, -1, 0x01020304, -2};
    uint8_t bytes[PCALMSG_SIZE];
    PCALMSG_write(msg, bytes);
    const uint8_t expected[PCALMSG_SIZE] = {1, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(bytes, bytes + PCALMSG_SIZE), Bytes(expected, expected + PCALMSG_SIZE));
    PcalMsg back{};
    ASSERT_TRUE(PCALMSG_read(bytes, PCALMSG_SIZE, &back));
    EXPECT_EQ(back.side, 1);
    EXPECT_EQ(back.set, 2);
    EXPECT_EQ(back.formation, -1);
    EXPECT_EQ(back.play, 0x01020304);
    EXPECT_EQ(back.modifier, -2);
    EXPECT_FALSE(PCALMSG_read(bytes, PCALMSG_SIZE - 1, &back));
}

class PlayCallingSession : public PlayCallingScreen {
protected:
    void SetUp() override {
        PlayCallingScreen::SetUp();
        lockstep.session = []() { return true; };
        PCALL_init(nullptr, ARC_NONE);
    }
    static void deliver(const PcalMsg& msg, uint32_t length = PCALMSG_SIZE) {
        uint8_t bytes[PCALMSG_SIZE];
        PCALMSG_write(msg, bytes);
        PCALLMSG_receive(bytes, length);
    }
};

// Picks take effect only when received: the local pick goes out, comes back through the session's
// hand-back and applies on the next step; the screen ends as the local one does.
TEST_F(PlayCallingSession, PicksApplyWhenReceived) {
    users(true, true);
    int steps = raise();
    EXPECT_EQ(steps, 1) << "in a session the panels jump";
    ASSERT_EQ(pcallscreen, 3);
    PlaybookCursor& off = pcallsides[PCALL_OFFENCE].cursor;
    // A formation pick: sent on this step, applied on the next.
    PcallSide& o = pcallsides[PCALL_OFFENCE];
    EXPECT_TRUE(o.flags & PCF_FORMPHASE);
    PcalMsg pick = {1, 1, 0, -1, -1};  // PRO / TIGHT
    deliver(pick);
    PCALL_handler(2);
    EXPECT_FALSE(o.flags & PCF_FORMPHASE);
    EXPECT_EQ(PLAYBK_cursorlevel(&off, 1), 1);
    // Two play picks for the offence in one step: only the later applies.
    deliver({1, -1, -1, 0, 1});
    deliver({1, -1, -1, 1, 1 | PCALL_FLIPBIT});
    PCALL_handler(2);
    EXPECT_EQ(pcall.chosen[PCALL_OFFENCE], 8 | PCALL_FLIPBIT) << "T1 flipped";
    EXPECT_EQ(o.status, PCSTATUS_CALLED);
    // Dropped whole: side 2, short, out of the tree.
    struct Bad {
        PcalMsg msg;
        uint32_t length;
    } bad[] = {
        {{2, -1, -1, 0, -1}, PCALMSG_SIZE},
        {{0, -1, -1, 0, -1}, PCALMSG_SIZE - 1},
        {{0, 0, 5, -1, -1}, PCALMSG_SIZE},
        {{0, 9, 0, -1, -1}, PCALMSG_SIZE},
        {{0, -1, -1, 40, -1}, PCALMSG_SIZE},
        {{0, -1, -1, -3, -1}, PCALMSG_SIZE},
    };
    for (const Bad& b : bad) {
        deliver(b.msg, b.length);
        PCALL_handler(2);
        EXPECT_NE(pcallsides[PCALL_DEFENCE].status, PCSTATUS_CALLED);
        EXPECT_TRUE(pcallsides[PCALL_DEFENCE].flags & PCF_FORMPHASE);
    }
    // The defence's own picks go out on the channel and come back through the session's hand-back:
    // the formation, then place 1.
    MsgHandler* channel = NET_findhandler(NETKEY_PLAYCALL);
    ASSERT_NE(channel, nullptr);
    auto send = [&](const PcalMsg& msg) {
        uint8_t bytes[PCALMSG_SIZE];
        PCALMSG_write(msg, bytes);
        EXPECT_EQ(channel->send(channel, bytes, PCALMSG_SIZE, 1), 0);
    };
    send({0, 0, 0, -1, -1});
    PCALL_handler(2);
    EXPECT_FALSE(pcallsides[PCALL_DEFENCE].flags & PCF_FORMPHASE);
    send({0, -1, -1, 1, -1});
    PCALL_handler(2);
    EXPECT_EQ(pcall.chosen[PCALL_DEFENCE], 1);
    int guard = 0;
    while (pcallscreen != 0 && guard++ < 20) PCALL_handler(2);
    EXPECT_EQ(pcallscreen, 0);
    EXPECT_EQ(coach.offencecall, 8 | PCALL_FLIPBIT);
    EXPECT_EQ(coach.defencecall, 1);
}

}  // namespace
