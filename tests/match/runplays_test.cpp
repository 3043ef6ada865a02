// The run plays of our playbooks in a whole computer-against-computer match on the built data set:
// every designed run to an inside hole hands the ball to the back its hand-off step names, beside the
// quarterback and with the back already running forward, before the ball reaches the line; so does
// every run from the shotgun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assign/assign.h"
#include "assign/offence.h"
#include "match/match_fixture.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "league/playbook.h"
#include "match/player.h"
#include "match/playcalls.h"
#include "match/playscripts.h"

namespace {

using RunPlays = MatchWorld;

struct DesignedRun {
    int carrier = -1;           // the slot the hand-off step names
    int hole = 10;
    PlayerRec* qb = nullptr;
    PlayerRec* takenby = nullptr;
    int takenslot = -1;         // his slot, noted then: the records are gone once the match ends
    bool flew = false;          // the ball left the quarterback's hands without a carrier first
    double gap = 0, depth = 0, forward = 0;
    bool qbheld = false;        // the quarterback got the snap
    bool linedup = false;       // the back stood in his formation place at the snap
    bool ended = false;         // the play ran past the hand-off's time (a match may stop in one)
};

TEST_F(RunPlays, AnInsideRunHandsTheBallToTheNamedBackBesideTheQuarterback)
{
    linkanimations();
    std::vector<DesignedRun> runs;
    DesignedRun* current = nullptr;
    bool live = false;
    auto watch = [&]() {
        if (pcallscreen != 0)
            pcallscreen = 0;
        bool nowlive = (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
        if (nowlive && !live) {
            current = nullptr;
            uint32_t size;
            const uint8_t* play = PLAY_current(offenceside, &size);
            PlayerRec* qb = PLAYER_get(offenceside, 0);
            bool run = play && size >= 4 && ((play[2] | play[3] << 8) & 0x6000) == 0x4000;
            for (int i = 0; run && qb && i < ASSIGN_QUEUESIZE && qb->queue[i].code; i++)
                if (qb->queue[i].code == 11 && qb->queue[i].param[1] == 0 && offencedata.hole >= 1 &&
                    offencedata.hole <= 4) {
                    runs.push_back({qb->queue[i].param[0] & 0x7F, offencedata.hole, qb});
                    current = &runs.back();
                    // A snap taken before the sides lined up (players still walking to their places)
                    // shows no formation: not judged.
                    PlayerRec* back = PLAYER_get(offenceside, current->carrier);
                    current->linedup = back && back->body && qb->body &&
                                       PLAYER_approxdist(back->body->pos[0] - qb->body->pos[0],
                                                         back->body->pos[1] - qb->body->pos[1]) <= 8 * YARD;
                }
        }
        // A play that stops before the hand-off's time (the match ending in it) or whose snap never
        // reached the quarterback is not judged.
        if (live && current && offencestate.sincesnap >= 60)
            current->ended = true;
        if (live && current && gamestate.ballcarrier == current->qb)
            current->qbheld = true;
        live = nowlive;
        if (current && live && !current->takenby && !(PlayFlags & PLAYFLAG_CROSSEDLINE)) {
            PlayerRec* c = gamestate.ballcarrier;
            if (!c && ball.state == BALL_PITCH)
                current->flew = true;
            if (c && c != current->qb && c->side == offenceside) {
                current->takenby = c;
                current->takenslot = c->slot;
                const double yard = YARD;
                current->gap = PLAYER_approxdist(c->body->pos[0] - current->qb->body->pos[0],
                                                 c->body->pos[1] - current->qb->body->pos[1]) / yard;
                current->depth = (ball.spoty - c->body->pos[1]) / yard;
                current->forward = c->body->vel[1] / yard;
            }
        }
        return false;
    };
    // Whole matches of a few seeds, so that runs from under centre and from the shotgun both come up.
    for (uint32_t seed : {77u, 5u, 11u}) {
        if (seed != SEED) {
            endmatch();
            resetworld(seed);
        }
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        live = false;
        current = nullptr;
        runs.reserve(runs.size() + 64);
        rununtil(watch, 200000);
    }
    std::erase_if(runs, [](const DesignedRun& r) { return !r.ended || !r.qbheld || !r.linedup; });
    ASSERT_GE(runs.size(), 8u) << "the matches called too few inside runs to judge";
    for (const DesignedRun& r : runs) {
        SCOPED_TRACE("hole " + std::to_string(r.hole) + ", carrier slot " + std::to_string(r.carrier));
        ASSERT_NE(r.takenby, nullptr) << "the quarterback kept the ball";
        EXPECT_EQ(r.takenslot, r.carrier);
        EXPECT_FALSE(r.flew) << "a pitch instead of a hand-off";
        EXPECT_LE(r.gap, 2.0) << "the ball jumped to a back out of reach";
        EXPECT_GT(r.forward, 0) << "the back takes the ball running forward";
        EXPECT_GE(r.depth, 2.0);
        EXPECT_LE(r.depth, 6.0);
    }
}


// The shotgun's designed runs (no option to keep), called on every down: the quarterback hands the
// ball to the back his hand-off step names, who takes it behind the line running forward. (With the
// back meshing level with the quarterback his first step up the field put him ahead, and the
// quarterback kept the ball on nearly every draw.)
TEST_F(RunPlays, AShotgunRunHandsTheBallToTheNamedBack)
{
    linkanimations();
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 20000));
    // Every style's book holds the same plays in the same order.
    auto playnamed = [](const char* name) {
        for (uint32_t i = 0; i < PLAYBK_playcount(0); i++) {
            const uint8_t* header = PLAYBK_playhdr(0, i);
            const char* n = header ? PLAYBK_name(0, uint32_t(header[PLAYHDR_NAME] | header[PLAYHDR_NAME + 1] << 8)) : nullptr;
            if (n && std::string(n) == name)
                return int32_t(i);
        }
        return int32_t(-1);
    };
    const int32_t saved = launchoptions.forceplay;
    for (const char* name : {"GUN DRAW", "SPREAD ZONE"}) {
        SCOPED_TRACE(name);
        int32_t play = playnamed(name);
        ASSERT_GE(play, 0);
        launchoptions.forceplay = play;
        int runs = 0, kept = 0, pitched = 0, standing = 0;
        bool live = false, watching = false, taken = false;
        PlayerRec* back = nullptr;
        rununtil(
            [&]() {
                pcallscreen = 0;
                bool nowlive = (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
                PlayerRec* qb = PLAYER_get(offenceside, 0);
                if (nowlive && !live) {
                    watching = false;
                    bool forced = (coach.offencecall & 0x1FFF) == play;
                    for (int i = 0; forced && qb && i < ASSIGN_QUEUESIZE && qb->queue[i].code; i++)
                        if (qb->queue[i].code == 11) {
                            back = PLAYER_get(offenceside, qb->queue[i].param[0] & 0x7F);
                            watching = back != nullptr;
                            taken = false;
                        }
                }
                live = nowlive;
                if (!watching || !live)
                    return false;
                PlayerRec* c = gamestate.ballcarrier;
                if (!c && ball.state == BALL_PITCH && !taken) {
                    pitched++, taken = true;
                } else if (c == back && !taken) {
                    taken = true;
                    runs++;
                    standing += c->body->vel[1] <= 0;
                } else if (c == qb && !taken && ASSIGN_current(qb) == 9) {
                    kept++, taken = true;
                }
                if (taken)
                    watching = false;
                return runs + kept + pitched >= 10;
            },
            200000);
        EXPECT_EQ(runs + kept + pitched, 10) << "the match called too few of the play";
        EXPECT_EQ(kept, 0) << "the quarterback kept the ball";
        EXPECT_EQ(pitched, 0) << "a pitch instead of a hand-off";
        EXPECT_EQ(standing, 0) << "the back took the ball standing or going back";
    }
    launchoptions.forceplay = saved;
}

}  // namespace
