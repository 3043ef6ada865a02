#include "presentation/winner.h"

#include <cstdio>

namespace {

int32_t state = WINNERSTATE_NONE;
uint8_t milestoneteam;
int16_t milestonevalue;
char valuetext[12];

}  // namespace

void WINNER_setstate() { state = WINNERSTATE_NONE; }
int32_t WINNER_getstate() { return state; }

void WINNER_setresult(int32_t team, int32_t value)
{
    milestoneteam = uint8_t(team);
    milestonevalue = int16_t(value);
    std::snprintf(valuetext, sizeof valuetext, "%d", int(milestonevalue));
    state = milestonevalue > WINNER_MILESTONE ? WINNERSTATE_MILESTONE : WINNERSTATE_LOST;
}

int32_t WINNER_team() { return milestoneteam; }
const char* WINNER_valuetext() { return valuetext; }

// PLACEHOLDER: the milestone and champions' scenes are not drawn (no winner pictures in the data set).
void WINNER_run() {}
