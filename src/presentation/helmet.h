// The flying helmet: now and then a hard hit knocks the ball carrier's helmet off; it flies, tumbles,
// bounces on the turf and lies there until the next play is set up, while he is drawn bare-headed.
// One helmet object per match; its state also goes into each replay frame. Its draws are stream 0.
#pragma once
#include <cstdint>

struct ObjList;
struct ObjRecord;
struct PlayerRec;

// Game start, once the team textures are built: the helmet object in the list (hidden), no owner,
// side 0's textures. HELMET_free at game end; a second call does nothing.
void HELMET_create(ObjList* list, const void* typedata);
void HELMET_free();
// A hit of the carrier: the helmet may fly (or wait for a wrap-up tackle to release).
void HELMET_pop(PlayerRec* carrier, PlayerRec* tackler);
// Per tick from the match step: the helmet back on its owner once the next play is being set up.
void HELMET_update();
// The helmet object's per-tick routine.
void HELMET_tick(ObjRecord* helmet);
// A change of field direction.
void HELMET_flip();
// Around replay playback: the live helmet put aside and back.
void HELMET_hideforreplay();
void HELMET_showafterreplay();

// A replay frame's words 4, 5 and 6 (the bits the helmet owns are rewritten, the others kept).
void HELMET_packreplay(uint32_t words[3], bool mirror);
// The fields the words hold: position (field units), angles (pitch, roll, yaw), whether it is shown,
// and the owner as stored (side 0..3, slot 0..15).
struct HelmetReplay {
    int32_t pos[3];
    int16_t angles[3];
    bool shown;
    uint8_t side, slot;
};
HelmetReplay HELMET_readreplay(const uint32_t words[3]);
// A replayed frame: position and angles; shown: on the owner's head no more (side 0/1, slot 0..10,
// anything else is no owner); not shown: hidden, the owner's helmet back on.
void HELMET_unpackreplay(const int16_t angles[3], const int32_t pos[3], bool shown, int side, int slot);

// The bare-headed player while the helmet flies, else null.
PlayerRec* HELMET_owner();
// While a replay file loads the owner is put aside (side, slot) and back.
void HELMET_saveowner();
void HELMET_restoreowner();
// The owner's side textures removed and applied again.
void HELMET_retexture();

// The module state (tests).
struct HelmetState {
    ObjRecord* object;
    uint8_t ownerside, ownerslot;   // 255 none
    bool flying, pending;
    int32_t direction[2];
    int16_t angle[3];               // pitch, roll, yaw
    int16_t spin[3];
    int32_t saved[3];               // position while a replay runs
    int16_t savedangle[3];          // and angles
    uint8_t savedowner[2];
};
const HelmetState& HELMET_state();
