/*
 * Picks the animation row to play for an event from a list of candidates, and loads the animation
 * sets of a match. A choice handler turns its argument into a request of a player and four wishes,
 * then scores the rows, searches by direction or draws one, and returns a row index or -1.
 * ANIM_loadsprites opens the slots with the two handler tables, loads the sets and then has
 * ANIM_initchoice fill the tables. Draws come from stream 0 or ANIM_TIESTREAM, so the number and
 * order of the stream 0 draws are part of the behaviour.
 */
#include "presentation/gameanim.h"

#include <algorithm>
#include <iterator>

#include "engine/animids.h"
#include "engine/archive.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/running.h"
#include "match/ball.h"
#include "match/player.h"
#include "match/state.h"

uint32_t ANIM_randomcheck;

static AnimHandler playerchoice[ANIM_PLAYEREVENTS];
static AnimHandler officialchoice[ANIM_OFFICIALEVENTS];
// Players first, officials second; lengths in ANIM_loadsprites keeps the same order.
static const AnimHandlerTable choicetables[2] = {{ANIM_PLAYEREVENTS, playerchoice},
                                                 {ANIM_OFFICIALEVENTS, officialchoice}};

static AnimRequest requestof(void* argument)
{
    // A null argument leaves no player and four wishes of -1, which ANIM_bestrow skips.
    AnimRequest request{nullptr, {-1, -1, -1, -1}};
    if (const ActionParams* params = static_cast<const ActionParams*>(argument)) {
        request.player = params->self;
        for (int k = 0; k < 4; k++)
            request.r[k] = params->values[k];
    }
    return request;
}

// A tie with the best row so far: whether the later row gets the extra point.
using TieFn = bool (*)(const AnimCandidate& row, const AnimCandidate& best);

// The best-scoring row: a row scoring above the best takes its place; a row equal to the best wins
// its tie with one point more, so later rows of the same score no longer tie.
template <typename ScoreFn>
static int32_t bestby(const AnimCandidates* list, ScoreFn score, TieFn tie)
{
    int32_t best = -1, bestscore = 0;
    uint32_t count = list->count < ANIMST_MAXCANDIDATES ? list->count : ANIMST_MAXCANDIDATES;
    for (uint32_t i = 0; i < count; i++) {
        int32_t s = score(list->items[i]);
        // The tie is asked only on equal scores, so its random draw happens only then. With three
        // rows at 16 and even chances, the second wins half the time and then stands at 17, out of
        // the third's reach; the first and the third are left a quarter each.
        if (best >= 0 && s == bestscore && tie(list->items[i], list->items[best]))
            s++;
        // The first row is taken whatever its score, so only an empty list gives -1.
        if (best < 0 || s > bestscore) {
            best = int32_t(i);
            bestscore = s;
        }
    }
    return best;
}

int32_t ANIM_bestrow(const AnimCandidates* list, const AnimRequest& request)
{
    // Drawn on every call, tie or not; dropping it would shift all later draws of stream 0.
    ANIM_randomcheck = RAND_next(0, RAND_HERE);
    auto score = [&](const AnimCandidate& row) {
        int32_t s = 0;
        for (int k = 0; k < 4; k++)
            if (request.r[k] != -1 && request.r[k] == ANIM_attribute(row, k))
                s += 2;
        return s;
    };
    return bestby(list, score, [](const AnimCandidate&, const AnimCandidate&) {
        return RAND_range(ANIM_TIESTREAM, 100, RAND_HERE) < 50;
    });
}

int32_t ANIM_choosefromtable(const AnimCandidates* list, void* argument)
{
    return ANIM_bestrow(list, requestof(argument));
}

// ---------------------------------------------------------------------------------------------
// Situations

static const PlayerRec* playerof(const AnimRequest& request) { return request.player; }

static int32_t playerx(const AnimRequest& request)
{
    const PlayerRec* p = playerof(request);
    return p && p->body ? p->body->pos[0] : 0;
}

static bool offence(const PlayerRec* p) { return p && p->side == offenceside; }

// The player the figures look to: the ball carrier, else the last player to touch the ball.
static const PlayerRec* focusplayer()
{
    if (gamestate.ballcarrier)
        return gamestate.ballcarrier;
    // The index runs through both sides in turn: the quotient is the side, the remainder the
    // player within it.
    int16_t index = ball.lasttoucher;
    if (index >= 0 && index < MATCH_PLAYERS)
        return PLAYER_get(index / MATCH_SIDEPLAYERS, index % MATCH_SIDEPLAYERS);
    return nullptr;
}

static uint8_t ratingbyte(const PlayerRec* p, int n)
{
    // The ratings are read as raw bytes. The assertion covers index 21, the one used here; n
    // itself is not checked.
    static_assert(sizeof(FieldRatings) > 21);
    return p ? reinterpret_cast<const uint8_t*>(&p->ratings)[n] : 0;
}

static bool stream0tie(const AnimCandidate&, const AnimCandidate&) { return RAND_range(0, 100, RAND_HERE) < 50; }

static int32_t withr0(const AnimCandidates* list, void* argument, int16_t r0)
{
    // Works on a copy with wish 0 replaced; the caller's other three wishes still count.
    AnimRequest request = requestof(argument);
    request.r[0] = r0;
    return ANIM_bestrow(list, request);
}

// 0: which side of the player the ball spot lies.
static int32_t sideofball(const AnimCandidates* list, void* argument)
{
    // A spot level with the player gives 0, and a request without a body is measured from x 0.
    return withr0(list, argument, ball.spotx < playerx(requestof(argument)) ? 1 : 0);
}

// 1: the same by side of the ball.
static int32_t sideofballbyside(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    int32_t x = playerx(request);
    bool r0 = offence(playerof(request)) ? ball.spotx >= x : x - ball.spotx <= 0;
    return withr0(list, argument, r0 ? 1 : 0);
}

// 5: the row of the request's type whose direction class is nearest; r0 a variant, r1 the type,
// r2 the direction 0..7.
static int32_t nearestdirection(const AnimCandidates* list, int32_t type, int32_t r0, bool variant, int32_t d)
{
    int32_t best = -1, bestdistance = 0;
    uint32_t count = list->count < ANIMST_MAXCANDIDATES ? list->count : ANIMST_MAXCANDIDATES;
    for (uint32_t i = 0; i < count; i++) {
        const AnimCandidate& row = list->items[i];
        // The type must match; the variant is compared only when the caller asks for it.
        if (ANIM_attribute(row, 1) != type || (variant && ANIM_attribute(row, 0) != r0))
            continue;
        int32_t a = ANIM_attribute(row, 2);
        // Directions form a ring of eight, so the shorter way round counts: 7 and 1 are 6 apart
        // one way and 2 the other, giving 2.
        int32_t distance = std::min((a - d) & 7, (d - a) & 7);
        // An equally near row replaces the earlier one in 60 of 100 draws, and a number is drawn
        // only in that case.
        if (best < 0 || distance < bestdistance ||
            (distance == bestdistance && RAND_range(0, 100, RAND_HERE) < 60)) {
            best = int32_t(i);
            bestdistance = distance;
        }
    }
    return best;
}

static int32_t direction(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    // The mask keeps the direction in 0..7; an unset -1 becomes 7.
    int32_t r0 = request.r[0], type = request.r[1], d = request.r[2] & 7;
    switch (type) {
    case 0:
    case 3:
        return nearestdirection(list, type, r0, false, d);
    case 2: {
        // Type 2 looks among its own rows first and then falls back to type 1 with the same
        // variant.
        int32_t found = nearestdirection(list, 2, r0, true, d);
        if (found >= 0)
            return found;
        [[fallthrough]];
    }
    case 1: {
        int32_t found = nearestdirection(list, 1, r0, true, d);
        // Variant 1 has no substitute. The others try 3, 0 and 2 in that order, and the first with
        // a row wins, however far its direction is.
        if (found >= 0 || r0 == 1)
            return found;
        for (int32_t retry : {3, 0, 2})
            if ((found = nearestdirection(list, 1, retry, true, d)) >= 0)
                return found;
        return -1;
    }
    default:
        return -1;
    }
}

// 7: the zone.
static int32_t zone(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    auto score = [&](const AnimCandidate& row) {
        int32_t a0 = ANIM_attribute(row, 0);
        // Attribute 0 fits when it is equal or when neither value is 2: a wish of 0 accepts 1, a
        // wish of 2 only 2. The match of attribute 2 is worth 10, so it outweighs this 5 even with
        // a tie point added.
        int32_t s = (a0 == request.r[0] || (a0 != 2 && request.r[0] != 2)) ? 5 : 0;
        return s + (ANIM_attribute(row, 2) == request.r[2] ? 10 : 0);
    };
    return bestby(list, score, stream0tie);
}

// 20: the default one.
static int32_t defaultone(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    // Only an unset wish is replaced; 0 is a real value and stays.
    if (request.r[0] == -1)
        request.r[0] = 1;
    return ANIM_bestrow(list, request);
}

// 22: pairs.
static int32_t pairs(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    auto score = [&](const AnimCandidate& row) {
        int32_t a1 = ANIM_attribute(row, 1);
        // Attribute 0 decides before attribute 1: a match with the poorest second value makes 12,
        // a miss with an exact second value 8. Inexact second values rank 0 above 2 and the rest
        // above both.
        int32_t s = ANIM_attribute(row, 0) == request.r[0] ? 10 : 0;
        if (a1 == request.r[1])
            return s + 8;
        return s + (a1 == 0 ? 4 : a1 == 2 ? 2 : 6);
    };
    return bestby(list, score, stream0tie);
}

// 29: any row.
static int32_t anyrow(const AnimCandidates* list, void*)
{
    uint32_t count = list->count < ANIMST_MAXCANDIDATES ? list->count : ANIMST_MAXCANDIDATES;
    // An empty list returns before any number is drawn.
    return count ? int32_t(RAND_range(0, count, RAND_HERE)) : -1;
}

// 36, 40, 41, 42, 50: by the player's rating byte 21.
static int32_t rated(const AnimCandidates* list, void* argument)
{
    // Any rating above zero gives 1; a missing player counts as 0.
    return withr0(list, argument, ratingbyte(playerof(requestof(argument)), 21) ? 1 : 0);
}

// 47: by position.
static int32_t position(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    const PlayerRec* p = playerof(request);
    // The low six bits hold the position. Position 21 gets 0 wherever the ball is; for the others
    // a spot at lower x gives 2, else 1.
    int16_t r0 = p && (p->ratings.position & 0x3F) == 21 ? 0 : ball.spotx < playerx(request) ? 2 : 1;
    return withr0(list, argument, r0);
}

// 49: the focus player or another.
static int32_t focus(const AnimCandidates* list, void* argument)
{
    return withr0(list, argument, playerof(requestof(argument)) == focusplayer() ? 0 : 1);
}

// 54: weighted by the live ball, the focus and the rows' weights.
static int32_t weightof(const AnimCandidate& row)
{
    // These weights add nothing to a row's score; they only set the odds in the ties of weighted.
    switch (ANIM_attribute(row, 3)) {
    case 0: return 5;
    case 1: return 30;
    case 2: return 15;
    case 3: return 50;
    default: return 0;
    }
}

// A player's stand by how tired he is: only one on the field for the third play in a row shows his
// fatigue (a2 0 above 33, 1 above 1, 2 from 20, 3 below 2; a try counts none); any other player
// stands as a fresh one (a2 3).
static bool tiredness(const PlayerRec* p, int32_t a2)
{
    const TeamRecord* team = p && p->side < MATCH_SIDES ? TEAM_data(p->side) : nullptr;
    const int rosterslot = team ? PLAYER_rosterslot(p) : -1;
    if (rosterslot < 0 || rosterslot >= ROSTER_SLOTS || team->playerstate[rosterslot][PLAYERSTATE_PLAYS] != 3)
        return a2 == 3;
    // The classes overlap: at a fatigue of 40 the values 0, 1 and 2 all hold, at 25 only 1 and 2,
    // so several rows can earn the same points.
    const int32_t v = gamestate.down == DOWN_TRY ? 0 : team->playerstate[rosterslot][PLAYERSTATE_FATIGUE];
    switch (a2) {
    case 0: return v > 33;
    case 1: return v > 1;
    case 2: return v >= 20;
    case 3: return v < 2;
    default: return false;
    }
}

static int32_t weighted(const AnimCandidates* list, void* argument)
{
    AnimRequest request = requestof(argument);
    const PlayerRec* player = playerof(request);
    int32_t r0 = player == focusplayer() ? 0 : 1;
    bool live = PlayFlags & PLAYFLAG_BALLLIVE;
    auto score = [&](const AnimCandidate& row) {
        int32_t a1 = ANIM_attribute(row, 1);
        // The focus match is worth 10, more than the 3 for the ball state and the 2 for tiredness
        // together. Attribute 1 of 2 suits a live and a dead ball alike.
        int32_t s = ANIM_attribute(row, 0) == r0 ? 10 : 0;
        if (a1 == 2 || (a1 == 0 && !live) || (a1 == 1 && live))
            s += 3;
        if (tiredness(player, ANIM_attribute(row, 2)))
            s += 2;
        return s;
    };
    return bestby(list, score, [](const AnimCandidate& row, const AnimCandidate& best) {
        int32_t c = weightof(row), d = c + weightof(best);
        // The later row wins by its share of both weights: 30 against 5 wins 30 draws in 35. If
        // both weigh 0, nothing is drawn and the earlier row stays.
        return d > 0 && int32_t(RAND_range(0, uint32_t(d), RAND_HERE)) < c;
    });
}

// The situation rules by event of the player table (null: the attribute rule).
static AnimHandler situationrules[ANIM_PLAYEREVENTS];

AnimHandler ANIM_playerchoice(uint16_t event)
{
    // Events past the table get null, while those without a rule of their own get the attribute
    // rule.
    if (event >= ANIM_PLAYEREVENTS)
        return nullptr;
    return situationrules[event] ? situationrules[event] : ANIM_choosefromtable;
}

void ANIM_initchoice()
{
    situationrules[0] = sideofball;
    situationrules[1] = sideofballbyside;
    situationrules[5] = direction;
    situationrules[7] = zone;
    situationrules[20] = defaultone;
    situationrules[22] = pairs;
    situationrules[29] = anyrow;
    for (int event : {36, 40, 41, 42, 50})
        situationrules[event] = rated;
    situationrules[47] = position;
    situationrules[49] = focus;
    situationrules[54] = weighted;
    // Runs after the rules are set, since ANIM_playerchoice reads them; an event added below this
    // loop would keep the attribute rule in playerchoice.
    for (uint16_t event = 0; event < ANIM_PLAYEREVENTS; event++)
        playerchoice[event] = ANIM_playerchoice(event);
    for (AnimHandler& routine : officialchoice)
        routine = ANIM_choosefromtable;
}

void ANIM_loadsprites()
{
    static_assert(sizeof(AnimFixedSlot) == sizeof(AnimSlotSize));
    AnimFixedSlot fixed[ANIM_FIXEDSLOTS];
    for (uint32_t i = 0; i < ANIM_FIXEDSLOTS; i++)
        fixed[i] = AnimFixedSlot{ANIM_MATCHSLOTS[i].size, ANIM_MATCHSLOTS[i].kind};
    ANIM_stopoverlay(0);
    // On failure no set is loaded and the handler tables are not filled.
    if (!ANIMST_open(ANIM_POOLSLOTS, ANIM_FIXEDSLOTS, fixed, ANIM_ARCHIVE, ANIM_DIRECTORYSIZE, choicetables))
        return;
    const uint16_t lengths[2] = {ANIM_PLAYEREVENTS, ANIM_OFFICIALEVENTS};
    ANIMST_settables(2, lengths);
    // The first three always-loaded sets, the reservations of the first play, then the rest.
    const bool arcade = MatchModeFlag == 1;
    const uint16_t* always = ANIMFILE_ALWAYS[arcade ? 1 : 0];
    // Both rows of the array have the same length, so the size of the first serves arcade mode
    // too.
    constexpr size_t ALWAYSCOUNT = std::size(ANIMFILE_ALWAYS[0]);
    for (size_t i = 0; i < 3; i++)
        ANIMST_loadfixed(always[i]);
    ANIMST_findslot(ANIMFILE_HUDDLE, ANIMKIND_HUDDLE);
    ANIMST_findslot(ANIMFILE_PLACEKICK, ANIMKIND_KICKSET);
    ANIMST_findslot(ANIMFILE_KICKOFF, ANIMKIND_KICKOFF);
    ANIMST_findslot(arcade ? ANIMFILE_HUDDLEBREAKARCADE : ANIMFILE_HUDDLEBREAKFIRST, ANIMKIND_HUDDLEBREAK);
    ANIMST_findslot(arcade ? ANIMFILE_WRAPUPFIRSTARCADE : ANIMFILE_WRAPUPFIRST, ANIMKIND_WRAPUP);
    for (size_t i = 3; i < ALWAYSCOUNT; i++)
        ANIMST_loadfixed(always[i]);
    // Fills the arrays in place, so the addresses in choicetables given to ANIMST_open stay right.
    ANIM_initchoice();
    // The match's first play starts with its sets in.
    ARC_waitidle(0);
}

void ANIM_freesprites() { ANIMST_freeslots(); }
