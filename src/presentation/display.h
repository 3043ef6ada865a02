// The on-screen display: the 2D layer over the match picture. Every piece is a graphic object of the
// match image set, kept in one of nine item entries and linked into the item layer (a group object in
// the match's display list): the score bug with its overlay strings, the score bar and its companion
// and flag bars, the pre-snap box (down-and-distance or a statistics box), centre messages, the
// player name tag, the counting timer, team labels and the message box with the player portrait.
// Items are made, counted and removed the same way with or without a picture: the match reads them.
#pragma once
#include <cstdint>

struct ObjList;
struct ObjRecord;
struct PictureTable;
struct PlayerRec;

constexpr int DISP_ITEMS = 9;
constexpr int DISP_OVERLAYFIELDS = 8;
constexpr int DISP_OVERLAYSIZE = 9;          // bytes of one overlay string, its terminator included
constexpr uint32_t DISP_PORTRAITBUFFER = 0x7000;
constexpr int16_t DISP_NOPORTRAIT = -2;

// Pictures of the match image set.
enum : uint16_t {
    DISPPIC_TIMER = 200,
    DISPPIC_SCOREBAR = 208,
    DISPPIC_DOWNBOX = 216,
    DISPPIC_BOX4 = 224,
    DISPPIC_BOX5 = 232,
    DISPPIC_BOX2 = 240,
    DISPPIC_BOX3 = 248,
    DISPPIC_FLAGBAR = 272,
    DISPPIC_COMPANION = 280,
    DISPPIC_SCOREBUG = 284,       // the overlay: the bug picture of "pix01.dat" plus the overlay strings
    DISPPIC_TEAMLABEL = 296,
    DISPPIC_STAT3 = 312,
    DISPPIC_STAT4 = 320,
    DISPPIC_NAMETAG = 336,
    DISPPIC_CENTRE = 344,
    DISPPIC_HALFTIME = 368,
    DISPPIC_COMPARE = 448,
    DISPPIC_REDZONE = 456,
    DISPPIC_TEAMLINE = 464,
    DISPPIC_COMPANION2MIN = 528,
    // The match's own items.
    DISPPIC_BACKDROP = 136,
    DISPPIC_CAPTION = 288,
    DISPPIC_WEATHERCARD = 400,
    DISPPIC_TITLECARD = 404,
};
// The bug's picture in "pix01.dat" and the archive's table.
constexpr uint32_t DISP_BUGPICTURE = 287;
constexpr uint32_t DISP_PIX01TABLE = 6408;

// Side places of boxes (picture indices of the side-object table; 221 is its first entry).
enum : uint32_t {
    DISPPLACE_FIRST = 221,
    DISPPLACE_LOGO = 223,
    DISPPLACE_LOGO2 = 224,
    DISPPLACE_SECOND0 = 225,
    DISPPLACE_SECOND1 = 226,
    DISPPLACE_PORTRAIT = 227,
    DISPPLACE_CARD = 228,
    DISPPLACE_BACKDROP = 253,
    DISP_SIDEPLACES = DISPPLACE_BACKDROP - DISPPLACE_FIRST + 1,
};

// One item entry.
struct DispSlot {
    int16_t inuse;      // 1 once used
    int16_t picture;    // -1 = free
    ObjRecord* object;
};

// Life cycle.
void DISP_init(ObjList* list);
void DISP_allocbuffer();
void DISP_freebuffer();
const PictureTable* DISP_gettextstyle();
void DISP_loadaimart();
// keep = 1 keeps the player name tag.
void DISP_reset(int32_t keep);
void DISP_free();
void DISP_update();
// The display state word: bit 0 hidden, bit 1 portrait load in progress.
uint16_t DISP_state();
// The list the display was made in (the match's 2D scene), null before DISP_init.
ObjList* DISP_displaylist();

// Items: the entry number, -1 when no entry is free (nothing is made).
int16_t DISP_printat(uint16_t picture, const char* const* args, int32_t count, int32_t style);
int16_t DISP_makeitem(uint16_t picture, const char* const* args, int32_t count, const PictureTable* side,
                      int32_t style);
// The same for a message box: the trace names it "msgbox" where other items are "banner"s.
int16_t DISP_makeboxitem(uint16_t picture, const char* const* args, int32_t count, const PictureTable* side,
                         int32_t style);
void DISP_removetext(int16_t n);
ObjRecord* DISP_textobject(int16_t n);
const DispSlot* DISP_slot(int16_t n);
// Rewrites own text n (1-based) of an item.
void DISP_settext(int16_t item, uint32_t n, const char* text);
const char* DISP_text(int16_t item, uint32_t n);
// Places an item at a screen offset.
void DISP_moveitem(int16_t item, int32_t x, int32_t y);
// Gives the child items from `first` to `last` of an item a colour (0xRRGGBB).
void DISP_colourchildren(int16_t item, uint32_t first, uint32_t last, uint32_t colour);
void DISP_setsideobject(uint32_t place, ObjRecord* object);
void DISP_clearsideobjects();
// 1 when the overlay was hidden already / 0 when it was not hidden.
int32_t DISP_hideoverlay();
int32_t DISP_showoverlay();

// Score bar and boxes.
void DISP_showscorebar();
void DISP_swapscorebar();
void DISP_showflag();
void DISP_hidescorebar();
void DISP_clearscorebar();
bool DISP_hasscorebar();
void DISP_skipnextscorebar();
void DISP_showplayclock();
void DISP_clearbanner();
void DISP_showteamlabel(int32_t side);
void DISP_clearsidebanner(int32_t side);
void DISP_clearbanners();
void DISP_clearsidebanners();
// The item variables.
int16_t DISP_scorebaritem();
int16_t DISP_companionitem();
int16_t DISP_flagbaritem();
int16_t DISP_presnapitem();
int16_t DISP_centreitem();
int16_t DISP_msgboxitem();
int16_t DISP_nametagitem();
int16_t DISP_teamlabelitem(int32_t side);
// A pre-snap box put up for the pending milestone, with its display time in ticks.
void DISP_setpresnapbox(int16_t item, int32_t milestone, int32_t ticks);
bool DISP_milestoneshown();

// Centre messages (index 0..11; 4 is the half-time box); ticks 0 leaves it up.
void DISP_showcentremsg(int32_t index, int32_t ticks = 0);
void DISP_clearmsg2();
const char* DISP_centretext(int32_t index);

// Player name tag.
void DISP_shownametag(int32_t highlight);
void DISP_setnametag(const PlayerRec* player, const char* text);
void DISP_hidenametag();

// Counting timer.
void DISP_showtimer();
void DISP_timerstep(int32_t ticks);
void DISP_stoptimer();
void DISP_hidetimer();
int32_t DISP_timerstate();
int16_t DISP_timeritem();

// Portraits. DISP_setfade is the match's name for DISP_loadportrait.
void DISP_loadportrait(int32_t id);
void DISP_setfade(int32_t id);
int32_t DISP_portraitid();
ObjRecord* DISP_portraitobject();
void DISP_endportrait();
int32_t DISP_pollportrait();
int32_t DISP_runmodal();
ObjRecord* DISP_playerportrait(const PlayerRec* player);
// A portrait made from an entry's bytes as a load would leave them in the buffer: refused (null)
// when there is no buffer or the entry is empty or larger than the buffer.
ObjRecord* DISP_portraitrecord(const uint8_t* data, uint32_t size);
// The portrait archive (opened by the display when the scene has not opened it).
uint16_t DISP_portraitarchive();

// Text routines; `text` needs 32 bytes (48 for DISP_downspot).
void DISP_ordinal(char* text, int32_t n);
void DISP_downtext(char* text, int32_t down, int32_t distance);
void DISP_downspot(char* text, int32_t down, int32_t distance, int32_t bally, int32_t side);
void DISP_decimal(char* text, int32_t value);
void DISP_percent(char* text, int32_t value);
// Sixteenths of a yard to whole yards, a remainder of 8 or more rounding away from zero.
int32_t DISP_yards(int32_t sixteenths);
// The down-and-distance text of the game state.
void DISP_gamedowntext(char* text);

// The overlay strings (field 0..7) and their refresh.
const char* DISP_overlaytext(int32_t field);
void DISP_refreshoverlay();
// How many overlay fields the last refresh rewrote.
int32_t DISP_overlayrewrites();

// The message box (results.cpp).
int16_t DISP_msgbox(int32_t picture, int32_t team, const char* const* lines, int32_t count, ObjRecord* logo,
                    ObjRecord* portrait);
bool DISP_hasmsgbox();
void DISP_endmsgboxtimer();
void DISP_clearmsgbox();
void DISP_resetpassportrait();
// The message box's item variable and the side record's mark (the box's side objects are in use).
void DISP_setmsgboxitem(int16_t item);
void DISP_removemsgbox();
void DISP_markside();
// A card box's background picture in its side place, destroyed with the box.
void DISP_showcardbackground(uint16_t picture);
// Destroys the card background object when there is one.
void DISP_destroycard();

// The match's own items (cards, captions, backdrops, icons): graphic objects of the match image set,
// made inactive in the list (null: unlinked).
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

// The status pictures ("stpix.dat": one entry, a picture archive of 40 pictures). Loading is done
// once until freed; an item is an unlinked picture object, null for a picture outside 0..39 or
// without the file.
constexpr int32_t STPIX_PICTURES = 40;
void STPIX_load();
ObjRecord* STPIX_createitem(int32_t picture);
// The nested archive's picture that status picture n shows, -1 outside 0..39.
int32_t STPIX_image(int32_t picture);
void STPIX_free();

// The drive summary: its state word (a snapshot region) and its banner.
#include "presentation/drivesummary.h"
