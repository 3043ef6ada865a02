// The franchise draft: each off-season's class of 200 generated prospects (their records rebuilt on
// demand from their ids and the class's seed word), the draft order, the draft state of phases 17
// and 18, the computer's picks, rookie salaries and lengths, a rookie's answer to an offer, and the
// signing of the picks (or their move to free agency) when the draft ends.
#pragma once
#include <cstdint>

#include "league/players.h"

static constexpr int DRAFT_CLASSSIZE = 200;
static constexpr int DRAFT_ROUNDS = 4;
static constexpr int DRAFT_TEAMS = 31;
static constexpr int DRAFT_PICKS = DRAFT_ROUNDS * DRAFT_TEAMS;   // 124
static constexpr int DRAFT_ANYGROUP = 18;
static constexpr uint8_t DRAFT_NOTEAM = 255;
static constexpr int DRAFT_PROSPECTIDS = 5801;

// Prospect g (0..199) of class s (1..29).
uint16_t DRAFT_prospectid(int s, int g);
// The class index (0..29) of a prospect id and its place g in the class; -1 for another id.
int DRAFT_classindex(uint16_t id);
int DRAFT_classplace(uint16_t id);
// The class drafted in the current franchise season (1..29).
int DRAFT_currentclass();

void DRAFT_makeprospect(PlayerEntry& out, uint16_t id);
// The record of prospect id from the name pool and templates and his class's seed word w.
struct ProspectData;
void DRAFT_buildprospect(const ProspectData& data, uint32_t w, uint16_t id, PlayerEntry& out, int minsalary);

struct DraftState {
    uint8_t team[DRAFT_CLASSSIZE];       // drafting team, 255 none
    uint8_t how[DRAFT_CLASSSIZE];        // need level of the pick, or 1 / 4 for the fallback
    uint8_t pick[DRAFT_CLASSSIZE];       // pick number
    uint16_t salary[DRAFT_CLASSSIZE];    // salaries reach 1023: 16 bits
    uint8_t years[DRAFT_CLASSSIZE];
    uint8_t drafted[25];                 // bit per prospect
    uint8_t agreed[25];
    uint8_t left[17];                    // prospects left per group
    uint8_t counts[DRAFT_TEAMS][17];     // roster plus drafted per group
    uint8_t picks[DRAFT_TEAMS];
    uint8_t needmet[DRAFT_TEAMS][3];     // bit per group
    uint16_t cursor[DRAFT_TEAMS];
    uint8_t current;                     // above 123: the draft is over
};

void DRAFT_begin();
DraftState* DRAFT_getstate();
void DRAFT_end();
void DRAFT_setcurrentpick(int n);
bool DRAFT_isdrafted(const DraftState& state, int g);
bool DRAFT_isagreed(const DraftState& state, int g);
bool DRAFT_needmet(const DraftState& state, int t, int group);

// Team t's pick in round 0..3; the prospect index, -1 when none is left.
int DRAFT_cpupick(int round, int t);
// (group, how) of team t's need at level 1..4.
int DRAFT_needgroup(int t, int level, int* how);
// The prospect t takes for a group (18 any) by how 0..4 in round 0..3; -1 none.
int DRAFT_choose(int t, int group, int how, int round);
void DRAFT_recordpick(int t, int g, int round);

// Round 0..3, or 4 for an undrafted prospect.
int DRAFT_rookiesalary(const PlayerEntry& player, int round);
int DRAFT_rookieyears(const PlayerEntry& player, int round);
// A rookie's answer to an offer, with the re-signing answer codes.
int DRAFT_evaluateoffer(uint16_t id, int salary, int years, int pick);
void DRAFT_setcontract(uint16_t id, int salary, int years);

// Puts player id into team t's first free roster slot with a contract word and a 0 development
// byte; false (nothing changed) when the roster is full or the add fails.
bool FRAN_addtoroster(int t, uint16_t id, int salary, int years, int code);

// The exit of phase 18: computer-run and delegated teams sign their picks (cutting for room and
// cap first); every prospect not signed goes to free agency, last first.
void DRAFT_finish();
// The pick table of this off-season's draft from the standings and the play-offs.
void DRAFT_setorder();
// Draft order from a team list: the 31 teams in draft order (first pick first).
void DRAFT_applyorder(const int* order);

// A player joining (leaving) t during phase 17.
void DRAFT_tradein(int t, const PlayerEntry& player, uint16_t id);
void DRAFT_tradeout(int t, const PlayerEntry& player, uint16_t id);

// The class's prospects not drafted of a group (18 any), best projected value first.
int DRAFT_listgroup(int group, int* out, int capacity);
// A prospect's projected value (grown to the end of his growth years).
int DRAFT_projectedvalue(int g);
