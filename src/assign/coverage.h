// The pass-coverage steps' shared routines: the zone boxes as the zone steps see them, the receivers
// of the offence's receiver list inside a box, the pick-up and the mirroring of a man defender.
//
// Box numbers are those of the zone-box table (0..12) and the moving hook box 14.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

constexpr int ZONE_HOOKBOX = 14;

// Work words of the man-coverage step (code 25); word 0 is MANWORK_COVERED (an offence slot, -1 none).
enum : int { MAN_TIME = 1, MAN_REACT = 2, MAN_TECHNIQUE = 3, MAN_INTECHNIQUE = 4, MAN_AIM = 5, MAN_SPEED = 6 };
// Work words of the zone steps (codes 43 to 46).
enum : int {
    ZONE_TIME = 0, ZONE_COUNTDOWN = 1, ZONE_AIM = 2, ZONE_SPEED = 3,
    ZONE_TARGETX = 4,      // code 44: the hook's centre x
    ZONE_FOLLOWED = 5,     // code 44: the followed receiver, offence slot + 1 (0 none)
    ZONE_REFY = 6,         // code 44: the reference y
    ZONE_FLATFLAG = 4,     // code 45: the first phase of a pick-up
};
constexpr int32_t AIM_NONE = -1;
constexpr int32_t SPEED_COVER = 52428;   // 0.8, the zones' closing speed

// The centre of a box; box 14 is the hook's: its target x and the spot's y + 7.5 yards.
void ASSIGND_zonecentre(const PlayerRec* defender, int box, int32_t out[2]);
// -1 for a box on the left sideline, 1 on the right, 0 inside (and for any other number).
int ASSIGND_zoneside(int box);
// The receivers strictly inside the box; sets every receiver's in-zone flag.
int ASSIGND_receiversinzone(const PlayerRec* defender, int box);
// The x range of the defender's hook box, shared with his hook neighbours.
void ASSIGND_hookbox(const PlayerRec* defender, int32_t* xlow, int32_t* xhigh);
// The n-th flagged receiver, the shallowest moved towards the back; null when none.
PlayerRec* ASSIGND_zonereceiver(int n);
// The n-th flagged receiver by x from the box's sideline (from the right for any box not on the left).
PlayerRec* ASSIGND_zonereceiverbyside(int box, int n);
bool ASSIGND_isinzone(const PlayerRec* player);
bool ASSIGND_facingball(const PlayerRec* defender, int32_t tolerance);
// The pick-up score of the offence's player in the slot: 200 - yards away, or -1.
int32_t ASSIGND_pickreceiver(int slot, const PlayerRec* defender);
// Sets the man defender's aim from his covered receiver.
void ASSIGND_mirrorpath(PlayerRec* defender);
// The defender slots whose script in the defence's play holds a deep-zone step.
int ASSIGND_countdeepzones();
