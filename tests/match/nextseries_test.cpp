// End of play and the next series: the opening kickoff of a computer-versus-computer demo match
// (set up, called, lined up and snapped), the end of a play with and without time left, the
// computer's time-outs, the minute warnings and the walkers put on their spots.
#include <gtest/gtest.h>

#include "assign/assign.h"
#include "engine/objects.h"
#include "league/playbook.h"
#include "match/events.h"
#include "match/match_fixture.h"
#include "match/nextseries.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/playscripts.h"

namespace {

using PlayCycle = MatchWorld;

// What the match cannot do yet by itself is done here each pass: the play-calling screen closes as
// soon as it opens, and, with no player animations in the match, stances count as taken, officials
// as standing and the ball as spotted once both teams are set.
void standin()
{
    if (pcallscreen != 0)
        pcallscreen = 0;
    if (PlayFlags & PLAYFLAG_BALLLIVE)
        return;
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
            if (PlayerRec* p = PLAYER_get(side, slot); p && ASSIGN_current(p) == STEP_STANCE) {
                ASSIGN_pop(p);
                ASSIGN_start(p);
            }
    for (int i = 0; i < 4; i++)
        gamestate.officials[i].action = ACTION_STAND;
    if (sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET && ball.state == BALL_DEAD &&
        !gamestate.ballcarrier) {
        ball.state = BALL_ATSPOT;
        gamestate.ballofficial = nullptr;
        if (ObjRecord* body = BALL_body()) {
            body->pos[0] = ball.spotx;
            body->pos[1] = ball.spoty;
            body->pos[2] = 0;
        }
    }
}

// The play word of the side's book's default-call entry.
int16_t entryplay(int book, int entry) { return int16_t(PLAYBK_findplay(book, PLAYBK_audible(book, entry))); }

TEST_F(PlayCycle, DemoOpeningKickoffIsCalledLinedUpAndSnapped)
{
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    bool bothset = false;
    int16_t kickcall = -1, returncall = -1;
    ASSERT_TRUE(rununtil(
        [&]() {
            standin();
            if (!bothset && sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET) {
                bothset = true;
                returncall = coach.offencecall;
                kickcall = coach.defencecall;
                EXPECT_EQ(gamestate.down, DOWN_KICKOFF);
                EXPECT_TRUE(PlayFlags & PLAYFLAG_PRESNAP);
                EXPECT_EQ(cointosswinner, int16_t(defenceside)) << "the kicking side receives the second half";
            }
            return (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
        },
        20000));
    ASSERT_TRUE(bothset);
    // The kicking team (the defence) kicks its book's kickoff play; the receivers return.
    EXPECT_EQ(kickcall & CALL_PLAY, entryplay(1, 2));
    EXPECT_EQ(returncall & CALL_PLAY, entryplay(0, 2));
    EXPECT_EQ(sidestate[0], SIDESTATE_MUSTCALL);
    EXPECT_EQ(sidestate[1], SIDESTATE_MUSTCALL);
    ASSERT_GE(GAME_eventcount(), 1);
    EXPECT_EQ(GAME_getevent(0)->op, EVENT_SNAP);
    EXPECT_EQ(coach.offencecall, -1) << "a kickoff's calls are forgotten at the snap";
    EXPECT_EQ(coach.defencecall, -1);
}

}  // namespace
