// The two mouse-driven widgets of the menus built on the pointer's drag support: the speaker dial
// (four handles dragged around a circle to place the four speakers) and the team-logo drag list (a
// pop-out panel of 31 logos from a picture cache, dragged onto drop targets of the screens).
#pragma once
#include <cstdint>

#include "ui/gobjrecords.h"
#include "ui/pointer.h"

struct ObjRecord;
struct ObjList;
struct PicCache;

// The dial: its panel's image (the front end's set), the handles 101-104 (handle 101 + n stands for
// speaker n), and the part a screen binds its own routine to.
constexpr uint16_t DIAL_PANEL = 1408;
constexpr uint8_t DIAL_FIRSTHANDLE = 101, DIAL_LASTHANDLE = 104, DIAL_BUTTON = 105;
constexpr uint16_t DIAL_HOTHANDLE = 1, DIAL_HOTBUTTON = 2;

// The drag list: panel image, layer, its text table (text 1 its title) and picture table, logo parts and picture slots
// 101-131, the picture the drag shows (the table's first slot), and "tmsmlogo.dat".
constexpr uint16_t DRAGLIST_PANEL = 848, DRAGLIST_DRAGIMAGE = 1412;
constexpr uint16_t DRAGLIST_LAYER = 3;
constexpr uint32_t DRAGLIST_TEXTS = 181, DRAGLIST_PICTURES = 132;
constexpr uint8_t DRAGLIST_FIRSTPART = 101;
constexpr int32_t DRAGLIST_LOGOS = 31;
constexpr uint16_t DRAGLIST_HOTLOGO = 1, DRAGLIST_HOTBUTTON = 2;
constexpr uint32_t DRAGLIST_LOGOTABLE = 2688;   // 224 entries
constexpr uint32_t DRAGLIST_LOGOENTRIES = DRAGLIST_LOGOTABLE / 12;
constexpr int DRAGLIST_LOGOSIZE = 32;
constexpr int16_t DRAGLIST_X = 112, DRAGLIST_Y = 120, DRAGLIST_CELL = 52, DRAGLIST_COLUMNS = 8;

// The dial's geometry, measured from the handles when the dial is set up.
struct DialGeometry {
    int16_t centrey, centrex, radius;
};

// Binds `part` of the dial panel to the routine and handles 101-104 to a new drag source; measures
// the geometry. The drag source (the caller frees it with MEM_free), null when none could be made.
DragSource* setdialdrag(ObjRecord* dial, PointerRoutine routine, uint8_t part);
// Places a handle at a 12-bit angle; with tell 1 the speaker is told (angle x 16). A handle already
// standing there is left alone.
void placedialhandle(uint8_t handle, int32_t angle, int32_t tell);
void setdialpreset(ObjRecord* dial, int32_t preset);
int32_t dragaccept(uint32_t item, int32_t index, void* user);
const DialGeometry* DIAL_geometry();
// The angle a handle stands at, -1 before it was placed.
int32_t DIAL_handleangle(uint8_t handle);

struct DragList {
    ObjRecord* panel;
    const char* texts[DRAGLIST_TEXTS];
    ObjRecord* pictures[DRAGLIST_PICTURES];
    PicCache* cache;
    uint8_t active;
    DragSource* source;
    int16_t selection;
    // The tables handed to the panel (its logos as picture-table entries 0..30) and to the dragged
    // picture (the whole table, the dragged logo in the first slot).
    TextList textlist;
    PictureTable logotable;
    PictureTable fulltable;
    EventBinding toggle;          // the binding of the object that shows and hides the list
};

// Creates the list in `objects` with its panel hidden; `move` is the drag-move routine of the screen
// that handles the drops (MOUSE_dragmove when null). Null without memory or panel.
DragList* newdraglist(ObjList* objects, PicCache* cache, PointerRoutine move);
void freedraglist(DragList* list);
// Binds a graphic object (a hub's button) to show and hide the list.
void setdraglisthandlers(DragList* list, ObjRecord* object);
void resetdraglist(DragList* list);
// Makes a graphic object a drop target of the list with the caption.
void setdragitem(ObjRecord* object, DragList* list, const char* caption);
int32_t getdragselection(const DragList* list);
// The caption of a drop target's binding (tests and the screens' drop routines).
const char* DRAGLIST_caption(const EventBinding* target);
