// The franchise's off-season: its phases from player progression to the depth charts, the work done
// on entering and leaving each, when a phase is finished, the human coaches' hand-over of a phase to
// the computer, and the moves from one season to the next.
#pragma once
#include <cstdint>

struct MsgBoxDesc;
struct PlayerEntry;

enum : int {
    FRANPHASE_PROGRESSION = 8, FRANPHASE_RETIREMENT = 9, FRANPHASE_STATISTICS = 10, FRANPHASE_RESIGNING = 11,
    FRANPHASE_TRADING = 12, FRANPHASE_PROPOSEDTRADES = 13, FRANPHASE_CREATION = 14, FRANPHASE_FREEAGENCY = 15,
    FRANPHASE_DRAFTPREVIEW = 16, FRANPHASE_DRAFT = 17, FRANPHASE_DRAFTSIGNING = 18, FRANPHASE_DEPTHCHART = 19,
    FRANPHASE_NONE = 21
};

int FRAN_nextphase(int phase);
void FRAN_advancephase();
void FRAN_advanceifdone();
int FRAN_canadvance();
int FRAN_phasedone();
// The question asked before the current phase is cut short; 1 for yes (and for a phase without one).
int FRAN_confirmadvance();
// What the hub does when it opens in the off-season: the current phase's entry actions when its
// working block does not exist.
void FRAN_enteroffseason();
// The hub action of phase 19: the new season starts.
void FRAN_newseason();

// ---- delegation ----
void FRAN_askdelegation();
void FRAN_begindelegation();
const uint32_t* FRAN_getdelegation();
void FRAN_setdelegatedbit(int c);
int FRAN_isdelegatedbit(int c);
void FRAN_enddelegation();
bool FRAN_cpudelegated(int t);

void FRAN_playerjoined(int t, const PlayerEntry* player, int slot, uint16_t id);
void CONTRACT_dispatch(int t, const PlayerEntry* player, int slot, uint16_t id);

void FRAN_phaseenter(int phase);
void FRAN_phaseexit(int phase);
void FRAN_endseason();
void FRAN_suspend();
void FRAN_reenter(int flag);

// ---- boxes and the wait box ----
// The routine that shows a box and returns the button chosen (-1 when closed without one);
// MSGBOX_showmodal unless replaced (null restores it).
using FranAskRoutine = int (*)(const MsgBoxDesc* desc);
void FRAN_setaskroutine(FranAskRoutine routine);
int FRAN_ask(const MsgBoxDesc* desc);
bool FRAN_yesno(const char* line1, const char* line2, const char* line3);
void FRAN_message(const char* line1, const char* line2, const char* line3);
void FRAN_waitopen();
void FRAN_waitstep();
void FRAN_waitclose();
