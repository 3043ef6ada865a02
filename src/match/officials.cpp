#include "match/officials.h"

#include "assign/assign.h"
#include "engine/objects.h"
#include "match/collide.h"
#include "match/matchsnap.h"
#include "match/matchtypes.h"
#include "match/player.h"
#include "match/state.h"
#include <cstring>

// PLACEHOLDER: the officials' duties, positioning and animation are not built (they are made at the
// match start without the penalty flag, signals or spots, and wait at the origin): their steps end at
// once and they stand idle; the carrier-down event is not logged; a carrier's forward progress is
// his y.

void REF_updateofficials()
{
    for (PlayerRec& official : gamestate.officials) {
        if (!official.body)
            continue;
        gamestate.currentplayer = &official;
        ASSIGN_update(&official);
        official.hitscratch = 0;
    }
    gamestate.currentplayer = nullptr;
}

void REF_animateofficials() {}
void REF_carrierdown(PlayerRec*) {}
int32_t REF_carrierprogress(const PlayerRec* carrier) { return carrier->body ? carrier->body->pos[1] : 0; }
int16_t REF_stepstart(PlayerRec*) { return 1; }

int16_t REF_false(PlayerRec*) { return 0; }

static constexpr int OFFICIALS = 4;
static constexpr uint8_t STEP_OFFICIALDEFAULT = 66;
static constexpr uint8_t STEP_MARKERDEFAULT = 72;
static constexpr int OBJTYPE_FIELDMARKER = 6;  // the chain and down markers are sprites

void REF_createofficials(ObjList* list, bool resuming)
{
    int16_t clockticks = gamestate.clockticks, secondsleft = gamestate.secondsleft;
    int32_t linetogain = gamestate.linetogain;
    int16_t down = gamestate.down, phase = gamestate.gamephase;
    std::memset(static_cast<void*>(&gamestate), 0, offsetof(GameState, spare) + 1);
    if (resuming) {
        gamestate.clockticks = clockticks;
        gamestate.secondsleft = secondsleft;
        gamestate.linetogain = linetogain;
        gamestate.down = down;
        gamestate.gamephase = phase;
    }
    gamestate.pendingplayclock = PLAYCLOCK_NONE;
    for (int i = 0; i < MATCH_OFFICIALRECORDS; i++) {
        PlayerRec& record = gamestate.officials[i];
        record.side = PLAYERSIDE_OFFICIAL;
        record.slot = uint8_t(i);
        bool official = i < OFFICIALS;
        ObjRecord* body = OBJ_create(list, official ? OBJTYPE_PLAYER : OBJTYPE_FIELDMARKER, nullptr);
        record.body = body;
        if (!body)
            continue;
        body->owner = &record;
        if (official) {
            body->flags = BODY_PLAYERFLAGS;
            COLLIDE_attach(body, VOLUME_OFFICIAL);
            COLLIDE_setvolumepos(body, &collideshapes[SHAPE_STANDING]);
        }
        SNAP_addregion(matchsnapdesc[0], reinterpret_cast<uint8_t*>(body) + OBJ_STATEOFFSET, OBJ_STATESIZE,
                       OBJ_comparestate);
    }
    REF_placeofficials();
    SNAP_addregion(matchsnapdesc[0], &gamestate, uint32_t(GAMESTATE_HEADSIZE), nullptr);
    SNAP_addregion(matchsnapdesc[1], reinterpret_cast<uint8_t*>(&gamestate) + GAMESTATE_DOWNFIRST,
                   uint32_t(GAMESTATE_DOWNSIZE), nullptr);
}

void REF_freeofficials()
{
    for (PlayerRec& record : gamestate.officials)
        record.body = nullptr;
}

void REF_placeofficials()
{
    for (int i = 0; i < MATCH_OFFICIALRECORDS; i++) {
        PlayerRec& record = gamestate.officials[i];
        record.controller = 0;
        if (!record.body)
            continue;
        std::memset(record.body->pos, 0, sizeof record.body->pos);
        std::memset(record.body->vel, 0, sizeof record.body->vel);
        ASSIGN_clear(&record);
        ASSIGN_give(&record, ASSIGN_cmd(i < OFFICIALS ? STEP_OFFICIALDEFAULT : STEP_MARKERDEFAULT));
    }
}
