/*
 * Turns match events into spoken commentary: it picks clip numbers, often at random among
 * variants, and hands them to the speech and music queues. Callers report through
 * commentplayerevent and commentgameevent, which label the event, start from an empty list, run a
 * large switch on the event kind and finally drop a list that was composed but not handed over.
 * Lines are built with push() or a phrase script, then sent with now() or queue(). What one event
 * must tell a later one lives in cs, with its per-play flags cleared by game event 5.
 * Once-per-game memory is kept apart, and initcommentary must run first to put all of it in its
 * starting state.
 */
#include "scene/commentary.h"

#include "audio/music.h"
#include "engine/frameclock.h"
#include "engine/random.h"
#include "league/customteams.h"
#include "league/depthchart.h"
#include "league/playbook.h"
#include "league/drives.h"
#include "league/gamestats.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/matchweather.h"
#include "match/player.h"
#include "match/playerrec.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "presentation/matchsounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The entry mode in which both event entries, the opening, the situation remarks and the clock
// remark return before doing anything.
constexpr uint16_t ENTRY_PRACTICE = 13;

// Per-play flags: each once-per-play line owns one, some lines share.
enum PerPlay : int32_t {
    PP_RESULT3,   // play events 3 and 27, game event 22
    PP_KIND8,     // game event 8
    PP_KIND9,
    PP_KIND14,
    // Set by play event 18 and by game event 18 with a 3. Play event 11 and situation 5 speak only
    // when it is set.
    PP_KIND18,
    // Set by game event 28, after which play events 28, 29 and 33 keep silent for the rest of the
    // play.
    PP_KIND28,
    PP_KIND31,
    // Set by game event 33 to silence play event 11 in the same play.
    PP_KIND33,
    PP_KIND34,
    PP_GAME1,
    PP_GAME3,
    PP_GAME14,
    PP_GAME18,
    PP_GAME27,
    PP_GAME37,
    PP_DOWNCONV,
    PP_RESULT38,
    // Sizes the flag array, so a new flag goes before it.
    PP_COUNT
};

// Cleared with memset in initcommentary, so it must stay plain data. Fields whose empty value is
// not zero are set again right after that memset.
struct CommentState {
    // Two sets of phrase arguments: player serves the officials and play events, game serves the
    // game events. Their players and delays therefore do not overwrite each other.
    PhraseArgs player, game;
    PlayerRec* eventplayer;
    PlayerRec* second;
    // The yardage of the last play event 1, held within 999 either way so that it fits; situation
    // 12 picks its follow-up by it.
    int16_t yards;
    int32_t lastname, lastvariant;
    // The last down call as commentpresnap sent it. The kind is the down minus one, so 3 is fourth
    // down, and togo is -1 for goal to go or 0 for less than a yard.
    struct {
        int32_t kind, togo, spot;
        bool made;
    } presnap;
    // One byte for each PerPlay value; game event 5 clears them all for the next play.
    uint8_t perplay[PP_COUNT];
    // Set once a penalty or another overriding line has been spoken. The result lines test it, and
    // skippedafterpenalty clears it on the first event that finds it. Game event 5 does not clear
    // it.
    uint8_t penaltysaid;
    // The value 11 means none; setcelebcomment stores a kind and commentcelebration speaks it and
    // resets it.
    int32_t celebkind;
    // Remembered between events.
    int32_t kickkind;          // play event 31's value
    int32_t kick16side;        // side in possession at play event 16, -1 none
    // Set by play event 16 and used up by the next play event 37 outside arcade mode, which then
    // answers with a line on that kick.
    uint8_t kind16;
    // Set by game event 18 with a 2 or 3 and used up by play event 10, which then says a different
    // line.
    uint8_t pendingremark;
    uint8_t assign42;          // game event 13's copy: silences play events 28, 29, 33
    uint8_t bit8copy;          // game event 13's copy of play-flag bit 8: silences play event 2
    int32_t targetx, targety;  // the last pass target (sixteenths of a yard)
    // True from game event 7 until the next game event 5. While it is false, targetx and targety
    // are left over from an earlier play and must not be read.
    bool target;
    // The frame counter at game event 8; game event 14 speaks only when at least 240 ticks have
    // passed since.
    uint32_t event8tick;
    int32_t summaryscript;     // play event 45's stored script, -1 none
    // Goes to the stored script as its number argument, counted from 0.
    int32_t summaryvalue;
    // Stops commentsummary from speaking twice in one period.
    int32_t summaryperiod;     // the period last summarised
    int32_t quarteronce;       // the period of game event 13's once-per-quarter line
    int32_t halfonce;
    int8_t playedperiod;
};
// Shared by the functions below. Phrase scripts read their players, number and delay from it, so a
// nested event changes them for its caller.
CommentState cs;

// What the clock remark remembers: the ball live at the last step, and whether this play had it.
struct CueState {
    bool live;
    bool sent29;
};
// Kept apart from cs because it follows the ball going live step by step, not the events.
CueState cues;

// Opening and once-per-game state.
bool openingarmed;
// Ticks left until the opening is spoken; 0 means that no countdown is running.
int32_t openingcountdown;
// One byte per once-per-game remark: 0 to 33 belong to TEAMRULES, 34 and 39 to 61 to
// SITUATIONRULES, and 35 to 38 to commentsituation. A new rule needs an unused index and a larger
// array.
uint8_t saidonce[62];
// Bits 1 and 2 mark the two rushing remarks that commentteamstats has already made this game.
uint8_t teamstatbits;
// Marks a roster slot once a fact about that player has been chosen, whatever its kind, so each
// slot gets at most one a game.
uint8_t factsaid[2][ROSTER_SLOTS];

// Without a hook installed the mode reads as 0, which is an ordinary mode here, so commentary
// runs.
uint16_t entrymode() { return LeagueHooks.entrymode ? LeagueHooks.entrymode() : 0; }
bool arcade() { return arcademode == 1; }
// A draw from 0 to 99, so a test such as "< 70" passes 70 times in 100 and "> 90" passes 9 times
// in 100.
int32_t draw(const char* where) { return int32_t(RAND_range(3, 100, where)); }
bool coin() { return RAND_range(3, 2, "hlcoment.C (coin)") != 0; }
// Gives 0 to n - 1; for n of 0 or less it gives 0 without making a draw.
int32_t drawn(int32_t n) { return n > 0 ? int32_t(RAND_range(3, uint32_t(n), "hlcoment.C (range)")) : 0; }
// A clip from a group of consecutive ones: base plus the variant drawn. With variant 2, v(5601,
// 330) gives 5603. Each call makes a fresh draw, so keep the result in a variable when it is
// needed twice.
int32_t v(int32_t base, int32_t group) {
    cs.lastvariant = pickcommentvariant(group);
    return base + cs.lastvariant;
}

// An argument that should be a player: only one of the 22 on-field records counts.
PlayerRec* asplayer(intptr_t value) {
    // Event arguments may hold a plain number, a side or a pointer, depending on the kind. The
    // value is only compared with the known records and never followed, so a number such as 12
    // comes out as null.
    if (value == 0) return nullptr;
    for (int s = 0; s < MATCH_SIDES; ++s)
        for (int i = 0; i < MATCH_SIDEPLAYERS; ++i)
            if (gamestate.players[s][i] && reinterpret_cast<intptr_t>(gamestate.players[s][i]) == value)
                return gamestate.players[s][i];
    return nullptr;
}

// Gives -1 for a side other than 0 or 1 and for a side without a team record; callers compare the
// id or look up clips with it.
int32_t teamof(int32_t side) {
    const TeamRecord* t = side == 0 || side == 1 ? TEAM_data(side) : nullptr;
    return t ? t->header.teamid : -1;
}
int32_t scoreof(int32_t side) {
    const TeamRecord* t = side == 0 || side == 1 ? TEAM_data(side) : nullptr;
    return t ? t->score : 0;
}
// The mask keeps the result at 0 or 1, so it can be used directly as an index.
int32_t offence() { return offenceside & 1; }
int32_t defence() { return 1 - offence(); }
// Positive when the side in possession leads, negative when it trails.
int32_t margin() { return scoreof(offence()) - scoreof(defence()); }
int32_t period() { return gamestate.gamephase; }
int32_t down() { return gamestate.down; }
// Gives -1 when the record has no roster entry, which matches none of the position codes tested
// below.
int32_t poscode(const PlayerRec* p) {
    const PlayerEntry* e = PHRASE_entry(p);
    return e ? PLAYER_poscode(*e) : -1;
}

// Field positions in whole yards: the ball's line of scrimmage (-50 own goal .. 50 the goal it
// attacks) and the spoken yard line 0..50.
int32_t ballyards() { return int32_t(std::clamp<int64_t>(int64_t(ball.spoty) / YARD, -50, 50)); }
// Folds both halves of the field onto one scale: -30 and 30 both give 20, and 0 gives 50.
int32_t yardline(int32_t y) { return 50 - std::abs(y); }
// How far the spot lies from the middle of the field, in whole yards and without regard to the
// side.
int32_t ballacross() { return int32_t(std::abs(int64_t(ball.spotx)) / YARD); }
// A ball exactly on the line to gain counts as past it.
bool pastfirstdown() { return ball.spoty >= gamestate.linetogain; }

// Possession changed in the play, or the adjudicated result hands the ball over.
bool posschanged() { return (PlayFlags & PLAYFLAG_POSSCHANGED) != 0; }
bool resultturnover() { return (gamestate.outcome.flags & OUTCOME_TURNOVER) != 0; }
// Closed only when assignment 0 is in the play and the ball has not changed hands, neither in play
// nor by the result. Most of the result lines wait for this.
bool gateopen() { return posschanged() || resultturnover() || !PLAY_hasassign0(); }
bool assign42() { return PLAY_hasassign0(); }
// Asks whether the play gives any player of the offence this assignment code; the lines use codes
// 32 and 33 as tests for special plays.
bool offenceholds(uint8_t code) { return PLAY_anyassign(offence(), code); }

// Tests and claims the flag in one go. A true answer uses it up for the play, so put cheaper tests
// that should not spend it before the call.
bool once(int32_t flag) {
    if (cs.perplay[flag]) return false;
    cs.perplay[flag] = 1;
    return true;
}

// push adds a clip to the line being composed and now() or queue() hands that line over. A case
// that leaves early in between says nothing.
void push(int32_t clip) { COMMENT_push(clip); }
void now() { COMMENT_play(); }
void queue(int32_t delay) { COMMENT_queue(delay); }
void clear() { clearmusicqueue(); }
// Emptying the pending lists, or stopping all speech and music: what was pending is traced as dropped.
void flushpending() {
    COMMENT_droppending();
    flushmusiccues();
}
void stopspeech() {
    COMMENT_droppending();
    stopallmusic();
}
// A list an event composed but handed to nobody is dropped, traced.
void unsaid() {
    // Both event entries end here, so a switch case may break or return with a half-built line and
    // it will not run into the next event's line.
    if (COMMENT_listcount() > 0) COMMENT_drop("unfinished");
    else clear();
}

// A script is a row of PH_ codes and clip numbers. The list exists only for this call, so nothing
// may keep the span; delay, number and players come from args and must be set before it.
PhraseResult script(std::initializer_list<uint16_t> words, PhraseArgs& args) {
    return playphrase(std::span<const uint16_t>(words.begin(), words.size()), args);
}
// Braced lists refuse to narrow an int that is not a constant, so clip numbers chosen at run time
// pass through here.
uint16_t w(int32_t n) { return uint16_t(n); }

// Team clips by side with a fallback when the team has none.
int32_t nick(int32_t side) { return teamnickclip(teamof(side), 0); }
int32_t city(int32_t side) { return teamcityclip(teamof(side), 0); }
// A negative result means that there is no clip for the name; most callers then choose another
// line.
int32_t name(PlayerRec* p) { return _GetPlNameBOS(p); }

// The penalty-said flag: events that find it set clear it and say nothing.
bool skippedafterpenalty() {
    // Only the first event to ask is silenced. Where an earlier test in the same condition already
    // stops the event, this is not reached and the flag stays set for the next one.
    if (!cs.penaltysaid) return false;
    cs.penaltysaid = 0;
    return true;
}

// ---- set pieces ----

struct ChantPair {
    // A match needs both ids: the team of side 0 and the stadium index after stadiumindex() has
    // folded it.
    int32_t team, stadium, entry;
};
// stadiumchant looks here first and then in CHANTS2. Team 5 at stadium 28 is in both, so it gets
// entry 29 through stadiumchant and 50 through stadiumchant2.
constexpr ChantPair CHANTS1[] = {{30, 16, 29}, {5, 28, 29}, {11, 15, 29}, {20, 4, 39}, {1, 6, 39}, {18, 10, 28}};
constexpr ChantPair CHANTS2[] = {{17, 20, 44}, {5, 28, 50},  {14, 26, 49}, {9, 12, 40},  {19, 11, 38},
                                 {27, 27, 48}, {153, 34, 37}, {3, 9, 33},  {12, 22, 45}, {28, 23, 37}};

// A chant sounds only for side 0, whose team the tables are searched for. The argument picks the
// side to test: 0 the offence, 1 the side of the last kick event, anything else the defence. A
// kicking side of -1 fails.
bool chantallowed(int32_t which) {
    const int32_t value = which == 0 ? offence() : which == 1 ? cs.kick16side : defence();
    return value == 0;
}

// Clears the queue before, so that nothing left over plays ahead of the entry, and after, so that
// the next line starts empty. Hand over a composed line before calling this.
void playmusicentry(int32_t entry) {
    clear();
    pushmusictrack(entry);
    musicqueuestop();
    musicnext();
    clear();
}

// Rules of the once-per-game remarks: a statistic of a side (a player's row holding the highest
// value, or the team total) passing a threshold, on a down or any.
struct StatRule {
    // The remark's place in saidonce; no two rules may share one.
    int8_t index;
    int16_t clip;
    int16_t group;      // -1 none, else the group before the +141 offset
    bool offenceside;   // the side in possession, else the defence
    bool team;          // team total, else the best player row
    int8_t category;
    // The value that is enough, equal counting. A threshold of 0 turns the test round: the value
    // must then be exactly 0.
    int16_t threshold;
    int8_t down;        // 0 any, else the down it needs
};
// Order matters, as one call speaks only the first rule that passes. A passer with 320 yards gets
// the 200-yard remark first and the 300-yard one on a later call.
constexpr StatRule SITUATIONRULES[] = {
    {34, 2249, -1, true, false, SC_PASSTD, 2, 0},         {39, 2250, -1, true, false, SC_PASSYARDS, 200, 0},
    {40, 2251, -1, true, false, SC_PASSYARDS, 300, 0},    {41, 2252, -1, true, false, SC_RUSHYARDS, 100, 0},
    {42, 2253, -1, true, false, SC_RUSHYARDS, 150, 0},    {43, 2254, -1, true, false, SC_RUSHTD, 2, 0},
    {44, 2255, -1, true, false, SC_RECEPTIONS, 6, 0},     {45, 2256, -1, true, false, SC_RECYARDS, 100, 0},
    {46, 2257, -1, true, false, SC_RECTD, 2, 0},          {47, 2258, -1, true, false, SC_INTTHROWN, 2, 0},
    {48, 2259, -1, true, false, SC_SACKED, 3, 0},         {49, 2260, -1, false, false, SC_SACKS, 2, 0},
    {50, 2261, -1, false, false, SC_TACKLES, 8, 0},       {51, 2262, -1, false, false, SC_INTERCEPTIONS, 2, 0},
    {52, 2263, -1, false, false, SC_DEFENDED, 3, 0},      {53, 2264, -1, true, false, SC_FUMBLES, 2, 0},
    {54, 2265, -1, true, false, SC_FGMADE, 3, 0},         {55, 2266, -1, true, false, SC_LONGFG, 45, 0},
    {56, 2267, -1, true, false, SC_PUNTS, 5, 4},          {57, 2268, -1, true, false, SC_LONGPUNT, 55, 4},
    {58, 2269, -1, true, false, SC_KRYARDS, 100, 0},      {59, 2270, -1, true, false, SC_LONGRUN, 40, 0},
    {60, 2271, -1, true, false, SC_LONGREC, 45, 0},       {61, 2272, -1, true, false, SC_COMPLETIONS, 20, 0},
};
// Searched in the same way as SITUATIONRULES. The rule with threshold 0 speaks while its total is
// still 0.
constexpr StatRule TEAMRULES[] = {
    {0, 2204, -1, true, true, TC_YARDS, 300, 0},        {1, 2205, -1, true, true, TC_YARDS, 400, 0},
    {2, 2206, -1, true, true, TC_PASSYARDS, 250, 0},    {3, 2207, -1, true, true, TC_RUSHYARDS, 150, 0},
    {4, 2208, -1, true, true, TC_TURNOVERS, 2, 0},      {5, 2209, -1, true, true, TC_TURNOVERS, 4, 0},
    {6, 2210, -1, true, true, TC_THIRDCONV, 4, 3},      {7, 2211, -1, true, true, TC_THIRDATT, 6, 3},
    {8, 2212, -1, true, true, TC_FOURTHCONV, 1, 4},     {9, 2213, -1, true, true, TC_PENALTIES, 5, 0},
    {10, 2214, -1, true, true, TC_PENALTYYARDS, 60, 0}, {11, 2215, -1, true, true, TC_FIRSTDOWNS, 10, 0},
    {12, 2216, -1, true, true, TC_FIRSTDOWNS, 20, 0},   {13, 2218, -1, true, true, TC_REDZONE, 2, 0},
    {14, 2219, -1, true, true, TC_REDZONETD, 2, 0},     {15, 2220, -1, true, true, TC_REDZONEFG, 2, 0},
    {16, 2221, -1, false, true, TC_YARDS, 300, 0},      {17, 2222, -1, false, true, TC_TURNOVERS, 2, 0},
    {18, 2223, -1, false, true, TC_PENALTIES, 5, 0},    {19, 2224, -1, false, true, TC_RUSHYARDS, 150, 0},
    {20, 2225, -1, false, true, TC_PASSYARDS, 250, 0},  {21, 2226, -1, false, true, TC_FIRSTDOWNS, 15, 0},
    {22, 2227, -1, true, true, TC_TWOCONV, 1, 0},       {23, 2228, -1, true, true, TC_OPPREDZONE, 2, 0},
    {24, 2229, -1, true, true, TC_OPPREDZONETD, 0, 0},  {25, 2230, -1, true, true, TC_ALLYARDS, 350, 0},
    {26, 2231, -1, true, true, TC_PASSYARDS, 350, 0},   {27, 2232, -1, true, true, TC_RUSHYARDS, 200, 0},
    {28, 2233, -1, false, true, TC_THIRDCONV, 5, 3},    {29, 2235, -1, false, true, TC_REDZONETD, 2, 0},
    {30, 2236, -1, true, true, TC_FOURTHATT, 2, 4},     {31, 2238, -1, false, true, TC_FOURTHCONV, 1, 4},
    {32, 2239, -1, true, true, TC_POSSESSION, 1200, 0}, {33, 2240, -1, false, true, TC_POSSESSION, 1200, 0},
};

// The number a rule compares: the team total, or the highest value among the filled roster slots.
// It is 0 without a team record, and a player value below 0 never becomes the best.
int32_t statvalue(const StatRule& r) {
    const TeamRecord* t = TEAM_data(r.offenceside ? offence() : defence());
    if (!t) return 0;
    if (r.team) return r.category >= 0 && r.category < TEAMSTAT_CATEGORIES ? t->teamtotals[r.category] : 0;
    int32_t best = 0;
    for (int s = 0; s < ROSTER_SLOTS; ++s)
        if (!PLAYER_isempty(t->players[s])) best = std::max<int32_t>(best, t->stats[s][r.category]);
    return best;
}

// Returns true once a rule has passed and its remark has been handed to commentonce, so the caller
// can skip its own fallback lines.
bool runrules(std::span<const StatRule> rules) {
    for (const StatRule& r : rules) {
        // Remarks already made are passed over, and so are rules tied to another down.
        if (saidonce[r.index] || (r.down && r.down != down())) continue;
        const int32_t value = statvalue(r);
        // With threshold 200, a value of 199 is skipped and 200 passes; with threshold 0, any
        // value other than 0 is skipped.
        if (r.threshold == 0 ? value != 0 : value < r.threshold) continue;
        commentonce(r.index, r.clip, r.group, 0);
        return true;
    }
    return false;
}

// Tries to speak a fact of this kind about the player; true means that the caller should say no
// more. The roster slot is found by pointer distance, so the entry must lie in the roster of the
// player's own side.
bool fact(PlayerRec* p, int32_t kind) {
    if (!p) return false;
    const PlayerEntry* e = PHRASE_entry(p);
    return e && commentplayerfact(p->side, int32_t(e - TEAM_data(p->side)->players), kind);
}

// ---- officials' announcements (type 1) ----

void refcall(PlayerRec* p) {
    // No referee cue once the ball has changed hands. Without a player the penalty is treated as
    // the defence's.
    if (posschanged() || resultturnover()) return;
    if (p && p->side == offence()) commentrefoffence();
    else commentrefdefence();
}

// Plays the referee's music cue first, then the announcement for the kind, and last sets the
// penalty flag and the crowd cue. The meaning of a and b depends on the kind: a player, a side or
// a plain choice.
void officials(int32_t kind, intptr_t a, intptr_t b) {
    PlayerRec* p = asplayer(a);
    PhraseArgs& args = cs.player;
    args.a = p;
    args.b = nullptr;
    // These four kinds do not carry a penalised player, so they skip the referee cue and the
    // player check.
    const bool penalty = kind != 17 && kind != 20 && kind != 22 && kind != 23;
    if (penalty) {
        // Kinds 2, 11, 14, 15 and 24 go on without a player; the other penalty kinds need one for
        // their line and stop here.
        if (!p && kind != 11 && kind != 2 && kind != 14 && kind != 15 && kind != 24 && kind != 17) return;
        refcall(p);
    }
    const int32_t side = p ? p->side : -1;
    switch (kind) {
    case 0:
    case 3:
        if (draw("hlcoment.C (penalty)") < 70) script({260, PH_JERSEY, 261, PH_PLAY}, args);
        else script({255, PH_PLAY}, args);
        args.delay = 5;
        script({PH_VARIANT, 1173, 5, PH_QUEUE}, args);
        break;
    case 1: script({268, PH_JERSEY, PH_PLAY}, args); break;
    case 4:
        // A penalty of this kind on the offence gets no line here, yet still sets the penalty flag
        // below.
        if (side == defence()) script({253, PH_JERSEY, PH_PLAY}, args);
        break;
    case 5:
        script({275, PH_JERSEY, PH_SIDEV4, PH_PLAY}, args);
        // The variant group depends on the down: group 11 on a numbered down and 390 when the down
        // is 0.
        push(1184 + (down() != 0 ? pickcommentvariant(11) : pickcommentvariant(390)));
        queue(15);
        break;
    case 6:
        script({279, PH_JERSEY, PH_SIDEV3, PH_PLAY}, args);
        push(v(1181, 9));
        queue(15);
        break;
    case 7:
        // In 61 of 100 cases the announcement comes at once. Otherwise a general line is played
        // first and the announcement is queued behind it.
        if (draw("hlcoment.C (penalty7)") < 61) {
            script({226, PH_JERSEYSIDE, PH_PLAY}, args);
        } else {
            push(v(1155, 12));
            now();
            args.delay = 10;
            script({226, PH_JERSEYSIDE, PH_QUEUE}, args);
        }
        // A second, independent draw: the extra remark can follow either of the two openings
        // above.
        if (draw("hlcoment.C (penalty7b)") < 49) {
            push(v(1159, 17));
            queue(15);
        }
        break;
    case 8:
        script({220, PH_JERSEYSIDE, PH_PLAY}, args);
        script({PH_CHANCE, 30, 2128, PH_QUEUE}, args);
        break;
    case 9: script({248, PH_JERSEY, PH_PLAY}, args); break;
    case 10:
        script({231, PH_JERSEY, PH_SIDEV3, PH_PLAY}, args);
        args.delay = 15;
        script({PH_CHANCE, 30, PH_VARIANT, 2131, 271, PH_QUEUE}, args);
        break;
    case 11: script({PH_VARIANT, 213, 24, PH_PLAY}, args); break;
    case 12:
        // Silent when an earlier penalty has already been announced, so that the two do not pile
        // up.
        if (cs.penaltysaid) break;
        if (draw("hlcoment.C (penalty12)") < 51) {
            script({239, PH_JERSEY, PH_SIDEV4, PH_PLAY}, args);
        } else {
            push(v(1169, 25));
            now();
            script({239, PH_JERSEY, PH_SIDEV4, PH_QUEUE}, args);
        }
        break;
    case 13:
        script({217, PH_JERSEY, PH_SIDEV4, PH_PLAY}, args);
        args.delay = 15;
        script({PH_CHANCE, 40, PH_VARIANT, 2127, 270, PH_QUEUE}, args);
        break;
    case 16: script({269, PH_JERSEY, PH_PLAY}, args); break;
    case 17: script({281, PH_PLAY}, args); break;
    case 18: script({260, PH_JERSEYSIDE, PH_PLAY}, args); break;
    case 20:
        // Here b must be 0 or 1, as it is added to the clip: 16 or 17 when a is 0, and 18 or 19
        // otherwise.
        if (b < 0 || b > 1) break;
        push(int32_t(b) + (a != 0 ? 18 : 16));
        now();
        break;
    // For this kind a is a side, not a player. It plays a music entry first, then names the
    // time-outs that side has left.
    case 22: {
        const int32_t s = int32_t(a);
        if (s != 0 && s != 1) break;
        const bool has = s == offence();
        const int32_t r = drawn(3);
        clear();
        // Two of the three draws give an entry that suits either side; the third depends on
        // whether the side has the ball.
        pushmusictrack(r == 0 ? 498 : r == 1 ? 499 : has ? 500 : 501);
        musicqueuestop();
        musicnext();
        clear();
        if (arcade()) {
            push(v(3816, 208));
        } else {
            push(291);
            // Gives 287 or 289 for the side without the ball and 288 or 290 for the side with it.
            push(287 + 2 * int32_t(coin()) + (has ? 1 : 0));
            const TeamRecord* t = TEAM_data(s);
            const int32_t left = t ? t->timeouts : 0;
            // One left gives clip 283, two give 284, and none gives 285 or 286 by a coin. A
            // missing team record counts as none left.
            push(left == 1 ? 283 : left == 2 ? 284 : left == 0 ? 285 + int32_t(coin()) : -1);
        }
        now();
        break;
    }
    case 24: script({PH_VARIANT, 232, 31, PH_PLAY}, args); break;
    default: break;
    }
    // From here on the result lines of the play stay quiet. Kinds 2, 14, 15, 17, 20, 22 and 23
    // leave the flag as it was.
    if (kind == 0 || kind == 3 || kind == 1 || (kind >= 4 && kind <= 13) || kind == 16 || kind == 18 || kind == 24)
        cs.penaltysaid = 1;
    const bool crowd = kind == 0 || kind == 3 || (kind >= 4 && kind <= 9) || kind == 12 || kind == 18 || kind == 24;
    // The crowd cue is only for a penalty on side 0 while the ball has not changed hands; without
    // a player the side is -1 and the test fails.
    if (crowd && side == 0 && !(PlayFlags & PLAYFLAG_POSSCHANGED)) MSND_cue42long();
}

// ---- play events (type 2) ----

// The kind of the play as the lines read it: 1 a long pass (15 yards or more), 9 a short pass,
// 4 a run.
int32_t playkind() {
    // Without a target no pass was launched in this play, so it counts as a run.
    if (!cs.target) return 4;
    // Both values are in sixteenths of a yard, so 15 yards is 240. With the ball at 160 and the
    // target at 400 the difference is 240, which gives 1; one sixteenth less gives 9.
    return std::abs(cs.targety - (ball.spoty >> 16)) >= 15 * 16 ? 1 : 9;
}

// Where the pass was caught against where it was thrown, along the field in whole yards (negative:
// short of the target); 0 without a pass this play.
int32_t catchshort() {
    if (!cs.target) return 0;
    // The division drops the fraction toward zero: 79 sixteenths short gives -4 and 80 gives -5.
    // The caller's test "< -4" therefore needs five full yards.
    return int32_t(((int64_t(ballcatchspot[1]) >> 16) - cs.targety) / 16);
}

// Speaks the result of a gain: first a line for a failed long fourth down, then a fact about a
// player, and last a yardage line from 10 yards up. Each stage that speaks ends the search, except
// that arcade mode has no facts. Here b is the passer and c the receiver or runner.
void resultline(int32_t yards, PlayerRec* b, PlayerRec* c) {
    PhraseArgs& args = cs.player;
    if (cs.penaltysaid || cs.bit8copy) return;
    if (!gateopen() || !gamestate.ballcarrier || poscode(gamestate.ballcarrier) != 0) {
        // The result of a play with no quarterback on it still gets its yardage line.
        if (!c) return;
    }
    // The stored kind is the down minus one, so this is fourth down with 9 or more to go and a
    // gain of 6 or less. Goal to go is stored as -1 and does not qualify.
    if (cs.presnap.made && cs.presnap.kind == 3 && cs.presnap.togo >= 9 && yards <= 6) {
        script({PH_VARIANT, 2025, 262, PH_PLAY}, args);
        return;
    }
    if (arcade()) {
        // A gain of 20 or more that misses the first draw still has a chance at the second line.
        if (yards > 19 && draw("hlcoment.C (arcade2)") < 49) push(5940);
        else if (yards >= 5 && draw("hlcoment.C (arcade2b)") < 29) push(v(5925, 381));
        queue(1);
    } else {
        bool spoke = false;
        if (pastfirstdown()) {
            // Each fact() speaks as it is tested, so the order is the order of preference and the
            // chain stops at the first one that is told. Kind 8 is tried only on third down.
            if (down() == 3) spoke = fact(c, 8);
            spoke = spoke || fact(c, 6) || fact(c, 7);
        }
        if (!spoke) {
            // The gain picks the kind: 30 and up gives 4, 20 to 29 gives 3, 10 to 19 gives 2, 5 to
            // 9 gives 9. Only the top band tries the passer first.
            if (yards > 29) spoke = fact(b, 4) || fact(c, 4);
            else if (yards > 19) spoke = fact(c, 3);
            else if (yards > 9) spoke = fact(c, 2);
            else if (yards > 4) spoke = fact(c, 9);
            // Kind 1 is the general fact, tried when the band had nothing to tell.
            if (!spoke) spoke = fact(b, 1) || fact(c, 1);
        }
        if (spoke) return;
    }
    // The yardage line names the receiver: none without his name clip, none after a ball that was
    // tipped or knocked loose (its own lines said that).
    const int32_t cname = name(c);
    // Also silent for gains under 10 yards, for a third down that fell short and for a ball down
    // just short of the pass target.
    if (cname < 0 || (down() == 3 && !pastfirstdown()) || (PlayFlags & PLAYFLAG_BALLTOUCHED) || nearmarker() || yards < 10)
        return;
    args.delay = 5;
    args.a = c;
    const int32_t kind = playkind();
    // A long pass that gained under 15 yards goes on to the branches below.
    if (kind == 1 && yards >= 15) {
        if (arcade()) {
            if (draw("hlcoment.C (arcade2c)") < 19) {
                push(v(5898, 382));
                queue(1);
            }
        } else if (coin()) {
            // The name clip is played at once and the yardage script follows through the queue, so
            // the two read as one remark.
            push(cname);
            push(v(3037, 284));
            now();
        }
        script({PH_VARIANT, 1890, 246, PH_QUEUE}, args);
    } else if (kind == 9) {
        script({PH_VARIANT, 1920, 245, PH_PLAY}, args);
    } else if (kind == 4) {
        if (!arcade() && coin()) {
            push(cname);
            push(v(3042, 286));
            now();
        }
        script({PH_VARIANT, 1914, 247, PH_QUEUE}, args);
    } else if (yards < 20) {
        if (catchshort() < -4) {
            // Caught well short of where it was thrown: the receiver came back for it.
            if (arcade()) {
                push(v(1067, 137));
            } else {
                push(v(677, 136));
                // This pair of clips belongs together: a first remark and then the line that
                // arcade mode says alone.
                COMMENT_follow(v(1067, 137));
            }
            queue(5);
            return;
        }
        const int32_t bname = name(b);
        if (!arcade() && bname >= 0 && coin()) {
            push(bname);
            push(v(3039, 285));
            now();
        }
        script({PH_VARIANT, 1910, 244, PH_QUEUE}, args);
    } else {
        const int32_t bname = name(b);
        if (!arcade() && bname >= 0 && coin()) {
            push(bname);
            push(3041);
            now();
        }
        script({PH_VARIANT, 1900, 248, PH_QUEUE}, args);
    }
}

// Speaks the result of a kick by its class, 1 to 5. It claims the flag that play event 27 and game
// event 22 also use, so one of them at most speaks in a play.
void kickresult(int32_t cls) {
    PhraseArgs& args = cs.player;
    if (!gateopen() || !once(PP_RESULT3)) return;
    // A spot more than 28 yards from midfield, meaning inside the 22 at either end, overrides the
    // class with 4. Class 1 is kept as it is.
    if (std::abs(ballyards()) > 28 && cls != 1) cls = 4;
    if (arcade()) {
        // A side 10 or more points behind gets its own line about half the time; when the draw
        // fails, the class decides as usual.
        if (margin() <= -10 && draw("hlcoment.C (arcade3)") < 49) push(5934);
        else if (cls == 1) {
            if (down() == 3) push(5947);
            else if (draw("hlcoment.C (arcade3b)") < 49) push(5944);
        } else if (cls == 2) {
            push(v(5757, 190));
            queue(1);
            script({PH_VARIANT, 1922, 224, PH_QUEUE}, args);
            return;
        } else if (cls == 3) {
            push(v(5757, 190));
            now();
            script({PH_VARIANT, 2075, 231, PH_QUEUE}, args);
            return;
        } else if (cls == 4) {
            script({PH_CHANCE, 24, PH_VARIANT, 1930, 225, PH_QUEUE}, args);
            return;
        } else if (cls == 5 && cs.kickkind > 3) {
            // Class 5 has an arcade line only when play event 31 reported a kind above 3.
            push(v(1939, 392));
        }
        queue(1);
        return;
    }
    switch (cls) {
    case 1: {
        const int32_t r = pickcommentvariant(307);
        // Variant 0 is a single clip; the others come in two rows. Variant 2 gives 3030 or 3057 by
        // the coin.
        push(r == 0 ? 3053 : coin() ? 3028 + r : 3055 + r);
        queue(1);
        if (draw("hlcoment.C (kick1)") < 10) args.delay = 5;
        break;
    }
    case 2: {
        // The player was put in args.a by play event 3, from its second argument.
        const int32_t n = name(args.a);
        if (n >= 0 && coin()) {
            push(n);
            push(v(3046, 287));
            now();
        }
        script({PH_VARIANT, 1922, 224, PH_QUEUE}, args);
        break;
    }
    case 3: script({PH_VARIANT, 2075, 231, PH_QUEUE}, args); break;
    case 4:
        // Roughly one time in four; otherwise nothing is said about this class.
        if (draw("hlcoment.C (kick4)") < 24) {
            push(3052);
            now();
            script({PH_VARIANT, 1930, 225, PH_QUEUE}, args);
        }
        break;
    default: script({PH_VARIANT, 1935, 223, PH_QUEUE}, args); break;
    }
}

// Speaks after a score: the team, a remark that fits the margin, a chant and perhaps one more
// line. The argument is a team id; one outside the name table is replaced by the offence's team.
void scoreline(intptr_t a) {
    const int32_t t = teamof(offence());
    // The range test keeps stray arguments out; if the offence has no team either, the next line
    // gives up.
    const int32_t team = a >= 0 && a < TEAM_NAMETABLE ? int32_t(a) : t;
    if (team < 0 || team >= TEAM_NAMETABLE) return;
    if (arcade()) push((coin() ? 433 : 434));
    else if (iscustomteam(uint16_t(team))) push(v(429, 385));
    else if (draw("hlcoment.C (score)") < 80 && team <= 160) push(536 + std::min(team, 31));
    else push(v(528, 379));
    queue(1);
    const int32_t m = margin();
    // Level or up to 14 behind draws from 6968 to 6995, and 21 or more ahead from 6935 to 6966.
    // Everything between or further behind draws from 6997 to 7015.
    if (m >= -14 && m <= 0) push(6968 + drawn(28));
    else if (m >= 21) push(6935 + drawn(32));
    else push(6997 + drawn(19));
    queue(5);
    // Must follow the queue() above, because a chant clears the queue that the line was composed
    // in.
    stadiumchant(0);
    if (!arcade() && margin() > 0 && scoreof(defence()) > 20) {
        push(v(1229, 84));
        queue(10);
    }
}

// Here a and b are plain codes. Music comes first for a from 1 to 4, then either the score at a
// break (b from 1 to 3) or the closing score with a farewell line.
void periodend(int32_t a, int32_t b) {
    if (a >= 1 && a <= 4) {
        // The remainder keeps the entry within 483 to 491 whatever the size of the variant group.
        playmusicentry(483 + pickcommentvariant(210) % 9);
    }
    if (a >= 6 || (a == 5 && b == 5)) return;
    // A level score counts side 0 as the leader, so its city is named first.
    const int32_t lead = scoreof(0) >= scoreof(1) ? 0 : 1;
    // The score lines name both cities, so without either clip nothing further is said.
    if (city(0) < 0 || city(1) < 0) return;
    if (b >= 1 && b <= 3) {
        // The score at a break is read in half of the cases.
        if (draw("hlcoment.C (periodend)") >= 50) return;
        if (arcade()) push(b == 1 ? 6143 : b == 2 ? 6148 : 6149);
        else {
            push(b == 1 ? v(2933, 89) : b == 2 ? v(2936, 280) : v(2941, 281));
            push(city(lead));
            // The first score is spoken as the middle of a sentence and the second as its end,
            // which is what the flag chooses.
            saynumber(scoreof(lead), true);
            push(city(1 - lead));
            saynumber(scoreof(1 - lead), false);
        }
        if (b == 2) queue(5);
        else now();
        return;
    }
    if (entrymode() == ENTRYMODE_DEMO && a != 6) return;
    // The closing line names a leader, so a level score has none.
    if (scoreof(0) == scoreof(1) && a != 6) return;
    playmusicentry(492 + drawn(6));
    if (arcade()) {
        push(v(6153, 234));
        // Team ids from 60 up share the last clip, 6233, and a missing team uses the first, 6173.
        push(6173 + std::clamp(teamof(lead), 0, 60));
        now();
        return;
    }
    push(2944);
    push(city(lead));
    saynumber(scoreof(lead), true);
    push(city(1 - lead));
    saynumber(scoreof(1 - lead), false);
    queue(5);
    if (coin()) push(v(820, 128));
    else push(v(6162, 163));
    queue(10);
}

// Each kind gives a, b and c its own meaning. All three are tried as players first; those that
// carry numbers come out null, and such cases read the raw values instead.
void playevent(int32_t kind, intptr_t a, intptr_t b, intptr_t c) {
    PhraseArgs& args = cs.player;
    PlayerRec* pa = asplayer(a);
    PlayerRec* pb = asplayer(b);
    PlayerRec* pc = asplayer(c);
    args.a = pa;
    args.b = pb;
    switch (kind) {
    case 1:
        // Clamped before the cast, so a stray pointer or large value cannot wrap round in 16 bits.
        cs.yards = int16_t(std::clamp<intptr_t>(a, -999, 999));
        if (arcade() && cs.yards >= 5 && draw("hlcoment.C (play1)") < 49) {
            push(v(5925, 381));
            queue(1);
        }
        break;
    // When the third argument is not a player on the field, the second stands for both the passer
    // and the receiver.
    case 2: resultline(int32_t(std::clamp<intptr_t>(a, -999, 999)), pb, pc ? pc : pb); break;
    case 3: {
        const int32_t cls = int32_t(a);
        if (cls < 1 || cls > 5) break;
        args.a = pb;
        kickresult(cls);
        break;
    }
    case 6:
        // Also silent in the last 15 seconds of the fourth period and later, where other lines
        // have the word.
        if (cs.penaltysaid || (period() >= 4 && gamestate.secondsleft < 15)) break;
        {
            int32_t r = pickcommentvariant(229);
            // After the first period variants 0 and 1 are drawn again, up to eight times. The
            // limit avoids an endless loop, so one of them can still get through.
            for (int32_t tries = 0; period() > 1 && r < 2 && tries < 8; ++tries) r = pickcommentvariant(229);
            push(2050 + r);
            queue(5);
        }
        break;
    case 7:
        if (!arcade()) {
            push(name(pa));
            push(3018 + pickcommentvariant(144) % 4);
        }
        // The first group is for a spot 25 yards or less from either goal line.
        push(yardline(ballyards()) <= 25 ? v(2115, 267) : 2117);
        queue(5);
        break;
    case 9: script({PH_VARIANT, 3135, 294, PH_PLAY}, args); break;
    // With b 0 a chant comes first, then one line: a waiting remark, a fact or a line by the
    // length in a. With another b only the line follows, and only while time is left.
    case 10: {
        const int32_t yards = int32_t(std::clamp<intptr_t>(a, -999, 999));
        if (arcade()) {
            if (b == 0) stadiumchant(1);
            break;
        }
        if (b == 0) {
            // Started before any speech is composed, since it clears the queue.
            stadiumchant(1);
            if (cs.pendingremark) {
                // Used up here, so that the remark is made for one score only.
                cs.pendingremark = 0;
                push(3122);
                queue(1);
                args.delay = 5;
                script({PH_VARIANT, 2000, 254, PH_QUEUE}, args);
            } else if (yards > 39 && fact(gamestate.ballcarrier, 25)) {
            } else if (yards < 50) {
                // A score from under 50 yards gets a line only when its side leads and the other
                // has more than 20 points.
                if (margin() > 0 && scoreof(defence()) > 20) script({PH_VARIANT, 1229, 71, PH_PLAY}, args);
            } else {
                push(3121);
                now();
                args.delay = 10;
                script({PH_VARIANT, 1997, 252, PH_QUEUE}, args);
            }
        } else if (gamestate.secondsleft > 0) {
            args.delay = 10;
            if (cs.pendingremark) {
                cs.pendingremark = 0;
                script({PH_VARIANT, 2003, 255, PH_QUEUE}, args);
                break;
            }
            const int32_t d = teamof(defence());
            // Team ids that get a line of their own at home or away, in half of the cases, unless
            // the stadium has a dome.
            const bool cold = d == 9 || d == 13 || d == 18 || d == 23 || d == 26 || d == 27 || d == 30;
            // Only stadium numbers below 55 are looked up; the folded ranges above count as having
            // no dome.
            const bool dome = STAD_id < 55 && STAD_record(stadiumindex(STAD_id)).roof == 1;
            if (cold && !dome && coin()) script({PH_VARIANT, 2009, 258, PH_PLAY}, args);
            else if (yards < 50) {
                if (coin()) {
                    push(2005);
                    queue(10);
                } else {
                    script({PH_VARIANT, 2006, 256, PH_QUEUE}, args);
                }
            } else {
                script({PH_VARIANT, 1216, 72, PH_QUEUE}, args);
            }
        }
        break;
    }
    case 11:
        // Event 18 must have come earlier in this play, and game event 33 must not have.
        if (!cs.perplay[PP_KIND18] || cs.perplay[PP_KIND33]) break;
        // Lines still waiting belong to the action that just ended, so they are dropped before
        // this one, even if the tests below then keep it silent.
        flushpending();
        if (skippedafterpenalty() || offenceholds(32) || (PlayFlags & PLAYFLAG_POSSCHANGED)) break;
        if (arcade()) {
            push(v(2113, 266));
            queue(5);
            break;
        }
        if (a) {
            push(2999);
        } else {
            // A variant whose team clip is missing falls through to 3000, which needs no name.
            const int32_t r = pickcommentvariant(143);
            if (r == 1 && nick(offence()) >= 0) {
                push(nick(offence()));
                push(3005);
            } else if (r == 2 && city(offence()) >= 0) {
                push(city(offence()));
                push(3006);
            } else {
                push(3000);
            }
        }
        now();
        push(v(2113, 266));
        queue(5);
        break;
    case 14:
        cs.penaltysaid = 1;
        flushpending();
        playmusicentry(502);
        if (arcade()) script({PH_VARIANT, 722, 193, PH_PLAY}, args);
        else script({PH_VARIANT, 727, 82, PH_PLAY}, args);
        break;
    case 15: {
        // The kick is under way, so an opening that has not begun its countdown will not be
        // started any more.
        openingarmed = false;
        // A side of 0 or 1 is taken from c, so a plain 0 means side 0; any other value falls back
        // to the side in possession.
        cs.kick16side = int32_t(c == 0 || c == 1 ? c : offence());
        if (arcade()) break;
        if (b == 1) {
            if (coin() || name(pa) < 0) push(3165 + int32_t(coin()));
            else {
                push(name(pa));
                push(3162 + pickcommentvariant(290) % 3);
            }
            now();
        } else if (b == 2) {
            push(teamclip(teamof(cs.kick16side)));
            push(3168 + pickcommentvariant(296) % 4);
            now();
        } else {
            // The kicking team by nickname or city, a line on the kick coming, or the returner.
            const int32_t r = pickcommentvariant(146);
            const int32_t other = 1 - cs.kick16side;
            if (r == 0 && nick(cs.kick16side) >= 0) {
                push(nick(cs.kick16side));
                push(3097);
            } else if (r == 1 && city(cs.kick16side) >= 0) {
                push(city(cs.kick16side));
                push(3099);
            } else if (r >= 2 && r <= 6) {
                // Variants 2 to 6 give clips 3426 to 3430.
                push(3426 + r - 2);
            } else {
                const TeamRecord* t = TEAM_data(other);
                // 255 stands for no record, and the test below also rejects an empty depth place.
                const uint8_t slot = t ? DEPTH_player(*t, 23, 0) : 255;
                if (t && slot < ROSTER_SLOTS) push(GetPlNameBOSrec(t->players[slot]));
                push(3092 + pickcommentvariant(147) % 5);
            }
            queue(1);
        }
        break;
    }
    case 16: {
        // Both values are read again by play event 37, which compares this side with the defence
        // at that time.
        cs.kick16side = offence();
        cs.kind16 = 1;
        const int32_t r = pickcommentvariant(297);
        const int32_t clip = r == 1 && city(defence()) >= 0 ? city(defence()) : nick(defence());
        if (clip < 0) break;
        push(clip);
        push(3151 + r);
        now();
        break;
    }
    case 17: scoreline(a); break;
    case 18:
        stopspeech();
        cs.perplay[PP_KIND18] = 1;
        if (arcade()) {
            args.delay = 1;
            script({PH_VARIANT, 6124, 194, PH_QUEUE}, args);
        } else {
            int32_t r = pickcommentvariant(283);
            // Variant 2 is kept rare: it is heard only when it is drawn twice running.
            if (r == 2) r = pickcommentvariant(283);
            push(3007 + r);
            queue(1);
        }
        break;
    case 19:
        stopspeech();
        if (arcade()) push(v(6130, 195));
        else {
            // The name goes in front of the group's line; what is said on the field is cut off
            // first so that this is heard at once.
            push(name(gamestate.ballcarrier));
            push(v(3018, 305));
        }
        queue(1);
        // This one team and stadium has its own music when side 1 has the ball; everywhere else
        // the chant table decides.
        if (stadiumindex(STAD_id) == 16 && teamof(0) == 30 && offence() == 1) playmusiccue(0, 0);
        else stadiumchant2(0);
        break;
    case 20:
        cs.penaltysaid = 1;
        if (!arcade()) {
            push(v(2504, 304));
            queue(5);
        }
        break;
    case 21: periodend(int32_t(a), int32_t(b)); break;
    case 22: {
        flushpending();
        cs.penaltysaid = 1;
        if (arcade()) break;
        const int32_t side = c == 0 || c == 1 ? int32_t(c) : offence();
        int32_t clip = -1;
        // Draws up to eight times until the variant's own clip exists: variant 0 needs the
        // nickname, 1 the city and the rest the player's name. The clip after it moves with the
        // variant.
        for (int32_t tries = 0; tries < 8 && clip < 0; ++tries) {
            const int32_t r = pickcommentvariant(303);
            clip = r == 0 ? nick(side) : r == 1 ? city(side) : name(pb);
            if (clip >= 0) {
                push(clip);
                push(2499 + r);
            }
        }
        now();
        // In the fourth period the follow-up on the reason in a is left out.
        if (period() != 4) {
            if (a == 0 || a == 6 || a == 7 || a == 8) push(v(1131, 91));
            else if (a == 1 || a == 3) push(v(1146, 92));
            else if (a == 5) push(v(1139, 93));
            else if (a != 11) push(v(1153, 94));
            queue(5);
        }
        break;
    }
    case 23:
        stopspeech();
        script({PH_VARIANT, 2118, 268, PH_PLAY}, args);
        break;
    case 24: {
        if (arcade()) {
            if (a == 0 || a == 1) {
                if (b == 2) push(v(6146, 206));
                else if (b == 4) push(v(6150, 207));
                now();
            }
            break;
        }
        // Each cell holds a base clip and its variant group. With a 3 and b 2 the row is 2 and the
        // column 1, which gives v(777, 106).
        static constexpr int32_t ROWS[5][3][2] = {{{793, 111}, {795, 112}, {797, 113}},
                                                  {{783, 108}, {785, 109}, {788, 110}},
                                                  {{775, 105}, {777, 106}, {779, 107}},
                                                  {{767, 102}, {769, 103}, {771, 104}},
                                                  {{759, 99}, {761, 100}, {763, 101}}};
        const int32_t row = a == 1 ? 0 : a == 2 ? 1 : a == 3 ? 2 : a == 5 ? 3 : a == 10 ? 4 : -1;
        const int32_t col = b == 1 || b == 3 ? 0 : b == 2 ? 1 : b == 4 || b == 5 ? 2 : -1;
        // Codes outside the table give -1 and say nothing.
        if (row < 0 || col < 0) break;
        push(v(ROWS[row][col][0], ROWS[row][col][1]));
        now();
        break;
    }
    case 26:
        if (arcade()) {
            push(v(6066, 235));
            now();
        }
        break;
    case 27:
        if (!once(PP_RESULT3)) break;
        if (!arcade()) script({PH_VARIANT, 642, 47, PH_PLAY}, args);
        // The second kind is tried only when the first had nothing to tell.
        if (pa && !fact(pa, 18)) fact(pa, 19);
        break;
    case 28: {
        // The first argument may be empty, and then the second names the runner.
        if (!pa) pa = pb;
        args.a = pa;
        if (cs.perplay[PP_KIND28] || skippedafterpenalty() || !gateopen() || cs.assign42) break;
        // Fourth down with 9 or more to go; the lines by position below can still follow.
        if (cs.presnap.made && cs.presnap.kind == 3 && cs.presnap.togo >= 9) {
            script({PH_VARIANT, 2032, 261, PH_PLAY}, args);
        }
        const int32_t code = poscode(pa);
        if (code == 0 && !arcade()) {
            script({PH_CHANCE, 20, PH_VARIANT, 720, 52, PH_CHANCEFOLLOW, 25, 1116, 53, PH_PLAY}, args);
            args.delay = 5;
            script({PH_CHANCE, 50, 1965, PH_QUEUE}, args);
        } else if ((code == 1 || code == 2) && !arcade()) {
            // Compares the player's last place with the spot across the field: within 5 yards of
            // it gets one group. Otherwise a spot more than 20 yards from the middle gets another,
            // and between the two nothing is said.
            const bool near = pa && std::abs(int64_t(pa->prevx) - int64_t(ball.spotx)) < 5 * int64_t(YARD);
            if (near) script({PH_VARIANT, 661, 54, PH_CHANCEFOLLOW, 25, 1960, 55, PH_PLAY}, args);
            else if (ballacross() > 20) script({PH_VARIANT, 669, 56, PH_CHANCEFOLLOW, 25, 1963, 57, PH_PLAY}, args);
        }
        break;
    }
    case 29: {
        // The last player given is the one who ended up with the ball, so c is preferred to b and
        // b to a.
        PlayerRec* p = pc ? pc : pb ? pb : pa;
        args.a = p;
        if (cs.perplay[PP_KIND28] || skippedafterpenalty() || !gateopen() || cs.assign42 || !p) break;
        // A fact that was told replaces the yardage line; otherwise the case goes on.
        if (pastfirstdown() && fact(p, 15)) break;
        args.delay = 5;
        // Sixteenths of a yard from here on: 80 is 5 yards and 480 is 30.
        const int32_t yards16 = int32_t(std::clamp<intptr_t>(a, -999, 999)) * 16;
        const int32_t code = poscode(p);
        // A runner lined up at a back's place (not the quarterback's) with a real gain gets the
        // yardage line; a quarterback's gain of five yards or more his own.
        if ((p->formationpos != 0 || yards16 < 80) && (code == 1 || code == 2)) {
            if (yards16 < 480) {
                if (ballacross() > 20) script({PH_VARIANT, 1958, 249, PH_QUEUE}, args);
                else {
                    if (arcade()) {
                        push(3094);
                        now();
                    }
                    script({PH_VARIANT, 1949, 227, PH_QUEUE}, args);
                }
            } else {
                if (!arcade() && name(p) >= 0) {
                    push(name(p));
                    push(v(3089, 287));
                    now();
                }
                script({PH_VARIANT, 1944, 226, PH_QUEUE}, args);
            }
        } else if (p->formationpos == 0 && yards16 >= 80) {
            script({PH_VARIANT, 1968, 250, PH_QUEUE}, args);
        }
        break;
    }
    case 31:
        // Kept for play event 3, whose class 5 line in arcade mode needs a value above 3.
        cs.kickkind = int32_t(a);
        cs.perplay[PP_KIND31] = 1;
        // Passes 29 times in 100, and only with the ball inside the 22 at either end.
        if (!arcade() && !assign42() && draw("hlcoment.C (fumblecheck)") > 70 && std::abs(ballyards()) > 28)
            script({PH_VARIANT, 680, 60, PH_PLAY}, args);
        break;
    case 32:
        if (!arcade() && !assign42()) script({PH_VARIANT, 684, 61, PH_PLAY}, args);
        break;
    case 33: {
        PlayerRec* p = pa ? pa : pb;
        args.a = p;
        if (skippedafterpenalty() || cs.perplay[PP_KIND28] || cs.assign42) break;
        const int32_t code = poscode(p);
        if (code == 1 || code == 2) {
            if (!arcade()) {
                push(699);
                now();
            }
            args.delay = 5;
            script({PH_VARIANT, 2068, 230, PH_QUEUE}, args);
        }
        break;
    }
    case 34:
        // The flag is claimed before the draw, so a failed draw settles the matter for this play.
        if (!once(PP_KIND34) || draw("hlcoment.C (play34)") >= 25) break;
        if (!arcade()) {
            push(3078);
            now();
        }
        args.delay = 5;
        if (draw("hlcoment.C (play34b)") >= 30) script({PH_VARIANT, 2080, 232, PH_QUEUE}, args);
        else {
            push(v(2464, 380));
            queue(1);
        }
        break;
    case 35:
        if ((PlayFlags & (PLAYFLAG_POSSCHANGED | PLAYFLAG_KICKPLAY)) || !once(PP_DOWNCONV)) break;
        if (arcade()) script({PH_VARIANT, 6167, 233, PH_PLAY}, args);
        else script({PH_VARIANT, 740, 45, PH_PLAY}, args);
        break;
    case 36: {
        if (arcade() || !pa) break;
        // Variants 0 and 1 need the nickname and 2 the city, and without that clip nothing is
        // said. Variant 3 needs no name, and the rest name the player.
        const int32_t r = pickcommentvariant(150);
        const int32_t side = pa->side;
        if (r == 0 || r == 1) {
            if (nick(side) < 0) break;
            push(nick(side));
            push(3109 + r);
        } else if (r == 2) {
            if (city(side) < 0) break;
            push(city(side));
            push(3111);
        } else if (r == 3) {
            push(3112);
        } else {
            push(name(pa));
            push(3113);
        }
        now();
        break;
    }
    case 37:
        // The first event 37 after an event 16 is taken as the answer to that kick; the flag is
        // cleared so that later ones are judged by their length.
        if (cs.kind16 && !arcade()) {
            cs.kind16 = 0;
            // The side noted at event 16 is now the defence, so the ball went to the other team.
            // Otherwise the fixed clip below is used.
            if (cs.kick16side == defence()) {
                const int32_t r = pickcommentvariant(299);
                const int32_t clip = r & 1 ? city(offence()) : nick(offence());
                if (clip >= 0) push(clip);
                push(3155 + r);
            } else {
                push(3159);
            }
            queue(1);
        } else if (int32_t(a) >= 40) {
            // The result is not used: the fact, if any, comes in addition to the line below, which
            // needs no player argument.
            fact(gamestate.ballcarrier, 24);
            push(v(812, 64));
            now();
            COMMENT_follow(int32_t(a) < 50 ? v(1190, 65) : v(1986, 251));
        }
        break;
    case 38: {
        if (!once(PP_RESULT38)) break;
        // ya and yb choose the line together. With yb below 800, a ya of 50 or more or of 20 or
        // less speaks and 21 to 49 stays silent; from 800 up ya plays no part.
        const int32_t ya = int32_t(std::clamp<intptr_t>(a, -999, 999)), yb = int32_t(std::clamp<intptr_t>(b, -9999, 9999));
        if (yb < 800) {
            if (ya > 49) {
                push(v(1202, 77));
                queue(5);
            } else if (ya <= 20) {
                // The whole-number division makes this true from 589 on, as 589 / 19 is 31.
                if (!arcade() && STAT_teamcounter(offence(), 0) / 19 > 30) {
                    push(3144);
                    now();
                } else {
                    script({PH_VARIANT, 1206, 81, PH_PLAY}, args);
                }
            }
        } else {
            if (!arcade()) {
                push(v(3148, 298));
                now();
            }
            args.delay = 5;
            script({2012, PH_QUEUE}, args);
        }
        break;
    }
    case 39: script({PH_VARIANT, 1214, 66, PH_PLAY}, args); break;
    case 40: script({PH_VARIANT, 1212, 67, PH_PLAY}, args); break;
    case 41:
        // a 0: a scoreless offence punting late; a 1: the other side far ahead.
        if (a == 0) script({PH_VARIANT, 1223, 75, PH_PLAY}, args);
        else script({PH_VARIANT, 1219, 76, PH_PLAY}, args);
        break;
    case 44:
        // The argument is a fact's number counted from 1. The upper limit keeps the sum within the
        // last clip there is.
        if (!arcade() && a >= 1 && a <= COMMENT_LASTCLIP - 7016) {
            push(7016 + int32_t(a));
            now();
        }
        break;
    // Here a chooses the subject and b is the number reached. Some subjects are spoken now, and
    // the others are stored for game event 20, where a later one replaces an earlier one.
    case 45: {
        if (arcade()) break;
        args.delay = 5;
        const int32_t n = int32_t(std::clamp<intptr_t>(b, -9999, 9999));
        auto store = [](int32_t which, int32_t value) {
            cs.summaryscript = which;
            cs.summaryvalue = value;
        };
        switch (a) {
        case 0:
            // 250 stores script 0 and 150 stores script 1; below 100 or from 300 up nothing is
            // stored.
            if (n >= 200 && n <= 299) store(0, 1);
            else if (n >= 100 && n <= 199) store(1, 1);
            break;
        case 1:
            // The clips start at the count of 2, so 2 to 5 are stored as 0 to 3.
            if (n >= 2 && n <= 5) store(2, n - 2);
            break;
        case 2:
            // 400 to 499 has its own clip and less than 300 the first group; 300 to 399 and 500 or
            // more share the other.
            if (n >= 400 && n <= 499) {
                push(1020);
                queue(15);
            } else if (n < 300) {
                script({PH_VARIANT, 1016, 133, PH_QUEUE}, args);
            } else {
                script({PH_VARIANT, 1018, 132, PH_QUEUE}, args);
            }
            break;
        case 3:
            if (n >= 4 && n <= 5) store(3, n - 4);
            break;
        case 4:
            args.number = int16_t(std::clamp(n - 4, 0, 1));
            script({PH_NUMBER, 1023, PH_QUEUE}, args);
            break;
        case 5:
        case 6:
            // 3 gives 0, 4 gives 1, and 5 or more stay at 2, the last clip of the row.
            args.number = int16_t(std::clamp(n - 3, 0, 2));
            script({PH_NUMBER, w(a == 5 ? 1026 : 1029), PH_QUEUE}, args);
            break;
        default: break;
        }
        break;
    }
    case 46: {
        if (!arcade()) {
            int32_t r = pickcommentvariant(134);
            // With a 0 variant 3 is drawn again once, so it becomes rare but not impossible.
            if (r == 3 && a == 0) r = pickcommentvariant(134);
            if (r == 2 && period() > 4) {
                r = pickcommentvariant(134);
                // Variant 2 does not suit a period after the fourth. Drawn twice running, it ends
                // the event without a line and without setting the penalty flag below.
                if (r == 2) break;
            }
            push(755 + r);
            queue(5);
            if (coin() || r == 2) {
                // After the fourth quarter the group's first clip is not said.
                const int32_t follow = v(1129, 135);
                if (!(period() > 4 && follow == 1129)) {
                    push(follow);
                    queue(10);
                }
            }
        } else {
            push(v(1129, 135));
            queue(10);
        }
        cs.penaltysaid = 1;
        break;
    }
    case 48:
        args.delay = 5;
        if (arcade()) {
            push(6088);
            push(v(1983, 228));
            now();
        } else if (a) {
            push(v(3114, 149));
            push(v(1983, 228));
            now();
        } else {
            push(v(3107, 288));
            now();
        }
        break;
    case 49:
        if (!arcade()) {
            push(3105 + (a != 0 ? 1 : 0));
            now();
        }
        break;
    default: break;
    }
}

// ---- game situations ----

// The summary scripts play event 45 stores, said when the celebration ends.
constexpr uint16_t SUMMARYSCRIPTS[4][4] = {
    {PH_VARIANT, 1009, 130, PH_QUEUE},
    {PH_VARIANT, 1006, 131, PH_QUEUE},
    {PH_NUMBER, 1012, PH_QUEUE, 0},
    {PH_NUMBER, 1021, PH_QUEUE, 0},
};

// An opening line and the line proper, each as a first clip with its variant group.
struct SituationScript {
    uint16_t opener, openergroup, clip, group;
};
// Indexed by the situation number, 0 to 13. Neighbours 0 and 1, 6 and 7, and 11 and 12 share their
// lines; 12 is handled before the table is used.
constexpr SituationScript SITUATIONS[14] = {
    {5610, 308, 2326, 309}, {5610, 308, 2326, 309}, {5616, 310, 2344, 311}, {5620, 312, 2352, 313},
    {5622, 314, 2361, 315}, {5625, 316, 2381, 317}, {5627, 318, 2389, 319}, {5627, 318, 2389, 319},
    {5631, 320, 2399, 321}, {5633, 322, 2402, 323}, {5635, 324, 2423, 325}, {5637, 326, 2440, 327},
    {5637, 326, 2440, 327}, {5601, 330, 1992, 391},
};

// The first man of the side standing at this formation position, or null when nobody does.
PlayerRec* depthplayer(int32_t side, int32_t position) {
    for (int i = 0; i < MATCH_SIDEPLAYERS; ++i) {
        PlayerRec* p = gamestate.players[side & 1][i];
        if (p && p->formationpos == position) return p;
    }
    return nullptr;
}

// A defender other than a lineman (depth kinds 10-12) standing within 2 yards of the line of
// scrimmage at the snap: the defence is showing blitz.
bool defenderatline() {
    for (int i = 0; i < MATCH_SIDEPLAYERS; ++i) {
        const PlayerRec* d = gamestate.players[defence()][i];
        // Positions 10 to 12 normally stand at the line, so they say nothing about a blitz.
        if (!d || (d->formationpos >= 10 && d->formationpos <= 12)) continue;
        if (std::abs(int64_t(d->prevy) - ball.spoty) <= 2 * int64_t(YARD)) return true;
    }
    return false;
}

// Turns the situation number into a line. Numbers that do not fit the state of the play are
// changed to -1 and end in the general opening line, which arcade mode leaves out.
void situation(int32_t a) {
    PhraseArgs& args = cs.game;
    // Situation 5 makes sense only after event 18 in this play and with possession changed.
    if (a == 5 && !(cs.perplay[PP_KIND18] && (PlayFlags & PLAYFLAG_POSSCHANGED))) a = -1;
    if (!posschanged() && !resultturnover() && assign42()) a = -1;
    if (a < 0 || a > 13) {
        if (!arcade()) {
            push(v(5601, 330));
            queue(1);
        }
        return;
    }
    if (a == 12) {
        if (arcade()) return;
        push(v(5640, 328));
        // Both lines use variant group 329 but start at different clips: one for a loss of 5 yards
        // or more and one for the rest.
        COMMENT_follow(cs.yards < -4 ? v(2442, 329) : v(2445, 329));
        queue(1);
        return;
    }
    args.delay = 1;
    const SituationScript& s = SITUATIONS[a];
    if (arcade()) {
        script({PH_VARIANT, s.clip, s.group, PH_QUEUE}, args);
    } else if (coin()) {
        script({PH_VARIANT, s.opener, s.openergroup, PH_PAUSE, s.clip, s.group, PH_QUEUE}, args);
    } else {
        push(v(5601, 330));
        queue(1);
        script({PH_VARIANT, s.clip, s.group, PH_QUEUE}, args);
    }
}

// The spoken name of a side's depth-chart player 0 (its quarterback), -1 for none.
int32_t depthzeroname(int32_t side) {
    const TeamRecord* t = TEAM_data(side);
    // 255 marks a missing team, and the slot test below also rejects a depth place that nobody
    // fills.
    const uint8_t slot = t ? DEPTH_player(*t, 0, 0) : 255;
    return t && slot < ROSTER_SLOTS ? GetPlNameBOSrec(t->players[slot]) : -1;
}

// A formation line: a variant of the group, redrawn (a few times) while the team clip it needs is
// missing; the lead clip it needs (or -1) comes back through lead.
template <typename Lead>
int32_t formationvariant(int32_t group, Lead leadof, int32_t& lead) {
    int32_t r = pickcommentvariant(group);
    // The loop ends after six more draws, so lead can still be -2; the callers must check it
    // before they push.
    for (int32_t tries = 0; tries < 6 && leadof(r) == -2; ++tries) r = pickcommentvariant(group);
    lead = leadof(r);
    return r;
}

// The offence's formation from the kind of its called play slot; false when it has nothing to say.
bool offenceformation() {
    const TeamRecord* t = TEAM_data(offence());
    // The cast through 16 bits keeps a negative slot number from turning into a huge 32-bit one.
    const uint32_t slotid = t ? uint32_t(uint16_t(t->playslot)) : 0;
    const uint8_t* slot = t ? PLAYBK_slot(0, slotid) : nullptr;
    if (!slot) return false;
    const int32_t o = offence();
    // The lead clip of a variant: -1 none, -2 a team or player clip that is missing.
    auto need = [](int32_t clip) { return clip < 0 ? -2 : clip; };
    int32_t lead = -1, r = 0;
    // The low four bits hold the kind of formation; kinds above 4 have no line.
    switch (slot[SLOT_FLAGS] & 15) {
    case 0: {
        const char* name = PLAYBK_formationname(0, slotid);
        if (!name || name[0] != 'I') return false;
        push(v(3262, 275));
        return true;
    }
    case 1: {
        static constexpr int32_t CLIPS[6] = {3239, 3246, 3247, 3238, 3248, 3249};
        // Variant 0 opens with the quarterback's name, 1 with the nickname and 2 with the city;
        // the others open with no name.
        r = formationvariant(166, [&](int32_t x) { return x == 0 ? need(depthzeroname(o)) : x == 1 ? need(nick(o)) : x == 2 ? need(city(o)) : -1; }, lead);
        if (lead == -2) return false;
        push(lead);
        // The clips are not in variant order, so the table maps them; the clamp keeps a larger
        // variant inside it.
        push(CLIPS[std::clamp(r, 0, 5)]);
        return true;
    }
    case 2: {
        // Two or three tight ends on the field.
        int32_t j = 0;
        for (int i = 0; i < MATCH_SIDEPLAYERS; ++i)
            if (gamestate.players[o][i] && gamestate.players[o][i]->formationpos == 4) ++j;
        // Only these two counts have a row of clips, and the row is the count minus 2.
        if (j != 2 && j != 3) return false;
        static constexpr int32_t CLIPS[2][6] = {{3225, 3226, 3227, 3224, 3228, 3229}, {3232, 3233, 3234, 3231, 3235, 3236}};
        r = formationvariant(j == 2 ? 168 : 169,
                             [&](int32_t x) { return x == 0 ? need(depthzeroname(o)) : x == 1 ? need(nick(o)) : x == 2 ? need(city(o)) : -1; }, lead);
        if (lead == -2) return false;
        push(lead);
        push(CLIPS[j - 2][std::clamp(r, 0, 5)]);
        return true;
    }
    case 3: push(3230); return true;
    case 4: push(3237); return true;
    default: return false;
    }
}

// The defence's formation from the kind of its called play slot.
bool defenceformation() {
    const TeamRecord* t = TEAM_data(defence());
    const uint8_t* slot = t ? PLAYBK_slot(1, uint32_t(uint16_t(t->playslot))) : nullptr;
    if (!slot) return false;
    const int32_t d = defence();
    auto need = [](int32_t clip) { return clip < 0 ? -2 : clip; };
    int32_t lead = -1, r = 0;
    // The defence's kind takes three bits, not four as on the offence's side.
    switch (slot[SLOT_FLAGS] & 7) {
    case 1:
    case 2: {
        // Man and zone looks: the team's nickname or city first for the first four variants.
        r = formationvariant((slot[SLOT_FLAGS] & 7) == 1 ? 170 : 171,
                             [&](int32_t x) { return x >= 4 ? -1 : need(x & 1 ? city(d) : nick(d)); }, lead);
        break;
    }
    case 3:
        r = formationvariant(172, [&](int32_t x) { return x == 0 ? need(nick(d)) : x == 1 ? need(city(d)) : -1; }, lead);
        if (lead == -2) return false;
        push(lead);
        push(3315 + r);
        return true;
    case 4:
        r = formationvariant(173, [&](int32_t x) { return x == 0 ? need(nick(d)) : x == 1 ? need(city(d)) : -1; }, lead);
        if (lead == -2) return false;
        push(lead);
        push(3318 + r);
        return true;
    default: return false;
    }
    if (lead == -2) return false;
    push(lead);
    // Kinds 1 and 2 share the choice of name above and part only here, at the first clip of their
    // rows.
    push(((slot[SLOT_FLAGS] & 7) == 1 ? 3310 : 3304) + r);
    return true;
}

// Before the snap: now and then a team statistic, then on ordinary plays a line on one side's
// formation.
void presnapread() {
    if (draw("hlcoment.C (presnap)") > 90) {
        commentteamstats();
        // commentteamstats labelled the event as its own, so the label is put back for the lines
        // below.
        COMMENT_setevent(100, 2);
    }
    if ((PlayFlags & PLAYFLAG_KICKPLAY) || offenceholds(32) || arcade() || (PlayFlags & PLAYFLAG_QUICKSNAP)) return;
    // With neither a nickname nor a city for the defence there is no formation talk, not even
    // about the offence.
    if (nick(defence()) < 0 && city(defence()) < 0) return;
    clear();
    // Half of the time the offence's formation, else the defence's.
    const bool offenceread = (RAND_range(3, 1u << 16, "hlcoment.C (presnap2)") & 0x2000) != 0;
    if (offenceread ? offenceformation() : defenceformation()) now();
    else clear();
}

// The counterpart of playevent for the general match events. It has its own arguments, with a
// delay of 1 as the default, and again each kind decides what a and b mean.
void gameevent(int32_t kind, intptr_t a, intptr_t b) {
    PhraseArgs& args = cs.game;
    PlayerRec* pa = asplayer(a);
    PlayerRec* pb = asplayer(b);
    args.a = pa;
    args.b = pb;
    args.delay = 1;
    switch (kind) {
    case 1:
        // A player argument keeps this line silent, as do kicks, quick snaps and a down outside 1
        // to 3.
        if (arcade() || !once(PP_GAME1) || (PlayFlags & (PLAYFLAG_QUICKSNAP | PLAYFLAG_KICKPLAY)) || down() < 1 || down() > 3 ||
            offenceholds(32) || pa)
            break;
        {
            const int32_t r = pickcommentvariant(153);
            // From variant 5 on the line is said about the quarterback, so his name goes in front.
            if (r >= 5) {
                const TeamRecord* t = TEAM_data(offence());
                const uint8_t slot = t ? DEPTH_player(*t, 0, 0) : 255;
                if (t && slot < ROSTER_SLOTS) push(GetPlNameBOSrec(t->players[slot]));
            }
            push(3216 + r);
            queue(1);
        }
        break;
    case 2: presnapread(); break;
    case 3: {
        if (arcade() || !once(PP_GAME3)) break;
        int32_t r = pickcommentvariant(152);
        for (int32_t tries = 0; tries < 6 && ((r == 1 && nick(offence()) < 0) || (r == 2 && city(offence()) < 0)); ++tries)
            r = pickcommentvariant(152);
        switch (r) {
        case 0: push(3282); break;
        case 1: push(nick(offence())); push(3283); break;
        case 2: push(city(offence())); push(3284); break;
        case 3: {
            PlayerRec* qb = depthplayer(offence(), 0);
            // Leaves the whole function, which is fine because the entry drops an unfinished line.
            if (name(qb) < 0) return;
            push(name(qb));
            push(3285);
            break;
        }
        case 4: push(3286); break;
        case 5: {
            const int32_t code = poscode(pa);
            // Only position codes 1 to 4 have clips. Each has two in a row, so code 2 gives 3287
            // or 3288 by the coin.
            if (code < 1 || code > 4) return;
            static constexpr int32_t BY[5] = {0, 3289, 3287, 3291, 3293};
            push(BY[code] + int32_t(coin()));
            break;
        }
        default:
            if (name(pa) < 0) return;
            push(name(pa));
            // Variants 6 and 7 share a clip, and from 10 up all use 3299.
            push(r <= 7 ? 3295 : r == 8 ? 3297 : r == 9 ? 3298 : 3299);
            break;
        }
        now();
        break;
    }
    case 5:
        // The new play starts here: the per-play flags and the pass target of the last one must be
        // gone before other events of this play arrive. What is still waiting to be said is
        // dropped too.
        std::memset(cs.perplay, 0, sizeof cs.perplay);
        cs.target = false;
        flushpending();
        if (draw("hlcoment.C (snap)") < 29 && defenderatline()) {
            // A remark on the defence: a linebacker or back walked up to the line.
            if (arcade()) push(v(5753, 189));
            else push(v(3459, 156));
            now();
        } else if ((PlayFlags & PLAYFLAG_NAMEDRECEIVERS) && !(PlayFlags & PLAYFLAG_QUICKSNAP) && draw("hlcoment.C (snap2)") < 40) {
            if (arcade()) push(v(5992, 237));
            else {
                PlayerRec* qb = depthplayer(offence(), 0);
                // Without a clip for the quarterback's name nothing is said, since the line
                // continues from it.
                if (name(qb) < 0) break;
                push(name(qb));
                push(v(3335, 154));
            }
            now();
        }
        break;
    case 7: {
        // The launch target against the ball, in sixteenths of a yard.
        int32_t from[3] = {};
        BALL_position(from);
        // Subtracting in 64 bits cannot overflow; the shift then turns the result into sixteenths
        // of a yard.
        const int32_t dx = int32_t((int64_t(ball.targetx) - from[0]) >> 16), dy = int32_t((int64_t(ball.targety) - from[1]) >> 16);
        cs.targetx = ball.targetx >> 16;
        cs.targety = ball.targety >> 16;
        cs.target = true;
        // A full turn is 4096 and 0 points straight up the field. Equal dx and dy give 512, and dx
        // = -dy gives -512, which the mask turns into 3584.
        const int32_t heading = int32_t(std::lround(std::atan2(double(dx), double(dy)) * 2048.0 / M_PI)) & 4095;
        const int32_t d = int32_t(std::hypot(double(dx), double(dy)));
        // 49 to 60 yards beyond midfield, in sixteenths: a throw at or into the goal area.
        const bool deep = cs.targety >= 784 && cs.targety <= 960;
        // Headings within about 11 degrees of straight ahead stay 1; the rest go to 2 or 0 by
        // side.
        int32_t dir = heading >= 129 && heading <= 2047 ? 2 : heading >= 2048 && heading <= 3966 ? 0 : 1;
        // A straight throw more than 15 yards from the middle of the field is still described by
        // the side it lands on.
        if (dir == 1) dir = cs.targetx > 15 * 16 ? 2 : cs.targetx < -15 * 16 ? 0 : 1;
        if (arcade()) push(deep ? v(5858, 196) : dir == 0 ? v(5837, 197) : dir == 1 ? v(5843, 199) : v(5840, 198));
        else if (deep) push(v(3393, 160));
        else if (dir == 0) push(d < 640 ? v(3383, 157) : v(3391, 161));
        else if (dir == 1) push(d < 640 ? v(3388, 159) : v(3377, 162));
        else push(d < 640 ? v(3386, 159) : v(3391, 162));
        queue(1);
        break;
    }
    case 8:
        if (!once(PP_KIND8)) break;
        // Noted even when no line follows, because game event 14 measures its wait from here.
        cs.event8tick = framecounter;
        if (arcade()) {
            push(v(5797, 200));
            queue(1);
            break;
        }
        // Runs and short passes get a line of their own about half the time.
        if ((playkind() == 4 || playkind() == 9) && draw("hlcoment.C (ballstate)") < 49) {
            push(playkind() == 4 ? 3402 : 3404 + int32_t(coin()));
            now();
            break;
        }
        {
            const int32_t r = pickcommentvariant(155);
            if (r == 4) {
                if (name(pa) < 0) break;
                push(name(pa));
                push(3400);
            } else {
                // Variant 6 sits apart at 3406 because the clips between belong to the lines
                // above.
                push(r == 6 ? 3406 : 3396 + r);
            }
            queue(1);
        }
        break;
    case 10: {
        PlayerRec* carrier = gamestate.ballcarrier;
        const int32_t heading = carrier ? carrier->facing & 4095 : 0;
        // With 4096 to the turn, 3072 to 3840 is a run between square to one side and about 22
        // degrees off straight; 256 to 1024 is its mirror image.
        if (arcade()) push(heading >= 3072 && heading <= 3840 ? v(6009, 238) : heading >= 256 && heading <= 1024 ? v(6005, 239) : v(6015, 240));
        else if (heading >= 3072 && heading <= 3840) push(v(3471, 164));
        else if (heading >= 256 && heading <= 1024) {
            const int32_t r = pickcommentvariant(164);
            push(r == 5 ? 3477 : 3466 + r);
        } else push(3478);
        now();
        break;
    }
    case 12: {
        PlayerRec* mover = pb;
        // Only the man who carries a live ball can get this line, and a 2 is silent.
        if (!mover || mover != gamestate.ballcarrier || !(PlayFlags & PLAYFLAG_BALLLIVE) || !mover->body || a == 2) break;
        bool close = false;
        for (int i = 0; i < MATCH_SIDEPLAYERS; ++i) {
            const PlayerRec* d = gamestate.players[1 - (mover->side & 1)][i];
            if (!d || !d->body) continue;
            const int64_t ox = std::abs(int64_t(d->prevx) - mover->prevx), oy = std::abs(int64_t(d->prevy) - mover->prevy);
            if (std::max(ox, oy) + std::min(ox, oy) / 2 <= 2 * int64_t(YARD)) close = true;
        }
        if (!close) break;
        if (a == 0) push(arcade() ? v(6033, 241) : 3495);
        else if (a == 3) push(arcade() ? v(6038, 243) : 3499);
        now();
        break;
    }
    case 13: {
        // Copies taken now, because the result events later in the play ask how things stood here.
        cs.assign42 = assign42() ? 1 : 0;
        cs.bit8copy = (PlayFlags & PLAYFLAG_KICKPLAY) ? 1 : 0;
        const int32_t m = margin(), s = gamestate.secondsleft, y = ballyards();
        // A chain by priority: the first condition that holds takes the event, even if its script
        // then draws silence.
        if (!arcade() && (PlayFlags & PLAYFLAG_PLAYCLOCK) && gamestate.playclock < 10) {
            script({PH_VARIANT, 3182, 300, PH_PLAY}, args);
        } else if ((period() == 2 || period() == 4) && down() == 1 && s >= 41 && s <= 119 && m < 0 && m > -8 && y > -10 &&
                   cs.quarteronce != period()) {
            // Noted so that this remark comes at most once in the second period and once in the
            // fourth.
            cs.quarteronce = period();
            if (period() == 2) script({PH_VARIANT, 2195, 273, PH_PLAY}, args);
            else script({PH_VARIANT, 2198, 387, PH_PLAY}, args);
        } else if (down() == 0) {
            if (scoreof(offence()) >= 21) script({PH_VARIANT, 2015, 257, PH_PLAY}, args);
            else if (m >= 21) script({PH_CHANCE, 40, 2079, PH_PLAY}, args);
        } else if (y > 39) {
            // The ball is within 10 yards of the goal it attacks.
            script({PH_CHANCE, 30, PH_VARIANT, 2110, 265, PH_PLAY}, args);
        } else if (down() == 4 && period() == 4) {
            // Hopeless first, then scoreless and 8 or more behind, and last a game within 7 points
            // in which both sides are below 15.
            if (m <= -28) script({PH_VARIANT, 2186, 272, PH_PLAY}, args);
            else if (scoreof(offence()) == 0 && m <= -8) script({PH_VARIANT, 2021, 259, PH_PLAY}, args);
            else if (std::abs(m) < 8 && scoreof(0) < 15 && scoreof(1) < 15) {
                args.delay = 5;
                script({PH_VARIANT, 2038, 263, PH_QUEUE}, args);
            }
        } else if (down() == 1 && y < -35) {
            // The offence starts inside its own 15.
            script({PH_CHANCE, 40, 2041, PH_PLAY}, args);
        } else if (down() == 1 && (period() == 2 || period() == 4) && s >= 31 && s <= 119 && m < 0 &&
                   cs.halfonce != period()) {
            cs.halfonce = period();
            script({PH_CHANCE, 40, PH_VARIANT, 2042, 264, PH_PLAY}, args);
        } else if (down() == 3 && offence() == 1 && y > 25) {
            if (std::abs(m) < 8 || y > 25) script({PH_CHANCE, 20, PH_VARIANT, 2035, 260, PH_PLAY}, args);
        }
        break;
    }
    case 14: {
        PlayerRec* carrier = pa;
        // Event 8 must have come in this play, since the wait below is measured from it.
        if (!carrier || !gateopen() || cs.perplay[PP_KIND8] == 0 || !once(PP_GAME14)) break;
        if (framecounter - cs.event8tick < 240) break;
        const int32_t y = int32_t(std::clamp<int64_t>(int64_t(carrier->prevy) / YARD, -60, 60));
        if (std::abs(y) > 48) break;
        // A fact about the second player takes the place of the carrier's line.
        if (fact(pb, 22) || fact(pb, 16)) break;
        if (arcade()) {
            push(v(5709, 188));
            queue(1);
            break;
        }
        if (down() == 0) {
            script({PH_VARIANT, 3082, 302, PH_QUEUE}, args);
            break;
        }
        // Two of the lines speak of a carrier who has had the ball a while: redrawn before 300 ticks.
        int32_t r = pickcommentvariant(165);
        for (int32_t tries = 0; tries < 8 && (r == 1 || r == 3) && gamestate.carrierticks < 300; ++tries)
            r = pickcommentvariant(165);
        // Variants from 7 up name the second player, 4 stands alone, and the rest are followed by
        // the yard line where it has a clip.
        if (r >= 7) {
            push(name(pb));
            push(3533 + r);
            queue(1);
        } else if (r == 4) {
            push(3537);
            queue(1);
        } else {
            push(3533 + r);
            const int32_t line = yardline(y);
            if (line == 50 && draw("hlcoment.C (midfield)") > 50) push(3551);
            else if (line >= 1 && line <= 50) push(3763 + line);
            queue(1);
        }
        break;
    }
    case 15:
        // Once the ball has crossed the line this event has nothing to add.
        if (PlayFlags & PLAYFLAG_CROSSEDLINE) break;
        stopspeech();
        stadiumchant2(2);
        if (arcade()) push(v(5767, 192));
        else if (draw("hlcoment.C (stats)") < 49) push(v(2045, 386));
        else if (coin()) push(pastfirstdown() ? 3524 : 3523);
        else {
            push(name(pa));
            push(3525);
        }
        queue(1);
        if (stadiumindex(STAD_id) == 16 && teamof(0) == 30 && offence() == 1) playmusiccue(0, 0);
        break;
    case 16:
        if (a) break;
        if (arcade()) {
            stopspeech();
            push(v(5974, 209));
            now();
        }
        args.delay = 5;
        script({PH_VARIANT, 2448, 253, PH_QUEUE}, args);
        break;
    case 17:
        if (a == 0) push(arcade() ? 6075 : 3437);
        else if (a == 1) push(arcade() ? 6074 : 3436);
        else if (a == 2 && down() != 0) push(arcade() ? 6093 : 3439);
        now();
        break;
    case 18:
        if (a == 3) {
            // Says nothing itself: it prepares play event 10 for its other line and lets play
            // event 11 speak.
            cs.pendingremark = 1;
            cs.perplay[PP_KIND18] = 1;
            break;
        }
        if (!once(PP_GAME18)) break;
        if (a == 0) push(arcade() ? (coin() ? 6092 : 6091) : down() == 0 ? 3160 : 3440);
        else if (a == 1) {
            const int32_t y = ballyards();
            // The bands are set by the spot: beyond the attacked 20, the rest of that half, own
            // half down to the 20, and deeper.
            if (arcade()) push(y > 30 ? v(6103, 202) : y > 0 ? v(6111, 203) : y > -30 ? v(6095, 204) : v(6097, 205));
            else push(y > 30 ? 3445 : y > 0 ? v(3441, 204) : v(3443, 205));
        } else if (a == 2) {
            push(arcade() ? v(6100, 201) : v(3123, 291));
            cs.pendingremark = 1;
        }
        queue(1);
        break;
    case 19:
        // Entries 52 to 56 from the third period on, 280 to 285 before it.
        playmusicentry(period() >= 3 ? 52 + drawn(5) : 280 + drawn(6));
        break;
    case 20:
        if (gamestate.ballcarrier) {
            if (!fact(gamestate.ballcarrier, 27)) fact(gamestate.ballcarrier, 28);
        }
        // After these four kinds the stored summary is not said, and it is cleared all the same.
        if (a == 3 || a == 7 || a == 8 || a == 20) script({PH_CHANCE, 10, PH_VARIANT, 2124, 269, PH_PLAY}, args);
        else if (cs.summaryscript >= 0 && cs.summaryscript < 4) {
            args.number = int16_t(cs.summaryvalue);
            args.delay = 1;
            playphrase(SUMMARYSCRIPTS[cs.summaryscript], args);
        }
        // Cleared whichever way the event went, so a summary cannot turn up after a later
        // celebration.
        cs.summaryscript = -1;
        cs.summaryvalue = 0;
        break;
    case 21: {
        // A celebration line is only a filler, so it gives way to speech that is still running.
        if (SND_speechplaying()) break;
        static constexpr int32_t CELEB[11][2] = {{6340, 39}, {6273, 49}, {6827, 64}, {6606, 46}, {6235, 37}, {6587, 18},
                                                 {6675, 117}, {6425, 51}, {6477, 109}, {6397, 27}, {6653, 8}};
        if (a < 0 || a > 10) break;
        // The table holds the first clip and the number of clips: kind 5 draws from 6587 to 6604.
        push(CELEB[a][0] + drawn(CELEB[a][1]));
        now();
        break;
    }
    case 22:
        if (!(PlayFlags & PLAYFLAG_NAMEDRECEIVERS) || arcade() || !once(PP_RESULT3)) break;
        push(a == 0 ? 3415 : 3414);
        now();
        break;
    case 24:
        if ((cs.perplay[PP_KIND14] && cs.perplay[PP_KIND28]) || arcade() || !pa) break;
        push(GetPlName2(pa));
        push(v(3455, 278));
        now();
        break;
    case 25:
        if (!offenceholds(32)) break;
        push(v(3453, 279));
        queue(1);
        break;
    case 26:
        if (arcade()) break;
        if (pa) push(name(pa));
        push(v(3117, 289));
        now();
        break;
    case 27:
        if (arcade() || !once(PP_GAME27)) break;
        script({PH_VARIANT, 3141, 295, PH_PLAY}, args);
        break;
    case 28: {
        // Set before the arcade test, because the play events that it silences run in both modes.
        cs.perplay[PP_KIND28] = 1;
        if (arcade()) break;
        const int32_t r = pickcommentvariant(295);
        // Variant 0, or a player without a name clip, gives the line that needs no name.
        if (r && name(pa) >= 0) {
            push(name(pa));
            push(3145 + r);
        } else {
            push(3145);
        }
        queue(1);
        break;
    }
    case 29:
        if (arcade() || !(PlayFlags & PLAYFLAG_PLAYCLOCK)) break;
        push(v(3214, 306));
        now();
        break;
    case 30: situation(int32_t(a)); break;
    case 31: commentsummary(); break;
    case 33: cs.perplay[PP_KIND33] = 1; break;
    case 34: script({PH_CHANCE, 20, PH_VARIANT, 2035, 260, PH_PLAY}, args); break;
    case 35:
        push(arcade() ? v(6115, 388) : v(3135, 384));
        queue(1);
        break;
    case 36:
        push(arcade() ? v(6115, 389) : 3137);
        queue(1);
        break;
    case 37:
        if (!once(PP_GAME37)) break;
        if (arcade()) push(pa ? v(5762, 191) : v(5765, 383));
        else if (pa) push(v(3331, 151));
        else push(3330);
        now();
        break;
    default: break;
    }
}

}  // namespace

// ---- entries ----

void commentplayerevent(int32_t type, int32_t kind, intptr_t a, intptr_t b, intptr_t c) {
    if (entrymode() == ENTRY_PRACTICE) return;
    COMMENT_setevent(type, kind);
    // Reset for each event, since the cases change these and a value left over would shift the
    // next event's line.
    cs.player.delay = 15;
    cs.player.number = 0;
    switch (type) {
    case 0:
        // The call of a new down replaces what is still waiting from the last play.
        flushpending();
        clear();
        // Saved before the call is spoken; the result lines later compare the gain with it.
        cs.presnap = {kind, int32_t(a), int32_t(b), true};
        if (arcade()) commentdowncallarcade(kind, int32_t(a));
        else commentdowncall(kind, int32_t(a), int32_t(b));
        break;
    case 1:
        clear();
        officials(kind, a, b);
        break;
    case 2:
        clear();
        playevent(kind, a, b, c);
        break;
    case 34:
        // The match's wrap-up finish arrives as this type; it is play event 34.
        clear();
        // Relabels the event so that what is traced from here on shows play event 34.
        COMMENT_setevent(2, 34);
        playevent(34, a, b, c);
        break;
    default: break;
    }
    unsaid();
}

void commentgameevent(int32_t kind, intptr_t a, intptr_t b) {
    if (entrymode() == ENTRY_PRACTICE) return;
    COMMENT_setevent(100, kind);
    clear();
    gameevent(kind, a, b);
    unsaid();
}

// Works out the arguments of the down call from the ball and the line to gain. The call is skipped
// when the down is not 1 to 4.
void commentpresnap() {
    const int32_t d = gamestate.down;
    if (d < 1 || d > 4) return;
    const int64_t togo = int64_t(gamestate.linetogain) - ball.spoty;
    // Rounded up to whole yards: 3.2 to go gives 4. A ball past the line gives 0.
    int32_t g = int32_t(std::clamp<int64_t>((togo + YARD - 1) / YARD, 0, 99));
    // A line to gain at or beyond the goal line means goal to go, which comes before the test for
    // less than a yard.
    if (gamestate.linetogain >= 50 * YARD) g = -1;
    else if (togo > 0 && togo < YARD) g = 0;
    // The down is passed counted from 0, as the clip tables are indexed.
    commentplayerevent(0, d - 1, g, yardline(ballyards()));
}

// The kind a celebration remembers until its step speaks it; 11 = none (7 and 8 only over another).
void setcelebcomment(int32_t kind) {
    // Kinds 7 and 8 may replace a kind that is already stored but may not start one.
    if ((kind == 7 || kind == 8) && cs.celebkind == 11) return;
    cs.celebkind = kind;
}

void commentcelebration() {
    if (cs.celebkind == 11) return;
    commentgameevent(21, cs.celebkind, 0);
    // Reset even if the line was not spoken, so that a kind is tried only once.
    cs.celebkind = 11;
}

// Call once at the start of a match, before any event: it empties the memory, arms the opening and
// loads the phrase data. freecommentary releases the variant data again.
void initcommentary() {
    std::memset(&cs, 0, sizeof cs);
    // The memset left zeros, but zero is a real kind, side, script and period here, so the empty
    // values have to be written.
    cs.celebkind = 11;
    cs.lastname = -1;
    cs.kick16side = -1;
    cs.summaryscript = -1;
    cs.quarteronce = cs.halfonce = -1;
    cues = {};
    std::memset(saidonce, 0, sizeof saidonce);
    std::memset(factsaid, 0, sizeof factsaid);
    teamstatbits = 0;
    openingarmed = true;
    openingcountdown = 0;
    PHRASE_loadarchive();
    PHRASE_initvariants();
}

void freecommentary() { PHRASE_freevariants(); }

// Starts the opening's countdown the first time it is called after the set-up; later calls find it
// disarmed. A kick event before it has the same effect.
void startcommentdelay() {
    if (!openingarmed) return;
    openingarmed = false;
    openingcountdown = 90;
}

// Call once a frame. The count can drop below 0 when a frame covers several ticks, so it is put
// back to 0, which also stops it, before the opening is spoken.
void commentdelaystep() {
    if (openingcountdown == 0) return;
    openingcountdown -= frameticks;
    if (openingcountdown > 0) return;
    openingcountdown = 0;
    commentopening(1);
}

// Stadium numbers come in three ranges of the same list: 16, 71 and 126 all give 16.
int32_t stadiumindex(int32_t n) { return n >= 110 ? n - 110 : n >= 55 ? n - 55 : n; }

// Two home teams have stadium music of their own after a result.
void playresultcue16() {
    if (stadiumindex(STAD_id) == 16 && teamof(0) == 30 && offenceside == 0) playmusiccue(0, 0);
}

void playresultcue() {
    // Only for a result with side 1 in possession; playresultcue16 covers side 0.
    if (offenceside == 0) return;
    const int32_t stadium = stadiumindex(STAD_id);
    if (stadium == 16 && teamof(0) == 30) playmusiccue(0, 0);
    else if (stadium == 7 && teamof(0) == 4) playmusiccue(30, 0);
}

// ---- set pieces ----

void commentopening(int32_t where) {
    if (entrymode() == ENTRY_PRACTICE) return;
    const int32_t t0 = teamof(0), t1 = teamof(1);
    // Teams without an opening of their own: a missing one, ids 58 and 161 to 189, and custom
    // teams. One such team silences the whole opening.
    auto skipped = [](int32_t t) { return t < 0 || (t >= 161 && t <= 189) || t == 58 || iscustomteam(uint16_t(t)); };
    if (skipped(t0) || skipped(t1)) return;
    COMMENT_setevent(200, 0);
    const int32_t r = draw("hlcoment.C (10346)");
    clear();
    if (GAME_eveninggame()) pushmusictrack(r < 50 ? 475 : 476);
    else pushmusictrack(r < 50 ? 473 : 474);
    // The entries lie in pairs for each team, so side 1 uses the one after the clip that side 0
    // would take.
    pushmusictrack(332 + announcerindex(t0));
    pushmusictrack(477);
    pushmusictrack(333 + announcerindex(t1));
    // Place 1 stops what is playing and starts at once; any other place only starts what was
    // queued.
    if (where == 1) {
        musicqueuestop();
        musicnext();
    } else {
        musicplayqueued();
    }
    clear();
}

// Says the down and distance, then perhaps the yard line or the number of plays in the drive. The
// down counts from 0, g is whole yards with -1 for goal to go and 0 for less than a yard, and spot
// is the yard line from 0 to 50.
void commentdowncall(int32_t down, int32_t g, int32_t spot) {
    if (down < 0 || down > 3) return;
    struct Row {
        // Clip numbers for one down. The field first is a base to which the yards are added: third
        // and 4 gives 969 + 4 = 973. A group of -1 means that inches has a single clip.
        int32_t goal, first, inches, group, fifteen, twenty, other, long_;
    };
    static constexpr Row ROWS[4] = {{945, 0, 1002, -1, 948, 949, 1002, 1002},
                                    {967, 950, 964, 0, 961, 962, 1003, 963},
                                    {984, 969, 981, 1, 969, 968, 1004, 980},
                                    {1001, 986, 998, 2, 986, 985, 1005, 997}};
    const Row& row = ROWS[down];
    int32_t clip;
    if (g == -1) clip = row.goal;
    else if (g == 0) clip = row.group < 0 ? row.inches : row.inches + pickcommentvariant(row.group);
    else if (g >= 1 && g <= 10) clip = down == 0 ? (g == 5 ? 947 : g == 10 ? 946 : 1002) : row.first + g;
    else if (g == 15) clip = row.fifteen;
    else if (g == 20) clip = row.twenty;
    else if (g < 20) clip = row.other;
    else clip = row.long_;
    push(clip);
    now();
    const int32_t r = draw("hlcoment.C (9329)");
    if (r < 51) {
        if ((spot >= 1 && spot <= 9) || (spot >= 11 && spot <= 50)) {
            push(2944 + spot);
            queue(25);
        }
    } else if (down != 0 && down != 3) {
        const int32_t plays = STAT_driveplays();
        // 5 to 20 plays give clips 3062 to 3077; shorter and longer drives are not mentioned.
        if (plays >= 5 && plays <= 20) {
            push(3057 + plays);
            queue(25);
        }
    }
}

void commentdowncallarcade(int32_t down, int32_t g) {
    if (down < 0 || down > 3) return;
    int32_t clip;
    // First down has clips for a few distances only. The other downs each take a block of 14, so
    // third and 3 gives 5655 + 14 + 2 = 5671.
    if (down == 0) clip = g == 5 ? 5648 : g == 10 ? 5649 : g == 15 ? 5650 : g == 20 ? 5651 : g == -1 ? 5646 : 5643;
    else if (g == -1) clip = 5652 + 14 * (down - 1);
    else if (g == 0) clip = 5653 + 14 * (down - 1) + pickcommentvariant(182 + 2 * (down - 1));
    else if (g >= 1 && g <= 10) clip = 5655 + 14 * (down - 1) + g - 1;
    else clip = 5665 + 14 * (down - 1) + std::min(pickcommentvariant(183 + 2 * (down - 1)), 0);
    // The last clip of the third block is the limit, whatever the variant adds.
    push(std::min(clip, 5708));
    now();
}

void commentrefoffence() {
    playmusicentry(RAND_range(3, 2, "hlcoment.C (10275)") ? 304 : 302);
}

void commentrefdefence() {
    playmusicentry(RAND_range(3, 2, "hlcoment.C (10292)") ? 305 : 303);
}

// Looks for the home team and stadium in the first table and falls back on the second one. It
// clears the queue when it plays, so it belongs after a finished line.
void stadiumchant(int32_t which) {
    if (!chantallowed(which)) return;
    const int32_t t = teamof(0), s = stadiumindex(STAD_id);
    for (const ChantPair& p : CHANTS1)
        if (p.team == t && p.stadium == s) {
            // Team 11 has a second entry, 43, which it gets half of the time.
            const int32_t entry = t == 11 && draw("hlcoment.C (chant)") >= 50 ? 43 : p.entry;
            playmusicentry(entry);
            return;
        }
    stadiumchant2(which);
}

void stadiumchant2(int32_t which) {
    if (!chantallowed(which)) return;
    const int32_t t = teamof(0), s = stadiumindex(STAD_id);
    for (const ChantPair& p : CHANTS2)
        if (p.team == t && p.stadium == s) {
            playmusicentry(p.entry);
            return;
        }
}

// Speaks 0 to 299 from one or two clips; other numbers are silently left out. Each clip exists in
// two readings, one when the sentence goes on and one when it ends. 121 with more to come is 3758
// and then 3556 + 42 = 3598.
void saynumber(int32_t n, bool more) {
    if (n < 0 || n > 299) return;
    if (n >= 200) {
        push(more ? 3760 : 3761);
        n -= 200;
    } else if (n == 100) {
        push(more ? 3756 : 3757);
        return;
    } else if (n > 100) {
        push(more ? 3758 : 3759);
        n -= 100;
    }
    push(3556 + 2 * n + (more ? 0 : 1));
}

bool commentplayerfact(int32_t side, int32_t rosterslot, int32_t kind) {
    if (side < 0 || side > 1 || rosterslot < 0 || rosterslot >= ROSTER_SLOTS) return false;
    const TeamRecord* t = TEAM_data(side);
    if (!t) return false;
    const uint16_t mode = entrymode();
    // In these modes the two teams get no facts, and the answer is still true, so the caller's own
    // line is dropped as well.
    if ((mode == 2 || mode == 5 || mode == 14) && (t->header.teamid == 150 || t->header.teamid == 151)) return true;
    if (draw("hlcoment.C (11040)") >= 61) return false;
    const PlayerEntry& e = t->players[rosterslot];
    // The entry holds the number of its first fact in two parts, high part first, and then how
    // many follow. The values 1, 4 and 3 mean facts 260 to 262.
    const int32_t index = e.zero[0] << 8 | e.zero[1], n = e.zero[2];
    if (n == 0 || factsaid[side][rosterslot] || SND_speechplaying()) return false;
    int32_t found[256];
    int32_t count = 0;
    for (int32_t i = index; i < index + n; ++i)
        if (factkind(i) == kind) found[count++] = i;
    if (count == 0) return false;
    // Each fact of the wanted kind has the same chance.
    const int32_t pick = found[RAND_range(3, uint32_t(count), "hlcoment.C (11086)")];
    // Play event 44 adds its argument to 7016, so the same sum is checked here, before the player
    // is marked as told.
    if (7016 + pick + 1 > COMMENT_LASTCLIP) return false;
    factsaid[side][rosterslot] = 1;
    COMMENT_setevent(2, 44);
    playevent(44, pick + 1, 0, 0);
    return true;
}

// Marks the remark first and then plays it. The group is stored without its offset: 224 means
// variant group 365, and -1 means a single clip.
void commentonce(int32_t index, int32_t clip, int32_t group, int32_t) {
    if (index < 0 || index >= int32_t(sizeof saidonce) || saidonce[index]) return;
    saidonce[index] = 1;
    clear();
    push(group == -1 ? clip : clip + pickcommentvariant(group + 141));
    now();
}

// Speaks at most one remark on how the game stands. When the down is 0 it goes by the score,
// otherwise by the statistic rules, and last it may mention a game without points.
void commentsituation() {
    if (entrymode() == ENTRY_PRACTICE || entrymode() == 14) return;
    COMMENT_setevent(201, 0);
    if (down() == 0) {
        if (offenceholds(33)) return;
        // The first remark for a leading side; once it is used, later calls take 37 when level or
        // ahead and 36 when behind.
        if (!saidonce[35] && scoreof(offence()) > scoreof(defence())) {
            commentonce(35, 2293, -1, 0);
            return;
        }
        commentonce(margin() >= 0 ? 37 : 36, margin() >= 0 ? 2294 : 2295, -1, 0);
        return;
    }
    if (runrules(SITUATIONRULES)) return;
    // From the third period on, and only while neither side has scored.
    if (period() >= 3 && scoreof(0) + scoreof(1) == 0) commentonce(38, 2313, 224, 0);
}

void commentteamstats() {
    COMMENT_setevent(202, 0);
    // The rules come first; the two rushing remarks below are tried only when no rule passed.
    if (runrules(TEAMRULES)) return;
    const TeamRecord* t = TEAM_data(offence());
    if (!t) return;
    if (!(teamstatbits & 1) && t->teamtotals[TC_RUSHYARDS] >= 100) {
        teamstatbits |= 1;
        push(2234);
        now();
    } else if (!(teamstatbits & 2) && t->teamtotals[TC_RUSHYARDS] < 20 && period() >= 3) {
        teamstatbits |= 2;
        push(2237);
        now();
    }
}

void commentsummary() {
    if (arcade() || period() <= 1) return;
    if (scoreof(0) + scoreof(1) == 0) return;
    // Passes 5 times in 100. The period is marked only when a line was found, so a call without
    // one leaves the period open.
    if (draw("hlcoment.C (10821)") <= 94 || cs.summaryperiod == period()) return;
    // The distance is the one stored by the last down call. Goal to go is -1 there and matches
    // neither of the fourth-down branches.
    const int32_t m = margin(), s = gamestate.secondsleft, g = cs.presnap.togo, y = ballyards();
    int32_t line = 0;
    if (down() == 0) {
        // With down 0 the margin decides: 1 and 2 select between two summary lines, while a margin
        // of -2 has one for the last two minutes only.
        if (m == 0 || m > 5 || m == 2 || m == 3) line = 1;
        else if (m == 1 || m == 4 || m == 5 || m == -5 || m == -9 || m == -11 || m == -12 || m == -16) line = 2;
        else if (m == -2) line = s <= 119 ? 4 : 0;
        else line = s > 120 ? 1 : 0;
    } else if (down() == 4 && g <= 3) {
        const int32_t yl = yardline(y);
        if (g > 0 && s > 120) {
            // Around midfield, then inside the own 20, then inside the other side's 40. The three
            // do not overlap, and a spot outside them has no line.
            if (yl >= 45) line = 5;
            else if (y < 0 && yl <= 20) line = 6;
            else if (y > 0 && yl < 40) line = 7;
        } else if (g > 0) {
            // The last two minutes, 3 points behind and inside the other side's 40.
            if (y > 0 && yl < 40 && m == -3) line = 8;
        } else if (g == 0) {
            if (y > 0 && yl < 40 && m <= -4 && s < 120) line = 9;
        }
    }
    if (line == 0) return;
    cs.summaryperiod = period();
    commentsummaryline(line);
}

void commentsummaryline(int32_t kind) {
    // Each row holds the opening clip and its group, then the follow-up and its group; -1 means
    // that the follow-up is a single clip. Row 0 only fills the place of the number that stands
    // for no line.
    static constexpr int32_t LINES[10][4] = {{0, 0, 0, 0},          {2161, 331, 2138, 332}, {2161, 331, 2134, 333},
                                             {2161, 331, 2172, 334}, {2161, 331, 2137, -1},  {2165, 335, 2155, 336},
                                             {2165, 337, 2156, 338}, {2165, 337, 2146, 339}, {2165, 337, 2174, 340},
                                             {2165, 335, 2179, 341}};
    if (kind < 1 || kind > 9) return;
    const int32_t* l = LINES[kind];
    clear();
    push(v(l[0], l[1]));
    COMMENT_follow(l[3] < 0 ? l[2] : v(l[2], l[3]));
    now();
}

// True when the ball lies short of this play's pass target by less than 9 yards. With the target
// at 400 and the ball at 300 sixteenths the gap is 100, under the limit of 144. resultline then
// leaves out its yardage.
bool nearmarker() {
    if (!cs.target) return false;
    const int32_t spot = ball.spoty >> 16;
    return spot < cs.targety && cs.targety - spot < 9 * 16;
}

// The clock remark, sent with the sound cues' step: the clock running on between plays while the
// offence sets (the play clock half gone), once a play. The sound cues' own rules leave its moment
// open; the rest of their commentary moments are theirs.
void COMMENT_clockremark() {
    if (entrymode() == ENTRY_PRACTICE) return;
    const bool live = (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
    // Only the step on which the ball goes live resets the flag, so the comparison must come
    // before the stored value is replaced below.
    if (live && !cues.live) cues.sent29 = false;  // a new play may speak again
    cues.live = live;
    const bool presnap = !live && (PlayFlags & PLAYFLAG_PRESNAP);
    if (presnap && (PlayFlags & PLAYFLAG_GAMECLOCK) && (PlayFlags & PLAYFLAG_PLAYCLOCK) && gamestate.playclock <= 15 &&
        !cues.sent29) {
        // Set before the event is sent: the remark counts as made for this play even if the event
        // decides to say nothing.
        cues.sent29 = true;
        commentgameevent(29, 0, 0);
    }
}

// True when no once-per-play flag is set, as right after game event 5.
bool COMMENT_perplayclear() {
    for (uint8_t f : cs.perplay)
        if (f) return false;
    return true;
}
bool COMMENT_penaltysaid() { return cs.penaltysaid != 0; }
int32_t COMMENT_openingcountdown() { return openingcountdown; }


