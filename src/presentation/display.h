// The on-screen display as the match drives it: its per-step update, the message lock, banners,
// the score bar and overlay, message boxes, display items (cards, captions, backdrops, icons), the
// status pictures and the drive summary.
#pragma once
#include <cstdint>

struct ObjList;
struct ObjRecord;

void DISP_init(ObjList* list);
void DISP_free();
void DISP_update();
// Before a play: banners, text slots, queued events and the result message cleared; with keep the
// centre text stays.
void DISP_reset(int32_t keep);
void DISP_freebuffer();
void DISP_clearbanner();
void DISP_clearbanners();
void DISP_clearmsgbox();
void DISP_clearmsg2();
// The play timer stops; a centre message shows for some ticks.
void DISP_stoptimer();
void DISP_showcentremsg(int32_t message, int32_t ticks);
bool DISP_hasmsgbox();
void DISP_endmsgboxtimer();
void DISP_clearscorebar();
// Starts an overlay colour change to a colour value (0 does nothing).
void DISP_setfade(int32_t colour);
// Clears the banners at both sides of the screen.
void DISP_clearsidebanners();
// Removes side banner 0 or 1 when one is shown.
void DISP_clearsidebanner(int32_t slot);
// The team label of a side at its screen position.
void DISP_showteamlabel(int32_t side);
// Removes the timer text when it is up.
void DISP_hidetimer();
// Runs a modal message box of the display to its end; 0 at once when none is up.
int32_t DISP_runmodal();
void DISP_showscorebar();
bool DISP_hasscorebar();
// 1 when the overlay was hidden already.
int32_t DISP_hideoverlay();
void DISP_showoverlay();

// A display item of a kind and style with its texts, made inactive in the list (the list may be
// null: an unlinked item).
ObjRecord* DISP_createitem(ObjList* list, int32_t kind, int32_t style, const char* const* texts, int32_t count);
void DISP_freeitem(ObjRecord* item);
// Shows the item centred on the 640 x 480 virtual screen.
void DISP_showcentred(ObjRecord* item);
void DISP_hideitem(ObjRecord* item);
void DISP_cleartexts(ObjRecord* item);
void DISP_setitemcolours(ObjRecord* item, uint32_t first, uint32_t second);
// An inactive, unlinked icon of a picture of "pix01.dat" at a screen position.
ObjRecord* DISP_makeicon(int32_t picture, int32_t x, int32_t y);
void DISP_freeicon(ObjRecord* icon);

// The status pictures ("stpix.dat").
void STPIX_load();
ObjRecord* STPIX_createitem(int32_t picture);
void STPIX_free();

// The drive summary: its state word (a snapshot region) and its banner.
int16_t* DRIVE_getstate();
void DRIVE_hide();
