// The situation hub's screens that a situation game returns to.
#pragma once

// The hub with SITUATION SETUP first, and with GREAT GAMES first.
void opensituation();
void opengreatgames();
// Remembers a great game whose teams were just unlocked (255 none): the next GREAT GAMES shows it.
void setgreatgame(int index);
int greatgamepending();
