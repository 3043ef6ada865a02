// PLACEHOLDER: the centre's snap and the steering of a player in motion are not here yet: the snap
// receiver takes the ball at once and a player in motion keeps his step.
#include "assign/offence.h"
#include "match/ball.h"
#include "match/state.h"

void ASSIGNO_snap(PlayerRec* receiver)
{
    gamestate.snapreceiver = receiver;
    if (receiver)
        BALL_givecarrier(receiver);
}

void ASSIGNO_steermotion(PlayerRec*, int) {}
