// The statistical game simulation: a whole game between two league teams as a sequence of abstract
// plays, each decision and result drawn on stream 0 from the players' ratings, leaving the period
// scores, game statistics and injuries where a played match leaves them.
#pragma once
#include <cstdint>

// Play kinds (also the log's words).
enum SimKind : uint16_t {
    SIM_KICK, SIM_PUNT, SIM_PASS, SIM_RUN, SIM_FG, SIM_XPT, SIM_2PT, SIM_FUMBLE, SIM_INTRETURN,
    SIM_KICKRETURN, SIM_PUNTRETURN, SIM_OFFPENALTY, SIM_DEFPENALTY, SIM_BATTED, SIM_SACK
};
extern const char* const SimKindNames[15];

// Pick tables and their rows.
enum : int { PICK_RECEIVERS, PICK_RUSHERS, PICK_FRONTSEVEN, PICK_SECONDARY };
static constexpr int PICK_TABLES = 4;
static constexpr int PICK_ROWS = 3;
static constexpr int PICK_ENTRIES = 9;

// Phase codes of the phase steps.
enum : int { SIMPHASE_TOSS, SIMPHASE_PLAY, SIMPHASE_SECONDHALF, SIMPHASE_OVERTIME, SIMPHASE_OVER };

// A play-off overtime between sides that cannot score would never end: the game ends as it
// stands after this many plays.
static constexpr int32_t SIM_PLAYLIMIT = 10000;

struct SimContext {
    uint8_t* periodscores;      // 10 bytes: (period - 1) x 2 + side, periods 1-5
    int32_t clock;              // seconds left in the period
    int16_t period;             // 1-4, 5 overtime
    uint16_t phasestep;
    int16_t rundef[2];          // 31 - header byte 94
    int16_t passdef[2];         // 31 - header byte 95
    int16_t defrating[2];
    int16_t offrating[2];
    int32_t possession[2];      // seconds with the ball
    int32_t passyards[2];
    int32_t rushyards[2];
    int32_t returnyards[2];
    int16_t spot;               // +50 own goal line, -50 the opponent's
    int16_t togo;
    int16_t periodpoints[2];
    int16_t earlierpoints[2];
    uint16_t offence;
    uint16_t defence;
    uint16_t down;              // 1-4; 5 change of hands after a kick or on downs; 6 turnover
    uint16_t prevdown;
    uint16_t kind;
    int16_t redzone;
    int16_t picks[2][PICK_TABLES][PICK_ROWS][PICK_ENTRIES];   // cumulative, last filled = 256
    int16_t interceptor;
    int16_t lastkicker;
    int32_t plays;              // plays run, against SIM_PLAYLIMIT
};

// Plays the game of the 6-byte schedule entry (league slots of side 0, the home team, and side 1)
// into both game teams and the 10-byte period-score area.
void AISTAT_simgame(const uint8_t* game, uint8_t* periodscores);

// The steps of a game, for callers that set up the context themselves (both game teams filled).
void AISTAT_setupsides(SimContext& ctx);
void AISTAT_buildpicks(SimContext& ctx);
void AISTAT_playgame(SimContext& ctx);
void AISTAT_chooseplay(SimContext& ctx);
void AISTAT_runplay(SimContext& ctx);
// Moves the ball g yards for the offence with the given carrier and tackler (-1 none) and returns
// what came of it.
enum : int { GAIN_PLAYED, GAIN_PENALTY, GAIN_TOUCHDOWN, GAIN_SAFETY };
int AISTAT_applygain(SimContext& ctx, int gain, int carrier, int tackler, bool isrun, bool isreturn);
void AISTAT_nextdown(SimContext& ctx);
void AISTAT_runclock(SimContext& ctx, int seconds);
// True when the play loop is to be left (a half, the game or an overtime period ended).
bool AISTAT_endperiod(SimContext& ctx);
// The individual actions.
void AISTAT_kickoff(SimContext& ctx);
void AISTAT_punt(SimContext& ctx);
void AISTAT_return(SimContext& ctx);
int AISTAT_passplay(SimContext& ctx);    // the clock's base seconds of the outcome
void AISTAT_fieldgoal(SimContext& ctx);

int AISTAT_phasecode(const SimContext& ctx);
int AISTAT_score(const SimContext& ctx, int side);
int AISTAT_lead(const SimContext& ctx, int side);
// A player's simulation rating 0..255 (rating index as the player records); 0 for no player.
int AISTAT_rating(int side, int slot, int rating);
// A weighted pick from a row of a side's table; -1 when the row holds nobody.
int AISTAT_pickplayer(SimContext& ctx, int side, int table, int row);
// The offence's blocker facing a defender.
int AISTAT_matchedblocker(const SimContext& ctx, int defender);
// The draw of the simulation: 0..n-1 on stream 0, 0 for n of 0 or less (a draw still taken).
int AISTAT_draw(int n, const char* where);
