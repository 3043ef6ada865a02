#include "assign/afterplay.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "league/penalties.h"
#include "match/ball_fixture.h"
#include "presentation/cameras.h"
#include "presentation/fielddressing.h"

namespace {

class AfterPlay : public BallTest {
protected:
    void SetUp() override
    {
        BallTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 11; s++)
                ASSIGN_clear(player(side, s));
    }
    void TearDown() override
    {
        for (void* block : blocks)
            MEM_free(0, block);
        PEN_defaultlevels();
        extradelay = 0;
        // The dance's close shot lives in the arena the fixture frees.
        ISOCAM_stop();
        BallTest::TearDown();
    }
    static void givestep(PlayerRec* p, AssignmentCommand step)
    {
        ASSIGN_clear(p);
        p->queue[0] = step;
        ASSIGN_start(p);
        // Steps run with their figure as the current one, as the player update runs them.
        gamestate.currentplayer = p;
    }
    // Fills the arena so that its last block keeps about `bytes` usable bytes.
    void shortenarena(int32_t bytes)
    {
        int32_t largest = MEM_largestfree(0);
        blocks.push_back(MEM_alloc(0, uint32_t(largest - bytes)));
    }
    std::vector<void*> blocks;
};

TEST_F(AfterPlay, TheArenasLastBlockReportsItsUsableBytes)
{
    int32_t whole = MEM_lastblock(0);
    EXPECT_GT(whole, 24000);
    EXPECT_EQ(MEM_lastblock(1), 0);
    shortenarena(4000);
    EXPECT_LT(MEM_lastblock(0), 24000);
    EXPECT_GT(MEM_lastblock(0), 3000);
}

TEST_F(AfterPlay, ALateHitIsNeverCalledOnATryOrAKickoff)
{
    PlayerRec* watched = player(0, 0);
    PlayerRec* hitter = player(1, 3);
    struct Case {
        int16_t down;
        bool watches;
    };
    for (Case c : {Case{DOWN_KICKOFF, false}, Case{DOWN_TRY, false}, Case{1, true}, Case{4, true}}) {
        SCOPED_TRACE(c.down);
        gamestate.down = c.down;
        givestep(watched, ASSIGN_cmd(STEP_AFTERWHISTLE, 2, 0));
        EXPECT_EQ(ASSIGN_current(watched) == STEP_AFTERWHISTLE, c.watches);
    }
    // The watch ends once a kickoff is under way.
    givestep(watched, ASSIGN_cmd(STEP_AFTERWHISTLE, 2, 0));
    watched->hitmeter = 60;
    watched->attacker = hitter;
    gamestate.down = DOWN_KICKOFF;
    EXPECT_EQ(watched->routines.tick(watched), 1);
}

TEST_F(AfterPlay, TheWatchCallsTheFoulOnlyForItsKindOfHit)
{
    gamestate.down = 2;
    PlayerRec* watched = player(0, 0);
    PlayerRec* hitter = player(1, 3);
    struct Case {
        const char* what;
        uint8_t kind;
        bool offence;        // the watched player is on the offence
        uint8_t hitterstep;
        bool user;           // a user controls the hitter
        int16_t deadball;    // dead-ball delay running
        int16_t hit;
        bool rolled;         // the penalty is rolled (he goes down or blocks)
        bool ends;           // the watch ends
    };
    // Level 4 everywhere: the threshold is 4.
    const Case cases[] = {
        {"passer tackled hard", 0, true, 31, false, 0, 32, true, true},
        {"passer tackled a little soft", 0, true, 31, false, 0, 31, false, false},
        {"passer hit by a blocker", 0, true, 17, false, 0, 60, false, false},
        {"a defender is no passer", 0, false, 31, false, 0, 60, false, true},
        {"kicker hit at the line", 1, true, 17, false, 0, 16, false, false},
        {"kicker hit", 1, true, 17, false, 0, 17, true, true},
        {"user dives late", 2, true, 5, true, 0, 16, true, true},
        {"computer dives late", 2, true, 5, false, 0, 40, false, false},
        {"user dives while the dead ball runs", 2, true, 5, true, 10, 40, false, false},
        {"user blocks late", 14, true, 17, true, 0, 40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int kind : {0, 1, 2, 14, 15})
            PEN_setlevel(kind, 4);
        watched->flags = c.offence ? PLAYERFLAG_OFFENCE : 0;
        givestep(watched, ASSIGN_cmd(STEP_AFTERWHISTLE, c.kind, 0));
        ASSERT_EQ(ASSIGN_current(watched), STEP_AFTERWHISTLE);
        hitter->queue[0].code = c.hitterstep;
        hitter->controller = c.user ? PLAYERCTRL_USER : 0;
        gamestate.deadballdelay = c.deadball;
        watched->attacker = hitter;
        watched->hitmeter = c.hit;
        EXPECT_EQ(watched->routines.tick(watched), c.ends ? 1 : 0);
        // A roll hands him a new step (down, or the block); the watch that merely ends keeps its own.
        EXPECT_EQ(ASSIGN_current(watched) != STEP_AFTERWHISTLE, c.rolled);
    }
    hitter->controller = 0;
    gamestate.deadballdelay = 0;
}

TEST_F(AfterPlay, TheWatchHoldsTheHitsDuringItsDelayAndEndsAfterFortyTicks)
{
    gamestate.down = 1;
    PlayerRec* watched = player(0, 0);
    givestep(watched, ASSIGN_cmd(STEP_AFTERWHISTLE, 1, 10));
    int ticks = 0;
    for (;;) {
        bool delayed = ticks * frameticks < 10;
        watched->hitmeter = 50;
        if (watched->routines.tick(watched) != 0 || ++ticks > 200)
            break;
        EXPECT_EQ(watched->hitmeter, delayed ? 0 : 50) << ticks;
    }
    EXPECT_EQ(ticks * frameticks, 10 + 40);
}

// The scorer of team 13 against team 3, with the ball, after the whistle.
class Celebration : public AfterPlay {
protected:
    void SetUp() override
    {
        AfterPlay::SetUp();
        TEAM_game0()->header.teamid = 13;
        TEAM_game1()->header.teamid = 3;
        scorer = player(0, 4);
        scorer->formationpos = 1;
        place(scorer, 3, 52);
        putball(3, 52, 1);
        BALL_givecarrier(scorer);
        PlayFlags = 0;
        extradelay = 210;
        gamestate.down = 1;
    }
    PlayerRec* scorer = nullptr;
};

TEST_F(Celebration, TooLittleMemoryEndsAtOnceAfterTheSameDraws)
{
    struct Outcome {
        uint32_t draws;
        uint8_t current;
        bool outofplay, colliding;
        int16_t delay;
    };
    auto celebrate = [&]() {
        extradelay = 210;
        scorer->flags &= ~PLAYERFLAG_OUTOFPLAY;
        scorer->body->flags |= BODY_COLLIDES;
        uint32_t before = RAND_drawcount();
        givestep(scorer, ASSIGN_cmd(37, 255));
        return Outcome{RAND_drawcount() - before, ASSIGN_current(scorer), bool(scorer->flags & PLAYERFLAG_OUTOFPLAY),
                       bool(scorer->body->flags & BODY_COLLIDES), extradelay};
    };
    Outcome enough = celebrate();
    // No dance can load here: the dance ends at once, and after one of its own (20..22) the rotation
    // draws its next index.
    uint32_t rotation = TDANIM_shownindex() >= TDANIM_ROTATION ? 1u : 0u;
    EXPECT_EQ(enough.current, 37);
    EXPECT_TRUE(enough.outofplay);
    EXPECT_FALSE(enough.colliding);
    EXPECT_EQ(enough.delay, 30);
    EXPECT_EQ(scorer->queue[1].code, STEP_GETUP);

    shortenarena(2000);
    ASSERT_LT(MEM_lastblock(0), 24000);
    Outcome little = celebrate();
    EXPECT_EQ(little.draws + rotation, enough.draws) << "stream 0 advances alike";
    EXPECT_EQ(little.draws, 1u) << "team 13's team-celebration draw";
    EXPECT_NE(little.current, 37);
    EXPECT_FALSE(little.outofplay);
    EXPECT_TRUE(little.colliding);
    EXPECT_EQ(little.delay, 210);
}

TEST_F(Celebration, TheKindFollowsTheNameAndTheTeams)
{
    struct Case {
        const char* what;
        uint8_t own, other;
        int16_t lead;
        bool named;
        uint8_t param;
        bool draws;
        std::vector<int> kinds;   // possible dances shown (5: left to the rotation)
    };
    const Case cases[] = {
        {"the named player walks", 50, 51, 0, true, 255, false, {20}},
        {"team 3 dances 22", 3, 50, 0, false, 255, true, {22, 5}},
        {"team 149 dances 21", 149, 50, 0, false, 255, true, {21, 5}},
        {"a team far ahead of team 145 may dance 22", 50, 145, 21, false, 255, true, {22, 5}},
        {"a team not far enough ahead keeps the rotation", 50, 145, 14, false, 255, false, {5}},
        {"the script's kind stands", 3, 50, 0, false, 12, false, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEAM_game0()->header.teamid = c.own;
        TEAM_game1()->header.teamid = c.other;
        TEAM_game0()->score = int16_t(c.lead);
        TEAM_game1()->score = 0;
        TEAM_game0()->onfield[4] = 7;
        std::memset(TEAM_game0()->players[7].name, 0, sizeof TEAM_game0()->players[7].name);
        if (c.named)
            std::strcpy(TEAM_game0()->players[7].name, TDCELEB_NAME);
        TDANIM_nextindex = 5;
        extradelay = 210;
        uint32_t before = RAND_drawcount();
        givestep(scorer, ASSIGN_cmd(37, c.param));
        // The dance cannot load here and ends at once; after 20..22 the rotation draws again.
        uint8_t shown = TDANIM_shownindex();
        EXPECT_EQ(RAND_drawcount() - before, (c.draws ? 1u : 0u) + (shown >= TDANIM_ROTATION ? 1u : 0u));
        EXPECT_NE(std::find(c.kinds.begin(), c.kinds.end(), shown), c.kinds.end()) << int(shown);
        BALL_givecarrier(scorer);
    }
    // Teams 31 to 49 and the quarterback never celebrate.
    TEAM_game0()->header.teamid = 31;
    givestep(scorer, ASSIGN_cmd(37, 12));
    EXPECT_NE(ASSIGN_current(scorer), 37);
}

TEST_F(AfterPlay, TheQuarterbacksClockPlays)
{
    gamestate.down = 2;
    PlayFlags = PLAYFLAG_BALLLIVE;
    PlayerRec* qb = player(0, 0);
    place(qb, 0, -5);
    BALL_givecarrier(qb);

    // Kneel: down at once, the play ends at the spot on the next tick.
    givestep(qb, ASSIGN_cmd(42, 1));
    EXPECT_TRUE(qb->flags & PLAYERFLAG_OUTOFPLAY);
    uint16_t events = GAME_eventcount();
    EXPECT_EQ(qb->routines.tick(qb), 1);
    ASSERT_EQ(GAME_eventcount(), events + 1);
    EXPECT_EQ(GAME_getevent(events)->op, EVENT_CARRIERENDED);
    EXPECT_NE(extradelay, 0) << "the play is ending";
    extradelay = 0;

    // Spike: the throw's spike on the next tick.
    givestep(qb, ASSIGN_cmd(42, 2));
    EXPECT_EQ(ASSIGN_current(qb), 42);

    // Steps back: 1.5 yards running, 1 yard backpedalling.
    struct Back {
        uint8_t kind;
        double back;
        uint8_t mode;
    };
    for (Back b : {Back{3, 1.5, MOVE_RUN}, Back{4, 1, MOVE_BACKPEDAL}}) {
        SCOPED_TRACE(int(b.kind));
        place(qb, 0, -5);
        givestep(qb, ASSIGN_cmd(42, b.kind));
        EXPECT_EQ(qb->routines.tick(qb), 0);
        EXPECT_EQ(qb->runrequest, b.mode);
        EXPECT_EQ(qb->runheading, 2048);
        place(qb, 0, -5 - b.back + 0.05);
        EXPECT_EQ(qb->routines.tick(qb), 0);
        place(qb, 0, -5 - b.back);
        EXPECT_EQ(qb->routines.tick(qb), 1);
    }
}

}  // namespace
