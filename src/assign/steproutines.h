// The step routines of the offence and defence modules that fill rows of the assignment table.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// pursuit.cpp
int16_t ASSIGND_pursuestart(PlayerRec* player);
// The routines here share one signature, a PlayerRec pointer in and an int16_t out, so a single
// function pointer type fits them all. A routine whose parameter or return type is changed alone
// no longer fits beside the others in the assignment table.
int16_t ASSIGND_pursue(PlayerRec* player);
// Declared without a start of its own name, unlike the align, lunge, shed and knockdown pairs
// below, so its partner can be found only from the table row that names it.
int16_t ASSIGND_shadowcarrier(PlayerRec* player);
int16_t ASSIGND_alignstart(PlayerRec* player);
int16_t ASSIGND_align(PlayerRec* player);
int16_t ASSIGND_lungestart(PlayerRec* player);
int16_t ASSIGND_lunge(PlayerRec* player);
int16_t ASSIGND_shedstart(PlayerRec* player);
int16_t ASSIGND_shed(PlayerRec* player);
int16_t ASSIGND_knockdownstart(PlayerRec* player);
int16_t ASSIGND_knockdown(PlayerRec* player);
// No start of the same name is declared for this step either; the table row decides what runs
// before it.
int16_t ASSIGND_jam(PlayerRec* player);
// Start of codes 64 and 76: clears the first three work words.
int16_t ASSIGND_clearwork(PlayerRec* player);

// kicking.cpp
int16_t ASSIGND_puntstart(PlayerRec* player);
int16_t ASSIGND_punt(PlayerRec* player);
int16_t ASSIGND_fieldgoalstart(PlayerRec* player);
int16_t ASSIGND_fieldgoal(PlayerRec* player);
int16_t ASSIGND_holderstart(PlayerRec* player);
int16_t ASSIGND_holder(PlayerRec* player);
int16_t ASSIGND_kickoffstart(PlayerRec* player);
int16_t ASSIGND_kickoff(PlayerRec* player);
int16_t ASSIGND_returnstart(PlayerRec* player);
int16_t ASSIGND_return(PlayerRec* player);

// coverage.cpp
int16_t ASSIGND_dropstart(PlayerRec* player);
int16_t ASSIGND_drop(PlayerRec* player);
// A restart beside the start and the step. All three have the same type, so swapping two of them
// in a table row still compiles and shows up only in play.
int16_t ASSIGND_droprestart(PlayerRec* player);
int16_t ASSIGND_manstart(PlayerRec* player);
int16_t ASSIGND_man(PlayerRec* player);
int16_t ASSIGND_zonestart(PlayerRec* player);
int16_t ASSIGND_deepzone(PlayerRec* player);
int16_t ASSIGND_hookstart(PlayerRec* player);
int16_t ASSIGND_hookzone(PlayerRec* player);
int16_t ASSIGND_flatstart(PlayerRec* player);
int16_t ASSIGND_flatzone(PlayerRec* player);
// The hook and flat steps have a start named after them, but none is declared for this one, so
// pairing by name alone does not work in this group.
int16_t ASSIGND_curlzone(PlayerRec* player);

// passing.cpp
int16_t ASSIGNO_passplaystart(PlayerRec* player);
// The step receives nothing but the player, so whatever its start hands on has to travel in the
// player record or in state that both can reach.
int16_t ASSIGNO_passplay(PlayerRec* player);
int16_t ASSIGNO_throwstart(PlayerRec* player);
int16_t ASSIGNO_throwing(PlayerRec* player);

// routes.cpp
int16_t ASSIGNO_routestart(PlayerRec* player);
int16_t ASSIGNO_route(PlayerRec* player);
int16_t ASSIGNO_routerestart(PlayerRec* player);
int16_t ASSIGNO_hotroutestart(PlayerRec* player);
int16_t ASSIGNO_hotroute(PlayerRec* player);
int16_t ASSIGNO_routeblockstart(PlayerRec* player);
int16_t ASSIGNO_routeblock(PlayerRec* player);
int16_t ASSIGNO_cutstart(PlayerRec* player);
int16_t ASSIGNO_cut(PlayerRec* player);
int16_t ASSIGNO_goforballstart(PlayerRec* player);
// No start of this exact name is declared; the routine just above is ASSIGNO_goforballstart, so a
// search for one name misses the other.
int16_t ASSIGNO_gotoball(PlayerRec* player);
int16_t ASSIGNO_catchstart(PlayerRec* player);
int16_t ASSIGNO_catching(PlayerRec* player);

// blocking.cpp
int16_t ASSIGNO_runblockstart(PlayerRec* player);
int16_t ASSIGNO_runblock(PlayerRec* player);
int16_t ASSIGNO_passblockstart(PlayerRec* player);
int16_t ASSIGNO_passblock(PlayerRec* player);
int16_t ASSIGNO_leadblockstart(PlayerRec* player);
int16_t ASSIGNO_leadblock(PlayerRec* player);

// carriermoves.cpp
int16_t ASSIGNO_carrierrunstart(PlayerRec* player);
int16_t ASSIGNO_carrierrun(PlayerRec* player);
int16_t ASSIGNO_spinstart(PlayerRec* player);
int16_t ASSIGNO_spintick(PlayerRec* player);
// The spin and the straight arm are the two moves here with an interrupt routine besides start and
// tick. A change to what their start or tick leaves in the player has to be checked against it
// too.
int16_t ASSIGNO_spininterrupt(PlayerRec* player);
int16_t ASSIGNO_hurdlestart(PlayerRec* player);
int16_t ASSIGNO_hurdletick(PlayerRec* player);
int16_t ASSIGNO_powerstart(PlayerRec* player);
int16_t ASSIGNO_powertick(PlayerRec* player);
int16_t ASSIGNO_goallinestart(PlayerRec* player);
int16_t ASSIGNO_goallinetick(PlayerRec* player);
int16_t ASSIGNO_straightarmstart(PlayerRec* player);
int16_t ASSIGNO_straightarmtick(PlayerRec* player);
int16_t ASSIGNO_straightarminterrupt(PlayerRec* player);
int16_t ASSIGNO_jukestart(PlayerRec* player);
int16_t ASSIGNO_juketick(PlayerRec* player);
int16_t ASSIGNO_burststart(PlayerRec* player);
int16_t ASSIGNO_bursttick(PlayerRec* player);
int16_t ASSIGNO_plantcutstart(PlayerRec* player);
int16_t ASSIGNO_plantcuttick(PlayerRec* player);
int16_t ASSIGNO_fallstart(PlayerRec* player);
int16_t ASSIGNO_falltick(PlayerRec* player);
// Restart of the moves that run along a heading (straight arm, burst): turned half a turn, the
// move's rating change kept as it is.
int16_t ASSIGNO_moverestart(PlayerRec* player);

// returner.cpp
int16_t ASSIGNO_returnerstart(PlayerRec* player);
int16_t ASSIGNO_returner(PlayerRec* player);

// handoff.cpp
int16_t ASSIGNO_handoffstart(PlayerRec* player);
int16_t ASSIGNO_handoff(PlayerRec* player);
int16_t ASSIGNO_fakestart(PlayerRec* player);
int16_t ASSIGNO_faking(PlayerRec* player);

// motion.cpp
int16_t ASSIGNO_presnapstart(PlayerRec* player);
int16_t ASSIGNO_presnap(PlayerRec* player);
int16_t ASSIGNO_motionstepstart(PlayerRec* player);
int16_t ASSIGNO_motionstep(PlayerRec* player);

// afterplay.cpp
int16_t ASSIGNO_tdstart(PlayerRec* player);
int16_t ASSIGNO_tdcelebrate(PlayerRec* player);
int16_t ASSIGNO_latehitstart(PlayerRec* player);
int16_t ASSIGNO_latehit(PlayerRec* player);
int16_t ASSIGNO_clockplaystart(PlayerRec* player);
int16_t ASSIGNO_clockplay(PlayerRec* player);
