/*
 * Runs a roster player through SUB_adjustedrating and SUB_putplayer and checks the ratings, the
 * model description and the volume calls that come out. The installed service hooks read the
 * file-level variables, so a test steers the code by assigning them and then reads the results
 * from `onfield`, `lastmodel`, `lastname` and `volumes`. SetUp restores neutral values before each
 * test, but the rows of a case table share one setup. A row must therefore write whatever an
 * earlier row may have changed before it makes its call.
 */
#include "league/putplayer.h"

#include "engine/arena_fixture.h"
#include "engine/random.h"
#include "league/depthchart.h"
#include "league/players.h"

#include <cstring>
#include <string>

namespace {

// Side 0 has the ball; roster slot 0 of each side is filled by the test; the on-field ratings of
// (side, place) land in `onfield`, whose depth positions the test sets.
FieldRatings onfield[2][11];
int depthpos[2][11];
uint8_t settings[64];
int skill = 2;
bool arcade = false;
uint8_t fatigue = 0;
// While true, step code 62 is reported as queued, which must hold back the lineman volume call.
bool parked = false;
int volumes = 0;
ModelDescription lastmodel;
std::string lastname;

class PutPlayerTest : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        // The tackle rating carries random noise; a fixed seed makes each run draw the same
        // values.
        RAND_fixseed(true, 1234);
        RAND_init(4);
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        // The skill rule treats attackers and defenders differently, so the side numbers in the
        // case tables rely on this assignment.
        offenceside = 0;
        defenceside = 1;
        std::memset(onfield, 0, sizeof(onfield));
        // Assigned one by one because these are ints: a memset with 255 would make each of them
        // -1.
        for (auto& side : depthpos)
            for (int& d : side)
                d = 255;
        // 5 is the middle of the sliders and leaves a rating as it is; the slider cases move away
        // from it in both directions.
        std::memset(settings, 5, sizeof(settings));
        settings[SETTING_PLAYERSIZE] = 1;
        skill = 2;
        arcade = false;
        fatigue = 0;
        parked = false;
        volumes = 0;
        LeagueHooks = {};
        LeagueHooks.skilllevel = [] { return uint8_t(skill); };
        // A user on both sides, so that TEAM_skilllevel answers the settings' skill.
        LeagueHooks.playflags = [] { return PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE; };
        depthservices = {};
        depthservices.fatiguesetting = [] { return fatigue; };
        putplayerservices = {};
        // Hands out a pointer into `onfield`, so whatever SUB_putplayer stores through it can be
        // read directly by the test.
        putplayerservices.ratings = [](int side, int place) { return &onfield[side][place]; };
        putplayerservices.fieldposition = [](int side, int place) { return depthpos[side][place]; };
        putplayerservices.arcadestyle = [] { return arcade; };
        putplayerservices.setting = [](int offset) { return settings[offset]; };
        // Keeps the latest description whatever the side and place. The name also goes into a
        // string of its own, so comparing it later does not depend on how long the description's
        // text lives.
        putplayerservices.setmodel = [](int, int, const ModelDescription& d) {
            lastmodel = d;
            lastname = d.name;
        };
        putplayerservices.stepqueued = [](int, int, uint8_t code) { return parked && code == 62; };
        putplayerservices.linemanvolume = [](int, int) { volumes++; };
    }
    void TearDown() override
    {
        // The hooks refer to this file's variables and would otherwise stay installed for tests of
        // other fixtures.
        putplayerservices = {};
        depthservices = {};
        LeagueHooks = {};
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ArenaTest::TearDown();
    }
    // Roster slot 0 of `side`: all ratings `value`.
    PlayerEntry& setplayer(int side, int position, uint8_t value)
    {
        PlayerEntry& p = TEAM_data(side)->players[0];
        // Clearing the whole record first keeps a name or rating set by an earlier table row from
        // leaking into the next one.
        std::memset(&p, 0, sizeof(p));
        std::strcpy(p.name, "J.SMITH");
        p.jersey = 12;
        p.position = uint8_t(position);
        std::memset(p.ratings, value, sizeof(p.ratings));
        return p;
    }
};

// Most rows leave all stages but one neutral: skill 2, level scores and fatigue 0 change nothing.
// Awareness stays 200 here at skill 2, because the cut below top skill belongs to SUB_putplayer.
TEST_F(PutPlayerTest, EachRatingPassesPositionSkillArcadeAndFatigueInOrder)
{
    struct Case {
        const char* what;
        int position, depth, side;
        uint8_t value;
        // `scorediff` is side 0's score minus side 1's, so -20 means side 0 trails and 40 means
        // side 1 trails.
        int skill, scorediff, fatigue;
        bool arcade;
        int rating, expected;
    };
    // Arcade catch-up is worth half a percent for each point behind: 20 points turn 200 into 220,
    // 40 points turn it into 240. The two skill 3 rows pin the ends of a scale that squeezes
    // 0..255 into 85..255.
    const Case cases[] = {
        {"WR at RCB is in position", POS_WR, POS_RCB, 0, 200, 2, 0, 0, false, RATING_TOPSPEED, 200},
        {"WR at SS: three quarters of his speed", POS_WR, POS_SS, 0, 200, 2, 0, 0, false, RATING_TOPSPEED, 150},
        {"WR at SS: a quarter of his awareness", POS_WR, POS_SS, 0, 200, 2, 0, 0, false, RATING_AWARENESS, 50},
        {"returner place is in position", POS_WR, POS_KR, 0, 200, 2, 0, 0, false, RATING_AWARENESS, 200},
        {"C at LT is in position", POS_C, POS_LT, 0, 200, 2, 0, 0, false, RATING_TOPSPEED, 200},
        {"QB at WR is not", POS_QB, POS_WR, 0, 200, 2, 0, 0, false, RATING_TOPSPEED, 150},
        {"skill 3: 0 becomes 85", POS_WR, POS_WR, 0, 0, 3, 0, 0, false, RATING_STRENGTH, 85},
        {"skill 3: 255 stays 255", POS_WR, POS_WR, 0, 255, 3, 0, 0, false, RATING_STRENGTH, 255},
        {"skill 0 against the defence: 5/6", POS_LE, POS_LE, 1, 120, 0, 0, 0, false, RATING_STRENGTH, 100},
        {"skill 0 against the offence: unchanged", POS_WR, POS_WR, 0, 120, 0, 0, 0, false, RATING_STRENGTH, 120},
        {"arcade: side 0 behind by 20 gains 10 %", POS_WR, POS_WR, 0, 200, 2, -20, 0, true, RATING_STRENGTH, 220},
        {"arcade: side 0 ahead gains nothing", POS_WR, POS_WR, 0, 200, 2, 20, 0, true, RATING_STRENGTH, 200},
        {"arcade: side 1 behind gains", POS_LE, POS_LE, 1, 200, 2, 40, 0, true, RATING_STRENGTH, 240},
        {"fatigue 60: strength at 40 %", POS_WR, POS_WR, 0, 200, 2, 0, 60, false, RATING_STRENGTH, 80},
        {"fatigue 60: speed less 90", POS_WR, POS_WR, 0, 200, 2, 0, 60, false, RATING_TOPSPEED, 110},
        {"fatigue 60: injury halved", POS_WR, POS_WR, 0, 200, 2, 0, 60, false, RATING_INJURY, 100},
        {"fatigue 50: injury kept", POS_WR, POS_WR, 0, 200, 2, 0, 50, false, RATING_INJURY, 200},
        {"fatigue 60: agility at 10 %", POS_WR, POS_WR, 0, 200, 2, 0, 60, false, RATING_AGILITY, 20},
        {"fatigue 80: agility floors at 0", POS_WR, POS_WR, 0, 200, 2, 0, 80, false, RATING_AGILITY, 0},
        {"fatigue 60: awareness at 70 %", POS_WR, POS_WR, 0, 200, 2, 0, 60, false, RATING_AWARENESS, 140},
        {"fatigue 60: importance kept", POS_WR, POS_WR, 0, 200, 2, 0, 60, false, RATING_IMPORTANCE, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setplayer(c.side, c.position, c.value);
        depthpos[c.side][3] = c.depth;
        skill = c.skill;
        arcade = c.arcade;
        // The setting only switches fatigue on; the amount comes from the player's state, written
        // next.
        fatigue = c.fatigue ? 1 : 0;
        TEAM_data(c.side)->playerstate[0][0] = uint8_t(c.fatigue);
        // One side gets the whole difference and the other 0, so neither score is negative. Both
        // are written for every row, or the lead of the row before would remain.
        TEAM_data(0)->score = int16_t(c.scorediff > 0 ? c.scorediff : 0);
        TEAM_data(1)->score = int16_t(c.scorediff < 0 ? -c.scorediff : 0);
        EXPECT_EQ(SUB_adjustedrating(c.side, 3, 0, c.rating), c.expected);
    }
}

// Expected values combine several steps. At skill 3 a stored 90 becomes 85 + 90 x 2/3 = 145, and
// the tackle noise then allows 130 to 160.
TEST_F(PutPlayerTest, PuttingOnAppliesAwarenessRuleSlidersClampsAndDrawsNoiseFromStreamZero)
{
    struct Case {
        const char* what;
        int position, side, skill;
        uint8_t value;
        uint8_t tackling, awarenessslider, rbability;
        bool arcadebehind;
        int awareness, speed, tackleatleast, tackleatmost, strength;
    };
    // Tackling and RB ability move a rating by 12 for each slider step from 5, awareness by 10.
    // Tackling 10 thus lifts 145 to 205, or 190 to 220 with noise, while awareness 0 lowers 145 to
    // 95.
    const Case cases[] = {
        {"below top skill, 85 awareness becomes 0", POS_WR, 0, 2, 85, 5, 5, 5, false, 0, 85, 70, 100, 85},
        {"below top skill, 255 stays 255", POS_WR, 0, 2, 255, 5, 5, 5, false, 255, 255, 240, 255, 255},
        {"top skill keeps awareness", POS_WR, 0, 3, 90, 5, 5, 5, false, 145, 145, 130, 160, 145},
        {"tackling slider for the defence", POS_LE, 1, 3, 90, 10, 5, 5, false, 145, 145, 190, 220, 145},
        {"awareness slider for a defensive back", POS_FS, 1, 3, 90, 5, 0, 5, false, 95, 145, 130, 160, 145},
        {"RB ability clamps at 255", POS_HB, 0, 3, 255, 5, 5, 10, false, 255, 255, 240, 255, 255},
        {"RB ability clamps at 0", POS_FB, 0, 3, 0, 5, 5, 0, false, 25, 25, 70, 100, 85},
        {"arcade catch-up clamps 8-bit ratings", POS_WR, 0, 3, 255, 5, 5, 5, true, 255, 510, 240, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setplayer(c.side, c.position, c.value);
        // Playing him at his own position rules out the out-of-position reduction.
        depthpos[c.side][2] = c.position;
        skill = c.skill;
        arcade = c.arcadebehind;
        TEAM_data(0)->score = 0;
        // 200 points behind doubles the ratings: 255 becomes 510, which speed can hold while
        // awareness and strength stop at 255.
        TEAM_data(1)->score = int16_t(c.arcadebehind ? 200 : 0);
        settings[SLIDER_TACKLING] = c.tackling;
        settings[SLIDER_AWARENESS] = c.awarenessslider;
        settings[SLIDER_RBABILITY] = c.rbability;
        uint32_t draws = RAND_drawcount();
        SUB_putplayer(c.side, 2, 0);
        const FieldRatings& r = onfield[c.side][2];
        // Exactly two draws are expected whatever the position, skill or slider; another number
        // would shift every later draw of a seeded run.
        EXPECT_EQ(RAND_drawcount() - draws, 2u);
        EXPECT_EQ(TEAM_data(c.side)->onfield[2], 0);
        EXPECT_EQ(r.awareness, c.awareness);
        EXPECT_EQ(r.speed, c.speed);
        EXPECT_EQ(r.strength, c.strength);
        EXPECT_GE(r.tackle, c.tackleatleast);
        EXPECT_LE(r.tackle, c.tackleatmost);
        EXPECT_EQ(r.weight, c.value);   // unadjusted
        EXPECT_EQ(r.position, c.position);
    }
}

// A single leading initial is dropped, but a name with two initials is shown whole. The volume
// call is expected only in the first row: a center at his own place, arcade off and step 62 not
// queued.
TEST_F(PutPlayerTest, ModelGetsSurnameAndSizedBuildAndLinemenTheirVolume)
{
    struct Case {
        const char* name;
        uint8_t size;
        bool arcade;
        int position, depth;
        bool parked;
        const char* shown;
        int height, weight, volumes;
    };
    // Size 0 scales the build by 3/4 (72 to 54), size 2 by 5/4 (72 to 90), and arcade style at
    // size 1 by 13/12 (72 to 78, 120 to 130).
    const Case cases[] = {
        {"J.SMITH", 1, false, POS_C, POS_C, false, "SMITH", 72, 120, 1},
        {"J.R.SMITH", 0, false, POS_C, POS_LG, false, "J.R.SMITH", 54, 90, 0},
        {"SMITH", 2, false, POS_C, POS_C, true, "SMITH", 90, 150, 0},
        {"JONES", 1, true, POS_LT, POS_LT, false, "JONES", 78, 130, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the name, height and weight are set, since it overwrites the whole
        // record.
        PlayerEntry& p = setplayer(0, c.position, 100);
        std::strcpy(p.name, c.name);
        p.ratings[RATING_HEIGHT] = 72;
        p.ratings[RATING_WEIGHT] = 120;
        settings[SETTING_PLAYERSIZE] = c.size;
        arcade = c.arcade;
        parked = c.parked;
        depthpos[0][4] = c.depth;
        volumes = 0;
        SUB_putplayer(0, 4, 0);
        EXPECT_EQ(lastname, c.shown);
        EXPECT_EQ(lastmodel.height, c.height);
        EXPECT_EQ(lastmodel.weight, c.weight);
        EXPECT_EQ(lastmodel.jersey, 12);
        EXPECT_EQ(volumes, c.volumes);
    }
}

}  // namespace
