#include "match/coachmode.h"

#include "match/humancontrol.h"
#include "match/matchinput.h"
#include "match/state.h"

ButtonMap coachmaps[COACH_SAVEDMAPS];
int coachmapcount;
static bool coachmode;

bool CTRL_issaved() { return coachmode; }

void CTRL_setsaved(bool on) { coachmode = on; }

// Each active controller with a local play map, in list order (remote controllers have none).
template <typename Fn> static void forlocalmaps(Fn fn)
{
    for (int i = 0; i < CTRLLIST_MAX && ctrlactive[i] != CTRLLIST_END; i++) {
        if (ButtonMap* map = getcontrollermap(ctrlactive[i], 0))
            fn(map);
    }
}

void CTRL_saveall()
{
    if (!coachmode)
        return;
    coachmapcount = 0;
    forlocalmaps([](ButtonMap* map) {
        if (coachmapcount < COACH_SAVEDMAPS)
            coachmaps[coachmapcount++] = *map;
    });
}

void CTRL_unmarkbindings()
{
    if (!coachmode)
        return;
    forlocalmaps([](ButtonMap* map) {
        for (MapEntry& entry : map->entries) {
            if (entry.buttons != COACH_KEPTBUTTONS[0] && entry.buttons != COACH_KEPTBUTTONS[1])
                entry.section = MAPSECT_UNUSED;
        }
    });
    PlayFlags &= ~(PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
}

void CTRL_restoreall()
{
    if (!coachmode)
        return;
    // Only blocks that were saved go back: a controller added since keeps its own map.
    int next = 0;
    forlocalmaps([&](ButtonMap* map) {
        if (next < coachmapcount)
            *map = coachmaps[next++];
    });
    JOY_setplayflags();
}
