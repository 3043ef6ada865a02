#include "match/signals.h"

#include "engine/objects.h"
#include "match/ball.h"
#include "match/matchtypes.h"
#include "match/officials.h"
#include "match/state.h"

// PLACEHOLDER: no signal ranking, flag throws, marker walks, measurement wait or injury cart: a signal
// is stored as given, the markers stand at their targets without moving, the flag object is made
// inactive, and the flag, signal, marker and announcement steps end at once.

int32_t REF_showsignal(int32_t signal, int32_t key)
{
    refblock.signal = signal;
    refblock.signalkey = signal ? key : 0;
    return 1;
}

void REF_allofficialsaction(int32_t) { REF_showsignal(0, 0); }

void REF_placemarkers()
{
    constexpr int32_t YARDS = 1 << 20;
    int32_t line = gamestate.linetogain;
    int32_t spoty = ball.spoty;
    const int32_t targets[4][2] = {{-(26 * YARDS + YARDS * 3 / 4), line},
                                   {26 * YARDS + YARDS * 3 / 4, line},
                                   {int32_t(0xFE61999A), spoty},
                                   {-(26 * YARDS + YARDS * 3 / 4), line - 10 * YARDS}};
    for (int i = 0; i < 4; i++) {
        gamestate.officialspots[i][0] = targets[i][0];
        gamestate.officialspots[i][1] = targets[i][1];
    }
}

void REF_putmarkers()
{
    for (int i = 0; i < 4; i++) {
        PlayerRec& marker = gamestate.officials[REF_OFFICIALS + i];
        if (marker.body) {
            marker.body->pos[0] = gamestate.officialspots[i][0];
            marker.body->pos[1] = gamestate.officialspots[i][1];
        }
    }
}

void REF_turnofficials() {}

void REF_createflag(ObjList* list)
{
    ObjRecord* flag = OBJ_create(list, OBJTYPE_SPRITE, nullptr);
    refblock.flagobject = flag;
    if (!flag)
        return;
    flag->friction = 50;
    flag->gravity = 0x1000;
    flag->stopspeed = 0;
    flag->flags = 0x30;
}

int16_t REF_stepstart(PlayerRec*) { return 1; }
