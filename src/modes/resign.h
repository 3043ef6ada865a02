// Re-signing and hold-outs: per team a signing record of the players whose contracts ran out or
// who hold out, their demands, the computer's decisions to keep or let go, and the end-of-phase
// signing, hold-out marking and releases. Mode 1 runs in the re-signing phase of the off-season,
// mode 0 in the season's roster review (hold-outs only).
#pragma once
#include <cstdint>

#include "league/players.h"

struct SigningRecord {
    uint8_t team;
    uint8_t meanrank;          // mode 1: the mean rank over the needs criteria; 0 in mode 0
    int32_t budget;            // committed payroll
    uint8_t count;             // players on the roster
    uint64_t expired;          // bit per roster slot
    uint8_t expiredcount;      // expired players not yet re-signed
    uint64_t holdout;
    uint64_t released;
    uint64_t signedbits;
    uint16_t salary[ROSTER_SLOTS];   // his demand, later the agreed salary
    uint8_t years[ROSTER_SLOTS];     // his desired length, later the agreed length
};

// Mode 1 off-season re-signing, 0 in-season review.
void CONTRACT_begin(int mode);
const SigningRecord* FRAN_getsigning(int t);
SigningRecord* CONTRACT_signing(int t);
int CONTRACT_mode();
void CONTRACT_end();
void CONTRACT_buildteam(int t);
// The hold-out positions of team t this season (their position codes set in a 23-bit mask).
uint32_t CONTRACT_holdoutpositions(int season, int t);
void CONTRACT_demand(int t, const PlayerEntry& player, int s);
void CONTRACT_setoffer(int t, int s, int salary, int years);
void CONTRACT_resetplayer(int t, const PlayerEntry& player, int s);
void CONTRACT_removeslot(int t, const PlayerEntry& player, int s);
void CONTRACT_cpudecide(int t);
void CONTRACT_cpusign(int t);
// The end-of-phase processing of the teams whose bit is set (bit t for team t).
void CONTRACT_processteam(uint32_t teams);
// Whether team t is run by the computer (no human coach, or one who delegated).
bool CONTRACT_cpuruns(int t);
