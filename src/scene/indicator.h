// The on-field indicator: an arrow at the edge of a box around the screen centre that points to a
// marked player whose figure was not drawn this frame. Indicators are objects of type 4 of the match's
// object table; the controller code makes one per marked player, links it to the player's body and
// figure and colours it. The arrows share one picture of five cells.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr int OBJTYPE_FIELDINDICATOR = 4;
constexpr uint32_t INDICATOR_LAYER = 20;
constexpr int32_t INDICATOR_ARTDEPTH = 40;
constexpr uint8_t INDICATOR_ALPHA = 170;
// The box the match gives its indicators (halved: the size is stored doubled).
constexpr int32_t INDICATOR_BOXWIDTH = 150, INDICATOR_BOXHEIGHT = 108;

struct FieldIndicator {
    ObjRecord* tracked;      // the object the arrow points to
    ObjRecord* model;        // the figure whose culled flag decides whether it shows
    int16_t halfwidth, halfheight;   // stored doubled
    int16_t lastx, lasty;
    uint8_t red, green, blue;
};

// Directions: 0 up, 1 up-right, 2 right, 3 down-right, 4 down, 5 down-left, 6 left, 7 up-left,
// 8 inside the box (nothing drawn).
constexpr int32_t INDICATOR_INSIDE = 8;

void initindicator(uint16_t archive, int32_t entry);
void freeindicator();
void indicatorcreate(ObjRecord* object, const void* argument);
int32_t indicatordraw(ObjRecord* object, void* table);
void setindicatorimage(ObjRecord* indicator, ObjRecord* tracked);
void setindicatorlink(ObjRecord* indicator, ObjRecord* model);
void setindicatorsize(ObjRecord* indicator, int32_t a, int32_t b);
void setindicatorcolour(ObjRecord* indicator, uint8_t red, uint8_t green, uint8_t blue);
// The layer routine.
void drawindicator(ObjRecord* object);

// The placement rule: a projected point (whole pixels; behind is true when its depth is below 100)
// against the box (left, top, right, bottom) with the arrow step cap w = W >> 2, and the view size.
struct IndicatorPlace {
    int32_t x, y;
    int32_t direction;
};
IndicatorPlace INDICATOR_place(int32_t x, int32_t y, bool behind, int32_t viewwidth, int32_t viewheight,
                               const int32_t box[4], int32_t w);
// The cell of a direction: its (u, v) in the picture and whether it is mirrored left to right.
struct IndicatorCell {
    int16_t u, v;
    bool mirrored;
};
IndicatorCell INDICATOR_cell(int32_t direction);
// The art's size, 0 without a picture.
int32_t INDICATOR_artwidth();
int32_t INDICATOR_artheight();
