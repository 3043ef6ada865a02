// The franchise record: the item "FRAN" of the franchise save slot (phase, seasons, coaches, team
// words, every roster contract, the free agents' words, draft seeds and picks, development codes),
// its life cycle in the slot and the accessors every franchise module writes it through.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "league/players.h"

static_assert(std::endian::native == std::endian::little, "the franchise record is stored little-endian");

static constexpr uint32_t FRANREC_SIZE = 10502;   // inside the layout's 10,504-byte block
static constexpr int FRAN_COACHES = 31;
static constexpr int FRAN_TEAMS = 31;
static constexpr int FRAN_SEASONS = 30;
static constexpr int FRAN_DRAFTCLASSES = 29;
static constexpr int FRAN_PICKS = 124;
static constexpr int FRAN_PLAYERBYTES = FRAN_TEAMS * ROSTER_SLOTS + FREEAGENT_COUNT;   // 1,833
static constexpr uint8_t FRAN_NOCOACH = 255;
static constexpr int COACH_NAMELENGTH = 12;

// Franchise phases: 0/1 being set up, 5 in season, 7 the hub, 8..19 the off-season.
enum : uint8_t { FRANPHASE_SEASON = 5, FRANPHASE_HUB = 7 };

#pragma pack(push, 1)
struct CoachEntry {
    char name[13];             // at most 12 characters and a zero; " " when unused
    uint8_t rating;            // 13: copy of the team's coach rating
    uint8_t team;              // 14: team run, 255 none
    uint8_t commentrow;        // 15: owner's comment row 0..24
    uint8_t commentvariant;    // 16
    uint8_t playoffs;          // 17
    uint8_t titles;            // 18
    uint8_t winningseasons;    // 19
    uint8_t bestwin;           // 20
    uint8_t worstloss;         // 21
    uint8_t seasonties;        // 22
    uint8_t seasonwins;        // 23
    uint8_t seasonlosses;      // 24
    uint8_t careerties;        // 25
    uint16_t careerwins;       // 26
    uint16_t careerlosses;     // 28
    uint16_t pointsfor;        // 30
    uint16_t pointsagainst;    // 32
};
struct FranchiseRec {
    uint8_t phase;
    uint8_t prevphase;
    int8_t season;                         // 0..29
    uint8_t curcoach;                      // 255 none
    uint8_t coachcount;                    // 0..31
    uint8_t growth[FRAN_DRAFTCLASSES];     // 5: percent 5..10 from season k to k + 1
    uint8_t security[FRAN_TEAMS];          // 34
    uint8_t rating[FRAN_TEAMS];            // 65
    uint32_t fired;                        // 96
    uint32_t left;                         // 100
    uint32_t injuryrefill;                 // 104
    uint32_t review;                       // 108
    CoachEntry coaches[FRAN_COACHES];      // 112
    uint16_t teamwords[FRAN_TEAMS];        // 1166: bits 0-4 header byte 95, 5-9 byte 94
    uint32_t contracts[FRAN_TEAMS][ROSTER_SLOTS];   // 1228
    uint16_t fawords[FREEAGENT_COUNT];     // 8048: bits 0-5 code, 6-15 salary
    uint32_t draftseeds[FRAN_DRAFTCLASSES];// 8304
    uint8_t picks[FRAN_PICKS][2];          // 8420: original team, owning team
    uint8_t flags;                         // 8668: bit 0 the franchise is over
    uint8_t devcodes[FRAN_PLAYERBYTES];    // 8669
};
#pragma pack(pop)
static_assert(sizeof(CoachEntry) == 34 && offsetof(CoachEntry, careerwins) == 26);
static_assert(sizeof(FranchiseRec) == FRANREC_SIZE);
static_assert(offsetof(FranchiseRec, growth) == 5 && offsetof(FranchiseRec, security) == 34);
static_assert(offsetof(FranchiseRec, rating) == 65 && offsetof(FranchiseRec, fired) == 96);
static_assert(offsetof(FranchiseRec, coaches) == 112 && offsetof(FranchiseRec, teamwords) == 1166);
static_assert(offsetof(FranchiseRec, contracts) == 1228 && offsetof(FranchiseRec, fawords) == 8048);
static_assert(offsetof(FranchiseRec, draftseeds) == 8304 && offsetof(FranchiseRec, picks) == 8420);
static_assert(offsetof(FranchiseRec, flags) == 8668 && offsetof(FranchiseRec, devcodes) == 8669);

// Checks a stored item's indexing bytes (season, coach count, current coach, coach teams, pick
// teams); false with the reason in `why`.
bool FRAN_validate(const FranchiseRec& rec, const char** why);

// ---- life cycle ----
void FRAN_formatslot();
void FRAN_releaseslot();
// Makes the slot's "FRAN" item current; null when absent or refused (a refused item is reported).
FranchiseRec* FRAN_attach();
// The same for a stored item: its indexing bytes are checked first (a refused item is reported and
// leaves none current) and its coach names cut at 12 characters.
FranchiseRec* FRAN_attachstored();
void FRAN_new();
void FRAN_loadslot(int screen, int context, int keep);
void FRAN_resetseasonstate();
void FRAN_open(int flag);
void FRAN_beginseason();
void FRAN_save();
void FRAN_handleload();
void FRAN_close();
FranchiseRec* FRAN_get();
int FRAN_setphase(int phase);
// The franchise slot (the season slot while a franchise is loaded), -1 when none.
int FRAN_slot();
// The load/save screen's steps for franchise files (kind 1): 0 after a load, 1 after a save, 2
// before a save, 3 after a failed load, 4 when the screen closes (any kind).
enum : int { FRANLS_LOADED, FRANLS_SAVED, FRANLS_BEFORESAVE, FRANLS_LOADFAILED, FRANLS_CLOSED };
// Returns the hub kind to open (1 or 4) when the screen closes into the hub, else 0.
int FRAN_loadsavecallback(int step, int filekind, int flag);
// Stores the franchise's caller record of the load/save screen: variant 0 the full form (franchise
// files with every action, other files for deletion), 1 the load-only form (franchise files).
void FRAN_loadsavedialog(int variant);
// The franchise's two season options (salary cap and trades): switched on while a franchise is open
// (the values found are kept) and given back their kept values when its season begins.
void FRAN_switchonoptions();
void FRAN_restoreoptions();
// Fills the save-file flows' franchise routines.
void FRAN_connect();

// ---- accessors ----
void FRAN_setseason(int v);
void FRAN_setcurcoach(int c);
int FRAN_addcoach(const char* name);
void FRAN_namecoach(int c, const char* name);
void FRAN_setcoachname(int c, const char* name);
void FRAN_removecoach(int c);
void FRAN_resetcoach(int c);
int FRAN_coachofteam(int t);
void FRAN_setcoachentryrating(int c, int v);
void FRAN_setcoachteam(int c, int t);
void FRAN_setownercomment(int c, int row, int v);
void FRAN_setcoachseason(int c, int wins, int ties, int losses);
void FRAN_setcoachcareer(int c, int wins, int ties, int losses);
void FRAN_setcoachpoints(int c, int pointsfor, int pointsagainst);
void FRAN_setcoachhonours(int c, int playoffs, int titles);
void FRAN_setcoachbests(int c, int winningseasons, int bestwin, int worstloss);
void FRAN_setteamvalue34(int t, int v);
void FRAN_setteamvalue65(int t, int v);
void FRAN_setfiredbit(int t);
void FRAN_clearfiredbit(int t);
void FRAN_setleftbit(int t);
void FRAN_clearleftbit(int t);
void FRAN_setteambit2(int t);
void FRAN_clearteambit2(int t);
void FRAN_setteambit(int t);
void FRAN_clearteambit(int t);
void FRAN_setteamfields(int t, int a, int b);
void FRAN_setfacode(int n, int v);
void FRAN_setfasalary(int n, int v);
void FRAN_setdraftpick(int p, int original, int owner);
int FRAN_countpicks(int t);
void FRAN_setflags(int bits);
void FRAN_openplayerbytes();
void FRAN_closeplayerbytes();
uint8_t* FRAN_getplayerbytes();
void FRAN_setplayerbyte(int t, int s, int v);
void FRAN_setfabyte(int n, int v);
int FRAN_payroll(int t, const TeamRecord& team);

// The number of owner's comment texts in a row (0..24).
int FRAN_commentrowsize(int row);

// ---- set-up ----
void FRAN_initteamwords();
void FRAN_initcoachvalues();
void FRAN_makedraftseeds();
void FRAN_makesalarygrowth();
// The signed rating adjustment (-5..5, never 0 once made) of a draft seed word.
int FRAN_seedadjustment(uint32_t seed);
// The coach rating of a last season of w wins and l losses, 2..255.
int FRAN_coachrating(int wins, int losses);

// ---- position classes ----
// 0 QB, 1 HB, 2 FB, 3 WR, 4 TE, 5 offensive line, 6 defensive line, 7 linebacker, 8 defensive
// back, 9 K, 10 P; -1 for a code outside 0..22.
static constexpr int POS_CLASSES = 11;
int POS_class(int position);
int POS_groupclass(int group);

// ---- forward calls of later modules (their own files) ----
void FRAN_startphases(int flag);
void FRAN_endoffseason();
