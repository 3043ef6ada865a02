// Free agency: the league's free-agent list kept in step with the free agents' words, development
// bytes and flag set; the free-agency state of the off-season's signing phase with its daily bids
// and signings; a free agent's answer to an offer and the computer's choice of free agents.
#pragma once
#include <cstdint>

#include "league/players.h"

static constexpr int FA_GROUPS = 17;
static constexpr uint8_t FA_NOTEAM = 255;
static constexpr uint32_t FA_DAYTICKS = 2400;
static constexpr int FA_DAYS = 45;

struct FreeAgencyState {
    PlayerEntry records[FREEAGENT_COUNT];
    uint16_t ids[FREEAGENT_COUNT];
    uint16_t asking[FREEAGENT_COUNT];
    uint8_t days[FREEAGENT_COUNT];
    uint8_t count;
    uint8_t groupcount[FA_GROUPS];
    uint32_t humanbid[FREEAGENT_COUNT / 32];
    uint32_t signedbits[FREEAGENT_COUNT / 32];
    uint16_t offer[FREEAGENT_COUNT];
    uint8_t offeryears[FREEAGENT_COUNT];
    uint8_t bidder[FREEAGENT_COUNT];
    uint8_t outbid[FREEAGENT_COUNT];
    uint8_t how[FREEAGENT_COUNT];
    uint8_t rostercount[LEAGUE_SLOTS];
    uint8_t teamgroups[LEAGUE_SLOTS][FA_GROUPS];
    uint8_t flexibility[LEAGUE_SLOTS];
    uint8_t signedcount[LEAGUE_SLOTS];
    uint32_t needmet[LEAGUE_SLOTS];
    uint32_t bidding[LEAGUE_SLOTS];
    uint16_t cursor[LEAGUE_SLOTS];
    int32_t payroll[LEAGUE_SLOTS];
    uint32_t daylength;
    uint32_t ticksleft;
    uint32_t windowlength;
    uint32_t nextday;
};

// ---- the list ----
// Adds a player (evicting one when the list is full); his index, -1 when nobody can make room.
int FA_addplayer(uint16_t id);
void FA_remove(uint16_t id);
// Moves free agent id onto t's roster with the terms given; 0 when the roster is full or he is
// not on the list.
int FA_signplayer(int t, uint16_t id, int salary, int years);
// The number of free agents on the list.
int FA_count();
// The ids evicted from a full list since the last call with `reset`, for the franchise driver.
int FA_evictions(const uint16_t** ids, bool reset);

// ---- flag set ----
void FA_beginflags();
void FA_endflags();
const uint32_t* FA_getflags();
void FA_setflagbit(int n);
int FA_isflagged(int n);
void FA_insertflag(int n);
void FA_deleteflag(int n);

// ---- the phase ----
int FA_capwarning();
void FA_makecaproom();
void FA_begin();
FreeAgencyState* FA_getstate();
void FA_end();
void FA_setwindow(uint32_t left, uint32_t length, uint32_t next);
void FA_setmode(uint8_t mode);
int FA_desiredyears(const PlayerEntry& player, int* minimum, int* maximum);
int FA_evaluateoffer(uint16_t id, int salary, int years);
int FA_placebid(int n, int t, int salary, int years);
void FA_clearbid(int n);
void FA_sign(int n);
void FA_daytick();
int FA_needgroup(int t, int* how);
int FA_choose(int t, int group, int how);
// The state index of a free agent, -1 when none.
int FA_stateindex(uint16_t id);
