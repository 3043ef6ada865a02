/*
 * Turns the event list of a finished play into player, team and drive statistics, then folds them
 * into the game's totals. STAT_afterplay runs the events through a small state machine that
 * remembers who holds the ball and from where his yards count; its credits land in each team's
 * per-play log and buffer. STAT_downconv adds the down results to the same buffer, and
 * STAT_commitplay moves everything into the totals, picks a note and empties the buffers, so both
 * must run before it. The record table is compared after that, with single-play values during the
 * commit and whole-game values in STAT_recordcheck.
 */
#include "league/gamestats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "league/drives.h"
#include "league/gameteams.h"
#include "league/matchlink.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/seasonstats.h"

// Hooks into the running match. The code below tests each one before calling it, so an unset hook
// falls back to a default or skips its effect.
MatchLinkServices MatchLink;

// The one pending note. It outlives the commit that set it: STAT_commitplay looks for a game topic
// just while kind is 0, so whoever reads the note has to clear it with STAT_clearnote.
static StatNote note;

// ---------------------------------------------------------------------------------------------
// Match answers with their defaults

static int16_t down() { return MatchLink.down ? MatchLink.down() : 1; }
static uint32_t playflags() { return MatchLink.playflags ? MatchLink.playflags() : 0; }
static uint16_t gamemode() { return MatchLink.gamemode ? MatchLink.gamemode() : 0; }
// Spots are sixteenths of a yard. The fallback division drops the fraction toward zero, so a move
// of -20 gives -1 yard, not -2.
static int32_t yards(int32_t from, int32_t to) { return MatchLink.yards ? MatchLink.yards(from, to) : (to - from) / 16; }
static void message(int kind, int32_t value = 0, int first = 255, int second = 255)
{
    if (MatchLink.resultmessage)
        MatchLink.resultmessage(kind, value, first, second);
}

static constexpr uint16_t GAMEMODE_PRACTICE = 13;
// Spots count from midfield: 50 yards x 16 = 800 to either goal line, and the own 20 lies at -800
// + 20 x 16 = -480.
static constexpr int32_t GOAL = 800;          // the opponent's goal line, sixteenths
static constexpr int32_t OWNGOAL = -800;
static constexpr int32_t OWN20 = -480;

const StatNote& STAT_note() { return note; }
void STAT_clearnote() { note = {}; }

// ---------------------------------------------------------------------------------------------
// Per-play entries

static void putentry(uint8_t* e, uint8_t slot, uint8_t category, int32_t value)
{
    // An entry is four bytes: slot, category and the low 16 bits of the value, low byte first. A
    // loss of 7 is stored as F9 FF, and entryvalue restores the sign through int16_t.
    e[0] = slot;
    e[1] = category;
    e[2] = uint8_t(value);
    e[3] = uint8_t(uint32_t(value) >> 8);
}
static int32_t entryvalue(const uint8_t* e) { return int16_t(uint16_t(e[2] | e[3] << 8)); }

// Queues a player credit for the current play; the totals stay untouched until STAT_commitplay.
// Entries with a bad slot or category, or arriving when the log is full, are dropped silently.
void STAT_add(int side, int slot, int category, int32_t value)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || slot < 0 || slot > 10 || category < 0 || category >= STAT_CATEGORIES)
        return;
    // Down 0 is a try, where just the try categories count. The test relies on those categories
    // lying side by side in the enum, from SC_TRYATTEMPTS to SC_TRYBLOCKED.
    if (down() == 0 && (category < SC_TRYATTEMPTS || category > SC_TRYBLOCKED))
        return;
    if (team->playlogcount < 0 || team->playlogcount >= PLAYLOG_ENTRIES)
        return;
    putentry(team->playlog[team->playlogcount++], uint8_t(slot), uint8_t(category), value);
}

void STAT_addteamcat(int side, int category, int32_t value)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || category < 0 || category >= TEAMSTAT_CATEGORIES)
        return;
    // On a try the yards and turnovers of the play stay out of the team figures; penalties and
    // two-point counts still pass.
    if (down() == 0 && category != TC_PENALTIES && category != TC_PENALTYYARDS && category != TC_TWOATT &&
        category != TC_TWOCONV)
        return;
    team->playbuffer[category] = int16_t(team->playbuffer[category] + value);
}

// Writes straight into the game totals, past the play buffer. STAT_clearplay cannot take such a
// value back, and the try filter of STAT_addteamcat does not apply.
void STAT_addteam(int side, int category, int32_t value)
{
    TeamRecord* team = TEAM_data(side);
    if (team && category >= 0 && category < TEAMSTAT_CATEGORIES)
        team->teamtotals[category] = int16_t(team->teamtotals[category] + value);
}

// Like STAT_addteam, this skips the play log and is keyed by roster row rather than on-field slot.
void STAT_addplayerteam(int side, int row, int category, int32_t value)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS || category < 0 || category >= STAT_CATEGORIES)
        return;
    team->stats[row][category] = int16_t(team->stats[row][category] + value);
    // A flag that the player took part, so it is set to 1 and not counted up.
    team->stats[row][SC_GAMES] = 1;
}

// Overwrites the category of matching entries in place, so the log keeps its length and order. The
// range is inclusive at both ends, and the team's play buffer is left as it is.
void STAT_voidentries(int side, int first, int last)
{
    TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    for (int i = 0; i < std::min<int>(team->playlogcount, PLAYLOG_ENTRIES); i++)
        if (team->playlog[i][1] >= first && team->playlog[i][1] <= last)
            team->playlog[i][1] = STATENTRY_VOID;
}

void STAT_clearplay()
{
    for (int side = 0; side < 2; side++)
        if (TeamRecord* team = TEAM_data(side)) {
            team->playlogcount = 0;
            std::memset(team->playlog, 0, sizeof team->playlog);
            std::memset(team->playbuffer, 0, sizeof team->playbuffer);
        }
}

// Resets all match statistics of both teams, including the unfinished play, the finished-drive
// summaries and the pending note, so that nothing from an earlier game can be committed into the
// next.
void STAT_clearplayers()
{
    STAT_clearplay();
    for (int side = 0; side < 2; side++)
        if (TeamRecord* team = TEAM_data(side)) {
            std::memset(team->stats, 0, sizeof team->stats);
            std::memset(team->teamtotals, 0, sizeof team->teamtotals);
            std::memset(team->counters, 0, sizeof team->counters);
        }
    STAT_clearsummaries();
    note = {};
}

// ---------------------------------------------------------------------------------------------
// Credits

struct Who {
    // Side -1 stands for nobody. The helpers below accept such a Who and credit nothing, which
    // lets the walk call them without knowing whether a passer, kicker or tackler was ever seen.
    int side = -1;
    int slot = 0;
    bool known() const { return side >= 0; }
};

static void add(Who p, int category, int32_t value)
{
    if (p.known())
        STAT_add(p.side, p.slot, category, value);
}
static uint8_t byteof(Who p) { return p.known() ? STAT_playerbyte(p.side, p.slot) : 255; }

static void creditpass(Who p, int32_t y)
{
    // The same yards go in twice because the commit treats the two categories differently:
    // SC_PASSYARDS is summed, while SC_LONGPASS keeps the larger value. The team's passing yards
    // are left to creditreception, so they count once per completion.
    add(p, SC_PASSYARDS, y);
    add(p, SC_LONGPASS, y);
    STAT_setsummary(2, y, byteof(p), 255);
}
static void creditreception(Who p, int32_t y)
{
    add(p, SC_RECEPTIONS, 1);
    add(p, SC_RECYARDS, y);
    add(p, SC_LONGREC, y);
    if (p.known())
        for (int c : {TC_PASSYARDS, TC_YARDS, TC_ALLYARDS})
            STAT_addteamcat(p.side, c, y);
}
static void creditrun(Who p, int32_t y)
{
    // Without a known runner even the play summary stays as it was, unlike creditpass, which
    // writes one with player byte 255.
    if (!p.known())
        return;
    add(p, SC_RUSHES, 1);
    add(p, SC_RUSHYARDS, y);
    add(p, SC_LONGRUN, y);
    for (int c : {TC_RUSHYARDS, TC_YARDS, TC_ALLYARDS})
        STAT_addteamcat(p.side, c, y);
    STAT_setsummary(1, y, byteof(p), 255);
}
static void creditintreturn(Who p, int32_t y)
{
    // The interception itself is counted here together with its return yards. No team yardage
    // category is touched.
    add(p, SC_INTERCEPTIONS, 1);
    add(p, SC_INTYARDS, y);
    add(p, SC_INTYARDSALL, y);
}
static void creditpuntreturn(Who p, int32_t y)
{
    add(p, SC_PUNTRETURNS, 1);
    add(p, SC_PRYARDS, y);
    add(p, SC_LONGPR, y);
    if (p.known())
        STAT_addteamcat(p.side, TC_ALLYARDS, y);
}
static void creditkickreturn(Who p, int32_t y)
{
    add(p, SC_KICKRETURNS, 1);
    add(p, SC_KRYARDS, y);
    add(p, SC_LONGKR, y);
    if (p.known())
        STAT_addteamcat(p.side, TC_ALLYARDS, y);
}
static void creditpunt(Who p, int32_t y)
{
    // Gives the length alone; the punt was already counted in SC_PUNTS when it was kicked.
    add(p, SC_PUNTYARDS, y);
    add(p, SC_LONGPUNT, y);
}

// ---------------------------------------------------------------------------------------------
// The walk

enum WalkState : int {
    // WS_FINISHED means that the events themselves have settled the play: STAT_afterplay then
    // skips endofwalk, which would otherwise credit the holder again.
    WS_NONE = 0, WS_SNAPHELD = 1, WS_PASS = 5, WS_PITCHRUN = 10, WS_RECEIVER = 14, WS_RECOVERED = 28,
    WS_PUNT = 36, WS_KICKRETURN = 41, WS_PUNTRETURN = 44, WS_FIELDGOAL = 47, WS_INTRETURN = 56,
    WS_OWNKICK = 61, WS_FINISHED = 99,
};
enum Turnover : int { TO_NONE = 0, TO_FUMBLE = 1, TO_INTERCEPTION = 2, TO_OWNKICK = 3 };

struct Walk {
    // line is where the current carrier's yards start and moves with each kick catch, interception
    // or fumble. snapline stays at the snap and serves sacks and the own-kick test. finalspot
    // comes from the caller and is not mirrored with the other two.
    int32_t line = 0, snapline = 0, finalspot = 0, catchspot = 0;
    Who holder, passer, punter, kicker, tackler;
    int state = WS_NONE, turnover = TO_NONE;
    bool punted = false, fumbled = false, flipped = false;
};

// Either the walk saw the field mirrored or the match itself reports the change in bit 0 of its
// play flags.
static bool possessionchanged(const Walk& w) { return w.flipped || (playflags() & 0x1); }

// Yards of a punt from the line to `spot`, counted in the punting team's direction: once the field
// has been mirrored for the receivers that direction is -y.
static int32_t puntyards(const Walk& w, int32_t spot) { return w.flipped ? yards(spot, w.line) : yards(w.line, spot); }
// A kickoff's length: its spots are in the receivers' frame, so it runs toward -y.
static int32_t kickoffyards(const Walk& w, int32_t spot) { return std::abs(yards(w.line, spot)); }
// Callers read a value of 0 or more as a touchback; without the hook the answer is -1, so no
// touchback is credited.
static int8_t touchbackflag() { return MatchLink.touchback ? MatchLink.touchback() : -1; }

// A punt that came to rest without a player: credited (positive yards), downed inside the 20 or a
// touchback. The result names the punter; a downed punt is offered twice so that it reads as
// downed rather than out of bounds.
static void puntdead(Walk& w, const StatEvent& ev, bool downed)
{
    int32_t y = yards(w.line, ev.y);
    creditpunt(w.punter, y < 0 ? -y : y);
    message(13, y < 0 ? -y : y, byteof(w.punter));
    if (downed)
        message(13, 0x7fff, byteof(w.punter));
    // The spot is in the receivers' frame, and both bounds are exclusive: -799 to -481 counts as
    // inside the 20, while a touchback needs -801 or less.
    if (ev.y > OWNGOAL && ev.y < OWN20)
        add(w.punter, SC_INSIDE20, 1);
    if (ev.y <= OWNGOAL - 1 && touchbackflag() >= 0)
        add(w.punter, SC_TOUCHBACKS, 1);
}

// Called for a tackle of the quarterback behind the line. The loss, a negative number, goes to the
// team's passing and total yards, but the quarterback's own SC_PASSYARDS are not reduced.
static void sack(Walk& w, const StatEvent& ev)
{
    Who qb = w.holder, sacker = w.tackler;
    add(sacker, SC_SACKS, 1);
    add(qb, SC_SACKED, 1);
    if (MatchLink.commentgame)
        MatchLink.commentgame(15, byteof(sacker), byteof(qb));
    message(3, 0, byteof(sacker), byteof(qb));
    int32_t loss = yards(w.snapline, w.finalspot);
    for (int c : {TC_PASSYARDS, TC_YARDS, TC_ALLYARDS})
        STAT_addteamcat(qb.side, c, loss);
    // The message takes sixteenths, whereas the summary and the team categories take whole yards
    // from yards().
    message(1, w.finalspot - w.snapline);
    STAT_setsummary(2, loss, byteof(qb), byteof(sacker));
    int blocker = MatchLink.blockerof ? MatchLink.blockerof(sacker.side, sacker.slot) : -1;
    if (blocker < 0 || blocker > 10) {
        // The lineman whose place is nearest the sacker's offset from the ball.
        int32_t off = MatchLink.xoffset ? MatchLink.xoffset(sacker.side, sacker.slot) : ev.x;
        int32_t dist = off < 0 ? -off : off;
        // Up to 1 yard from the ball gives place 0, up to 4 yards place 1, beyond that place 2,
        // negative on the other side. An offset of -40 sixteenths becomes place -1.
        int place = dist <= 16 ? 0 : dist <= 64 ? 1 : 2;
        if (off < 0)
            place = -place;
        blocker = MatchLink.linemanslot ? MatchLink.linemanslot(qb.side, place) : -1;
    }
    if (blocker >= 0 && blocker <= 10)
        STAT_add(qb.side, blocker, SC_SACKSALLOWED, 1);
    // These two points go into the score at once, not into the play buffer, so clearing the play
    // does not take them back. That is why practice and a pending flag must be ruled out first.
    if (MatchLink.codeactive && MatchLink.codeactive(73) && gamemode() != GAMEMODE_PRACTICE && !PEN_flagpending()) {
        if (TeamRecord* team = TEAM_data(sacker.side))
            team->score = int16_t(team->score + 2);
        if (MatchLink.soundcue)
            MatchLink.soundcue(73);
    }
}

// Without the formation hook the answer is false, and then no tackle is turned into a sack.
static bool atquarterback(Who p)
{
    const TeamRecord* team = TEAM_data(p.side);
    if (!team || !MatchLink.formationrow)
        return false;
    return DEPTH_slot(*team, 0, MatchLink.formationrow(p.side), p.slot) == 0;
}

// A return tackled or out of bounds in the returner's own end zone: a touchback.
static bool returnintouchback(Walk& w, const StatEvent& ev)
{
    // Leaves the walk untouched unless it answers true. On a touchback it sets WS_FINISHED, which
    // keeps endofwalk from crediting a return attempt or its yards.
    if ((w.state != WS_PUNTRETURN && w.state != WS_KICKRETURN) || ev.y > OWNGOAL - 1 || touchbackflag() < 0)
        return false;
    bool punt = w.state == WS_PUNTRETURN;
    message(punt ? 13 : 14, 0x7fff, byteof(punt ? w.punter : w.kicker), byteof(w.holder));
    w.state = WS_FINISHED;
    return true;
}

// Credits the holder up to spot `to` by what he is doing.
static void creditholder(Walk& w, int32_t to)
{
    // Serves the fumble event, which has to settle the carrier's yards before the ball is loose.
    // States without a carrier, such as a pass in the air, credit nothing.
    int32_t y = yards(w.line, to);
    switch (w.state) {
    case WS_PUNTRETURN: creditpuntreturn(w.holder, y); break;
    case WS_SNAPHELD:
    case WS_PITCHRUN: creditrun(w.holder, y); break;
    case WS_RECEIVER:
        creditpass(w.passer, y);
        creditreception(w.holder, y);
        break;
    case WS_KICKRETURN: creditkickreturn(w.holder, y); break;
    case WS_INTRETURN: creditintreturn(w.holder, y); break;
    default: break;
    }
}

// One event; false stops the walk.
static bool walkevent(Walk& w, const StatEvent& ev)
{
    Who who;
    // An event whose side is neither 0 nor 1 has no player, and who stays unknown. Several cases
    // below rely on this to tell a dead ball from one in a player's hands.
    if (ev.side == 0 || ev.side == 1) {
        who.side = ev.side;
        who.slot = ev.slot;
    }
    bool ontry = down() == 0;
    switch (ev.op) {
    case 2: return false;
    case 3:
        w.line = w.snapline = ev.y;
        w.holder = {};
        w.state = WS_NONE;
        break;
    case 4:
        w.holder = who;
        w.state = WS_SNAPHELD;
        break;
    case 5:
        // The attempt counts at the throw, so incomplete and intercepted passes need no attempt of
        // their own. passer is kept apart from holder because holder changes at the catch.
        w.holder = w.passer = who;
        add(who, SC_ATTEMPTS, 1);
        w.state = WS_PASS;
        break;
    case 6:
        // line stays at the snap so that passing and receiving yards include the flight of the
        // ball; the catch spot is kept apart for the yards after the catch. From -160, caught at 0
        // and ended at 80, a pass gains 15 yards, 5 of them after the catch.
        add(w.passer, SC_COMPLETIONS, 1);
        w.holder = who;
        w.catchspot = ev.y;
        w.state = WS_RECEIVER;
        break;
    case 8:
        w.holder = who;
        // A handover turns just a snap-held play into a pitch run. In any other state the play
        // keeps its kind, and the yards go to whoever holds the ball at the end.
        if (w.state == WS_SNAPHELD)
            w.state = WS_PITCHRUN;
        break;
    case 9:
        w.holder = w.punter = who;
        add(who, SC_PUNTS, 1);
        if (down() != -1)
            STAT_setsummary(4, 0, byteof(who), 255);
        w.punted = true;
        w.state = WS_PUNT;
        break;
    case 10:
        // The length must be taken before line moves to the catch spot, where the return starts. A
        // punt from -160 has its line mirrored to 160; caught at -480 it measures (160 + 480) / 16
        // = 40 yards.
        creditpunt(w.punter, puntyards(w, ev.y));
        if (ev.y > OWNGOAL && ev.y < OWN20)
            add(w.punter, SC_INSIDE20, 1);
        message(13, puntyards(w, ev.y), byteof(w.punter), byteof(who));
        w.line = ev.y;
        w.holder = who;
        w.state = WS_PUNTRETURN;
        break;
    case 11:
    case 22:
        if (w.state == WS_INTRETURN && w.turnover == TO_INTERCEPTION)
            message(4, 0, byteof(w.holder), byteof(w.passer));
        else if (w.state == WS_RECOVERED && w.fumbled) {
        } else if (!who.known())
            puntdead(w, ev, true);
        else {
            // Caught and downed, or a fair catch: the kick's length (unless the catch already gave
            // it), then no return.
            bool kickoff = w.state == WS_KICKRETURN || (w.state == WS_NONE && !w.punted && w.kicker.known());
            // Message kind 14 is for kickoffs and 13 for punts. A kickoff nobody has caught yet is
            // still in WS_NONE, so it is recognised by a known kicker and the absence of a punt.
            int kind = kickoff ? 14 : 13;
            uint8_t kicker = byteof(kickoff ? w.kicker : w.punter);
            if (w.state != WS_PUNTRETURN && w.state != WS_KICKRETURN)
                message(kind, kickoff ? kickoffyards(w, ev.y) : puntyards(w, ev.y), kicker, byteof(who));
            message(kind, 0x7fff, kicker, byteof(who));
            // After a kickoff without a punt in the same walk the punter is unknown, so add()
            // drops this credit.
            if (ev.y <= OWNGOAL - 1 && touchbackflag() >= 0)
                add(w.punter, SC_TOUCHBACKS, 1);
        }
        w.state = WS_FINISHED;
        break;
    case 12:
        message(14, who.known() ? 0x7fff : yards(w.line, ev.y), byteof(w.kicker), byteof(who));
        w.state = WS_FINISHED;
        break;
    case 13:
        // The state stays WS_NONE until somebody fields the ball, so an untouched kickoff earns no
        // yards in endofwalk.
        w.line = ev.y;
        w.holder = w.kicker = who;
        w.state = WS_NONE;
        break;
    case 14:
        if (w.state == WS_PUNT) {
            creditpunt(w.punter, puntyards(w, ev.y));
            if (ev.y > OWNGOAL && ev.y < OWN20)
                add(w.punter, SC_INSIDE20, 1);
        }
        {
            // A recovery by the kicking side is no return. The break inside this block leaves the
            // whole switch, so neither the return message nor WS_KICKRETURN follows.
            Who kickingteam = w.state == WS_PUNT ? w.punter : w.kicker;
            if (who.known() && kickingteam.known() && who.side == kickingteam.side) {
                // The limit is 320 sixteenths, 20 yards, behind the snap line. With snapline at 0,
                // a recovery at -319 gives message 20 and one at -320 gives message 21.
                message(ev.y > w.snapline - 320 ? 20 : 21, 0, byteof(who));
                w.holder = who;
                w.turnover = TO_OWNKICK;
                w.state = WS_OWNKICK;
                break;
            }
        }
        message(14, w.state == WS_PUNT ? puntyards(w, ev.y) : kickoffyards(w, ev.y), byteof(w.kicker), byteof(who));
        // Moved after the message, which still measures the kick from the old line; from here on
        // the return is measured.
        w.line = ev.y;
        w.holder = who;
        w.state = WS_KICKRETURN;
        break;
    case 15:
        w.holder = w.kicker = who;
        add(who, ontry ? SC_TRYATTEMPTS : SC_FGATTEMPTS, 1);
        w.line = ev.y;
        w.state = WS_FIELDGOAL;
        break;
    case 16:
    case 17: {
        // A try ends here with its own counter and message. It has no distance, no drive result
        // and no summary entry.
        if (ontry) {
            if (ev.op == 16)
                add(w.kicker, SC_TRYMADE, 1);
            message(ev.op == 16 ? 5 : 6);
            break;
        }
        // Without the kickspot hook both ends are the same spot and the distance is 0.
        int32_t distance = yards(w.line, MatchLink.kickspot ? MatchLink.kickspot() : w.line);
        if (ev.op == 16) {
            add(w.kicker, SC_FGMADE, 1);
            add(w.kicker, SC_LONGFG, distance);
            message(7, distance, byteof(w.kicker));
            STAT_driveresult(byteof(w.kicker), distance, 7, distance);
        } else
            message(8, distance, byteof(w.kicker));
        // For a field goal the second player byte of the summary carries the outcome instead of a
        // player: 1 for good, 0 for missed.
        STAT_setsummary(7, distance, byteof(w.kicker), ev.op == 16 ? 1 : 0);
        break;
    }
    case 18:
        if (ontry) {
            add(w.kicker, SC_TRYBLOCKED, 1);
            message(19);
        } else {
            add(w.kicker, SC_FGBLOCKED, 1);
            if (MatchLink.crowdcue)
                MatchLink.crowdcue(offenceside == 0 ? 5 : 1);
        }
        // With holder and state cleared, endofwalk has nothing to credit unless a later event,
        // such as a recovery, puts the ball in someone's hands.
        w.holder = {};
        w.state = WS_NONE;
        break;
    case 19:
        // The carrier is paid up to the fumble spot first. creditholder may write a run or pass
        // summary, so the fumble summary below has to come after it.
        if (w.holder.known()) {
            creditholder(w, ev.y);
            add(w.holder, SC_FUMBLES, 1);
        }
        w.line = ev.y;
        // Nothing more is owed if the walk ends here, but a recovery event reopens it by setting a
        // new state.
        w.state = WS_FINISHED;
        w.turnover = TO_FUMBLE;
        w.fumbled = true;
        STAT_setsummary(5, 0, byteof(w.holder), 255);
        break;
    case 20:
        // The turnover is charged to the team that lost the ball: the last holder's team if it
        // differs from the recoverer's, or the recoverer's opponents if possession changed without
        // such a holder. A team recovering its own fumble is charged nothing.
        if (who.known()) {
            if (w.holder.known() && w.holder.side != who.side)
                STAT_addteamcat(w.holder.side, TC_TURNOVERS, 1);
            else if (possessionchanged(w))
                STAT_addteamcat(1 - who.side, TC_TURNOVERS, 1);
        }
        // Must precede the next line, which replaces the fumbler with the recoverer.
        message(18, 0, byteof(w.holder), byteof(who));
        w.holder = who;
        add(who, SC_FUMBLESRECOVERED, 1);
        w.state = WS_RECOVERED;
        break;
    case 21:
        // The passer's side is settled here; the interceptor's credit and his return yards wait
        // for creditintreturn in endofwalk.
        add(w.passer, SC_INTTHROWN, 1);
        if (w.passer.known())
            STAT_addteamcat(w.passer.side, TC_TURNOVERS, 1);
        // The return is measured from where the ball was caught, as punt and kick returns are.
        w.line = ev.y;
        w.holder = who;
        message(4, 0, byteof(who), byteof(w.passer));
        w.turnover = TO_INTERCEPTION;
        STAT_setsummary(6, 0, byteof(who), byteof(w.passer));
        w.state = WS_INTRETURN;
        break;
    case 23:
        // Clearing the state withholds passing and receiving yards; what remains is the attempt
        // counted at the throw and a summary of 0 yards.
        w.state = WS_NONE;
        message(9, 0, byteof(w.passer));
        STAT_setsummary(2, 0, byteof(w.passer), 255);
        break;
    case 24:
        // A dead ball without a player means something different in each state: an incomplete
        // pass, a punt at rest or a loose fumble. In the remaining cases just a return touchback
        // is looked for.
        if (w.state == WS_PASS && !who.known()) {
            w.state = WS_NONE;
            message(9, 0, byteof(w.passer));
            STAT_setsummary(2, 0, byteof(w.passer), 255);
        } else if (w.state == WS_PUNT && !who.known()) {
            puntdead(w, ev, false);
            w.state = WS_FINISHED;
        } else if (w.fumbled && !who.known())
            message(18, 0, byteof(w.holder));
        else
            returnintouchback(w, ev);
        // Stopping here leaves the state as it is, so endofwalk still credits the play unless it
        // is already WS_FINISHED.
        if (MatchLink.reviewkind && MatchLink.reviewkind() == 1)
            return false;
        break;
    case 30:
        if (ev.aux == 255) {
            if (ev.value == 3)
                message(10);
            break;
        }
        if (who.known()) {
            // Counted for each tackle, sacks included; a sack then adds SC_SACKS on top.
            add(who, SC_TACKLES, 1);
            w.tackler = who;
        }
        // A sack needs all of these: the ball still held since the snap, play flag 0x40, a spot
        // behind the snap line, a known tackler, and the quarterback as holder. Returning false
        // ignores later events, which would otherwise be credited to a play already settled.
        if (w.state == WS_SNAPHELD && down() != -1 && (playflags() & 0x40) && ev.y < w.snapline &&
            w.holder.known() && w.tackler.known() && atquarterback(w.holder)) {
            sack(w, ev);
            w.state = WS_FINISHED;
            return false;
        }
        returnintouchback(w, ev);
        break;
    case 31:
        // A touched pass keeps its state, since it may yet be caught or intercepted. A blocked
        // punt drops to WS_NONE, so it earns no yards although it stays counted as a punt.
        if (w.state == WS_PASS) {
            add(who, SC_DEFENDED, 1);
            message(10, 0, byteof(who), byteof(w.passer));
        } else if (w.state == WS_PUNT) {
            add(w.punter, SC_PUNTSBLOCKED, 1);
            w.holder = {};
            w.state = WS_NONE;
        }
        break;
    case 32:
        // The field is mirrored for the other team: a line at -160 becomes 160, and later spots
        // arrive in the new frame. A second mirroring undoes the first, flipped included.
        w.line = -w.line;
        w.snapline = -w.snapline;
        w.flipped = !w.flipped;
        break;
    case 33:
        message(17, 0, byteof(w.holder));
        // The run is settled at this spot; clearing the state prevents endofwalk from crediting it
        // again.
        creditrun(w.holder, yards(w.line, ev.y));
        w.state = WS_NONE;
        break;
    default: break;
    }
    return true;
}

static void endofwalk(Walk& w)
{
    // Settles whatever the events left open, measured to the final spot in the frame of the team
    // holding the ball at the end. A score is a final spot of 800 or more.
    int32_t y = yards(w.line, w.finalspot);
    // The result box and the commentary read a play's gain in sixteenths (they round it themselves).
    int32_t gain = int32_t(int16_t(w.finalspot)) - int16_t(w.line);
    bool scored = w.finalspot >= GOAL;
    uint8_t holder = byteof(w.holder);
    switch (w.state) {
    case WS_PUNTRETURN:
        creditpuntreturn(w.holder, y);
        message(13, gain, byteof(w.punter), holder);
        if (scored) {
            add(w.holder, SC_PRTD, 1);
            STAT_driveresult(holder, y, 4, y);
        }
        break;
    case WS_SNAPHELD:
    case WS_PITCHRUN:
        creditrun(w.holder, y);
        if (scored) {
            add(w.holder, SC_RUSHTD, 1);
            // A carry may follow a change of possession earlier in the play, so the drive result
            // tells a fumble return (5) and an interception return (6) from a plain run (1).
            int type = w.turnover == TO_FUMBLE ? 5 : w.turnover == TO_INTERCEPTION ? 6 : 1;
            STAT_driveresult(holder, y, type, y);
        }
        if (gamemode() == GAMEMODE_PRACTICE && MatchLink.practiceflag && MatchLink.practiceflag() &&
            MatchLink.carriery && MatchLink.lineofscrimmage)
            message(1, std::min(MatchLink.carriery(), GOAL) - MatchLink.lineofscrimmage());
        else
            message(1, gain, holder, byteof(w.tackler));
        break;
    case WS_RECEIVER:
        creditpass(w.passer, y);
        creditreception(w.holder, y);
        add(w.holder, SC_AFTERCATCH, yards(w.catchspot, w.finalspot));
        if (MatchLink.setframetimerword)
            MatchLink.setframetimerword(std::min<int32_t>(w.finalspot, GOAL));
        message(2, gain, byteof(w.passer), holder);
        if (scored) {
            add(w.holder, SC_RECTD, 1);
            add(w.passer, SC_PASSTD, 1);
            STAT_driveresult(holder, y, 2, y);
        }
        break;
    case WS_RECOVERED:
        // After a fumble the carrier's yards and the summary were written by the fumble event. The
        // rest concerns balls that got loose without one, such as blocked kicks.
        if (w.fumbled)
            break;
        message(w.punted ? 22 : 23, 0, holder);
        if (scored)
            STAT_driveresult(holder, y, w.punted ? 10 : 11, y);
        else if (!possessionchanged(w))
            STAT_setsummary(STAT_summary().kind, y, holder, 255);
        break;
    case WS_KICKRETURN:
        creditkickreturn(w.holder, y);
        message(14, gain, byteof(w.kicker), holder);
        if (scored) {
            add(w.holder, SC_KRTD, 1);
            STAT_driveresult(holder, y, 3, y);
        }
        break;
    case WS_INTRETURN:
        creditintreturn(w.holder, y);
        if (scored) {
            add(w.holder, SC_INTTD, 1);
            STAT_driveresult(holder, y, 6, y);
        }
        message(1, gain, holder, 255);
        break;
    case WS_OWNKICK:
        if (scored)
            STAT_driveresult(holder, y, 12, y);
        break;
    default: break;
    }
}

void STAT_afterplay(int lastevent, int32_t finalspot)
{
    if (MatchLink.setbigmsg)
        MatchLink.setbigmsg("");
    // Kind 0 marks a play without a summary, so the kind of the previous play does not survive
    // when the events set none.
    STAT_summary().kind = 0;
    Walk w;
    w.finalspot = finalspot;
    // If no event sets a line, it equals the final spot and the gain comes out as 0.
    w.line = w.snapline = finalspot;
    uint16_t count = MatchLink.eventcount ? MatchLink.eventcount() : 0;
    bool walking = true;
    // lastevent is inclusive, while count bounds the log. Events the hook refuses are skipped
    // without ending the walk.
    for (int n = 0; walking && n <= lastevent && n < count; n++) {
        StatEvent ev{};
        if (MatchLink.event && MatchLink.event(uint16_t(n), ev))
            walking = walkevent(w, ev);
    }
    if (w.state != WS_FINISHED)
        endofwalk(w);
}

// ---------------------------------------------------------------------------------------------
// Commit

struct MilestoneRule {
    uint8_t category, kind;
    uint16_t threshold;
    uint8_t code;
};
// The order is the priority: when several rules fire, STAT_milestone keeps the one with the lowest
// index. Going from 290 to 460 passing yards fires the rules for 300 and 450, and the first wins.
// The index is also stored in the note, so reordering changes both.
static constexpr MilestoneRule milestones[] = {
    {5, 0, 300, 1},  {5, 0, 450, 2},   {10, 0, 100, 3}, {10, 0, 200, 4}, {9, 0, 20, 5},   {23, 1, 3, 6},
    {20, 2, 4, 7},   {5, 0, 50, 0},    {19, 0, 4, 0},   {10, 0, 30, 0},  {14, 0, 30, 0},  {20, 0, 3, 0},
    {9, 0, 10, 0},   {3, 0, 8, 0},     {46, 2, 5, 0},   {10, 2, 150, 0}, {14, 0, 150, 7}, {19, 0, 10, 0},
    {23, 1, 1, 0},   {10, 2, 100, 0},  {14, 2, 100, 0}, {20, 2, 2, 0},   {13, 0, 6, 0},   {49, 2, 20, 0},
    {50, 2, 20, 0},  {48, 2, 20, 0},   {19, 0, 5, 0},   {13, 1, 8, 0},   {8, 2, 4, 0},    {15, 2, 2, 0},
    {11, 2, 2, 0},   {6, 2, 3, 0},     {19, 1, 10, 0},  {9, 2, 3, 0},    {13, 2, 3, 0},   {3, 2, 3, 0},
    {41, 3, 31, 0},  {44, 3, 31, 0},
};

static bool rulefires(const MilestoneRule& r, int32_t h, int32_t v)
{
    // h is the total before the play and v the play's value. Kind 0 fires on reaching the
    // threshold: 95 + 12 passes 100. Kind 1 fires each time the new total is at or above it. Kind
    // 2 fires on a new multiple, 3 to 4 with threshold 4, but not from a total of 0. Kind 3 looks
    // at the single play alone.
    int32_t t = r.threshold;
    switch (r.kind) {
    case 0: return h < t && t <= h + v;
    case 1: return h + v >= t;
    case 2: return h != 0 && h / t != (h + v) / t;
    default: return v >= t;
    }
}

void STAT_milestone(int side, int row, int category, int32_t h, int32_t v)
{
    for (int i = 0; i < int(std::size(milestones)); i++) {
        const MilestoneRule& r = milestones[i];
        if (r.category != category || !rulefires(r, h, v))
            continue;
        // A game topic has kind 6 and rule 0, so no milestone can displace it.
        if (note.kind == 0 || note.rule > i)
            note = {1, uint8_t(i), uint8_t(row), uint8_t(side), uint8_t(category), uint8_t(r.code & 15)};
    }
}

static void commentmilestones(int category, int32_t before, int32_t after)
{
    if (!MatchLink.commentplayer)
        return;
    // Each threshold is tested by itself, so one play from 190 to 310 passing yards speaks for
    // both 200 and 300.
    auto crossed = [&](int32_t t) { return before < t && after > t; };
    auto say = [&](int n) { MatchLink.commentplayer(2, 45, n, after, 0); };
    switch (category) {
    case SC_PASSYARDS:
        for (int32_t t : {200, 300, 400})
            if (crossed(t))
                say(2);
        break;
    case SC_RUSHYARDS:
        for (int32_t t : {100, 200})
            if (crossed(t))
                say(0);
        break;
    case SC_PASSTD: if (after >= 4 && after <= 6) say(3); break;
    case SC_RUSHTD: if (after >= 2 && after <= 5) say(1); break;
    case SC_INTTHROWN: if (after >= 3 && after <= 5) say(5); break;
    case SC_SACKED: if (after == 4 || after == 6) say(4); break;
    case SC_FGMADE: if (after >= 3 && after <= 5) say(6); break;
    default: break;
    }
}

// Records 0 to 5 are for a single play and receive the entry's own value. Records 6 to 13 are for
// the whole game and belong to STAT_recordcheck.
static constexpr struct {
    uint8_t category, record;
} playrecords[] = {{5, 0}, {10, 1}, {47, 2}, {36, 3}, {44, 4}, {41, 5}};

// Picks a talking point from the gap between the two teams' totals; the first matching test wins.
// It reads the committed totals, so it has to run after the play buffer is added.
static void gametopic()
{
    const TeamRecord* a = TEAM_data(0);
    const TeamRecord* b = TEAM_data(1);
    if (!a || !b)
        return;
    auto differ = [&](int c) { return std::abs(a->teamtotals[c] - b->teamtotals[c]); };
    int topic = 0;
    // The limit of 30 x 16 = 480 is the opponent's 20. Short of it the comparisons of both teams
    // apply; from there on the red-zone record of the drive's team is used.
    int32_t los = MatchLink.lineofscrimmage ? MatchLink.lineofscrimmage() : 0;
    if (down() == 1 && differ(TC_FIRSTDOWNS) > 3)
        topic = 3;
    else if (los < 30 * 16) {
        int kinds0 = a->teamtotals[TC_KIND1] - a->teamtotals[TC_KIND2];
        int kinds1 = b->teamtotals[TC_KIND1] - b->teamtotals[TC_KIND2];
        if (down() == 3 && differ(TC_THIRDATT) > 3)
            topic = 2;
        else if (differ(TC_TURNOVERS) >= 3)
            topic = 4;
        else if (differ(TC_POSSESSION) >= 360)
            topic = 6;
        else if (std::abs(kinds0 - kinds1) >= 3)
            topic = 5;
    } else if (const TeamRecord* drive = TEAM_data(STAT_drive().side)) {
        if (drive->teamtotals[TC_REDZONE] || drive->teamtotals[TC_REDZONETD] || drive->teamtotals[TC_REDZONEFG])
            topic = 1;
    }
    if (topic)
        note = {6, 0, 0, 0, uint8_t(topic), 0};
}

// Entries name on-field slots, and the roster row is looked up here, not when the credit was made.
// The commit must therefore come before the slots are refilled, or the figures go to the wrong
// players.
void STAT_commitplay()
{
    bool match = STAT_mode() == STATMODE_MATCH;
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        int count = std::clamp<int>(team->playlogcount, 0, PLAYLOG_ENTRIES);
        for (int i = 0; i < count; i++) {
            const uint8_t* e = team->playlog[i];
            int slot = e[0], category = e[1];
            if (category >= STAT_CATEGORIES || slot > 10)
                continue;
            // After injuries a place may have nobody behind it: such entries are dropped.
            int row = team->onfield[slot];
            if (row < 0 || row >= ROSTER_SLOTS)
                continue;
            int32_t v = entryvalue(e);
            int32_t h = team->stats[row][category];
            // Runs before the total is updated, because the rules compare the old total with the
            // play's value.
            if (match)
                STAT_milestone(side, row, category, h, v);
            // Categories from SC_LONGFG on hold a longest value and the rest are sums. A long run
            // of 12 stays 12 after a run of 8, while the rushing yards grow by 8.
            int32_t after = category >= SC_LONGFG ? std::max(h, v) : h + v;
            team->stats[row][category] = int16_t(after);
            commentmilestones(category, h, after);
            team->stats[row][SC_GAMES] = 1;
            if (gamemode() != GAMEMODE_PRACTICE)
                for (auto pr : playrecords)
                    if (pr.category == category)
                        STAT_checkrecord(pr.record, v, side, row, 0);
        }
    }
    for (int side = 0; side < 2; side++)
        if (TeamRecord* team = TEAM_data(side))
            for (int c = 0; c < TEAMSTAT_CATEGORIES; c++)
                team->teamtotals[c] = int16_t(team->teamtotals[c] + team->playbuffer[c]);
    // A milestone from the loop above takes precedence; a topic is sought just when no note is
    // pending.
    if (note.kind == 0 && match)
        gametopic();
    // Without this a second commit would add the same play again.
    STAT_clearplay();
}

void STAT_downconv(int nextdown, int16_t resultflags)
{
    // After a change of possession offenceside already names the new team, so the attempt goes to
    // the other side, the one that ran the play.
    bool changed = playflags() & 0x1;
    int side = changed ? 1 - offenceside : offenceside;
    int kind = MatchLink.calledplaykind ? MatchLink.calledplaykind(side) : 0;
    if (kind == 1)
        STAT_addteamcat(side, TC_KIND1, 1);
    else if (kind == 2)
        STAT_addteamcat(side, TC_KIND2, 1);
    // Next down 1 means a fresh set of downs and 0 a try after a touchdown; both count as
    // converted. A change of possession or result flag 0x4 rules it out.
    bool converted = !changed && !(resultflags & 0x4) && (nextdown == 1 || nextdown == 0);
    // down() must still report the down just played here; the coming one is passed in as nextdown.
    int16_t d = down();
    if (d == 3) {
        STAT_addteamcat(side, TC_THIRDATT, 1);
        if (converted)
            STAT_addteamcat(side, TC_THIRDCONV, 1);
    } else if (d == 4 && kind != 3) {
        STAT_addteamcat(side, TC_FOURTHATT, 1);
        if (converted)
            STAT_addteamcat(side, TC_FOURTHCONV, 1);
        else {
            if (MatchLink.crowdcue && side == 0)
                MatchLink.crowdcue(5);
            if (MatchLink.commentplayer)
                MatchLink.commentplayer(2, 35, 0, 0, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Passer rating and records

uint32_t STAT_rating(int32_t a, int32_t c, int32_t y, int32_t t, int32_t i)
{
    // Avoids the division by zero; a player without attempts rates 0.
    if (a <= 0)
        return 0;
    // Works in 16.16 fixed point, where 65536 is 1 and each of the four parts is held between 0
    // and 2.375. The 64-bit type is needed because the products, above all in t3, pass 32 bits.
    constexpr int64_t ONE = 65536, CAP = 155648;  // 2.375
    auto clamp = [](int64_t v) { return std::clamp<int64_t>(v, 0, 155648); };
    int64_t t1 = clamp((int64_t(c) * ONE / a - 19661) * 5);
    int64_t t2 = clamp((int64_t(y) * ONE / a - 3 * ONE) / 4);
    int64_t t3 = clamp(int64_t(t) * ONE / a * 1307967 / ONE);
    int64_t t4 = clamp(CAP - 25 * int64_t(i) * ONE / a);
    int64_t r = (t1 + t2 + t3 + t4) * 100 / 6;
    // The upper 16 bits hold the whole part and the lower ones the tenths digit, so two ratings
    // compare correctly as plain integers. 20 of 30 for 250 yards, 2 touchdowns and 1 interception
    // gives r = 6595950, returned as 100 and 6, that is 100.6.
    return uint32_t((r >> 16) << 16 | (((r & 0xFFFF) * 10) >> 16));
}

// "AREC" layout: parallel arrays of the 14 records.
static constexpr int RECORDS = 14;
// Each offset follows from the array before it: 14 holders x 13 bytes = 182, 14 values x 2 = 28
// more gives 210, 14 portraits x 4 gives 266, 14 team bytes give 280, and 14 names x 13 give 462.
static constexpr uint32_t AREC_HOLDER = 0, AREC_VALUE = 182, AREC_PORTRAIT = 210, AREC_TEAM = 266, AREC_NAME = 280,
                          AREC_JERSEY = 462;
static constexpr int AREC_TEXT = 13;

void STAT_recordholder(int record, char* out, size_t size)
{
    if (size == 0)
        return;
    // Set before any check, so the caller gets an empty string for an unknown record or a missing
    // block.
    out[0] = 0;
    const uint8_t* block = MatchLink.recordsblock ? MatchLink.recordsblock() : nullptr;
    if (!block || record < 0 || record >= RECORDS)
        return;
    const char* holder = reinterpret_cast<const char*>(block + AREC_HOLDER + AREC_TEXT * record);
    // The scan stops at the 13 bytes of the field, so a text filling it without a terminator does
    // not run into the next one.
    size_t length = strnlen(holder, AREC_TEXT);
    if (length >= size)
        length = size - 1;
    std::memcpy(out, holder, length);
    out[length] = 0;
}

int32_t STAT_recordvalue(int record)
{
    // A missing block and a record number out of range both read as 0, the same as a stored zero.
    const uint8_t* block = MatchLink.recordsblock ? MatchLink.recordsblock() : nullptr;
    if (!block || record < 0 || record >= RECORDS)
        return 0;
    const uint8_t* v = block + AREC_VALUE + 2 * record;
    return int16_t(uint16_t(v[0] | v[1] << 8));
}

void STAT_checkrecord(int record, int32_t value, int side, int row, uint8_t controller)
{
    uint8_t* block = MatchLink.recordsblock ? MatchLink.recordsblock() : nullptr;
    if (!block || record < 0 || record >= RECORDS)
        return;
    // Records are not touched in a network session, nor below when no profile is active.
    if (MatchLink.networksession && MatchLink.networksession())
        return;
    if (!MatchLink.activeprofiles || MatchLink.activeprofiles() == 0)
        return;
    const TeamRecord* team = TEAM_data(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS)
        return;
    uint8_t* v = block + AREC_VALUE + 2 * record;
    int32_t old = int16_t(uint16_t(v[0] | v[1] << 8));
    // An equal value leaves the record with its present holder.
    if (value <= old)
        return;
    // Callers that pass no controller kind in bits 6 and 7 get the controller of the user on that
    // side.
    if (!(controller & 0xC0))
        controller = MatchLink.usercontroller ? MatchLink.usercontroller(side) : 0;
    char* holder = reinterpret_cast<char*>(block + AREC_HOLDER + AREC_TEXT * record);
    // The old text is copied out before the fields are overwritten, with one spare byte so that it
    // is terminated even when all 13 are in use.
    char oldholder[AREC_TEXT + 1] = {};
    std::memcpy(oldholder, holder, AREC_TEXT);
    if (MatchLink.newrecord)
        MatchLink.newrecord(record, side, old, oldholder);
    v[0] = uint8_t(value);
    v[1] = uint8_t(value >> 8);
    const PlayerEntry& p = team->players[row];
    uint32_t portrait = PLAYER_portrait(p);
    for (int k = 0; k < 4; k++)
        block[AREC_PORTRAIT + 4 * record + k] = uint8_t(portrait >> (8 * k));
    block[AREC_TEAM + record] = team->header.teamid;
    char* name = reinterpret_cast<char*>(block + AREC_NAME + AREC_TEXT * record);
    std::memset(name, 0, AREC_TEXT);
    // At most 12 characters are copied into the zeroed field, which keeps the last byte as
    // terminator.
    std::memcpy(name, p.name, strnlen(p.name, AREC_TEXT - 1));
    block[AREC_JERSEY + record] = p.jersey;
    const char* text = "CPU";
    // A controller with 01 in its top two bits is a user with a profile, whose name is stored. Any
    // other holder is entered as CPU.
    if ((controller & 0xC0) == 0x40) {
        if (MatchLink.profilename && MatchLink.profilename(controller))
            text = MatchLink.profilename(controller);
        if (MatchLink.challengedone)
            MatchLink.challengedone(controller, record);
    }
    std::memset(holder, 0, AREC_TEXT);
    std::memcpy(holder, text, strnlen(text, AREC_TEXT - 1));
    // Reported last, once every field of the record is in place.
    if (MatchLink.recordschanged)
        MatchLink.recordschanged();
}

// Offers the best game total of each listed category, and the best rating, to STAT_checkrecord. It
// reads the committed player totals, so the last play must have been committed first.
void STAT_recordcheck()
{
    static constexpr struct {
        uint8_t category, record;
    } gamerecords[] = {{5, 6}, {10, 7}, {14, 8}, {23, 9}, {20, 10}, {30, 11}, {19, 12}};
    for (auto gr : gamerecords) {
        // The first row seeds the search and a later one must be strictly better, so a tie goes to
        // side 0 and then to the lower row.
        int bestside = -1, bestrow = 0;
        int32_t best = 0;
        for (int side = 0; side < 2; side++)
            if (const TeamRecord* team = TEAM_data(side))
                for (int row = 0; row < ROSTER_SLOTS; row++)
                    if (bestside < 0 || team->stats[row][gr.category] > best) {
                        bestside = side;
                        bestrow = row;
                        best = team->stats[row][gr.category];
                    }
        if (bestside >= 0)
            STAT_checkrecord(gr.record, best, bestside, bestrow, 0);
    }
    int bestside = -1, bestrow = 0;
    uint32_t best = 0;
    for (int side = 0; side < 2; side++)
        if (const TeamRecord* team = TEAM_data(side))
            for (int row = 0; row < ROSTER_SLOTS; row++) {
                const int16_t* s = team->stats[row];
                // Fewer than 15 attempts do not qualify, or a single long completion could take
                // the rating record.
                if (s[SC_ATTEMPTS] < 15)
                    continue;
                uint32_t r = STAT_rating(s[SC_ATTEMPTS], s[SC_COMPLETIONS], s[SC_PASSYARDS], s[SC_PASSTD], s[SC_INTTHROWN]);
                if (bestside < 0 || r > best) {
                    bestside = side;
                    bestrow = row;
                    best = r;
                }
            }
    // The record holds the whole rating.
    if (bestside >= 0)
        STAT_checkrecord(13, int32_t(best >> 16), bestside, bestrow, 0);
}

// ---------------------------------------------------------------------------------------------
// Pass attempts by target zone

void STAT_incteam(int side, int zone)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || zone < 0 || zone >= int(sizeof team->counters))
        return;
    // The count is kept to one byte and returns to 0 after 255.
    team->counters[zone] = uint8_t(team->counters[zone] + 1);
}

int STAT_teamcounter(int side, int zone)
{
    const TeamRecord* team = TEAM_data(side);
    // An unknown team or zone reads as 0, the same as a zone without attempts.
    return team && zone >= 0 && zone < int(sizeof team->counters) ? team->counters[zone] : 0;
}
