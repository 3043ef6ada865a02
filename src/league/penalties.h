// Penalties: the fouls' table and levels, the chance rolls and checks that flag a foul, the
// accepted outcome of the flag after the play, and the enforcement or decline of the choice.
#pragma once
#include <cstdint>

#include "league/matchlink.h"

static constexpr int PENALTY_IDS = 19;

struct PenaltyInfo {
    uint8_t yards;
    uint8_t type;            // enforcement type 0..7
    uint8_t flags;           // PENFLAG_*
    uint8_t weight;
    const char* name;
    uint16_t report;
    uint8_t official;
    uint8_t signal;          // signal animation
};
static constexpr uint8_t PENFLAG_FORCED = 0x1;       // enforced without a choice
static constexpr uint8_t PENFLAG_NOPLAY = 0x2;       // the play does not count
static constexpr uint8_t PENFLAG_NORETURN = 0x4;     // the punt-return statistics do not count
const PenaltyInfo& PEN_info(int id);

// The flag of the play.
struct PenaltyRec {
    uint16_t id;
    uint8_t side;            // the team that committed it
    uint8_t slot;            // its player's on-field slot
    int32_t first;           // foul spot y
    int32_t second;
    uint16_t possession;     // side in possession when called
    uint16_t player = 0xFFFF;  // league id of the player who committed it (PLAYERID_NONE: none known)
};

enum : int {
    PEN_ROUGHPASSER = 0, PEN_ROUGHKICKER = 1, PEN_PASSINTERFERENCE = 4, PEN_OFFENSIVEPI = 5, PEN_FALSESTART = 7,
    PEN_GROUNDING = 9, PEN_DELAY = 10, PEN_OFFSIDES = 11, PEN_ENCROACHMENT = 12, PEN_FAIRCATCH = 16,
    PEN_ILLEGALPROCEDURE = 18,
};

void PEN_reset();
// Forgets the flag, the contact count and the shown outcome an earlier match left.
void PEN_clearmatch();
// The intentional-grounding check of a throw-away by the passer.
void PEN_spot(PlayerRec* passer);
int32_t PEN_level(int32_t id);
void PEN_setlevel(int32_t id, int32_t level);
void PEN_defaultlevels();

int32_t PEN_roll(int32_t id, PlayerRec* player, int32_t first, int32_t second);
void PEN_rollline();
void PEN_rolldelay();
void PEN_falsestart(PlayerRec* player);
void PEN_checkcontact(PlayerRec* receiver);
void PEN_checkall();
void PEN_checkgrounding(PlayerRec* passer);

bool PEN_flagpending();
int16_t PEN_done();
const PenaltyRec& PEN_current();
// The flag after a change of possession: the possession word toggles and both spots change sign.
void PEN_mirrorflag();
int PEN_flagcount();
// The player who committed the flag's foul while he still plays in the flag's slot; null once he has
// left the field (substituted, injured), so that nobody else is named for it.
PlayerRec* PEN_fouler();

// The accepted outcome of the flag (also given to the match as the accepted outcome); `forced`
// tells the choice is not offered. The shown yardage of the last computation.
PenaltyOutcome PEN_outcome(bool* forced);
int32_t PEN_shownyards();

int PEN_afterplay();
void PEN_enforce();
void PEN_finish();
// Checks the play's queued penalties for the player: an offensive player on the field who flinches
// before the snap commits a false start.
void PEN_checklist(PlayerRec* player);
