#include "net/netstart.h"

#include "engine/app.h"
#include "engine/mainloop.h"
#include "net/lobby.h"

#include <cstdio>
#include <cstring>

// PLACEHOLDER: no connect screen yet: starting and stopping the network only set up and end the
// network game, and the chat history is a bare list of the last 30 lines.
void startnetwork() { NET_init(); }
void stopnetwork() { NET_shutdown(); }

int isonlinelobby() { return lobbystate.lobby; }

namespace {
constexpr int CHATLINES = 30;
char chathistory[CHATLINES][128];
int chatcount;   // lines kept, at most CHATLINES; the oldest first
void (*chathook)(const char*);
}  // namespace

void setchathook(void (*hook)(const char* text)) { chathook = hook; }

void addchatline(const char* name, const char* text)
{
    if (chatcount == CHATLINES) {
        std::memmove(chathistory[0], chathistory[1], sizeof chathistory[0] * (CHATLINES - 1));
        chatcount--;
    }
    std::snprintf(chathistory[chatcount++], sizeof chathistory[0], "%.40s: %.80s", name ? name : "", text ? text : "");
}

const char* chatline(int n) { return n >= 0 && n < chatcount ? chathistory[n] : nullptr; }
