#include "scene/commentary.h"

#include "audio/music.h"
#include "engine/frameclock.h"
#include "league/players.h"
#include "league/stadiums.h"

// PLACEHOLDER: no commentary is queued.

void commentgameevent(int32_t, intptr_t, intptr_t) {}
void commentplayerevent(int32_t, int32_t, intptr_t, intptr_t, intptr_t) {}
int32_t pickcommentvariant(int32_t) { return 1; }
bool teamhasnameclip(int32_t) { return false; }

// PLACEHOLDER: the opening commentary is not built: initcommentary only arms it, the delay counts down
// 90 ticks after music ends and then plays nothing; there are no used-variant flags to free.
static bool openingarmed;
static int32_t openingcountdown;

void initcommentary() {
    openingarmed = true;
    openingcountdown = 0;
}
void freecommentary() {}
void startcommentdelay() {
    if (!openingarmed) return;
    openingarmed = false;
    openingcountdown = 90;
}
void commentdelaystep() {
    if (openingcountdown == 0) return;
    openingcountdown -= frameticks;
    if (openingcountdown <= 0) openingcountdown = 0;
}
int32_t stadiumindex(int32_t n) { return n >= 110 ? n - 110 : n >= 55 ? n - 55 : n; }

// Side 0 is the given team.
static bool homeside(int32_t team) {
    const TeamRecord* record = TEAM_data(0);
    return record && record->header.teamid == team;
}

// Two home teams have stadium music of their own after a result.
void playresultcue16() {
    if (stadiumindex(STAD_id) == 16 && homeside(30) && offenceside == 0) playmusiccue(0, 0);
}

void playresultcue() {
    if (offenceside == 0) return;
    const int32_t stadium = stadiumindex(STAD_id);
    if (stadium == 16 && homeside(30)) playmusiccue(0, 0);
    else if (stadium == 7 && homeside(4)) playmusiccue(30, 0);
}

// The celebration commentary kind a celebration remembers until its step speaks it; 11 = said.
static int32_t celebcomment = 11;

void setcelebcomment(int32_t kind) {
    if ((kind == 7 || kind == 8) && celebcomment == 11) return;
    celebcomment = kind;
}

void commentcelebration() {
    if (celebcomment == 11) return;
    commentgameevent(21, celebcomment, 0);
    celebcomment = 11;
}

// PLACEHOLDER: no player facts are built: nothing is ever said about a player's record.
bool commentplayerfact(int32_t, int32_t, int32_t) { return false; }
