/*
 * Plays a whole game between two teams by random draws and credits the statistics it yields.
 * AISTAT_simgame sets up the teams and a SimContext, then AISTAT_playgame repeats choosing a play,
 * running it and testing for the period's end, turning the field round when a possession ends. The
 * context carries the state between these steps: spot counts yards from midfield as the offence
 * sees it, so spot + 50 is the distance to the goal; a down of 5 or 6 ends the possession; kind
 * holds the play to run or what the last one became. Ratings and pick tables must be filled before
 * the first play.
 */
#include "modes/simgame.h"

#include <algorithm>
#include <cstring>

#include "engine/random.h"
#include "league/depthchart.h"
#include "league/gamestats.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/players.h"
#include "league/ratings.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"
#include "menus/fantasy.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/seasonrec.h"
#include "modes/simlog.h"

// Indexed by the SIM_ kinds, so the order of the names has to follow the order of those constants.
const char* const SimKindNames[15] = {"Kick", "Punt", "Pass", "Run", "FG", "XPt", "2Pt", "Fumble",
                                      "Int Return", "Kick Return", "Punt Return", "Off Penalty",
                                      "Def Penalty", "Batted down", "Sack"};

// A macro, so that RAND_HERE is expanded where the draw is written and not inside a shared helper.
// The draws come from one sequence of calls: adding, dropping or reordering one changes which
// number the later ones get.
#define DRAW(n) AISTAT_draw((n), RAND_HERE)

int AISTAT_draw(int n, const char* where)
{
    // A bound of 0 or below would be a huge unsigned one: it draws below 0, which gives 0.
    return int(RAND_range(0, n > 0 ? uint32_t(n) : 0u, where));
}

// Chance in 100: a p of 0 or below fails and 100 or above succeeds, so callers may pass sums that
// leave the range.
static bool percent(int p, const char* where) { return AISTAT_draw(100, where) < p; }
// Chance in 256, with the same tolerance for sums outside the range: 64 succeeds one time in four.
static bool under256(int n, const char* where) { return AISTAT_draw(256, where) < n; }
#define PCT(p) percent((p), RAND_HERE)
#define U256(n) under256((n), RAND_HERE)

// ---------------------------------------------------------------------------------------------
// Players

static bool validplayer(int side, int slot)
{
    // Slot -1 stands for nobody throughout these functions and fails here, as does an empty roster
    // slot.
    const TeamRecord* team = TEAM_data(side);
    return team && slot >= 0 && slot < ROSTER_SLOTS && team->ids[slot] != PLAYERID_NONE;
}

static int positionof(int side, int slot)
{
    // The mask leaves values up to 63, so 255 for nobody cannot be mistaken for a position.
    return validplayer(side, slot) ? PLAYER_position(side, slot) & 0x3F : 255;
}

// The game rating bent by position and kept in 0 to 255. Nobody rates 0, so the formulas below can
// be fed a missing player without a test of their own.
int AISTAT_rating(int side, int slot, int rating)
{
    if (!validplayer(side, slot))
        return 0;
    int r = PLAYER_gamerating(side, slot, rating);
    int pos = positionof(side, slot);
    bool qbte = pos == POS_QB || pos == POS_TE;
    switch (rating) {
    case RATING_AGILITY:
    case RATING_TOPSPEED:
    case RATING_ACCELERATION:
    case RATING_BREAKTACKLE:
        // Stretched around 128: a rating of 180 becomes 232, 100 becomes 72, and 64 or less ends
        // at 0.
        if (qbte)
            r = 2 * r - 128;
        break;
    case RATING_CATCHING:
        // Tight ends are stretched around 128, other positions than receivers around 148 and more
        // steeply: 160 becomes 184, 120 becomes 64.
        if (pos == POS_TE)
            r = 2 * r - 128;
        else if (pos != POS_WR)
            r = 3 * r - 296;
        break;
    case RATING_CARRYING:
        // A quarterback keeps two thirds: 180 becomes 120, which makes his fumbles likelier in
        // AISTAT_applygain.
        if (pos == POS_QB)
            r = 2 * r / 3;
        break;
    default:
        break;
    }
    return std::clamp(r, 0, 255);
}

// The player of a depth entry of a side's formation group: the formation row's player, else the
// chart's own entry (a group whose row does not list the position).
static int entryplayer(int team, int side, int group, int position, int index)
{
    uint16_t slot = DEPTH_find(team, side, group, position, index);
    if (slot != DEPTH_NONE && validplayer(team, slot))
        return slot;
    const TeamRecord* record = TEAM_data(team);
    if (!record)
        return -1;
    // This fallback gives nobody when the chart's player is unavailable; the next one in the chart
    // is not tried, so callers must cope with -1.
    uint8_t chart = DEPTH_player(*record, position, index);
    if (chart == DEPTH_EMPTY || !validplayer(team, chart) || !INJ_available(team, chart))
        return -1;
    return chart;
}

static int kicker(int side) { return entryplayer(side, 0, 6, POS_K, 0); }
static int punter(int side) { return entryplayer(side, 0, 5, POS_P, 0); }
static int quarterback(int side) { return entryplayer(side, 0, 0, POS_QB, 0); }

static int rate(int side, int slot, int rating) { return AISTAT_rating(side, slot, rating); }

static void creditteam(int side, int column, int32_t value) { STAT_addteam(side, column, value); }

// No statistic is credited to nobody.
static void credit(int side, int slot, int column, int32_t value)
{
    if (validplayer(side, slot))
        STAT_addplayerteam(side, slot, column, value);
}

// Rolls for an injury with a chance in 256, so 13 is about 5 percent. A player who is not there
// costs no draw.
static void injuryroll(int side, int slot, int chance)
{
    if (!validplayer(side, slot))
        return;
    if (!U256(chance))
        return;
    int injury = INJ_rollsim(side, slot);
    // A negative result means that no injury came of the roll, and there is nothing to time or
    // log.
    if (injury >= 0) {
        INJ_setduration(side, injury);
        AISTAT_loginjury(side, injury);
    }
}

// ---------------------------------------------------------------------------------------------
// Pick tables

struct PickEntry {
    // Group, position and index are handed to entryplayer as they stand; the side comes from
    // tableside.
    uint8_t group;
    uint8_t position;
    uint8_t index;
    // The weight of a player whose rating equals the row's baseline.
    uint8_t base;
};
// One way of weighing the same entries: callers choose the row by the situation, such as strength
// for short yardage and speed for long gains.
struct PickRow {
    uint8_t rating;
    uint8_t baseline;
};
// Count is the number of entries in use; it also scales the effect of ratings in
// AISTAT_buildpicks.
struct PickTable {
    int count;
    PickEntry entries[PICK_ENTRIES];
    PickRow rows[PICK_ROWS];
};

// Indexed by the PICK_ table constants, offence first: tableside takes the tables from
// PICK_FRONTSEVEN on as defensive ones.
static const PickTable PickTables[PICK_TABLES] = {
    {8,
     {{0, POS_WR, 0, 28}, {0, POS_WR, 1, 28}, {0, POS_TE, 0, 14}, {0, POS_HB, 0, 13}, {1, POS_WR, 2, 11},
      {0, POS_FB, 0, 10}, {2, POS_WR, 3, 6}, {4, POS_HB, 1, 6}},
     {{RATING_CATCHING, 170}, {RATING_CATCHING, 200}, {RATING_TOPSPEED, 204}}},
    {5,
     {{0, POS_HB, 0, 29}, {4, POS_HB, 1, 16}, {0, POS_FB, 0, 16}, {0, POS_QB, 0, 18}, {2, POS_HB, 2, 5}},
     {{RATING_STRENGTH, 232}, {RATING_BREAKTACKLE, 192}, {RATING_TOPSPEED, 244}}},
    {8,
     {{0, POS_LE, 0, 18}, {0, POS_RE, 0, 18}, {0, POS_DT, 0, 10}, {0, POS_DT, 1, 10}, {0, POS_LOLB, 0, 21},
      {0, POS_LILB, 0, 22}, {0, POS_ROLB, 0, 21}, {0, POS_SS, 0, 5}},
     {{RATING_STRENGTH, 220}, {RATING_TACKLE, 244}, {RATING_TOPSPEED, 240}}},
    {9,
     {{0, POS_LOLB, 0, 19}, {0, POS_LILB, 0, 10}, {0, POS_ROLB, 0, 19}, {0, POS_LCB, 0, 18}, {0, POS_RCB, 0, 18},
      {2, POS_RCB, 1, 10}, {0, POS_FS, 0, 18}, {0, POS_SS, 0, 15}, {3, POS_SS, 1, 5}},
     {{RATING_TACKLE, 248}, {RATING_CATCHING, 164}, {RATING_TOPSPEED, 192}}},
};

// The entry of a side's table: the front seven's fourth by the team's defensive scheme.
static PickEntry pickentry(int side, int table, int n)
{
    PickEntry e = PickTables[table].entries[n];
    // The second tackle gives way to an inside linebacker of twice the weight. Both the weighing
    // and the later choice go through here; reading the table directly in one of them would weigh
    // one man and pick another.
    if (table == PICK_FRONTSEVEN && n == 3) {
        const TeamRecord* team = TEAM_data(side);
        if (team && team->header.defbook != 0)
            e = {1, POS_RILB, 0, 20};
    }
    return e;
}

static int tableside(int table) { return table >= PICK_FRONTSEVEN ? 1 : 0; }

static int tableplayer(int side, int table, int n)
{
    PickEntry e = pickentry(side, table, n);
    return entryplayer(side, tableside(table), e.group, e.position, e.index);
}

// Turns each row into running totals on a scale of 256, worked out once before the game.
// AISTAT_pickplayer looks the player up again at each pick, but the weights stay those of the
// players found here.
void AISTAT_buildpicks(SimContext& ctx)
{
    for (int side = 0; side < 2; side++)
        for (int t = 0; t < PICK_TABLES; t++) {
            const PickTable& table = PickTables[t];
            for (int r = 0; r < PICK_ROWS; r++) {
                int16_t* row = ctx.picks[side][t][r];
                int32_t sum = 0;
                int32_t cumulative[PICK_ENTRIES] = {};
                for (int n = 0; n < table.count; n++) {
                    int player = tableplayer(side, t, n);
                    if (player >= 0) {
                        PickEntry e = pickentry(side, t, n);
                        // A receiver with base 28 and catching 200 against the baseline 170 in a
                        // table of 8 gets 28 + 30 x 8 / 20 = 40.
                        int weight = e.base + (rate(side, player, table.rows[r].rating) - table.rows[r].baseline) * table.count / 20;
                        // At least 1, so a poor rating cannot make the running total fall; a
                        // player who is there stays in the sum.
                        sum += std::max(weight, 1);
                    }
                    cumulative[n] = sum;
                }
                // Rescaled so that the last value is 256; a row of nobody stays all 0.
                for (int n = 0; n < PICK_ENTRIES; n++)
                    row[n] = n < table.count && sum > 0 ? int16_t(cumulative[n] * 256 / sum) : 0;
            }
        }
}

// Draws 0 to 255 and takes the first entry whose running total reaches it. With totals 64, 128 and
// 256 a draw of 100 gives the second entry. Returns the roster slot, or -1 when the row is empty
// or the entry has nobody by now.
int AISTAT_pickplayer(SimContext& ctx, int side, int table, int row)
{
    const int16_t* values = ctx.picks[side][table][row];
    int r = DRAW(256);
    int previous = 0;
    int chosen = -1;
    for (int n = 0; n < PickTables[table].count; n++) {
        // An entry that added no weight (no player) is never taken.
        if (values[n] >= r && values[n] > previous) {
            chosen = n;
            break;
        }
        previous = values[n];
    }
    if (chosen < 0)
        return -1;
    int player = tableplayer(side, table, chosen);
    if (player < 0)
        return -1;
    // On defence the chosen man's backup takes the play one time in twenty; without a valid backup
    // he stays in.
    if (table >= PICK_FRONTSEVEN && PCT(5)) {
        uint16_t backup = DEPTH_swap(side, player);
        if (backup != DEPTH_NONE && validplayer(side, backup))
            player = backup;
    }
    return player;
}

// The offensive player facing a defender, by position. The second chance applies to what the first
// leaves: for a left end 35 percent right guard, 39 right tackle (60 of the remaining 65) and 26
// centre.
int AISTAT_matchedblocker(const SimContext& ctx, int defender)
{
    // Stays the quarterback when the defender is nobody or of a position not listed.
    int position = POS_QB;
    switch (positionof(ctx.defence, defender)) {
    case POS_LE:
    case POS_LOLB:
    case POS_LILB:
        position = PCT(35) ? POS_RG : PCT(60) ? POS_RT : POS_C;
        break;
    case POS_RE:
    case POS_RILB:
    case POS_ROLB:
        position = PCT(35) ? POS_LG : PCT(60) ? POS_LT : POS_C;
        break;
    case POS_DT:
        position = PCT(30) ? POS_C : PCT(50) ? POS_LG : POS_RG;
        break;
    case POS_LCB:
    case POS_RCB:
    case POS_FS:
    case POS_SS:
        position = PCT(20) ? POS_FB : PCT(30) ? POS_TE : PCT(50) ? POS_RT : POS_LT;
        break;
    default:
        break;
    }
    return entryplayer(ctx.offence, 0, 0, position, 0);
}

// ---------------------------------------------------------------------------------------------
// Situation

int AISTAT_phasecode(const SimContext& ctx)
{
    // Steps 1-2 are the first half, 3 the second-half kickoff, 4-5 the second half, 6 the end, 7
    // the overtime kickoff, 8 overtime and 9 its end. AISTAT_chooseplay steps past a kickoff
    // entry, AISTAT_endperiod past a finished period.
    static const uint8_t codes[12] = {0, 1, 1, 2, 1, 1, 4, 3, 1, 4, 1, 0};
    return ctx.phasestep < 12 ? int(codes[ctx.phasestep]) : int(SIMPHASE_OVER);
}

// Both parts are needed: closeperiod moves the period's points to the earlier ones, which leaves
// this sum unchanged.
int AISTAT_score(const SimContext& ctx, int side) { return ctx.periodpoints[side] + ctx.earlierpoints[side]; }
int AISTAT_lead(const SimContext& ctx, int side) { return AISTAT_score(ctx, side) - AISTAT_score(ctx, side ^ 1); }

// AISTAT_applygain leaves an accepted penalty in kind. Callers test it to keep the play itself out
// of the statistics, and it holds until the next play is chosen.
static bool penaltyaccepted(const SimContext& ctx) { return ctx.kind == SIM_OFFPENALTY || ctx.kind == SIM_DEFPENALTY; }

// Leaves the spot and kind alone; clearing redzone allows the next possession to count its own
// entry.
static void newset(SimContext& ctx)
{
    ctx.down = 1;
    ctx.togo = 10;
    ctx.redzone = 0;
}

// The side that scored, or gave up a safety, stays the offence and kicks. Down 1 keeps the
// possession loop of AISTAT_playgame running until the kickoff itself sets 5. A spot of 20 is the
// kicker's own 30, 30 his own 20.
static void kickoffsetup(SimContext& ctx, int spot)
{
    ctx.spot = int16_t(spot);
    ctx.kind = SIM_KICK;
    ctx.down = 1;
    ctx.togo = 10;
    ctx.redzone = 0;
}

// Overwrites the spot with 3 yards from the goal, so callers must trim the gain by the overrun
// before calling this.
static void touchdownsetup(SimContext& ctx)
{
    ctx.down = 1;
    ctx.togo = 3;
    ctx.spot = -47;
    ctx.periodpoints[ctx.offence] = int16_t(ctx.periodpoints[ctx.offence] + 6);
    ctx.kind = SIM_XPT;
    AISTAT_logtext("Touchdown! ");
}

static int edge(const SimContext& ctx)
{
    // Ratings of 210 against 180 give (210 - 60) / 2 = 75, then (75 + 128) / 3 + 64 = 131.
    int m = ((ctx.offrating[ctx.offence] - ctx.defrating[ctx.defence] / 3) / 2 + 128) / 3 + 64;
    // Helps the side that is behind: at six points a yardstick, a 7-point deficit adds 42 to that
    // 131. Third down adds 240 and the red zone takes off 480, which mostly decides the result
    // through the clamp.
    int d = AISTAT_score(ctx, ctx.defence) - AISTAT_score(ctx, ctx.offence) + (ctx.down == 3 ? 40 : 0) - (ctx.redzone ? 80 : 0);
    return std::clamp(m + 6 * d, 0, 255);
}

static void firstdown(SimContext& ctx)
{
    int off = ctx.offence;
    // Fewer than 20 yards from the goal. The flag makes one possession count a single entry, at
    // the first first down gained there.
    if (ctx.spot < -30 && !ctx.redzone) {
        creditteam(off, TC_REDZONE, 1);
        creditteam(ctx.defence, TC_OPPREDZONE, 1);
        ctx.redzone = 1;
    }
    // Reads the down just played, so it has to come before the down is set back to 1.
    if (ctx.down == 3)
        creditteam(off, TC_THIRDCONV, 1);
    else if (ctx.down == 4)
        creditteam(off, TC_FOURTHCONV, 1);
    ctx.down = 1;
    // Goal to go: at spot -43 only 7 yards are left, so 7 are needed and not 10.
    ctx.togo = int16_t(std::min(10, ctx.spot + 50));
    creditteam(off, TC_FIRSTDOWNS, 1);
    AISTAT_logtext("First down. ");
}

// Follows a run or pass once its gain is in spot and togo. Kicks and returns set the down
// themselves and do not come here.
void AISTAT_nextdown(SimContext& ctx)
{
    // When a penalty repeats a down, this equals the new down, by which scrimmage avoids counting
    // a second third- or fourth-down attempt.
    ctx.prevdown = ctx.down;
    // Down 6 marks a lost ball: the yards may have been gained, but the offence no longer has the
    // ball for a first down.
    if (ctx.togo <= 0 && ctx.down < 6) {
        firstdown(ctx);
    } else if (ctx.kind == SIM_OFFPENALTY) {
        AISTAT_logtext("Repeat down. ");
    } else if (ctx.kind != SIM_DEFPENALTY && ctx.down < 5) {
        ctx.down++;
        // Down 5 ends the possession loop, and the other side takes over at the spot.
        if (ctx.down == 5)
            AISTAT_logtext("Lost on downs. ");
    }
}

// ---------------------------------------------------------------------------------------------
// Gains

// A tackler picked for a gain of g yards.
static int picktackler(SimContext& ctx, int g)
{
    // Short gains end mostly at the front seven, gains over 8 yards mostly at the secondary. The
    // row shifts with the gain too, up to speed for the long ones.
    if (g < 2)
        return PCT(60) ? AISTAT_pickplayer(ctx, ctx.defence, PICK_FRONTSEVEN, 0)
                       : AISTAT_pickplayer(ctx, ctx.defence, PICK_SECONDARY, 0);
    if (g <= 8)
        return PCT(80) ? AISTAT_pickplayer(ctx, ctx.defence, PICK_FRONTSEVEN, 1)
                       : AISTAT_pickplayer(ctx, ctx.defence, PICK_SECONDARY, 1);
    return PCT(80) ? AISTAT_pickplayer(ctx, ctx.defence, PICK_SECONDARY, 2)
                   : AISTAT_pickplayer(ctx, ctx.defence, PICK_FRONTSEVEN, 2);
}

static bool offensivepenalty(SimContext& ctx, int n, int g)
{
    // At most half the distance to the offence's own goal line at 50: from spot 44 a 5-yard
    // penalty costs 3.
    n = std::min(n, (50 - ctx.spot) / 2);
    AISTAT_logyards("Offensive penalty", n);
    // The defence decides on the gain the play would have had. A penalty shortened by the goal
    // line no longer counts as a 5-yard one in the first test.
    bool accepted = (n == 5 && PCT(70)) || (g > -n && ctx.down < 3) || g >= ctx.togo;
    if (!accepted) {
        AISTAT_logtext("Declined. ");
        return false;
    }
    // The gain itself is not applied: the ball goes back from the old spot and the needed yards
    // grow alike.
    ctx.spot = int16_t(ctx.spot + n);
    ctx.togo = int16_t(ctx.togo + n);
    creditteam(ctx.offence, TC_PENALTIES, 1);
    creditteam(ctx.offence, TC_PENALTYYARDS, n);
    ctx.kind = SIM_OFFPENALTY;
    return true;
}

static bool defensivepenalty(SimContext& ctx, int n, int g)
{
    // At most half the distance to the goal, so a penalty alone does not score: from spot -46 it
    // moves the ball 2 yards.
    n = std::min(n, (ctx.spot + 50) / 2);
    AISTAT_logyards("Defensive penalty", n);
    // Refused when the play gained more than the penalty and also reached the first down.
    bool accepted = n >= g || g < ctx.togo;
    if (!accepted) {
        AISTAT_logtext("Declined. ");
        return false;
    }
    ctx.spot = int16_t(ctx.spot - n);
    ctx.togo = int16_t(ctx.togo - n);
    ctx.kind = SIM_DEFPENALTY;
    // Firstdown sets togo above 0 again, so AISTAT_nextdown does not add a second one. A 5-yard
    // penalty that covers togo without this roll still gets its first down there.
    if (n >= 6 || PCT(30))
        firstdown(ctx);
    creditteam(ctx.defence, TC_PENALTIES, 1);
    creditteam(ctx.defence, TC_PENALTYYARDS, n);
    return true;
}

// Applies one gain: penalty first, then the move, a score, the tackle, injuries and a fumble. A
// play with carrier -1 stops after the move. A touchdown is only reported, with spot left beyond
// the goal line for the caller to trim; a safety is scored here.
int AISTAT_applygain(SimContext& ctx, int g, int carrier, int tackler, bool isrun, bool isreturn)
{
    if (!isreturn && PCT(12)) {
        bool taken;
        // Half of the penalties are 5 yards. Of the rest, 30 percent are 10 or 15 yards on the
        // offence and the others are on the defence, where passes can also bring 15 to 29 yards.
        if (PCT(50))
            taken = PCT(55) ? offensivepenalty(ctx, 5, g) : defensivepenalty(ctx, 5, g);
        else if (PCT(30))
            taken = PCT(80) ? offensivepenalty(ctx, 10, g) : offensivepenalty(ctx, 15, g);
        else if (isrun)
            taken = PCT(50) ? defensivepenalty(ctx, 15, g) : defensivepenalty(ctx, 5, g);
        else if (PCT(40))
            taken = defensivepenalty(ctx, 5, g);
        else if (PCT(50))
            taken = defensivepenalty(ctx, 15, g);
        else
            taken = defensivepenalty(ctx, 15 + DRAW(15), g);
        if (taken)
            return GAIN_PENALTY;
    }
    ctx.spot = int16_t(ctx.spot - g);
    ctx.togo = int16_t(ctx.togo - g);
    // Incompletions and interceptions pass no carrier. The spot may now lie beyond the goal line
    // without a score, which AISTAT_return later reads as an interception in the end zone.
    if (carrier < 0)
        return GAIN_PLAYED;
    if (ctx.spot < -49) {
        if (ctx.redzone) {
            creditteam(ctx.offence, TC_REDZONETD, 1);
            creditteam(ctx.defence, TC_OPPREDZONETD, 1);
        }
        // Counted here because touchdownsetup resets the down, and firstdown will not see this
        // conversion.
        if (ctx.down == 3)
            creditteam(ctx.offence, TC_THIRDCONV, 1);
        else if (ctx.down == 4)
            creditteam(ctx.offence, TC_FOURTHCONV, 1);
        return GAIN_TOUCHDOWN;
    }
    // The offence was stopped behind its own goal line at 50: two points to the defence, and the
    // offence kicks.
    if (ctx.spot > 49) {
        ctx.periodpoints[ctx.defence] = int16_t(ctx.periodpoints[ctx.defence] + 2);
        kickoffsetup(ctx, 30);
        AISTAT_logtext("Safety! ");
        return GAIN_SAFETY;
    }
    if (tackler < 0) {
        // On kickoff returns the tackler comes evenly from eleven places of one formation group,
        // not from the weighted tables.
        if (isreturn && ctx.kind == SIM_KICKRETURN) {
            int place = DRAW(11);
            int slot = DEPTH_get(ctx.defence, 1, 5, place);
            tackler = validplayer(ctx.defence, slot) ? slot : -1;
        } else {
            tackler = picktackler(ctx, g);
        }
    }
    injuryroll(ctx.defence, tackler, 13);
    // This defender is drawn only to find an offensive blocker for the second injury roll; he gets
    // no credit.
    int defender = picktackler(ctx, 0);
    injuryroll(ctx.offence, AISTAT_matchedblocker(ctx, defender), 10);
    // In 15 of 100 plays nobody is credited with a tackle and no fumble is possible.
    if (DRAW(100) >= 85)
        return GAIN_PLAYED;
    credit(ctx.defence, tackler, SC_TACKLES, 1);
    // A run with no loss gives 9 in 256 and a loss of 3 gives 33. The ball is out only if a second
    // draw also reaches the carrying rating: at 200 that happens 56 times in 256.
    int f = 9 + (isreturn ? 36 : 0) + (g < 0 ? 8 * -g : 0);
    if (U256(f) && DRAW(256) >= rate(ctx.offence, carrier, RATING_CARRYING)) {
        credit(ctx.offence, carrier, SC_FUMBLES, 1);
        if (PCT(65))
            credit(ctx.defence, tackler, SC_FUMBLESFORCED, 1);
        if (PCT(55)) {
            int recoverer = picktackler(ctx, g);
            credit(ctx.defence, recoverer, SC_FUMBLESRECOVERED, 1);
            // Down 6 ends the possession and is left alone by AISTAT_nextdown; the side that
            // recovered plays on from the spot.
            ctx.down = 6;
            creditteam(ctx.offence, TC_TURNOVERS, 1);
            ctx.kind = SIM_FUMBLE;
            AISTAT_logtext("Fumble lost! ");
        } else {
            // The ball stays with the offence, so the down goes on as usual; a place with no valid
            // player gets no credit.
            int slot = DEPTH_get(ctx.offence, 0, 0, DRAW(11));
            credit(ctx.offence, slot, SC_FUMBLESRECOVERED, 1);
            AISTAT_logtext("Fumble. ");
        }
    }
    return GAIN_PLAYED;
}

// ---------------------------------------------------------------------------------------------
// Runs

static void carry(SimContext& ctx, int p)
{
    int off = ctx.offence;
    int e = edge(ctx);
    int defender = picktackler(ctx, 0);
    int blocker = AISTAT_matchedblocker(ctx, defender);
    // With defence term 20, blocker 220 and edge 131 this is (140 + 440 + 131) / 4 = 177. It feeds
    // both the chance of a gain and its length.
    int q = (7 * ctx.rundef[ctx.defence] + 2 * rate(off, blocker, RATING_RUNBLOCK) + e) / 4;
    int acc = rate(off, p, RATING_ACCELERATION);
    int bt = rate(off, p, RATING_BREAKTACKLE);
    int g;
    // Strength 150 and q 100 give (350 x 2 + 110) / 4 = 202 in 256 for a gain; strong pairs pass
    // 256 and are not stopped here.
    if (U256(((rate(off, p, RATING_STRENGTH) + 2 * q) * 2 + 110) / 4)) {
        g = DRAW(acc + q + bt) / 256 + DRAW(acc + q) / 128 + 1;
        if (positionof(off, p) == POS_QB)
            g += DRAW(rate(off, p, RATING_TOPSPEED)) / 16 - 4;
        // With q 177, agility 200 and break tackle 200 each further break has 57 chances in 256.
        while (U256((q + 2 * (rate(off, p, RATING_AGILITY) + 2 * bt)) / 24)) {
            AISTAT_logtext("Break. ");
            if (U256((rate(off, p, RATING_AWARENESS) + rate(off, p, RATING_TOPSPEED) + 25 * g) / 256)) {
                // Exactly the yards to the goal: the spot becomes -50, which AISTAT_applygain
                // takes as a touchdown.
                g = ctx.spot + 50;
                break;
            }
            g += DRAW(q + 2 * acc) / 64 + 1;
        }
    } else {
        // The two draws together lose 0 to 3 yards, the middle values being likelier.
        g = -DRAW(3);
        g -= DRAW(2);
    }
    int result = AISTAT_applygain(ctx, g, p, -1, true, false);
    if (result == GAIN_TOUCHDOWN) {
        credit(off, p, SC_RUSHTD, 1);
        // The spot is still beyond the goal line here: 12 yards from spot -42 end at -54, so 4
        // come off and 8 are credited. This has to precede touchdownsetup.
        g += ctx.spot + 50;
        touchdownsetup(ctx);
    }
    injuryroll(off, p, 11);
    // An accepted penalty wipes out the run, but the injury roll above counted all the same.
    if (result != GAIN_PENALTY) {
        AISTAT_logyards("Run", g);
        creditteam(off, TC_KIND2, 1);
        credit(off, p, SC_RUSHES, 1);
        credit(off, p, SC_RUSHYARDS, g);
        ctx.rushyards[off] += g;
    }
}

static void runplay(SimContext& ctx)
{
    int carrier;
    // One run in fifty goes to a man from the receivers' table, picked by speed.
    if (DRAW(50) == 49) {
        carrier = AISTAT_pickplayer(ctx, ctx.offence, PICK_RECEIVERS, 2);
    } else {
        // Downs left to make the yards, fourth counting as one. First and 10 gives 80 / 3 = 26, so
        // break tackle decides; second and 4 gives 16, so strength does.
        int c = ctx.down >= 4 ? 1 : 4 - ctx.down;
        int x = ctx.togo * 8 / c;
        carrier = AISTAT_pickplayer(ctx, ctx.offence, PICK_RUSHERS, x > 20 ? 1 : 0);
    }
    AISTAT_logplayers(SimKindNames[SIM_RUN], ctx.offence, carrier, -1, -1);
    if (carrier >= 0) {
        carry(ctx, carrier);
    } else {
        // Nobody to carry: the ball stays where it is, a down is spent.
        AISTAT_applygain(ctx, 0, -1, -1, true, false);
    }
    AISTAT_nextdown(ctx);
}

// ---------------------------------------------------------------------------------------------
// Passes

// The yards of the catch and run.
static int catchandrun(SimContext& ctx, int r, int k, int depth)
{
    int off = ctx.offence;
    int e = edge(ctx);
    int aw = rate(off, r, RATING_AWARENESS), agi = rate(off, r, RATING_AGILITY);
    int spd = rate(off, r, RATING_TOPSPEED), bt = rate(off, r, RATING_BREAKTACKLE);
    // The yards in the air and those after the catch; their sum is the gain.
    int a, u = 0;
    if (depth == 0) {
        int pos = positionof(off, r);
        if (pos == POS_HB || pos == POS_FB) {
            // Throws to backs are caught near the line, from 2 yards behind it; with both ratings
            // 200 and edge 131 the most is 2 yards beyond it. The branch below starts at 3.
            a = DRAW(aw + rate(off, k, RATING_THROWACCURACY) + e) / 128 - 2;
            u = DRAW(agi + 256 + e + rate(off, r, RATING_ACCELERATION)) / 64 - 1;
        } else {
            a = DRAW(aw + rate(off, k, RATING_THROWACCURACY) + 192 + e) / 128 + 3;
        }
    } else if (depth == 1) {
        a = DRAW(agi + rate(off, k, RATING_AWARENESS) + 2 * e) / 256 + 8;
    } else {
        int h = DRAW(aw + 2 * (spd + e));
        // With awareness and speed 200 and edge 131 this gives 13 to 26 yards. The bomb below
        // starts at 29 from the same draw and adds up to 24 for speed.
        a = h / 64 + 13;
        if (U256((rate(off, k, RATING_THROWPOWER) + agi + 256) / 16)) {
            AISTAT_logtext("Bomb. ");
            a = h / 64 + 29 + DRAW(spd) / 8;
        }
    }
    u += DRAW(e + spd + 2 * bt) / 128 - 1;
    while (U256((bt + agi) / 10)) {
        AISTAT_logtext("Break. ");
        if (U256((u + a) / 2)) {
            // Makes the air yards and the run together end exactly at the goal line, as in carry.
            u = ctx.spot - a + 50;
            break;
        }
        u += DRAW(e + 3 * spd) / 64 + 4;
        if (ctx.spot - u - a < -90 && PCT(50)) {
            u = ctx.spot - a + 50;
            break;
        }
    }
    int yards = a + u;
    // The gain goes through the common path, so a completed pass can still end in a penalty, a
    // fumble or a safety.
    int result = AISTAT_applygain(ctx, yards, r, -1, false, false);
    if (result == GAIN_TOUCHDOWN) {
        credit(off, r, SC_RECTD, 1);
        credit(off, k, SC_PASSTD, 1);
        yards += ctx.spot + 50;
        touchdownsetup(ctx);
    }
    injuryroll(off, r, 15);
    // Receiver and team yards are credited here, the passer's completion by AISTAT_passplay, which
    // makes the same test through kind.
    if (result != GAIN_PENALTY) {
        credit(off, r, SC_RECEPTIONS, 1);
        credit(off, r, SC_RECYARDS, yards);
        credit(off, r, SC_AFTERCATCH, u);
        ctx.passyards[off] += yards;
    }
    return yards;
}

static int passrusher(SimContext& ctx)
{
    return PCT(65) ? AISTAT_pickplayer(ctx, ctx.defence, PICK_FRONTSEVEN, 0)
                   : AISTAT_pickplayer(ctx, ctx.defence, PICK_SECONDARY, 0);
}

// Callers check for an accepted penalty first, since such a play is no attempt.
static void incomplete(SimContext& ctx, int qb)
{
    creditteam(ctx.offence, TC_KIND1, 1);
    credit(ctx.offence, qb, SC_ATTEMPTS, 1);
    AISTAT_logtext("Incomplete. ");
}

// One pass play from the snap to the next down: protection, target, depth, then catch,
// interception or incompletion; or under pressure a scramble, a throwaway or a sack. Returns the
// seconds for AISTAT_runclock, which draws the real time around them.
int AISTAT_passplay(SimContext& ctx)
{
    int off = ctx.offence, def = ctx.defence;
    int qb = quarterback(off);
    int qaw = rate(off, qb, RATING_AWARENESS);
    int acc = rate(off, qb, RATING_THROWACCURACY), pow = rate(off, qb, RATING_THROWPOWER);
    // Awareness 200, defence term 20 and rating 180 give 80 / 12 + 210 = 216 in 256 that the
    // passer gets his throw off; long yardage costs 10.
    int t = (qaw + 3 * ctx.passdef[def] - ctx.defrating[def]) / 12 + (ctx.togo > 12 ? 200 : 210);
    int seconds;
    if (U256(t)) {
        // The yards worth aiming for by down: first and 10 gives 13 and leans to the speed row,
        // second and 2 gives 4 and leans to the first catching row.
        int y = ctx.down == 1 ? ctx.togo * 4 / 3 : ctx.down == 2 ? ctx.togo * 2 : ctx.togo * 4;
        int row;
        if (y > 12 || ctx.down < 1 || ctx.down > 4)
            row = PCT(80) ? 2 : 1;
        else if (y < 5)
            row = PCT(80) ? 0 : 1;
        else
            row = PCT(60) ? 1 : PCT(50) ? 0 : 2;
        int target = AISTAT_pickplayer(ctx, off, PICK_RECEIVERS, row);
        int tpos = positionof(off, target);
        // S is the percentage of short throws, L that of long throws among the remainder; what
        // neither takes is medium.
        int L, S;
        if (tpos == POS_WR) {
            // Arm 200 and speed 205 give 45, so for a wide receiver about 43 percent of throws are
            // long.
            L = (pow + rate(off, target, RATING_TOPSPEED)) / 9;
            S = 5;
        } else if (tpos == POS_TE) {
            L = 10;
            S = 20;
        } else {
            L = 10;
            S = 80;
        }
        if (ctx.down >= 3) {
            if (ctx.togo < 7) {
                L -= 10;
            } else {
                S -= 10;
                L += 10;
            }
        }
        // Within 10 yards of the goal there is no room for a long throw.
        if (ctx.spot < -40) {
            S += 10;
            L = 0;
        }
        // Each depth picks its own cover man and its own bonus to the completion chance. The cover
        // may be nobody, whose ratings count as 0.
        int depth, cover, bonus;
        if (PCT(S)) {
            depth = 0;
            cover = PCT(20) ? AISTAT_pickplayer(ctx, def, PICK_FRONTSEVEN, 1) : AISTAT_pickplayer(ctx, def, PICK_SECONDARY, 0);
            bonus = acc / 12;
            AISTAT_logtext("Short ");
        } else if (PCT(L)) {
            depth = 2;
            cover = AISTAT_pickplayer(ctx, def, PICK_SECONDARY, 2);
            bonus = pow / 32 - rate(def, cover, RATING_TOPSPEED) / 6;
            AISTAT_logtext("Long ");
        } else {
            depth = 1;
            cover = AISTAT_pickplayer(ctx, def, PICK_SECONDARY, 2);
            bonus = rate(off, target, RATING_CATCHING) / 14 - rate(def, cover, RATING_AGILITY) / 32;
            AISTAT_logtext("Medium ");
        }
        // A percentage. If the terms in brackets come to 520 they add 10; with a short throw at
        // accuracy 200, whose bonus is 16, the chance is 75.
        int c = bonus + 49 +
                ((acc - 3 * ctx.passdef[def] - rate(def, cover, RATING_AWARENESS) + qaw) * 2 - rate(def, cover, RATING_TOPSPEED) + pow +
                 rate(off, target, RATING_CATCHING)) / 52;
        // Near the goal, accuracy and team rating below 224 lower the chance: 200 takes off 3. The
        // shift rounds downwards, so even 223 costs a point.
        if (ctx.redzone)
            c += ((acc - 224) >> 3) + ((ctx.offrating[off] - 224) >> 3);
        AISTAT_logplayers(SimKindNames[SIM_PASS], off, qb, off, target);
        // Without a target the ball cannot be caught.
        if (PCT(c) && target >= 0) {
            int yards = catchandrun(ctx, target, qb, depth);
            if (!penaltyaccepted(ctx)) {
                creditteam(off, TC_KIND1, 1);
                credit(off, qb, SC_ATTEMPTS, 1);
                credit(off, qb, SC_COMPLETIONS, 1);
                credit(off, qb, SC_PASSYARDS, yards);
                AISTAT_logyards("Complete Pass", yards);
            }
            // The rusher is picked on each completion, but he reaches the passer one time in five.
            int rusher = passrusher(ctx);
            if (DRAW(5) == 0) {
                injuryroll(off, qb, 15);
                credit(def, rusher, 21, 1);
            }
            seconds = 38;
        } else {
            // Where the ball came down: 0 yards for a short throw, 5 to 14 for a medium, 10 to 29
            // for a long one.
            int air = DRAW(10 * depth) + 5 * depth;
            // Stays 0 without a cover man, so nobody can be credited with an interception.
            int i = 0;
            if (cover >= 0)
                i = ((3 * rate(def, cover, RATING_CATCHING) + rate(def, cover, RATING_AWARENESS)) * 2 - qaw -
                     rate(off, target, RATING_AWARENESS) - acc - pow + rate(def, cover, RATING_AGILITY)) / 80 + 15;
            if (U256(i)) {
                // No carrier: this moves the ball to the catch and gives a penalty its chance to
                // cancel the interception.
                AISTAT_applygain(ctx, air, -1, -1, false, false);
                if (!penaltyaccepted(ctx)) {
                    creditteam(off, TC_KIND1, 1);
                    credit(off, qb, SC_ATTEMPTS, 1);
                    credit(off, qb, SC_INTTHROWN, 1);
                    credit(def, cover, SC_INTERCEPTIONS, 1);
                    creditteam(off, TC_TURNOVERS, 1);
                    AISTAT_logyards("Interception", air);
                    // The possession ends with a return still to play. The slot kept below belongs
                    // to the defence, which is the offence by the time AISTAT_return reads it.
                    ctx.kind = SIM_INTRETURN;
                    ctx.down = 6;
                    ctx.interceptor = int16_t(cover);
                }
                seconds = 14;
            } else {
                if (U256(i + 100)) {
                    // A gain of 0 leaves the ball in place but still rolls for penalties.
                    AISTAT_applygain(ctx, 0, -1, -1, false, false);
                    if (!penaltyaccepted(ctx)) {
                        int defender = DRAW(4) == 0 ? passrusher(ctx) : cover;
                        AISTAT_logplayers(SimKindNames[SIM_BATTED], def, defender, -1, -1);
                        credit(def, defender, 22, 1);
                    }
                } else {
                    AISTAT_applygain(ctx, 0, -1, -1, false, false);
                    if (!penaltyaccepted(ctx) && DRAW(256) >= (rate(off, target, RATING_CATCHING) + 192) / 2) {
                        AISTAT_logtext("Dropped. ");
                        credit(off, target, 17, 1);
                    }
                }
                if (!penaltyaccepted(ctx))
                    incomplete(ctx, qb);
                seconds = 8;
            }
        }
    } else {
        int rusher = passrusher(ctx);
        int blocker = AISTAT_matchedblocker(ctx, rusher);
        int p = ((rate(off, blocker, RATING_PASSBLOCK) - rate(def, rusher, RATING_STRENGTH)) * 3 +
                 (rate(off, qb, RATING_TOPSPEED) - 2 * rate(def, rusher, RATING_TOPSPEED)) * 2 + rate(off, blocker, RATING_STRENGTH) + qaw) >> 5;
        // Backed up to its own 10 or closer, the offence gets away more often. With p at 0 that is
        // 164 in 256 against 100.
        int escape = p + (ctx.spot >= 40 ? 164 : 100);
        if (U256(escape)) {
            if (U256((rate(off, qb, RATING_BREAKTACKLE) + rate(off, qb, RATING_AGILITY)) / 3) && qb >= 0) {
                AISTAT_logtext("Scramble ");
                AISTAT_logplayers(SimKindNames[SIM_RUN], off, qb, -1, -1);
                // A scramble is a full run with its own gain, tackle and statistics; the pass
                // statistics are not touched.
                carry(ctx, qb);
                credit(def, rusher, 21, 1);
                seconds = 40;
            } else {
                AISTAT_applygain(ctx, 0, -1, -1, false, false);
                if (!penaltyaccepted(ctx)) {
                    AISTAT_logtext("Thrown Away ");
                    AISTAT_logplayers(SimKindNames[SIM_PASS], off, qb, -1, -1);
                    incomplete(ctx, qb);
                }
                seconds = 8;
            }
        } else {
            AISTAT_logtext("Attempted ");
            AISTAT_logplayers(SimKindNames[SIM_PASS], off, qb, -1, -1);
            // A sack loses 2 to 12 yards.
            int loss = -2 - DRAW(11);
            // A sack without a quarterback moves the ball all the same.
            int result = AISTAT_applygain(ctx, loss, qb >= 0 ? qb : -1, rusher, false, false);
            // AISTAT_applygain stops before its safety test when there is no carrier, so the
            // safety is scored here.
            if (qb < 0 && result == GAIN_PLAYED && ctx.spot > 49) {
                ctx.periodpoints[def] = int16_t(ctx.periodpoints[def] + 2);
                kickoffsetup(ctx, 30);
            }
            injuryroll(off, qb, 30);
            if (result != GAIN_PENALTY) {
                creditteam(off, TC_KIND1, 1);
                credit(off, qb, SC_SACKED, 1);
                // The yards lost come off the team's passing, not its rushing; loss is negative
                // here.
                ctx.passyards[off] += loss;
                credit(def, rusher, SC_SACKS, 1);
                credit(off, blocker, SC_SACKSALLOWED, 1);
                AISTAT_logplayers(SimKindNames[SIM_SACK], def, rusher, -1, -1);
                AISTAT_logyards("Loss", -loss);
            }
            seconds = 40;
        }
    }
    // Comes last, when the gain, a penalty or a turnover has settled togo, kind and down.
    AISTAT_nextdown(ctx);
    return seconds;
}

// ---------------------------------------------------------------------------------------------
// Kicks and returns

void AISTAT_kickoff(SimContext& ctx)
{
    int k = kicker(ctx.offence);
    // Power 240 gives 61 to 77 yards. From spot 20 that ends at -41 to -57, which the receiving
    // side sees as 41 to 57.
    int length = 77 - DRAW(512 - rate(ctx.offence, k, RATING_KICKPOWER)) / 16;
    AISTAT_logyards("Kickoff", length);
    ctx.spot = int16_t(ctx.spot - length);
    // Ends the possession loop, so the sides change before the return is played.
    ctx.down = 5;
    ctx.kind = SIM_KICKRETURN;
}

// The down is set to 5 before the first exit, so a blocked punt hands over the ball as well, at
// the old line of scrimmage.
void AISTAT_punt(SimContext& ctx)
{
    int off = ctx.offence;
    int p = punter(off);
    credit(off, p, SC_PUNTS, 1);
    ctx.down = 5;
    if (DRAW(256) == 0) {
        credit(off, p, SC_PUNTSBLOCKED, 1);
        AISTAT_logtext("Punt Blocked! ");
        ctx.kind = SIM_PASS;
        return;
    }
    int power = rate(off, p, RATING_KICKPOWER);
    int distance = 25 + DRAW(8);
    // Adds up to 11 yards per success. Power 255 gives 223 in 256, so the chance stays below
    // certainty and the loop ends.
    while (U256(power / 2 + 96))
        distance += DRAW(12);
    ctx.spot = int16_t(ctx.spot - distance);
    bool returned = true;
    // Into the end zone, or half of the time within 10 yards of the goal. Spot -30 is the
    // receiving side's own 20 once the field is turned round.
    if (ctx.spot < -49 || (ctx.spot < -40 && PCT(50))) {
        // Counted only to the goal line.
        distance += ctx.spot + 50;
        credit(off, p, SC_PUNTYARDS, distance);
        ctx.spot = -30;
        AISTAT_logtext("Touchback. ");
        returned = false;
    } else {
        credit(off, p, SC_PUNTYARDS, distance);
        if (ctx.spot < -30) {
            credit(off, p, SC_INSIDE20, 1);
            if (U256(rate(off, p, RATING_KICKACCURACY) / 4))
                returned = false;
        }
    }
    AISTAT_logyards("Punt", distance);
    // SIM_PASS means no return: it makes AISTAT_chooseplay call scrimmage, which picks the actual
    // play.
    ctx.kind = returned ? SIM_PUNTRETURN : SIM_PASS;
}

void AISTAT_fieldgoal(SimContext& ctx)
{
    int off = ctx.offence;
    int k = kicker(off);
    credit(off, k, SC_FGATTEMPTS, 1);
    // The yards to the goal plus 17: spot -17 is a 50-yard kick.
    int distance = ctx.spot + 67;
    int b = DRAW(ctx.defrating[ctx.defence]);
    // Rating 180 gives at most 5 chances in 256 of a block; below 32 there are none.
    if (U256((b + 1) / 32)) {
        AISTAT_logtext("FG Blocked!");
        credit(off, k, SC_FGBLOCKED, 1);
        ctx.down = 5;
        return;
    }
    // Accuracy 220 and power 230 give 118 in 256 from 50 yards; from 40 the sum is 358 and the
    // upper limit of 253 applies.
    int chance = std::clamp(rate(off, k, RATING_KICKACCURACY) + 3 * rate(off, k, RATING_KICKPOWER) - 24 * distance + 408, 3, 253);
    if (U256(chance)) {
        credit(off, k, SC_FGMADE, 1);
        if (ctx.redzone) {
            creditteam(off, TC_REDZONEFG, 1);
            creditteam(ctx.defence, TC_OPPREDZONEFG, 1);
        }
        ctx.periodpoints[off] = int16_t(ctx.periodpoints[off] + 3);
        AISTAT_logyards("Made FG", distance);
        kickoffsetup(ctx, 20);
    } else {
        // No return follows a miss or a block: the other side starts from this spot.
        ctx.down = 5;
        AISTAT_logyards("Missed FG", distance);
    }
}

static void extrapoint(SimContext& ctx)
{
    int off = ctx.offence;
    int k = kicker(off);
    credit(off, k, SC_TRYATTEMPTS, 1);
    if (DRAW(256) == 0) {
        credit(off, k, SC_TRYBLOCKED, 1);
    } else if (PCT(99)) {
        ctx.periodpoints[off] = int16_t(ctx.periodpoints[off] + 1);
        credit(off, k, SC_TRYMADE, 1);
        AISTAT_logtext("Made extra point. ");
    } else {
        AISTAT_logtext("Missed extra point. ");
    }
    // Made or not, the same side then kicks off.
    kickoffsetup(ctx, 20);
}

static void twopoint(SimContext& ctx)
{
    int off = ctx.offence;
    creditteam(off, TC_TWOATT, 1);
    if (PCT(45)) {
        ctx.periodpoints[off] = int16_t(ctx.periodpoints[off] + 2);
        creditteam(off, TC_TWOCONV, 1);
        AISTAT_logtext("Made 2pt conversion. ");
    } else {
        AISTAT_logtext("Failed 2pt conversion. ");
    }
    kickoffsetup(ctx, 20);
}

// Plays the return of a kickoff, punt or interception. The sides have been changed, so the offence
// is the returning side and a spot above 49 lies in its own end zone. It leaves a fresh set of
// downs, a try or a lost ball behind.
void AISTAT_return(SimContext& ctx)
{
    int off = ctx.offence;
    // Kept apart because a touchdown, safety or fumble changes ctx.kind before the statistics are
    // credited.
    int kind = ctx.kind;
    int returner;
    int y = 0;
    bool touchback = false;
    if (kind == SIM_KICKRETURN) {
        returner = entryplayer(off, 0, 7, DEPTH_KR, 0);
        // Speed 220 keeps the first returner in 206 of 256 cases; otherwise the second takes it if
        // there is one.
        if (DRAW(256) >= (rate(off, returner, RATING_TOPSPEED) + 192) / 2) {
            int second = entryplayer(off, 0, 7, DEPTH_KR, 1);
            if (second >= 0)
                returner = second;
        }
        AISTAT_logplayers(SimKindNames[SIM_KICKRETURN], off, returner, -1, -1);
        // More than 4 yards deep the kick is not run out; a shorter one in the end zone is.
        if (ctx.spot > 54) {
            touchback = true;
        } else {
            credit(off, returner, SC_KICKRETURNS, 1);
            int bt = rate(off, returner, RATING_BREAKTACKLE), agi = rate(off, returner, RATING_AGILITY);
            // Acceleration 220 and agility 210 give 12 to 27 yards before a broken tackle.
            y = DRAW(rate(off, returner, RATING_ACCELERATION) + agi) / 28 + 12;
            while (U256((bt + agi) / 8)) {
                AISTAT_logtext("Break. ");
                if (U256(y / 2)) {
                    y = ctx.spot + 50;
                    break;
                }
                y += 8 + DRAW(rate(off, returner, RATING_TOPSPEED)) / 8;
            }
        }
    } else if (kind == SIM_PUNTRETURN) {
        returner = entryplayer(off, 1, 4, DEPTH_PR, 0);
        AISTAT_logplayers(SimKindNames[SIM_PUNTRETURN], off, returner, -1, -1);
        // Awareness 200 brings the ball out in 194 of 256 cases. Otherwise the play ends at the
        // spot, with the downs already set by AISTAT_playgame.
        if (DRAW(256) >= rate(off, returner, RATING_AWARENESS) / 4 + 144) {
            AISTAT_logtext(ctx.spot < 41 ? "Fair Catch. " : "Downed. ");
            ctx.kind = SIM_PASS;
            return;
        }
        credit(off, returner, SC_PUNTRETURNS, 1);
        int bt = rate(off, returner, RATING_BREAKTACKLE), agi = rate(off, returner, RATING_AGILITY);
        y = DRAW(rate(off, returner, RATING_ACCELERATION) + 64 + agi) / 32;
        while (U256((bt + agi) / 10)) {
            AISTAT_logtext("Break. ");
            if (U256(y + 4)) {
                y = ctx.spot + 50;
                break;
            }
            y += 4 + DRAW(rate(off, returner, RATING_TOPSPEED)) / 6;
        }
    } else {
        returner = validplayer(off, ctx.interceptor) ? ctx.interceptor : -1;
        AISTAT_logplayers(SimKindNames[SIM_INTRETURN], off, returner, -1, -1);
        if (ctx.spot > 49) {
            touchback = true;
        } else {
            int spd = rate(off, returner, RATING_TOPSPEED);
            y = DRAW(spd + rate(off, returner, RATING_AGILITY)) / 32 - 3;
            while (U256(rate(off, returner, RATING_BREAKTACKLE) / 3)) {
                AISTAT_logtext("Break. ");
                if (U256(rate(off, returner, RATING_AWARENESS) / 16 + y)) {
                    y = ctx.spot + 50;
                    break;
                }
                y += 4 + DRAW(spd) / 6;
            }
            // Never back into the own end zone.
            y = std::max(y, ctx.spot - 49);
        }
    }
    // Nobody to return a ball that came down in the end zone: a touchback.
    if (returner < 0 && ctx.spot > 49)
        touchback = true;
    if (touchback) {
        // The returning side's own 20, 80 yards from the goal.
        ctx.spot = 30;
        AISTAT_logtext("Touchback. ");
        ctx.kind = SIM_PASS;
    } else {
        // A return without a returner leaves the ball where it came down.
        int result = returner >= 0 ? AISTAT_applygain(ctx, y, returner, -1, false, true) : GAIN_PLAYED;
        if (returner < 0)
            y = 0;
        if (result == GAIN_TOUCHDOWN) {
            credit(off, returner, kind == SIM_KICKRETURN ? SC_KRTD : kind == SIM_PUNTRETURN ? SC_PRTD : SC_INTTD, 1);
            y += ctx.spot + 50;
            touchdownsetup(ctx);
        } else {
            injuryroll(off, returner, kind == SIM_INTRETURN ? 15 : 25);
            // A safety keeps its kickoff and a lost ball its mark; after other returns the offence
            // goes on to scrimmage.
            if (result != GAIN_SAFETY && ctx.kind != SIM_FUMBLE)
                ctx.kind = SIM_PASS;
        }
        credit(off, returner, kind == SIM_KICKRETURN ? SC_KRYARDS : kind == SIM_PUNTRETURN ? SC_PRYARDS : SC_INTYARDS, y);
        ctx.returnyards[off] += y;
        AISTAT_logyards("Return", y);
    }
    // The return took its yards off togo, so the set starts over. A try keeps its own setup, and
    // down 6 has to survive to end the possession.
    if (ctx.kind != SIM_XPT && ctx.down != 6)
        newset(ctx);
}

// ---------------------------------------------------------------------------------------------
// Play choice, the clock and periods

static bool listedlead(int lead)
{
    // Leads that already include the touchdown's 6 points; on these a two-point try becomes
    // likelier with the period.
    static const int leads[] = {-16, -13, -12, -9, -5, -2, 1, 5, 8, 12};
    return std::find(std::begin(leads), std::end(leads), lead) != std::end(leads);
}

// Here 105 and 106 are just selectors for the two simkind values, not offsets into the record.
static int headerbyte(int side, int byte)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return 0;
    switch (byte) {
    case 105: return team->header.simkind[0];
    case 106: return team->header.simkind[1];
    default: return 0;
    }
}

// Picks the next play from scrimmage: run or pass by tendency in ordinary play, otherwise among
// punt, field goal and going for it.
static void scrimmage(SimContext& ctx)
{
    int off = ctx.offence;
    int lead = AISTAT_lead(ctx, off);
    // The last 14 seconds of the half, and those of the fourth period or later when tied or up to
    // 3 behind, count as a last chance on whatever down.
    bool normal = ctx.down < 4 && !(ctx.period == 2 && ctx.clock <= 14) &&
                  !(ctx.period >= 4 && ctx.clock <= 14 && lead >= -3 && lead <= 0);
    // In overtime, from 22 yards out, an early kick is considered: 140 in 256 at spot -28, more
    // when closer.
    if (normal && ctx.period == 5 && ctx.spot <= -28)
        normal = DRAW(256) >= -5 * ctx.spot;
    if (normal) {
        // The team's tendency to run, in 256, moved by down and score: second and 2 adds 50,
        // second and 10 takes off 30, third and 7 takes off 100.
        int t = headerbyte(off, 106);
        if (ctx.down == 1)
            t += 25;
        else if (ctx.down == 2)
            t += (7 - ctx.togo) * 10;
        else if (ctx.down == 3)
            t += ctx.togo < 3 ? (3 - ctx.togo) * 20 : (3 - ctx.togo) * 25;
        // In the fourth period a 10-point lead adds 30 and a 10-point deficit takes off 30. A side
        // behind by 28 or more is left to its tendency.
        if (lead > -28) {
            if (ctx.period == 3)
                t += lead;
            else if (ctx.period == 4)
                t += 3 * lead;
        }
        t = std::clamp(t, 25, 230);
        ctx.kind = U256(t) ? SIM_RUN : SIM_PASS;
        if (ctx.down == 3 && ctx.prevdown != 3)
            creditteam(off, TC_THIRDATT, 1);
        return;
    }
    // From here on SIM_RUN means going for it; whether that becomes a pass is decided further
    // down.
    uint16_t kind = ctx.down == 4 ? SIM_PUNT : SIM_PASS;
    if (ctx.redzone && ctx.togo < 5) {
        int g = std::clamp(headerbyte(off, 105) - 32 * ctx.togo, 3, 253);
        if (lead < -3 && ctx.period < 4 && U256(g))
            kind = SIM_RUN;
    }
    // Fourth and 1 is tried 90 percent of the time, 2 yards 55 and 3 yards 20.
    if (ctx.spot < 5 && ctx.togo < 4 && PCT(125 - 35 * ctx.togo))
        kind = SIM_RUN;
    // Behind by 1 to 17 with under five minutes left. In kicking range a field goal serves
    // deficits of 1 to 3 and 8 to 10; for the others the side goes on.
    if (lead >= -17 && lead <= -1 && ctx.period == 4 && ctx.clock < 300) {
        if (ctx.spot < -17)
            kind = lead < -3 && !(lead >= -10 && lead <= -8) ? SIM_RUN : SIM_FG;
        else if (DRAW(256) >= 8 * ctx.togo)
            kind = SIM_RUN;
    }
    if (kind == SIM_RUN) {
        // One yard is thrown for 20 percent of the time, 5 or more in every case.
        if (PCT(20 * ctx.togo))
            kind = SIM_PASS;
        if (ctx.prevdown != 4)
            creditteam(off, TC_FOURTHATT, 1);
    } else if (ctx.spot < -10) {
        if (ctx.spot < -17) {
            // A kick of less than 50 yards is taken; from spot -17 to -11 the kicker's power
            // decides: 230 at spot -15 gives 166 in 256.
            kind = SIM_FG;
        } else if (U256(rate(off, kicker(off), RATING_KICKPOWER) - 32 * (ctx.spot + 17))) {
            kind = SIM_FG;
        } else if (PCT(50)) {
            kind = SIM_PASS;
            if (ctx.prevdown != 4)
                creditteam(off, TC_FOURTHATT, 1);
        }
    }
    ctx.kind = kind;
}

// Settles ctx.kind for the next play. At the start of a half or overtime it sets up the kickoff;
// returns and kicks left by the last play stand; a touchdown may go for two; the rest goes to
// scrimmage.
void AISTAT_chooseplay(SimContext& ctx)
{
    switch (AISTAT_phasecode(ctx)) {
    case SIMPHASE_TOSS:
        ctx.lastkicker = int16_t(DRAW(2));
        [[fallthrough]];
    case SIMPHASE_SECONDHALF:
    case SIMPHASE_OVERTIME:
        // Each kickoff that opens a half or overtime changes the kicking side, so the side that
        // kicked first receives in the second half.
        ctx.lastkicker = int16_t(ctx.lastkicker ^ 1);
        ctx.offence = uint16_t(ctx.lastkicker);
        ctx.defence = uint16_t(ctx.offence ^ 1);
        kickoffsetup(ctx, 20);
        // Moves from the kickoff entry to the playing one; without it the next play would set up
        // the same kickoff again.
        ctx.phasestep++;
        return;
    case SIMPHASE_OVER:
        return;
    default:
        break;
    }
    switch (ctx.kind) {
    case SIM_KICK:
    case SIM_PUNT:
    case SIM_INTRETURN:
    case SIM_KICKRETURN:
    case SIM_PUNTRETURN:
        return;
    case SIM_XPT: {
        int lead = AISTAT_lead(ctx, ctx.offence);
        // On a listed lead 10, 40, 70 and 100 percent in periods 1 to 4; otherwise 2, or 8 when
        // one behind in the fourth.
        int chance = listedlead(lead) ? 30 * ctx.period - 20 : lead == -1 && ctx.period == 4 ? 8 : 2;
        if (PCT(chance))
            ctx.kind = SIM_2PT;
        return;
    }
    default:
        scrimmage(ctx);
    }
}

// Takes the play's time off the clock and adds it to the offence's possession. It must run before
// the sides change, while ctx.kind still tells of a penalty.
void AISTAT_runclock(SimContext& ctx, int s)
{
    if (penaltyaccepted(ctx) || PCT(13))
        s = 8;
    else if (s == 0)
        return;
    int elapsed;
    if (s - DRAW(10) + 5 < 1) {
        elapsed = 1;
    } else {
        if (s - DRAW(10) + 5 > 60)
            elapsed = 60;
        else
            elapsed = std::clamp(s - DRAW(10) + 5, 1, 60);
        // Late in a half the clock is managed.
        if (elapsed > 5 && ctx.clock < 180 && (ctx.period == 2 || (ctx.period >= 4 && AISTAT_lead(ctx, ctx.offence) <= 0)))
            elapsed /= 2;
    }
    ctx.clock -= elapsed;
    ctx.possession[ctx.offence] += elapsed;
    if (ctx.clock < 0) {
        // The overrun was never played.
        ctx.possession[ctx.offence] += ctx.clock;
        ctx.clock = 0;
    }
}

// Runs the play in ctx.kind, then the clock, then the log. The seconds are nominal; 0 for a
// kickoff leaves the clock alone unless the short-play roll comes up.
void AISTAT_runplay(SimContext& ctx)
{
    ctx.defence = uint16_t(ctx.offence ^ 1);
    int seconds = 0;
    switch (ctx.kind) {
    case SIM_KICK: AISTAT_kickoff(ctx); break;
    case SIM_PUNT: AISTAT_punt(ctx); seconds = 7; break;
    case SIM_PASS: seconds = AISTAT_passplay(ctx); break;
    case SIM_RUN: runplay(ctx); seconds = 35; break;
    case SIM_FG: AISTAT_fieldgoal(ctx); seconds = 5; break;
    case SIM_XPT: extrapoint(ctx); seconds = 5; break;
    case SIM_2PT: twopoint(ctx); seconds = 8; break;
    case SIM_INTRETURN:
    case SIM_KICKRETURN:
    case SIM_PUNTRETURN: AISTAT_return(ctx); seconds = 11; break;
    default: break;
    }
    AISTAT_runclock(ctx, seconds);
    AISTAT_logsituation(ctx);
}

// A play-off game goes on through tied overtime periods.
static bool playoffgame()
{
    if (TOURN_active())
        return true;
    if (FAN_active())
        return FAN_week() >= FAN_playoffteams();
    if (FRAN_getactive() || SEAS_active())
        return SeasonRecord.week >= WEEK_WILDCARD;
    return false;
}

// 0 means no margin, and mercyreached then never ends a game.
static int mercymargin() { return STAT_mode() == STATMODE_TOURNAMENT ? TOURN_mercymargin() : 0; }

static bool mercyreached(const SimContext& ctx, int m)
{
    int diff = uint8_t(AISTAT_score(ctx, 0)) - uint8_t(AISTAT_score(ctx, 1));
    return m != 0 && (diff >= m || -diff >= m);
}

// The period's points go to the period-score area and the earlier points.
static void closeperiod(SimContext& ctx)
{
    int period = std::clamp<int>(ctx.period, 1, 5);
    for (int side = 0; side < 2; side++) {
        // Period 3 of side 1 is byte 5. The clamp above keeps later periods inside the ten bytes.
        uint8_t& byte = ctx.periodscores[(period - 1) * 2 + side];
        // Overtime periods share one byte.
        byte = uint8_t(period == 5 ? byte + ctx.periodpoints[side] : ctx.periodpoints[side]);
        // Added before the period's points are cleared, so the total score stays the same
        // throughout.
        ctx.earlierpoints[side] = int16_t(ctx.earlierpoints[side] + ctx.periodpoints[side]);
        ctx.periodpoints[side] = 0;
    }
}

// Tests for the end of the period after a play and moves on to the next. Returns true when the
// possession must be broken off, at half-time, before overtime or at the end; after the first and
// third periods the drive goes on.
bool AISTAT_endperiod(SimContext& ctx)
{
    bool pendingreturn = ctx.kind == SIM_INTRETURN || ctx.kind == SIM_KICKRETURN || ctx.kind == SIM_PUNTRETURN;
    // A touchdown's try and a return still to come are played even with no time left.
    bool over = ctx.clock < 1 && ctx.kind != SIM_XPT && !pendingreturn;
    // The first points in overtime end it. Period points suffice because the score was level when
    // the period began.
    if (ctx.period >= 5 && ctx.periodpoints[0] != ctx.periodpoints[1])
        over = true;
    int m = mercymargin();
    if (mercyreached(ctx, m))
        over = true;
    if (!over)
        return false;
    INJ_countdown();
    AISTAT_logtext("\nEND OF QUARTER\n");
    closeperiod(ctx);
    ctx.clock = 900;
    bool tied = AISTAT_score(ctx, 0) == AISTAT_score(ctx, 1);
    bool overtime = tied && (ctx.period == 4 || (ctx.period >= 5 && playoffgame()));
    ctx.period++;
    ctx.phasestep++;
    // Step 6 reads as the end in AISTAT_phasecode, in whatever period the margin is reached.
    if (mercyreached(ctx, m))
        ctx.phasestep = 6;
    else if (overtime) {
        AISTAT_logtext("\nOVERTIME!!!\n");
        ctx.period = 5;
        // Back to the overtime kickoff; a tied play-off game repeats it, with the period held at
        // 5.
        ctx.phasestep = 7;
    }
    return AISTAT_phasecode(ctx) >= SIMPHASE_SECONDHALF;
}

// ---------------------------------------------------------------------------------------------
// The game

void AISTAT_setupsides(SimContext& ctx)
{
    for (int side = 0; side < 2; side++) {
        SUB_initteam(side);
        const TeamRecord* team = TEAM_data(side);
        // The header values count backwards here: a lower one gives a larger term in the play
        // formulas.
        ctx.rundef[side] = int16_t(31 - team->header.coachA);
        ctx.passdef[side] = int16_t(31 - team->header.coachB);
        // Brings a rating out of 100 to the scale of the player ratings: 80 becomes 202.
        ctx.defrating[side] = int16_t(TEAM_defrating(*team, team->header.defbook != 0) * 253 / 100);
        ctx.offrating[side] = int16_t(TEAM_offrating(*team) * 253 / 100);
        ctx.possession[side] = ctx.passyards[side] = ctx.rushyards[side] = ctx.returnyards[side] = 0;
        ctx.periodpoints[side] = ctx.earlierpoints[side] = 0;
    }
    int week = SeasonRecord.week;
    // In season games before the final, side 1 plays with half its team ratings, and in the
    // play-off rounds with 0. At 0 its defence blocks no field goal, since AISTAT_fieldgoal then
    // computes a chance of 0.
    if (STAT_mode() == STATMODE_SEASON && week < WEEK_FINAL) {
        if (week < WEEK_WILDCARD) {
            ctx.defrating[1] = int16_t(ctx.defrating[1] / 2);
            ctx.offrating[1] = int16_t(ctx.offrating[1] / 2);
        } else {
            ctx.defrating[1] = 0;
            ctx.offrating[1] = 0;
        }
    }
}

// Expects the ratings, scores and pick rows to be in place. The outer loop is one possession each,
// the inner one its plays. Who kicks first is drawn by AISTAT_chooseplay, so the sides set here
// are provisional.
void AISTAT_playgame(SimContext& ctx)
{
    ctx.offence = 0;
    ctx.defence = 1;
    ctx.period = 1;
    ctx.clock = 900;
    ctx.phasestep = 0;
    ctx.kind = SIM_KICK;
    ctx.prevdown = 0;
    ctx.spot = 20;
    ctx.plays = 0;
    ctx.interceptor = -1;
    newset(ctx);
    while (AISTAT_phasecode(ctx) != SIMPHASE_OVER) {
        while (ctx.down <= 4) {
            AISTAT_chooseplay(ctx);
            if (AISTAT_phasecode(ctx) == SIMPHASE_OVER)
                break;
            AISTAT_runplay(ctx);
            ctx.plays++;
            if (AISTAT_endperiod(ctx))
                break;
            if (ctx.plays >= SIM_PLAYLIMIT)
                break;
        }
        if (ctx.plays >= SIM_PLAYLIMIT) {
            // Sides that cannot score: the game ends as it stands.
            closeperiod(ctx);
            // Step 9 reads as the end; closing the period first saves the points scored in it.
            ctx.phasestep = 9;
            break;
        }
        newset(ctx);
        // The ball changes hands, and with it the sign of the spot: a punt down at -20 is 20 for
        // the other side, 70 yards from its goal. After half-time the kickoff setup overwrites
        // both.
        ctx.offence = uint16_t(ctx.offence ^ 1);
        ctx.defence = uint16_t(ctx.offence ^ 1);
        ctx.spot = int16_t(-ctx.spot);
        AISTAT_logtext("\n");
    }
}

// A tournament's slots are its teams in the league team table, a fantasy league's its own team
// table's; a season's are its slot table's.
static uint16_t slotteam(uint8_t slot)
{
    if (STAT_mode() == STATMODE_TOURNAMENT && TOURN_active())
        return TOURN_team(slot);
    if (STAT_mode() == STATMODE_FANTASY && FAN_active())
        return uint16_t(FAN_team(slot));
    return uint16_t(SEAS_teamofslot(slot));
}

// Plays the game between the two slots and fills ten period bytes. The overtime byte is added to,
// so the caller must pass it cleared.
void AISTAT_simgame(const uint8_t* game, uint8_t* periodscores)
{
    uint16_t team0 = slotteam(game[0]);
    uint16_t team1 = slotteam(game[1]);
    // The roster files are read (and closed again) only when the season has none open.
    GAME_setupteams(team0, team1, ROST_isopen() ? 0 : 1);
    // Games of a human-coached franchise team are written to the week's log.
    bool logged = FRAN_get() && (FRAN_coachofteam(team0) != FRAN_NOCOACH || FRAN_coachofteam(team1) != FRAN_NOCOACH);
    if (logged)
        AISTAT_openlog(game, SeasonRecord.week);
    // Player state and statistics are cleared after the teams are set up and before the first
    // credit, or an earlier game would be counted in.
    TEAM_clearplayerstate();
    STAT_clearplayers();
    SimContext ctx{};
    ctx.periodscores = periodscores;
    // Sides before picks: AISTAT_buildpicks weighs the players that the line-ups prepared here
    // provide.
    AISTAT_setupsides(ctx);
    AISTAT_buildpicks(ctx);
    AISTAT_playgame(ctx);
    for (int side = 0; side < 2; side++) {
        // These totals were gathered in the context and are credited once, before the box score
        // and the season take the statistics over.
        creditteam(side, TC_POSSESSION, ctx.possession[side]);
        creditteam(side, TC_PASSYARDS, ctx.passyards[side]);
        creditteam(side, TC_RUSHYARDS, ctx.rushyards[side]);
        creditteam(side, TC_YARDS, ctx.passyards[side] + ctx.rushyards[side]);
        creditteam(side, TC_ALLYARDS, ctx.passyards[side] + ctx.rushyards[side] + ctx.returnyards[side]);
        TEAM_data(side)->score = int16_t(AISTAT_score(ctx, side));
    }
    AISTAT_boxscore(ctx);
    STAT_seasonupdate();
    if (logged)
        AISTAT_closelog();
    SINJ_update();
}
