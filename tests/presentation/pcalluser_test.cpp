// A user calls his plays on the play-calling screen: an exhibition in the process with a scripted
// pad on the home team that every 0.6 s moves down one formation, presses play button 2 (pad button
// 1: picks the formation) and play button 3 (pad button 2: the third play of the first page). On
// each screen of the home team the play it chose is the book's play at that place, the match takes
// it, and it is the play its team runs at the snap. The match goes on from screen to screen: it
// never stops with the ball dead before the snap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

#include "engine/controllers.h"
#include "game/programmain.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/match_fixture.h"
#include "match/playcalls.h"
#include "match/state.h"
#include "presentation/playcalling.h"

namespace {

namespace fs = std::filesystem;

class PcallUser : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        fillservices();
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        linkanimations();
        script = root / "pad.txt";
        std::ofstream out(script);
        out << "device pad \"Scripted pad\"\n";
        for (int t = 600; t <= 600000; t += 600) {
            out << t << " axis 0 y 32767\n" << t + 100 << " axis 0 y 0\n";
            out << t + 200 << " button 0 1 down\n" << t + 300 << " button 0 1 up\n";
            out << t + 400 << " button 0 2 down\n" << t + 500 << " button 0 2 up\n";
        }
        out.close();
        launchoptions.input = script.string();
        ASSERT_EQ(initcontrollers(), 1);
        ctrlactive[0] = 0;
        ctrlactive[1] = CTRLLIST_END;
        ctrlside[0] = 0;
    }
    fs::path script;

    // Main-loop passes as rununtil's; a loop of its own inside a pass (a highlight's playback) waits a
    // 60 Hz frame of virtual time at each flip after the pass's first, as a display would.
    bool runpaced(const std::function<bool()>& done, int passes)
    {
        static int flips;
        const HardwareServices kept = hardwareservices;
        hardwareservices.fliprender = []() {
            if (++flips > 1)
                PLAT_advanceclock(17);
            return 1;
        };
        const bool ok = rununtil([&]() { flips = 0; return done(); }, passes);
        hardwareservices = kept;
        return ok;
    }
};

// What one screen of the home team came to.
struct UserScreen {
    int side = -1;                     // the home team's side on the screen
    int16_t down = 0;
    int16_t formation = -1, set = -1;  // where it picked its formation
    int16_t chosen = -1;               // the play word it chose
    int16_t expected = -1;             // the book's play at the third place of that set's first page
    int16_t applied = -1;              // the play the match took when the screen closed
    int32_t atsnap = -1;               // its team's play when the ball went live
    uint32_t closed = 0, snapped = 0;  // the frames the screen closed and the ball went live
    int16_t clockatsnap = -1;          // the play clock's seconds when the ball went live
};

// The home team's screens of the match now set up, up to `wanted` of them that came to a snap.
std::vector<UserScreen> userscreens(const std::function<bool(const std::function<bool()>&, int)>& run, size_t wanted) {
    std::vector<UserScreen> screens;
    UserScreen now;
    bool picked = false, waiting = false;
    int16_t lastscreen = 0;
    auto step = [&]() {
        if (currentmode != GAME_framecallback) return false;
        if (pcallscreen == 3 && now.side < 0) {
            const int side = offenceside == 0 ? PCALL_OFFENCE : PCALL_DEFENCE;
            if (PCALL_user(side)) {
                now.side = side;
                now.down = gamestate.down;
            }
        }
        if (now.side >= 0 && pcallscreen != 0) {
            const PcallSide& s = pcallsides[now.side];
            // The formation phase ends with the pick: the cursor stands on the picked set.
            if (!(s.flags & PCF_FORMPHASE) && !picked) {
                picked = true;
                now.formation = PLAYBK_cursorlevel(&s.cursor, 0);
                now.set = PLAYBK_cursorlevel(&s.cursor, 1);
                PlaybookCursor c = s.cursor;
                const int32_t n = PLAYBK_cursorcount(&c, 2);
                if (n > 0) {
                    PLAYBK_cursorset(&c, 2, int16_t(2 % n));
                    uint16_t word = 0;
                    PLAYBK_cursorpair(&c, 2, &word, nullptr);
                    now.expected = int16_t(word & CALL_PLAY);
                }
            }
            if (s.status == PCSTATUS_CALLED && now.chosen < 0) now.chosen = pcall.chosen[now.side];
        }
        // The screen closed: the match's call of the home team's side.
        if (lastscreen != 0 && pcallscreen == 0 && now.side >= 0 && !waiting) {
            now.applied = now.side == PCALL_OFFENCE ? coach.offencecall : coach.defencecall;
            now.closed = framecounter;
            waiting = true;
        }
        lastscreen = pcallscreen;
        if (waiting && (PlayFlags & PLAYFLAG_BALLLIVE)) {
            const TeamRecord* team = TEAM_data(0);
            now.atsnap = team ? int32_t(team->playrecord) - 1 : -1;
            now.snapped = framecounter;
            now.clockatsnap = gamestate.playclock;
            screens.push_back(now);
            now = UserScreen{};
            picked = waiting = false;
        }
        return screens.size() >= wanted;
    };
    run(step, 60000);
    return screens;
}

// Each screen: the pick is the book's play at the place, the match takes it and runs it, and the
// user snaps (or kicks) within seconds of his call: the pad presses the snap button every 0.6 s. On
// the user's defensive screens the snap is the computer offence's, at the play-clock second it draws
// once it is set (a kickoff's teams leaving and the offence walking up come first): it comes before
// the play clock runs out.
void checkscreens(const std::vector<UserScreen>& screens) {
    for (size_t i = 0; i < screens.size(); ++i) {
        const UserScreen& u = screens[i];
        SCOPED_TRACE("screen " + std::to_string(i) + " side " + std::to_string(u.side) + " down " +
                     std::to_string(u.down) + " formation " + std::to_string(u.formation) + " set " +
                     std::to_string(u.set));
        ASSERT_GE(u.chosen, 0) << "the user picked no play";
        ASSERT_GE(u.expected, 0);
        EXPECT_EQ(u.chosen & CALL_PLAY, u.expected);
        EXPECT_EQ(u.applied & CALL_PLAY, u.expected) << "the match took another play";
        EXPECT_EQ(u.atsnap, u.expected) << "another play ran at the snap";
        if (u.side == PCALL_OFFENCE || u.down == DOWN_KICKOFF)   // his own snap or kick
            EXPECT_LT(u.snapped - u.closed, 20u * 60) << "the ball stayed dead after the call";
        else
            EXPECT_GT(u.clockatsnap, 0) << "the computer offence let the play clock run out";
    }
}

TEST_F(PcallUser, TheUsersPlayIsTheBooksPlayAtThePlaceAndRunsAtTheSnap) {
    arcademode = 1;
    currentmode = GAME_start;
    // Paced: a big play brings its highlight, whose playback runs frames of its own.
    const auto run = [this](const std::function<bool()>& done, int passes) { return runpaced(done, passes); };
    const std::vector<UserScreen> screens = userscreens(run, 8);
    ASSERT_EQ(screens.size(), 8u) << "of the home team's screens came to a snap";
    checkscreens(screens);
    int moved = 0, sides[2] = {};
    for (const UserScreen& u : screens) {
        moved += u.formation > 0;
        sides[u.side]++;
    }
    EXPECT_GT(moved, 0) << "the pad's down never moved a formation";
    EXPECT_GT(sides[PCALL_OFFENCE], 0);
    EXPECT_GT(sides[PCALL_DEFENCE], 0);
}

// In the traditional style the kickoff has its screen too: the kicking user moves down a formation
// and picks, and his team kicks off (a formation of another situation, the free kick's punt, would
// wait for a snap that never comes).
TEST_F(PcallUser, TheKickingUserCallsAKickoffThatIsKicked) {
    arcademode = 0;
    currentmode = GAME_start;
    const auto run = [this](const std::function<bool()>& done, int passes) { return rununtil(done, passes); };
    const std::vector<UserScreen> screens = userscreens(run, 2);
    ASSERT_EQ(screens.size(), 2u) << "of the home team's screens came to a snap";
    checkscreens(screens);
    EXPECT_EQ(screens[0].down, DOWN_KICKOFF);
    EXPECT_EQ(screens[0].side, PCALL_DEFENCE) << "the kicking team is the screen's defence";
    EXPECT_EQ(screens[1].side, PCALL_DEFENCE) << "the receiving team has the ball after the kickoff";
    EXPECT_GE(screens[1].down, 1);
}

// A traditional match over the home team's first twenty-four screens: its kickoffs, the drives it
// defends, its own drives and the kickoff it returns. Every screen comes to a snap (the computer
// offence is never kept waiting by a defence lined up on the wrong side of the ball, nor the user's),
// and each runs the play the user chose.
TEST_F(PcallUser, TraditionalMatchRunsTheUsersPlaysOnBothSidesOfTheBall) {
    arcademode = 0;
    currentmode = GAME_start;
    const auto run = [this](const std::function<bool()>& done, int passes) { return runpaced(done, passes); };
    const std::vector<UserScreen> screens = userscreens(run, 24);
    ASSERT_EQ(screens.size(), 24u) << "of the home team's screens came to a snap";
    checkscreens(screens);
    int sides[2] = {}, kickoffs[2] = {};
    for (const UserScreen& u : screens) {
        sides[u.side]++;
        kickoffs[u.side] += u.down == DOWN_KICKOFF;
    }
    EXPECT_GT(sides[PCALL_OFFENCE] - kickoffs[PCALL_OFFENCE], 0) << "no scrimmage screen on offence";
    EXPECT_GT(sides[PCALL_DEFENCE] - kickoffs[PCALL_DEFENCE], 0) << "no scrimmage screen on defence";
    EXPECT_GT(kickoffs[PCALL_OFFENCE], 0) << "no kickoff returned";
    EXPECT_GT(kickoffs[PCALL_DEFENCE], 0) << "no kickoff kicked";
}

}  // namespace
