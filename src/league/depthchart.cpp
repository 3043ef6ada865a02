/*
 * Ranks a team's players by position and turns the rankings into the eleven men of each play slot.
 * The depth chart packs those rankings into one entry array; DEPTH_pick walks it, then the roster,
 * then a rating, to find a man for a place. A formation row holds eleven place codes (position in
 * the low five bits, rank in the upper three), the current players and the starters. SUB_initteam
 * has to fill the rows before SUB_placeplayers can rest tired starters and put the current players
 * on the field. Injury replacement rewrites rows and leaves the chart alone.
 */
#include "league/depthchart.h"

#include "engine/random.h"
#include "engine/trace.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/putplayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The listed counts add up to 75. DEPTH_build lays the positions end to end without a bounds
// check, so raising a count needs the same room in the chart's entry array, and place codes can
// only name ranks up to 7.
const uint8_t DepthEntryCounts[DEPTH_POSITIONS] = {
    3, 3, 3, 6, 3,          // QB HB FB WR TE
    3, 3, 3, 3, 3,          // LT LG C RG RT
    3, 3, 4,                // LE RE DT
    3, 3, 3, 3,             // LOLB LILB RILB ROLB
    3, 3, 3, 3,             // LCB RCB FS SS
    2, 2, 2, 2              // K P KR PR
};

int DEPTH_poscount(int position)
{
    // The mask drops the flag bits above the position, so a raw position byte can be passed: 64 +
    // 3 counts as 3 and gives 6. A position beyond the table has no entries.
    int p = position & 63;
    return p < DEPTH_POSITIONS ? DepthEntryCounts[p] : 0;
}

// Empty entries are skipped, not returned: with the entries 7, empty, 12, ranks 1 and 2 both give
// 12. DEPTH_EMPTY therefore means that no player is left at rank n or below it, which lets callers
// count n upwards until they get it. A negative n counts as 0.
uint8_t DEPTH_player(const DepthChart& chart, int position, int n)
{
    if (position < 0 || position >= DEPTH_POSITIONS)
        return DEPTH_EMPTY;
    if (n < 0)
        n = 0;
    int start = chart.first[position];
    for (int i = n; i < DepthEntryCounts[position]; i++) {
        int index = start + i;
        // The first-entry index comes from stored data and may be damaged, so each index is
        // checked before it is read.
        if (index >= DEPTH_ENTRIES)
            break;
        uint8_t slot = chart.entries[index];
        if (slot < ROSTER_SLOTS)
            return slot;
    }
    return DEPTH_EMPTY;
}

uint8_t DEPTH_player(const TeamRecord& team, int position, int n)
{
    return DEPTH_player(team.depth, position, n);
}

// ---------------------------------------------------------------------------------------------
// Position tables

static constexpr uint8_t NOALT = 255;

// Positions tried, in order, when a position's own players run out.
static const uint8_t Alternatives[DEPTH_POSITIONS][7] = {
    {POS_P, POS_K, NOALT, NOALT, NOALT, NOALT, NOALT},                   // QB
    {POS_FB, NOALT, NOALT, NOALT, NOALT, NOALT, NOALT},                  // HB
    {POS_TE, POS_HB, NOALT, NOALT, NOALT, NOALT, NOALT},                 // FB
    {POS_TE, POS_HB, POS_FB, POS_RCB, POS_LCB, NOALT, NOALT},            // WR
    {POS_FB, NOALT, NOALT, NOALT, NOALT, NOALT, NOALT},                  // TE
    {POS_RT, POS_LG, POS_RG, POS_C, NOALT, NOALT, NOALT},                // LT
    {POS_RG, POS_LT, POS_RT, POS_C, NOALT, NOALT, NOALT},                // LG
    {POS_RG, POS_LG, POS_RT, POS_LT, NOALT, NOALT, NOALT},               // C
    {POS_LG, POS_RT, POS_LT, POS_C, NOALT, NOALT, NOALT},                // RG
    {POS_LT, POS_RG, POS_LG, POS_C, NOALT, NOALT, NOALT},                // RT
    {POS_RE, POS_DT, POS_ROLB, POS_LILB, POS_RILB, POS_LOLB, NOALT},     // LE
    {POS_LE, POS_DT, POS_ROLB, POS_LILB, POS_RILB, POS_LOLB, NOALT},     // RE
    {POS_RE, POS_LE, POS_ROLB, POS_LILB, POS_RILB, POS_LOLB, NOALT},     // DT
    {POS_ROLB, POS_LILB, POS_RILB, NOALT, NOALT, NOALT, NOALT},          // LOLB
    {POS_RILB, POS_LOLB, POS_ROLB, NOALT, NOALT, NOALT, NOALT},          // LILB
    {POS_LILB, POS_ROLB, POS_LOLB, NOALT, NOALT, NOALT, NOALT},          // RILB
    {POS_LOLB, POS_RILB, POS_LILB, NOALT, NOALT, NOALT, NOALT},          // ROLB
    {POS_RCB, POS_FS, POS_SS, POS_WR, NOALT, NOALT, NOALT},              // LCB
    {POS_LCB, POS_FS, POS_SS, POS_WR, NOALT, NOALT, NOALT},              // RCB
    {POS_SS, POS_LCB, POS_RCB, NOALT, NOALT, NOALT, NOALT},              // FS
    {POS_FS, POS_RCB, POS_LCB, NOALT, NOALT, NOALT, NOALT},              // SS
    {POS_P, NOALT, NOALT, NOALT, NOALT, NOALT, NOALT},                   // K
    {POS_K, NOALT, NOALT, NOALT, NOALT, NOALT, NOALT},                   // P
    {POS_WR, POS_HB, POS_LCB, POS_RCB, POS_FB, POS_FS, POS_SS},          // KR
    {POS_WR, POS_HB, POS_LCB, POS_RCB, POS_FB, POS_FS, POS_SS},          // PR
};

// The rating that ranks players for a position as a last resort.
static const uint8_t BestRating[DEPTH_POSITIONS] = {
    RATING_THROWACCURACY, RATING_CARRYING, RATING_CARRYING, RATING_CATCHING, RATING_RUNBLOCK,
    RATING_PASSBLOCK, RATING_RUNBLOCK, RATING_RUNBLOCK, RATING_RUNBLOCK, RATING_PASSBLOCK,
    RATING_TACKLE, RATING_TACKLE, RATING_TACKLE,
    RATING_TACKLE, RATING_TACKLE, RATING_TACKLE, RATING_TACKLE,
    RATING_TOPSPEED, RATING_TOPSPEED, RATING_AWARENESS, RATING_AWARENESS,
    RATING_KICKACCURACY, RATING_KICKPOWER, RATING_TOPSPEED, RATING_TOPSPEED,
};

int DEPTH_bestrating(int position)
{
    return position >= 0 && position < DEPTH_POSITIONS ? BestRating[position] : 0;
}

// Returning is a flag beside the position code, so one player can count for his own position and
// for both returner positions at once.
bool DEPTH_countsfor(const PlayerEntry& player, int position)
{
    if (position == DEPTH_KR)
        return (player.position & POSBIT_KICKRETURNER) != 0;
    if (position == DEPTH_PR)
        return (player.position & POSBIT_PUNTRETURNER) != 0;
    return PLAYER_poscode(player) == position;
}

// ---------------------------------------------------------------------------------------------
// Charts

uint16_t DEPTH_rankof(const TeamRecord& team, int position, int player)
{
    // Without this check DEPTH_EMPTY passed as the player would match the end of a short ranking.
    // Since DEPTH_player skips empty entries, the answer is the lowest rank at which the player
    // comes up.
    if (player < 0 || player >= ROSTER_SLOTS)
        return DEPTH_NONE;
    for (int n = 0; n < DEPTH_poscount(position); n++)
        if (DEPTH_player(team, position, n) == player)
            return uint16_t(n);
    return DEPTH_NONE;
}

// Position 255 stands for the player's own position. Unlike DEPTH_rankof, a player who is not
// ranked gets the entry count, one past the last rank, so a receiver outside the chart gives 6.
int DEPTH_firstrank(const TeamRecord& team, int player, int position)
{
    if (position == 255)
        position = player >= 0 && player < ROSTER_SLOTS ? PLAYER_poscode(team.players[player]) : POSITION_EMPTYCODE;
    position &= 63;
    int count = DEPTH_poscount(position);
    for (int n = 0; n < count; n++)
        if (player >= 0 && player < ROSTER_SLOTS && DEPTH_player(team, position, n) == player)
            return n;
    return count;
}

// The position's entries inside the chart, null when its first-entry index is damaged.
static uint8_t* positionentries(DepthChart& chart, int position)
{
    if (position < 0 || position >= DEPTH_POSITIONS)
        return nullptr;
    int base = chart.first[position];
    // The position's whole range has to fit, because callers write to every entry of it without
    // further checks.
    if (base + DepthEntryCounts[position] > DEPTH_ENTRIES)
        return nullptr;
    return &chart.entries[base];
}

// A player already ranked at this position trades places with the one at rank n, so he is not
// listed twice: putting 2 at rank 0 of 4, 9, 2 gives 2, 9, 4. A player new to the position simply
// overwrites the one at rank n.
void DEPTH_setplayer(DepthChart& chart, int position, int n, uint8_t player)
{
    uint8_t* entries = positionentries(chart, position);
    if (!entries || n < 0 || n >= DepthEntryCounts[position])
        return;
    for (int i = DepthEntryCounts[position] - 1; i >= 0; i--) {
        if (entries[i] == player) {
            if (i != n)
                entries[i] = entries[n];
            break;
        }
    }
    entries[n] = player;
}

// Finds the n-th candidate in slot order, first among the position's own players and then through
// its alternatives. With two quarterbacks, n = 2 gives the first punter. A player can come up
// under more than one n, for instance a flagged kick returner who is also a receiver, so callers
// that need different players must compare.
uint8_t DEPTH_nthplayer(int position, int n, const uint16_t* ids, const PlayerEntry* records)
{
    if (position < 0 || position >= DEPTH_POSITIONS || n < 0 || !ids || !records)
        return DEPTH_EMPTY;
    // The count runs on from one scan to the next; starting it again for each alternative would
    // make n mean the n-th player of that position instead of the n-th overall.
    int count = 0;
    auto scan = [&](int q) -> int {
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            if (ids[s] == PLAYERID_NONE || !DEPTH_countsfor(records[s], q))
                continue;
            if (count == n)
                return s;
            count++;
        }
        return -1;
    };
    int slot = scan(position);
    for (int j = 0; slot < 0 && j < 7 && Alternatives[position][j] != NOALT; j++) {
        if (j == 0 && Alternatives[position][j] == position && n != 0)
            continue;
        slot = scan(Alternatives[position][j]);
    }
    return slot < 0 ? DEPTH_EMPTY : uint8_t(slot);
}

// Rebuilds the whole chart from the roster, and also sets the first-entry indexes the other
// routines rely on. Candidates are taken in slot order, not by rating.
void DEPTH_build(DepthChart& chart, const uint16_t* ids, const PlayerEntry* records)
{
    std::fill(std::begin(chart.entries), std::end(chart.entries), DEPTH_EMPTY);
    int sum = 0;
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        chart.first[p] = uint8_t(sum);
        uint8_t* entries = &chart.entries[sum];
        int filled = 0;
        for (int n = 0; filled < DepthEntryCounts[p]; n++) {
            uint8_t c = DEPTH_nthplayer(p, n, ids, records);
            // DEPTH_EMPTY is accepted without the duplicate test. Once the candidates run out
            // every higher n gives it too, so it fills the remaining entries and ends the loop;
            // treated as a duplicate it would keep the loop going for ever.
            if (c == DEPTH_EMPTY || std::find(entries, entries + filled, c) == entries + filled)
                entries[filled++] = c;
        }
        sum += DepthEntryCounts[p];
    }
}

// Takes a slot out of every position's ranking and closes the gap. With `renumber` the higher slot
// numbers drop by one, to match a roster whose later records moved down: removing slot 7 from 3,
// 7, 9 leaves 3, 8, empty.
void DEPTH_posbits(DepthChart& chart, int slot, bool renumber)
{
    if (slot < 0 || slot >= ROSTER_SLOTS)
        return;
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        uint8_t* entries = positionentries(chart, p);
        if (!entries)
            continue;
        int kept = 0;
        for (int i = 0; i < DepthEntryCounts[p]; i++)
            if (entries[i] != slot)
                entries[kept++] = entries[i];
        while (kept < DepthEntryCounts[p])
            entries[kept++] = DEPTH_EMPTY;
        if (renumber)
            for (int i = 0; i < DepthEntryCounts[p]; i++)
                if (entries[i] > slot && entries[i] < ROSTER_SLOTS)
                    entries[i]--;
    }
}

// A chart is complete when each position's first entry names a roster slot. Lower ranks may be
// empty, and whether the slot holds a player is not looked at here.
int DEPTH_validate(const DepthChart& chart)
{
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        int index = chart.first[p];
        if (index >= DEPTH_ENTRIES || chart.entries[index] >= ROSTER_SLOTS)
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Formation rows

DepthServices depthservices;

static uint8_t AutoSub[2];    // 1: tired starters are rested before each play
static uint8_t OptionCopy[2]; // 1: the books' option tables go into the team at the next set-up

// Without the service the setting is 0: DEPTH_pick then makes a single pass that ignores fatigue,
// and SUB_placeplayers wipes the fatigue before each play.
static uint8_t fatiguesetting() { return depthservices.fatiguesetting ? depthservices.fatiguesetting() : 0; }

static bool validplace(int place) { return place >= 0 && place < 11; }
static bool validslot(int slot) { return slot >= 0 && slot < ROSTER_SLOTS; }

// An unknown side has no rows, which is how DEPTH_row comes to answer null for it.
int DEPTH_rowcount(int side) { return side == 0 ? OFFENCE_ROWS : side == 1 ? DEFENCE_ROWS : 0; }

// The result points into the live team record, so writing through it changes the row itself. It is
// null for a missing team, side or row, and callers have to test for that.
uint8_t* DEPTH_row(int team, int side, int row)
{
    TeamRecord* record = TEAM_data(team);
    if (!record || row < 0 || row >= DEPTH_rowcount(side))
        return nullptr;
    return side == 0 ? record->offrows[row] : record->defrows[row];
}

// The rows of a side that the set-up filled.
static int rowsinuse(const TeamRecord& record, int side)
{
    return std::min<int>(side == 0 ? record.offslots : record.defslots, DEPTH_rowcount(side));
}

// This must come before a row is filled, because fillrow takes an empty starter as a place still
// to be filled.
void DEPTH_clearrows(int team)
{
    TeamRecord* record = TEAM_data(team);
    if (!record)
        return;
    std::memset(record->offrows, DEPTH_EMPTY, sizeof(record->offrows));
    std::memset(record->defrows, DEPTH_EMPTY, sizeof(record->defrows));
}

// The offset picks one of the row's three runs of eleven bytes: 0 the place codes, ROW_CURRENT the
// players now in the places, ROW_STARTER their regular holders.
static int rowbyte(int team, int side, int row, int place, int offset)
{
    const uint8_t* r = DEPTH_row(team, side, row);
    return r && validplace(place) ? r[offset + place] : DEPTH_EMPTY;
}

int DEPTH_get(int team, int side, int row, int place) { return rowbyte(team, side, row, place, ROW_CURRENT); }
int DEPTH_get2(int team, int side, int row, int place) { return rowbyte(team, side, row, place, ROW_CURRENT); }
int DEPTH_get2nd(int team, int side, int row, int place) { return rowbyte(team, side, row, place, ROW_STARTER); }
// Gives the position wanted at the place, the code byte without its rank bits.
int DEPTH_slotteam(int team, int side, int row, int place) { return rowbyte(team, side, row, place, 0) & 0x1F; }

// Searches the current players, so a starter who is being rested is not found.
int DEPTH_findslot(int team, int player, int side, int row)
{
    const uint8_t* r = DEPTH_row(team, side, row);
    if (!r || !validslot(player))
        return -1;
    for (int k = 0; k < 11; k++)
        if (r[ROW_CURRENT + k] == player)
            return k;
    return -1;
}

// Writing both lists makes the player the place's starter too, the one SUB_autosub brings back
// after a rest. A number that is not a roster slot empties the place, so the DEPTH_NONE of a
// failed DEPTH_pick can be passed straight in.
void DEPTH_assign(int team, int player, int side, int row, int place)
{
    uint8_t* r = DEPTH_row(team, side, row);
    if (!r || !validplace(place))
        return;
    uint8_t value = validslot(player) ? uint8_t(player) : DEPTH_EMPTY;
    r[ROW_CURRENT + place] = value;
    r[ROW_STARTER + place] = value;
}

void DEPTH_setslot2(int team, int player, int side, int row, int place) { DEPTH_assign(team, player, side, row, place); }

uint16_t DEPTH_find(int team, int side, int row, int position, int rank)
{
    const uint8_t* r = DEPTH_row(team, side, row);
    if (!r)
        return DEPTH_NONE;
    // Position and rank are packed as in the row's code bytes and compared as one: position 3 at
    // rank 2 is 3 + 2 * 32 = 67. The first place with that code decides, even when it is empty.
    uint8_t code = uint8_t((position & 0x1F) | (rank & 7) << 5);
    for (int k = 0; k < 11; k++)
        if (r[k] == code)
            return validslot(r[ROW_CURRENT + k]) ? r[ROW_CURRENT + k] : DEPTH_NONE;
    return DEPTH_NONE;
}

bool DEPTH_eligible(int team, int player, int side, int row, bool strict)
{
    const TeamRecord* record = TEAM_data(team);
    // A chart entry may name a slot that no longer holds a player: never send him on.
    if (!record || !validslot(player) || record->ids[player] == PLAYERID_NONE)
        return false;
    // A player can hold only one place in a row. Each assignment therefore narrows the choice for
    // the next pick, and the order in which places are filled matters.
    if (DEPTH_findslot(team, player, side, row) >= 0)
        return false;
    if (!INJ_available(team, player))
        return false;
    // The top bit of this byte bars the player whatever the value of `strict`, so the pass that
    // ignores fatigue respects it too.
    if (record->players[player].contractyears & 0x80)
        return false;
    return !(strict && record->playerstate[player][0] > FATIGUE_STRICT);
}

// The eligible player with the highest best-player rating of the position (lowest slot on ties),
// other than the one whose id is `excluded`; 0xFFFF when none.
static uint16_t bestplayer(int team, int position, int side, int row, bool strict, uint16_t excluded)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record || position < 0 || position >= DEPTH_POSITIONS)
        return DEPTH_NONE;
    int best = DEPTH_NONE;
    // Starting below zero lets a player rated 0 be chosen when there is nobody better.
    int bestvalue = -1;
    for (int s = 0; s < ROSTER_SLOTS; s++) {
        if (record->ids[s] == PLAYERID_NONE || record->ids[s] == excluded)
            continue;
        if (!DEPTH_eligible(team, s, side, row, strict))
            continue;
        int value = record->players[s].ratings[BestRating[position]];
        if (value > bestvalue) {
            best = s;
            bestvalue = value;
        }
    }
    return uint16_t(best);
}

// From rank i on: the position's chart entries (when `chart`), then the roster's players of the
// position and its alternatives, going on at the rank the chart ran out; the first that `take`
// accepts, 0xFFFF when none.
static uint16_t firstfrom(const TeamRecord& record, int position, int i, bool chart, const auto& take)
{
    // The rank `i` is carried over from the chart to the roster search. If all six receivers in a
    // full chart are refused, the roster is searched from its seventh candidate on, as the first
    // six have had their turn.
    if (chart)
        for (uint8_t c = DEPTH_player(record, position, i); c != DEPTH_EMPTY; c = DEPTH_player(record, position, ++i))
            if (take(c))
                return c;
    for (uint8_t c = DEPTH_nthplayer(position, i, record.ids, record.players); c != DEPTH_EMPTY;
         c = DEPTH_nthplayer(position, ++i, record.ids, record.players))
        if (take(c))
            return c;
    return DEPTH_NONE;
}

// Finds a player for a place without changing the row. Each pass tries the chart, the roster and
// then the best rating over all positions, so in a strict pass a fresh man from another position
// is preferred to a tired one of the right position. The last pass always ignores fatigue; with
// the setting at 0 it is the only one.
uint16_t DEPTH_pick(int team, int side, int row, int place)
{
    const TeamRecord* record = TEAM_data(team);
    const uint8_t* r = DEPTH_row(team, side, row);
    if (!record || !r || !validplace(place))
        return DEPTH_NONE;
    int position = r[place] & 0x1F;
    int rank = r[place] >> 5;
    // Five bits can hold values up to 31, more than there are positions, and the code goes on to
    // index the position tables.
    if (position >= DEPTH_POSITIONS)
        return DEPTH_NONE;
    for (int pass = fatiguesetting(); pass >= 0; pass--) {
        bool strict = pass != 0;
        uint16_t pick = firstfrom(*record, position, rank, true,
                                  [&](uint8_t c) { return DEPTH_eligible(team, c, side, row, strict); });
        if (pick != DEPTH_NONE)
            return pick;
        uint16_t best = bestplayer(team, position, side, row, strict, PLAYERID_NONE);
        if (best != DEPTH_NONE)
            return best;
    }
    return DEPTH_NONE;
}

// ---------------------------------------------------------------------------------------------
// Injury replacement

void DEPTH_replace(int team, int side, int next, int old)
{
    // Puts `next` in the place of `old` in every filled row of the side where `old` now stands.
    // When `old` can't play and `next` is DEPTH_NONE, his place is left empty.
    const TeamRecord* record = TEAM_data(team);
    if (!record || !validslot(old) || next == old)
        return;
    bool oldcanplay = INJ_available(team, old) != 0;
    for (int row = 0; row < rowsinuse(*record, side); row++) {
        int k = DEPTH_findslot(team, old, side, row);
        if (k < 0)
            continue;
        int position = DEPTH_slotteam(team, side, row, k);
        // While `old` can still play he only gives way to a player ranked at least as high: with
        // `old` at rank 0 and `next` at rank 1 the row stays as it is. An unranked player has
        // DEPTH_NONE, the largest value, and so does not oust a ranked one.
        if (oldcanplay && DEPTH_rankof(*record, position, next) > DEPTH_rankof(*record, position, old))
            continue;
        int f = DEPTH_findslot(team, next, side, row);
        if (f < 0) {
            DEPTH_assign(team, next, side, row, k);
        } else if (oldcanplay) {
            // Both can play and both are in the row, so they trade places.
            DEPTH_assign(team, old, side, row, f);
            DEPTH_assign(team, next, side, row, k);
        } else {
            // `next` leaves a gap at f that somebody else has to fill. The pick runs while `old`
            // and `next` are both still in the row, so it can return neither of them.
            DEPTH_assign(team, DEPTH_pick(team, side, row, f), side, row, f);
            DEPTH_assign(team, next, side, row, k);
        }
    }
}

// Finds who would follow the player with this id at the position, changing nothing. The search
// starts just below him in the chart, or at its top with `fromtop`. If he is not in the chart it
// goes to the roster, and the best rating is the last resort.
uint16_t DEPTH_nextfor(int team, int position, uint16_t id, bool fromtop)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record || position < 0 || position >= DEPTH_POSITIONS)
        return DEPTH_NONE;
    // Positions 0 to 9 are the offence from QB to RT. All later ones, kickers and returners
    // included, are checked against a row of the defence.
    int side = position > 9 ? 1 : 0;
    int row = PLAYBK_audible(side, 1);
    // The id test is needed although the search starts below him: DEPTH_player skips empty
    // entries, so with the entries empty, 7 both ranks give player 7.
    auto candidate = [&](uint8_t c) { return record->ids[c] != id && DEPTH_eligible(team, c, side, row, false); };

    int i = 0;
    bool found = fromtop;
    if (!fromtop) {
        for (;;) {
            uint8_t c = DEPTH_player(*record, position, i++);
            if (c == DEPTH_EMPTY)
                break;
            if (record->ids[c] == id) {
                found = true;
                break;
            }
        }
    }
    uint16_t next = firstfrom(*record, position, i, found, candidate);
    if (next != DEPTH_NONE)
        return next;
    return bestplayer(team, position, side, row, false, id);
}

uint16_t DEPTH_nextplayer(int team, int slot)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record || !validslot(slot))
        return DEPTH_NONE;
    return DEPTH_nextfor(team, PLAYER_poscode(record->players[slot]), record->ids[slot], false);
}

static uint16_t replacefrom(int team, int slot, bool fromtop)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record || !validslot(slot))
        return DEPTH_NONE;
    uint16_t next = DEPTH_nextfor(team, PLAYER_poscode(record->players[slot]), record->ids[slot], fromtop);
    // A player can stand in rows of both sides, as the kicking rows mix offence and defence, so
    // both are gone through.
    DEPTH_replace(team, 0, next, slot);
    DEPTH_replace(team, 1, next, slot);
    return next;
}

uint16_t DEPTH_replaceplayer(int team, int slot) { return replacefrom(team, slot, false); }
uint16_t DEPTH_replacefromtop(int team, int slot) { return replacefrom(team, slot, true); }

// ---------------------------------------------------------------------------------------------
// Set-up and substitution

struct BuiltinPlace {
    uint8_t position;
    // It has to stay within 0 to 7, since the row code keeps three bits for it.
    uint8_t rank;
};

// Personnel of the play slots while the playbooks are not open.
static const BuiltinPlace BuiltinOffence[8][11] = {
    {{POS_QB, 0}, {POS_HB, 0}, {POS_FB, 0}, {POS_WR, 0}, {POS_WR, 1}, {POS_TE, 0}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_QB, 0}, {POS_HB, 0}, {POS_FB, 0}, {POS_WR, 0}, {POS_WR, 1}, {POS_WR, 2}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_QB, 0}, {POS_HB, 2}, {POS_WR, 0}, {POS_WR, 1}, {POS_WR, 2}, {POS_WR, 3}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_QB, 0}, {POS_HB, 0}, {POS_FB, 0}, {POS_WR, 0}, {POS_TE, 0}, {POS_TE, 1}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_QB, 0}, {POS_HB, 1}, {POS_FB, 0}, {POS_WR, 2}, {POS_WR, 3}, {POS_TE, 0}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_P, 0}, {POS_WR, 4}, {POS_WR, 5}, {POS_FB, 1}, {POS_TE, 1}, {POS_TE, 2}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_QB, 1}, {POS_K, 0}, {POS_WR, 4}, {POS_WR, 5}, {POS_TE, 2}, {POS_FB, 1}, {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}},
    {{POS_KR, 0}, {POS_KR, 1}, {POS_LOLB, 1}, {POS_ROLB, 1}, {POS_TE, 1}, {POS_FB, 1}, {POS_TE, 2}, {POS_RILB, 0}, {POS_LG, 1}, {POS_C, 1}, {POS_LILB, 1}},
};
// The last two rows take men from the offence as well, such as receivers of rank 4 and 5, so a
// defence row can't be assumed to hold defenders only.
static const BuiltinPlace BuiltinDefence[6][11] = {
    {{POS_RE, 0}, {POS_DT, 0}, {POS_DT, 1}, {POS_LE, 0}, {POS_ROLB, 0}, {POS_LILB, 0}, {POS_LOLB, 0}, {POS_RCB, 0}, {POS_FS, 0}, {POS_SS, 0}, {POS_LCB, 0}},
    {{POS_RE, 0}, {POS_DT, 0}, {POS_LE, 0}, {POS_ROLB, 0}, {POS_RILB, 0}, {POS_LILB, 0}, {POS_LOLB, 0}, {POS_RCB, 0}, {POS_FS, 0}, {POS_SS, 0}, {POS_LCB, 0}},
    {{POS_RE, 0}, {POS_DT, 0}, {POS_DT, 1}, {POS_LE, 0}, {POS_LILB, 0}, {POS_LOLB, 0}, {POS_RCB, 0}, {POS_RCB, 1}, {POS_FS, 0}, {POS_SS, 0}, {POS_LCB, 0}},
    {{POS_RE, 0}, {POS_DT, 0}, {POS_DT, 1}, {POS_LE, 0}, {POS_ROLB, 0}, {POS_RCB, 0}, {POS_RCB, 1}, {POS_FS, 0}, {POS_SS, 0}, {POS_SS, 1}, {POS_LCB, 0}},
    {{POS_LILB, 1}, {POS_DT, 1}, {POS_FB, 1}, {POS_FS, 1}, {POS_RCB, 1}, {POS_PR, 0}, {POS_SS, 0}, {POS_LCB, 1}, {POS_LE, 0}, {POS_DT, 0}, {POS_RE, 0}},
    {{POS_K, 0}, {POS_LCB, 1}, {POS_WR, 5}, {POS_LOLB, 1}, {POS_FS, 1}, {POS_LILB, 1}, {POS_FB, 1}, {POS_SS, 1}, {POS_ROLB, 1}, {POS_WR, 4}, {POS_RCB, 1}},
};

// The books' option tables into the team's play-call table. The playbook writes them into the
// team record's stored bytes, so the table goes out to bytes and comes back.
static void copyoptions(TeamRecord& record)
{
    // Only the two call tables are taken back from the bytes; anything else in the buffer is
    // dropped. Each pair takes four bytes and each half two, low byte first, so pair 2, half 1 is
    // at offset 10.
    static uint8_t bytes[TEAM_RECORDSIZE];
    TEAM_recordtobytes(record, bytes);
    PLAYBK_toteam(bytes, 0);
    PLAYBK_toteam(bytes, 1);
    for (int i = 0; i < CALL_PAIRS; i++) {
        for (int h = 0; h < 2; h++) {
            const uint8_t* one = bytes + TRO_CALLS1 + 4 * i + 2 * h;
            const uint8_t* two = bytes + TRO_CALLS2 + 4 * i + 2 * h;
            record.calls1[i][h] = uint16_t(one[0] | one[1] << 8);
            record.calls2[i][h] = uint16_t(two[0] | two[1] << 8);
        }
    }
}

// Fills the row's players from the chart: returner places first, then places whose pick plays
// exactly that position, then the rest.
static void fillrow(int team, int side, int row)
{
    const TeamRecord* record = TEAM_data(team);
    uint8_t* r = DEPTH_row(team, side, row);
    for (int k = 0; k < 11; k++) {
        int position = r[k] & 0x1F;
        if (position == DEPTH_KR || position == DEPTH_PR)
            DEPTH_assign(team, DEPTH_pick(team, side, row, k), side, row, k);
    }
    // A place whose pick comes from another position waits for the last pass. Without a left
    // tackle, for example, the LT place would get the right tackle as first alternative before the
    // RT place is reached; waiting lets him go to RT first.
    for (int k = 0; k < 11; k++) {
        if (r[ROW_STARTER + k] != DEPTH_EMPTY)
            continue;
        uint16_t c = DEPTH_pick(team, side, row, k);
        if (c != DEPTH_NONE && record->players[c].position == (r[k] & 0x1F))
            DEPTH_assign(team, c, side, row, k);
    }
    // The pick is made again because players have been taken since. A place for which nobody is
    // left stays empty.
    for (int k = 0; k < 11; k++)
        if (r[ROW_STARTER + k] == DEPTH_EMPTY)
            DEPTH_assign(team, DEPTH_pick(team, side, row, k), side, row, k);
}

// Sets up every play slot of one team: clears its rows, writes the place codes from the team's own
// books, or from the built-in tables when the playbooks are not open, and fills in the players
// from the chart. Earlier substitutions and injury replacements in the rows are lost.
void SUB_initteam(int team)
{
    TeamRecord* record = TEAM_data(team);
    if (!record)
        return;
    DEPTH_clearrows(team);
    bool books = PLAYBK_state() != 0;
    if (books) {
        TEAM_loadbook0(team);
        TEAM_loadbook1(team);
        // The request is used up by one copy. While the books are not open it stays set and waits
        // for a later set-up.
        if (OptionCopy[team]) {
            copyoptions(*record);
            OptionCopy[team] = 0;
        }
    }
    for (int side = 0; side < 2; side++) {
        // The 8 and 6 are the row counts of BuiltinOffence and BuiltinDefence and have to change
        // with them.
        int count = books ? int(PLAYBK_slotcount(side)) : side == 0 ? 8 : 6;
        count = std::min(count, DEPTH_rowcount(side));
        (side == 0 ? record->offslots : record->defslots) = uint8_t(count);
        for (int j = 0; j < count; j++) {
            uint8_t* r = DEPTH_row(team, side, j);
            if (books) {
                const uint8_t* personnel = PLAYBK_slotpersonnel(side, uint32_t(j));
                // A play slot without personnel keeps its cleared row but still counts as one of
                // the side's slots.
                if (!personnel)
                    continue;
                // The personnel data has two bytes for each place, position then rank; position 3
                // and rank 2 become code 67.
                for (int k = 0; k < 11; k++)
                    r[k] = uint8_t((personnel[2 * k] & 0x1F) | (personnel[2 * k + 1] & 7) << 5);
            } else {
                const BuiltinPlace* places = side == 0 ? BuiltinOffence[j] : BuiltinDefence[j];
                for (int k = 0; k < 11; k++)
                    r[k] = uint8_t(places[k].position | places[k].rank << 5);
            }
            fillrow(team, side, j);
        }
    }
    // The loop needed both books of this team. Afterwards the offence's book 0 and the defence's
    // book 1 are loaded again, whichever team was being set up.
    if (books) {
        TEAM_loadbook0(offenceside);
        TEAM_loadbook1(defenceside);
    }
}

// Rests tired starters in the row of the chosen play slot and brings rested ones back. Only the
// current players change; the starter bytes keep who belongs in each place, which is what makes
// the return possible.
void SUB_autosub(int team)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record || AutoSub[team] != 1)
        return;
    int side = team == offenceside ? 0 : 1;
    int row = record->playslot;
    uint8_t* r = DEPTH_row(team, side, row);
    if (!r)
        return;
    for (int k = 0; k < 11; k++) {
        int current = r[ROW_CURRENT + k];
        int starter = r[ROW_STARTER + k];
        uint16_t replacement = DEPTH_NONE;
        if (current == starter) {
            if (validslot(starter)) {
                int f = record->playerstate[starter][0];
                // Above 40 the starter is always replaced if a pick is found. From 26 to 40 a
                // random draw decides, and the draw is made only in that range.
                if (f > 40 || (f > 25 && RAND_range(0, 2, "sub (1768)") != 0))
                    replacement = DEPTH_pick(team, side, row, k);
            }
        } else if (validslot(starter) && record->playerstate[starter][0] < 25 &&
                   DEPTH_findslot(team, starter, side, row) < 0) {
            // A rested starter comes back unless a pick already put him in another place.
            replacement = uint16_t(starter);
        }
        // Returner places are left alone, as are places for which no replacement was found.
        if (replacement != DEPTH_NONE && (r[k] & 0x1F) < DEPTH_KR) {
            if (replacement != current)
                TRACE_add("autosub", "side=%d place=%d out=%d in=%d fatigue=%d", team, k, current, int(replacement),
                          validslot(current) ? int(record->playerstate[current][0]) : -1);
            r[ROW_CURRENT + k] = uint8_t(replacement);
        }
    }
}

void SUB_placeplayers(int team)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record)
        return;
    // This must come before SUB_autosub: with all fatigue at 0 no starter is rested, and those
    // still out come back.
    if (!fatiguesetting())
        TEAM_clearplayerstate();
    SUB_autosub(team);
    int side = team == offenceside ? 0 : 1;
    const uint8_t* r = DEPTH_row(team, side, record->playslot);
    if (r) {
        for (int k = 0; k < 11; k++) {
            // The field gets the position the place asks for, which can differ from the player's
            // own when an alternative fills it.
            if (depthservices.setfieldposition)
                depthservices.setfieldposition(team, k, r[k] & 0x1F);
            // A place nobody could fill keeps whoever stood there.
            if (validslot(r[ROW_CURRENT + k]))
                SUB_putplayer(team, k, r[ROW_CURRENT + k]);
        }
    }
    // Only the offence's call starts the overlay, so placing both teams starts it once.
    if (team == offenceside && depthservices.startoverlay)
        depthservices.startoverlay(4);
}

// SUB_autosub acts only on the value 1; any other value switches resting off.
void SUB_setflag(int value, int team)
{
    if (team == 0 || team == 1)
        AutoSub[team] = uint8_t(value);
}

void SUB_setmode(int value, int team)
{
    if ((team == 0 || team == 1) && AutoSub[team] != uint8_t(value))
        AutoSub[team] = uint8_t(value);
}

int SUB_flag(int team) { return team == 0 || team == 1 ? AutoSub[team] : 0; }

void SUB_setopt(int team, int value)
{
    if (team == 0 || team == 1)
        OptionCopy[team] = uint8_t(value);
}

// Puts roster slots 0, 1, 2 and so on into the team's places in plain slot order, without using
// the chart or the rows. Unless a game is being resumed, the player state of both teams is wiped,
// not just that of `team`.
void TEAM_resetplayers(int team)
{
    if (!TEAM_data(team))
        return;
    bool resuming = depthservices.resuming && depthservices.resuming();
    if (!resuming) {
        std::memset(TEAM_game0()->playerstate, 0, sizeof(TEAM_game0()->playerstate));
        std::memset(TEAM_game1()->playerstate, 0, sizeof(TEAM_game1()->playerstate));
    }
    int count = depthservices.onfieldcount ? depthservices.onfieldcount() : 22;
    // The service counts the players of both teams, so 22 gives 11 each; the clamp keeps other
    // counts within a team's eleven places.
    int n = std::clamp(count / 2, 0, 11);
    for (int i = 0; i < n; i++)
        SUB_putplayer(team, i, i);
}

// Clears only the fatigue byte of each player in both teams and keeps the rest of his state,
// unlike TEAM_resetplayers.
void TEAM_clearplayerstate()
{
    for (TeamRecord* record : {TEAM_game0(), TEAM_game1()})
        for (auto& state : record->playerstate)
            state[0] = 0;
}

// ---------------------------------------------------------------------------------------------
// Play slot diagrams

bool PLAYBK_slotpair(int n, int slot, int place, SlotSpot* out)
{
    const uint8_t* spots = slot >= 0 ? PLAYBK_slotdata(n, uint32_t(slot)) : nullptr;
    if (!spots || !validplace(place) || !out)
        return false;
    out->x = spots[2 * place];
    // Only the low six bits are the row; the two above them are left out of the result.
    out->row = spots[2 * place + 1] & 0x3F;
    return true;
}

// Measures the box around a play slot's eleven spots. Place 0 is the reference for centring, so
// its x is saved before the loop reuses `spot`.
bool PLAYBK_slotbounds(int n, int slot, SlotBounds* out)
{
    SlotSpot spot;
    if (!out || !PLAYBK_slotpair(n, slot, 0, &spot))
        return false;
    int x0 = spot.x;
    int minx = spot.x, maxx = spot.x, minrow = spot.row, maxrow = spot.row;
    for (int k = 1; k < 11; k++) {
        // The result needs no test: place 0 has shown that the slot has data, and places 1 to 10
        // are in range.
        PLAYBK_slotpair(n, slot, k, &spot);
        minx = std::min(minx, spot.x);
        maxx = std::max(maxx, spot.x);
        minrow = std::min(minrow, spot.row);
        maxrow = std::max(maxrow, spot.row);
    }
    out->top = minrow;
    out->height = maxrow - minrow;
    // A lopsided offence gets a box centred on place 0, reaching as far on both sides as its
    // longer one. With x0 = 50 and spots from 40 to 80 the offset is 20, so left is 50 - 30 = 20
    // and width 59; with spots from 20 to 55, left is 20 and width 60. An offset of 5 or less
    // keeps the plain bounds.
    if (n == 0 && std::abs(maxx + minx - 2 * x0) > 5) {
        int dr = std::abs(maxx - x0);
        int dl = std::abs(x0 - minx);
        if (dr < dl) {
            out->left = minx;
            out->width = 2 * dl;
        } else {
            out->left = x0 - dr;
            out->width = 2 * dr - 1;
        }
    } else {
        out->left = minx;
        out->width = maxx - minx;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Player records

const PlayerEntry* PLAYER_entry(const TeamRecord& team, int slot)
{
    return validslot(slot) ? &team.players[slot] : nullptr;
}

int PLAYER_entrybyte(const TeamRecord& team, int slot)
{
    return validslot(slot) ? team.players[slot].jersey : JERSEY_EMPTY;
}

// Returns the whole position byte, returner flags included, so callers wanting the bare position
// have to mask it.
int PLAYER_entrypos(const TeamRecord& team, int slot)
{
    return validslot(slot) ? team.players[slot].position : 255;
}

int PLAYER_attr(const TeamRecord& team, int slot, int r)
{
    // Indexes from RATING_COUNT up to twice that are accepted as a second run of the same ratings.
    // Anything still out of range gives 0.
    if (r >= RATING_COUNT)
        r -= RATING_COUNT;
    if (!validslot(slot) || r < 0 || r >= RATING_COUNT)
        return 0;
    int value = team.players[slot].ratings[r];
    // Weight is stored less 145 so that it fits the rating byte: a stored 60 is returned as 205.
    return r == RATING_WEIGHT ? value + 145 : value;
}

// The routines from here on take a team number in place of a record. A missing team gives the same
// answer as a slot out of range.
const PlayerEntry* PLAYER_record(int team, int slot)
{
    const TeamRecord* record = TEAM_data(team);
    return record ? PLAYER_entry(*record, slot) : nullptr;
}

int PLAYER_jersey(int team, int slot)
{
    const TeamRecord* record = TEAM_data(team);
    return record ? PLAYER_entrybyte(*record, slot) : JERSEY_EMPTY;
}

int PLAYER_position(int team, int slot)
{
    const TeamRecord* record = TEAM_data(team);
    return record ? PLAYER_entrypos(*record, slot) : 255;
}

int PLAYER_gamerating(int team, int slot, int r)
{
    const TeamRecord* record = TEAM_data(team);
    return record ? PLAYER_attr(*record, slot, r) : 0;
}

// Names the player ranked next below this one at his own position, changing neither chart nor
// rows. A player who is not ranked, or has nobody below him, gets his own slot back, so DEPTH_NONE
// only means a missing team or a bad slot.
uint16_t DEPTH_swap(int team, int slot)
{
    const TeamRecord* record = TEAM_data(team);
    if (!record || !validslot(slot))
        return DEPTH_NONE;
    int position = record->players[slot].position & 0x3F;
    uint16_t rank = DEPTH_rankof(*record, position, slot);
    if (rank == DEPTH_NONE)
        return uint16_t(slot);
    uint8_t backup = DEPTH_player(*record, position, rank + 1);
    return backup == DEPTH_EMPTY ? uint16_t(slot) : backup;
}
