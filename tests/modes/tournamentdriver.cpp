/*
 * Plays a tournament without its screen. A start fills the shared tournament record, then each
 * step simulates its current game and records the result, which moves the bracket on, until the
 * final is decided or a game lacks a team.
 */
#include "tournamentdriver.h"

#include "frontend/usersettings.h"
#include "modes/seasonhooks.h"
#include "modes/seasonweek.h"
#include "modes/tournament.h"

void TOURNDRV_start(int teamcount, const uint8_t* teams)
{
    SEAS_connect();
    // The settings' default, as the game starts: injuries on.
    usersettings[USET_INJURIES] = 1;
    TOURN_start(teamcount);
    if (!teams)
        return;
    for (int i = 0; i < TOURN_record().teamcount; i++)
        TOURN_record().participants[i].team = teams[i];
    TOURN_setupteams();
}

// The final is the last of teamcount - 1 games: index 6 for 8 teams. Without a tournament this is
// negative, which TOURNDRV_champion reports as undecided.
static int finalgame() { return TOURN_teamcount() - 2; }

int TOURNDRV_champion()
{
    int last = finalgame();
    if (last < 0 || GAME_status(TOURN_record().games[last]) != TOURN_DECIDED)
        return 255;
    return TOURN_winner(last);
}

bool TOURNDRV_game()
{
    if (!TOURN_teamcount() || TOURNDRV_champion() != 255)
        return false;
    int game = TOURN_record().current;
    ScheduleEntry& e = TOURN_record().games[game];
    if (e.team1 == SLOT_NONE || e.team2 == SLOT_NONE)
        return false;
    // SIMULATE GAME: "to play" with the flag cleared, six steps, then the result.
    GAME_setstatus(e, GAME_TOSIMULATE);
    e.usersplayed = 0;
    for (int step = 0; step < 6; step++)
        SEAS_simgame(game);
    TOURN_recordresult(0);
    return true;
}

int TOURNDRV_run(int limit)
{
    int games = 0;
    while (games < limit && TOURNDRV_game())
        games++;
    return games;
}
