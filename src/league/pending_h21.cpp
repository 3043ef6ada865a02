#include "league/pending_h21.h"

// PLACEHOLDER: the play's queued penalties are not checked against the player.
void PEN_checklist(PlayerRec*) {}
