/*
 * Keeps one shared line of help text and builds the help box of a screen. The line lives in a
 * static buffer; an attached item's text table points straight at it, so a change only has to free
 * the slot for the new text to be drawn. Showing a box allocates a record, wraps the text into it
 * and creates a frame and a text object; hiding destroys both and frees the record, which the
 * screen holds in between.
 */
#include "ui/helpline.h"

#include <cstring>

#include "audio/sound.h"
#include "engine/controllers.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/texttables.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/panes.h"
#include "ui/screens.h"
#include "ui/textformats.h"
#include "ui/textlib.h"

namespace {

char helpline[HELPLINE_SIZE] = "GLOBAL HELP STRING";
const char defaultline[16] = "TOLVAR PGX 2000";
GObjItem* attached;
uint32_t attachedslot;

constexpr int32_t HELPSOUND = 23, HELPVOLUME = 105, HELPPAN = 16;
constexpr int32_t HELPWIDTH = 500;
constexpr uint16_t FRAMEPANES = 552, FRAMEPLAIN = 520, TEXTIMAGE = 8;
constexpr uint16_t FRAMELAYER = 5, TEXTLAYER = 2;
constexpr uint32_t HELPBIT = 0x80000000;

// The box of the open screen: its two objects and the wrapped lines the text object shows.
struct HelpBox {
    ObjRecord* frame;
    ObjRecord* text;
    char* lines[HELP_BOXLINES];
    TextLines array;
    TextList texts;
};

// A text given as a string or a reference, as a string; `owned` is freed after use.
const char* resolve(const char* text, char** owned) {
    *owned = nullptr;
    // A reference travels in the pointer value itself, so it has to be recognised before anything
    // reads through the pointer.
    if (text && TEXT_isref(text)) {
        *owned = TEXT_get(TextRef(reinterpret_cast<uintptr_t>(text)));
        return *owned;
    }
    return text;
}

void removeobject(ScreenRec* screen, ObjRecord*& object) {
    if (object && screen->objects) OBJ_destroy(screen->objects, object);
    object = nullptr;
}

}  // namespace

void HELP_setline(char* buffer, int section, int index) {
    if (!buffer) return;
    if (index == HELPLINE_DEFAULT || section < 0 || section >= TEXTLIB_SECTIONS || index < 0) {
        // The array is 15 characters and the terminator, so this copy also ends the string.
        std::memcpy(buffer, defaultline, sizeof defaultline);
    } else {
        TEXT_getcopy(buffer, TEXTLIB_ref(section, uint32_t(index)), HELPLINE_SIZE);
    }
    if (attached) GOBJ_freeslot(GOBJ_root(attached), attachedslot + 1);
}

void HELP_set(int section, int index) { HELP_setline(helpline, section, index); }

const char* HELP_getstring() { return helpline; }

void HELP_attach(GObjItem* item, uint32_t slot) {
    GObj* root = item ? GOBJ_root(item) : nullptr;
    // A refused call leaves the earlier attachment in place.
    if (!root || !root->owntexts || slot >= root->owntexts->count) return;
    // The item's own text list is the screen's writable table: entry slot + 1 shows the line.
    const_cast<const char**>(root->owntexts->strings)[slot] = helpline;
    attached = item;
    attachedslot = slot;
    GOBJ_freeslot(root, slot + 1);
}

// The table entry goes on pointing at the static buffer; only the redraw on later changes stops.
// Call this before the attached item is destroyed, because HELP_setline follows the stored
// pointer.
void HELP_detach() { attached = nullptr; }

GObjItem* HELP_attacheditem() { return attached; }

void HELP_refresh() {
    const ScreenDef* pane = SCR_curpane();
    if (pane && pane->helpline) HELP_set(0, int(pane->helpline));
}

void HELP_showbox(ScreenRec* screen, const char* text) {
    if (!screen) return;
    SND_playeffect(HELPSOUND, HELPVOLUME, HELPPAN);
    // The record pointer is overwritten below, so a box still open has to be taken down first or
    // it could no longer be freed.
    if (screen->helpbox) HELP_hidebox(screen);
    auto* box = static_cast<HelpBox*>(MEM_alloc(0, sizeof(HelpBox)));
    if (!box) return;
    std::memset(box, 0, sizeof *box);
    screen->helpbox = box;
    char* owned = nullptr;
    const char* string = resolve(text, &owned);
    box->array = TextLines{HELP_BOXLINES, box->lines};
    const int count = string ? TEXT_format(string, nullptr, &box->array, HELPWIDTH, GOBJ_textfont(TEXTIMAGE)) : 0;
    if (owned) MEM_free(0, owned);
    screen->helpcount = uint32_t(count);
    box->texts = TextList{uint32_t(count), box->lines};
    if (!screen->objects) return;
    const bool panes = PANE_manager() != nullptr;
    GObjDecl framedecl{panes ? FRAMEPANES : FRAMEPLAIN, nullptr, nullptr, 0, FRAMELAYER};
    box->frame = OBJ_create(screen->objects, OBJTYPE_GOBJ, &framedecl);
    if (box->frame) OBJ_activate(box->frame);
    GObjDecl textdecl{TEXTIMAGE, &box->texts, nullptr, 0, TEXTLAYER};
    box->text = OBJ_create(screen->objects, OBJTYPE_GOBJ, &textdecl);
    if (box->text) OBJ_activate(box->text);
}

void HELP_showformatted(ScreenRec* screen, const char* page, int alternative) {
    char* owned = nullptr;
    const char* string = resolve(page, &owned);
    char buffer[HELP_PAGESIZE];
    TEXTLIB_expand(buffer, sizeof buffer, string ? string : "", uint8_t(alternative));
    if (owned) MEM_free(0, owned);
    HELP_showbox(screen, buffer);
}

int16_t HELP_holdkey(ScreenRec* screen) {
    const int32_t controller = screen && screen->controller != 255 ? screen->controller : -1;
    uint32_t mapped = 0;
    for (const ButtonCode* entry = CTRL_buttonmap; entry->code != -1; entry++) mapped |= entry->mask;
    // The raw word: the help button counts only as it goes down in the latched one.
    uint32_t raw = 0;
    if (controller >= 0) getcontrollerpresses(controller, &raw);
    else getmergedbuttons(&raw);
    // Only mapped bits are compared: help alone gives UICODE_HELP, help with another mapped button
    // or nothing pressed gives UICODE_BACK, and unmapped bits change nothing.
    const uint32_t buttons = raw & mapped;
    return buttons == HELPBIT ? UICODE_HELP : UICODE_BACK;
}

void HELP_hidebox(ScreenRec* screen) {
    if (!screen) return;
    SND_playeffect(HELPSOUND, HELPVOLUME, HELPPAN);
    auto* box = static_cast<HelpBox*>(screen->helpbox);
    if (!box || !box->text) {
        // With no text object on show, a screen that went from waiting into help is set running,
        // with no wait left to return to.
        if (screen->state == SCRSTATE_HELP && screen->previousstate == SCRSTATE_WAIT)
            screen->state = screen->previousstate = SCRSTATE_RUN;
    }
    if (!box) return;
    // The objects go before the lines and the record, since the text object was created from the
    // list inside the record.
    removeobject(screen, box->text);
    removeobject(screen, box->frame);
    TEXT_freelines(&box->array);
    MEM_free(0, box);
    screen->helpbox = nullptr;
    screen->helpcount = 0;
}
