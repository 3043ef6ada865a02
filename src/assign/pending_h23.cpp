// Services of the pre-snap motion that the lining up calls.
#include "assign/offence.h"

// PLACEHOLDER: no pre-snap motion yet: the user's stick moves no motion man.
void ASSIGNO_steermotion(PlayerRec*, int) {}
