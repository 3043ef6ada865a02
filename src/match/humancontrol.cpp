#include "match/humancontrol.h"

// PLACEHOLDER: no steering from the controllers, no take-over, button actions, pass play, throw,
// returner, carrier, wrap-up, official or kick-meter control: a user's figure is left to its step.

void JOY_checktakeover(PlayerRec*) {}

int16_t JOY_userdefault(PlayerRec*) { return 0; }
int16_t JOY_userwait(PlayerRec*) { return 0; }
int16_t JOY_userpresnap(PlayerRec*) { return 0; }
int16_t JOY_userlive(PlayerRec*) { return 0; }
int16_t JOY_userbuttons(PlayerRec*) { return 0; }
int16_t JOY_usersteer(PlayerRec*) { return 0; }
int16_t JOY_userpassplay(PlayerRec*) { return 0; }
int16_t JOY_userthrow(PlayerRec*) { return 0; }
int16_t JOY_userreturner(PlayerRec*) { return 0; }
int16_t JOY_carriercontrol(PlayerRec*) { return 0; }
int16_t JOY_userwrapcarrier(PlayerRec*) { return 0; }
int16_t JOY_userofficial(PlayerRec*) { return 0; }
int16_t JOY_kickmeter(PlayerRec*) { return 0; }
