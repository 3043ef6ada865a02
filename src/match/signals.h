// What the officials show: the signals, the penalty flag and its pick-up, the referee's penalty
// announcement, the four field markers (the chain crew's poles, the down marker and the chain's back
// end) with the measurement they walk out for, and the injury cart.
#pragma once
#include "match/officials.h"
#include <cstdint>

#include "match/playerrec.h"

struct ObjList;
struct ObjRecord;

// Official actions the signals use.
// Signals (animation ids) and their keys.
enum : int32_t { SIGNAL_FIRSTDOWN = 38, SIGNAL_SHORT = 39, SIGNAL_TIMEOUT = 41 };
enum : int32_t { SIGNALKEY_FIRSTDOWN = 2, SIGNALKEY_SHORT = 5, SIGNALKEY_TIMEOUT = 13 };
// Step codes of the flag pick-up, the signal, the markers and the announcement.
enum : uint8_t { STEP_PICKUPFLAG = 69, STEP_GIVESIGNAL = 71, STEP_MARKERS = 72, STEP_ANNOUNCEMENT = 73 };

// Sets the signal to show: 1 when it was set or cleared. A pending signal is replaced only by one
// whose key ranks strictly higher.
int32_t REF_showsignal(int32_t signal, int32_t key);
// Every official in his standing step who takes the action at once gives it as a signal.
void REF_allofficialsaction(int32_t action);
// An official throws the penalty flag of a kind.
void REF_officialsignal(int32_t kind);
// The referee announces the penalty: 1 when he started.
int32_t REF_officialspot();
// The officials gather round the referee for the announcement.
void REF_officialrun();
// The penalty flag object of the match, made inactive in the list.
void REF_createflag(ObjList* list);

// The markers' targets from the line to gain and the line of scrimmage; the markers put on them;
// the markers turned to face the field.
void REF_placemarkers();
void REF_putmarkers();
void REF_turnofficials();
// 1 when user input ends the measurement (between the 301st and the 1999th call while it is pending).
int32_t REF_measurewait();

// Steps.
int16_t REF_pickupflagstart(PlayerRec* player);
int16_t REF_pickupflag(PlayerRec* player);
int16_t REF_givesignalstart(PlayerRec* player);
int16_t REF_givesignal(PlayerRec* player);
int16_t REF_markerstart(PlayerRec* player);
int16_t REF_marker(PlayerRec* player);
int16_t REF_announcestart(PlayerRec* player);
int16_t REF_announce(PlayerRec* player);

// The injury cart.
void REF_helperstart(int32_t kind, PlayerRec* player);
void REF_helperflag();
void REF_helperstore();
void REF_helperrestore(ObjList* list);
void REF_helperhideplayer();
void REF_helpershowplayer();
void REF_helperreset(PlayerRec* player);

// The chain's length in field units: 10 yards, or 20 / 5 under the long and short chain codes.
int32_t REF_chainlength();
