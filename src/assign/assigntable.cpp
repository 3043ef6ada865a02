// The assignment table: the five routines of each of the 77 step codes, in the order start, tick,
// user control, can-interrupt, restart, and the force-feedback pair a step plays when it becomes current
// under a user's controller. A start of none (null) does not finish the step.
#include "assign/assign.h"
#include "assign/steproutines.h"
#include "league/injuries.h"
#include "match/humancontrol.h"
#include "match/officials.h"
#include "match/signals.h"
#include "match/wrapup.h"
#include "presentation/celebration.h"

// Maps a step code to the routines that run it, and to the feedback felt when it starts, purely by
// position: the code is the index, and the numbers at the row ends are only labels. A row put in
// the middle would therefore shift the meaning of the codes after it, in both tables. Stock yes
// and no routines fill columns that need no logic; row 55 uses yes for start and tick, so it
// finishes at once. Null is not confined to the start column: row 49 has no tick and row 51 no
// user control or restart, so callers cannot assume an entry is set.
const AssignRow AssignTable[ASSIGN_CODES] = {
    {nullptr, ASSIGN_idle, JOY_anycontrol, ASSIGN_true, REF_false},  // 0
    {ASSIGN_waitstart, ASSIGN_wait, JOY_waitcontrol, ASSIGN_true, REF_false},  // 1
    {ASSIGN_walkstart, ASSIGN_walk, JOY_anycontrol, ASSIGN_walkinterrupt, ASSIGN_walkstart},  // 2
    {ASSIGN_targetstart, ASSIGN_walktotarget, REF_false, ASSIGN_walkinterrupt, ASSIGN_targetstart},  // 3
    {ASSIGN_stancestart, ASSIGN_stance, JOY_stancecontrol, REF_false, REF_false},  // 4
    {ASSIGN_divestart, ASSIGN_dive, JOY_switchonly, REF_false, REF_false},  // 5
    {ASSIGN_liestart, ASSIGN_lie, JOY_switchonly, REF_false, REF_false},  // 6
    {nullptr, ASSIGN_getup, JOY_switchonly, REF_false, REF_false},  // 7
    {ASSIGNO_returnerstart, ASSIGNO_returner, JOY_offencecontrol, ASSIGN_true, REF_false},  // 8
    {ASSIGNO_carrierrunstart, ASSIGNO_carrierrun, JOY_carriercontrol, ASSIGN_true, ASSIGNO_carrierrunstart},  // 9
    {ASSIGNO_routestart, ASSIGNO_route, JOY_anycontrol, ASSIGN_true, ASSIGNO_routerestart},  // 10
    {ASSIGNO_handoffstart, ASSIGNO_handoff, REF_false, REF_false, REF_false},  // 11
    {ASSIGNO_goforballstart, ASSIGNO_gotoball, JOY_anycontrol, ASSIGN_true, ASSIGNO_goforballstart},  // 12
    {ASSIGN_chasestart, ASSIGN_chaseball, JOY_anycontrol, ASSIGN_true, ASSIGN_chasestart},  // 13
    {ASSIGNO_throwstart, ASSIGNO_throwing, JOY_dropcontrol, REF_false, REF_false},  // 14
    {ASSIGNO_hotroutestart, ASSIGNO_hotroute, JOY_anycontrol, ASSIGN_true, ASSIGNO_hotroutestart},  // 15
    {ASSIGNO_routeblockstart, ASSIGNO_routeblock, JOY_anycontrol, ASSIGN_true, ASSIGNO_routerestart},  // 16
    {ASSIGNO_runblockstart, ASSIGNO_runblock, JOY_anycontrol, ASSIGN_true, ASSIGNO_runblockstart},  // 17
    {ASSIGND_pursuestart, ASSIGND_pursue, JOY_anycontrol, ASSIGN_true, ASSIGND_pursuestart},  // 18
    {ASSIGNO_passplaystart, ASSIGNO_passplay, JOY_passcontrol, ASSIGN_true, ASSIGNO_passplaystart},  // 19
    {ASSIGNO_spinstart, ASSIGNO_spintick, JOY_switchonly, ASSIGNO_spininterrupt, REF_false},  // 20
    {ASSIGNO_hurdlestart, ASSIGNO_hurdletick, JOY_switchonly, REF_false, REF_false},  // 21
    {ASSIGND_dropstart, ASSIGND_drop, JOY_anycontrol, ASSIGN_true, ASSIGND_droprestart},  // 22
    {ASSIGN_leapstart, ASSIGN_leap, JOY_switchonly, REF_false, REF_false},  // 23
    {ASSIGNO_powerstart, ASSIGNO_powertick, JOY_moveonly, REF_false, REF_false},  // 24
    {ASSIGND_manstart, ASSIGND_man, JOY_anycontrol, ASSIGN_true, ASSIGND_manstart},  // 25
    {ASSIGN_tackledstart, ASSIGN_tackled, JOY_switchonly, REF_false, REF_false},  // 26
    {ASSIGNO_passblockstart, ASSIGNO_passblock, JOY_anycontrol, ASSIGN_true, ASSIGNO_passblockstart},  // 27
    {nullptr, ASSIGND_shadowcarrier, JOY_anycontrol, ASSIGN_true, REF_false},  // 28
    {ASSIGNO_cutstart, ASSIGNO_cut, JOY_anycontrol, ASSIGN_true, ASSIGNO_cutstart},  // 29
    {ASSIGND_alignstart, ASSIGND_align, JOY_presnapcontrol, ASSIGN_true, ASSIGND_alignstart},  // 30
    {ASSIGND_lungestart, ASSIGND_lunge, JOY_switchonly, REF_false, REF_false},  // 31
    {ASSIGND_puntstart, ASSIGND_punt, JOY_kickcontrol, REF_false, REF_false},  // 32
    {ASSIGND_fieldgoalstart, ASSIGND_fieldgoal, JOY_kickcontrol, REF_false, REF_false},  // 33
    {ASSIGND_holderstart, ASSIGND_holder, JOY_switchonly, REF_false, REF_false},  // 34
    {ASSIGND_kickoffstart, ASSIGND_kickoff, JOY_kickcontrol, REF_false, REF_false},  // 35
    {ASSIGND_returnstart, ASSIGND_return, JOY_anycontrol, ASSIGN_true, REF_false},  // 36
    {ASSIGNO_tdstart, ASSIGNO_tdcelebrate, REF_false, REF_false, REF_false},  // 37
    {ASSIGNO_latehitstart, ASSIGNO_latehit, JOY_anycontrol, REF_false, REF_false},  // 38
    {ASSIGNO_presnapstart, ASSIGNO_presnap, JOY_anycontrol, REF_false, REF_false},  // 39
    {ASSIGNO_catchstart, ASSIGNO_catching, JOY_moveonly, REF_false, REF_false},  // 40
    {ASSIGNO_goallinestart, ASSIGNO_goallinetick, REF_false, REF_false, REF_false},  // 41
    {ASSIGNO_clockplaystart, ASSIGNO_clockplay, REF_false, REF_false, REF_false},  // 42
    {ASSIGND_zonestart, ASSIGND_deepzone, JOY_anycontrol, ASSIGN_true, ASSIGND_zonestart},  // 43
    {ASSIGND_hookstart, ASSIGND_hookzone, JOY_anycontrol, ASSIGN_true, ASSIGND_hookstart},  // 44
    {ASSIGND_flatstart, ASSIGND_flatzone, JOY_anycontrol, ASSIGN_true, ASSIGND_flatstart},  // 45
    {ASSIGND_zonestart, ASSIGND_curlzone, JOY_anycontrol, ASSIGN_true, ASSIGND_zonestart},  // 46
    {ASSIGNO_leadblockstart, ASSIGNO_leadblock, JOY_anycontrol, ASSIGN_true, ASSIGNO_leadblockstart},  // 47
    {ASSIGND_shedstart, ASSIGND_shed, JOY_anycontrol, ASSIGN_true, ASSIGND_shedstart},  // 48
    {nullptr, nullptr, JOY_anycontrol, ASSIGN_true, REF_false},  // 49
    {ASSIGNO_straightarmstart, ASSIGNO_straightarmtick, JOY_anycontrol, ASSIGNO_straightarminterrupt, ASSIGNO_moverestart},  // 50
    {CELEB_stepstart, CELEB_steptick, nullptr, CELEB_stepinterrupt, nullptr},  // 51
    {WRAP_tacklerstart, WRAP_tacklertick, REF_false, WRAP_release, REF_false},  // 52
    {WRAP_carrierstart, WRAP_carriertick, JOY_wrapcontrol, WRAP_release, REF_false},  // 53
    {ASSIGNO_fakestart, ASSIGNO_faking, REF_false, ASSIGN_true, ASSIGNO_fakestart},  // 54
    {ASSIGN_true, ASSIGN_true, JOY_anycontrol, ASSIGN_true, REF_false},  // 55
    {ASSIGNO_motionstepstart, ASSIGNO_motionstep, REF_false, ASSIGN_true, ASSIGNO_motionstepstart},  // 56
    {ASSIGNO_jukestart, ASSIGNO_juketick, JOY_moveonly, REF_false, ASSIGNO_jukestart},  // 57
    {ASSIGNO_burststart, ASSIGNO_bursttick, JOY_moveonly, REF_false, ASSIGNO_moverestart},  // 58
    {ASSIGNO_plantcutstart, ASSIGNO_plantcuttick, JOY_moveonly, REF_false, ASSIGNO_plantcutstart},  // 59
    {ASSIGNO_fallstart, ASSIGNO_falltick, REF_false, REF_false, ASSIGNO_fallstart},  // 60
    {ASSIGND_knockdownstart, ASSIGND_knockdown, REF_false, REF_false, ASSIGND_knockdownstart},  // 61
    {ASSIGN_parkstart, ASSIGN_park, REF_false, ASSIGN_parkinterrupt, ASSIGN_parkstart},  // 62
    {ASSIGN_reactstart, ASSIGN_react, JOY_anycontrol, ASSIGN_true, ASSIGN_reactstart},  // 63
    {ASSIGND_clearwork, ASSIGND_jam, JOY_anycontrol, ASSIGN_true, ASSIGND_clearwork},  // 64
    {WRAP_joinstart, WRAP_jointick, REF_false, WRAP_release, REF_false},  // 65
    {REF_standstart, REF_stand, REF_false, ASSIGN_true, REF_standstart},  // 66
    {REF_fetchstart, REF_fetch, REF_false, ASSIGN_true, REF_fetchstart},  // 67
    {REF_spotstart, REF_spot, REF_false, ASSIGN_true, REF_spotstart},  // 68
    {REF_pickupflagstart, REF_pickupflag, REF_false, ASSIGN_true, REF_pickupflagstart},  // 69
    {REF_hitpausestart, REF_hitpause, REF_false, ASSIGN_true, REF_hitpausestart},  // 70
    {REF_givesignalstart, REF_givesignal, REF_false, ASSIGN_true, REF_false},  // 71
    {REF_markerstart, REF_marker, REF_false, ASSIGN_true, REF_false},  // 72
    {REF_announcestart, REF_announce, REF_false, ASSIGN_true, REF_false},  // 73
    {REF_userofficialstart, REF_userofficial, JOY_spotcontrol, ASSIGN_true, REF_userofficialstart},  // 74
    {REF_respotstart, REF_respot, REF_false, ASSIGN_true, REF_respotstart},  // 75
    {ASSIGND_clearwork, INJ_step, REF_false, ASSIGN_true, ASSIGND_clearwork},  // 76
};

// Must keep the same order and length as AssignTable; a pair left out would move the later ones
// and leave a silent {0, 0} at the end. The rows hold 13 pairs, so the lines begin at codes 0, 13,
// 26, 39, 52 and 65, the last with 12. Code 31 is thus the sixth pair of the third line, {2, 7}:
// profile 2 and effect 7. A first value of 6 is ASSIGNFORCE_KEEP, which leaves the device's
// profile alone, whereas 0 there is a profile like the others; only a second value of 0 means
// nothing is played.
const AssignForce AssignForceTable[ASSIGN_CODES] = {
    {0, 0}, {6, 0}, {1, 0}, {1, 0}, {6, 0}, {3, 2}, {0, 0}, {6, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0},
    {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}, {1, 0}, {1, 4}, {3, 2}, {1, 7}, {3, 2}, {1, 7}, {2, 0},
    {4, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 7}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {0, 0}, {2, 0},
    {1, 7}, {1, 0}, {1, 0}, {6, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {1, 7}, {1, 0}, {1, 0}, {0, 0},
    {2, 0}, {1, 0}, {6, 0}, {6, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0},
    {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {0, 0}, {0, 0}, {0, 0},
};
