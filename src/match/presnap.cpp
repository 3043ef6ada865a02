#include "match/presnap.h"

// PLACEHOLDER: no play art, banners, hints, looks, replay button or practice controls: the panel,
// the hints and the looks do nothing and the practice words are only kept.

int32_t practicecamera;
uint32_t practicerequest;
uint8_t practiceuser;
uint8_t practicerespot;
uint8_t practicekeep[2];
uint8_t practicesavedcontrols;
uint8_t practiceinjuries;

void AI_presnappanel() {}
void AI_presnaphints() {}
void AI_presnapviewa(int) {}
void AI_presnapviewb(int) {}
