// The between-play preloads: the huddle sets and the next play's kick and wrap-up sets are reserved
// into fixed animation slots while the match's celebration bit keeps celebrations from taking them.
// The machine runs on a one-tick frame timer in the match step; its draws are stream 0 (both machines
// of a network game reserve the same sets).
#include "presentation/gameanim.h"
#include "presentation/presentation.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/frametimers.h"
#include "match/playscripts.h"
#include "match/snap.h"
#include "match/state.h"
#include "presentation/celebration.h"
#include "presentation/hints.h"

constexpr uint8_t STEP_PUNT = 32;
constexpr uint8_t STEP_FIELDGOAL = 33;
constexpr uint8_t STEP_KICKOFF = 35;

static uint8_t overlaystate;
static uint8_t overlayflags;

uint8_t ANIM_overlaystate() { return overlaystate; }
uint8_t ANIM_overlayflags() { return overlayflags; }

static void reserve(uint16_t id, uint16_t kind) { ANIMST_findslot(id, kind); }

void ANIM_preloadhuddle()
{
    HINT_loadtext((PlayFlags & PLAYFLAG_USEROFFENCE) != 0 ? 1 : 0);
    reserve(ANIMFILE_HUDDLE, ANIMKIND_HUDDLE);
    uint16_t breakset = MatchModeFlag == 1
                            ? uint16_t(ANIMFILE_HUDDLEBREAKARCADE + RAND_range(0, 4, RAND_HERE))
                            : uint16_t(ANIMFILE_HUDDLEBREAKFIRST + RAND_range(0, 3, RAND_HERE));
    reserve(breakset, ANIMKIND_HUDDLEBREAK);
}

void ANIM_preloadkick()
{
    bool kickoff = gamestate.down == DOWN_KICKOFF;
    bool kickset = false;
    // A called play whose flags mark a kick takes the place-kick set even before its kicker's step is in.
    if (PLAY_anyassign(offenceside, STEP_FIELDGOAL) || (PlayFlags & PLAYFLAG_KICKPLAY) ||
        PLAY_anyassign(defenceside, STEP_KICKOFF)) {
        reserve(ANIMFILE_PLACEKICK, ANIMKIND_KICKSET);
        kickset = true;
    } else if (PLAY_anyassign(offenceside, STEP_PUNT) || (kickoff && PLAY_anyassign(defenceside, STEP_PUNT))) {
        reserve(ANIMFILE_PUNT, ANIMKIND_KICKSET);
        kickset = true;
    }
    // The wrap-up sets: one of two groups, arcade mode's own first ones.
    static constexpr uint16_t groups[2][2][4] = {{{15, 12, 14, 26}, {24, 15, 14, 26}},
                                                 {{18, 19, 20, 13}, {24, 18, 19, 13}}};
    bool arcade = MatchModeFlag == 1;
    uint32_t group = RAND_range(0, 2, RAND_HERE) != 0 ? 1 : 0;
    for (uint16_t id : groups[group][arcade])
        reserve(id, ANIMKIND_WRAPUP);
    if (arcade && !kickset)
        reserve(11, ANIMKIND_WRAPUP);
}

static void perform(uint32_t flags)
{
    if (flags & ANIM_PRELOADHUDDLE)
        ANIM_preloadhuddle();
    if (flags & ANIM_PRELOADKICK)
        ANIM_preloadkick();
}

// The side with the ball is nearly set: no more than one of its players still getting ready.
static bool sideready() { return AI_countready() <= 1 && sidestate[offenceside] == SIDESTATE_SET; }

// The reserved sets and the hint pictures are in: the step's timing then never depends on how fast
// the archive reads, so the celebration bit is held for the same ticks on every machine.
static void waitloads()
{
    if (ANIMST_loading() == 0 || HINT_loadstate() == 1)
        ARC_waitidle(0);
}

static int32_t finish()
{
    celebrationbit = 0;
    overlaystate = ANIM_OVERLAYIDLE;
    overlayflags = 0;
    return 0;
}

int32_t ANIM_overlaystep(int32_t)
{
    switch (overlaystate) {
    case ANIM_OVERLAYREQUESTED:
        if (celebrationbit) {
            // A celebration holds the bit: the preloads wait until the next play is nearly set.
            if (!sideready())
                return 1;
            perform(overlayflags);
            waitloads();
            overlaystate = ANIM_OVERLAYIDLE;
            overlayflags = 0;
            return 0;
        }
        celebrationbit = 1;
        perform(overlayflags);
        waitloads();
        overlaystate = ANIM_OVERLAYRUNNING;
        overlayflags = 0;
        return 1;
    case ANIM_OVERLAYRUNNING:
        if (ANIMST_loading() == 0 || HINT_loadstate() == 1) {
            if (!(celebrationbit && sideready()))
                return 1;
            waitloads();
        }
        return finish();
    default:
        return 0;
    }
}

uint8_t ANIM_startoverlay(uint32_t flags)
{
    if (overlaystate == ANIM_OVERLAYRUNNING) {
        perform(flags);
        waitloads();
        return overlaystate;
    }
    overlayflags = uint8_t(overlayflags | flags);
    if (overlaystate == ANIM_OVERLAYIDLE) {
        GAME_settimer(1, ANIM_overlaystep);
        overlaystate = ANIM_OVERLAYREQUESTED;
        if (ANIM_overlaystep(0) == 0)
            GAME_killtimer(ANIM_overlaystep);
    }
    return overlaystate;
}

int32_t ANIM_stopoverlay(int32_t value)
{
    if (overlaystate != ANIM_OVERLAYIDLE) {
        // Only the running machine holds the bit; while requested a celebration may hold it.
        if (overlaystate == ANIM_OVERLAYRUNNING)
            celebrationbit = 0;
        overlaystate = ANIM_OVERLAYIDLE;
        overlayflags = 0;
        GAME_killtimer(ANIM_overlaystep);
    }
    return value;
}
