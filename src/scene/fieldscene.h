// The 3D match scene as the match sets it up: sky and precipitation, end zones and the midfield
// logo, the stadium, the field surface with its marking layer, the yard-line fade and turf-wear
// layers, the on-field indicator, player models and team textures, the field-goal net, the
// portraits, the synchronised placement table and the network loading step.
#pragma once
#include <cstdint>

#include "scene/turfwear.h"

struct ObjRecord;

void initskycolour();
void initprecipitation();
// Per tick: the surface model's alpha back to full.
void resetskyalpha();
void initendzones();
// The stadium, surface, layers and placement table from the mesh archive: 0, or in network play the
// exchange's receive result, or PLACEMENT_FAILED after a disconnect.
int32_t initfieldsurface(uint16_t archive);
void initindicator(uint16_t archive, int32_t entry);
void freeindicator();
// The body an on-field indicator follows (its second object link).
void setindicatorlink(ObjRecord* indicator, ObjRecord* target);
// Releases the field texture object (and the match's sprite overlays) at game end.
void freefieldobject();
// A loaded saved game's field: drops the stadium, surface and its layers, end zones, logo, sky, rain,
// snow and ground marks and makes them again for the stadium, weather and teams the game state now
// holds. Draws no random number and keeps the match's ground friction.
void FIELD_rebuild();
void removefgnet();
// The sprite buffer and overlays, the stadium's weather, the scene node and the model detail level.
void initmatchscene();
// The scene node (a group object; its list holds the figures), null before initmatchscene.
ObjRecord* FIELD_scenenode();
void openportraitfile();
void closeportraitfile();
// Two 16-byte placement vectors (x, y, z, w in field units) for an index 0-5: the shared table in a
// network session, else the stadium model's joint (the fixed spots when there is no stadium).
void getsyncedplacement(int32_t a[4], int32_t b[4], int32_t index);
// Between loading steps: the progress counter, and in network play the wait for the peer.
void loadingnetsync();
// The surface class of the chosen surface: 1 grass or wet grass, 2 snow on grass, 3 turf, 4 snow
// on turf, 0 any other.
int getsurfaceclass();

// ---- The choices, for the tests ----

struct SurfaceChoice {
    uint32_t entry, companion;   // surface and marking layer models of "model01.dat"
    int colourrow;
    uint8_t colour[3];
    WearTable wear;
    bool fade;                   // the yard-line fade layer is made
    int32_t traction;            // the match's ground friction scale (16.16)
    uint8_t alpha;               // the marking layer's, end zones' and logo's alpha
};
SurfaceChoice FIELD_choosesurface(int stadium, uint16_t weather, bool turf, bool covered);
const SurfaceChoice& FIELD_surface();
int FIELD_surfaceclass(uint32_t entry);

struct SkyChoice {
    bool open;                   // false: no sky object, clear colour black
    uint32_t entry;              // of "holding.dat"
    uint8_t colour[3];
};
SkyChoice FIELD_choosesky(uint16_t weather, bool night, bool opensky);

// The placement table shared in network play: six records of two 16-byte vectors.
constexpr uint32_t PLACEMENT_BYTES = 192;
constexpr int32_t PLACEMENT_FAILED = -1;
struct PlacementIo {
    int32_t (*send)(const void* data, uint32_t size);
    int32_t (*receive)(void* data, uint32_t size);   // bytes, 0 none yet, negative failure
    int32_t (*service)();
    int32_t (*escape)();                             // nonzero when the user escapes
    uint32_t (*clock)();                             // milliseconds
};
// The host sends its table; both receive the table until exactly 192 bytes arrive (then the table is
// replaced and 192 returned), or PLACEMENT_FAILED after a short or failed receive, an escape or
// 15000 ms; a failure leaves the table as it was.
int32_t FIELD_exchangeplacement(uint8_t table[PLACEMENT_BYTES], bool host, const PlacementIo& io);
// The fixed spots of placement index (yards from the stadium joint table, in field units).
void fixedplacement(int32_t index, int32_t a[4], int32_t b[4]);

struct FieldSceneObjects {
    ObjRecord* stadium;
    ObjRecord* surface;
    ObjRecord* companion;
    ObjRecord* fade;
    ObjRecord* wear;
    ObjRecord* nearzone;
    ObjRecord* farzone;
    ObjRecord* logo;
};
const FieldSceneObjects FIELD_objects();
// Forgets the scene's objects (the object lists own them).
void FIELD_forget();
