/*
 * Draws and times the match's on-screen texts and boxes. Items sit in a fixed table of slots, and
 * their objects live in one group object, the item layer, which is linked into the display list;
 * other code refers to an item by its slot index, with -1 for none. The score bug stands apart
 * from the layer and takes its changing texts from a table that is refreshed on every update.
 * DISP_init must come first, DISP_reset rebuilds the layer between uses, DISP_update advances the
 * timers once a frame and DISP_free takes it all down. Portraits share one buffer, so one load and
 * one portrait object exist at a time. Cards made with DISP_createitem and the status pictures
 * keep their own tables, apart from the item slots.
 */
#include "presentation/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assign/assign.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/teamart.h"
#include "match/ball.h"
#include "match/physics.h"
#include "match/presnap.h"
#include "match/player.h"
#include "match/state.h"
#include "match/frametimers.h"
#include "match/intro.h"
#include "render/views.h"
#include "presentation/drivesummary.h"
#include "presentation/hints.h"
#include "presentation/penaltypanel.h"
#include "presentation/reportboxes.h"
#include "presentation/reports.h"
#include "presentation/resultcues.h"
#include "render/imageobjects.h"
#include "render/listdraw.h"
#include "scene/commentary.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

// ---------------------------------------------------------------------------------------------
// State

namespace {

constexpr int ITEMTEXTS = 48;          // text arguments one item can carry
constexpr int ITEMSTORE = 1536;        // bytes of their copies
constexpr int OBJTYPE_GROUP = 3;
constexpr int USET_PLAYCLOCKOPTION = 11;
constexpr uint16_t ENTRYMODE_DEMOGAME = 4;
constexpr int32_t SCOREBAR_SWAPTICKS = 170;
constexpr int32_t TWOMINUTES = 120;
constexpr int32_t PLAYCLOCK_DOWNBOX = 8;
constexpr int32_t TIMER_LINGER = 60;
constexpr int32_t TIMER_TICKSPERCOUNT = 5;
// The lowest 32-bit value, which none of the refreshed fields produces, so a field holding it is
// rewritten at the next refresh.
constexpr int32_t OVERLAY_FORCE = int32_t(0x80000000u);
constexpr uint16_t STATE_HIDDEN = 1, STATE_LOADING = 2;
constexpr uint32_t PORTRAITFLAGS = 8336;
constexpr uint32_t PORTRAIT_TABLESIZE = 2424 * 12;
constexpr uint32_t AIMART_ENTRY = 134;

// The texts an item shows, copied when it is made (the graphic object reads them at every draw).
struct ItemTexts {
    // The pointers in strings lead into this array, so an entry cannot be moved by plain
    // assignment; copytexts builds it anew in the target instead.
    char store[ITEMSTORE];
    uint32_t used;
    const char* strings[ITEMTEXTS];
    TextList list;
};

struct OverlayText {
    char text[DISP_OVERLAYSIZE];
    // The number the text was last built from. Refreshing compares this rather than the text, so
    // two different texts of one field need different numbers.
    int32_t shown;
};

// A slot is free when its picture is -1; makeitem takes the first such slot and validitem rejects
// it.
DispSlot items[DISP_ITEMS] = {{0, -1, nullptr}, {0, -1, nullptr}, {0, -1, nullptr}, {0, -1, nullptr}, {0, -1, nullptr},
                              {0, -1, nullptr}, {0, -1, nullptr}, {0, -1, nullptr}, {0, -1, nullptr}};
ItemTexts itemtexts[DISP_ITEMS];
// The trace's word for each item: "msgbox" for the message boxes, "banner" for the rest.
const char* itemkinds[DISP_ITEMS];
OverlayText overlay[DISP_OVERLAYFIELDS];
// Filled by DISP_reset with the addresses of the overlay texts. The addresses stay the same
// afterwards and the texts are changed in place.
const char* overlaystrings[DISP_OVERLAYFIELDS];
TextList overlaylist = {DISP_OVERLAYFIELDS, overlaystrings};
int32_t overlayrewrites;

ObjList* displaylist;
ObjRecord* itemlayer;          // group object: its data is the list of display items
ObjRecord* overlayobject;      // the score bug
ObjRecord* bugpicture;         // its picture of "pix01.dat"
// Bits: STATE_HIDDEN while the item layer is unlinked from the display list, STATE_LOADING while a
// portrait load is pending.
uint16_t state;

ObjRecord* sideobjects[DISP_SIDEPLACES];
// The count stays 0 until DISP_markside or the halftime message raises it, even when places have
// already been filled.
PictureTable sidetable = {0, sideobjects};
ObjRecord* bugpictures[1];
char bugabbreviations[2][10];
const char* bugstrings[2] = {bugabbreviations[0], bugabbreviations[1]};
TextList bugtexts = {2, bugstrings};
PictureTable bugtable = {1, bugpictures};
ObjRecord* cardbackground;

uint8_t* portraitbuffer;
// The entry whose picture the buffer holds or is receiving. It outlives the portrait object, so
// the object can be made again without another load.
int16_t portraitid = DISP_NOPORTRAIT;
int16_t loadpending;
ObjRecord* portraitobj;
uint16_t portraitarc = ARC_NONE;
// True only when DISP_init opened the portrait archive itself; an archive found already open is
// left open by DISP_free.
bool ownportraitarc;

// Slot indexes of the items with a fixed role, -1 when the item is not up. They are set back to -1
// whenever the item goes, because the slot is soon used by another one.
int16_t scorebar = -1, companion = -1, flagbar = -1, presnapbox = -1, centremsg = -1, nametag = -1;
int16_t msgboxitem = -1;
int16_t teamlabels[2] = {-1, -1};
uint32_t scorebarshown;
// A one-time request: the next DISP_showscorebar clears it and shows nothing.
uint8_t skipscorebar;
uint8_t milestoneshown;
int32_t boxticks;

// 0 is off, 1 is counting, 2 is stopped but still shown until the linger time has passed.
int32_t timerstate;
int16_t timeritem = -1;
int32_t timercount, timeraccum, timerlinger;

char periodtext[8];
char downdistance[32];
char nametagtext[32];
char nametagnumber[4];
char nametagposition[8];
char centretext[24];

const char* const CENTRETEXTS[12] = {
    "INTERCEPTION",       "FUMBLE",           "DEFENSE RECOVERS",   "END OF 1ST QUARTER",
    "HALFTIME",           "END OF 3RD QUARTER", "END OF 4TH QUARTER", "END OF OT PERIOD",
    "END OF GAME",        "TWO MINUTE WARNING", "MEASURING...",       "FAIR CATCH",
};
constexpr int32_t CENTRE_HALFTIME = 4;

// Copies text into out (size bytes), cut to fit.
void put(char* out, size_t size, const char* text)
{
    // One byte is kept for the terminator, so size must be at least 1.
    size_t length = strnlen(text, size - 1);
    std::memcpy(out, text, length);
    out[length] = 0;
}

// Destroys an object in its list, or one in none.
void destroyobject(ObjRecord* object)
{
    if (!object)
        return;
    if (object->list)
        OBJ_destroy(object->list, object);
    else
        OBJ_destroyunlinked(object);
}

// Null before DISP_reset has made the layer and after DISP_free; callers have to check.
ObjList* layeritems() { return itemlayer ? static_cast<ObjList*>(itemlayer->data) : nullptr; }

bool validitem(int16_t n) { return n >= 0 && n < DISP_ITEMS && items[n].picture != -1 && items[n].object; }

// Copies the arguments into the entry's own store; texts that do not fit are cut.
void copytexts(ItemTexts& texts, const char* const* args, int32_t count)
{
    // Texts are packed one after another, each with its terminator. With 10 bytes of room, a text
    // of 12 characters is cut to 9, and used then reaches the end of the store. A null argument or
    // a null list gives empty texts, and the count is held to 0 up to ITEMTEXTS. The list is
    // written last, so the count must be passed by value when it comes from the same entry.
    texts.used = 0;
    if (count < 0)
        count = 0;
    if (count > ITEMTEXTS)
        count = ITEMTEXTS;
    for (int32_t i = 0; i < count; i++) {
        const char* arg = args && args[i] ? args[i] : "";
        size_t room = ITEMSTORE - texts.used;
        size_t length = std::strlen(arg);
        // With no room left, room - 1 below would wrap round to a huge length, so the remaining
        // texts point at an empty literal.
        if (room == 0) {
            texts.strings[i] = "";
            continue;
        }
        if (length >= room)
            length = room - 1;
        char* copy = texts.store + texts.used;
        std::memcpy(copy, arg, length);
        copy[length] = 0;
        texts.strings[i] = copy;
        texts.used += uint32_t(length + 1);
    }
    texts.list = TextList{uint32_t(count), texts.strings};
}

bool ingameperiods24() { return gamestate.gamephase == 2 || gamestate.gamephase == 4; }
// With 121 seconds left this is false, with 120 it is true, and in periods 1 and 3 or overtime it
// is always false.
bool lasttwominutes() { return ingameperiods24() && gamestate.secondsleft <= TWOMINUTES; }

// The trace line of an item put up: its entry, picture and texts (joined by '|').
void traceshow(int16_t n, uint16_t picture, const ItemTexts& texts)
{
    // Leaves before the string is joined, so showing an item costs nothing extra when no trace is
    // running.
    if (!TRACE_active())
        return;
    std::string joined;
    for (uint32_t i = 0; i < texts.list.count; i++) {
        if (i)
            joined += '|';
        joined += texts.strings[i];
    }
    if (joined.size() > 400)
        joined.resize(400);
    TRACE_add(itemkinds[n], "show item=%d picture=%u \"%s\"", int(n), unsigned(picture), joined.c_str());
}

// The trace lines of the items in use, all taken down at once.
void tracehideall()
{
    // Reads the slots but does not free them, so it has to run before the caller clears the table.
    for (int16_t n = 0; n < DISP_ITEMS; n++)
        if (items[n].picture != -1 && items[n].object)
            TRACE_add(itemkinds[n] ? itemkinds[n] : "banner", "hide item=%d picture=%d", int(n), int(items[n].picture));
}

// Takes the index by reference and sets it to -1, so the caller cannot go on using a slot that
// later belongs to another item. An index that is already -1 does no harm.
void removeitem(int16_t& n)
{
    DISP_removetext(n);
    n = -1;
}

// Side objects are drawn by the boxes' picture commands, which draw only shown images.
void sideplace(uint32_t place, ObjRecord* object)
{
    // Places are numbered from DISPPLACE_FIRST, and a place outside the range is ignored. A null
    // object empties the place. The table only points at the objects; whoever made them destroys
    // them.
    if (place < DISPPLACE_FIRST || place >= DISPPLACE_FIRST + DISP_SIDEPLACES)
        return;
    sideobjects[place - DISPPLACE_FIRST] = object;
    if (object && imagedata(object))
        showobject(object);
}

// Guards TEAM_data against any side other than 0 and 1; the result is null for those.
const TeamRecord* teamof(int32_t side) { return side == 0 || side == 1 ? TEAM_data(side) : nullptr; }

uint16_t teamidof(int32_t side)
{
    const TeamRecord* team = teamof(side);
    return team ? team->header.teamid : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

void DISP_init(ObjList* list)
{
    // Must be set before DISP_reset, which creates the item layer in this list.
    displaylist = list;
    AI_resetpresnapboxes();
    DISP_reset(0);
    // Picture objects are made from the current picture archive, so the earlier one is remembered
    // here and put back after the switch to "pix01.dat".
    uint16_t previous = getpicturearchive();
    char path[512];
    // Without the picture archive the bug shows its texts on no panel.
    uint16_t pix01 = ARC_locate("pix01.dat", path, sizeof path) ? ARC_open("pix01.dat", DISP_PIX01TABLE) : ARC_NONE;
    if (pix01 != ARC_NONE) {
        setpicturearchive(pix01);
        bugpicture = makepictureobject(DISP_BUGPICTURE, 0, 0, nullptr);
        if (bugpicture)
            showobject(bugpicture);
        setpicturearchive(previous);
        ARC_close(pix01);
    }
    // Filled before the bug is created, because its declaration points at this table. It is null
    // when the archive or the picture is not there.
    bugpictures[0] = bugpicture;
    // The display's lists letter with the match's first font slots: bold, small, large, numerals.
    GOBJ_setfonts(0, 1, 2, 4);
    for (int side = 0; side < 2; side++) {
        bugabbreviations[side][0] = 0;
        // The short name is copied into the display's own buffer, so the bug's text list does not
        // point into the team record.
        if (const TeamRecord* team = teamof(side))
            put(bugabbreviations[side], sizeof bugabbreviations[side], team->header.shortname);
    }
    if (displaylist) {
        GObjDecl decl{DISPPIC_SCOREBUG, &bugtexts, &bugtable, 0, 2};
        overlayobject = OBJ_create(displaylist, OBJTYPE_GOBJ, &decl);
        if (overlayobject) {
            // Item -2 stands for the score bug. Child 101 gets the colour of side 0 and child 102
            // that of side 1, as on the score bar.
            DISP_colourchildren(-2, 101, 101, TEAM_colour(teamidof(0)));
            DISP_colourchildren(-2, 102, 102, TEAM_colour(teamidof(1)));
        }
    }
    PIX_settexttable(&overlaylist);
    if (overlayobject)
        GOBJ_setsharedtexts(overlayobject, &overlaylist);
    portraitobj = nullptr;
    // An archive that is already open is shared; opening it here is the second choice, and only
    // then does the display own it.
    portraitarc = ARC_findopen("portrait.dat");
    ownportraitarc = false;
    if (portraitarc == ARC_NONE && ARC_locate("portrait.dat", path, sizeof path)) {
        portraitarc = ARC_open("portrait.dat", PORTRAIT_TABLESIZE);
        ownportraitarc = portraitarc != ARC_NONE;
    }
    DISP_allocbuffer();
    HINT_load();
}

void DISP_allocbuffer()
{
    // May be called again at any time after the first: the old buffer is freed, and since its
    // picture is lost the portrait id is forgotten too.
    if (portraitbuffer)
        MEM_free(0, portraitbuffer);
    portraitbuffer = static_cast<uint8_t*>(MEM_alloc(0, DISP_PORTRAITBUFFER));
    PIX_settexttable(&overlaylist);
    portraitid = DISP_NOPORTRAIT;
    loadpending = 0;
}

void DISP_freebuffer()
{
    // Comes before the buffer is freed, because it waits for a load still writing into the buffer
    // and destroys the object that draws from it.
    DISP_endportrait();
    if (portraitbuffer)
        MEM_free(0, portraitbuffer);
    portraitbuffer = nullptr;
    portraitid = DISP_NOPORTRAIT;
}

// What comes back is the table of side objects, ready to be passed as the side argument when an
// item is made.
const PictureTable* DISP_gettextstyle() { return &sidetable; }

// Works on whichever picture archive is current and does nothing when there is none; it waits for
// the file work before it returns.
void DISP_loadaimart()
{
    uint16_t archive = getpicturearchive();
    if (archive == ARC_NONE)
        return;
    ARC_lockentry(archive, AIMART_ENTRY);
    ARC_waitidle(2);
}

// Throws away every item and starts a new layer. With keep set, the name tag's object is unlinked
// first, survives the old layer and moves into slot 0. Without it, or when there was no tag, a new
// hidden tag is made. Roles, timer, portrait and overlay fields go back to their starting values
// either way.
void DISP_reset(int32_t keep)
{
    DRIVE_hide();
    ObjRecord* kepttag = nullptr;
    int16_t keptindex = -1;
    if (keep && validitem(nametag)) {
        kepttag = items[nametag].object;
        keptindex = nametag;
        if (ObjList* layer = layeritems())
            OBJ_unlink(layer, kepttag);
    }
    // (1) and (2): a new item layer in the display list.
    if (itemlayer) {
        // A hidden layer has already been unlinked by DISP_hideoverlay, so the bit must be tested
        // here, before state is cleared further down.
        if (displaylist && !(state & STATE_HIDDEN))
            OBJ_unlink(displaylist, itemlayer);
        OBJ_destroyunlinked(itemlayer);
        itemlayer = nullptr;
    }
    if (displaylist)
        itemlayer = OBJ_create(displaylist, OBJTYPE_GROUP, nullptr);
    // (3)
    DISP_destroycard();
    // (4)
    timerstate = 0;
    timeritem = -1;
    // Has to come before the slots are cleared, since the trace lines are made from them.
    tracehideall();
    for (DispSlot& slot : items)
        slot = DispSlot{0, -1, nullptr};
    for (OverlayText& field : overlay) {
        // Forces the next DISP_refreshoverlay to write the field even if its number has not
        // changed since before the reset.
        field.shown = OVERLAY_FORCE;
        field.text[0] = 0;
    }
    for (int i = 0; i < DISP_OVERLAYFIELDS; i++)
        overlaystrings[i] = overlay[i].text;
    // Clearing the hidden bit matches the new layer, which was created linked into the display
    // list.
    state = 0;
    scorebar = companion = flagbar = presnapbox = centremsg = msgboxitem = -1;
    nametag = -1;
    DISP_clearpenaltypanel();
    milestoneshown = 0;
    DISP_setresultmsg(0, 0, nullptr, nullptr);
    portraitobj = nullptr;
    portraitid = DISP_NOPORTRAIT;
    loadpending = 0;
    teamlabels[0] = teamlabels[1] = -1;
    DISP_resetqueue();
    DISP_resetpassportrait();
    // (5)
    if (!kepttag) {
        const char* texts[3] = {"", "", ""};
        // The table was just emptied, so the tag gets slot 0, the same slot a kept tag is given
        // below.
        nametag = DISP_printat(DISPPIC_NAMETAG, texts, 3, 4);
        if (validitem(nametag)) {
            // The tag waits inactive for DISP_shownametag, and its child 101 stays invisible until
            // a highlight is asked for.
            OBJ_deactivate(items[nametag].object);
            if (GObj* root = GOBJ_data(items[nametag].object))
                GOBJ_setvisible(&root->item, 101, false);
        }
        // DISP_setnametag skips a text equal to this one, so it is emptied to let the first name
        // through to the new tag.
        nametagtext[0] = 0;
    } else {
        if (ObjList* layer = layeritems())
            OBJ_link(layer, kepttag);
        // The tag's texts move with it into entry 0's store.
        if (keptindex > 0) {
            copytexts(itemtexts[0], itemtexts[keptindex].strings, int32_t(itemtexts[keptindex].list.count));
            // The object still points at the list of its old slot, which the next item placed
            // there would overwrite; from here on it reads slot 0's list.
            if (GObj* root = GOBJ_data(kepttag))
                root->owntexts = &itemtexts[0].list;
        }
        items[0] = DispSlot{1, int16_t(DISPPIC_NAMETAG), kepttag};
        nametag = 0;
        OBJ_deactivate(kepttag);
    }
}

void DISP_free()
{
    HINT_free();
    DISP_freenames();
    if (DISP_penaltyopen())
        DISP_closepenaltypanel();
    // Done while the item layer still exists, since the tag's object belongs to that layer.
    removeitem(nametag);
    DISP_clearsideobjects();
    // The bug goes before its picture, which it draws through bugtable.
    if (overlayobject && displaylist)
        OBJ_destroy(displaylist, overlayobject);
    overlayobject = nullptr;
    if (bugpicture)
        OBJ_destroyunlinked(bugpicture);
    bugpicture = nullptr;
    bugpictures[0] = nullptr;
    DISP_endportrait();
    if (itemlayer) {
        if (displaylist)
            OBJ_unlink(displaylist, itemlayer);
        OBJ_destroyunlinked(itemlayer);
    }
    itemlayer = nullptr;
    tracehideall();
    for (DispSlot& slot : items)
        slot = DispSlot{0, -1, nullptr};
    DISP_destroycard();
    // Waits for a portrait load to end before the archive it reads from is closed below.
    DISP_freebuffer();
    if (ownportraitarc && portraitarc != ARC_NONE)
        ARC_close(portraitarc);
    portraitarc = ARC_NONE;
    ownportraitarc = false;
    // Another owner may have set its own text table since; the global one is cleared only while it
    // is still the display's.
    if (PIX_texttable() == &overlaylist)
        PIX_settexttable(nullptr);
    displaylist = nullptr;
    state = 0;
    scorebar = companion = flagbar = presnapbox = centremsg = msgboxitem = -1;
    teamlabels[0] = teamlabels[1] = -1;
    timerstate = 0;
    timeritem = -1;
}

uint16_t DISP_state() { return state; }
ObjList* DISP_displaylist() { return displaylist; }

void DISP_update()
{
    // Comes first, so that a portrait whose load has ended counts as ready for the rest of this
    // frame.
    DISP_pollportrait();
    // The unsigned difference stays right when framecounter wraps. A bar shown at frame 1000 is
    // swapped at 1171, the first frame where the difference exceeds 170.
    if (validitem(scorebar) && framecounter - scorebarshown > uint32_t(SCOREBAR_SWAPTICKS))
        DISP_swapscorebar();
    DISP_timerstep(frameticks);
    // A milestone box gives way to the down box when its ticks run out or the play clock falls
    // below 8, whichever is sooner. DISP_clearbanner also clears milestoneshown, so the change
    // happens once.
    if (milestoneshown && presnapbox != -1) {
        boxticks -= frameticks;
        if (boxticks < 0 || gamestate.playclock < PLAYCLOCK_DOWNBOX) {
            DISP_clearbanner();
            DISP_showplayclock();
        }
    }
    DISP_refreshoverlay();
    DISP_penaltystep(frameticks);
    DISP_celebrationwait();
    DRIVE_tick(frameticks);
}

// ---------------------------------------------------------------------------------------------
// Items

int16_t DISP_printat(uint16_t picture, const char* const* args, int32_t count, int32_t style)
{
    return DISP_makeitem(picture, args, count, nullptr, style);
}

// Takes the first free slot and returns its index, or -1 when there is no layer, no free slot or
// no object. The two public makers differ only in the kind word given to the trace.
static int16_t makeitem(uint16_t picture, const char* const* args, int32_t count, const PictureTable* side,
                        int32_t style, const char* kind)
{
    ObjList* layer = layeritems();
    if (!layer)
        return -1;
    int16_t n = -1;
    for (int16_t i = 0; i < DISP_ITEMS; i++)
        if (items[i].picture == -1) {
            n = i;
            break;
        }
    if (n < 0) {
        format_message("DISP_makeitem - NO FREE ITEM\n");
        return -1;
    }
    // Copied before the object is made, because the declaration points at the slot's own list.
    // Callers may therefore pass texts from local buffers.
    copytexts(itemtexts[n], args, count);
    GObjDecl decl{picture, &itemtexts[n].list, side, 0, uint16_t(style)};
    ObjRecord* object = OBJ_create(layer, OBJTYPE_GOBJ, &decl);
    if (!object)
        return -1;
    // The slot is marked as used only now, so a failed creation above leaves it free.
    items[n] = DispSlot{1, int16_t(picture), object};
    itemkinds[n] = kind;
    traceshow(n, picture, itemtexts[n]);
    return n;
}

int16_t DISP_makeitem(uint16_t picture, const char* const* args, int32_t count, const PictureTable* side,
                      int32_t style)
{
    return makeitem(picture, args, count, side, style, "banner");
}

int16_t DISP_makeboxitem(uint16_t picture, const char* const* args, int32_t count, const PictureTable* side,
                         int32_t style)
{
    return makeitem(picture, args, count, side, style, "msgbox");
}

void DISP_removetext(int16_t n)
{
    // Accepts -1, so callers need not check whether their item is up.
    if (n < 0 || n >= DISP_ITEMS)
        return;
    ObjRecord* object = items[n].object;
    if (object && items[n].picture != -1)
        TRACE_add(itemkinds[n] ? itemkinds[n] : "banner", "hide item=%d picture=%d", int(n), int(items[n].picture));
    // The slot is emptied before the object is destroyed, so the table never leads to an object
    // that is on its way out.
    items[n].picture = -1;
    items[n].object = nullptr;
    destroyobject(object);
}

ObjRecord* DISP_textobject(int16_t n) { return validitem(n) ? items[n].object : nullptr; }
const DispSlot* DISP_slot(int16_t n) { return n >= 0 && n < DISP_ITEMS ? &items[n] : nullptr; }

// Replaces text n, counted from 1. An item that is not up, or a number outside its list, is
// ignored; a null text counts as empty. The text is copied, so a local buffer will do.
void DISP_settext(int16_t item, uint32_t n, const char* text)
{
    if (!validitem(item))
        return;
    ItemTexts& texts = itemtexts[item];
    if (n < 1 || n > texts.list.count)
        return;
    // The new text goes at the end of the store; when that is full the store is packed again.
    const char* copies[ITEMTEXTS];
    // The texts are gathered in a second buffer because the sources, perhaps the new text too, may
    // lie in the store that is about to be overwritten.
    char scratch[ITEMSTORE];
    uint32_t used = 0;
    for (uint32_t i = 0; i < texts.list.count; i++) {
        const char* source = i + 1 == n ? (text ? text : "") : texts.strings[i];
        size_t length = std::strlen(source);
        if (used + length + 1 > ITEMSTORE)
            length = used + 1 < ITEMSTORE ? ITEMSTORE - used - 1 : 0;
        std::memcpy(scratch + used, source, length);
        scratch[used + length] = 0;
        copies[i] = scratch + used;
        used += uint32_t(length + 1);
        if (used >= ITEMSTORE)
            used = ITEMSTORE - 1;
    }
    std::memcpy(texts.store, scratch, used);
    // The copies are offsets into scratch turned into the same offsets in the store; scratch
    // itself is gone when the function returns.
    for (uint32_t i = 0; i < texts.list.count; i++)
        texts.strings[i] = texts.store + (copies[i] - scratch);
    texts.used = used;
    // Only text n has a new wording, so only its slot in the graphic object is released.
    GOBJ_freeslot(GOBJ_data(items[item].object), n);
}

// The pointer leads into the item's store and holds only until the item's texts are next changed
// or its slot is used again.
const char* DISP_text(int16_t item, uint32_t n)
{
    if (!validitem(item) || n < 1 || n > itemtexts[item].list.count)
        return nullptr;
    return itemtexts[item].strings[n - 1];
}

void DISP_moveitem(int16_t item, int32_t x, int32_t y)
{
    if (ObjRecord* object = DISP_textobject(item)) {
        object->pos[0] = x;
        object->pos[1] = y;
    }
}

// Both ends of the id range are included, and ids without a child are skipped. The value -2
// selects the score bug, which has no slot of its own.
void DISP_colourchildren(int16_t item, uint32_t first, uint32_t last, uint32_t colour)
{
    ObjRecord* object = item == -2 ? overlayobject : DISP_textobject(item);
    GObj* root = GOBJ_data(object);
    if (!root)
        return;
    for (uint32_t id = first; id <= last; id++) {
        GObjItem* child = GOBJ_findchild(&root->item, id);
        if (!child)
            continue;
        // A child is recoloured only when it has a draw list of its own, so one that could not get
        // its own keeps its colour.
        GOBJ_owndrawlist(child);
        if (GOBJ_hasowndrawlist(child))
            GOBJ_setcolour(child, colour);
    }
}

void DISP_setsideobject(uint32_t place, ObjRecord* object) { sideplace(place, object); }
// Call after the places have been filled: it makes the whole range count at once, with the unused
// places null.
void DISP_markside() { sidetable.count = DISP_SIDEPLACES; }
void DISP_setmsgboxitem(int16_t item) { msgboxitem = item; }
void DISP_removemsgbox() { removeitem(msgboxitem); }

void DISP_showcardbackground(uint16_t picture)
{
    // One card background exists at a time, so the earlier one is destroyed before the new one
    // takes its place.
    DISP_destroycard();
    GObjDecl decl{picture, nullptr, nullptr, 0, 3};
    cardbackground = OBJ_createunlinked(OBJTYPE_GOBJ, &decl);
    // The object is in no list and inactive; it is reached through its side place instead.
    if (cardbackground)
        OBJ_deactivate(cardbackground);
    sideplace(DISPPLACE_CARD, cardbackground);
}

void DISP_destroycard()
{
    destroyobject(cardbackground);
    cardbackground = nullptr;
}

// Forgets the objects without destroying them, and the count of 0 lets the next box start with no
// side pictures.
void DISP_clearsideobjects()
{
    for (ObjRecord*& object : sideobjects)
        object = nullptr;
    sidetable.count = 0;
}

// Unlinks the layer but keeps its items, so they return unchanged. The score bug is not in the
// layer and stays. Here and in DISP_showoverlay the result is 1 if the layer was hidden before the
// call, and the link is touched only on a real change, so it is never linked twice.
int32_t DISP_hideoverlay()
{
    if (state & STATE_HIDDEN)
        return 1;
    if (displaylist && itemlayer)
        OBJ_unlink(displaylist, itemlayer);
    state |= STATE_HIDDEN;
    return 0;
}

int32_t DISP_showoverlay()
{
    if (!(state & STATE_HIDDEN))
        return 0;
    if (displaylist && itemlayer)
        OBJ_link(displaylist, itemlayer);
    state &= uint16_t(~STATE_HIDDEN);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Score bar and boxes

void DISP_gamedowntext(char* text)
{
    // The buffer must hold 32 bytes, the size DISP_downtext writes up to. A negative down is a
    // kickoff and 0 is the try after a touchdown.
    if (gamestate.down < 0) {
        std::strcpy(text, "KICKOFF");
        return;
    }
    if (gamestate.down == 0) {
        std::strcpy(text, "PAT");
        return;
    }
    // A line to gain at 50 yards is the goal line, and -1 becomes "GOAL". Otherwise the 16.16
    // difference is cut to sixteenths of a yard: 160 of them on third down give "3RD AND 10".
    int32_t distance = gamestate.linetogain == 50 * YARD ? -1
                                                         : DISP_yards((gamestate.linetogain - ball.spoty) >> 16);
    DISP_downtext(text, gamestate.down, distance);
}

// Makes the score bar and its companion together: the bar is shown at once, and the companion
// waits inactive until DISP_swapscorebar changes them over.
void DISP_showscorebar()
{
    bool skip = skipscorebar != 0;
    // The request is used up even when a bar is already showing, so it cannot suppress a later one
    // by surprise.
    skipscorebar = 0;
    if (scorebar != -1 || skip)
        return;
    int16_t phase = gamestate.gamephase;
    if (phase >= 1 && phase <= 4)
        DISP_ordinal(periodtext, phase);
    else
        std::strcpy(periodtext, phase == 5 ? "OT" : "FN");
    removeitem(flagbar);
    // A companion can outlast its bar in the last two minutes, so it is removed here before a new
    // one is made.
    removeitem(companion);
    DISP_gamedowntext(downdistance);
    const char* args[3] = {periodtext, downdistance, "FLAG"};
    scorebar = DISP_printat(DISPPIC_SCOREBAR, args, 3, 4);
    DISP_colourchildren(scorebar, 102, 102, TEAM_colour(teamidof(1)));
    DISP_colourchildren(scorebar, 101, 101, TEAM_colour(teamidof(0)));
    // The picture is chosen when the pair is made; crossing the two-minute mark later does not
    // change a companion that already exists.
    companion = DISP_printat(lasttwominutes() ? DISPPIC_COMPANION2MIN : DISPPIC_COMPANION, args, 3, 4);
    if (ObjRecord* bar = DISP_textobject(scorebar))
        OBJ_activate(bar);
    if (ObjRecord* bar = DISP_textobject(companion)) {
        GOBJ_freeslot(GOBJ_data(bar), 13);
        OBJ_deactivate(bar);
    }
    DISP_moveitem(scorebar, 0, 0);
    DISP_moveitem(companion, 0, 0);
    scorebarshown = framecounter;
}

void DISP_swapscorebar()
{
    // While the flag bar is up both other bars are hidden, and the swap must not bring one of them
    // back.
    ObjRecord* flag = DISP_textobject(flagbar);
    if (flag && (flag->flags & OBJF_ACTIVE))
        return;
    ObjRecord* bar = DISP_textobject(scorebar);
    ObjRecord* other = DISP_textobject(companion);
    // After the change the bar is inactive, so the calls DISP_update keeps making have no further
    // effect.
    if (bar && other && (bar->flags & OBJF_ACTIVE)) {
        OBJ_deactivate(bar);
        OBJ_activate(other);
    }
}

void DISP_showflag()
{
    // The flag bar is made on first use and then only activated again. The other two bars are
    // hidden rather than removed, so their indexes stay valid.
    if (flagbar == -1) {
        flagbar = DISP_printat(DISPPIC_FLAGBAR, nullptr, 0, 4);
        DISP_moveitem(flagbar, 0, 0);
    }
    if (ObjRecord* flag = DISP_textobject(flagbar))
        OBJ_activate(flag);
    if (ObjRecord* bar = DISP_textobject(scorebar))
        OBJ_deactivate(bar);
    if (ObjRecord* bar = DISP_textobject(companion))
        OBJ_deactivate(bar);
}

void DISP_hidescorebar()
{
    removeitem(scorebar);
    removeitem(flagbar);
    // In the last two minutes of period 2 or 4 the companion stays up; DISP_clearscorebar removes
    // it regardless.
    if (!lasttwominutes())
        removeitem(companion);
}

void DISP_clearscorebar()
{
    removeitem(scorebar);
    removeitem(companion);
    removeitem(flagbar);
}

bool DISP_hasscorebar() { return scorebar != -1; }
void DISP_skipnextscorebar() { skipscorebar = 1; }

void DISP_showplayclock()
{
    // With the option off, on a kickoff or in a demo game this leaves everything as it is,
    // including a box already showing.
    if (!USET_byte(USET_PLAYCLOCKOPTION) || gamestate.down == -1 || EntryModeWord == ENTRYMODE_DEMOGAME)
        return;
    removeitem(presnapbox);
    DISP_gamedowntext(downdistance);
    const char* args[1] = {downdistance};
    presnapbox = DISP_printat(DISPPIC_DOWNBOX, args, 1, 4);
    // The layout is 640 by 480, so the offset keeps the box in the bottom right corner: on an 800
    // by 600 screen it is 160, 120.
    DISP_moveitem(presnapbox, screenwidth() - 640, screenheight() - 480);
}

void DISP_clearbanner()
{
    removeitem(presnapbox);
    milestoneshown = 0;
    // The portrait goes with the box that may have been showing it.
    DISP_endportrait();
}

void DISP_setpresnapbox(int16_t item, int32_t milestone, int32_t ticks)
{
    // The test for the same item lets a caller set a new time for the box already up without
    // destroying it.
    if (presnapbox != -1 && presnapbox != item)
        removeitem(presnapbox);
    presnapbox = item;
    // Without an item there is nothing to time. For an ordinary box the ticks are stored but
    // DISP_update does not count them.
    milestoneshown = uint8_t(milestone != 0 && item != -1);
    boxticks = ticks;
}

bool DISP_milestoneshown() { return milestoneshown != 0; }

void DISP_showteamlabel(int32_t side)
{
    if (side != 0 && side != 1)
        return;
    removeitem(teamlabels[side]);
    int16_t label = DISP_printat(DISPPIC_TEAMLABEL, nullptr, 0, 3);
    // The offence's label sits 60 pixels below the other one. The position is chosen when the
    // label is made and does not follow a later change of possession.
    DISP_moveitem(label, 230, side == int32_t(offenceside) ? 243 : 183);
    teamlabels[side] = label;
}

void DISP_clearsidebanner(int32_t side)
{
    if (side != 0 && side != 1)
        return;
    removeitem(teamlabels[side]);
}

void DISP_clearbanners()
{
    DISP_clearsidebanner(0);
    DISP_clearsidebanner(1);
}

void DISP_clearsidebanners() { DISP_clearbanners(); }

int16_t DISP_scorebaritem() { return scorebar; }
int16_t DISP_companionitem() { return companion; }
int16_t DISP_flagbaritem() { return flagbar; }
int16_t DISP_presnapitem() { return presnapbox; }
int16_t DISP_centreitem() { return centremsg; }
int16_t DISP_msgboxitem() { return msgboxitem; }
int16_t DISP_nametagitem() { return nametag; }
int16_t DISP_teamlabelitem(int32_t side) { return side == 0 || side == 1 ? teamlabels[side] : int16_t(-1); }

// ---------------------------------------------------------------------------------------------
// Centre messages

const char* DISP_centretext(int32_t index) { return index >= 0 && index < 12 ? CENTRETEXTS[index] : nullptr; }

// The frame timer that takes the centre message down; it waits while the game is paused.
static int32_t centretimeout(int32_t)
{
    // A result of 1 keeps the timer for another try, and 0 ends it.
    if (pauseowner != PAUSE_NONE)
        return 1;
    // The box before the snap and the portrait are taken down together with the message.
    DISP_clearbanner();
    removeitem(centremsg);
    return 0;
}

// Replaces the current centre message. With ticks at 0 no timer is set, and the message stays
// until something removes it. Halftime has a picture of its own with both teams' art; the other
// messages share one.
void DISP_showcentremsg(int32_t index, int32_t ticks)
{
    if (index < 0 || index >= 12)
        return;
    removeitem(centremsg);
    if (ticks)
        GAME_settimer(ticks, centretimeout);
    if (index == 0)
        commentplayerevent(2, 19, 0);
    if (index == CENTRE_HALFTIME) {
        // Empties the places first, so a missing team leaves its places blank instead of showing
        // art from an earlier box.
        DISP_clearsideobjects();
        const TeamRecord* t0 = teamof(0);
        const TeamRecord* t1 = teamof(1);
        if (t1) {
            sideplace(DISPPLACE_LOGO, TEAM_artobject(t1->art[TEAMART_LOGO]));
            sideplace(DISPPLACE_SECOND0, TEAM_artobject(t1->art[TEAMART_IMAGE]));
        }
        if (t0) {
            sideplace(DISPPLACE_LOGO2, TEAM_artobject(t0->art[TEAMART_LOGO]));
            sideplace(DISPPLACE_SECOND1, TEAM_artobject(t0->art[TEAMART_IMAGE]));
        }
        sideplace(DISPPLACE_BACKDROP, GAME_msgbackdrop());
        // Clearing the side objects set the count to 0, so it must be raised again before the item
        // is made with this table.
        sidetable.count = DISP_SIDEPLACES;
        const char* args[3] = {t0 ? t0->header.shortname : "", t1 ? t1->header.shortname : "", "HALFTIME"};
        // The arrays are zeroed, which ends each name even if the record's field is full. They may
        // be local because the item copies its texts.
        char names[2][10] = {};
        for (int side = 0; side < 2; side++)
            if (const TeamRecord* team = teamof(side))
                std::memcpy(names[side], team->header.shortname, sizeof team->header.shortname);
        args[0] = names[0];
        args[1] = names[1];
        centremsg = DISP_makeitem(DISPPIC_HALFTIME, args, 3, &sidetable, 2);
        DISP_colourchildren(centremsg, 103, 103, TEAM_colour(teamidof(1)));
        DISP_colourchildren(centremsg, 107, 107, TEAM_colour(teamidof(1)));
        DISP_colourchildren(centremsg, 106, 106, TEAM_colour(teamidof(0)));
        DISP_colourchildren(centremsg, 108, 108, TEAM_colour(teamidof(0)));
        return;
    }
    std::snprintf(centretext, sizeof centretext, "%s", CENTRETEXTS[index]);
    const char* args[3] = {"", centretext, " "};
    centremsg = DISP_printat(DISPPIC_CENTRE, args, 3, 2);
    // On a 640 by 480 screen this comes to 230, 426.
    DISP_moveitem(centremsg, screenwidth() / 2 - 90, screenheight() / 2 + 186);
}

// Stops the countdown only; the message itself stays up.
void DISP_endmsgboxtimer() { GAME_killtimer(centretimeout); }

void DISP_clearmsg2()
{
    removeitem(centremsg);
    DISP_endportrait();
}

// ---------------------------------------------------------------------------------------------
// Player name tag

void DISP_shownametag(int32_t highlight)
{
    // Not shown while pcallscreen is set or on a kickoff. A tag that is already active returns
    // below, so a highlight asked for then has no effect.
    if (pcallscreen != 0 || gamestate.down == -1)
        return;
    ObjRecord* tag = DISP_textobject(nametag);
    if (!tag || (tag->flags & OBJF_ACTIVE))
        return;
    OBJ_activate(tag);
    if (highlight)
        if (GObj* root = GOBJ_data(tag))
            GOBJ_setvisible(&root->item, 101, true);
}

// Writes the name, jersey number and position into the tag's texts 1 to 3. It does not make the
// tag visible; DISP_shownametag does that.
void DISP_setnametag(const PlayerRec* player, const char* text)
{
    if (!text || !validitem(nametag))
        return;
    // Called with the same name again, this leaves the texts alone and saves rebuilding them.
    if (std::strncmp(text, nametagtext, sizeof nametagtext) == 0)
        return;
    std::snprintf(nametagtext, sizeof nametagtext, "%s", text);
    DISP_settext(nametag, 1, nametagtext);
    // Emptied first, so that a player who cannot be looked up does not keep the number and
    // position of the one before.
    nametagnumber[0] = nametagposition[0] = 0;
    if (player && (player->side == 0 || player->side == 1)) {
        const TeamRecord* team = TEAM_data(player->side);
        // The player's slot gives a roster slot through the team's onfield table; only slots below
        // 11 are in it. The range check below guards the roster array against an unfilled entry.
        int16_t rosterslot = team && player->slot < 11 ? team->onfield[player->slot] : -1;
        if (team && rosterslot >= 0 && rosterslot < ROSTER_SLOTS) {
            const PlayerEntry& entry = team->players[rosterslot];
            if (!PLAYER_isempty(entry))
                std::snprintf(nametagnumber, sizeof nametagnumber, "%d", entry.jersey);
            if (const char* position = POS_shortname(PLAYER_poscode(entry)))
                std::snprintf(nametagposition, sizeof nametagposition, "%s", position);
        }
    }
    DISP_settext(nametag, 2, nametagnumber);
    DISP_settext(nametag, 3, nametagposition);
}

void DISP_hidenametag()
{
    if (ObjRecord* tag = DISP_textobject(nametag))
        OBJ_deactivate(tag);
}

// ---------------------------------------------------------------------------------------------
// Counting timer

static void writetimer()
{
    char text[16];
    // The count is in tenths: 37 gives "3.7".
    std::snprintf(text, sizeof text, "%d.%d", timercount / 10, timercount % 10);
    DISP_settext(timeritem, 1, text);
}

void DISP_showtimer()
{
    // Also restarts a timer that is already running or lingering, from zero.
    removeitem(timeritem);
    const char* args[1] = {"0."};
    timeritem = DISP_printat(DISPPIC_TIMER, args, 1, 2);
    DISP_moveitem(timeritem, screenwidth() - 640, 0);
    timercount = 0;
    timeraccum = 0;
    timerlinger = 0;
    timerstate = 1;
}

void DISP_timerstep(int32_t ticks)
{
    if (timerstate == 1) {
        timeraccum += ticks;
        bool changed = false;
        // The remainder is carried over, so no time is lost at uneven frame rates. With 4 ticks
        // left over and 8 new ones, 12 ticks make two counts and leave 2.
        while (timeraccum >= TIMER_TICKSPERCOUNT) {
            timeraccum -= TIMER_TICKSPERCOUNT;
            timercount++;
            changed = true;
        }
        // However many counts a long frame adds, the text is rewritten once.
        if (changed)
            writetimer();
    } else if (timerstate == 2) {
        timerlinger += ticks;
        if (timerlinger >= TIMER_LINGER)
            DISP_hidetimer();
    }
}

void DISP_stoptimer()
{
    // Only a counting timer can be stopped, so a second call neither extends the linger time nor
    // repeats the comment.
    if (timerstate != 1)
        return;
    timerstate = 2;
    timerlinger = 0;
    // Times below 0.5 bring no comment.
    if (timercount > 4)
        commentgameevent(25, timercount, 0);
}

void DISP_hidetimer()
{
    removeitem(timeritem);
    timerstate = 0;
}

int32_t DISP_timerstate() { return timerstate; }
int16_t DISP_timeritem() { return timeritem; }

// ---------------------------------------------------------------------------------------------
// Portraits

uint16_t DISP_portraitarchive() { return portraitarc; }

// Starts the load of entry id unless it is already the current one. A request made while another
// load is pending is dropped, not queued. Id 0 means no portrait.
void DISP_loadportrait(int32_t id)
{
    if (id == 0) {
        portraitid = DISP_NOPORTRAIT;
        return;
    }
    if (id == portraitid)
        return;
    if (loadpending || !portraitbuffer || portraitarc == ARC_NONE)
        return;
    // An entry that is not there or would not fit the buffer loads nothing.
    if (id < 0 || uint32_t(id) >= ARC_entrycount(portraitarc) || ARC_entrysize(portraitarc, uint32_t(id)) == 0 ||
        ARC_entrysize(portraitarc, uint32_t(id)) > DISP_PORTRAITBUFFER) {
        portraitid = DISP_NOPORTRAIT;
        return;
    }
    ARC_loadasync(portraitarc, uint32_t(id), portraitbuffer);
    // Waited for at once, not only in a network session: whether a box shows the portrait must not
    // depend on the file worker's timing, so that every run of a seed draws the same frames.
    ARC_waitidle(0);
    // The load stays marked as pending although its bytes have arrived. DISP_pollportrait or
    // DISP_endportrait clears the mark, and until then DISP_portraitid gives -1 and
    // DISP_portraitobject gives null.
    portraitid = int16_t(id);
    state |= STATE_LOADING;
    loadpending = 1;
}

void DISP_setfade(int32_t id) { DISP_loadportrait(id); }

int32_t DISP_portraitid() { return loadpending ? -1 : portraitid; }

// The portrait object of the record in the buffer: a picture read from the buffer's bytes.
static ObjRecord* portraitfrombuffer(uint32_t size)
{
    // The earlier object draws from the same buffer, so it is destroyed first. The new one is
    // remembered in portraitobj and destroyed by DISP_endportrait; callers must not destroy it.
    DISP_endportrait();
    if (!portraitbuffer || size == 0 || size > DISP_PORTRAITBUFFER)
        return nullptr;
    ImageDecl decl{};
    decl.flags = PORTRAITFLAGS | IMAGEF_POINTER;
    decl.data = portraitbuffer;
    decl.datasize = size;
    portraitobj = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
    if (portraitobj)
        showobject(portraitobj);
    return portraitobj;
}

ObjRecord* DISP_portraitobject()
{
    if (loadpending || portraitid < 0 || !portraitbuffer || portraitarc == ARC_NONE)
        return nullptr;
    return portraitfrombuffer(ARC_entrysize(portraitarc, uint32_t(portraitid)));
}

ObjRecord* DISP_portraitrecord(const uint8_t* data, uint32_t size)
{
    if (!portraitbuffer || !data || size == 0 || size > DISP_PORTRAITBUFFER)
        return nullptr;
    // Must come before the copy: it waits for a load into the buffer and removes the object that
    // still draws the old bytes.
    DISP_endportrait();
    std::memcpy(portraitbuffer, data, size);
    return portraitfrombuffer(size);
}

// Ends the object and any pending load, but leaves the portrait id and the buffer alone, so
// DISP_portraitobject can make the picture again.
void DISP_endportrait()
{
    if (loadpending) {
        ARC_waitidle(0);
        state &= uint16_t(~STATE_LOADING);
        loadpending = 0;
    }
    if (portraitobj)
        OBJ_destroyunlinked(portraitobj);
    portraitobj = nullptr;
}

// Returns 1 while the load is still under way and 0 when there is none or it has just ended.
int32_t DISP_pollportrait()
{
    if (!loadpending)
        return 0;
    // Only the portrait's own load counts: another one in flight (a playbook) would hold the portrait
    // back for as many frames as the file worker takes.
    if (!(ARC_entryflags(portraitarc, uint32_t(portraitid)) & ARCF_LOADING)) {
        state &= uint16_t(~STATE_LOADING);
        loadpending = 0;
        return 0;
    }
    return 1;
}

int32_t DISP_runmodal()
{
    int32_t kept = frameticks;
    while (DISP_pollportrait()) {
        // Set to 0 before each turn, so tasks run without game time passing; the real value is put
        // back after the loop.
        frameticks = 0;
        TASK_tick();
        updateframe();
    }
    frameticks = kept;
    return 0;
}

// Gives the portrait only when the loaded id is this player's own; otherwise null, and it never
// starts a load. An existing object is used again, and one is made from the buffer if needed.
ObjRecord* DISP_playerportrait(const PlayerRec* player)
{
    if (!player || (player->side != 0 && player->side != 1) || loadpending || portraitid < 0)
        return nullptr;
    if (PLAYER_readbe16(player->side, player->slot) != uint16_t(portraitid))
        return nullptr;
    return portraitobj ? portraitobj : DISP_portraitobject();
}

// ---------------------------------------------------------------------------------------------
// Text routines

int32_t DISP_yards(int32_t sixteenths)
{
    // Rounds to the nearest yard with halves going away from zero: 23 sixteenths give 1, 24 give 2
    // and -24 give -2. Working on the magnitude keeps both directions alike.
    int32_t magnitude = sixteenths < 0 ? -sixteenths : sixteenths;
    int32_t yards = magnitude / 16 + (magnitude % 16 >= 8 ? 1 : 0);
    return sixteenths < 0 ? -yards : yards;
}

// The buffer must hold 32 bytes. The last two digits decide between the teens and the rest: 22
// gives "22ND", while 111 leaves 11 and gives "111TH".
void DISP_ordinal(char* text, int32_t n)
{
    int32_t tens = (n < 0 ? -n : n) % 100;
    int32_t last = tens % 10;
    const char* suffix = tens >= 11 && tens <= 19 ? "TH" : last == 1 ? "ST" : last == 2 ? "ND" : last == 3 ? "RD" : "TH";
    std::snprintf(text, 32, "%d%s", n, suffix);
}

static void distancetext(char* out, int32_t distance)
{
    if (distance == 0)
        std::strcpy(out, "INCHES");
    else if (distance < 0)
        std::strcpy(out, "GOAL");
    else
        std::snprintf(out, 16, "%d", distance);
}

// Writes at most 32 bytes with the terminator. A negative distance stands for goal to go: down 1
// and -1 give "1ST AND GOAL", and a distance of 0 gives "INCHES".
void DISP_downtext(char* text, int32_t down, int32_t distance)
{
    if (down == 0) {
        std::strcpy(text, "PAT");
        return;
    }
    char ordinal[32];
    char yards[16];
    DISP_ordinal(ordinal, down);
    distancetext(yards, distance);
    std::string whole = std::string(ordinal) + " AND " + yards;
    put(text, 32, whole.c_str());
}

// Writes at most 48 bytes. Unlike DISP_downtext it has no special case for down 0, so it is meant
// for a numbered down.
void DISP_downspot(char* text, int32_t down, int32_t distance, int32_t bally, int32_t side)
{
    char ordinal[32];
    char yards[16];
    DISP_ordinal(ordinal, down);
    distancetext(yards, distance);
    int32_t line = PHYS_steps800(bally >> 16);
    std::string whole = std::string(ordinal) + " AND " + yards + " ON ";
    if (line >= 50) {
        whole += "50";
    } else {
        // When bally and side have the same sign, zero counting as positive, the spot is named
        // after team 1, otherwise after team 0. From the 50 no team is named.
        bool same = (bally < 0) == (side < 0);
        const TeamRecord* team = TEAM_data(same ? 1 : 0);
        char abbreviation[4] = {};
        if (team)
            std::memcpy(abbreviation, team->header.shortname, 3);
        whole += std::string(abbreviation) + " " + std::to_string(line);
    }
    put(text, 48, whole.c_str());
}

void DISP_decimal(char* text, int32_t value)
{
    // Widened to 64 bits so that the lowest 32-bit value can be negated. The sign is printed
    // apart, which keeps the minus on values between -1 and 0.
    int64_t v = value;
    bool negative = v < 0;
    if (negative)
        v = -v;
    int64_t whole = v >> 16;
    // One decimal, cut and not rounded: 0x28000 has a whole part of 2 and a fraction of 0x8000,
    // and 0x8000 * 10 >> 16 is 5, so the text is "2.5".
    int64_t fraction = ((v & 0xFFFF) * 10) >> 16;
    std::snprintf(text, 32, "%s%lld.%lld", negative ? "-" : "", static_cast<long long>(whole),
                  static_cast<long long>(fraction));
}

void DISP_percent(char* text, int32_t value) { std::snprintf(text, 32, "%d%%", value); }

// ---------------------------------------------------------------------------------------------
// Overlay strings

const char* DISP_overlaytext(int32_t field)
{
    return field >= 0 && field < DISP_OVERLAYFIELDS ? overlay[field].text : nullptr;
}

int32_t DISP_overlayrewrites() { return overlayrewrites; }

// Rewrites a field only when its number has changed, so an unchanged frame costs a comparison.
// Each caller must pick numbers that tell the field's texts apart.
static void setfield(int32_t field, int32_t value, const char* text)
{
    OverlayText& slot = overlay[field];
    if (slot.shown == value)
        return;
    slot.shown = value;
    if (text)
        put(slot.text, DISP_OVERLAYSIZE, text);
    // Fields count from 0 but text slots from 1. The slot is released in all graphic objects,
    // because the overlay texts are shared.
    GOBJ_freeslotinall(uint32_t(field + 1));
    overlayrewrites++;
}

void DISP_refreshoverlay()
{
    // Counts afresh on each refresh, so DISP_overlayrewrites tells how many fields the latest one
    // changed.
    overlayrewrites = 0;
    char text[16];
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = teamof(side);
        int32_t score = team ? uint16_t(team->score) : 0;
        std::snprintf(text, sizeof text, "%d", score);
        setfield(side, score, text);
    }
    int32_t phase = gamestate.gamephase;
    // Outside periods 1 to 5 the field is not touched and keeps showing the last period.
    if (phase >= 1 && phase <= 4) {
        std::snprintf(text, sizeof text, "%d", phase);
        setfield(2, phase, text);
    } else if (phase == 5) {
        setfield(2, phase, "OT");
    }
    int32_t seconds = gamestate.secondsleft < 0 ? 0 : gamestate.secondsleft;
    // 125 seconds give "2:05"; a negative time is shown as "0:00".
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    setfield(3, seconds, text);
    if (gamestate.down == -1) {
        // The play clock below yields 0 to 99, so 1000 cannot be mistaken for a real value when
        // the dash is replaced.
        setfield(4, 1000, "-");
    } else {
        int32_t clock = gamestate.playclock < 0 ? 0 : gamestate.playclock % 100;
        std::snprintf(text, sizeof text, ":%02d", clock);
        setfield(4, clock, text);
    }
    int32_t down = gamestate.down;
    if (down > 0) {
        std::snprintf(text, sizeof text, "%d", down);
        setfield(5, down, text);
    } else {
        setfield(5, 0, "-");
    }
    if (gamestate.linetogain == 50 * YARD) {
        // The numbers -1 for "GL" and 0 for the dash lie below any distance, which starts at 1.
        setfield(6, down > 0 ? -1 : 0, down > 0 ? "GL" : "-");
    } else if (down > 0) {
        int32_t yards = DISP_yards((gamestate.linetogain - ball.spoty) >> 16);
        // A distance that rounds to 0 or is already passed shows as 1; a 0 would also clash with
        // the number of the dash.
        if (yards < 1)
            yards = 1;
        std::snprintf(text, sizeof text, "%d", yards);
        setfield(6, yards, text);
    } else {
        setfield(6, 0, "-");
    }
    int32_t line = PHYS_steps800(ball.spoty >> 16);
    std::snprintf(text, sizeof text, "%d", line);
    setfield(7, line, text);
}

// ---------------------------------------------------------------------------------------------
// The match's own items: cards, captions and backdrops as graphic objects of the match image set,
// each with its own copy of its texts.

namespace {

constexpr int CREATEDITEMS = 8;

struct CreatedItem {
    // Null marks the entry as free, and its texts may then be overwritten.
    ObjRecord* object;
    ItemTexts texts;
};
CreatedItem createditems[CREATEDITEMS];

// The image of each item kind the match makes; kinds without one make an empty object.
struct KindImage {
    int32_t kind;
    uint16_t image;
};
constexpr KindImage KINDIMAGES[] = {
    {5, DISPPIC_WEATHERCARD}, {6, DISPPIC_TITLECARD}, {137, DISPPIC_BACKDROP}, {138, DISPPIC_BACKDROP},
    {288, DISPPIC_CAPTION}, {DISPPIC_HINTBOX, DISPPIC_HINTBOX},
};

uint16_t kindimage(int32_t kind)
{
    for (const KindImage& row : KINDIMAGES)
        if (row.kind == kind)
            return row.image;
    return GOBJ_NOIMAGE;
}

CreatedItem* createdof(ObjRecord* object)
{
    // The test for null matters: free entries hold null too, and would otherwise match a null
    // argument.
    for (CreatedItem& item : createditems)
        if (object && item.object == object)
            return &item;
    return nullptr;
}

}  // namespace

// Makes an inactive object of the given kind, in the list or in none, and returns null when the
// table is full or creation fails. The caller owns it and gives it back with DISP_freeitem, which
// also frees the table entry.
ObjRecord* DISP_createitem(ObjList* list, int32_t kind, int32_t style, const char* const* texts, int32_t count)
{
    // Always null, since createdof matches nothing for a null object; the loop then looks for a
    // free entry.
    CreatedItem* slot = createdof(nullptr);
    for (CreatedItem& item : createditems)
        if (!item.object) {
            slot = &item;
            break;
        }
    if (!slot) {
        format_message("DISP_createitem - NO FREE ITEM\n");
        return nullptr;
    }
    copytexts(slot->texts, texts, count);
    GObjDecl decl{kindimage(kind), &slot->texts.list, nullptr, 0, uint16_t(style)};
    ObjRecord* item = list ? OBJ_create(list, OBJTYPE_GOBJ, &decl) : OBJ_createunlinked(OBJTYPE_GOBJ, &decl);
    if (!item)
        return nullptr;
    // Taken only after creation succeeded, so a failure leaves the entry free.
    slot->object = item;
    item->value = kind;
    OBJ_deactivate(item);
    return item;
}

void DISP_freeitem(ObjRecord* item)
{
    if (!item)
        return;
    // The entry is released before the object is destroyed. An object that did not come from
    // DISP_createitem is simply destroyed.
    if (CreatedItem* created = createdof(item))
        created->object = nullptr;
    destroyobject(item);
}

void DISP_showcentred(ObjRecord* item)
{
    if (!item)
        return;
    // Centres a layout of 640 by 480: on a 1024 by 768 screen the item is placed at 192, 144.
    item->pos[0] = (screenwidth() - 640) / 2;
    item->pos[1] = (screenheight() - 480) / 2;
    OBJ_activate(item);
}

void DISP_hideitem(ObjRecord* item)
{
    if (item)
        OBJ_deactivate(item);
}

void DISP_cleartexts(ObjRecord* item)
{
    CreatedItem* created = createdof(item);
    if (!created)
        return;
    // A null list makes every text empty while the number of texts stays the same, so text numbers
    // in the picture still match.
    copytexts(created->texts, nullptr, int32_t(created->texts.list.count));
    GOBJ_destroyall(GOBJ_data(item));
}

void DISP_setitemcolours(ObjRecord* item, uint32_t first, uint32_t second)
{
    GObj* root = GOBJ_data(item);
    if (!root)
        return;
    const uint32_t colours[2] = {first, second};
    // Child 101 gets the first colour and child 102 the second; a picture without one of them just
    // skips it.
    for (uint32_t i = 0; i < 2; i++)
        if (GObjItem* child = GOBJ_findchild(&root->item, 101 + i)) {
            GOBJ_owndrawlist(child);
            if (GOBJ_hasowndrawlist(child))
                GOBJ_setcolour(child, colours[i]);
        }
}

// Returns an inactive picture object at x, y, or null when the archive or picture cannot be had.
// The caller activates it and later hands it to DISP_freeicon.
ObjRecord* DISP_makeicon(int32_t picture, int32_t x, int32_t y)
{
    int opened = 0;
    char path[512];
    if (ARC_findopen("pix01.dat") == ARC_NONE && !ARC_locate("pix01.dat", path, sizeof path))
        return nullptr;
    uint16_t pix01 = ARC_openshared("pix01.dat", DISP_PIX01TABLE, &opened);
    if (pix01 == ARC_NONE)
        return nullptr;
    uint16_t previous = getpicturearchive();
    setpicturearchive(pix01);
    ObjRecord* icon = makepictureobject(uint32_t(picture), 0, 0, nullptr);
    setpicturearchive(previous);
    // Closed only if this call opened it, so an archive others are using stays open.
    if (opened)
        ARC_close(pix01);
    if (icon) {
        showobject(icon);
        icon->pos[0] = x;
        icon->pos[1] = y;
        OBJ_deactivate(icon);
    }
    return icon;
}

void DISP_freeicon(ObjRecord* icon)
{
    if (icon)
        OBJ_destroyunlinked(icon);
}

// The status pictures: "stpix.dat" holds one entry, itself a picture archive. Status picture n
// shows the nested archive's picture STPIX_MAP[n].
static constexpr const char* STPIX_ARCHIVE = "stpix.dat";
static constexpr uint32_t STPIX_TABLESIZE = 12;
static constexpr uint8_t STPIX_MAP[STPIX_PICTURES] = {1,  0,  3,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                     15, 14, 16, 17, 18, 19, 20, 21, 22, 23, 26, 24, 27, 25,
                                                     28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
static bool stpixloaded;
static uint16_t stpixfile = ARC_NONE;
static uint16_t stpixpictures = ARC_NONE;

void STPIX_load()
{
    if (stpixloaded)
        return;
    // Set before the attempt, so a failed load is not tried again at every request; STPIX_free
    // clears it.
    stpixloaded = true;
    char path[512];
    if (!ARC_locate(STPIX_ARCHIVE, path, sizeof path)) {
        dprint("STPIX_load - NO STATUS PICTURES\n");
        return;
    }
    stpixfile = ARC_open(STPIX_ARCHIVE, STPIX_TABLESIZE);
    if (stpixfile != ARC_NONE)
        stpixpictures = ARC_opennested(stpixfile, 0);
}

int32_t STPIX_image(int32_t picture)
{
    // A number outside the table gives -1, which STPIX_createitem turns into a null object.
    return picture >= 0 && picture < STPIX_PICTURES ? STPIX_MAP[picture] : -1;
}

ObjRecord* STPIX_createitem(int32_t picture)
{
    const int32_t image = STPIX_image(picture);
    if (image < 0)
        return nullptr;
    // Loads the archives on first use, so no separate call is needed beforehand.
    STPIX_load();
    if (stpixpictures == ARC_NONE)
        return nullptr;
    const uint16_t previous = getpicturearchive();
    setpicturearchive(stpixpictures);
    ObjRecord* item = makepictureobject(uint32_t(image), 0, 0, nullptr);
    setpicturearchive(previous);
    return item;
}

void STPIX_free()
{
    if (!stpixloaded)
        return;
    // The nested archive is closed before the file that contains it.
    if (stpixpictures != ARC_NONE)
        ARC_close(stpixpictures);
    if (stpixfile != ARC_NONE)
        ARC_close(stpixfile);
    stpixpictures = stpixfile = ARC_NONE;
    // Lets a later STPIX_createitem load the archives again.
    stpixloaded = false;
}
