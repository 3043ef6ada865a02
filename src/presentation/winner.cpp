#include "presentation/winner.h"

#include "frontend/frontend.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/gamestart.h"
#include "match/state.h"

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

bool WINNER_champions(bool usercontroller, int32_t score0, int32_t score1, int32_t entrymode, int32_t week)
{
    return usercontroller && score0 != score1 && entrymode == ENTRYMODE_SEASON && week == WINNER_FINALWEEK;
}

int32_t WINNER_scene()
{
    if (gamestate.gamephase != PHASE_ENDSEQUENCE)
        return 0;
    if (state == WINNERSTATE_MILESTONE)
        return WINNERSTATE_MILESTONE;
    const TeamRecord* home = TEAM_data(0);
    const TeamRecord* away = TEAM_data(1);
    if (home && away &&
        WINNER_champions(GAME_haslocalcontroller(), home->score, away->score, EntryModeWord, SEAS_week()))
        return WINNERSTATE_CHAMPIONS;
    return 0;
}

// PLACEHOLDER: the milestone and champions' scenes are not drawn (no winner pictures in the data set);
// the scene is chosen and the champions' state is set.
void WINNER_run()
{
    if (WINNER_scene() == WINNERSTATE_CHAMPIONS)
        state = WINNERSTATE_CHAMPIONS;
}
