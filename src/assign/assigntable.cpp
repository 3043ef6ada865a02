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

const AssignRow AssignTable[ASSIGN_CODES] = {
    {nullptr, ASSIGN_idle, JOY_userdefault, ASSIGN_true, REF_false},  // 0
    {ASSIGN_waitstart, ASSIGN_wait, JOY_userwait, ASSIGN_true, REF_false},  // 1
    {ASSIGN_walkstart, ASSIGN_walk, JOY_userdefault, ASSIGN_walkinterrupt, ASSIGN_walkstart},  // 2
    {ASSIGN_targetstart, ASSIGN_walktotarget, REF_false, ASSIGN_walkinterrupt, ASSIGN_targetstart},  // 3
    {ASSIGN_stancestart, ASSIGN_stance, JOY_userlive, REF_false, REF_false},  // 4
    {ASSIGN_divestart, ASSIGN_dive, JOY_userbuttons, REF_false, REF_false},  // 5
    {ASSIGN_liestart, ASSIGN_lie, JOY_userbuttons, REF_false, REF_false},  // 6
    {nullptr, ASSIGN_getup, JOY_userbuttons, REF_false, REF_false},  // 7
    {ASSIGNO_returnerstart, REF_false, JOY_userreturner, ASSIGN_true, REF_false},  // 8
    {ASSIGNO_carrierrunstart, REF_false, JOY_carriercontrol, ASSIGN_true, ASSIGNO_carrierrunstart},  // 9
    {ASSIGNO_routestart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_routestart},  // 10
    {ASSIGNO_handoffstart, REF_false, REF_false, REF_false, REF_false},  // 11
    {ASSIGNO_goforballstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_goforballstart},  // 12
    {ASSIGN_chasestart, ASSIGN_chaseball, JOY_userdefault, ASSIGN_true, ASSIGN_chasestart},  // 13
    {ASSIGNO_throwstart, REF_false, JOY_userthrow, REF_false, REF_false},  // 14
    {ASSIGNO_hotroutestart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_hotroutestart},  // 15
    {ASSIGNO_routeblockstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_routeblockstart},  // 16
    {ASSIGNO_runblockstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_runblockstart},  // 17
    {ASSIGND_pursuestart, ASSIGND_pursue, JOY_userdefault, ASSIGN_true, ASSIGND_pursuestart},  // 18
    {ASSIGNO_passplaystart, REF_false, JOY_userpassplay, ASSIGN_true, ASSIGNO_passplaystart},  // 19
    {ASSIGNO_spinstart, REF_false, JOY_userbuttons, ASSIGN_true, REF_false},  // 20
    {ASSIGNO_hurdlestart, REF_false, JOY_userbuttons, REF_false, REF_false},  // 21
    {ASSIGND_dropstart, ASSIGND_drop, JOY_userdefault, ASSIGN_true, ASSIGND_droprestart},  // 22
    {ASSIGN_leapstart, ASSIGN_leap, JOY_userbuttons, REF_false, REF_false},  // 23
    {ASSIGNO_powerstart, REF_false, JOY_usersteer, REF_false, REF_false},  // 24
    {ASSIGND_manstart, ASSIGND_man, JOY_userdefault, ASSIGN_true, ASSIGND_manstart},  // 25
    {ASSIGN_tackledstart, ASSIGN_tackled, JOY_userbuttons, REF_false, REF_false},  // 26
    {ASSIGNO_passblockstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_passblockstart},  // 27
    {nullptr, ASSIGND_shadowcarrier, JOY_userdefault, ASSIGN_true, REF_false},  // 28
    {ASSIGNO_cutstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_cutstart},  // 29
    {ASSIGND_alignstart, ASSIGND_align, JOY_userpresnap, ASSIGN_true, ASSIGND_alignstart},  // 30
    {ASSIGND_lungestart, ASSIGND_lunge, JOY_userbuttons, REF_false, REF_false},  // 31
    {ASSIGND_puntstart, ASSIGND_punt, JOY_kickmeter, REF_false, REF_false},  // 32
    {ASSIGND_fieldgoalstart, ASSIGND_fieldgoal, JOY_kickmeter, REF_false, REF_false},  // 33
    {ASSIGND_holderstart, ASSIGND_holder, JOY_userbuttons, REF_false, REF_false},  // 34
    {ASSIGND_kickoffstart, ASSIGND_kickoff, JOY_kickmeter, REF_false, REF_false},  // 35
    {ASSIGND_returnstart, ASSIGND_return, JOY_userdefault, ASSIGN_true, REF_false},  // 36
    {ASSIGNO_tdstart, ASSIGNO_tdcelebrate, REF_false, REF_false, REF_false},  // 37
    {ASSIGNO_latehitstart, ASSIGNO_latehit, JOY_userdefault, REF_false, REF_false},  // 38
    {ASSIGNO_presnapstart, ASSIGNO_presnap, JOY_userdefault, REF_false, REF_false},  // 39
    {ASSIGNO_catchstart, REF_false, JOY_usersteer, REF_false, REF_false},  // 40
    {ASSIGNO_goallinestart, REF_false, REF_false, REF_false, REF_false},  // 41
    {ASSIGNO_clockplaystart, ASSIGNO_clockplay, REF_false, REF_false, REF_false},  // 42
    {ASSIGND_zonestart, ASSIGND_deepzone, JOY_userdefault, ASSIGN_true, ASSIGND_zonestart},  // 43
    {ASSIGND_hookstart, ASSIGND_hookzone, JOY_userdefault, ASSIGN_true, ASSIGND_hookstart},  // 44
    {ASSIGND_flatstart, ASSIGND_flatzone, JOY_userdefault, ASSIGN_true, ASSIGND_flatstart},  // 45
    {ASSIGND_zonestart, ASSIGND_curlzone, JOY_userdefault, ASSIGN_true, ASSIGND_zonestart},  // 46
    {ASSIGNO_leadblockstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_leadblockstart},  // 47
    {ASSIGND_shedstart, ASSIGND_shed, JOY_userdefault, ASSIGN_true, ASSIGND_shedstart},  // 48
    {nullptr, nullptr, JOY_userdefault, ASSIGN_true, REF_false},  // 49
    {ASSIGNO_straightarmstart, REF_false, JOY_userdefault, ASSIGN_true, ASSIGNO_straightarmstart},  // 50
    {CELEB_start, REF_false, REF_false, ASSIGN_true, REF_false},  // 51
    {WRAP_tacklerstart, WRAP_tacklertick, REF_false, WRAP_release, REF_false},  // 52
    {WRAP_carrierstart, WRAP_carriertick, JOY_userwrapcarrier, WRAP_release, REF_false},  // 53
    {ASSIGNO_fakestart, REF_false, REF_false, ASSIGN_true, ASSIGNO_fakestart},  // 54
    {ASSIGN_true, ASSIGN_true, JOY_userdefault, ASSIGN_true, REF_false},  // 55
    {ASSIGNO_motionstepstart, ASSIGNO_motionstep, REF_false, ASSIGN_true, ASSIGNO_motionstepstart},  // 56
    {ASSIGNO_jukestart, REF_false, JOY_usersteer, REF_false, ASSIGNO_jukestart},  // 57
    {ASSIGNO_burststart, REF_false, JOY_usersteer, REF_false, ASSIGNO_burststart},  // 58
    {ASSIGNO_plantcutstart, REF_false, JOY_usersteer, REF_false, ASSIGNO_plantcutstart},  // 59
    {ASSIGNO_fallstart, REF_false, REF_false, REF_false, ASSIGNO_fallstart},  // 60
    {ASSIGND_knockdownstart, ASSIGND_knockdown, REF_false, REF_false, ASSIGND_knockdownstart},  // 61
    {ASSIGN_parkstart, ASSIGN_park, REF_false, ASSIGN_parkinterrupt, ASSIGN_parkstart},  // 62
    {ASSIGN_reactstart, ASSIGN_react, JOY_userdefault, ASSIGN_true, ASSIGN_reactstart},  // 63
    {ASSIGND_clearwork, ASSIGND_jam, JOY_userdefault, ASSIGN_true, ASSIGND_clearwork},  // 64
    {WRAP_joinstart, WRAP_jointick, REF_false, WRAP_release, REF_false},  // 65
    {REF_standstart, REF_stand, REF_false, ASSIGN_true, REF_standstart},  // 66
    {REF_fetchstart, REF_fetch, REF_false, ASSIGN_true, REF_fetchstart},  // 67
    {REF_spotstart, REF_spot, REF_false, ASSIGN_true, REF_spotstart},  // 68
    {REF_pickupflagstart, REF_pickupflag, REF_false, ASSIGN_true, REF_pickupflagstart},  // 69
    {REF_hitpausestart, REF_hitpause, REF_false, ASSIGN_true, REF_hitpausestart},  // 70
    {REF_givesignalstart, REF_givesignal, REF_false, ASSIGN_true, REF_false},  // 71
    {REF_markerstart, REF_marker, REF_false, ASSIGN_true, REF_false},  // 72
    {REF_announcestart, REF_announce, REF_false, ASSIGN_true, REF_false},  // 73
    {REF_userofficialstart, REF_userofficial, JOY_userofficial, ASSIGN_true, REF_userofficialstart},  // 74
    {REF_respotstart, REF_respot, REF_false, ASSIGN_true, REF_respotstart},  // 75
    {ASSIGND_clearwork, INJ_step, REF_false, ASSIGN_true, ASSIGND_clearwork},  // 76
};

const AssignForce AssignForceTable[ASSIGN_CODES] = {
    {0, 0}, {6, 0}, {1, 0}, {1, 0}, {6, 0}, {3, 2}, {0, 0}, {6, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0},
    {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}, {1, 0}, {1, 4}, {3, 2}, {1, 7}, {3, 2}, {1, 7}, {2, 0},
    {4, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 7}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {0, 0}, {2, 0},
    {1, 7}, {1, 0}, {1, 0}, {6, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {1, 7}, {1, 0}, {1, 0}, {0, 0},
    {2, 0}, {1, 0}, {6, 0}, {6, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0},
    {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {0, 0}, {0, 0}, {0, 0},
};
