// Player records with their bodies for tests of running, physics and collisions: plain records in
// the game state's player table and list, with a body set up as a player's at creation.
#pragma once
#include "engine/environment.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"

#include "engine/arena_fixture.h"

#include <cstring>

constexpr int32_t YARDS(int32_t n) { return n * (1 << 20); }

class BodiesTest : public ArenaTest {
protected:
    static constexpr int RECORDS = 32;
    ObjRecord bodies[RECORDS];
    PlayerRec records[RECORDS];
    // The bodies' type data (a player model's, zeroed): their animation state lives there.
    alignas(16) uint8_t modeldata[RECORDS][448];
    int used = 0;
    PlayerRec* tail = nullptr;

    void SetUp() override {
        ArenaTest::SetUp();
        used = 0;
        tail = nullptr;
        RAND_fixseed(true, 0x1234567u);
        RAND_init(7);
        frameticks = 2;
        gamestate = GameState{};
        gamestate.groundfriction = 0x10000;
        PlayFlags = 0;
        arcademode = 0;
        offenceside = 0;
        defenceside = 1;
        envconditions = EnvConditions{};
        std::memset(usersettings, 0, sizeof(usersettings));
        usersettings[USET_MOMENTUM] = 85;
        ball = BallRec{};
        ball.targetx = BALL_NOTARGET;
        PHYS_setbounds(PHYS_MATCHBOX.xmin, PHYS_MATCHBOX.xmax, PHYS_MATCHBOX.ymin, PHYS_MATCHBOX.ymax);
        std::memset(static_cast<void*>(bodies), 0, sizeof(bodies));
        std::memset(static_cast<void*>(records), 0, sizeof(records));
        std::memset(modeldata, 0, sizeof(modeldata));
    }

    void TearDown() override {
        gamestate = GameState{};
        frameticks = 0;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ArenaTest::TearDown();
    }

    // The record's body, set up as a player's at creation, at (x, y) in field units.
    void givebody(PlayerRec* record, int side, int slot, int32_t x, int32_t y) {
        ObjRecord* body = &bodies[used];
        body->data = modeldata[used++];
        body->flags = BODY_PLAYERFLAGS;
        body->friction = 150;
        body->gravity = 0x2000;
        body->stopspeed = 0x1800;
        body->type = OBJTYPE_PLAYER;
        body->owner = record;
        body->pos[0] = x;
        body->pos[1] = y;
        record->body = body;
        record->side = static_cast<uint8_t>(side);
        record->slot = static_cast<uint8_t>(slot);
    }

    // A player of the side, in the table and at the tail of the list.
    PlayerRec* addplayer(int side, int slot, int32_t x, int32_t y) {
        PlayerRec* record = &records[used];
        givebody(record, side, slot, x, y);
        record->crossingx = PLAYER_NOCROSSING;
        if (side == offenceside) record->flags |= PLAYERFLAG_OFFENCE;
        gamestate.players[side][slot] = record;
        record->prev = tail;
        if (tail) tail->next = record;
        else gamestate.playerlist = record;
        tail = record;
        return record;
    }

    // An official or marker record with a body.
    PlayerRec* addofficial(int slot, int32_t x, int32_t y) {
        PlayerRec* record = &gamestate.officials[slot];
        givebody(record, PLAYERSIDE_OFFICIAL, slot, x, y);
        return record;
    }
};
