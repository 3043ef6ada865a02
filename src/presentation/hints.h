// Hints to the user during play.
#pragma once

void HINT_update();
