// Play calls and audibles: the button roles of the four layouts, the audible choice buttons at a
// kickoff and at a scrimmage down, a cancelled audible whose remembered play must stay, and which
// audibles the computer defence may answer; a user's free kick after a safety; lining up.
#include <gtest/gtest.h>

#include <string>

#include "assign/assign.h"
#include "league/depthchart.h"
#include "league/playbook.h"
#include "league/putplayer.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/buttonroles.h"
#include "match/events.h"
#include "match/match_fixture.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/snap.h"

namespace {

TEST(ButtonRoles, LayoutSlotsChooseTheRoleButtons)
{
    struct Case {
        uint8_t slot;
        uint32_t audible, snap, gesture, crowd;
    };
    const Case cases[] = {
        {0, 0x80000000, 0x40000000, 0x20000000, 0x2000000}, {4, 0x80000000, 0x40000000, 0x20000000, 0x2000000},
        {1, 0x20000000, 0x40000000, 0x80000000, 0x1000000}, {6, 0x20000000, 0x40000000, 0x80000000, 0x1000000},
        {7, 0x20000000, 0x40000000, 0x80000000, 0x2000000}, {3, 0x80000000, 0x40000000, 0x20000000, 0x1000000},
        {8, 0x80000000, 0x40000000, 0x20000000, 0x1000000},
        {200, 0x80000000, 0x40000000, 0x20000000, 0x2000000},   // a slot out of range plays layout 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.slot));
        buttonlayoutslot[5] = c.slot;
        EXPECT_EQ(JOY_rolebutton(5, ROLE_AUDIBLE), c.audible);
        EXPECT_EQ(JOY_rolebutton(5, ROLE_SNAP), c.snap);
        EXPECT_EQ(JOY_rolebutton(5, ROLE_SWITCH), c.gesture);
        EXPECT_EQ(JOY_rolebutton(5, ROLE_CROWD), c.crowd);
        EXPECT_TRUE(AI_snapbutton(5, c.snap | 0x1));
        EXPECT_FALSE(AI_snapbutton(5, c.audible));
    }
    buttonlayoutslot[5] = 0;
    EXPECT_EQ(JOY_rolebutton(-1, ROLE_SNAP), 0x40000000u);
    EXPECT_EQ(JOY_rolebutton(0, BUTTON_ROLES), 0u);
}

// A demo match at its opening kickoff with both teams set, so books, players and team tables exist.
class Audibles : public MatchWorld {
protected:
    void start()
    {
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        ASSERT_TRUE(rununtil(
            []() {
                pcallscreen = 0;
                return sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET;
            },
            20000));
    }
    // Audible entry n of the offence: play n + 1 with slot byte n.
    static void fillaudibles()
    {
        TeamRecord* team = TEAM_data(offenceside);
        for (int n = 0; n < CALL_PAIRS; n++) {
            team->calls1[n][1] = uint16_t(n + 1);
            team->calls2[n][1] = uint16_t(n);
        }
    }
    // Draws of the play-call module in stream 0's log since the streams started.
    static int callsdraws()
    {
        int n = 0;
        for (const std::string& entry : drawlog())
            n += entry.find("playcalls.cpp") != std::string::npos;
        return n;
    }
    // The first play of the offence's book with the step (first parameter when not negative), or
    // without any kick, punt or aimed pass when code is 0.
    static int16_t findplay(uint8_t code, int param)
    {
        for (uint32_t i = 0; i < PLAYBK_playcount(0); i++) {
            bool plain = !AI_playhas(0, i, 33, -1) && !AI_playhas(0, i, 32, -1) && !AI_playhas(0, i, 42, 0);
            if (code ? AI_playhas(0, i, code, param) : plain)
                return int16_t(i);
        }
        return -1;
    }
};

TEST_F(Audibles, ChoiceButtonsPickTheSlotsOfTheDown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    fillaudibles();
    struct Case {
        const char* name;
        int16_t down;
        uint32_t buttons;
        int16_t expect;      // the offence's call afterwards; 0 = unchanged
    };
    const Case cases[] = {
        {"scrimmage, first choice", 1, 0x80000000, 7},
        {"scrimmage, sixth choice", 2, 0x1000000, 12},
        {"scrimmage, first in order wins", 3, 0x40000000 | 0x8000000, 8},
        {"scrimmage, a button outside the choices", 1, 0x100000, 0},
        {"kickoff, first choice", DOWN_KICKOFF, 0x80000000, 13},
        {"kickoff, third choice", DOWN_KICKOFF, 0x20000000, 15},
        {"kickoff, fourth and later choices are not offered", DOWN_KICKOFF, 0x4000000 | 0x1000000, 0},
    };
    gamestate.offencecontrol = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamestate.down = c.down;
        coach.offencecall = 0;
        audiblepending[offenceside] = -1;
        AI_audiblebuttons(offenceside, c.buttons);
        EXPECT_EQ(coach.offencecall, c.expect);
        if (c.expect) {
            EXPECT_EQ(audiblepending[offenceside], 0) << "the banner goes";
        }
    }
    gamestate.offencecontrol = 0;
}

TEST_F(Audibles, CancelKeepsAnAudibleOverARememberedKickOrAimedPass)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* name;
        uint8_t code;
        int param;
        bool stays;
    };
    const Case cases[] = {
        {"remembered field goal", 33, -1, true},
        {"remembered punt", 32, -1, true},
        {"remembered ordinary play", 0, 0, false},
    };
    gamestate.down = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t remembered = findplay(c.code, c.param);
        ASSERT_GE(remembered, 0) << "the book has such a play";
        int16_t audible = remembered == 1 ? 2 : 1;
        coach.rememberedoffence = remembered;
        coach.rememberedoffslot = -1;
        AI_setcall(offenceside, audible);
        AI_cancelaudible(offenceside);
        EXPECT_EQ(coach.offencecall, c.stays ? audible : remembered);
    }
}

TEST_F(Audibles, OnlyAUserOffencesAudibleGivesTheDefenceSomethingToAnswer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    gamestate.down = 1;
    for (int16_t control : {0, 0x41}) {
        SCOPED_TRACE(control);
        gamestate.offencecontrol = control;
        coach.audiblecalled = 0;
        AI_audibleapplied(offenceside);
        EXPECT_EQ(coach.audiblecalled, control ? 1 : 0);
        EXPECT_TRUE(PlayFlags & PLAYFLAG_PRESNAP);
        EXPECT_EQ(setat, gamestate.playclock - 3);
    }
    gamestate.offencecontrol = 0;
}

}  // namespace

namespace {

// The free kick after a safety keeps its calls and its kicking side is never set, but a user's kicker
// must still kick: the side's controller gets its player, a snap press held since the last play is not
// taken for a new one, and a new press kicks.
TEST_F(Audibles, AUsersFreeKickAfterASafetyIsKicked)
{
    // A controller on each side: the kicking side's user kicks, so the computer never does.
    const uint8_t list[] = {0, 1};
    const uint8_t sides[] = {0, 1};
    JOY_setctrllist(list, sides, 2);
    linkanimations();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(rununtil([]() { return AI_readytosnap() != 0; }, 4000));
    ASSERT_EQ(gamestate.down, DOWN_KICKOFF);
    const int side = defenceside;
    const uint8_t controller = uint8_t(side);
    const uint32_t snap = JOY_rolebutton(controller, ROLE_SNAP);
    ASSERT_EQ(AI_usercontroller(side), controller);
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
        PLAYER_releasecontrol(PLAYER_get(side, slot));
    gamestate.controlled[controller] = nullptr;
    PlayFlags |= PLAYFLAG_FREEKICK | PLAYFLAG_PRESNAP;
    setat = -1;
    BALL_givecarrier(PLAYER_get(side, 0));   // the kicker holds the ball
    ASSERT_NE(AI_readytosnap(), 0);
    audiblebuttons[side] = snap;               // held at the end of the last play

    const struct {
        const char* what;
        uint32_t buttons;
        bool kicked;
    } steps[] = {
        {"still held", snap, false},
        {"released", 0, false},
        {"pressed again", snap, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        gamestate.stepbuttons[controller] = step.buttons;
        GAME_clearevents();
        AI_defenseside();
        EXPECT_EQ(GAME_eventcount() > 0 && GAME_getevent(0)->op == EVENT_SNAP, step.kicked);
        bool held = false;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
            held = held || gamestate.controlled[controller] == PLAYER_get(side, slot);
        EXPECT_TRUE(held) << "the kicking side's controller has a player";
    }
}

TEST_F(Audibles, ComputerDefenceConsidersAnAnswerOnlyToAnAudibleAtAScrimmageDown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* name;
        uint8_t audiblecalled;
        int16_t down;
        int draws;    // the answer's chance and a wait, or only the wait
    };
    const Case cases[] = {
        {"after a user audible at a scrimmage down", 1, 2, 2},
        {"nothing to answer", 0, 2, 1},
        {"at a kickoff", 1, DOWN_KICKOFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamestate.down = c.down;
        gamestate.defencecontrol = 0;
        sidestate[defenceside] = SIDESTATE_SET;
        PlayFlags |= PLAYFLAG_PRESNAP;
        PlayFlags &= ~PLAYFLAG_FREEKICK;
        audiblepending[defenceside] = 0;
        audibletimer[defenceside] = 0;
        coach.audiblecalled = c.audiblecalled;
        ASSERT_LT(RAND_drawcount() + 8, RAND_LOGSIZE) << "the log still holds every draw";
        int before = callsdraws();
        AI_defenseside();
        EXPECT_EQ(callsdraws() - before, c.draws);
        EXPECT_EQ(coach.audiblecalled, 0) << "cleared either way";
    }
}

}  // namespace

namespace {

using LineUp = MatchWorld;

// A called side lines up with the players its play needs: whoever stood in its places before (here
// the last players of each roster) makes way when the side gets set, for both teams.
TEST_F(LineUp, SetSidesStandWithThePlayersOfTheirCalledPlays)
{
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 20000));
    for (int team = 0; team < MATCH_SIDES; team++) {
        int count = ROST_count(TEAM_data(team)->ids);
        ASSERT_GT(count, 2 * MATCH_SIDEPLAYERS);
        for (int place = 0; place < MATCH_SIDEPLAYERS; place++)
            SUB_putplayer(team, place, count - 1 - place);
    }
    ASSERT_TRUE(rununtil(
        []() {
            pcallscreen = 0;
            return sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET;
        },
        20000));
    for (int team = 0; team < MATCH_SIDES; team++) {
        SCOPED_TRACE(team == int(offenceside) ? "offence" : "defence");
        const TeamRecord* record = TEAM_data(team);
        const uint8_t* row = DEPTH_row(team, team == int(offenceside) ? 0 : 1, record->playslot);
        ASSERT_NE(row, nullptr);
        int count = ROST_count(record->ids);
        int changed = 0;
        for (int place = 0; place < MATCH_SIDEPLAYERS; place++) {
            int wanted = row[ROW_CURRENT + place];
            if (wanted >= ROSTER_SLOTS)
                continue;   // nobody fills this place: whoever stood there stays
            changed += wanted != count - 1 - place;
            EXPECT_EQ(record->onfield[place], wanted) << "place " << place;
        }
        EXPECT_GT(changed, 0) << "the call needs other players than the ones put there";
    }
}

// A called offence lines up as soon as the ball is held at the spot, whatever its substitutes are
// doing: whoever is still running on or off is put in his place and every player walks to the line
// at once. (Waiting for the substitutes first left the computer offence walking to its spots when
// the play clock ran out: delay of game.)
TEST_F(LineUp, ACalledOffenceLinesUpOnceTheBallIsHeld)
{
    linkanimations();
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 20000));
    int lineups = 0, waiting = 0;
    uint8_t before = sidestate[offenceside];
    int64_t heldat = -1;   // the step at which the called offence was first seen with the ball held
    rununtil(
        [&]() {
            uint8_t now = sidestate[offenceside];
            bool scrimmage = gamestate.down >= 1 && (PlayFlags & PLAYFLAG_PRESNAP);
            if (scrimmage && now == SIDESTATE_CALLED && ball.state == BALL_ATSPOT) {
                // The ball may come to the spot after the line-up's turn in a step: the next step
                // lines up.
                if (heldat < 0)
                    heldat = framecounter;
                else if (int64_t(framecounter) > heldat + 1)
                    waiting++;
            } else {
                heldat = -1;
            }
            if (scrimmage && now == SIDESTATE_SET && before != SIDESTATE_SET)
                lineups++;
            before = now;
            return lineups >= 12;
        },
        60000);
    EXPECT_GE(lineups, 12) << "the demo lines up for its scrimmage downs";
    EXPECT_EQ(waiting, 0) << "frames in which a called offence stood with the ball held and did not line up";
}

}  // namespace
