// League services that the play's ruling calls and that later work builds: the per-game statistics
// and drive log, the penalty step, injuries after a tackle and the play-script queries.
#pragma once
#include <cstdint>

// The flag of the play.
struct PenaltyRec {
    uint16_t id;
    uint8_t side;            // the side that committed it
    uint8_t slot;            // its player's on-field slot
    int32_t spot1;           // the foul spot y
    int32_t spot2;
    uint16_t possession;     // the side in possession when it was called
};

void STAT_afterplay(uint16_t lastevent, int32_t spoty);
void STAT_addteamcat(int side, int category, int value);
void STAT_downconv(int16_t nextdown, int16_t flags);
void STAT_clockmark(int32_t x, int32_t y);
void STAT_drivelog();
void STAT_drivebegin();
void STAT_driveend();
// Appends a 12-byte drive-log entry.
void STAT_pushsummary(const uint8_t* entry);
void STAT_setdrivelogbyte(uint8_t value);
void STAT_redzoneresult();
void STAT_playcard();
void STAT_trackrushing();
void STAT_commitplay();

// 1 when a penalty decision is under way.
int32_t PEN_afterplay();
int16_t PEN_done();
PenaltyRec* PEN_current();

void INJ_aftertackle();

// Any of the offence's players has a step of code 42 with first parameter 0 in his script.
int32_t PLAY_hasassign0();
// Any of the side's players has a step of that code in his script.
int32_t PLAY_anyassign(int side, uint8_t code);
// The penalty table: the signal (an official's animation) of a penalty id and the official who calls it.
int32_t PEN_signalof(int32_t id);
int32_t PEN_officialof(int32_t id);
