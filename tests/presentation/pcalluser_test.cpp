// A user calls his plays on the play-calling screen: an exhibition in the process with a scripted
// pad on the home team that every 0.6 s moves down one formation, presses play button 2 (pad button
// 1: picks the formation) and play button 3 (pad button 2: the third play of the first page). On
// each screen of the home team the play it chose is the book's play at that place, the match takes
// it, and it is the play its team runs at the snap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/controllers.h"
#include "league/playbook.h"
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
};

// What one screen of the home team came to.
struct UserScreen {
    int side = -1;               // the home team's side on the screen
    int16_t formation = -1, set = -1;  // where it picked its formation
    int16_t chosen = -1;         // the play word it chose
    int16_t expected = -1;       // the book's play at the third place of that set's first page
    int16_t applied = -1;        // the play the match took when the screen closed
    int16_t atsnap = -1;         // its team's play when the ball went live
};

TEST_F(PcallUser, TheUsersPlayIsTheBooksPlayAtThePlaceAndRunsAtTheSnap) {
    arcademode = 0;
    currentmode = GAME_start;
    std::vector<UserScreen> screens;
    UserScreen now;
    bool formationseen = false, live = false;
    int16_t lastscreen = 0;
    auto step = [&]() {
        if (currentmode != GAME_framecallback) return false;
        if (pcallscreen == 3 && now.side < 0) {
            const int side = offenceside == 0 ? PCALL_OFFENCE : PCALL_DEFENCE;
            if (PCALL_user(side)) now.side = side;
        }
        if (now.side >= 0) {
            const PcallSide& s = pcallsides[now.side];
            if ((s.flags & PCF_FORMATION) && !formationseen) {
                formationseen = true;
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
            if ((s.flags & PCF_PICKED) && now.chosen < 0 && pcall.chosen[now.side] >= 0)
                now.chosen = pcall.chosen[now.side];
        }
        // The screen closed: the match's call of the home team's side.
        if (lastscreen != 0 && pcallscreen == 0 && now.side >= 0) {
            now.applied = now.side == PCALL_OFFENCE ? coach.offencecall : coach.defencecall;
            live = false;
        }
        lastscreen = pcallscreen;
        if (now.applied >= 0 && !live && (PlayFlags & PLAYFLAG_BALLLIVE)) {
            live = true;
            const TeamRecord* team = TEAM_data(0);
            now.atsnap = team ? team->playslot : -1;
            screens.push_back(now);
            now = UserScreen{};
            formationseen = false;
        }
        return screens.size() >= 4;
    };
    ASSERT_TRUE(rununtil(step, 60000)) << screens.size() << " of the home team's screens came to a snap";
    int down = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const UserScreen& u = screens[i];
        SCOPED_TRACE("screen " + std::to_string(i) + " side " + std::to_string(u.side));
        ASSERT_GE(u.chosen, 0) << "the user picked no play";
        ASSERT_GE(u.expected, 0);
        EXPECT_EQ(u.chosen & CALL_PLAY, u.expected) << "formation " << u.formation << " set " << u.set;
        EXPECT_EQ(u.applied & CALL_PLAY, u.expected) << "the match took another play";
        EXPECT_EQ(u.atsnap, u.expected) << "another play ran at the snap";
        down += u.formation > 0;
    }
    EXPECT_GT(down, 0) << "the pad's down never moved a formation";
}

}  // namespace
