// The franchise hub and its off-season phase screens as the franchise code reaches them: the hub's
// action caption, the phase screens opened, focused and closed, and the free-agent screen's offer
// results to the human coaches.
#pragma once
#include <cstdint>

// Results told to a human coach about his offer to a free agent.
enum : int { FAOFFER_SIGNED = 0, FAOFFER_NOCAPROOM = 2, FAOFFER_ROSTERFULL = 3, FAOFFER_OUTBID = 4 };

struct FaOfferNote {
    uint8_t team;
    uint16_t id;
    uint8_t result;
};

// Opens the franchise hub, its first pane by kind: 0 a new franchise, 1 continued, 2 loaded, 3 after
// a franchise game, 4 the finished franchise, 5 a new season. Returns 29 (no command).
int FRA_openhub(int kind);
// The kind of the hub's last opening, -1 none since the last reset.
int FRANHUB_openedkind();
void FRANHUB_reset();

// The hub's action caption of a phase ("" for a phase without one).
const char* FRANHUB_caption(int phase);
void FRANHUB_setcaption(int phase);
const char* FRANHUB_currentcaption();
// Phase screens: opened (or focused), refreshed, closed.
void FRAN_openphasescreen(int phase);
void FRAN_phasecleanup(int phase);
void FRAN_refreshphasescreen(int phase);
// The screen of a phase 8..19 currently open, -1 none.
int FRANHUB_openscreen();

void FRA_offerresult(int t, uint16_t id, int result);
// Whether the free-agent screen is the current pane.
bool FRA_screencurrent();
// The notes told since the last call with `reset`.
int FRA_offernotes(const FaOfferNote** notes, bool reset);
