// The net behind the goal posts: it rises for kicks at goal, catches the ball that flies into it and
// drops after the play. One net at a time, an object of type 18 of the match's object table whose
// per-tick routine moves it and tests the ball; its draw builds a 17 x 17 point mesh, dented where
// the ball struck.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr int OBJTYPE_FGNET = 18;
constexpr uint32_t FGNET_LAYER = 19;
constexpr int32_t FGNET_FULLHEIGHT = 75497472;   // 15 yards in net units
constexpr int32_t FGNET_SPEED = 503316;          // per tick
constexpr uint32_t FGNET_FIRSTTEXTURE = 99;      // three weaves of "holding.dat", near to far
constexpr int FGNET_POINTS = 17;

void createfgnet();
void raisefgnet();
// Starts the net dropping; the net object or null.
ObjRecord* lowerfgnet();
bool isfgnetup();
// The net's object, null when there is none (a replay hides it without touching its state).
ObjRecord* FGNET_object();
void removefgnet();

// Object type routines.
void fgnetcreate(ObjRecord* object, const void* argument);
void fgnetdestroy(ObjRecord* object);
int32_t fgnetdraw(ObjRecord* object, void* table);
// The per-tick routine: the ball test, then the motion by the step's ticks.
void fgnettick(ObjRecord* object);
void fgnetstep(int32_t ticks);
// The ball test against the ball body; true while the ball is inside the net's box.
bool ballhitsfgnet(ObjRecord* ball);
// The dent at a mesh point (net units, 0 without a hit).
int32_t fgnetdent(int32_t column, int32_t row);
// Builds the mesh and draws it into the current view.
void buildfgnet();
void drawfgnet(ObjRecord* object);

// Commentary on the game situation after a play.
void commentsituation();

// The net's state, for the tests.
struct FgNetState {
    bool present;
    int32_t height, speed;
    int32_t hit, hitacross, hitdepth;
    int16_t farend;       // 1: the net stands at the field's negative end
};
FgNetState FGNET_state();
// The mesh point (column, row) as built last: view-space x, y, depth (16.16).
void FGNET_meshpoint(int32_t column, int32_t row, int32_t out[3]);
uint8_t FGNET_sag(int32_t i);
// Tests: the weaves' archive instead of "holding.dat" (ARC_NONE: the match's own again).
void FGNET_setarchive(uint16_t archive);
// Tests: the list the net is made in instead of the match's object list (null: the match's again).
struct ObjList;
void FGNET_setlist(ObjList* list);
