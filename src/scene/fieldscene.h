// The 3D match scene as the match sets it up: sky and precipitation, end zones, the field surface,
// the on-field indicator, player models and team textures, the field-goal net, the portraits, the
// synchronised placement table and the network loading step.
#pragma once
#include <cstdint>

struct ObjRecord;

void initskycolour();
void initprecipitation();
void resetskyalpha();
void initendzones();
void initfieldsurface(int32_t row);
void initindicator(uint16_t archive, int32_t entry);
void freeindicator();
// The body an on-field indicator follows (its second object link).
void setindicatorlink(ObjRecord* indicator, ObjRecord* target);
void freefieldobject();
void removefgnet();
void initmatchscene();
void openportraitfile();
void closeportraitfile();
// Two 16-byte placement vectors (x, y, z, w in field units) for an index.
void getsyncedplacement(int32_t a[4], int32_t b[4], int32_t index);
// Between loading steps: the progress counter, and in network play the wait for the peer.
void loadingnetsync();
// A turf-wear mark on the field (field units) of a strength.
void addfieldwear(int32_t x, int32_t y, int32_t strength);
