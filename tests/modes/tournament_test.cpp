// Tournaments driven game by game over the built roster file as the tournament tree plays them:
// brackets to a champion, recorded results (played, quit, forfeited, simulated), the mercy margin,
// and the record's save block.
#include "modes/tournament.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/tournamentdriver.h"

#include "league_fixture.h"

#include "engine/archive_fixture.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/roster_fixture.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "match/state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each test begins with the phase at PHASE_ENDSEQUENCE, because TOURN_recordresult takes a score
// only from a match that ran to its end. The tournament and season records are globals, so
// teardown ends the tournament and then zeroes both, and no bracket reaches the next test.
class Tournament : public LeagueTest {
protected:
    Tournament() : LeagueTest({.prefix = "tolvar-tourn-", .settings = true, .season = true, .arena = {0, 24u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        gamestate.gamephase = PHASE_ENDSEQUENCE;
    }
    void TearDown() override
    {
        TOURN_finish();
        std::memset(TournamentRecord, 0, sizeof TournamentRecord);
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        gamestate.gamephase = 0;
        LeagueTest::TearDown();
    }

    // The seed is fixed between shutdown and init so that the random streams start from it. The
    // same seed at the same point of two runs then gives the same games.
    static void reseed(uint32_t seed)
    {
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(2);
    }
    static TournamentRec& rec() { return TOURN_record(); }
    // A copy, not a view: a record taken before a call can be compared byte for byte with the one
    // after it.
    static std::vector<uint8_t> bytes() { return {TournamentRecord, TournamentRecord + TOURNREC_SIZE}; }
};

// Teams other than the slots' own numbers, so that a lookup by slot instead of team shows.
constexpr uint8_t TEAMS[16] = {20, 3, 17, 8, 29, 1, 12, 25, 6, 14, 30, 0, 22, 9, 27, 11};

TEST_F(Tournament, BracketsPlayToAChampion)
{
    for (int count : {8, 16}) {
        SCOPED_TRACE(count);
        TOURNDRV_start(count, TEAMS);
        ASSERT_EQ(TOURN_teamcount(), count);
        // Every round halves the field, so 8 teams need three rounds and 16 need four.
        EXPECT_EQ(TOURN_numrounds(), count == 8 ? 3 : 4);
        EXPECT_EQ(STAT_mode(), STATMODE_TOURNAMENT);
        EXPECT_STREQ(rec().participants[0].name, "PLR 1");
        EXPECT_STREQ(rec().participants[count - 1].name, count == 8 ? "PLR 8" : "PLR 16");
        // The first round pairs neighbouring participant slots: game 0 has slots 0 and 1, game 3
        // has slots 6 and 7. Games name slots, and the league team is looked up through the
        // participant.
        for (int k = 0; k < count / 2; k++) {
            EXPECT_EQ(rec().games[k].team1, 2 * k);
            EXPECT_EQ(rec().games[k].team2, 2 * k + 1);
        }
        std::vector<int> firsts, lasts;
        int games = 0;
        // A knockout of 8 teams takes 7 games. The second condition ends the loop should no
        // champion come out, and the count check after it then fails.
        while (TOURNDRV_champion() == 255 && games < count) {
            // Read before the game is played, since recording the result moves the current game
            // on.
            int game = rec().current;
            firsts.push_back(TOURN_roundfirstgame());
            lasts.push_back(TOURN_roundlastgame());
            ASSERT_TRUE(TOURNDRV_game());
            games++;
            // The simulation played the participants' teams, the first slot as side 0 (a round's
            // last game goes on to the week's injuries, which set up other teams).
            if (game != lasts.back()) {
                EXPECT_EQ(TEAM_data(0)->header.teamid, TEAMS[rec().games[game].team1]) << game;
                EXPECT_EQ(TEAM_data(1)->header.teamid, TEAMS[rec().games[game].team2]) << game;
            }
            EXPECT_EQ(GAME_status(rec().games[game]), TOURN_DECIDED);
        }
        ASSERT_EQ(games, count - 1);
        EXPECT_EQ(rec().current, count - 2) << "the final stays current";
        EXPECT_FALSE(TOURNDRV_game());
        // Rounds as the current game saw them.
        for (int g = 0; g < count - 1; g++) {
            int round = 0;
            // Round r starts at game count - (count >> r). With 8 teams the rounds start at 0, 4
            // and 6, so game 5 passes the test against 4, fails the one against 6 and lands in
            // round 1, whose first game is 4 and last game 5.
            while (g >= count - (count >> (round + 1)))
                round++;
            EXPECT_EQ(firsts[g], count - (count >> round)) << g;
            EXPECT_EQ(lasts[g], count - (count >> (round + 1)) - 1) << g;
        }
        // Each round's winners fill the next one's games in order.
        for (int g = 0; g < count - 2; g += 2) {
            // With 8 teams the winners of games 0 and 1 meet in game 4, and those of games 4 and 5
            // in game 6, the final.
            const ScheduleEntry& next = rec().games[count / 2 + g / 2];
            EXPECT_EQ(next.team1, TOURN_winner(g)) << g;
            EXPECT_EQ(next.team2, TOURN_winner(g + 1)) << g;
        }
        for (int g = 0; g < count - 1; g++) {
            const ScheduleEntry& e = rec().games[g];
            // Level scores are left out here; the tie rule has its own cases in
            // WinnerByOverrideThenScore.
            if (e.score1 != e.score2) {
                EXPECT_EQ(TOURN_winner(g), e.score1 > e.score2 ? e.team1 : e.team2);
            }
        }
        // The record has room for more games than the bracket uses. With 8 teams those from game 7
        // on must stay empty.
        for (int g = count - 1; g < TOURN_GAMESLOTS; g++)
            EXPECT_EQ(rec().games[g].team1, SLOT_NONE) << g;
        TOURN_finish();
        // While a tournament runs the league holds only its participants; finishing must bring
        // back the full league before the next count starts.
        EXPECT_EQ(ROST_leaguecount(), SEASON_SLOTS);
    }
}

TEST_F(Tournament, WinnerByOverrideThenScore)
{
    TOURNDRV_start(8, nullptr);
    // Override 0 leaves the decision to the score, 1 gives the game to the second slot, and 2
    // gives it to the first. The last case shows that 7 also counts for the first slot, even at
    // 3-30.
    struct Case {
        uint8_t score1, score2, override;
        int winner;   // 1 the first slot, 2 the second
    } const cases[] = {
        {21, 14, 0, 1}, {14, 21, 0, 2}, {17, 17, 0, 2},   // a tie goes to the second slot
        {21, 14, 1, 2}, {14, 21, 2, 1}, {17, 17, 2, 1}, {3, 30, 7, 1},
    };
    for (const Case& c : cases) {
        ScheduleEntry& e = rec().games[2];
        e.score1 = c.score1;
        e.score2 = c.score2;
        rec().override[2] = c.override;
        EXPECT_EQ(TOURN_winner(2), c.winner == 1 ? e.team1 : e.team2)
            << int(c.score1) << "-" << int(c.score2) << " override " << int(c.override);
    }
}

TEST_F(Tournament, PlayedQuitAndForfeitedGames)
{
    TOURNDRV_start(8, TEAMS);
    GAME_setupteams(TEAMS[1], TEAMS[0], 1);   // the match set-up: second slot first
    // A quit match leaves the bracket as it was.
    TEAM_data(0)->score = 3;
    TEAM_data(1)->score = 10;
    gamestate.gamephase = PHASE_ENDGAME;
    // The whole record is kept, so a change to any byte by the quit match shows, not just one to
    // the score or the current game.
    const std::vector<uint8_t> before = bytes();
    TOURN_recordresult(0);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(rec().current, 0);

    // A played match stores the first slot's score from game team 1.
    gamestate.gamephase = PHASE_ENDSEQUENCE;
    TOURN_recordresult(0);
    // The second slot's team was set up as side 0, so side 1's 10 points belong to the first slot.
    // Copying the scores in side order would store 3-10 and send the wrong team on.
    EXPECT_EQ(rec().games[0].score1, 10);
    EXPECT_EQ(rec().games[0].score2, 3);
    EXPECT_EQ(GAME_status(rec().games[0]), TOURN_DECIDED);
    EXPECT_EQ(TOURN_winner(0), 0);
    EXPECT_EQ(rec().current, 1);

    // Forfeits: the override byte decides, the scores stay 0.
    for (int g = 1; g < 4; g++) {
        // The override must be in place before the call, because recording also fills the next
        // round from the winner. Slots 2, 5 and 6 go through from games 1, 2 and 3.
        rec().override[g] = g == 2 ? TOURN_SECONDWINS : TOURN_FIRSTWINS;
        TOURN_recordresult(1);
    }
    EXPECT_EQ(rec().current, 4);
    // Slot 0 won on the field and slot 2 by forfeit, so they meet in game 4; slots 5 and 6 meet in
    // game 5.
    EXPECT_EQ(rec().games[4].team1, 0);
    EXPECT_EQ(rec().games[4].team2, 2);
    EXPECT_EQ(rec().games[5].team1, 5);
    EXPECT_EQ(rec().games[5].team2, 6);
    EXPECT_EQ(rec().games[5].score1, 0);
}

// The simulation merged the game into the season statistics; recording it adds nothing.
TEST_F(Tournament, SimulatedGameIsMergedOnce)
{
    TOURNDRV_start(8, TEAMS);
    ScheduleEntry& e = rec().games[0];
    GAME_setstatus(e, GAME_TOSIMULATE);
    e.usersplayed = 0;
    uint32_t size = 0;
    // The pointer stays on the live statistics, so the same block is read again after the
    // simulation and after the recording.
    const uint8_t* block = STAT_seasonblock(&size);
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> empty(block, block + size);
    // These are the steps TOURNDRV_game takes, stopped before the result is recorded so that the
    // statistics can be copied in between.
    for (int step = 0; step < 6; step++)
        SEAS_simgame(0);
    ASSERT_EQ(GAME_status(e), GAME_FINAL);
    const std::vector<uint8_t> merged(block, block + size);
    EXPECT_NE(merged, empty);
    const uint8_t score1 = e.score1, score2 = e.score2;
    TOURN_recordresult(0);
    // A second merge would add the game's figures again and change these bytes.
    EXPECT_EQ(std::vector<uint8_t>(block, block + size), merged);
    EXPECT_EQ(GAME_status(e), TOURN_DECIDED);
    EXPECT_EQ(e.score1, score1);
    EXPECT_EQ(e.score2, score2);
    EXPECT_EQ(rec().current, 1);
}

TEST_F(Tournament, MercyMarginEndsSimulatedGames)
{
    // Plays all 15 games of a 16-team bracket and returns the highest and lowest score of any
    // side. The lowest starts at 255, the largest value a score byte can hold.
    auto run = [](int mercy) {
        TOURNDRV_start(16, TEAMS);
        rec().mercy = uint8_t(mercy);
        TOURNDRV_run(15);
        int most = 0, least = 255;
        for (int g = 0; g < 15; g++) {
            const ScheduleEntry& e = rec().games[g];
            most = std::max<int>(most, std::max(e.score1, e.score2));
            least = std::min<int>(least, std::min(e.score1, e.score2));
        }
        return std::pair{most, least};
    };
    auto [most, least] = run(1);
    // The first score of a game ends it: the loser has none, the winner one score at most.
    EXPECT_EQ(least, 0);
    // A touchdown's six points are the largest single score, and with a margin of 1 the game stops
    // there.
    EXPECT_LE(most, 6);
    reseed(11);
    // Margin 0 sets no limit. A score above 6 here shows that the bound before came from the
    // margin and not from low-scoring teams.
    EXPECT_GT(run(0).first, 6);
}

// Saved after three games, reloaded and played on with stream 0 seeded alike: the same bracket.
TEST_F(Tournament, SavedBracketPlaysOnAlike)
{
    TOURNDRV_start(8, TEAMS);
    TOURNDRV_run(3);
    SEAS_save();
    // Both runs are reseeded after the third game, so the remaining games draw the same numbers
    // whether or not a reload came between.
    reseed(77);
    // The limit of 10 is more than the four games left, so the run ends with the champion.
    TOURNDRV_run(10);
    const std::vector<uint8_t> straight = bytes();
    ASSERT_NE(TOURNDRV_champion(), 255);

    reseed(11);
    TOURNDRV_start(8, TEAMS);
    TOURNDRV_run(3);
    SEAS_save();
    const std::vector<uint8_t> saved = bytes();
    TOURN_finish();
    // With the record zeroed, whatever SEAS_load brings back must come from the save.
    std::memset(TournamentRecord, 0, sizeof TournamentRecord);
    ROST_refresh();
    ASSERT_TRUE(SEAS_load());
    ASSERT_TRUE(TOURN_active());
    EXPECT_EQ(bytes(), saved);
    EXPECT_EQ(STAT_mode(), STATMODE_TOURNAMENT);
    EXPECT_EQ(ROST_leaguecount(), 8);
    // The reloaded league must list the chosen teams, not the default ones.
    EXPECT_EQ(ROST_leagueteams()[4], TEAMS[4]);
    reseed(77);
    TOURNDRV_run(10);
    EXPECT_EQ(bytes(), straight);
}

TEST_F(Tournament, DamagedRecordsAreRefused)
{
    TOURNDRV_start(8, TEAMS);
    SEAS_save();
    const std::vector<uint8_t> good = bytes();
    // With 8 teams the slots run from 0 to 7 and the games from 0 to 6, so slot 8 and current game
    // 7 are just out of range. Game 60 lies outside this bracket, yet a bad slot in it must also
    // be refused.
    struct Case {
        const char* name;
        void (*damage)(TournamentRec&);
    } const cases[] = {
        {"team count 7", [](TournamentRec& r) { r.teamcount = 7; }},
        {"team count 0", [](TournamentRec& r) { r.teamcount = 0; }},
        {"team count 32", [](TournamentRec& r) { r.teamcount = 32; }},
        {"current game past the final", [](TournamentRec& r) { r.current = 7; }},
        {"slot beyond the teams", [](TournamentRec& r) { r.games[1].team2 = 8; }},
        {"slot in an unused game", [](TournamentRec& r) { r.games[60].team1 = 200; }},
        {"status above 8", [](TournamentRec& r) { r.games[0].status = 9; }},
        {"participant team beyond the table", [](TournamentRec& r) { r.participants[3].team = 250; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> damaged = good;
        c.damage(*reinterpret_cast<TournamentRec*>(damaged.data()));
        // The tournament record lies at the start of a season-sized block, and the rest stays
        // zero.
        std::vector<uint8_t> block(SEASREC_SIZE, 0);
        std::memcpy(block.data(), damaged.data(), TOURNREC_SIZE);
        ASSERT_TRUE(SAVE_writeblock(block.data(), SAVE_seasonslot, "SEAS"));
        EXPECT_FALSE(SEAS_load());
        EXPECT_FALSE(TOURN_active());
        EXPECT_FALSE(SEAS_active());
        std::vector<uint8_t> after(SEASREC_SIZE);
        ASSERT_TRUE(SAVE_readblock(after.data(), SAVE_seasonslot, "SEAS"));
        EXPECT_EQ(after, block) << "the save was changed";
    }
    // The undamaged record goes through the same steps and loads, so the refusals above come from
    // the damage and not from the way the block is built.
    std::vector<uint8_t> block(SEASREC_SIZE, 0);
    std::memcpy(block.data(), good.data(), TOURNREC_SIZE);
    SAVE_writeblock(block.data(), SAVE_seasonslot, "SEAS");
    EXPECT_TRUE(SEAS_load());
    EXPECT_TRUE(TOURN_active());
}

}  // namespace
