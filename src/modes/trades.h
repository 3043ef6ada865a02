// Trades: the trade phase's state of proposals (computer teams proposing among themselves and to
// human coaches), the value of players and draft picks, the computer's answer to an offer, the
// settling of conflicting proposals, and the moves of players and picks with their contracts.
#pragma once
#include <cstdint>

#include "league/players.h"

static constexpr int TRADE_ENTRIES = 200;
static constexpr int TRADE_NOTEAM = 31;
static constexpr int TRADE_PICKGROUP = 18;
static constexpr int TRADE_PICKS = 124;

enum : int { TRADESTATUS_FREE, TRADESTATUS_PROPOSED, TRADESTATUS_WITHDRAWN, TRADESTATUS_ACCEPTED, TRADESTATUS_DONE = 5 };
// Answers of TRADE_evaluate.
enum : int {
    TRADE_KICKER = 0, TRADE_PLAYSTHISWEEK = 1, TRADE_OVERCAP = 2, TRADE_ROSTERFULL = 3, TRADE_INJURED = 4,
    TRADE_ROSTERA = 5, TRADE_ROSTERB = 6, TRADE_TOOMANYPICKS = 7, TRADE_REFUSED = 8, TRADE_ACCEPTED = 10
};

// Three words: word 0 status (0-3), A team (4-8), A group (9-13), A criterion (14-16), A slot
// (17-20); word 1 A item (0-15), B team (16-20), B group (21-25), B criterion (26-28); word 2 B slot
// (0-3), B item (4-19). An item is a player id or a pick p stored as -(p + 1), read sign-extended.
struct TradeEntry {
    uint32_t w[3];
};
struct TradeSide {
    int team, group, criterion, slot, item;
};
int TRADE_status(const TradeEntry& e);
TradeSide TRADE_side(const TradeEntry& e, int side);
void TRADE_setside(TradeEntry& e, int side, const TradeSide& s);
TradeEntry TRADE_makeentry(int status, const TradeSide& a, const TradeSide& b);
inline bool TRADE_ispick(int item) { return item < 0; }
inline int TRADE_pickofitem(int item) { return -item - 1; }
inline int TRADE_itemofpick(int p) { return -(p + 1); }

struct TradeState {
    TradeEntry entries[TRADE_ENTRIES];
    int32_t payroll[31];   // 32 bits: late in a long franchise payrolls pass 16 bits
};

struct TradeOffer {
    uint8_t teama;            // 255 none
    uint16_t playersa[3];     // 0xFFFF none
    int16_t picksa[3];        // -1 none
    uint8_t counta;
    uint8_t teamb;
    uint16_t playersb[3];
    int16_t picksb[3];
    uint8_t countb;
};

// Pick values: the range [lo, hi] of pick p, its value (lo + hi) / 2 and its value in entries.
void TRADE_pickrange(int p, int* lo, int* hi);
int TRADE_pickvalue(int p);
int TRADE_pickentryvalue(int p);
// The first pick of the range of a value w (4 picks from it).
int TRADE_rangeofvalue(int w);
// A player's value in trades; in an offer's evaluation a value of 227 or more is not reduced.
int TRADE_playervalue(const PlayerEntry& player, bool evaluating);
bool TRADE_pastprime(const PlayerEntry& player);
// The value of side 0 (A) or 1 (B)'s item in an entry.
int TRADE_itemvalue(const TradeEntry& e, int side);

void TRADE_begin();
TradeState* TRADE_getstate();
void TRADE_end();
uint32_t TRADE_setstatus(TradeEntry& e, int status);
void TRADE_clearentry(TradeOffer& offer);
// Copies an entry into the first free place with status 1; its index, -1 when none is free.
int TRADE_add(const TradeEntry& e);
bool TRADE_isvalid(const TradeEntry& e);
// Whether the exchange of the entry (either orientation) is already pending.
bool TRADE_pending(const TradeEntry& e);
void TRADE_playerleft(int t, int slot, const PlayerEntry& player, uint16_t id);
int TRADE_evaluate(const TradeOffer& offer);
void TRADE_execute(const TradeOffer& offer);
void TRADE_executeentry(TradeEntry& e);
// Swaps player a of team ta with player b of team tb (b = 0xFFFF: a one-way move of a to tb); false
// when nothing moved (a player not found, or a full receiving roster).
bool TRADE_moveplayer(int ta, uint16_t a, int tb, uint16_t b);
void TRADE_resolve();
bool TRADE_windowopen(int week);
// "TRADE ~A FOR ~B?" with the two players' names, answered YES (true) or NO.
bool TRADE_confirm(int teama, int teamb, uint16_t a, uint16_t b);
// The text of that question.
void TRADE_confirmtext(uint16_t a, uint16_t b, char* out, int size);
// Counts of the rostered players of each position code.
void TRADE_countpositions(const TeamRecord& team, uint8_t* counts);
void FRAN_copycodes(uint8_t* roster, uint8_t* freeagents);
void FRAN_setcodes(const uint8_t* roster, const uint8_t* freeagents);
