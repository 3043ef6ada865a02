#include "net/netstart.h"

#include "engine/app.h"
#include "engine/mainloop.h"
#include "net/lobby.h"

int detectonlinelobby()
{
    // PLACEHOLDER: the lobby's match set-up and connection (lobbygamestate) is not built yet, so a
    // lobby launch is not taken up and the front end starts as usual.
    return 0;
}
int isonlinelobby() { return lobbystate.lobby; }
void lobbygamestate() { lobbyend(); }

