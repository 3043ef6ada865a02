// The camera views and the per-frame display step. The main view is a static record that heads the
// view list; up to seven further views come from a record pool. Each view has a camera (angles,
// position, zoom), a screen rectangle, a background colour, a scene (an object list of display
// objects) and an ordering table. updateframe clears the screen, draws every active view in
// order-key order through its table, presents the frame, publishes the ticks elapsed since the
// previous frame, destroys the frame's scratch objects and runs the due system tasks.
#pragma once
#include <cstdint>

struct ObjList;
struct OrderTable;
struct ViewRec;

using ViewCallback = void (*)(ViewRec* view, void* data);
constexpr int32_t VIEWSCALE_UNIT = 4096;

// View flags.
enum : uint16_t {
    VIEW_CREATED = 0x4,
    VIEW_ACTIVE = 0x8,       // drawn by updateframe
    VIEW_MAIN = 0x10,        // the main view's mark
    VIEW_SHAREDTABLE = 0x40, // the ordering table is not the view's own
    VIEW_MIRRORED = 0x100,
    VIEW_CALLBACK = 0x200,
    VIEW_FADING = 0x400,
};

struct ViewRec {
    ViewRec* next;           // the list runs by ascending order key
    uint16_t focal;          // pixels: basefocal x 4096 / zoom
    uint16_t basefocal;      // pixels at zoom 1.0
    uint16_t zoom;           // 4096 = 1.0
    uint16_t targetzoom;
    uint16_t zoomrate;       // per tick
    uint8_t red, green, blue;
    uint16_t right, bottom;  // origin + size
    int16_t angles[3];       // 4096 a turn
    int16_t worldpos[3];     // world units (field position x 4.8)
    int16_t yardpos[3];      // sixteenths of a yard
    // Working fields the match sets: the depth layer and the two scales.
    int32_t layer;
    int32_t scales[2];
    ViewCallback callback;
    void* callbackdata;
    uint16_t x, y, width, height;
    uint16_t depth;          // the main view's display depth
    uint16_t portwidth, portheight;
    uint16_t orderkey;
    uint16_t flags;
    float halfwidth, halfheight;
    float centrex, centrey;
    float recipfocal;
    float widthfrac, heightfrac;
    ObjList* scene;
    OrderTable* table;
    uint8_t fademode;        // the fade steps only while it is 0 or 1
    uint8_t fadelevel;       // 0..255
    int8_t fadestep;         // per tick
};

struct DisplaySettings {
    uint16_t width, height, bitsperpixel, viewpool;
    uint16_t unused[2];
    uint16_t basefocal;
};
extern const DisplaySettings displaysettings;

// The game layer's routines the frame step calls; an empty slot does nothing.
struct DisplayServices {
    int32_t (*endnetgame)();
    void (*netpump)();
    int32_t (*netsetbusy)(int32_t busy);
};
extern DisplayServices displayservices;

extern ViewRec* currentview;
extern uint8_t frameparity;
extern ObjList* frameobjects;
extern uint16_t viewcallbackedges[2];

// A second initviews without killallviews keeps the pool, the command arena and the live views and
// only sets the main view up again.
void initviews(const DisplaySettings* settings = &displaysettings);
void killallviews();
// Null with a message when the pool is used up; every view routine accepts null.
ViewRec* createview(int orderkey, int bucketbits);
// The main view is refused.
void killview(ViewRec* view);
void insertview(ViewRec* view);
void unlinkview(ViewRec* view);
ViewRec* mainview();
// The first view of the list (the main view), for walks with ->next.
ViewRec* firstview();

void setvieworigin(ViewRec* view, int x, int y);
void setviewport(ViewRec* view, int width, int height);
void setviewheightfrac(ViewRec* view, int32_t fraction);
void setviewcolor(ViewRec* view, int red, int green, int blue);
// Red, green, blue of the background; black for no view.
const uint8_t* viewcolour(const ViewRec* view);
void setviewscene(ViewRec* view, ObjList* scene);
ObjList* getviewscene(const ViewRec* view);
void activateview(ViewRec* view);
void getviewangles(const ViewRec* view, int16_t out[3]);
void setviewangles(ViewRec* view, const int16_t angles[3]);
// pos: three 16.16 field coordinates. A mirrored view negates x and y, never z.
void setviewposition(ViewRec* view, const int32_t position[3]);
void setviewcallback(ViewRec* view, ViewCallback callback, void* data);
void clearviewcallback(ViewRec* view);
// The one view, or every view from the main view on when view is null.
void runviewcallbacks(ViewRec* view);
void setviewlayer(ViewRec* view, int32_t layer);
void setviewscales(ViewRec* view, int32_t horizontal, int32_t vertical);

void updateviewzoom(ViewRec* view);
void updateviewgeometry(ViewRec* view);
void buildviewmatrix(ViewRec* view);
void setviewclip(const ViewRec* view);
void stepviewfade(ViewRec* view);
void fadeviewstep(ViewRec* view);
// Suspends and waits while the window is inactive; a headless run is never inactive.
void checkactivation();

// The frame-rate meter: drawn at layer 0 of the application's main 3D view while it is on.
void setmeterview(ViewRec* view);
void setframeratemeter(bool on);
// The table the meter is drawn into this frame, or null.
OrderTable* frameratemetertable();

// Counts flips since the display started; frame N is the N-th flip, from 0.
uint32_t flipcount();

// The per-frame display step.
void updateframe();
// Counts (and captures) a frame that a full-screen player ended itself with waitframe.
void countframe();
