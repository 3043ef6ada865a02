// Contracts and the salary cap: the contract word of every franchise roster slot, money growth from
// season to season, the cap and the salary limits, what a player is worth, how long he wants to
// sign, his answer to an offer, and the season-end revision of contracts and development codes.
// Money is counted in units of 50 thousand.
#pragma once
#include <cstdint>

struct PlayerEntry;

// Bits 0-5 development code, 6-15 salary, 16-19 signed years field y (-1..7: y + 1 years left;
// -8..-2: a hold-out with -y - 1 years left), 20-31 zero.
using ContractWord = uint32_t;
static constexpr int SALARY_LIMIT = 1023;   // salaries are held in 10 bits

inline int CONTRACT_code(ContractWord w) { return int(w & 0x3F); }
inline int CONTRACT_salary(ContractWord w) { return int(w >> 6 & 0x3FF); }
inline int CONTRACT_years(ContractWord w) { return int(w >> 16 & 0xF) >= 8 ? int(w >> 16 & 0xF) - 16 : int(w >> 16 & 0xF); }
// A salary as it can be stored: 0..1023.
int CONTRACT_clampsalary(int salary);

// The contract word of roster slot s of team t (0 without a franchise).
ContractWord FRAN_contract(int t, int s);
void FRAN_setcontractcode(int t, int s, int v);
void FRAN_setsalary(int t, int s, int v);
// Stores years - 1 in the years field.
void FRAN_setyears(int t, int s, int years);
void CONTRACT_setterms(int t, int s, int salary, int years);

// First-season money in the current season.
int FRAN_inflate(int amount);
int FRAN_salarycap();
int FRAN_minsalary();
int FRAN_minsalaryvet();
// At most 1023.
int FRAN_maxsalary();
// The growth percentage from the current season to the next (0 in the last season).
int FRAN_growth();

// Fills a roster player's (free agent's) record for franchise use: years left, experience and age
// this season, ratings developed with his development code.
void FRAN_setcontractinfo(uint8_t team, uint8_t slot, uint16_t id, PlayerEntry& player);
void FRAN_initfarecord(int n, uint16_t id, PlayerEntry& player);
// Completes any league player's record: a roster player's contract, or a free agent's record.
void FRAN_completerecord(uint16_t id, PlayerEntry& player);

// Kind 0 re-signing, 1 free agency, 2 draft.
int CONTRACT_value(const PlayerEntry& player, int kind, int current);
int CONTRACT_desiredyears(const PlayerEntry& player, int kind, int* minimum, int* maximum);

// What the answer to an offer depends on.
struct OfferFacts {
    int current;       // his current salary
    int asking;        // his asking salary A
    int askingyears;   // his recorded asking years
    int desired;       // desired years y0
    int maximum;       // most years accepted
    int phase;         // development phase 0..2
    bool accepts;      // declining, or a kicker or punter (value weight 50 or less)
};
// Answer codes: 0 and 3 accepted; 1 accepted though longer than wanted; 2 though shorter; 4 refused,
// too low; 5 too many years; 6 more money or more years needed; 7 too long for the money.
int CONTRACT_answer(const OfferFacts& facts, int offer, int years);
int CONTRACT_offer(int t, int s, int offer, int years);

// The years field after a season: y - 1 from 0 up, -1 stays, a hold-out's runs up to -1.
int CONTRACT_nextyears(int y);
// The development code after a season from the season's code c, the current one m, his phase and
// prime length.
int CONTRACT_nextcode(int c, int m, int phase, int primelength);
void CONTRACT_revise(int flag);
void FA_revisecodes();
int FA_askingsalary(int n, const PlayerEntry& player, int week);
int CONTRACT_releasesalary(int t, uint16_t id, const PlayerEntry& player, int current);

// The signing record of a team while re-signing talks run (modes/resign.h); else null.
struct SigningRecord;
const SigningRecord* FRAN_getsigning(int t);
