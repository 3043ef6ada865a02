/*
 * Hands out the shared lobby state's flag as it stands.
 */
#include "net/netstart.h"

#include "engine/app.h"
#include "engine/mainloop.h"
#include "net/lobby.h"

int isonlinelobby() { return lobbystate.lobby; }

