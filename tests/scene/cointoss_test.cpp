// The coin toss: computer against computer in an exhibition over the builder's data, the choosing
// rules run state by state on a record of the test's own, and the pure rules (hand-over draws, wind
// and result pictures, texts, the peer's selection byte).
#include "scene/cointoss.h"
#include "match/match_fixture.h"
#include "match/controllers_fixture.h"

#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/trace.h"
#include "match/frametimers.h"
#include "match/lockstep.h"
#include "match/nextseries.h"
#include "match/player.h"
#include "match/playerrec.h"
#include "net/net.h"
#include "presentation/matchsounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// The match's sound cues traced with no sound running: opencues starts the trace, closecues ends it
// and gives each cue's routine and slot, in order.
std::string opencues() {
    const std::string path = testing::TempDir() + "cointosscues_" + std::to_string(getpid()) + ".trace";
    EXPECT_TRUE(TRACE_open(path.c_str()));
    MSND_tracesilent(true);
    return path;
}
std::vector<std::string> closecues(const std::string& path) {
    MSND_tracesilent(false);
    TRACE_close();
    std::vector<std::string> cues;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" cue routine=");
        if (at != std::string::npos) cues.push_back(line.substr(at + 13, line.find(" volume=") - at - 13));
    }
    std::remove(path.c_str());
    return cues;
}

using CoinTossMatch = MatchWorld;

// The toss's draws in the log, by the line that made them.
std::vector<std::string> tossdraws(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
        const size_t at = entry.find("cointoss.cpp (");
        if (at != std::string::npos) out.push_back(entry.substr(at + 14, entry.find(')', at) - at - 14));
    }
    return out;
}

TEST_F(CoinTossMatch, ComputersTossCallAfter150TicksAndTheWinnerReceives) {
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil([]() { return currentmode == cointossframe; }, 4000));
    const std::string cuepath = opencues();
    int won = -1;
    bool coinflew = false;
    ASSERT_TRUE(rununtil(
        [&]() {
            if (cointoss && cointossstate == 5) {
                coinflew |= cointoss->coin && cointoss->coin->pos[2] > 2 * YARD;
            }
            if (cointoss && cointossstate >= 6) won = cointoss->won;
            return currentmode != cointossframe;
        },
        4000));
    // The computers move no cursor audibly; the toss itself plays the right cue once.
    EXPECT_EQ(closecues(cuepath), std::vector<std::string>{"right slot=22"});
    ASSERT_NE(won, -1);
    EXPECT_TRUE(coinflew) << "the coin of the model archive goes up";
    const int winner = won ? 1 : 0;
    EXPECT_EQ(cointosskick, winner ^ 1) << "the winner receives: the loser kicks";
    ASSERT_GE(cointossdefend, 0) << "the loser chose an end";
    EXPECT_EQ(possessiondraw, cointosskick ^ 1);
    EXPECT_EQ(cointoss, nullptr) << "the record is freed";
    // The draws: the caller's cursor every 30 ticks up to its call at 150, the result, the spin,
    // then the loser's cursor up to its choice.
    const std::vector<std::string> draws = tossdraws(drawlog());
    ASSERT_EQ(draws.size(), 12u);
    for (int i = 1; i < 5; i++) EXPECT_EQ(draws[size_t(i)], draws[0]) << i;
    EXPECT_NE(draws[5], draws[0]);
    EXPECT_NE(draws[6], draws[5]);
    for (int i = 7; i < 12; i++) EXPECT_EQ(draws[size_t(i)], draws[0]) << i;
    // The kickoff set-up after the hand-over's 120 ticks: the kicking team has the ball.
    ASSERT_TRUE(rununtil(kickoffsetup, 400));
    EXPECT_EQ(int(offenceside), int(cointosskick));
}

TEST_F(CoinTossMatch, TwoRunsOfOneSeedTossAlike) {
    std::vector<std::string> logs[2];
    int16_t kick[2], defend[2];
    for (int run = 0; run < 2; run++) {
        if (run == 1) {
            endmatch();
            resetworld(SEED);
        }
        currentmode = GAME_start;
        ASSERT_TRUE(rununtil([]() { return currentmode == cointossframe; }, 4000));
        ASSERT_TRUE(rununtil([]() { return currentmode != cointossframe; }, 4000));
        logs[run] = drawlog();
        kick[run] = cointosskick, defend[run] = cointossdefend;
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(kick[0], kick[1]);
    EXPECT_EQ(defend[0], defend[1]);
}

// The skip button while the panel slides in: the sides come from two draws, the match takes over at
// once, and the kickoff set-up gives the ball to the drawn receiver.
TEST_F(CoinTossMatch, SkipDrawsTheSidesAndHandsOver) {
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil([]() { return currentmode == cointossframe && cointossstate == 1; }, 4000));
    const size_t before = drawlog().size();
    const int32_t savedcount = controllercount;
    const uint32_t savedword = controllers[0].latched;
    controllercount = std::max<int32_t>(controllercount, 1);
    controllers[0].latched = COIN_SKIPBUTTON;
    cointosstick();
    EXPECT_EQ(cointossstate, 12);
    controllers[0].latched = savedword;
    controllercount = savedcount;
    cointosstick();
    EXPECT_EQ(currentmode, GAME_framecallback);
    EXPECT_EQ(cointoss, nullptr);
    const std::vector<std::string> log = drawlog();
    const std::vector<std::string> draws = tossdraws(std::vector<std::string>(log.begin() + long(before), log.end()));
    ASSERT_EQ(draws.size(), 2u) << "the kicking side and the side to defend";
    EXPECT_NE(draws[0], draws[1]);
    ASSERT_GE(cointosskick, 0);
    ASSERT_LE(cointosskick, 1);
    ASSERT_GE(cointossdefend, 0);
    ASSERT_LE(cointossdefend, 1);
    EXPECT_EQ(possessiondraw, cointosskick ^ 1);
    EXPECT_EQ(directiondraw, cointossdirectiondraw(int16_t(cointosskick ^ 1), cointosskick, cointossdefend));
    ASSERT_TRUE(rununtil(kickoffsetup, 400));
    EXPECT_EQ(int(offenceside), int(cointosskick));
}

// A record of the test's own run state by state, with no match around it.
class CoinTossStates : public ::testing::Test {
protected:
    CoinToss record{};
    int32_t savedticks = 0;
    void SetUp() override {
        static const MemStartup startup = {0, 1u << 20, 1024, 8};
        MEM_init(&startup);
        RAND_fixseed(true, 5);
        RAND_init(2);
        savedticks = frameticks;
        frameticks = 1;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.chooser = COIN_COMPUTER;
        record.peerselection = COIN_NOPEER;
        record.archive = 0xFFFF;
        cointoss = &record;
        cointosskick = -1;
        cointossdefend = -1;
        GAME_killtimer(nullptr);
    }
    void TearDown() override {
        cointoss = nullptr;
        cointossstate = 0;
        frameticks = savedticks;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        MEM_shutdown();
    }
    // Ticks until the state leaves `state`, at most limit.
    int runstate(int state, int limit) {
        cointossstate = state;
        int ticks = 0;
        while (cointossstate == state && ticks < limit) {
            cointosstick();
            ticks++;
        }
        return ticks;
    }
};

TEST_F(CoinTossStates, WinnerChoicesSetTheLosersChoice) {
    const struct {
        uint8_t winner, choice;
        int16_t kick;            // after the winner's choice (-1 unset)
        int16_t defend;
        const char* losertext;
        const char* options[2];
    } rows[] = {
        {0, 1, 1, -1, "CHOOSE END ZONE", {"<< DEFEND", "DEFEND >>"}},   // receives: the loser kicks
        {1, 1, 0, -1, "CHOOSE END ZONE", {"<< DEFEND", "DEFEND >>"}},
        {0, 2, 0, -1, "CHOOSE END ZONE", {"<< DEFEND", "DEFEND >>"}},   // kicks
        {1, 0, -1, 1, "CHOOSE KICK OR RECEIVE", {"RECEIVE", "KICK"}},   // the left end
        {1, 3, -1, 0, "CHOOSE KICK OR RECEIVE", {"RECEIVE", "KICK"}},   // the right end
    };
    for (const auto& row : rows) {
        cointosskick = -1, cointossdefend = -1;
        record.winner = row.winner;
        record.won = row.winner;
        record.selection = row.choice;
        record.mask = 3;
        EXPECT_EQ(runstate(8, 1), 1);
        EXPECT_EQ(cointossstate, 9);
        EXPECT_EQ(cointosskick, row.kick) << int(row.choice);
        EXPECT_EQ(cointossdefend, row.defend) << int(row.choice);
        EXPECT_NE(std::string(record.text).find(row.losertext), std::string::npos) << record.text;
        EXPECT_STREQ(record.optiontexts[0], row.options[0]);
        EXPECT_STREQ(record.optiontexts[1], row.options[1]);
        EXPECT_EQ(record.optiontexts[2], nullptr);
        EXPECT_EQ(record.mask, 1);
        EXPECT_EQ(record.selection, 0);
    }
}

TEST_F(CoinTossStates, LosersChoiceCompletesTheSides) {
    const struct {
        uint8_t winner;
        int16_t kickbefore;
        uint8_t choice;
        int16_t kick, defend;
    } rows[] = {
        {0, -1, 0, 0, -1},   // the loser receives: the winner kicks
        {0, -1, 1, 1, -1},   // the loser kicks
        {1, -1, 1, 0, -1},
        {0, 1, 0, 1, 1},     // "<< DEFEND": the left end
        {0, 1, 1, 1, 0},     // "DEFEND >>"
    };
    for (const auto& row : rows) {
        record.winner = row.winner;
        cointosskick = row.kickbefore, cointossdefend = -1;
        record.selection = row.choice;
        record.mask = 1;
        EXPECT_EQ(runstate(10, 1), 1);
        EXPECT_EQ(cointosskick, row.kick);
        if (row.defend >= 0) {
            EXPECT_EQ(cointossdefend, row.defend);
        }
    }
}

TEST_F(CoinTossStates, ComputerWinnerReceivesAfter150Ticks) {
    record.mask = 3;
    record.selection = 3;
    record.decision = COIN_DECISIONTICKS;
    record.cursor = COIN_CURSORTICKS;
    const uint32_t draws = RAND_drawcount();
    EXPECT_EQ(runstate(7, 1000), COIN_DECISIONTICKS);
    EXPECT_EQ(record.selection, 1) << "receive";
    EXPECT_EQ(RAND_drawcount(), draws) << "the winner's choice draws nothing";
}

TEST_F(CoinTossStates, ComputerCursorDrawsEvery30TicksInsideTheMask) {
    for (int state : {3, 9}) {
        record.mask = 1;
        record.selection = 0;
        record.decision = COIN_DECISIONTICKS;
        record.cursor = COIN_CURSORTICKS;
        const uint32_t draws = RAND_drawcount();
        EXPECT_EQ(runstate(state, 1000), COIN_DECISIONTICKS) << state;
        EXPECT_EQ(RAND_drawcount() - draws, 5u) << state;
        EXPECT_LE(record.selection, 1) << state;
    }
}

// A user's call: new presses of left and right move the selection inside the mask, a held button
// moves it once, confirm goes on to the toss; the user's choosing draws nothing.
class CoinTossUser : public CoinTossStates, public FakeControllers {
protected:
    void SetUp() override {
        CoinTossStates::SetUp();
        savecontrollers();
        fake(0, CTRL_PAD);
        record.chooser = 0;
        record.chooseruser = 1;
    }
    void TearDown() override {
        restorecontrollers();
        CoinTossStates::TearDown();
    }
};

TEST_F(CoinTossUser, PressesMoveTheSelectionAndConfirmCalls) {
    for (const auto& [state, mask] : {std::pair{3, 1}, std::pair{7, 3}, std::pair{9, 1}}) {
        const struct {
            uint32_t word;
            uint8_t selection;
            bool confirmed;
        } steps[] = {
            {0, 0, false},
            {BTN_UP, 0, false},               // nothing left of the first option
            {0, 0, false},
            {BTN_DOWN, 1, false},
            {BTN_DOWN, 1, false},             // held: no new press
            {0, 1, false},
            {BTN_RIGHT, uint8_t(std::min(2, mask)), false},   // the stick's right moves it too
            {0, uint8_t(std::min(2, mask)), false},
            {BTN_DOWN, uint8_t(std::min(3, mask)), false},
            {0, uint8_t(std::min(3, mask)), false},
            {BTN_RIGHT, uint8_t(mask), false},   // nothing right of the last
            {0, uint8_t(mask), false},
            {BTN_LEFT, uint8_t(mask - 1), false},
            {BTN_ACTION1, uint8_t(mask - 1), false},   // not the confirm button
            {COIN_CONFIRM, uint8_t(mask - 1), true},
        };
        record.mask = uint8_t(mask);
        record.selection = 0;
        record.previous[0] = 0;
        cointossstate = state;
        const uint32_t draws = RAND_drawcount();
        int row = 0;
        for (const auto& step : steps) {
            controllers[0].latched = step.word;
            cointosstick();
            EXPECT_EQ(record.selection, step.selection) << "state " << state << " row " << row;
            EXPECT_EQ(cointossstate, step.confirmed ? state + 1 : state) << "state " << state << " row " << row;
            row++;
        }
        EXPECT_EQ(RAND_drawcount(), draws) << state;
    }
}

// The user's moves and the toss itself sound through the match's interface cues (left slot 21,
// right slot 22), one cue per new press, even where the selection cannot move further.
TEST_F(CoinTossUser, MovesPlayTheMatchCues) {
    const std::string path = opencues();
    record.mask = 1;
    record.selection = 0;
    record.previous[0] = 0;
    cointossstate = 3;
    const uint32_t words[] = {BTN_UP, 0, BTN_DOWN, BTN_DOWN, 0, BTN_DOWN, 0, BTN_UP, 0};
    for (uint32_t word : words) {
        controllers[0].latched = word;
        cointosstick();
    }
    EXPECT_EQ(closecues(path), (std::vector<std::string>{"left slot=21", "right slot=22", "right slot=22", "left slot=21"}));
    EXPECT_EQ(record.selection, 0);
}

// Network play with every choice made on the other machine: the peer's bytes come in order, one a
// choice, and may all be here before this machine reaches the choices (a loaded machine runs its
// toss late). Each choice takes its own byte, checked against its own options.
class CoinTossRemote : public CoinTossUser {
protected:
    static constexpr uint8_t REMOTE = 1;
    LockstepOps savedlockstep{};
    int16_t savedcontrol[2] = {};
    void SetUp() override {
        CoinTossUser::SetUp();
        savedlockstep = lockstep;
        lockstep.session = []() { return true; };
        lockstep.statetag = []() { return uint32_t(NETSTATE_PLAY); };
        fake(REMOTE, CTRL_PAD, 0, CTRLF_REMOTE);
        savedcontrol[0] = gamestate.offencecontrol;
        savedcontrol[1] = gamestate.defencecontrol;
        gamestate.offencecontrol = gamestate.defencecontrol = int16_t(PLAYERCTRL_USER | REMOTE);
        record.chooser = REMOTE;
        record.chooseruser = 1;
        setoptions(1, 0);
    }
    void TearDown() override {
        gamestate.offencecontrol = savedcontrol[0];
        gamestate.defencecontrol = savedcontrol[1];
        lockstep = savedlockstep;
        CoinTossUser::TearDown();
    }
    void setoptions(uint8_t mask, uint8_t selection) {
        record.mask = mask;
        record.selection = selection;
    }
    void queue(std::initializer_list<uint8_t> bytes) {
        record.peercount = 0;
        for (uint8_t b : bytes) record.peerqueue[record.peercount++] = b;
    }
    // Ticks from `from` until the state reaches `to`, at most limit; the states passed, in order.
    std::vector<int> rununtilstate(int from, int to, int limit) {
        std::vector<int> passed;
        cointossstate = from;
        for (int ticks = 0; cointossstate != to && ticks < limit; ticks++) {
            const int before = cointossstate;
            cointosstick();
            if (cointossstate != before) passed.push_back(cointossstate);
        }
        return passed;
    }
};

TEST_F(CoinTossRemote, EachChoiceTakesItsOwnByteFromThePeer) {
    const struct {
        const char* what;
        std::initializer_list<uint8_t> bytes;
        uint8_t call;
        int16_t kick;            // by the winner's choice and the loser's, the winner being side 1 or 0
        int16_t defend;
    } rows[] = {
        // Tails, then kick (beyond the call's two options, so it must wait for the choice of four),
        // then the left end.
        {"call, kick, end", {1, 2, 0}, 1, -2, 1},
        // Heads, then the left end at once, then receive.
        {"call, end, receive", {0, 0, 0}, 0, -3, 1},
        // Tails, receive, the right end.
        {"call, receive, end", {1, 1, 1}, 1, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        cointosskick = cointossdefend = -1;
        setoptions(1, 0);
        queue(row.bytes);
        // The call (state 3 goes on at once for a remote caller), the toss, the flight, the result
        // and the three choices, to the slide-out.
        const std::vector<int> passed = rununtilstate(3, 11, 2000);
        ASSERT_EQ(cointossstate, 11) << "a choice waited for a byte that was taken or dropped early";
        EXPECT_EQ(passed, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
        EXPECT_EQ(record.peercount, 0) << "every byte taken";
        const uint8_t winner = record.result == row.call ? 1 : 0;
        EXPECT_EQ(record.won, winner) << "the call was the first byte";
        // kick: -1 the winner receives (the loser kicks), -2 the winner kicks, -3 the loser's choice
        // of kick or receive (here receive: the winner kicks).
        const int16_t kick = row.kick == -1 ? int16_t(winner ^ 1) : int16_t(winner);
        EXPECT_EQ(cointosskick, kick);
        EXPECT_EQ(cointossdefend, row.defend);
    }
}

// A byte beyond the options of the choice that takes it is dropped, and the choice goes on waiting
// for a sound one.
TEST_F(CoinTossRemote, AByteBeyondTheChoicesOptionsIsDropped) {
    setoptions(1, 0);
    queue({2, 7});
    cointossstate = 4;
    for (int i = 0; i < 5; i++) cointosstick();
    EXPECT_EQ(cointossstate, 4) << "still waiting for the call";
    EXPECT_EQ(record.peercount, 0);
    queue({1});
    cointosstick();
    EXPECT_EQ(cointossstate, 5);
    EXPECT_EQ(record.selection, 1);
}

// Each machine spends its own number of ticks in a networked toss: the match's frame timers wait
// for the match to step again, so they run out at the same step on both machines. Alone, the toss
// counts them down.
TEST_F(CoinTossRemote, TheMatchsTimersWaitThroughANetworkedToss) {
    static int calls;
    const FrameTimerFn count = [](int32_t) -> int32_t {
        calls++;
        return 0;
    };
    for (const bool network : {true, false}) {
        SCOPED_TRACE(network ? "network" : "alone");
        lockstep.session = network ? []() { return true; } : []() { return false; };
        calls = 0;
        GAME_killtimer(nullptr);
        GAME_settimer(3, count);
        setoptions(1, 0);
        queue({});
        cointossstate = network ? 4 : 6;    // waiting for the peer's call; alone, showing the result
        record.timer = 100;
        for (int i = 0; i < 10; i++) cointosstick();
        EXPECT_EQ(calls, network ? 0 : 1);
        EXPECT_EQ(GAME_timerslot(0).ticks, network ? 3 : 0);
    }
    GAME_killtimer(nullptr);
}

// Waiting for both machines to reach the toss: the toss goes on alone once the link is gone.
TEST_F(CoinTossRemote, TheAgreementWaitEndsWithTheLink) {
    lockstep.syncpointstep = []() { return int32_t(0); };
    EXPECT_EQ(runstate(2, 50), 50) << "the link up: waiting";
    lockstep.statetag = []() { return uint32_t(NETSTATE_TERM); };
    EXPECT_EQ(runstate(2, 50), 1);
    EXPECT_EQ(cointossstate, 3);
}

// When the link goes, a remote chooser's choice falls to the computer.
TEST_F(CoinTossRemote, ALostLinkHandsARemoteChoiceToTheComputer) {
    lockstep.statetag = []() { return uint32_t(NETSTATE_TERM); };
    setoptions(3, 3);
    record.decision = COIN_DECISIONTICKS;
    EXPECT_EQ(runstate(7, 1000), COIN_DECISIONTICKS);
    EXPECT_EQ(record.chooser, COIN_COMPUTER);
    EXPECT_EQ(record.selection, 1) << "the computer receives";
}

TEST(CoinTossRules, OptionButtonsHoldTheSelectionInTheMiddle) {
    CoinToss toss{};
    const char* four[4] = {"<< DEFEND", "RECEIVE", "KICK", "DEFEND >>"};
    const struct {
        uint8_t mask, selection;
        int shown[3];
    } rows[] = {
        {1, 0, {-1, 0, 1}}, {1, 1, {0, 1, -1}},
        {3, 0, {-1, 0, 1}}, {3, 1, {0, 1, 2}}, {3, 2, {1, 2, 3}}, {3, 3, {2, 3, -1}},
    };
    for (const auto& row : rows) {
        for (int i = 0; i < 4; i++) toss.optiontexts[i] = i <= row.mask ? four[i] : nullptr;
        toss.mask = row.mask;
        toss.selection = row.selection;
        for (int object = 0; object < 3; object++)
            EXPECT_EQ(cointossoptionat(&toss, object), row.shown[object])
                << int(row.mask) << " " << int(row.selection) << " " << object;
    }
    EXPECT_EQ(cointossoptionat(nullptr, 1), -1);
    EXPECT_EQ(cointossoptionat(&toss, 3), -1);
}

TEST_F(CoinTossStates, PeerSelectionOnlyWithinTheMask) {
    const struct {
        uint8_t mask, value;
        bool kept;
    } rows[] = {{1, 0, true}, {1, 1, true}, {1, 2, false}, {1, 255, false}, {3, 3, true}, {3, 4, false}, {3, 200, false}};
    for (const auto& row : rows) {
        record.mask = row.mask;
        record.peerselection = COIN_NOPEER;
        EXPECT_EQ(cointossacceptpeer(&record, row.value), row.kept) << int(row.mask) << " " << int(row.value);
        EXPECT_EQ(record.peerselection, row.kept ? row.value : COIN_NOPEER);
    }
    EXPECT_FALSE(cointossacceptpeer(nullptr, 0));
}

TEST_F(CoinTossStates, SlideOutTakesFortyTicks) {
    record.offset = 0;
    EXPECT_EQ(runstate(11, 100), 40) << "6 units a tick until below -239";
}

TEST(CoinTossRules, HandOverDraws) {
    // Possession: a draw of 0 swaps the ball to side 1, so the kicking side's draw is its XOR 1.
    EXPECT_EQ(cointosspossessiondraw(0), 1);
    EXPECT_EQ(cointosspossessiondraw(1), 0);
    const struct {
        int16_t endchooser, kick, defend, draw;
    } rows[] = {
        {0, 0, 1, 0}, {0, 0, 0, 1},   // the kicker chose: it defends the left end unmirrored
        {1, 0, 0, 0}, {1, 0, 1, 1},   // the receiver chose: the right end unmirrored
        {1, 1, 1, 0}, {0, 1, 1, 1},
        {0, 0, -1, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(cointossdirectiondraw(row.endchooser, row.kick, row.defend), row.draw)
            << row.endchooser << " " << row.kick << " " << row.defend;
}

TEST(CoinTossRules, PicturesAndTexts) {
    EXPECT_EQ(cointosswindpicture(0, 0), uint32_t(CTPIX_CALM));
    EXPECT_EQ(cointosswindpicture(0, 400), uint32_t(CTPIX_WIND));
    EXPECT_EQ(cointosswindpicture(512, 400), uint32_t(CTPIX_WIND + 1));
    EXPECT_EQ(cointosswindpicture(4095, 400), uint32_t(CTPIX_WIND)) << "just short of a turn rounds to 0";
    EXPECT_EQ(cointosswindpicture(2048, 100), uint32_t(CTPIX_LIGHTWIND + 4));
    EXPECT_EQ(cointosswindsize(50), 100);
    EXPECT_EQ(cointosswindsize(200), 200);
    EXPECT_EQ(cointosswindsize(500), 300);
    EXPECT_EQ(cointossresultpicture(0, false, false), uint32_t(CTPIX_RESULT));
    EXPECT_EQ(cointossresultpicture(1, true, false), uint32_t(CTPIX_RESULT + 3));
    EXPECT_EQ(cointossresultpicture(1, false, true), uint32_t(CTPIX_RESULT + 5));
    EXPECT_STREQ(cointossresulttext(0, 0), "IT'S HEADS");
    EXPECT_STREQ(cointossresulttext(0, 1), "HEADS IT IS");
    EXPECT_STREQ(cointossresulttext(1, 0), "IT'S TAILS");
    EXPECT_STREQ(cointossresulttext(1, 1), "TAILS IT IS");
}

}  // namespace
