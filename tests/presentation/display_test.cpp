// The on-screen display over the builder's match image set ("holding.dat" 74, 76), the score bug's
// picture ("pix01.dat" 287) and the portraits: text routines, the overlay strings and their
// rewrites, the score bar with its companions, the counting timer, the item table, result sentences
// with their commentary and crowd calls, statistics boxes, portrait faults, and frames drawn into
// PNG files (TOLVAR_BUILD_DIR "/testoutput/display-*.png").
#include "render/image_fixture.h"

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gamestats.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/matchtypes.h"
#include "match/player.h"
#include "match/nextseries.h"
#include "match/presnap.h"
#include "match/state.h"
#include "mkdata/picturewriter.h"
#include "mkdata/screenkit.h"
#include "platform/clock.h"
#include "platform/pngwrite.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "menus/ingamemenus.h"
#include "presentation/reportboxes.h"
#include "presentation/reports.h"
#include "presentation/results.h"
#include "league/matchlink.h"
#include "presentation/statboxes.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include "framepixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drives the display routines and reads back what they hold: item numbers, own texts, pictures,
// colours and, in the last tests, pixels. The formatting tests need no set-up. The others run on
// DisplayTest, which links the archives, fills two small rosters, sets the global game state and
// swaps the result services for recorders. A test then changes some globals, calls a display
// routine and compares the item it made. The recorders write to variables shared by the tests, so
// SetUp empties them, and TearDown puts the default services back.
constexpr int32_t Y16 = 1 << 16;   // field units per sixteenth of a yard

// ---------------------------------------------------------------------------------------------
// Text routines

TEST(DisplayText, OrdinalsDownsAndNumbers) {
    char text[48];
    // The rows 11, 12, 13 and 111 end in 1, 2 or 3 and still take TH, so the last digit alone
    // can't choose the suffix: 21 gives 21ST but 111 gives 111TH.
    struct Ordinal {
        int n;
        const char* text;
    } ordinals[] = {{1, "1ST"},   {2, "2ND"},   {3, "3RD"},   {4, "4TH"},   {11, "11TH"},
                    {12, "12TH"}, {13, "13TH"}, {21, "21ST"}, {22, "22ND"}, {111, "111TH"}};
    for (const Ordinal& row : ordinals) {
        DISP_ordinal(text, row.n);
        EXPECT_STREQ(text, row.text) << row.n;
    }
    // The distance has two special values: 0 reads as INCHES and a negative one as GOAL. Down 0 is
    // the try after a touchdown and gives PAT whatever the distance, here 5.
    struct Down {
        int down, distance;
        const char* text;
    } downs[] = {{3, 7, "3RD AND 7"}, {1, 0, "1ST AND INCHES"}, {2, -1, "2ND AND GOAL"}, {0, 5, "PAT"}, {4, 12, "4TH AND 12"}};
    for (const Down& row : downs) {
        DISP_downtext(text, row.down, row.distance);
        EXPECT_STREQ(text, row.text) << row.down << " and " << row.distance;
    }
    // Values are sixteenths of a yard. From 16 up the gain is rounded to whole yards: 24 is 1.5
    // and reads 2, 200 is 12.5 and reads 13. The two directions aren't mirror images: 1 is already
    // a short gain, while 0 down to -8 is no gain, -9 to -16 a short loss, and -17 the first loss
    // with a number.
    struct Gain {
        int value;
        const char* text;
    } gains[] = {{1, "A SHORT GAIN"},      {15, "A SHORT GAIN"},    {16, "A GAIN OF 1 YARD"},
                 {24, "A GAIN OF 2 YARDS"}, {0, "NO GAIN"},         {-8, "NO GAIN"},
                 {-9, "A SHORT LOSS"},     {-16, "A SHORT LOSS"},   {-17, "A LOSS OF 1 YARD"},
                 {-40, "A LOSS OF 3 YARDS"}, {200, "A GAIN OF 13 YARDS"}};
    for (const Gain& row : gains) {
        DISP_gaintext(text, row.value);
        EXPECT_STREQ(text, row.text) << row.value;
    }
    // Halves round away from zero on both sides: 24 sixteenths are 1.5 yards and give 2, -24 gives
    // -2, while 23 falls just short of the half and gives 1. A plain shift or division would get
    // some of these rows wrong.
    struct Yards {
        int sixteenths, yards;
    } yards[] = {{7, 0}, {8, 1}, {24, 2}, {23, 1}, {-8, -1}, {-7, 0}, {-24, -2}};
    for (const Yards& row : yards) EXPECT_EQ(DISP_yards(row.sixteenths), row.yards) << row.sixteenths;
    // The value is fixed point with 16 fraction bits: 0x28000 is 163840, and divided by 65536 that
    // is 2.5. The negative case checks that sign and fraction are handled together, since rounding
    // down first would turn -1.5 into -2 and a half.
    DISP_decimal(text, 0x28000);
    EXPECT_STREQ(text, "2.5");
    DISP_decimal(text, -0x18000);
    EXPECT_STREQ(text, "-1.5");
    DISP_percent(text, 64);
    EXPECT_STREQ(text, "64%");
}

TEST(DisplayText, TemplatesFillAndWrap) {
    char lines[8][128];
    // The letter after the tilde picks the argument by place, ~A the first and ~F the sixth. The
    // sixth brings its own trailing blank, which is why the template has none between ~F and ~A;
    // an empty prefix then leaves no gap at the front.
    const char* args[6] = {"J.DOE", "12", "A GAIN OF 3 YARDS", "", "", "TOUCHDOWN! "};
    // A width of 10000 is far beyond the sentence, so the result must be a single line and the
    // filled template can be compared as it stands.
    int n = DISP_formatlines("~F~A RUNS FOR ~C.", args, 6, 10000, lines, 8);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(lines[0], "TOUCHDOWN! J.DOE RUNS FOR A GAIN OF 3 YARDS.");
    // Narrow lines break at blanks and never lose a word.
    n = DISP_formatlines("~F~A RUNS FOR ~C.", args, 6, 120, lines, 8);
    ASSERT_GT(n, 1);
    std::string joined;
    // The lines are joined again with one blank between them. The result equals the unwrapped
    // sentence only if each break used up exactly one blank and no line kept a stray one at its
    // end.
    for (int i = 0; i < n; i++) joined += std::string(i ? " " : "") + lines[i];
    EXPECT_EQ(joined, "TOUCHDOWN! J.DOE RUNS FOR A GAIN OF 3 YARDS.");
    // The picture follows the number of lines: one line borrows the two-line box, three and four
    // have their own, and seven still gets DISPPIC_BOX5 instead of running past the set.
    EXPECT_EQ(DISP_boxpicture(1), DISPPIC_BOX2);
    EXPECT_EQ(DISP_boxpicture(2), DISPPIC_BOX2);
    EXPECT_EQ(DISP_boxpicture(3), DISPPIC_BOX3);
    EXPECT_EQ(DISP_boxpicture(4), DISPPIC_BOX4);
    EXPECT_EQ(DISP_boxpicture(7), DISPPIC_BOX5);
}

// ---------------------------------------------------------------------------------------------
// The display over the builder's art

struct Call {
    int32_t type, kind;
    // Wide enough for either a number or a player's address, because the services pass both
    // through the same arguments: a run hands over its value in a and the two players in b and c.
    intptr_t a, b, c;
};
// The recording lambdas in SetUp capture nothing, so what they note has to live outside the
// fixture. The lists keep the order of the calls, and the result tests compare that order.
std::vector<Call> calls;
std::vector<int32_t> crowds;
int resultcues, resultcues16;

// Fixture with a scene, the match pictures and two teams of three. The player records belong to
// the fixture, and tests hand out pointers into them, so nothing that keeps such a pointer may
// outlive the test.
class DisplayTest : public ImageFrame {
protected:
    // Stays ARC_NONE until the open succeeds. TearDown runs even when SetUp stopped at a failed
    // assertion, and this value tells it that there is nothing to close.
    uint16_t holding = ARC_NONE;
    PlayerRec players[2][3] = {};

    // The scene finds an object's data size and its create, destroy and draw routines by type
    // number. Both kinds needed here must be entered: GObj objects and the group type, which is
    // row 3.
    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
        types.rows[3] = ObjTypeRow{4, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw};
    }
    // The order matters: the archive links are made before anything opens those names, the image
    // set is chosen before the display starts, and the teams and game state are in place before
    // the first item is built.
    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "holding.dat", "portrait.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        inittext("fonts01.dat", 180);
        for (int entry : {0, 1, 2, 3, 13}) ASSERT_GE(alloctextslot(entry), 0);
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_MATCHSET, KIT_COMMONSET);
        setteams();
        gamestate.gamephase = 1;
        gamestate.secondsleft = 600;
        gamestate.playclock = 25;
        gamestate.down = 1;
        // Field y is zero at midfield, so -20 yards is the 30-yard line. The line to gain lies ten
        // yards further on, which makes this first and ten.
        ball.spoty = -20 * YARD;
        gamestate.linetogain = -10 * YARD;
        gamestate.outcome = PlayOutcome{};
        offenceside = 0;
        PlayFlags = 0;
        framecounter = 0;
        frameticks = 2;
        EntryModeWord = 0;
        // This setting lets the down box appear. With it at 0 DISP_showplayclock makes no item,
        // and the tests that wait for a box before the snap would find none.
        usersettings[11] = 1;
        calls.clear();
        crowds.clear();
        resultcues = resultcues16 = 0;
        // The members are filled by position: player event, crowd call, then the two stadium cues.
        // A change to their order in DispResultServices has to be followed here, or a recorder
        // would answer for the wrong service.
        dispresultservices = DispResultServices{
            [](int32_t type, int32_t kind, intptr_t a, intptr_t b, intptr_t c) { calls.push_back({type, kind, a, b, c}); },
            [](int32_t n) { crowds.push_back(n); return 0; }, [] { resultcues++; }, [] { resultcues16++; }};
        DISP_clearresult();
        // Comes last because it builds items from what was set above. It also makes the hidden
        // name tag, which occupies one entry of the item table before a test adds its own.
        DISP_init(scene);
    }
    // Undoes SetUp from the top down: the display first, then the objects left in the scene, then
    // the pictures and the archive they came from. The base class goes last because the scene is
    // still used here.
    void TearDown() override {
        DISP_free();
        // The recorders would otherwise stay installed and go on collecting calls from tests that
        // know nothing of them.
        DISP_defaultresultservices();
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        // The team records are global. Clearing them keeps these names, scores and statistics out
        // of the next test.
        for (int side = 0; side < 2; side++) *TEAM_data(side) = TeamRecord{};
        EntryModeWord = 0;
        ImageFrame::TearDown();
    }

    // Two teams of three players each; the player record of side s, place p.
    void setteams() {
        const char* names[2][3] = {{"A.RUNNER", "B.PASSER", "C.CATCHER"}, {"D.TACKLER", "E.SAFETY", "F.CORNER"}};
        const char* abbreviations[2] = {"HOM", "VIS"};
        for (int side = 0; side < 2; side++) {
            TeamRecord& team = *TEAM_data(side);
            team = TeamRecord{};
            // The ids 3 and 7 are what the colour checks rely on: TEAM_colour(3) is side 0 and
            // TEAM_colour(7) side 1.
            team.header.teamid = uint8_t(side ? 7 : 3);
            // Four bytes are the three letters and their terminator.
            std::memcpy(team.header.shortname, abbreviations[side], 4);
            for (int slot = 0; slot < ROSTER_SLOTS; slot++) team.players[slot].jersey = JERSEY_EMPTY;
            for (int place = 0; place < 3; place++) {
                PlayerEntry& entry = team.players[place];
                std::snprintf(entry.name, sizeof entry.name, "%s", names[side][place]);
                // Numbers are 10 to 12 for side 0 and 20 to 22 for side 1, so an expected text
                // shows at once whose it is: side 1, place 1 wears 10 + 10 + 1 = 21.
                entry.jersey = uint8_t(10 + side * 10 + place);
                // Place 1 gets position code 0, shown as QB on the name tag, and place 2 gets code
                // 3, shown as WR. Tests depend on this: the receiving comparison is asked for
                // through a player with code 3.
                entry.position = uint8_t(place == 0 ? 1 : place == 1 ? 0 : 3);
                // Portrait ids run from 100 to 105 without a repeat. Side 1, place 2 has 100 + 3 +
                // 2 = 105, the id that the portrait tests load.
                PLAYER_setportrait(entry, uint16_t(100 + side * 3 + place));
                // Field place and roster row are the same number here, so one index serves for the
                // player record, the roster entry and the statistics row.
                team.onfield[place] = int16_t(place);
                players[side][place].side = uint8_t(side);
                players[side][place].slot = uint8_t(place);
                players[side][place].ratings.position = entry.position;
            }
        }
    }
    PlayerRec* p(int side, int place) { return &players[side][place]; }

    // The own texts of an item joined by "|".
    static std::string texts(int16_t item) {
        // Text numbers start at 1 and the first null ends the walk. Empty texts keep their place:
        // "|TWO MINUTE WARNING| " stands for three texts, an empty one, the warning and a single
        // blank.
        std::string out;
        for (uint32_t n = 1; const char* text = DISP_text(item, n); n++) out += std::string(n > 1 ? "|" : "") + text;
        return out;
    }
    static std::string result() { return DISP_resulttext(); }
    // The colour a recoloured child carries (0xRRGGBB), 0 when the child keeps the picture's.
    static uint32_t childcolour(int16_t item, uint32_t id) {
        // A missing item object, a missing child and a child without its own draw list all give 0.
        // The result tests use that to check that a result without a team leaves the box in the
        // picture's own colour.
        GObj* root = GOBJ_data(DISP_textobject(item));
        GObjItem* child = root ? GOBJ_findchild(&root->item, id) : nullptr;
        if (!child || !GOBJ_hasowndrawlist(child)) return 0;
        const uint8_t* colour = child->list + 5;   // header, the box command byte, then red, green, blue
        return uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | colour[2];
    }
    static void savepng(const std::vector<uint16_t>& frame, const std::string& name) { FRAME_save(frame, "testoutput", name); }
    // Counts the pixels that aren't black; the right and bottom limits are left out. The area 8, 8
    // to 308, 62 is 300 by 54, so at most 16200 can be counted.
    static int ink(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(frame, x, y) != 0;
        return n;
    }
};

TEST_F(DisplayTest, OverlayRewritesOnlyChangedFields) {
    DISP_refreshoverlay();
    EXPECT_EQ(DISP_overlayrewrites(), 8) << "the first refresh after the reset writes every field";
    DISP_refreshoverlay();
    EXPECT_EQ(DISP_overlayrewrites(), 0);
    // The clock alone changes, from 600 to 45 seconds, so one rewrite is right and field 3 is the
    // one to read.
    gamestate.secondsleft = 45;
    DISP_refreshoverlay();
    EXPECT_EQ(DISP_overlayrewrites(), 1);
    EXPECT_STREQ(DISP_overlaytext(3), "0:45");
    struct Row {
        const char* name;
        int16_t down, seconds, playclock;
        // Both are field positions. In the last row they lie at -5 and 4 sixteenths, 9 sixteenths
        // apart, which rounds to a distance of 1; the ball is 5 sixteenths from midfield and its
        // spot rounds to 50.
        int32_t spot, line;
        int16_t score0, score1, phase;
        // In order: both scores, period, clock, play clock, down, distance and spot. The spot is
        // 50 yards less the distance from midfield, so 45 gives 5. A line to gain at 50 yards
        // reads GL and period 5 reads OT. Down -1 blanks play clock, down and distance, while down
        // 0 keeps the play clock.
        const char* fields[8];
    } rows[] = {
        {"first and ten", 1, 605, 25, -20 * YARD, -10 * YARD, 7, 3, 2, {"7", "3", "2", "10:05", ":25", "1", "10", "30"}},
        {"goal to go", 3, 59, 9, 45 * YARD, 50 * YARD, 0, 14, 5, {"0", "14", "OT", "0:59", ":09", "3", "GL", "5"}},
        {"kickoff", -1, 900, 25, -30 * YARD, -20 * YARD, 0, 0, 3, {"0", "0", "3", "15:00", "-", "-", "-", "20"}},
        {"a try", 0, 0, 25, 48 * YARD, 50 * YARD, 6, 0, 4, {"6", "0", "4", "0:00", ":25", "-", "-", "2"}},
        {"short of a yard", 2, 120, 20, -5 * Y16, 4 * Y16, 0, 0, 1, {"0", "0", "1", "2:00", ":20", "2", "1", "50"}},
    };
    for (const Row& row : rows) {
        gamestate.down = row.down;
        gamestate.secondsleft = row.seconds;
        gamestate.playclock = row.playclock;
        ball.spoty = row.spot;
        gamestate.linetogain = row.line;
        TEAM_data(0)->score = row.score0;
        TEAM_data(1)->score = row.score1;
        gamestate.gamephase = row.phase;
        DISP_refreshoverlay();
        for (int f = 0; f < 8; f++) EXPECT_STREQ(DISP_overlaytext(f), row.fields[f]) << row.name << " field " << f;
    }
    // The last row is still in force and was written by the refresh before, so nothing may be
    // rewritten.
    DISP_refreshoverlay();
    EXPECT_EQ(DISP_overlayrewrites(), 0);
    DISP_reset(0);
    DISP_refreshoverlay();
    EXPECT_EQ(DISP_overlayrewrites(), 8) << "a reset forces every field";
}

TEST_F(DisplayTest, ScoreBarCompanionSwapAndFlag) {
    struct Row {
        int16_t phase, seconds;
        // The two-minute picture is due in periods 2 and 4 with 120 seconds or less to go. The
        // rows at 121 seconds in period 2 and at 60 seconds in period 3 sit just outside these two
        // conditions.
        uint16_t companion;
        bool staysafterhide;
    } rows[] = {{2, 120, DISPPIC_COMPANION2MIN, true}, {4, 30, DISPPIC_COMPANION2MIN, true},
                {2, 121, DISPPIC_COMPANION, false}, {3, 60, DISPPIC_COMPANION, false}, {1, 600, DISPPIC_COMPANION, false}};
    for (const Row& row : rows) {
        gamestate.gamephase = row.phase;
        gamestate.secondsleft = row.seconds;
        // The swap is timed from the moment the bar is shown, so the counter is set first. With a
        // start at 1000, 1170 is exactly 170 ticks later and still too early; 1171 is the first
        // count at which the companion appears.
        framecounter = 1000;
        DISP_clearscorebar();
        DISP_showscorebar();
        ASSERT_TRUE(DISP_hasscorebar());
        int16_t bar = DISP_scorebaritem(), companion = DISP_companionitem();
        EXPECT_EQ(DISP_slot(companion)->picture, row.companion) << row.phase << " " << row.seconds;
        EXPECT_TRUE(DISP_textobject(bar)->flags & OBJF_ACTIVE);
        EXPECT_FALSE(DISP_textobject(companion)->flags & OBJF_ACTIVE);
        // Shown again while up: nothing new.
        DISP_showscorebar();
        EXPECT_EQ(DISP_scorebaritem(), bar);
        framecounter = 1170;
        DISP_update();
        EXPECT_TRUE(DISP_textobject(bar)->flags & OBJF_ACTIVE) << "170 ticks: not yet";
        framecounter = 1171;
        DISP_update();
        EXPECT_FALSE(DISP_textobject(bar)->flags & OBJF_ACTIVE) << "after 170 ticks the companion takes over";
        EXPECT_TRUE(DISP_textobject(companion)->flags & OBJF_ACTIVE);
        DISP_hidescorebar();
        EXPECT_FALSE(DISP_hasscorebar());
        EXPECT_EQ(DISP_companionitem() != -1, row.staysafterhide) << row.phase << " " << row.seconds;
    }
    // The flag bar hides both bars, and the swap waits while it is up.
    gamestate.gamephase = 1;
    DISP_clearscorebar();
    DISP_showscorebar();
    DISP_showflag();
    EXPECT_FALSE(DISP_textobject(DISP_scorebaritem())->flags & OBJF_ACTIVE);
    EXPECT_FALSE(DISP_textobject(DISP_companionitem())->flags & OBJF_ACTIVE);
    EXPECT_TRUE(DISP_textobject(DISP_flagbaritem())->flags & OBJF_ACTIVE);
    DISP_swapscorebar();
    EXPECT_FALSE(DISP_textobject(DISP_companionitem())->flags & OBJF_ACTIVE);
    // The skip flag swallows one call only.
    DISP_clearscorebar();
    DISP_skipnextscorebar();
    DISP_showscorebar();
    EXPECT_FALSE(DISP_hasscorebar());
    DISP_showscorebar();
    EXPECT_TRUE(DISP_hasscorebar());
    // The first 1ST is the period and the second the down. Ten yards to go come from the spot and
    // the line to gain that SetUp left in place.
    EXPECT_EQ(texts(DISP_scorebaritem()), "1ST|1ST AND 10|FLAG");
}

TEST_F(DisplayTest, CountingTimerAndDownBox) {
    DISP_showtimer();
    EXPECT_EQ(texts(DISP_timeritem()), "0.");
    // Five ticks make a tenth. Four leave the text at "0.", the fifth brings 0.1, and 45 more make
    // 50 ticks, or 1.0. Ticks left over must therefore be carried from one call to the next.
    DISP_timerstep(4);
    EXPECT_EQ(texts(DISP_timeritem()), "0.");
    DISP_timerstep(1);
    EXPECT_EQ(texts(DISP_timeritem()), "0.1");
    DISP_timerstep(45);
    EXPECT_EQ(texts(DISP_timeritem()), "1.0");
    DISP_stoptimer();
    EXPECT_EQ(DISP_timerstate(), 2);
    // The box lingers after the stop so that the time can be read: 59 ticks leave it up and the
    // 60th removes it and sets the state back to 0.
    DISP_timerstep(59);
    EXPECT_NE(DISP_timeritem(), -1);
    DISP_timerstep(1);
    EXPECT_EQ(DISP_timeritem(), -1) << "gone 60 ticks after the stop";
    EXPECT_EQ(DISP_timerstate(), 0);
    ASSERT_EQ(calls.size(), 0u) << "the game event of a long hang goes to the commentary, not a player event";

    // The box needs the option, a down that isn't a kickoff, and an entry mode that allows it:
    // mode 4 hides it, mode 2 doesn't. The last row has to be one that shows, because its PAT box
    // is read after the loop.
    struct Row {
        const char* name;
        uint8_t option;
        int16_t down;
        uint16_t entry;
        bool shown;
    } rows[] = {{"option on", 1, 2, 0, true}, {"option off", 0, 2, 0, false}, {"kickoff", 1, -1, 0, false},
                {"demo game", 1, 2, 4, false}, {"a try", 1, 0, 2, true}};
    for (const Row& row : rows) {
        // Takes down the box of the row before, which would otherwise pass for one made by this
        // row.
        DISP_clearbanner();
        usersettings[11] = row.option;
        gamestate.down = row.down;
        EntryModeWord = row.entry;
        DISP_showplayclock();
        EXPECT_EQ(DISP_presnapitem() != -1, row.shown) << row.name;
    }
    EXPECT_EQ(texts(DISP_presnapitem()), "PAT");
}

TEST_F(DisplayTest, ItemTableRefusesATenthItem) {
    // The name tag holds one entry; eight more fill the table.
    std::vector<int16_t> made;
    for (int i = 0; i < 8; i++) made.push_back(DISP_printat(DISPPIC_CENTRE, nullptr, 0, 2));
    for (int16_t n : made) EXPECT_GE(n, 0);
    EXPECT_EQ(DISP_printat(DISPPIC_CENTRE, nullptr, 0, 2), -1);
    EXPECT_EQ(TEST_countmessages("DISP_makeitem - NO FREE ITEM\n"), 1u);
    DISP_showcentremsg(9);
    EXPECT_EQ(DISP_centreitem(), -1) << "no entry, no centre message";
    // Frees a single entry in a full table, so the centre message can get no other number than
    // made[3].
    DISP_removetext(made[3]);
    DISP_showcentremsg(9);
    EXPECT_EQ(DISP_centreitem(), made[3]);
    EXPECT_EQ(texts(DISP_centreitem()), "|TWO MINUTE WARNING| ");
    DISP_removetext(made[4]);
    DISP_removetext(made[5]);
    DISP_showcentremsg(4);
    EXPECT_EQ(DISP_slot(DISP_centreitem())->picture, DISPPIC_HALFTIME);
    EXPECT_EQ(texts(DISP_centreitem()), "HOM|VIS|HALFTIME");
    // The colours are set child by child: 103 wears the colour of side 1, whose team id is 7, and
    // 106 that of side 0, whose id is 3.
    EXPECT_EQ(childcolour(DISP_centreitem(), 103), TEAM_colour(7));
    EXPECT_EQ(childcolour(DISP_centreitem(), 106), TEAM_colour(3));
}

// The measurement's centre message through the dead-ball flow: the wait for the measurement holds
// the display a step at a time, and the message stays until the measurement is over.
TEST_F(DisplayTest, MeasuringStaysUpWhileTheChainsAreOut) {
    DISP_resetqueue();
    // The queued event is the one that waits for the game. While it holds the queue, the flow has
    // to come back to it on later steps without taking the centre message down.
    DISP_queueevent(DispEvent{DISP_evwaitgame, {0, 0, 0}, 0});
    DISP_showcentremsg(10);
    gamestate.measurementpending = 1;
    pcallscreen = 0;
    frameticks = 2;
    for (int step = 0; step < 120; step++) {
        // Set again before each call, so that the 120 steps start from the same timer value
        // whatever the flow did with it.
        deadballtimer = 1;
        AI_deadballflow();
        ASSERT_NE(DISP_centreitem(), -1) << "step " << step;
    }
    EXPECT_EQ(texts(DISP_centreitem()), "|MEASURING...| ");
    gamestate.measurementpending = 0;
    // With the measurement over, the flow may need a few steps to work off the wait and clear the
    // message. The limit of four keeps a message that stays up from looping for ever; the check
    // after the loop reports it.
    for (int step = 0; step < 4 && DISP_centreitem() != -1; step++) {
        deadballtimer = 1;
        AI_deadballflow();
    }
    EXPECT_EQ(DISP_centreitem(), -1);
    // Timer and queue are global, and a wait left behind would hold up the next test that runs the
    // flow.
    deadballtimer = 0;
    DISP_resetqueue();
}

TEST_F(DisplayTest, ResultSentencesBoxesAndCalls) {
    // The services receive players as plain integers, so the addresses are converted the same way
    // for the comparison after the table.
    const intptr_t runner = reinterpret_cast<intptr_t>(p(0, 0)), passer = reinterpret_cast<intptr_t>(p(0, 1)),
                   catcher = reinterpret_cast<intptr_t>(p(0, 2)), tackler = reinterpret_cast<intptr_t>(p(1, 0));
    struct Row {
        // The unit of the value depends on the kind. Runs, passes and sacks give sixteenths of a
        // yard, so 192 is 12 yards. Field goals and punts give whole yards, so 42 is 42 yards.
        // Kinds 11, 12 and 19 name no player, and their value is the side whose colour the box
        // wears.
        int32_t kind, value;
        PlayerRec* player;
        PlayerRec* player2;
        // A second offer adds the return: 96 sixteenths are 6 yards and 400 are 25. For a punt
        // 0x7FFF means that there was no return, and the sentence then says DOWNED, or FAIR CATCH
        // when the play flag is set.
        int32_t returnvalue;    // offered again as the same kind's second offer; -1 none
        uint32_t flags;
        const char* sentence;
        // The colour goes to the side the result belongs to: the tackler's for a sack, the
        // returner's for a kickoff brought back, and the recovering side's for a fumble, or the
        // fumbler's when the ball went out of bounds.
        int team;               // -1 none
        std::vector<int32_t> events;   // player event kinds
        std::vector<int32_t> crowd;
    } rows[] = {
        {1, 200, p(0, 0), p(1, 0), -1, 0, "A.RUNNER RUNS FOR A GAIN OF 13 YARDS.", 0, {1}, {}},
        {1, -20, p(0, 0), p(1, 0), -1, 0, "A.RUNNER IS STOPPED BY D.TACKLER FOR A LOSS OF 1 YARD.", 0, {1, 33}, {}},
        {1, 20, p(0, 0), nullptr, -1, 0, "A.RUNNER RUNS FOR A GAIN OF 1 YARD.", 0, {1, 28}, {}},
        {1, 160, p(0, 1), nullptr, -1, 0, "B.PASSER RUNS FOR A GAIN OF 10 YARDS.", 0, {1, 29, 29}, {}},
        {2, 192, p(0, 1), p(0, 2), -1, 0, "B.PASSER PASSES TO C.CATCHER FOR A GAIN OF 12 YARDS.", 0, {2}, {1}},
        {3, -64, p(1, 0), p(0, 1), -1, 0, "B.PASSER IS SACKED BY D.TACKLER FOR A LOSS OF 4 YARDS.", 1, {6}, {}},
        {4, 0, p(1, 1), nullptr, -1, 0, "INTERCEPTION BY E.SAFETY.", 1, {}, {}},
        {5, 0, nullptr, nullptr, -1, 0, "THE EXTRA POINT IS GOOD!", -1, {5}, {}},
        {6, 0, nullptr, nullptr, -1, 0, "THE EXTRA POINT IS NO GOOD!", -1, {5}, {}},
        {7, 42, p(0, 1), nullptr, -1, 0, "A FIELD GOAL ATTEMPT OF 42 YARDS BY B.PASSER IS GOOD!", 0, {10}, {}},
        {8, 51, p(0, 1), nullptr, -1, 0, "A FIELD GOAL ATTEMPT OF 51 YARDS BY B.PASSER IS NO GOOD!", 0, {10}, {}},
        {9, 0, p(0, 1), p(0, 2), -1, 0, "PASS BY B.PASSER INTENDED FOR C.CATCHER IS INCOMPLETE.", 0, {3}, {}},
        {9, 0, p(0, 1), nullptr, -1, 0, "INCOMPLETE PASS BY B.PASSER.", 0, {3}, {}},
        {10, 0, p(1, 2), p(0, 2), -1, 0, "PASS INCOMPLETE! PLAY BROKEN UP BY F.CORNER.", 1, {8}, {}},
        {11, 1, nullptr, nullptr, -1, 0, "THE TWO POINT CONVERSION IS GOOD!", 1, {4}, {}},
        {12, 0, nullptr, nullptr, -1, 0, "THE TWO POINT CONVERSION IS NO GOOD!", 0, {4}, {}},
        {13, 44, p(0, 1), nullptr, -1, 0, "A PUNT OF 44 YARDS BY B.PASSER. OUT OF BOUNDS.", 0, {}, {}},
        {13, 44, p(0, 1), p(1, 1), 0x7FFF, 0, "A PUNT OF 44 YARDS BY B.PASSER. DOWNED.", 0, {}, {}},
        {13, 44, p(0, 1), p(1, 1), 0x7FFF, PLAYFLAG_FAIRCATCH, "A PUNT OF 44 YARDS BY B.PASSER. FAIR CATCH.", 0, {12}, {}},
        {13, 44, p(0, 1), p(1, 1), 96, 0, "A PUNT OF 44 YARDS BY B.PASSER, RETURNED BY E.SAFETY FOR A GAIN OF 6 YARDS.", 0, {38}, {}},
        {14, 60, p(0, 1), p(1, 1), 400, 0, "KICKOFF RETURNED BY E.SAFETY FOR A GAIN OF 25 YARDS.", 1, {37}, {}},
        {14, 60, p(0, 1), nullptr, -1, 0, "KICKOFF BY B.PASSER. OUT OF BOUNDS.", 0, {}, {}},
        {15, 0, nullptr, nullptr, -1, 0, "THE PENALTY WAS ACCEPTED NULLIFYING THE RESULT OF THE PLAY.", -1, {}, {}},
        {17, 0, p(0, 0), nullptr, -1, 0, "A.RUNNER DOWNS THE BALL.", 0, {}, {}},
        {18, 0, p(0, 0), p(1, 2), -1, 0, "FUMBLE BY A.RUNNER RECOVERED BY F.CORNER.", 1, {11}, {}},
        {18, 0, p(0, 0), nullptr, -1, 0, "FUMBLE BY A.RUNNER. OUT OF BOUNDS.", 0, {11}, {}},
        {19, 1, nullptr, nullptr, -1, 0, "THE EXTRA POINT IS BLOCKED!", 1, {9}, {}},
        {20, 0, p(1, 1), nullptr, -1, 0, "ONSIDE KICK RECOVERED BY E.SAFETY.", 1, {}, {}},
        {21, 0, p(0, 2), nullptr, -1, 0, "FREE KICK RECOVERED BY C.CATCHER.", 0, {}, {}},
        {22, 0, p(1, 1), nullptr, -1, 0, "PUNT BLOCKED! RECOVERED BY E.SAFETY.", 1, {}, {5}},
        {22, 0, nullptr, nullptr, -1, 0, "PUNT BLOCKED!", -1, {}, {5}},
        {23, 0, nullptr, nullptr, -1, 0, "FIELD GOAL BLOCKED!", -1, {}, {}},
    };
    for (const Row& row : rows) {
        calls.clear();
        crowds.clear();
        PlayFlags = row.flags;
        // Kind 0 empties the pending result first. Without it the row could be taken as a second
        // offer to the result before it.
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(row.kind, row.value, row.player, row.player2);
        if (row.returnvalue >= 0) DISP_setresultmsg(row.kind, row.returnvalue, nullptr, row.player2);
        int16_t item = DISP_showresult();
        ASSERT_NE(item, -1) << row.sentence;
        EXPECT_EQ(result(), row.sentence);
        EXPECT_EQ(DISP_resultmsg()->kind, 0) << "the pending result is cleared";
        EXPECT_EQ(DISP_getmsgactive(), 1);
        EXPECT_EQ(DISP_msgboxitem(), item);
        // Counts the wrapped lines by asking for text 1, 2 and so on until none comes back. The
        // box picture must be the one for that number, which ties the wrapping to the choice of
        // picture.
        int lines = 0;
        while (DISP_text(item, uint32_t(lines + 1))) lines++;
        EXPECT_EQ(DISP_slot(item)->picture, DISP_boxpicture(lines)) << row.sentence;
        uint32_t colour = childcolour(item, 102);
        // Child 102 is the coloured part of the box. A row without a team expects 0, which is what
        // childcolour gives for a child that was not recoloured.
        EXPECT_EQ(colour, row.team < 0 ? 0u : TEAM_colour(TEAM_data(row.team)->header.teamid)) << row.sentence;
        std::vector<int32_t> kinds;
        for (const Call& call : calls) {
            EXPECT_EQ(call.type, 2);
            kinds.push_back(call.kind);
        }
        EXPECT_EQ(kinds, row.events) << row.sentence;
        EXPECT_EQ(crowds, row.crowd) << row.sentence;
        DISP_clearmsgbox();
        EXPECT_EQ(DISP_msgboxitem(), -1);
        EXPECT_EQ(DISP_getmsgactive(), 0);
    }
    // The arguments of the calls that name players.
    calls.clear();
    DISP_setresultmsg(1, -20, p(0, 0), p(1, 0));
    DISP_showresult();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, -20);
    EXPECT_EQ(calls[0].b, runner);
    EXPECT_EQ(calls[0].c, tackler);
    calls.clear();
    DISP_setresultmsg(2, 32, p(0, 1), p(0, 2));
    DISP_showresult();
    EXPECT_EQ(calls[0].b, passer);
    EXPECT_EQ(calls[0].c, catcher);
    EXPECT_EQ(resultcues16, 2) << "long completions by side 0 play the stadium cue";
    DISP_setresultmsg(23, 0, nullptr, nullptr);
    DISP_showresult();
    // The cue counters aren't cleared between the rows, so the blocked field goal of the table and
    // this one make two.
    EXPECT_EQ(resultcues, 2) << "every blocked field goal plays it";
}

// Every item put up or taken down is a trace line: banners with their texts, the message box as
// "msgbox"; a reset takes down what was up, one line each, and a removal of nothing writes none.
TEST_F(DisplayTest, TheTraceShowsAndHidesBannersAndTheMessageBox) {
    // The process id keeps test processes that run side by side from writing to the same trace.
    const std::string path = testing::TempDir() + "display_" + std::to_string(getpid()) + ".trace";
    ASSERT_TRUE(TRACE_open(path.c_str()));
    DISP_showcentremsg(0);
    const int16_t centre = DISP_centreitem();
    DISP_setbigmsg("TOUCHDOWN! ");
    DISP_setresultmsg(1, 80, p(0, 0), nullptr);
    const int16_t box = DISP_showresult();   // takes the centre message down first
    ASSERT_NE(box, -1);
    // Texts and picture are read while the box is up, because its entry is given back as soon as
    // it is cleared.
    const std::string boxtexts = texts(box);
    const int boxpicture = DISP_slot(box)->picture;
    DISP_clearmsgbox();
    // The second call finds no box. The expected list holds a single hide for it, so a line
    // written for nothing would show up as an extra entry.
    DISP_clearmsgbox();
    DISP_showcentremsg(9);
    const int16_t warning = DISP_centreitem();
    DISP_reset(0);
    TRACE_close();
    std::vector<std::string> got;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Drops the first two fields of the line, up to and including the second blank, and keeps
        // the part from the item's kind on. That leaves text that is the same from run to run.
        size_t at = line.find(' ', line.find(' ') + 1);
        got.push_back(line.substr(at + 1));
    }
    std::remove(path.c_str());
    auto item = [](const char* kind, const char* verb, int n, int picture, const std::string& shown) {
        return std::string(kind) + " " + verb + " item=" + std::to_string(n) + " picture=" + std::to_string(picture) +
               (shown.empty() ? "" : " \"" + shown + "\"");
    };
    // The name tag the set-up made stays up until the reset, which makes a new (hidden) one.
    const int16_t tag = DISP_nametagitem();
    // The first show of the name tag is missing because the trace was opened after SetUp. The
    // reset hides the tag, then the warning, and ends by showing the new tag, whose three empty
    // texts read "||".
    const std::vector<std::string> want = {
        item("banner", "show", centre, DISPPIC_CENTRE, "|INTERCEPTION| "),
        item("banner", "hide", centre, DISPPIC_CENTRE, ""),
        item("msgbox", "show", box, boxpicture, boxtexts),
        item("msgbox", "hide", box, boxpicture, ""),
        item("banner", "show", warning, DISPPIC_CENTRE, "|TWO MINUTE WARNING| "),
        item("banner", "hide", tag, DISPPIC_NAMETAG, ""),
        item("banner", "hide", warning, DISPPIC_CENTRE, ""),
        item("banner", "show", tag, DISPPIC_NAMETAG, "||"),
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(boxtexts, "TOUCHDOWN!|A.RUNNER RUNS FOR|A GAIN OF 5 YARDS.");
}

TEST_F(DisplayTest, PrefixesAndResultsThatShowNothing) {
    DISP_setbigmsg("TOUCHDOWN! ");
    DISP_setresultmsg(1, 80, p(0, 0), nullptr);
    DISP_showresult();
    EXPECT_EQ(result(), "TOUCHDOWN! A.RUNNER RUNS FOR A GAIN OF 5 YARDS.");
    DISP_clearmsgbox();
    // A penalty over the touchdown clears the prefix.
    DISP_setbigmsg("TOUCHDOWN! ");
    DISP_setresultmsg(1, 80, p(0, 0), nullptr);
    // The penalty replaces the pending run before it is shown. That run therefore never reaches
    // the commentary, which is why a single call is counted further down.
    DISP_setresultmsg(15, 0, nullptr, nullptr);
    DISP_showresult();
    EXPECT_EQ(result(), "THE PENALTY WAS ACCEPTED NULLIFYING THE RESULT OF THE PLAY.");
    DISP_clearmsgbox();
    // Practice and the play editor show no prefix.
    EntryModeWord = 13;
    DISP_setbigmsg("FIRST DOWN! ");
    DISP_setresultmsg(17, 0, p(0, 0), nullptr);
    DISP_showresult();
    EXPECT_EQ(result(), "A.RUNNER DOWNS THE BALL.");
    DISP_clearmsgbox();
    EntryModeWord = 0;
    // The numbers stand for a kind without a sentence as well as kinds above and below the known
    // range. They must still clear the pending result, or it would come up again at the next
    // request.
    for (int32_t kind : {16, 24, 99, -3}) {
        DISP_setresultmsg(kind, 10, p(0, 0), nullptr);
        EXPECT_EQ(DISP_showresult(), -1) << kind;
        EXPECT_EQ(DISP_resultmsg()->kind, 0) << kind;
        EXPECT_EQ(DISP_msgboxitem(), -1) << kind;
    }
    EXPECT_TRUE(calls.size() == 1 && calls[0].kind == 1) << "only the first run spoke";
    // The pass portrait alternates between the passer and the receiver.
    PLAYER_setportrait(TEAM_data(0)->players[1], 101);
    PLAYER_setportrait(TEAM_data(0)->players[2], 102);
    // The portrait appears only if the loaded one belongs to the player whose turn it is. The
    // first pass loads 101 for the passer and the second 102 for the receiver, so both boxes have
    // an image just when the turn changes between them.
    for (int i = 0; i < 2; i++) {
        DISP_loadportrait(i == 0 ? 101 : 102);
        DISP_pollportrait();
        DISP_setresultmsg(2, 40, p(0, 1), p(0, 2));
        DISP_showresult();
        EXPECT_NE(DISP_gettextstyle()->images[DISPPLACE_PORTRAIT - DISPPLACE_FIRST], nullptr) << "pass " << i;
        DISP_clearmsgbox();
    }
}

// A result whose sentence needs a name it lacks (no player, or a player with no roster entry) takes
// the sentence without that name where there is one, and otherwise shows no box rather than a gap.
TEST_F(DisplayTest, ResultsNeverShowAGapForAName) {
    PlayerRec benched = *p(1, 0);
    benched.slot = 11;   // off the field: no roster entry to name him
    // The rows leave out one name at a time. A kickoff return needs the returner but not the
    // kicker, a loss without a nameable tackler falls back to the plain run, and a broken-up pass
    // without its defender becomes an incomplete pass of the passer. A blocked field goal names
    // nobody, so a player without a roster entry does no harm.
    struct Row {
        int32_t kind, value;
        PlayerRec* player;
        PlayerRec* player2;
        int32_t returnvalue;   // offered again as the same kind's second offer; -1 none
        const char* sentence;  // nullptr: no box
    } rows[] = {
        {14, 60, p(0, 1), nullptr, 400, nullptr},
        {14, 60, nullptr, p(1, 1), 400, "KICKOFF RETURNED BY E.SAFETY FOR A GAIN OF 25 YARDS."},
        {14, 60, nullptr, nullptr, -1, nullptr},
        {13, 44, p(0, 1), &benched, 96, nullptr},
        {1, -20, p(0, 0), &benched, -1, "A.RUNNER RUNS FOR A LOSS OF 1 YARD."},
        {1, 20, nullptr, p(1, 0), -1, nullptr},
        {2, 192, p(0, 1), nullptr, -1, nullptr},
        {3, -64, p(1, 0), nullptr, -1, nullptr},
        {4, 0, nullptr, nullptr, -1, nullptr},
        {7, 42, nullptr, nullptr, -1, nullptr},
        {9, 0, p(0, 1), &benched, -1, "INCOMPLETE PASS BY B.PASSER."},
        {10, 0, nullptr, p(0, 1), -1, "INCOMPLETE PASS BY B.PASSER."},
        {10, 0, nullptr, nullptr, -1, nullptr},
        {18, 0, p(0, 0), &benched, -1, nullptr},
        {20, 0, nullptr, nullptr, -1, nullptr},
        {23, 0, &benched, nullptr, -1, "FIELD GOAL BLOCKED!"},
    };
    // Earlier refusals would spoil the count, as the totals at the end must match the rows of this
    // table exactly.
    TEST_clearmessages();
    // The message carries the kind, so refusals are counted per kind. Kind 14 is refused twice,
    // once for a missing returner and once with no names at all, and its message must appear
    // exactly twice.
    std::map<int32_t, size_t> refused;   // by kind
    for (const Row& row : rows) {
        std::string what = std::to_string(row.kind) + " " + (row.sentence ? row.sentence : "(none)");
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(row.kind, row.value, row.player, row.player2);
        if (row.returnvalue >= 0) DISP_setresultmsg(row.kind, row.returnvalue, nullptr, row.player2);
        int16_t item = DISP_showresult();
        EXPECT_EQ(DISP_resultmsg()->kind, 0) << what;
        if (!row.sentence) {
            refused[row.kind]++;
            EXPECT_EQ(item, -1) << what;
            EXPECT_EQ(DISP_msgboxitem(), -1) << what;
            EXPECT_EQ(result(), "") << what;
            continue;
        }
        ASSERT_NE(item, -1) << what;
        EXPECT_EQ(result(), row.sentence);
        DISP_clearmsgbox();
    }
    for (const auto& [kind, count] : refused)
        EXPECT_EQ(TEST_countmessages("DISP_showresult - NO NAME FOR RESULT " + std::to_string(kind) + "\n"), count)
            << kind;
}

// The portrait shows once its own load has landed, whatever else the file worker still reads: a
// playbook load in flight held it back for as many frames as the worker took.
TEST_F(DisplayTest, APortraitDoesNotWaitForOtherLoads) {
    // The load hook captures nothing and is called from the file worker, so what it reads must be
    // static, and atomic because the test changes it from its own thread.
    static std::atomic<bool> release{false};
    static std::atomic<uint16_t> heldarchive{ARC_NONE};
    release = false;
    heldarchive = holding;
    // Holds back loads from the holding archive and lets others through. The portrait comes from a
    // different archive and can finish while the second load is stuck.
    ARC_setloadhook([](uint16_t archive, uint32_t) {
        while (archive == heldarchive.load() && !release.load())
            PLAT_realsleep(1);
    });
    // Looks for an entry that has data and isn't in memory yet. An empty or loaded one would need
    // no read, and nothing would be held in flight.
    uint32_t other = 0;
    while (other < ARC_entrycount(holding) &&
           (ARC_entrysize(holding, other) == 0 || (ARC_entryflags(holding, other) & ARCF_LOADED)))
        other++;
    ASSERT_LT(other, ARC_entrycount(holding));
    DISP_loadportrait(105);
    ASSERT_NE(ARC_getentryasync(holding, other), nullptr);
    // Waits until no more than one load is outstanding. The held one can't finish, so a return of
    // 1 means that the portrait's own read is done.
    EXPECT_EQ(ARC_waitidle(1), 1u) << "the other load is held in flight";
    EXPECT_EQ(DISP_pollportrait(), 0);
    EXPECT_EQ(DISP_portraitid(), 105);
    // The hook must be let go before the wait for an idle worker, which could not end while the
    // load is held. It is taken out after that, when no load is still inside it.
    release = true;
    ARC_waitidle(0);
    ARC_setloadhook(nullptr);
    ARC_releaseentry(holding, other);
}

TEST_F(DisplayTest, PortraitsLoadWithinTheBuffer) {
    DISP_loadportrait(105);
    EXPECT_EQ(DISP_portraitid(), -1) << "loading";
    EXPECT_EQ(DISP_state() & 2, 2);
    DISP_pollportrait();
    EXPECT_EQ(DISP_portraitid(), 105);
    ObjRecord* portrait = DISP_portraitobject();
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(imagedata(portrait)->width, 96);
    EXPECT_EQ(imagedata(portrait)->height, 128);
    // A player gets the object only while the loaded id is his own. Side 1, place 1 has portrait
    // 104, so the next check finds none for him.
    EXPECT_EQ(DISP_playerportrait(p(1, 2)), portrait) << "side 1, place 2 has portrait 105";
    EXPECT_EQ(DISP_playerportrait(p(1, 1)), nullptr);
    DISP_loadportrait(0);
    EXPECT_EQ(DISP_portraitid(), DISP_NOPORTRAIT);
    // An id past the archive or an entry larger than the buffer loads nothing.
    DISP_free();
    // Entry 0 stays empty. Entry 1 has the normal size, 96 by 128 at two bytes a pixel, or 24576
    // bytes; entry 2 is 120 wide and comes to 30720, more than the buffer takes.
    std::vector<MkEntry> entries(3);
    entries[1] = {MKPIC_record(96, 128, 16, std::vector<uint8_t>(96 * 128 * 2, 7), {}), false};
    entries[2] = {MKPIC_record(120, 128, 16, std::vector<uint8_t>(120 * 128 * 2, 7), {}), false};
    // The name is a link to the build's own archive. Removing it first makes the new archive a
    // separate file in the test directory instead of a write through the link.
    std::filesystem::remove(teams() / "portrait.dat");
    putarchive("portrait.dat", entries, 2424);
    DISP_init(scene);
    // With a table of 2424 entries, 2423 is the last index and has no data, and 2424 is the first
    // one outside. The id 70000 doesn't fit in 16 bits, so it would catch a check made after the
    // number was cut short.
    struct Row {
        int32_t id, loaded;
    } rows[] = {{1, 1}, {2, DISP_NOPORTRAIT}, {2423, DISP_NOPORTRAIT}, {2424, DISP_NOPORTRAIT}, {70000, DISP_NOPORTRAIT}};
    for (const Row& row : rows) {
        // Id 0 unloads the portrait of the row before, which could otherwise be mistaken for the
        // result of this load.
        DISP_loadportrait(0);
        DISP_loadportrait(row.id);
        DISP_pollportrait();
        EXPECT_EQ(DISP_portraitid(), row.loaded) << row.id;
        EXPECT_EQ(DISP_portraitobject() != nullptr, row.loaded > 0) << row.id;
    }
    // Without a buffer nothing loads.
    DISP_loadportrait(0);
    DISP_freebuffer();
    DISP_loadportrait(1);
    EXPECT_EQ(DISP_portraitid(), DISP_NOPORTRAIT);
}

// A record card shows the new holder's portrait when it is the one loaded: the holder is found by
// name on the roster of the event's team; another portrait, a holder on no roster or on the other
// team shows none.
TEST_F(DisplayTest, RecordCardShowsTheHoldersPortraitWhenLoaded) {
    // Static because the lambda that hands it out captures nothing.
    static uint8_t alltime[476];
    MatchLink.recordsblock = [] { return alltime; };
    struct Row {
        const char* holder;
        int32_t team, loaded;
        bool shown;
    } rows[] = {
        {"B.PASSER", 0, 101, true},   {"B.PASSER", 0, 102, false}, {"NOBODY", 0, 101, false},
        {"E.SAFETY", 1, 104, true},   {"B.PASSER", 1, 101, false}, {"E.SAFETY", 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.holder) + " team " + std::to_string(row.team) + " loaded " + std::to_string(row.loaded));
        std::memset(alltime, 0, sizeof alltime);
        // Names take 13 bytes each, so record 1 starts at byte 13. The values follow from byte 182
        // at two bytes each, which puts the value of record 1 at 184, where the low byte is set to
        // 61. The block was zeroed before, and that ends the name.
        std::memcpy(alltime + 13 * 1, row.holder, std::strlen(row.holder));   // the longest rush
        alltime[182 + 2] = 61;
        DISP_loadportrait(0);
        DISP_loadportrait(row.loaded);
        DISP_pollportrait();
        DISP_resetqueue();
        // Team and record number travel with the event, and the holder's name is taken from the
        // block. The same name gives no portrait when the event belongs to the other team, as the
        // row with B.PASSER and team 1 shows.
        DISP_queuerecord(1, row.team, 61, "OLD HOLDER");
        DISP_runevent();
        ASSERT_NE(DISP_msgboxitem(), -1) << "the card is up";
        EXPECT_EQ(DISP_gettextstyle()->images[DISPPLACE_PORTRAIT - DISPPLACE_FIRST] != nullptr, row.shown);
        DISP_clearmsgbox();
        // The card leaves the message marked as active, so the next row starts from a cleared
        // state.
        DISP_setmsgactive(0);
    }
    MatchLink.recordsblock = nullptr;
}

// The status pictures of the builder's "stpix.dat" (a picture archive inside its one entry): status
// picture n shows the mapped picture; a number outside 0..39 or a missing file gives no object.
TEST_F(DisplayTest, StatusPicturesFromTheNestedArchive) {
    // Picture numbers aren't image numbers. 0 and 1 change places, as do 2 and 3 and also 14 and
    // 15, while 24 to 27 are shuffled among themselves: 26, 24, 27, 25. The rows 4 and 39 stand
    // for numbers that map to themselves, and -1 and 40 lie just outside.
    const struct {
        int32_t picture, image;
    } map[] = {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {4, 4}, {14, 15}, {15, 14}, {24, 26}, {25, 24}, {26, 27}, {27, 25}, {39, 39}, {-1, -1}, {40, -1}};
    for (const auto& row : map) EXPECT_EQ(STPIX_image(row.picture), row.image) << row.picture;
    std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "stpix.dat", teams() / "stpix.dat");
    for (int round = 0; round < 2; round++) {
        STPIX_load();
        for (int32_t n = 0; n < STPIX_PICTURES; n++) {
            ObjRecord* item = STPIX_createitem(n);
            ASSERT_NE(item, nullptr) << n;
            const ImageObj* image = imagedata(item);
            ASSERT_NE(image, nullptr) << n;
            EXPECT_EQ(image->width, 24) << n;
            EXPECT_EQ(image->height, 24) << n;
            // An item that is in no list has no scene to take it down, so the test has to destroy
            // it itself with the call for unlinked objects.
            EXPECT_EQ(item->list, nullptr) << "unlinked";
            OBJ_destroyunlinked(item);
        }
        EXPECT_EQ(STPIX_createitem(40), nullptr);
        EXPECT_EQ(STPIX_createitem(-1), nullptr);
        // Freed and loaded again (the match frees them at its end).
        STPIX_free();
    }
    // Without the file no item is made.
    std::filesystem::remove(teams() / "stpix.dat");
    EXPECT_EQ(STPIX_createitem(1), nullptr);
    STPIX_free();
}

TEST_F(DisplayTest, DownAndSpotNamesTheTeamOfTheHalf) {
    char text[48];
    struct Row {
        int down, distance;
        // The side is 1 or -1 and turns the field around: a positive product of ball position and
        // side lies in the half of VIS, a negative one in that of HOM. So 30 yards with side 1 is
        // VIS 20, with side -1 HOM 20, and -45 yards with side -1 is VIS 5.
        int32_t bally, side;
        const char* text;
    } rows[] = {
        {1, 10, 0, 1, "1ST AND 10 ON 50"},
        {3, 4, 30 * YARD, 1, "3RD AND 4 ON VIS 20"},
        {3, 4, 30 * YARD, -1, "3RD AND 4 ON HOM 20"},
        {2, 0, -45 * YARD, -1, "2ND AND INCHES ON VIS 5"},
        {4, -1, 48 * YARD, 1, "4TH AND GOAL ON VIS 2"},
    };
    for (const Row& row : rows) {
        DISP_downspot(text, row.down, row.distance, row.bally, row.side);
        EXPECT_STREQ(text, row.text);
    }
    // A name that fills its field without a terminator is read within the field.
    PlayerEntry& entry = TEAM_data(0)->players[0];
    std::memset(entry.name, 'X', sizeof entry.name);
    DISP_setresultmsg(17, 0, p(0, 0), nullptr);
    DISP_showresult();
    EXPECT_EQ(result(), std::string(13, 'X') + " DOWNS THE BALL.");
}

TEST_F(DisplayTest, BoxesBeforeTheSnap) {
    // A milestone shows its player's game box for 180 ticks, then the down box takes its place.
    TeamRecord& home = *TEAM_data(0);
    // 19 attempts for 104 yards are 5.47 a carry. The box shows 5.4, so the average is cut after
    // the first decimal and not rounded.
    home.stats[0][9] = 19, home.stats[0][10] = 104;
    STAT_clearnote();
    STAT_milestone(0, 0, 10, 90, 104);
    ASSERT_EQ(STAT_note().kind, 1);
    // Forgets which boxes were already shown, so the checks below start as if no snap had been
    // prepared yet.
    AI_resetpresnapboxes();
    AI_presnapboxes();
    EXPECT_TRUE(DISP_hasscorebar());
    int16_t box = DISP_presnapitem();
    ASSERT_NE(box, -1);
    EXPECT_EQ(DISP_slot(box)->picture, DISPPIC_STAT4);
    EXPECT_EQ(texts(box), "10|A.RUNNER|ATT|19|YARDS|104|AVG|5.4|TDS|0|RUSHING");
    EXPECT_TRUE(DISP_milestoneshown());
    EXPECT_EQ(STAT_note().kind, 0) << "the note is taken";
    // The box counts the ticks of the updates itself: 90 leave it up, and 91 more make 181, just
    // over its 180.
    frameticks = 90;
    DISP_update();
    EXPECT_EQ(DISP_presnapitem(), box);
    frameticks = 91;
    DISP_update();
    ASSERT_NE(DISP_presnapitem(), -1);
    EXPECT_EQ(DISP_slot(DISP_presnapitem())->picture, DISPPIC_DOWNBOX) << "after 180 ticks the down box";
    EXPECT_FALSE(DISP_milestoneshown());
    // The play clock under 8 seconds ends the box at once.
    STAT_milestone(0, 0, 10, 90, 104);
    DISP_clearbanner();
    AI_presnapboxes();
    EXPECT_EQ(DISP_slot(DISP_presnapitem())->picture, DISPPIC_STAT4);
    frameticks = 2;
    gamestate.playclock = 7;
    DISP_update();
    EXPECT_EQ(DISP_slot(DISP_presnapitem())->picture, DISPPIC_DOWNBOX);
    // Without a milestone: the first scrimmage down of period 2 shows the first downs, a drive in the
    // red zone its box once, otherwise the down box.
    struct Row {
        // The rows build on each other and can't be reordered. The first uses up the box of period
        // 2, so the second gets the down box; the third uses up the red zone box, so the fourth
        // gets the down box again. Period 3 then brings a new team line, even with the ball ten
        // yards from the goal.
        int16_t phase;
        int32_t spot;
        uint16_t picture;
    } rows[] = {{2, -20 * YARD, DISPPIC_TEAMLINE}, {2, -10 * YARD, DISPPIC_DOWNBOX}, {2, 35 * YARD, DISPPIC_REDZONE},
                {2, 38 * YARD, DISPPIC_DOWNBOX}, {3, 40 * YARD, DISPPIC_TEAMLINE}};
    gamestate.playclock = 25;
    for (const Row& row : rows) {
        DISP_clearbanner();
        DISP_clearmsgbox();
        gamestate.gamephase = row.phase;
        ball.spoty = row.spot;
        gamestate.linetogain = row.spot + 10 * YARD;
        AI_presnapboxes();
        ASSERT_NE(DISP_presnapitem(), -1) << row.phase << " " << row.spot;
        EXPECT_EQ(DISP_slot(DISP_presnapitem())->picture, row.picture) << row.phase << " " << row.spot;
    }
}

TEST_F(DisplayTest, TheHelmetViewShowsTheFollowedPlayersNameTag) {
    const int16_t tag = DISP_nametagitem();
    ASSERT_NE(tag, -1);
    // A bare object stands in for the player's figure. Player and object must point at each other,
    // because the view goes from the player to his body and the tag from the body to its owner.
    ObjRecord body{};
    body.type = OBJTYPE_PLAYER;
    body.owner = p(1, 1);
    p(1, 1)->body = &body;
    CAM_resetmodes();
    CameraRec cam{};
    cam.mode = 5;
    cam.viewkind = 10;   // the swing shot: no head joint needed
    PlayFlags = PLAYFLAG_RECEIVERICONS;
    // Nobody followed: no tag.
    CAM_step(&cam);
    EXPECT_FALSE(DISP_textobject(tag)->flags & OBJF_ACTIVE);
    gamestate.controlled[2] = p(1, 1);
    CAM_step(&cam);
    EXPECT_EQ(cam.target, &body);
    EXPECT_TRUE(DISP_textobject(tag)->flags & OBJF_ACTIVE);
    EXPECT_EQ(texts(tag), "E.SAFETY|21|QB");
    // While a menu is open the view keeps its body and the tag is not refreshed.
    gamestate.controlled[2] = p(0, 2);
    // The followed player has changed already, but with the menu open the step must leave the old
    // tag alone. The change takes effect at the next step after the flag is cleared.
    MenuOpenFlag = 1;
    CAM_step(&cam);
    EXPECT_EQ(texts(tag), "E.SAFETY|21|QB");
    MenuOpenFlag = 0;
    ObjRecord other{};
    other.type = OBJTYPE_PLAYER;
    other.owner = p(0, 2);
    p(0, 2)->body = &other;
    CAM_step(&cam);
    EXPECT_EQ(texts(tag), "C.CATCHER|12|WR") << "the next player followed";
    EXPECT_EQ(CAM_helmetbody(), &other);
    CAM_resetmodes();
    gamestate.controlled[2] = nullptr;
    // The bodies are local variables, so the players must let go of them before the test returns.
    // The camera has already dropped its own pointer in the reset above.
    p(1, 1)->body = p(0, 2)->body = nullptr;
    PlayFlags = 0;
}

TEST_F(DisplayTest, NameTagShowsNumberNameAndPosition) {
    int16_t tag = DISP_nametagitem();
    ASSERT_NE(tag, -1);
    EXPECT_FALSE(DISP_textobject(tag)->flags & OBJF_ACTIVE);
    DISP_setnametag(p(0, 2), "C.CATCHER");
    // The tag is still hidden here: setting the texts and showing the tag are separate calls.
    EXPECT_EQ(texts(tag), "C.CATCHER|12|WR");
    DISP_shownametag(1);
    EXPECT_TRUE(DISP_textobject(tag)->flags & OBJF_ACTIVE);
    DISP_hidenametag();
    gamestate.down = -1;
    DISP_shownametag(0);
    EXPECT_FALSE(DISP_textobject(tag)->flags & OBJF_ACTIVE) << "not at kickoffs";
    // With argument 1 the reset keeps the name tag, which must then be found in entry 0. The trace
    // test uses argument 0, where the old tag is taken down and a new one made.
    DISP_reset(1);
    EXPECT_EQ(DISP_nametagitem(), 0) << "kept as entry 0";
    EXPECT_EQ(DISP_textobject(0), DISP_textobject(0));
    EXPECT_EQ(DISP_slot(0)->picture, DISPPIC_NAMETAG);
}

// ---------------------------------------------------------------------------------------------
// Statistics boxes

TEST_F(DisplayTest, StatisticsBoxesByColumn) {
    int16_t* s = TEAM_data(0)->stats[1];
    // Columns 3 to 6 are passing attempts, completions, yards and touchdowns, 9 to 11 are rushing
    // attempts, yards and touchdowns, and 48 is the longest completion. 13 of 20 gives 65%, and 18
    // yards on 4 carries an average of 4.5.
    s[3] = 20, s[4] = 13, s[5] = 188, s[6] = 2, s[9] = 4, s[10] = 18, s[11] = 1, s[48] = 41;
    struct Row {
        // The column chooses a whole box and not a single figure. Columns 0, 4 and 48 all give a
        // passing box, but with different figures in a different order.
        int32_t column;
        const char* texts;
    } rows[] = {
        {0, "11|B.PASSER|ATT|20|COMP|13|PCT|65%|TDS|2|PASSING"},
        {4, "11|B.PASSER|COMP|13|ATT|20|PCT|65%|YARDS|188|PASSING"},
        {9, "11|B.PASSER|ATT|4|YARDS|18|AVG|4.5|TDS|1|RUSHING"},
        {13, "11|B.PASSER|REC|0|YARDS|0|AVG|0.0|TDS|0|RECEIVING"},
        {19, "11|B.PASSER|TACKLE|0|SACKS|0|INT|0|DEFENSE"},
        {48, "11|B.PASSER|COMP|13|ATT|20|LONG|41|TDS|2|PASSING"},
        {35, "11|B.PASSER|ATT|0|YARDS|0|AVG|0.0|LONG|0|PUNT"},
    };
    for (const Row& row : rows) {
        int16_t item = DISP_showstatbox(row.column, 0, 1);
        ASSERT_NE(item, -1) << row.column;
        EXPECT_EQ(texts(item), row.texts) << row.column;
        EXPECT_EQ(DISP_slot(item)->picture, DISP_statboxrow(row.column)->picture);
        // The item table is small, so each box is removed before the next is made.
        DISP_removetext(item);
    }
    // Completions without attempts can't occur in a game, but they make the division by zero
    // visible: the percentage must read 0%.
    s[3] = 0;
    int16_t item = DISP_showstatbox(0, 0, 1);
    EXPECT_EQ(texts(item), "11|B.PASSER|ATT|0|COMP|13|PCT|0%|TDS|2|PASSING") << "no attempts: 0%";
    DISP_removetext(item);
    for (int32_t column : {-1, 54, 200}) EXPECT_EQ(DISP_showstatbox(column, 0, 1), -1) << column;
    EXPECT_EQ(DISP_showstatbox(0, 2, 1), -1) << "no team 2";
    // Season rows 0-8 have no statistics: number and name only.
    ASSERT_NE(DISP_seasonrow(4), nullptr);
    for (const StatDesc* stat : DISP_seasonrow(4)->stats) EXPECT_EQ(stat, nullptr);
    EXPECT_EQ(DISP_seasonrow(10)->stats[1]->column1, 10);
}

TEST_F(DisplayTest, ComparisonsAndTeamLines) {
    // Receivers: three catchers on each side, the best three by catches.
    TeamRecord& home = *TEAM_data(0);
    TeamRecord& visitors = *TEAM_data(1);
    // Sorted by catches, side 0 has H.FIFTH 9, B.PASSER 7 and G.FOURTH 4, which leaves A.RUNNER
    // out with 2. Side 1 has I.FOURTH 5, F.CORNER 3 and J.FIFTH 2. The best on both sides sit in
    // the added rows, so a list in roster order would fail.
    const int catches0[5] = {2, 7, 0, 4, 9};
    const int catches1[5] = {1, 0, 3, 5, 2};
    const char* extra[2][2] = {{"G.FOURTH", "H.FIFTH"}, {"I.FOURTH", "J.FIFTH"}};
    for (int side = 0; side < 2; side++)
        for (int slot = 3; slot < 5; slot++) {
            PlayerEntry& entry = TEAM_data(side)->players[slot];
            std::snprintf(entry.name, sizeof entry.name, "%s", extra[side][slot - 3]);
            entry.jersey = uint8_t(80 + slot);
            entry.position = 3;
        }
    for (int slot = 0; slot < 5; slot++) {
        home.stats[slot][13] = int16_t(catches0[slot]);
        visitors.stats[slot][13] = int16_t(catches1[slot]);
    }
    auto note = [](int side, int row) {
        STAT_clearnote();
        TEAM_data(side)->stats[row][13] = int16_t(TEAM_data(side)->stats[row][13]);
        STAT_milestone(side, row, 13, 5, 6);
    };
    // The milestone asks for the comparison; its player needn't be among the leaders. Row 2 is
    // C.CATCHER, who has no catch but holds a receiver's position code.
    note(0, 2);
    ASSERT_EQ(STAT_note().kind, 1);
    int16_t item = DISP_showleaders();
    ASSERT_NE(item, -1);
    std::string t = texts(item);
    EXPECT_EQ(t.substr(0, t.find('|')), "RECEIVING COMPARISON");
    EXPECT_NE(t.find("H.FIFTH|9|"), std::string::npos) << t;
    EXPECT_NE(t.find("I.FOURTH|5|"), std::string::npos) << t;
    // Row order: each team's best first.
    EXPECT_LT(t.find("H.FIFTH"), t.find("B.PASSER")) << t;
    EXPECT_EQ(t.find("A.RUNNER|2"), std::string::npos) << "the fourth best catcher stays out: " << t;
    DISP_removetext(item);
    // A fullback's milestone (position code 2) gives no comparison.
    home.players[0].position = 2;
    note(0, 0);
    EXPECT_EQ(DISP_showleaders(), -1);
    STAT_clearnote();

    // Team lines: visitors first; nothing over an open message box; kinds outside 0..6 nothing.
    home.teamtotals[TC_FIRSTDOWNS] = 9;
    visitors.teamtotals[TC_FIRSTDOWNS] = 4;
    home.teamtotals[TC_THIRDATT] = 6;
    home.teamtotals[TC_THIRDCONV] = 2;
    // Possession is kept in seconds: 372 is 6 minutes and 12 seconds.
    visitors.teamtotals[TC_POSSESSION] = 372;
    struct Row {
        int32_t kind;
        const char* texts;
    } rows[] = {
        {3, "FIRST DOWNS|VIS|HOM|FIRST DOWNS|4|9"},
        {2, "THIRD DOWNS|VIS|HOM|ATT|0|6|CONV.|0|2|PCT |0%|33%"},
        {6, "TIME OF POSSESSION|VIS|HOM|TIME OF POSSESSION|6:12|0:00"},
    };
    for (const Row& row : rows) {
        item = DISP_showstatline(row.kind);
        ASSERT_NE(item, -1) << row.kind;
        EXPECT_EQ(texts(item), row.texts);
        DISP_removetext(item);
    }
    for (int32_t kind : {-1, 7, 40}) EXPECT_EQ(DISP_showstatline(kind), -1) << kind;
    DISP_setresultmsg(17, 0, p(0, 0), nullptr);
    DISP_showresult();
    EXPECT_EQ(DISP_showstatline(3), -1) << "a message box is up";
    DISP_clearmsgbox();
    // Two touchdowns on three trips are 66.7 percent and shown as 66%, so the fraction is dropped.
    // Unlike the comparisons above, this line lists one team, here side 0, which has the ball.
    home.teamtotals[TC_REDZONE] = 3;
    home.teamtotals[TC_REDZONETD] = 2;
    item = DISP_showstatline(1);
    ASSERT_NE(item, -1);
    EXPECT_EQ(texts(item), "RED ZONE|HOM|TRIPS|3|TDS|2|FGS|0|TD %|66%");
    EXPECT_EQ(DISP_slot(item)->picture, DISPPIC_REDZONE);
}

// ---------------------------------------------------------------------------------------------
// Frames

// The hang-time box: its white label and the gold count side by side, apart, up to the longest hang
// of a kick (the count's whole seconds were drawn over the label's last letter).
TEST_F(DisplayTest, TheHangTimeBoxKeepsItsCountClearOfItsLabel) {
    // Counts of 0.1, 1.9, 4.9 and 9.9 seconds. The width of the digits changes with the value, so
    // several counts are measured and not just one.
    for (int32_t tenths : {1, 19, 49, 99}) {
        DISP_showtimer();
        DISP_timerstep(tenths * 5);   // five ticks a tenth
        const std::string text = texts(DISP_timeritem());
        updateframe();
        updateframe();
        std::vector<uint16_t> frame = front();
        // Columns of the box's text rows (its gold edge below left out): the label's white, the count's gold.
        int whiteright = -1, goldleft = 640, goldright = -1;
        for (int y = 74; y < 93; y++)
            for (int x = 540; x < 640; x++) {
                const uint16_t c = at(frame, x, y);
                // Pixels hold 5 bits of red, 6 of green and 5 of blue. Shifted up to eight bits,
                // full white comes out as 248, 252, 248, so the limit of 200 leaves room for
                // softened letter edges.
                const int r = (c >> 11) << 3, g = ((c >> 5) & 63) << 2, b = (c & 31) << 3;
                if (r > 200 && g > 200 && b > 200) whiteright = std::max(whiteright, x);
                // Little blue is what separates gold from white: a white pixel passes the tests
                // for red and green as well, but not the one for blue under 110.
                if (r > 200 && g > 140 && b < 110) goldleft = std::min(goldleft, x), goldright = std::max(goldright, x);
            }
        ASSERT_GE(whiteright, 0) << text << ": no label";
        ASSERT_GE(goldright, 0) << text << ": no count";
        // Asks for two clear columns at least. A label that ends at column 600 needs a count that
        // begins at 603 or later.
        EXPECT_LT(whiteright + 2, goldleft) << text << ": the count's first column " << goldleft << " meets the label's last " << whiteright;
        EXPECT_LT(goldright, 632) << text << ": the count runs past the box";
        if (tenths == 49) savepng(frame, "display-hang.png");
    }
}

TEST_F(DisplayTest, FramesShowTheBugTheBarAndTheResultBox) {
    TEAM_data(0)->score = 7;
    TEAM_data(1)->score = 3;
    gamestate.gamephase = 2;
    gamestate.secondsleft = 312;
    gamestate.down = 3;
    DISP_update();
    DISP_showscorebar();
    updateframe();
    updateframe();
    std::vector<uint16_t> presnap = front();
    savepng(presnap, "display-presnap.png");
    EXPECT_GT(ink(presnap, 8, 8, 308, 62), 5000) << "the score bug at the top left";
    EXPECT_GT(ink(presnap, 318, 8, 632, 36), 4000) << "the score bar beside it";
    EXPECT_EQ(ink(presnap, 0, 120, 640, 380), 0) << "nothing over the middle of the field";

    // Takes the score bar away first, so the next frame shows the result box without it.
    DISP_clearscorebar();
    DISP_loadportrait(100);
    DISP_pollportrait();
    DISP_setresultmsg(1, 200, p(0, 0), p(1, 0));
    DISP_showresult();
    updateframe();
    updateframe();
    std::vector<uint16_t> box = front();
    savepng(box, "display-result.png");
    // The area is 300 by 72, or 21600 pixels, so more than two thirds of it must be covered. A box
    // with a missing picture and only its text would fall short.
    EXPECT_GT(ink(box, 170, 398, 470, 470), 15000) << "the result box at the bottom";
    // The box's edge wears team 0's colour.
    uint32_t colour = TEAM_colour(3);
    uint16_t edge = at(box, 172, 434);
    // The frame keeps 5 bits of red, which can lower the value by up to 7, and 6 bits of green,
    // which can lower it by up to 3. The tolerance of 12 covers that loss and little more.
    EXPECT_NEAR((edge >> 11) << 3, int(colour >> 16), 12);
    EXPECT_NEAR(((edge >> 5) & 63) << 2, int((colour >> 8) & 255), 12);
    // The portrait is drawn in its place.
    EXPECT_GT(ink(box, 414, 402, 462, 466), 2500);

    // A score shows in the bug on the next update; the same state draws the same bytes.
    TEAM_data(0)->score = 14;
    DISP_update();
    updateframe();
    updateframe();
    std::vector<uint16_t> scored = front();
    savepng(scored, "display-scored.png");
    EXPECT_STREQ(DISP_overlaytext(0), "14");
    EXPECT_NE(scored, box);
    // One more frame with nothing changed must match the last one pixel for pixel, which shows
    // that drawing doesn't alter the state it draws from.
    updateframe();
    EXPECT_EQ(front(), scored);
}

}  // namespace
