// The team-select ('tsel') and controller-select ('csel') exchanges of a network game as the
// network screens call them: the connect screen registers both, and the watcher sends the host's
// team selection and clears the controller assignments when the link comes up.
#pragma once

void registerteamselnet();
void opencselchannel();
void sendteamselection();
void resetcontrollerselect();
